# Runs make-logo twice and compares both files with the committed logo, byte for byte.
# cmake -DTOOL=make-logo -DEXPECTED=pcx/logo.pcx -DSCRATCH=dir -P reproduce.cmake
file(MAKE_DIRECTORY "${SCRATCH}")
foreach(run 1 2)
  execute_process(COMMAND "${TOOL}" --out "${SCRATCH}/logo-${run}.pcx" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "make-logo failed (${result})")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SCRATCH}/logo-${run}.pcx"
                          "${EXPECTED}" RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "run ${run} of make-logo wrote other bytes than ${EXPECTED}; "
                        "run make-logo --out pcx/logo.pcx and commit the file")
  endif()
endforeach()
