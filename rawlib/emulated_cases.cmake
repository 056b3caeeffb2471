# Read by ctest when the tests run: registers one emulated run per case of a test program.
# The program lists its cases natively; a listing that fails registers a case that fails with it,
# so a program that cannot list is seen, never skipped.
function(lmv_emulated_cases program prefix emulator cpu stage)
  execute_process(COMMAND "${program}" --gtest_list_tests OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    add_test("${prefix}.Listing" "${program}" --gtest_list_tests)
    return()
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ #]+)")
      set(name "${suite}.${CMAKE_MATCH_1}")
      # Suites named *Child are what a case starts in a second process, not cases of their own.
      # A case that repeats a build many times over to see the memory stay flat picks the same
      # kernels as the cases that build once; emulated, it is minutes of work that show nothing more.
      if(suite MATCHES "Child$" OR name MATCHES "(^|\\.|/)DISABLED_" OR name MATCHES "KeepsNoMemory$")
        continue()
      endif()
      add_test("${prefix}.${name}" "${emulator}" -cpu "${cpu}" "${program}" "--gtest_filter=${name}")
      set_tests_properties("${prefix}.${name}" PROPERTIES LABELS rawlib
                           ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LMV_STAGE_DIR=${stage}")
    endif()
  endforeach()
endfunction()
