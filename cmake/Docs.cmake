# What the installed tree tells about itself: the manual pages, and in share/doc/tavorin the
# licence in Debian's machine-readable copyright format and the changelog made from the version
# history when installing. Manual pages and changelog are gzipped as Debian wants them.
set(TAVORIN_CONTACT "The Tavorin developers <tavorin@tavorin.org>")
install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright DESTINATION share/doc/tavorin)
install(CODE "
  set(doc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/doc/tavorin\")
  execute_process(COMMAND \${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
                          \"-DCONTACT=${TAVORIN_CONTACT}\" -DOUTPUT=\${doc}/changelog.gz
                          -P ${PROJECT_SOURCE_DIR}/cmake/Changelog.cmake RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR \"the changelog could not be made\")
  endif()
  set(man \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/man/man1\")
  file(MAKE_DIRECTORY \${man})
  foreach(page tavorin.1 tavorin-test.1)
    message(STATUS \"Installing: \${man}/\${page}.gz\")
    execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/man/\${page} OUTPUT_FILE \${man}/\${page}.gz
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"cannot compress \${page}\")
    endif()
  endforeach()
")
