# Image, colour-management and codec part of the raw library: the codec libraries it links
# and the ICC profiles installed into supportfiles/Profiles
# (Debian's colord profiles under the names the library asks for, plus the ones
# tools/gen_icc_profiles.cpp builds with lcms2).
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
find_package(JPEG REQUIRED)
foreach(t dorrin_obj dorrin_core)
  target_link_libraries(${t} PUBLIC PkgConfig::LCMS2 PkgConfig::LIBTIFF JPEG::JPEG)
endforeach()
target_link_libraries(dorrinsdk PRIVATE PkgConfig::LCMS2 PkgConfig::LIBTIFF JPEG::JPEG)

set(LMV_PROFILE_DIR ${LMV_STAGE_LIB}/supportfiles/Profiles)
set(LMV_COLORD_DIR /usr/share/color/icc/colord)
set(lmv_colord_profiles
  "AdobeRGB1998.icc|Adobe.icm"
  "sRGB.icc|srgb.icm"
  "ProPhotoRGB.icc|ProPhotoRGB.icm"
  "AppleRGB.icc|Apple.icm"
  "CIE-RGB.icc|CIE.icm"
  "ColorMatchRGB.icc|ColorMatch.icm"
  "NTSC-RGB.icc|NTSC.icm"
  "PAL-RGB.icc|PAL.icm"
  "SMPTE-C-RGB.icc|SMPTE-C.icm"
  "WideGamutRGB.icc|WideGamut.icm"
  "BruceRGB.icc|bruce.icm"
  "EktaSpacePS5.icc|Ekta Space PS 5, Ardelin.icc"
  "sRGB.icc|DefaultMonitor.icm")
set(lmv_profile_outputs)
foreach(pair ${lmv_colord_profiles})
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 from)
  list(GET parts 1 to)
  if(EXISTS ${LMV_COLORD_DIR}/${from})
    add_custom_command(OUTPUT "${LMV_PROFILE_DIR}/${to}"
      COMMAND ${CMAKE_COMMAND} -E make_directory ${LMV_PROFILE_DIR}
      COMMAND ${CMAKE_COMMAND} -E copy ${LMV_COLORD_DIR}/${from} "${LMV_PROFILE_DIR}/${to}"
      DEPENDS ${LMV_COLORD_DIR}/${from} VERBATIM)
    list(APPEND lmv_profile_outputs "${LMV_PROFILE_DIR}/${to}")
  else()
    message(WARNING "colord-data profile ${from} missing: ${to} is not installed")
  endif()
endforeach()

add_executable(gen_icc_profiles ${CMAKE_SOURCE_DIR}/tools/gen_icc_profiles.cpp)
target_link_libraries(gen_icc_profiles PRIVATE PkgConfig::LCMS2)
set(lmv_generated_profiles "LStar-RGB.icc" "rimm.icm" "Kestravon Linear RGB.icc" "nklab.icm"
    "DCSPortraitLook.icm" "DCSProductLook.icm" "DCSWeddingLook.icm" "DCSEventLook.icm" "DCSProductLookRed.icm"
    "DCSProductGrayscale.icm" "DCSPortraitLookRed.icm" "DCSPortraitGrayscale.icm" "DCSHiContrast.icm")
set(lmv_generated_outputs)
foreach(p ${lmv_generated_profiles})
  list(APPEND lmv_generated_outputs "${LMV_PROFILE_DIR}/${p}")
endforeach()
add_custom_command(OUTPUT ${lmv_generated_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LMV_PROFILE_DIR}
  COMMAND gen_icc_profiles ${LMV_PROFILE_DIR}
  DEPENDS gen_icc_profiles VERBATIM)
add_custom_target(dorrin_profiles ALL DEPENDS ${lmv_profile_outputs} ${lmv_generated_outputs})
add_dependencies(dorrinsdk dorrin_profiles)
add_dependencies(dorrin_core dorrin_profiles)

# libFuzzer target for the codec readers; off by default (see rawlib/fuzz/README.md).
option(LMV_FUZZ "Build the raw library's libFuzzer targets (clang with -fsanitize=fuzzer-no-link)" OFF)
if(LMV_FUZZ)
  add_executable(rawlib_codec_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/codec_fuzz.cpp)
  target_link_libraries(rawlib_codec_fuzz PRIVATE dorrin_core)
  target_link_options(rawlib_codec_fuzz PRIVATE -fsanitize=fuzzer)
  add_executable(rawlib_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/make_seeds.cpp)
  target_link_libraries(rawlib_fuzz_seeds PRIVATE dorrin_core)
  add_executable(rawlib_iptc_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/iptc_fuzz.cpp)
  target_link_libraries(rawlib_iptc_fuzz PRIVATE dorrin_core)
  target_link_options(rawlib_iptc_fuzz PRIVATE -fsanitize=fuzzer)
  add_executable(rawlib_lossless_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/lossless_fuzz.cpp)
  target_link_libraries(rawlib_lossless_fuzz PRIVATE dorrin_core)
  target_link_options(rawlib_lossless_fuzz PRIVATE -fsanitize=fuzzer)
  add_executable(rawlib_tiffer_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/tiffer_fuzz.cpp)
  target_link_libraries(rawlib_tiffer_fuzz PRIVATE dorrin_core)
  target_link_options(rawlib_tiffer_fuzz PRIVATE -fsanitize=fuzzer)
  add_executable(rawlib_dng_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/dng_fuzz.cpp)
  target_link_libraries(rawlib_dng_fuzz PRIVATE dorrin_core)
  target_link_options(rawlib_dng_fuzz PRIVATE -fsanitize=fuzzer)
  add_executable(rawlib_dng_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/make_dng_seeds.cpp)
  target_link_libraries(rawlib_dng_fuzz_seeds PRIVATE dorrin_core)
  target_compile_definitions(rawlib_dng_fuzz_seeds PRIVATE LMV_TESTDATA_DIR="${LMV_TESTDATA_DIR}")
  # The camera raw binding alone: LibRaw's reading under the library's limits.
  add_executable(rawlib_camera_raw_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/camera_raw_fuzz.cpp)
  target_include_directories(rawlib_camera_raw_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(rawlib_camera_raw_fuzz PRIVATE dorrin_core)
  target_link_options(rawlib_camera_raw_fuzz PRIVATE -fsanitize=fuzzer)
  add_executable(rawlib_settings_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/settings_fuzz.cpp)
  target_link_libraries(rawlib_settings_fuzz PRIVATE dorrin_core)
  target_link_options(rawlib_settings_fuzz PRIVATE -fsanitize=fuzzer)
endif()

# The IPTC block test reads written blocks back with exiv2 as an independent reader.
if(TARGET rawlib_iptc_block_test)
  pkg_check_modules(EXIV2 REQUIRED IMPORTED_TARGET exiv2)
  target_link_libraries(rawlib_iptc_block_test PRIVATE PkgConfig::EXIV2)
  target_compile_options(rawlib_iptc_block_test PRIVATE -Wno-deprecated-declarations)
endif()
