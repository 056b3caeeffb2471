/*
 * Converts 16-bit samples to scaled floats and back, multiplies an image's samples by a power of
 * two, and hands out one shared gamma table object. The two public converters choose a path on
 * each call: SSE2 code when the CPU level and both pointers allow it, otherwise a plain loop. The
 * vector code finishes the samples after its last full block one by one. The table object is
 * filled under a mutex.
 */
#include "Pipe/Zizevadi.h"

#include "Utilities/Image/BImage.h"
#include "ICCManager/CGammaLut.h"
#include "Utilities/Image/CSIMDUtils.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <lcms2.h>

namespace {
const int s_nSimdVersion = CSIMDUtils::getSIMDVersion();
QMutex s_sRgbLutLock;

bool aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

inline unsigned short scalarTo16(float s, float scale)
{
    // Adding 0.5 before the truncating cast rounds halves up: 2.5 at scale 1 gives 3, where the
    // vector blocks give 2.
    const float v = s * scale + 0.5f;
    if (!(v > 0.0f)) // NaN and negatives
        return 0;
    // Clamped before the cast, since converting a float outside the int range is undefined.
    if (v >= 65535.0f)
        return 65535;
    return static_cast<unsigned short>(static_cast<int>(v));
}
} // namespace

int Zizevadi::simdVersion() { return s_nSimdVersion; }

void Zizevadi::convert_16UToF(float* dst, const unsigned short* src, float scale, unsigned long count)
{
    // The vector code uses aligned loads and stores, which fault on an address that is not a
    // multiple of 16, so one unaligned pointer sends the whole call to the loop.
    if (s_nSimdVersion >= 2 && aligned16(dst) && aligned16(src)) {
        ZizevadiPrivate::convert_16UToF_SIMD(dst, src, scale, count);
        return;
    }
    const float r = 1.0f / scale;
    for (unsigned long i = 0; i < count; ++i)
        dst[i] = static_cast<float>(src[i]) * r;
}

void Zizevadi::convert_FTo16U(unsigned short* dst, const float* src, float scale, unsigned long count)
{
    if (s_nSimdVersion >= 2 && aligned16(dst) && aligned16(src)) {
        ZizevadiPrivate::convert_FTo16U_SIMD(dst, src, scale, count);
        return;
    }
    for (unsigned long i = 0; i < count; ++i)
        dst[i] = scalarTo16(src[i], scale);
}

void ZizevadiPrivate::convert_16UToF_SIMD(float* dst, const unsigned short* src, float scale, unsigned long count)
{
    const float r = 1.0f / scale;
    const __m128 vr = _mm_set1_ps(r);
    const __m128i zero = _mm_setzero_si128();
    unsigned long i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128 lo = _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, zero));
        const __m128 hi = _mm_cvtepi32_ps(_mm_unpackhi_epi16(v, zero));
        _mm_store_ps(dst + i, _mm_mul_ps(lo, vr));
        _mm_store_ps(dst + i + 4, _mm_mul_ps(hi, vr));
    }
    for (; i < count; ++i)
        dst[i] = static_cast<float>(src[i]) * r;
}

void ZizevadiPrivate::convert_FTo16U_SIMD(unsigned short* dst, const float* src, float scale, unsigned long count)
{
    const __m128 vs = _mm_set1_ps(scale);
    // Has to stay the second operand of max: SSE returns that operand when either one is NaN.
    const __m128 lo = _mm_setzero_ps();
    const __m128 hi = _mm_set1_ps(65535.0f);
    // SSE2 packs 32-bit integers to 16 bits with signed saturation only, so values are shifted
    // down by 32768 first and the top bit is flipped after: 40000 becomes 7232, packs unchanged,
    // and the flip gives 40000 again.
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    unsigned long i = 0;
    for (; i + 8 <= count; i += 8) {
        // max(v, 0) yields 0 for NaN; the conversion rounds to nearest, ties to even.
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_load_ps(src + i), vs), lo), hi);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_load_ps(src + i + 4), vs), lo), hi);
        const __m128i ia = _mm_sub_epi32(_mm_cvtps_epi32(a), bias);
        const __m128i ib = _mm_sub_epi32(_mm_cvtps_epi32(b), bias);
        _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), _mm_xor_si128(_mm_packs_epi32(ia, ib), flip));
    }
    for (; i + 4 <= count; i += 4)
        for (unsigned long k = 0; k < 4; ++k)
            dst[i + k] = scalarTo16(src[i + k], scale);
    for (; i < count; ++i)
        dst[i] = scalarTo16(src[i], scale);
}

void Zizevadi::applyExposure(BImage* image, double ev)
{
    if (!image || !image->data16)
        return;
    const double f = std::pow(2.0, ev);
    const size_t perPlane = size_t(image->planeBytes) / 2;
    for (int c = 0; c < image->numChannels; ++c) {
        uint16_t* p = image->data16 + size_t(c) * perPlane;
        for (size_t i = 0; i < perPlane; ++i) {
            const double v = p[i] * f + 0.5;
            p[i] = v >= 65535.0 ? 65535 : static_cast<uint16_t>(v);
        }
    }
}

CGammaLut* Zizevadi::sRgbLut()
{
    QMutexLocker lock(&s_sRgbLutLock);
    static CGammaLut* s_lut = new CGammaLut; // lives until the process ends
    static bool s_ready = false;
    // Set after a successful init only, so a failed attempt is tried again on the next call; until
    // then callers get the object without its tables filled.
    if (s_ready)
        return s_lut;
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile)
        return s_lut;
    if (s_lut->init(static_cast<void*>(profile)))
        s_ready = true;
    else
        qDebug() << "Zizevadi::sRgbLut: Error creating sRGB gamma LUTs.";
    cmsCloseProfile(profile);
    return s_lut;
}
