# Regenerates the golden spiral guide into OUT and fails when it differs from the committed resource.
execute_process(COMMAND ${PYTHON} ${SRC}/tools/gen_golden_spiral.py ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gen_golden_spiral.py failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}
                        ${SRC}/resources/Style/Images/golden-ratio-spiral-outlined.svg RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "resources/Style/Images/golden-ratio-spiral-outlined.svg is not what tools/gen_golden_spiral.py writes")
endif()
