# Build-wide settings: compiler cache, warnings, the staging folder and test helpers.

# Every compile and link keeps its warnings beside its output (cmake/keep_warnings.sh), so that
# the test command fails on any, also when the build had nothing left to make.
set(LMV_KEEP_WARNINGS ${CMAKE_CURRENT_LIST_DIR}/keep_warnings.sh)
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${LMV_KEEP_WARNINGS} ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${LMV_KEEP_WARNINGS} ${CCACHE_PROGRAM})
else()
  set(CMAKE_C_COMPILER_LAUNCHER ${LMV_KEEP_WARNINGS})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${LMV_KEEP_WARNINGS})
endif()
set(CMAKE_C_LINKER_LAUNCHER ${LMV_KEEP_WARNINGS})
set(CMAKE_CXX_LINKER_LAUNCHER ${LMV_KEEP_WARNINGS})

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# A dropped answer of a call marked [[nodiscard]] (every fallible call of the catalogue layer) is
# an error in the product code; a caller that must go on says why with an explicit (void).
add_compile_options(-Werror=unused-result)

# The staging folder has the layout of the installed suite, so programs and tests run
# uninstalled and load the libraries at run time exactly as they do when installed.
set(LMV_STAGE ${CMAKE_BINARY_DIR}/stage)
set(LMV_STAGE_BIN ${LMV_STAGE}/bin)
set(LMV_STAGE_LIB ${LMV_STAGE}/lib/lumivant)
set(LMV_STAGE_SHARE ${LMV_STAGE}/share/lumivant)
file(MAKE_DIRECTORY ${LMV_STAGE_BIN} ${LMV_STAGE_LIB} ${LMV_STAGE_SHARE})

# File names of the run-time loaded libraries: defined here only, used by CMake and code.
set(LMV_ENGINE_LIB_NAME     "libLumivantPro.so")
set(LMV_ENGINE_AVX_LIB_NAME "libLumivantProAVX.so")
set(LMV_REDEYE_LIB_NAME     "libRedEye.so")
set(LMV_RAW_LIB_NAME        "libdorrinsdk.so")
set(LMV_UI_LIB_NAME         "libLumivantUILibrary.so")
configure_file(${CMAKE_SOURCE_DIR}/cmake/LmvLibraryNames.h.in
               ${CMAKE_BINARY_DIR}/generated/LmvLibraryNames.h @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)

set(LMV_TESTDATA_DIR ${CMAKE_SOURCE_DIR}/testdata)

# lmv_stage_library(target FILENAME): put a run-time loaded library into stage/lib/lumivant.
function(lmv_stage_library target filename)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${LMV_STAGE_LIB}
    PREFIX "" SUFFIX "" OUTPUT_NAME ${filename})
endfunction()

# lmv_stage_program(target): put a program into stage/bin.
# Programs find the small shared headers of include/lmv/ (the file-size signal, for one).
function(lmv_stage_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LMV_STAGE_BIN})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/include)
endfunction()

# A test command that is not a test program runs under this to get folders of its own.
set(LMV_IN_OWN_FOLDERS ${CMAKE_CURRENT_LIST_DIR}/gtest/in_own_folders.sh)

# lmv_add_gtest(NAME SOURCES a.cpp ... LIBS x y ... [LABELS l]): one GoogleTest program,
# its cases registered with CTest when the tests run (not at build time). Suites named *Child
# are what a test starts in a second process of its program: they are not cases of their own.
function(lmv_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT LMV_BUILD_TESTS)
    return()
  endif()
  if(NOT TARGET lmv_gtest_failed_set_up_printer)
    add_library(lmv_gtest_failed_set_up_printer OBJECT ${CMAKE_SOURCE_DIR}/cmake/gtest/failed_set_up_printer.cpp)
    target_link_libraries(lmv_gtest_failed_set_up_printer PRIVATE GTest::gtest)
    # Each program keeps its settings, data and cache in folders of its own, and so do the
    # programs it starts: what one kept in the shared ones, the others beside it would share.
    add_library(lmv_test_private_folders OBJECT ${CMAKE_SOURCE_DIR}/cmake/gtest/private_folders.cpp)
  endif()
  add_executable(${name} ${T_SOURCES})
  # Tests set rows up by hand and judge them by what they read back: the answers of their own
  # set-up statements are theirs to look at or not.
  target_compile_options(${name} PRIVATE -Wno-unused-result)
  target_link_libraries(${name} PRIVATE ${T_LIBS} lmv_gtest_failed_set_up_printer lmv_test_private_folders
                        GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    LMV_TESTDATA_DIR="${LMV_TESTDATA_DIR}" LMV_STAGE_DIR="${LMV_STAGE}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The listing of a program's cases has no time limit: a busy machine lists them late, never
  # not at all. The module takes 0 for its default of 5 s; "0.0" reaches execute_process, whose
  # TIMEOUT of 0 is none.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 0.0 TEST_FILTER "-*Child.*"
    PROPERTIES LABELS "${T_LABELS}"
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LMV_STAGE_DIR=${LMV_STAGE}")
endfunction()

# lmv_add_gtests(PREFIX GLOB LIBS ...): one test program per *_test.cpp file in a folder.
function(lmv_add_gtests prefix dir)
  cmake_parse_arguments(T "" "" "LIBS;LABELS;EXTRA" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    lmv_add_gtest(${prefix}_${base} SOURCES ${src} ${T_EXTRA} LIBS ${T_LIBS} LABELS ${T_LABELS})
  endforeach()
endfunction()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
