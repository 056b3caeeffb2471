// Whole-vector AVX-512 operations for the converters' AVX-512 paths. GCC 12's headers hand the
// plain forms an undefined source vector, which -Wmaybe-uninitialized reports wherever they are
// inlined; the zero-masked forms with every lane chosen compile to the same instructions, and
// halves taken by shuffles cost nothing.
#pragma once

#include <immintrin.h>

#define LMV_AVX512_LANES                                                                                          \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"), optimize("fp-contract=off"), always_inline))  \
    inline

namespace avx512 {

constexpr __mmask16 kAll16 = 0xFFFF;
constexpr __mmask8 kAll8 = 0xFF;

LMV_AVX512_LANES __m512 minPs(__m512 a, __m512 b) { return _mm512_maskz_min_ps(kAll16, a, b); }
LMV_AVX512_LANES __m512 maxPs(__m512 a, __m512 b) { return _mm512_maskz_max_ps(kAll16, a, b); }
LMV_AVX512_LANES __m512 sqrtPs(__m512 a) { return _mm512_maskz_sqrt_ps(kAll16, a); }
LMV_AVX512_LANES __m512d minPd(__m512d a, __m512d b) { return _mm512_maskz_min_pd(kAll8, a, b); }
LMV_AVX512_LANES __m512d maxPd(__m512d a, __m512d b) { return _mm512_maskz_max_pd(kAll8, a, b); }
LMV_AVX512_LANES __m512i minEpi32(__m512i a, __m512i b) { return _mm512_maskz_min_epi32(kAll16, a, b); }

// Conversions: int32 to float, float to int32 rounded (the current mode) and truncated, uint16 to
// int32 and int32 to int16 (truncating), float to double and double to float.
LMV_AVX512_LANES __m512 floatsOf(__m512i a) { return _mm512_maskz_cvtepi32_ps(kAll16, a); }
LMV_AVX512_LANES __m512i roundedInts(__m512 a) { return _mm512_maskz_cvtps_epi32(kAll16, a); }
LMV_AVX512_LANES __m512i truncatedInts(__m512 a) { return _mm512_maskz_cvttps_epi32(kAll16, a); }
LMV_AVX512_LANES __m512i widenU16(__m256i a) { return _mm512_maskz_cvtepu16_epi32(kAll16, a); }
LMV_AVX512_LANES __m256i narrowTo16(__m512i a) { return _mm512_maskz_cvtepi32_epi16(kAll16, a); }
LMV_AVX512_LANES __m512d doublesOf(__m256 a) { return _mm512_maskz_cvtps_pd(kAll8, a); }
LMV_AVX512_LANES __m256 singlesOf(__m512d a) { return _mm512_maskz_cvtpd_ps(kAll8, a); }

LMV_AVX512_LANES __m256 lowerHalf(__m512 a) { return __builtin_shufflevector(a, a, 0, 1, 2, 3, 4, 5, 6, 7); }
LMV_AVX512_LANES __m256 upperHalf(__m512 a) { return __builtin_shufflevector(a, a, 8, 9, 10, 11, 12, 13, 14, 15); }
LMV_AVX512_LANES __m256i lowerHalf(__m512i a) { return __builtin_shufflevector(a, a, 0, 1, 2, 3); }
LMV_AVX512_LANES __m256i upperHalf(__m512i a) { return __builtin_shufflevector(a, a, 4, 5, 6, 7); }

template <int Scale>
LMV_AVX512_LANES __m512i gather32(__m512i index, const void* base)
{
    return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), kAll16, index, base, Scale);
}

template <int Scale>
LMV_AVX512_LANES __m512d gatherPd(__m256i index, const void* base)
{
    return _mm512_mask_i32gather_pd(_mm512_setzero_pd(), kAll8, index, base, Scale);
}

}  // namespace avx512

#undef LMV_AVX512_LANES
