# Every sentence the code gives through the translation has its finished
# Persian: Qt's lupdate, run over the sources into a copy of the .ts file
# just as `make translations` runs it, finds nothing to add, drop or finish.
#   cmake -DLUPDATE=... -DTS=... -DCOPY=... -DSOURCES="a;b;..." -P translations_cover_the_code.cmake
foreach(var LUPDATE TS COPY SOURCES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not given")
  endif()
endforeach()

configure_file(${TS} ${COPY} COPYONLY)
execute_process(COMMAND ${LUPDATE} -locations none -no-obsolete ${SOURCES} -ts ${COPY}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${status}):\n${output}")
endif()

file(READ ${TS} before)
file(READ ${COPY} after)
if(NOT before STREQUAL after)
  execute_process(COMMAND diff -u ${TS} ${COPY} OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "The code's sentences and ${TS} differ: run `make translations`, "
    "then write the Persian of every new entry.\n${difference}")
endif()
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"[a-z]+\"" left "${after}")
if(left)
  string(REPLACE ";" "\n" left "${left}")
  message(FATAL_ERROR "Entries without their finished Persian in ${TS}:\n${left}")
endif()
message(STATUS "${output}")
