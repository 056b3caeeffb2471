# Runs the generator into a fresh folder and fails when the committed default batch preset
# differs from what it writes.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${GENERATOR} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gen_default_queues failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/batches/SaveAs.batch ${EXPECTED}/batches/SaveAs.batch
                RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(SEND_ERROR "rawlib/resources/defaults/batches/SaveAs.batch differs from what gen_default_queues writes")
endif()
