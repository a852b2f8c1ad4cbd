# Writes the Debian changelog of the package, gzipped, from the project's version history: one
# entry for this version listing every change, newest first, dated by the newest. Without a git
# history (a source archive) the entry only names the version, dated by SOURCE_DATE_EPOCH or now.
# Run at install time: cmake -DSOURCE_DIR=... -DVERSION=... -DCONTACT=... -DOUTPUT=... -P Changelog.cmake
find_program(GIT git)
set(changes "")
set(date "")
if(GIT AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log --no-merges "--format=%w(78,2,4)* %s"
                  OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log -1 --format=%aD
                  OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(failed)
    set(changes "")
  endif()
endif()
if(changes STREQUAL "" OR date STREQUAL "")
  set(changes "  * Tavorin ${VERSION}.\n")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND date -u -R -d @$ENV{SOURCE_DATE_EPOCH} OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
  else()
    execute_process(COMMAND date -u -R OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
string(REGEX REPLACE "\\.gz$" "" plain ${OUTPUT})
file(WRITE ${plain} "tavorin (${VERSION}) unstable; urgency=medium\n\n${changes}\n -- ${CONTACT}  ${date}\n")
# Debian wants the highest compression and no name or time stamp in the gzip header.
execute_process(COMMAND gzip -9nf ${plain} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot compress ${plain}")
endif()
