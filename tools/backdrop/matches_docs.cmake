# Makes the backdrop as docs/backdrop.png was made and compares the two pixel for pixel.
# cmake -DTOOL=make-backdrop -DCOMPARE=compare -DEXPECTED=docs/backdrop.png -DACTUAL=out.png -P ...
execute_process(COMMAND "${TOOL}" --out "${ACTUAL}" --scale 3 --aspect 4:3 RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make-backdrop failed (${result})")
endif()
execute_process(COMMAND "${COMPARE}" -metric AE "${EXPECTED}" "${ACTUAL}" null:
                RESULT_VARIABLE differs ERROR_VARIABLE pixels)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${pixels} pixels differ from ${EXPECTED}; run "
                      "make-backdrop --out docs/backdrop.png --scale 3 --aspect 4:3 and commit it")
endif()
