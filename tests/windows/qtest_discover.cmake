# Lists the test functions of a QtTest program and writes one CTest test per
# function, so that a QSKIP shows in CTest as a skip and not as a pass.
# Run after each build with -DEXE=... -DNAME=... -DOUT=... -DWORKDIR=...
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${EXE} -functions
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAME} -functions failed (${status}):\n${listing}")
endif()
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listing}")
if(NOT functions)
  message(FATAL_ERROR "${NAME} lists no test functions")
endif()

set(script "")
foreach(function IN LISTS functions)
  string(REPLACE "()" "" function "${function}")
  string(APPEND script
    "add_test([=[${NAME}.${function}]=] [=[${EXE}]=] [=[${function}]=])\n"
    "set_tests_properties([=[${NAME}.${function}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=]\n"
    # Skipped only when something was skipped and nothing failed.
    "  SKIP_REGULAR_EXPRESSION [=[Totals: [0-9]+ passed, 0 failed, [1-9][0-9]* skipped]=]\n"
    "  ENVIRONMENT \"\${${NAME}_ENVIRONMENT}\")\n")
endforeach()
file(WRITE "${OUT}" "${script}")
