# Makes the backdrop as a picture in docs/ was made and compares the two pixel for pixel.
# cmake -DTOOL=make-backdrop -DCOMPARE=compare -DEXPECTED=docs/backdrop.png -DACTUAL=out.png
#       [-DROWS=FIRST,LAST] -P matches_docs.cmake
set(options --scale 3 --aspect 4:3)
if(DEFINED ROWS)
  list(APPEND options --rows ${ROWS})
endif()
execute_process(COMMAND "${TOOL}" --out "${ACTUAL}" ${options} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make-backdrop failed (${result})")
endif()
execute_process(COMMAND "${COMPARE}" -metric AE "${EXPECTED}" "${ACTUAL}" null:
                RESULT_VARIABLE differs ERROR_VARIABLE pixels)
if(NOT differs EQUAL 0)
  list(JOIN options " " shown)
  message(FATAL_ERROR "${pixels} pixels differ from ${EXPECTED}; run "
                      "make-backdrop --out ${EXPECTED} ${shown} and commit it")
endif()
