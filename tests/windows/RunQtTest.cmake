# Runs a Qt Test program under Wine and prints its log. Built for Windows,
# such a program's own output does not reach a pipe under Wine, so the log
# goes to a file, which this script passes on.
# cmake -DEMULATOR=<command list> -DPROGRAM=<test.exe> -DLOG=<file> -P RunQtTest.cmake
file(REMOVE ${LOG})
execute_process(COMMAND ${EMULATOR} ${PROGRAM} -o ${LOG},txt RESULT_VARIABLE status)
if(EXISTS ${LOG})
  file(READ ${LOG} log)
  message("${log}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${status}")
endif()
