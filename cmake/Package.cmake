# The Debian package (scripts/package): what cmake --install puts under /usr. Depends holds the
# libraries the programs link (found by dpkg-shlibdeps) and the packages of the Qt plugins loaded
# at run time, which no linked library names.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAVORIN_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote control for a USB camera, with a photobooth")
# Lines of at most 79 characters: the package's control file indents each by one.
set(CPACK_PACKAGE_DESCRIPTION
    "Tavorin shows and sets a compact camera's shooting settings, releases the\n\
shutter and downloads every photo with its metadata. It offers live view,\n\
time-lapse, bracketing, a full-screen photobooth with printing and sharing,\n\
and a remote-control channel that other programs drive through its console\n\
client tavorin-test.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, fonts-liberation")

# The window system, the clip player and the photo formats beyond the built-in ones come as Qt
# plugins: depend on the packages that hold them here.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Multimedia)
get_target_property(qmake Qt6::qmake IMPORTED_LOCATION)
execute_process(COMMAND ${qmake} -query QT_INSTALL_PLUGINS OUTPUT_VARIABLE plugins OUTPUT_STRIP_TRAILING_WHITESPACE)
# A plugin in the package of a linked Qt library comes with it: dpkg-shlibdeps names that package
# already, with its version.
set(linked_packages)
foreach(library Core Gui Widgets Multimedia)
  get_target_property(file Qt6::${library} LOCATION)
  execute_process(COMMAND dpkg-query -S ${file} OUTPUT_VARIABLE owner ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "[:,].*" "" owner "${owner}")
  list(APPEND linked_packages ${owner})
endforeach()
set(plugin_packages)
foreach(plugin platforms/libqxcb.so multimedia/libffmpegmediaplugin.so imageformats/libqjpeg.so
               imageformats/libqgif.so imageformats/libqtiff.so)
  execute_process(COMMAND dpkg-query -S ${plugins}/${plugin} OUTPUT_VARIABLE owner ERROR_QUIET
                  RESULT_VARIABLE missing OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(missing)
    message(WARNING "No installed package holds the Qt plugin ${plugins}/${plugin}; the package will not depend on it")
    continue()
  endif()
  string(REGEX REPLACE "[:,].*" "" owner "${owner}")
  if(NOT owner IN_LIST linked_packages)
    list(APPEND plugin_packages ${owner})
  endif()
endforeach()
list(REMOVE_DUPLICATES plugin_packages)
list(JOIN plugin_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
