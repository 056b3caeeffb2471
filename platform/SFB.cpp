/*
 * Retouches faces on an 8-bit YUV 4:2:0 copy of an image: RGB is converted to planes, an SfbEngine
 * finds, analyses and changes the faces there, and the result is converted back. Analysis leaves
 * the engine, face set, configurations and YUV copy in PrecalcParams; SFB_Process later scales
 * those faces to its own image and works on a separate copy. An engine must exist before faces are
 * detected or added, and faces before they are analysed and their configurations fetched.
 * SFB_Process, SFB_DetectFaces and SFB_AnalyzeFaces lock the PrecalcParams mutex, while the other
 * functions leave locking to their callers.
 */
#include "SFB.h"

#include "ParametersLV.h"
#include "PrecalcParams.h"
#include "../engine/BufferPool.h"
#include "ScratchBuffer.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "WorkThreads.h"
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Faces with blemish removal are processed one at a time across all images.
std::mutex globalMutexSFBProcess;

bool is16(const LumivantImageTransfer* image) { return image->iFormat == 1; }

// Bytes from one pixel to the next, inferred from the stride because the record is not asked for a
// channel count. At width 100 a stride of 400 means 4 and one of 304 means 3 with padding, so a
// three-sample row must carry less than one extra sample per pixel of padding.
int pixelStep(const LumivantImageTransfer* image)
{
    const int64_t w = image->iWidth;
    if (is16(image))
        return image->iStride >= 8 * w ? 8 : 6;
    return image->iStride >= 4 * w ? 4 : 3;
}

// Rounds up so that the last column of an odd width still has a chroma sample: width 5 gives 3.
int chromaWidth(int width) { return (width + 1) / 2; }

#if defined(__x86_64__)
#define LMV_SFB_AVX2 1
// The 8-bit conversions of four-byte pixels, eight pixels at a time, with the integer formulas of
// the plain loops below (so the same bytes). Each returns the first pixel it left.

// 8 values (0..255) of 32-bit lanes to 8 bytes in order.
__attribute__((target("avx2"))) inline __m128i bytesOf8(__m256i v)
{
    // Both packs work within 128-bit halves, which leaves values 0 to 3 in 32-bit lane 0 and
    // values 4 to 7 in lane 4. The permutation brings those two lanes together at the bottom.
    const __m256i words = _mm256_packs_epi32(v, v);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 0, 4, 0, 4, 0, 4)));
}

// (cr r + cg g + cb b + 128) >> 8
__attribute__((target("avx2"))) inline __m256i mix8(__m256i r, __m256i g, __m256i b, int cr, int cg, int cb)
{
    // The shift is arithmetic, so negative chroma sums round down exactly as the >> of the plain
    // loops does.
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(cr)),
                                                               _mm256_mullo_epi32(g, _mm256_set1_epi32(cg))),
                                              _mm256_add_epi32(_mm256_mullo_epi32(b, _mm256_set1_epi32(cb)),
                                                               _mm256_set1_epi32(128))),
                             8);
}

// The chroma of pixels x .. x + 7 (x even) less 128, each value twice.
__attribute__((target("avx2"))) inline __m256i chromaOf8(const uint8_t* plane, int x)
{
    // Copies just four bytes, the chroma of eight pixels, from an address that need not be
    // aligned; a wider load could run past the end of the plane.
    int four;
    memcpy(&four, plane + x / 2, 4);
    return _mm256_sub_epi32(_mm256_permutevar8x32_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi32_si128(four)),
                                                        _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)),
                            _mm256_set1_epi32(128));
}

// clamp(v >> 8, 0, 255)
__attribute__((target("avx2"))) inline __m256i level8(__m256i v)
{
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(v, 8), _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// Handles whole groups of eight and leaves the rest to the caller: with w 21 it converts pixels 0
// to 15 and returns 16. The row needs four bytes per pixel.
__attribute__((target("avx2"))) int toYuvRowAvx2(const uint8_t* row, uint8_t* yRow, uint8_t* uRow, uint8_t* vRow,
                                                 bool chroma, int w, int ri, int bi)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    // Picks the bytes of pixels 0, 2, 4 and 6, so chroma is sampled at the even pixel and not
    // averaged over the pair, as in the plain loop.
    const __m128i evens = _mm_setr_epi8(0, 2, 4, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + size_t(x) * 4));
        // A pixel is loaded as a little-endian 32-bit number, so the byte at index ri sits at bit
        // 8 * ri.
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 8 * ri), byte);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 8), byte);
        const __m256i b = _mm256_and_si256(_mm256_srli_epi32(p, 8 * bi), byte);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(yRow + x),
                         bytesOf8(_mm256_add_epi32(mix8(r, g, b, 66, 129, 25), _mm256_set1_epi32(16))));
        if (chroma) {
            const int u = _mm_cvtsi128_si32(
                _mm_shuffle_epi8(bytesOf8(_mm256_add_epi32(mix8(r, g, b, -38, -74, 112), _mm256_set1_epi32(128))), evens));
            const int v = _mm_cvtsi128_si32(
                _mm_shuffle_epi8(bytesOf8(_mm256_add_epi32(mix8(r, g, b, 112, -94, -18), _mm256_set1_epi32(128))), evens));
            memcpy(uRow + x / 2, &u, 4);
            memcpy(vRow + x / 2, &v, 4);
        }
    }
    // A multiple of eight, hence even, which lets the caller's chroma loop continue from it in
    // steps of two.
    return x;
}

__attribute__((target("avx2"))) int fromYuvRowAvx2(uint8_t* row, const uint8_t* yRow, const uint8_t* uRow,
                                                   const uint8_t* vRow, int w, int ri, int bi)
{
    // Mask for the fourth byte of each pixel, which is carried over from the old pixel because YUV
    // has no place for it.
    const __m256i keep = _mm256_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i Y = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(yRow + x)));
        const __m256i U = chromaOf8(uRow, x), V = chromaOf8(vRow, x);
        // 4640 is 298 * 16 - 128: it takes off the luma offset of 16 and adds the rounding half of
        // the later shift by 8 in one step.
        const __m256i k = _mm256_sub_epi32(_mm256_mullo_epi32(Y, _mm256_set1_epi32(298)), _mm256_set1_epi32(4640));
        const __m256i r = level8(_mm256_add_epi32(k, _mm256_mullo_epi32(V, _mm256_set1_epi32(409))));
        const __m256i g = level8(_mm256_sub_epi32(_mm256_sub_epi32(k, _mm256_mullo_epi32(U, _mm256_set1_epi32(100))),
                                                 _mm256_mullo_epi32(V, _mm256_set1_epi32(208))));
        const __m256i b = level8(_mm256_add_epi32(k, _mm256_mullo_epi32(U, _mm256_set1_epi32(516))));
        uint8_t* px = row + size_t(x) * 4;
        // Must be read before the store below, which overwrites all four bytes of the pixels.
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
        __m256i out = _mm256_and_si256(old, keep);
        out = _mm256_or_si256(out, _mm256_slli_epi32(r, 8 * ri));
        out = _mm256_or_si256(out, _mm256_slli_epi32(g, 8));
        out = _mm256_or_si256(out, _mm256_slli_epi32(b, 8 * bi));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), out);
    }
    return x;
}

bool sfbAvx2()
{
    // The processor is asked once; the language makes this first initialisation happen once even
    // when several bands arrive together.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

// Runs rows(y0, y1) over [0, height) in bands of at least 64 rows on the photograph's threads,
// one on this thread; for work whose rows are independent, so the split never shows in the result.
template <typename Rows>
void inRowBands(int height, Rows rows)
{
    const int n = lmvplatform::jobsFor(height, 64);
    // A band's end is computed by the same formula as the next one's start, so the rows are
    // covered without gap or overlap: 200 rows in 3 jobs give 0-66, 66-133 and 133-200. The
    // product is 64-bit to keep tall images from overflowing.
    lmvplatform::inJobs(n, [&](int i) { rows(int(int64_t(height) * i / n), int(int64_t(height) * (i + 1) / n)); });
}

size_t yuvSize(int width, int height)
{
    // One luma byte per pixel plus two chroma planes: 5 x 3 pixels need 15 + 2 * (3 * 2) = 27
    // bytes.
    return size_t(width) * size_t(height) + 2 * size_t(SFB_GetChromaSize420(width, height));
}

// Describes the buffer without copying it, so the buffer must live as long as the record is used.
// The planes follow one another as Y, U, V, with rows packed at the plane's own width.
void describe(SFB_IMAGE* d, uint8_t* buffer, int width, int height)
{
    memset(d, 0, sizeof *d);
    d->format = SFB_FORMAT_YUV420P;
    d->width = width;
    d->height = height;
    const int cw = chromaWidth(width);
    d->planes[0] = SFB_PLANE{width, 0, buffer};
    d->planes[1] = SFB_PLANE{cw, 0, buffer + size_t(width) * size_t(height)};
    d->planes[2] = SFB_PLANE{cw, 0, d->planes[1].data + size_t(SFB_GetChromaSize420(width, height))};
}

void faceRule(float x1, float y1, float x2, float y2, int32_t* left, int32_t* top, int32_t* width, int32_t* height,
              int32_t* angle)
{
    // dy is taken upwards because image rows count downwards. The angle derived from it runs from
    // -180 to 180 and is positive when the second eye lies lower than the first.
    const float dy = y1 - y2, dx = x2 - x1;
    float d = std::atan2(dy, dx) * 360.0f / 6.2831853f;
    if (d < 0)
        d += 360.0f;
    *angle = int32_t(d <= 180.0f ? -d : 360.0f - d);
    // The face is a square with a side of 2.2 eye distances, its centre half an eye distance from
    // the middle of the eyes, at right angles to their line. Eyes at (100, 200) and (200, 200)
    // give a side of 220, left 40 and top 140, so the centre is (150, 250), 50 below the eyes.
    const float s = std::sqrt(dx * dx + dy * dy) * 2.2f;
    *left = int32_t((dx + dy) * 0.5f + x1 - s * 0.5f);
    *top = int32_t(y1 - (dy - dx) * 0.5f - s * 0.5f);
    *width = int32_t(s);
    *height = int32_t(s);
}

void freeConfigs(PrecalcParams* p)
{
    free(p->sfbFaceConfigs);
    p->sfbFaceConfigs = nullptr;
}

// The engine's own face set is handed back to it; nothing else may free it.
void destroySet(PrecalcParams* p)
{
    // Needs the engine that made the set, so this has to run before the engine is destroyed.
    if (p->sfbEngine && p->sfbFaces)
        p->sfbEngine->FreeFaceSet(p->sfbFaces, p->sfbFaceCount);
    p->sfbFaces = nullptr;
    p->sfbFaceCount = 0;
    // The list given out by SFB_GetFaceList goes with the set, so a pointer a caller got there is
    // dead from here on.
    free(p->sfbFaceList);
    p->sfbFaceList = nullptr;
}

bool fetchConfigs(PrecalcParams* p, const SFB_IMAGE* yuv)
{
    freeConfigs(p);
    // One entry per face, matched to sfbFaces by index; SFB_Process looks them up that way.
    p->sfbFaceConfigs = static_cast<SFB_CONFIG*>(calloc(size_t(p->sfbFaceCount), sizeof(SFB_CONFIG)));
    if (!p->sfbFaceConfigs)
        return true;  // no configurations: every face starts from the no-face configuration
    // A failed call drops the array, so that partly filled entries can't be taken for
    // recommendations.
    if (p->sfbEngine->GetRecommendedConfigs(yuv, p->sfbFaces, p->sfbFaceCount, p->sfbFaceConfigs) != SFB_OK) {
        freeConfigs(p);
        return false;
    }
    return true;
}

}  // namespace

// Size of one chroma plane, with both sides rounded up; the U to V distance in every planar buffer
// here comes from it.
int SFB_GetChromaSize420(int width, int height) { return chromaWidth(width) * ((height + 1) / 2); }

// ---- colour conversion ---------------------------------------------------------------------

void SFB_RGB888toUYVY_420_P3(const LumivantImageTransfer* image, uint8_t* yuv, bool bgr)
{
    if (!image || !yuv || !image->pRed)
        return;
    const int w = image->iWidth, h = image->iHeight, step = pixelStep(image), cw = chromaWidth(w);
    const bool wide = is16(image);
    uint8_t* yPlane = yuv;
    uint8_t* uPlane = yuv + size_t(w) * size_t(h);
    uint8_t* vPlane = uPlane + size_t(SFB_GetChromaSize420(w, h));
    // Positions of red and blue within a pixel; green is in the middle either way.
    const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
    // A row writes its own luma row and, when even, its own chroma row: bands are independent.
    inRowBands(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = image->pRed + size_t(y) * size_t(image->iStride);
            uint8_t* yRow = yPlane + size_t(y) * size_t(w);
            uint8_t* uRow = uPlane + size_t(y / 2) * size_t(cw);
            uint8_t* vRow = vPlane + size_t(y / 2) * size_t(cw);
            // Two rows share one chroma row, which the even row writes. An odd row writing it as
            // well would make the outcome depend on which band ran last.
            const bool chroma = (y & 1) == 0;
            if (!wide) {
                int x0 = 0;
#ifdef LMV_SFB_AVX2
                if (step == 4 && sfbAvx2())
                    x0 = toYuvRowAvx2(row, yRow, uRow, vRow, chroma, w, ri, bi);
#endif
                // Finishes the pixels the vector code left, or does the whole row when x0 is 0.
                for (int x = x0; x < w; ++x) {
                    const uint8_t* px = row + size_t(x) * size_t(step);
                    const int r = px[ri], g = px[1], b = px[bi];
                    // Gives video-range luma: black becomes 16, and white (220 * 255 + 128) >> 8 =
                    // 219, plus 16 = 235, so the byte can't overflow.
                    yRow[x] = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
                }
                if (chroma)
                    for (int x = x0; x < w; x += 2) {
                        const uint8_t* px = row + size_t(x) * size_t(step);
                        const int r = px[ri], g = px[1], b = px[bi];
                        uRow[x / 2] = uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
                        vRow[x / 2] = uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
                    }
                continue;
            }
            for (int x = 0; x < w; ++x) {
                const uint8_t* px = row + size_t(x) * size_t(step);
                int s[3];
                for (int c = 0; c < 3; ++c) {
                    uint16_t v;
                    memcpy(&v, px + 2 * c, 2);
                    // The engine's copy is 8-bit, so the high byte alone is used: 0x1234 becomes
                    // 0x12. The sample is fetched with memcpy because the byte pointer promises no
                    // alignment.
                    s[c] = v >> 8;
                }
                const int r = s[ri], g = s[1], b = s[bi];
                yRow[x] = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
                if (chroma && (x & 1) == 0) {
                    uRow[x / 2] = uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
                    vRow[x / 2] = uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
                }
            }
        }
    });
}

void SFB_UYVY_420_P3toRGB888(LumivantImageTransfer* image, const uint8_t* yuv, bool bgr)
{
    if (!image || !yuv || !image->pRed)
        return;
    const int w = image->iWidth, h = image->iHeight, step = pixelStep(image), cw = chromaWidth(w);
    const bool wide = is16(image);
    const uint8_t* yPlane = yuv;
    const uint8_t* uPlane = yuv + size_t(w) * size_t(h);
    const uint8_t* vPlane = uPlane + size_t(SFB_GetChromaSize420(w, h));
    const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
    // The first six rows keep their pixels; every other row is written from its own planes' rows.
    inRowBands(h, [&](int y0, int y1) {
        // The start is held at 6 for a band that begins above it, while later bands are
        // unaffected. An image of six rows or fewer is not changed at all.
        for (int y = std::max(y0, 6); y < y1; ++y) {
            uint8_t* row = image->pRed + size_t(y) * size_t(image->iStride);
            const uint8_t* yRow = yPlane + size_t(y) * size_t(w);
            const uint8_t* uRow = uPlane + size_t(y / 2) * size_t(cw);
            const uint8_t* vRow = vPlane + size_t(y / 2) * size_t(cw);
            int x0 = 0;
#ifdef LMV_SFB_AVX2
            // The vector path writes 8-bit, four-byte pixels; the other layouts are done wholly by
            // the loop below.
            if (!wide && step == 4 && sfbAvx2())
                x0 = fromYuvRowAvx2(row, yRow, uRow, vRow, w, ri, bi);
#endif
            for (int x = x0; x < w; ++x) {
                const int Y = yRow[x];
                const int U = uRow[x / 2] - 128, V = vRow[x / 2] - 128;
                // Same constant as in the vector code. With neutral chroma, Y 16 gives k 128 and
                // level 0, and Y 235 gives 65390, level 255.
                const int k = 298 * Y - 4640;
                // The clamp is needed because luma and chroma changed independently can describe a
                // colour outside RGB.
                const int r = std::clamp((k + 409 * V) >> 8, 0, 255);
                const int g = std::clamp((k - 100 * U - 208 * V) >> 8, 0, 255);
                const int b = std::clamp((k + 516 * U) >> 8, 0, 255);
                uint8_t* px = row + size_t(x) * size_t(step);
                if (!wide) {
                    px[ri] = uint8_t(r);
                    px[1] = uint8_t(g);
                    px[bi] = uint8_t(b);
                    continue;
                }
                // Puts the levels in the order in which the samples lie in memory, so the loop can
                // compare them position by position.
                const int out[3] = {bgr ? b : r, g, bgr ? r : b};
                for (int c = 0; c < 3; ++c) {
                    uint16_t v;
                    memcpy(&v, px + 2 * c, 2);
                    // A sample whose high byte already matches keeps its low bits; any other
                    // becomes the bare level times 256.
                    if ((v >> 8) != out[c]) {
                        v = uint16_t(out[c] * 256);
                        memcpy(px + 2 * c, &v, 2);
                    }
                }
            }
        }
    });
}

namespace {

// RGB levels of one pixel of a YUV 4:2:0 image, as SFB_UYVY_420_P3toRGB888 converts them.
void rgbOfYuv(const uint8_t* yuv, int width, int height, int x, int y, int out[3])
{
    // Repeats the plane layout and the integer formulas of the row conversion; the two have to be
    // changed together.
    const uint8_t* uPlane = yuv + size_t(width) * size_t(height);
    const uint8_t* vPlane = uPlane + size_t(SFB_GetChromaSize420(width, height));
    const size_t at = size_t(y / 2) * size_t(chromaWidth(width)) + size_t(x / 2);
    const int Y = yuv[size_t(y) * size_t(width) + size_t(x)];
    const int U = uPlane[at] - 128, V = vPlane[at] - 128;
    const int k = 298 * Y - 4640;
    out[0] = std::clamp((k + 409 * V) >> 8, 0, 255);
    out[1] = std::clamp((k - 100 * U - 208 * V) >> 8, 0, 255);
    out[2] = std::clamp((k + 516 * U) >> 8, 0, 255);
}

// Back into a 16-bit image: each sample moves by what the retouching changed, the retouched YUV
// against the YUV it was given, in 8-bit levels times 256. Writing the retouched level itself
// wherever its high byte differed turned every pixel the 8-bit YUV round trip moves by a level,
// retouched or not, into a whole 8-bit level: a smooth gradient came out as steps and back-steps
// of up to three levels. A pixel the retouching left alone keeps its 16 bits; the first six
// rows keep their pixels, as in the 8-bit conversion.
void retouchedInto16(LumivantImageTransfer* image, const uint8_t* retouched, const uint8_t* given, bool bgr)
{
    const int w = image->iWidth, h = image->iHeight, step = pixelStep(image);
    for (int y = 6; y < h; ++y) {
        uint8_t* row = image->pRed + size_t(y) * size_t(image->iStride);
        for (int x = 0; x < w; ++x) {
            // Both buffers go through the same conversion, so the error of the YUV round trip
            // cancels in the difference and does not reach the image.
            int after[3], before[3];
            rgbOfYuv(retouched, w, h, x, y, after);
            rgbOfYuv(given, w, h, x, y, before);
            uint8_t* px = row + size_t(x) * size_t(step);
            for (int c = 0; c < 3; ++c) {
                const int channel = bgr ? 2 - c : c;  // the sample at position c holds this channel
                const int change = after[channel] - before[channel];
                if (change == 0)
                    continue;
                uint16_t v;
                memcpy(&v, px + 2 * c, 2);
                // Level 127 before and 130 after is a change of 3, so 32832 becomes 32832 + 768 =
                // 33600 and keeps its fine bits. Near white, 65000 + 768 is held at 65535 instead
                // of wrapping round to dark.
                v = uint16_t(std::clamp(int(v) + change * 256, 0, 65535));
                memcpy(px + 2 * c, &v, 2);
            }
        }
    }
}

}  // namespace

namespace {

// The formulas of the planar conversion for a single 8-bit pixel, so packed and planar data hold
// the same values.
void yuvOfPixel(const uint8_t* px, bool bgr, int* y, int* u, int* v)
{
    const int r = bgr ? px[2] : px[0], g = px[1], b = bgr ? px[0] : px[2];
    *y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
    *u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
    *v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
}

// Packs two pixels into four bytes in place, in the order U, Y, V, Y. outStride must not exceed
// stride, or a row's output would run over rows still to be read.
void pack422(uint8_t* pixels, int width, int height, int stride, int outStride, bool bgr, bool alpha)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    const int step = alpha ? 4 : 3;
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = pixels + size_t(row) * size_t(stride);
        uint8_t* out = pixels + size_t(row) * size_t(outStride);
        // Four bytes out for every pair read, so the row never overtakes what it still reads.
        for (int x = 0; x < width; x += 2) {
            int y0, u0, v0, y1, u1, v1;
            // Both pixels of the pair are converted before a byte is stored, because the output
            // overlaps them.
            yuvOfPixel(in + size_t(x) * size_t(step), bgr, &y0, &u0, &v0);
            // The last pixel of an odd width has no partner and is paired with itself.
            if (x + 1 < width)
                yuvOfPixel(in + size_t(x + 1) * size_t(step), bgr, &y1, &u1, &v1);
            else
                y1 = y0, v1 = v0;
            uint8_t* o = out + size_t(x) * 2;
            // U is taken from the left pixel of the pair and V from the right one, unlike the
            // planar conversion, where both come from the same pixel.
            o[0] = uint8_t(u0);
            o[1] = uint8_t(y0);
            o[2] = uint8_t(v1);
            // A one-pixel row has no room for the pair's second luma.
            if (size_t(x) * 2 + 3 < size_t(width) * size_t(step))
                o[3] = uint8_t(y1);
        }
    }
}

}  // namespace

void SFB_RGB888toUYVY_422(uint8_t* pixels, int width, int height, int stride, bool bgr, bool alpha)
{
    // Rows keep their old stride, which is the layout SFB_UYVY_422toRGB888 expects.
    pack422(pixels, width, height, stride, stride, bgr, alpha);
}

void SFB_RGB888toUYVY_422_DEBUG(uint8_t* pixels, int width, int height, int stride, bool bgr, bool alpha)
{
    // Moves the rows together to 2 * width bytes each, so the buffer afterwards has a different
    // stride from the one passed in.
    pack422(pixels, width, height, stride, 2 * width, bgr, alpha);
}

bool SFB_UYVY_422toRGB888(uint8_t* pixels, int width, int height, int stride, bool bgr, bool alpha,
                          PrecalcParams* params)
{
    if (!pixels || width <= 0 || height <= 0)
        return false;
    const int step = alpha ? 4 : 3;
    // Holds a copy of one packed row. Unpacking in place writes three or four bytes per pixel and
    // would overtake the two bytes per pixel it still has to read.
    pshost::ScratchBuffer packed(
        params ? static_cast<const pshost::FilterRecord*>(params->getFilterRecord()) : nullptr,
        size_t(width + 1) * 2);
    // Nothing has been unpacked yet, so on false the pixels are still in packed form.
    if (!packed)
        return false;
    for (int row = 0; row < height; ++row) {
        uint8_t* line = pixels + size_t(row) * size_t(stride);
        // Whole pairs are copied, but not past the row's own pixels: width 5 with step 3 copies 12
        // bytes, width 1 copies 3. In that second case the absent fourth byte is the second luma,
        // which a single pixel does not use.
        const size_t bytes = std::min(size_t(width + (width & 1)) * 2, size_t(width) * size_t(step));
        memcpy(packed.data(), line, bytes);
        for (int x = 0; x < width; ++x) {
            const uint8_t* pair = packed.data() + size_t(x / 2) * 4;
            // The pair's two pixels share U and V and differ in luma: byte 1 for the left pixel,
            // byte 3 for the right.
            const int Y = pair[(x & 1) ? 3 : 1], U = pair[0] - 128, V = pair[2] - 128;
            const int k = 298 * Y - 4640;
            const int r = std::clamp((k + 409 * V) >> 8, 0, 255);
            const int g = std::clamp((k - 100 * U - 208 * V) >> 8, 0, 255);
            const int b = std::clamp((k + 516 * U) >> 8, 0, 255);
            uint8_t* px = line + size_t(x) * size_t(step);
            px[0] = uint8_t(bgr ? b : r);
            px[1] = uint8_t(g);
            px[2] = uint8_t(bgr ? r : b);
            // Packing overwrote the alpha bytes, so the old values are gone and the pixels are
            // made opaque.
            if (alpha)
                px[3] = 255;
        }
    }
    return true;
}

void SFB_dump_data(const char* prefix, const uint8_t* data, const char* name, int width, int height, int stride,
                   const SFB_CONFIG* config)
{
    if (!prefix || !name || !data || height <= 0 || stride <= 0)
        return;
    char path[4096];
    // Size and stride go into the name because the data is written without a header. snprintf cuts
    // a path that would not fit, so the buffer can't be overrun.
    snprintf(path, sizeof path, "%s_%s_%dx%d_stride_%d.raw", prefix, name, width, height, stride);
    if (FILE* f = fopen(path, "wb")) {
        // A debugging dump: nothing of the user's depends on it.
        (void)fwrite(data, 1, size_t(height) * size_t(stride), f);
        (void)fclose(f);
    } else {
        printf("ERR: File not found: %s\n", path);
    }
    if (!config)
        return;
    // The configuration goes into a file of its own as the raw bytes of the struct, readable only
    // with the same struct layout.
    snprintf(path, sizeof path, "%s_%s_%dx%d_stride_%d.config", prefix, name, width, height, stride);
    if (FILE* f = fopen(path, "wb")) {
        // A debugging dump: nothing of the user's depends on it.
        (void)fwrite(config, 1, sizeof *config, f);
        (void)fclose(f);
    } else {
        printf("ERR: File not found: %s\n", path);
    }
}

// ---- the YUV copy and the face state -------------------------------------------------------

void SFB_AllocFullYUV(PrecalcParams* params, LumivantImageTransfer* image, bool bgr)
{
    if (!params)
        return;
    // The old copy goes first, so after a call with an unusable image no copy is left, not a stale
    // one.
    SFB_FreeFullYUV(params);
    if (!image || image->iWidth <= 0 || image->iHeight <= 0)
        return;
    const size_t bytes = yuvSize(image->iWidth, image->iHeight);
    // From the frame pool: the next photograph's analysis takes the same block again instead of
    // fresh pages that the kernel clears.
    params->fullYUVBuffer = static_cast<uint8_t*>(LmvBufferTake(bytes));
    // The pool is given a block back together with its size, so the size is kept beside the
    // pointer.
    params->fullYUVBytes = bytes;
    params->fullYUV = static_cast<SFB_IMAGE*>(calloc(1, sizeof(SFB_IMAGE)));
    // The descriptor and the pixels are kept or dropped together: a non-null fullYUV therefore
    // means that there is a buffer behind it.
    if (!params->fullYUVBuffer || !params->fullYUV) {
        SFB_FreeFullYUV(params);
        return;
    }
    SFB_RGB888toUYVY_420_P3(image, params->fullYUVBuffer, bgr);
    describe(params->fullYUV, params->fullYUVBuffer, image->iWidth, image->iHeight);
}

void SFB_FreeFullYUV(PrecalcParams* params)
{
    if (!params)
        return;
    LmvBufferGive(params->fullYUVBuffer, params->fullYUVBytes);
    free(params->fullYUV);
    // Cleared so that a second call, like the one SFB_AllocFullYUV opens with, does not give the
    // same block back twice.
    params->fullYUVBuffer = nullptr;
    params->fullYUVBytes = 0;
    params->fullYUV = nullptr;
}

void SFB_DestroyFaceSet(PrecalcParams* params)
{
    if (params)
        destroySet(params);
}

void SFB_Free(PrecalcParams* params)
{
    if (!params || !params->IsSFBEnabled())
        return;
    freeConfigs(params);
    // Faces go back while the engine that made them still exists; the next step destroys it.
    destroySet(params);
    if (params->sfbEngine)
        params->sfbEngine->Destroy();
    params->sfbEngine = nullptr;
    SFB_FreeFullYUV(params);
}

// ---- faces ---------------------------------------------------------------------------------

void SFB_updateFaceRectAndAngle(SFB_FACE* f)
{
    if (f)
        faceRule(float(f->eye1X), float(f->eye1Y), float(f->eye2X), float(f->eye2Y), &f->left, &f->top, &f->width,
                 &f->height, &f->angle);
}

void SFB_InitFaceWithIdAndEyeCenters(SFB_FACE* out, const LMV_FACE* in)
{
    if (!out || !in)
        return;
    // Zeroing leaves the landmarks null and their count 0, which SFB_FillEmptyEyeCenters reads as
    // a face without landmarks.
    memset(out, 0, sizeof *out);
    out->id = in->id;
    out->eye1X = in->eye1X;
    out->eye1Y = in->eye1Y;
    out->eye2X = in->eye2X;
    out->eye2Y = in->eye2Y;
    // Rectangle and angle are recomputed from the eyes, so whatever the incoming face held there
    // is ignored.
    SFB_updateFaceRectAndAngle(out);
}

// Treats an eye at exactly (0, 0) as not set and estimates it: from the landmarks when there are
// enough, else from the other eye, else from the rectangle. Eyes already set are not touched.
void SFB_FillEmptyEyeCenters(PrecalcParams*, SFB_FACE* faces, int count)
{
    if (!faces)
        return;
    for (int i = 0; i < count; ++i) {
        SFB_FACE& f = faces[i];
        // An estimate on or outside the rectangle's edge is dropped, and the eye then stays at (0,
        // 0).
        auto inside = [&](double x, double y) {
            return x > f.left && x < f.left + f.width && y > f.top && y < f.top + f.height;
        };
        auto store = [&](double x, double y, int32_t* ox, int32_t* oy) {
            if (!inside(x, y))
                return;
            *ox = std::max(0, int32_t(x));
            *oy = std::max(0, int32_t(y));
        };
        auto mean = [&](int from, int to, double* x, double* y) {
            *x = *y = 0;
            for (int k = from; k <= to; ++k) {
                *x += f.landmarks[k].x;
                *y += f.landmarks[k].y;
            }
            *x /= (to - from + 1);
            *y /= (to - from + 1);
        };
        // Both flags are taken before an eye is stored. Otherwise a first eye filled in just now
        // would pass for a given one and steer the estimate of the second.
        const bool firstEmpty = f.eye1X == 0 && f.eye1Y == 0;
        const bool secondEmpty = f.eye2X == 0 && f.eye2Y == 0;
        const int landmarks = f.landmarks ? f.landmarkCount : 0;
        if (firstEmpty) {
            double x, y;
            // The mean uses points 12 to 17, so at least 18 must exist; the second eye uses 18 to
            // 23 and needs 24.
            if (landmarks >= 18) {
                mean(12, 17, &x, &y);
            } else if (secondEmpty) {
                // With neither eye known, the eyes are put at 30 and 70 percent of the width and
                // 30 percent of the height: a face at (100, 50) sized 200 x 200 gets (160, 110)
                // and (240, 110).
                x = f.left + 0.3 * f.width;
                y = f.top + 0.3 * f.height;
            } else {
                // 0.455 is close to 1 / 2.2, the eye distance in face widths that faceRule works
                // with. At width 220 the missing eye is set about 100 pixels to the left, level
                // with the known one.
                x = f.eye2X - 0.455 * f.width;
                y = f.eye2Y;
            }
            store(x, y, &f.eye1X, &f.eye1Y);
        }
        if (secondEmpty) {
            double x, y;
            if (landmarks >= 24) {
                mean(18, 23, &x, &y);
            } else if (firstEmpty) {
                x = f.left + 0.7 * f.width;
                y = f.top + 0.3 * f.height;
            } else {
                x = f.eye1X + 0.455 * f.width;
                y = f.eye1Y;
            }
            store(x, y, &f.eye2X, &f.eye2Y);
        }
    }
}

bool SFB_AddFaces(PrecalcParams* params, const LMV_FACE* faces, int count)
{
    // A count of 0 is accepted even without an array and builds a set from no faces.
    if (!params || !params->sfbEngine || count < 0 || (count > 0 && !faces))
        return false;
    std::vector<SFB_FACE> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        SFB_InitFaceWithIdAndEyeCenters(&records[size_t(i)], &faces[i]);
    // The new set replaces the old one, which would otherwise be lost.
    destroySet(params);
    // The old set is already gone at this point, so a failed build does not bring it back.
    return params->sfbEngine->BuildFaceSet(records.data(), count, &params->sfbFaces, &params->sfbFaceCount) == SFB_OK;
}

// Rebuilds the whole set on a new engine with one face exchanged. Only ids and eye centres are
// carried over, so old landmarks and configurations are lost. An id that matches no face still
// causes the rebuild, with the faces as they were.
bool SFB_ReplaceFace(PrecalcParams* params, const LMV_FACE* face)
{
    if (!params || !face || !params->sfbEngine || !params->sfbFaces || params->sfbFaceCount <= 0)
        return false;
    // Missing eyes are estimated while the landmarks still exist, since the rebuild works from eye
    // centres alone.
    SFB_FillEmptyEyeCenters(params, params->sfbFaces, params->sfbFaceCount);
    // A copy is needed because destroySet hands the records back to the engine before the new set
    // is built.
    std::vector<LMV_FACE> list(size_t(params->sfbFaceCount));
    for (int i = 0; i < params->sfbFaceCount; ++i) {
        const SFB_FACE& f = params->sfbFaces[i];
        LMV_FACE& out = list[size_t(i)];
        out = LMV_FACE{};
        if (f.id == face->id) {
            out = *face;
        } else {
            out.id = f.id;
            out.eye1X = f.eye1X;
            out.eye1Y = f.eye1Y;
            out.eye2X = f.eye2X;
            out.eye2Y = f.eye2Y;
        }
    }
    destroySet(params);
    freeConfigs(params);
    params->sfbEngine->Destroy();
    params->sfbEngine = nullptr;
    // The old faces and configurations are already released, so a failure here leaves the
    // photograph without either.
    if (SfbEngineCreate(&params->sfbEngine) != SFB_OK)
        return false;
    return SFB_AddFaces(params, list.data(), int(list.size()));
}

bool SFB_GetFaceList(PrecalcParams* params, LMV_FACE** faces, int* count)
{
    if (!params || !params->sfbEngine || !faces || !count)
        return false;
    // Writes its estimates into the stored set, so later calls see the same eyes that the caller
    // is shown.
    SFB_FillEmptyEyeCenters(params, params->sfbFaces, params->sfbFaceCount);
    // The list remains the property of params: the pointer from an earlier call dies here. The
    // caller reads it and must not free it.
    free(params->sfbFaceList);
    params->sfbFaceList = nullptr;
    // No faces is a success with a null list and a count of 0.
    if (params->sfbFaceCount > 0) {
        params->sfbFaceList = static_cast<LMV_FACE*>(calloc(size_t(params->sfbFaceCount), sizeof(LMV_FACE)));
        if (!params->sfbFaceList)
            return false;
        for (int i = 0; i < params->sfbFaceCount; ++i) {
            const SFB_FACE& f = params->sfbFaces[i];
            LMV_FACE& out = params->sfbFaceList[i];
            out.id = f.id;
            out.left = f.left;
            out.top = f.top;
            out.width = f.width;
            out.height = f.height;
            out.angle = f.angle;
            out.reserved = f.reserved24;
            out.eye1X = f.eye1X;
            out.eye1Y = f.eye1Y;
            out.eye2X = f.eye2X;
            out.eye2Y = f.eye2Y;
        }
    }
    *faces = params->sfbFaceList;
    *count = params->sfbFaceCount;
    return true;
}

// ---- analysis ------------------------------------------------------------------------------

bool SFB_InitAnalyze_YUV(SFB_IMAGE* yuv, bool analyseConfigs, PrecalcParams* params, const LMV_FACE* faces,
                         int faceCount)
{
    if (!params || !params->IsSFBEnabled() || !yuv)
        return false;
    // The engine is created on first need and kept for later calls.
    if (!params->sfbEngine && SfbEngineCreate(&params->sfbEngine) != SFB_OK)
        return false;
    // The ratio is an integer division, so 2000 x 99 gives 20 and passes, while 2100 x 100 gives
    // 21 and is refused. The test for zero sides comes first because of these divisions.
    if (yuv->width <= 0 || yuv->height <= 0 || yuv->width / yuv->height > 20 || yuv->height / yuv->width > 20)
        return false;
    // A face array from the caller takes the place of detection. What counts afterwards is the
    // number of faces stored, not the returned value.
    if (faces) {
        SFB_AddFaces(params, faces, faceCount);
    } else {
        destroySet(params);
        const int rc = params->sfbEngine->DetectFaces(yuv, &params->sfbFaces, &params->sfbFaceCount);
        SFB_FillEmptyEyeCenters(params, params->sfbFaces, params->sfbFaceCount);
        // Finding no face is a normal outcome; other codes end the analysis.
        if (rc != SFB_OK && rc != SFB_NO_FACE)
            return false;
    }
    if (params->sfbFaceCount >= 1) {
        // Faces that could not be analysed are dropped, yet the function goes on to return true;
        // SFB_Process then works on the image without faces.
        if (params->sfbEngine->AnalyzeFaces(yuv, params->sfbFaces, params->sfbFaceCount) != SFB_OK)
            destroySet(params);
        else if (analyseConfigs)
            fetchConfigs(params, yuv);
    }
    return true;
}

bool SFB_InitAnalyze(LumivantImageTransfer* image, LumivantImageTransfer* /*preview*/, bool analyseConfigs, bool bgr,
                     bool /*faceDetection*/, PrecalcParams* params, const LMV_FACE* faces, int faceCount)
{
    if (!params || !params->IsSFBEnabled())
        return false;
    // Starts from nothing: engine, faces, configurations and YUV copy of an earlier analysis are
    // released, so none of them can be mixed with the new image.
    SFB_Free(params);
    if (!params->fullYUV)
        SFB_AllocFullYUV(params, image, bgr);
    if (!params->fullYUV)
        return false;
    const bool ok = SFB_InitAnalyze_YUV(params->fullYUV, analyseConfigs, params, faces, faceCount);
    // Face coordinates are pixels of this YUV copy. SFB_Process needs its long side to scale them
    // to an image of another size.
    params->sfbAnalysisLongSide = std::max(params->fullYUV->width, params->fullYUV->height);
    return ok;
}

bool SFB_DetectFaces(PrecalcParams* params, LumivantImageTransfer* image, bool bgr)
{
    if (!params)
        return false;
    // Keeps SFB_Process from reading the face set while it is being replaced.
    std::lock_guard<std::mutex> guard(params->mutex);
    if (!params->sfbEngine)
        return false;
    // image and bgr are used only when no YUV copy is at hand; otherwise detection runs on the one
    // kept.
    if (!params->fullYUV) {
        SFB_AllocFullYUV(params, image, bgr);
        if (!params->fullYUV)
            return false;
        params->sfbAnalysisLongSide = std::max(params->fullYUV->width, params->fullYUV->height);
    }
    // The old set is handed back before the engine writes the new pointers over it.
    destroySet(params);
    const int rc = params->sfbEngine->DetectFaces(params->fullYUV, &params->sfbFaces, &params->sfbFaceCount);
    return rc == SFB_OK || rc == SFB_NO_FACE;
}

bool SFB_AnalyzeFaces(PrecalcParams* params, bool wantConfigs, LumivantImageTransfer* image, bool bgr)
{
    if (!params)
        return false;
    std::lock_guard<std::mutex> guard(params->mutex);
    if (!params->sfbEngine || !params->sfbFaces || params->sfbFaceCount <= 0)
        return false;
    if (!params->fullYUV) {
        SFB_AllocFullYUV(params, image, bgr);
        if (!params->fullYUV)
            return false;
        params->sfbAnalysisLongSide = std::max(params->fullYUV->width, params->fullYUV->height);
    }
    // A failure here keeps the faces, whereas SFB_InitAnalyze_YUV drops them.
    if (params->sfbEngine->AnalyzeFaces(params->fullYUV, params->sfbFaces, params->sfbFaceCount) != SFB_OK)
        return false;
    if (wantConfigs)
        return fetchConfigs(params, params->fullYUV);
    return true;
}

// ---- configuration -------------------------------------------------------------------------

namespace {

// Turns a percentage into a level up to 255, truncating: 50 percent gives 127. A feature that is
// switched off gives 0 whatever its slider says.
int32_t levelOf(bool on, int percent) { return on ? int32_t(double(percent) * 255.0 / 100.0) : 0; }

// Bends the analysed level a by the slider level v, with 128 as the neutral point. For a = 100, v
// 64 gives 50, v 128 gives 100 and v 255 gives 253.
int32_t modulated(int32_t v, int32_t a)
{
    if (v > 128)
        return int32_t((255.0 - a) * (v - 128) / 128.0 + a);
    return int32_t(double(v) * a / 128.0);
}

// Turns a choice counted from 0 into one counted from 1 and holds it within 1 to most: with most
// 2, the values -1, 0, 1 and 5 give 1, 1, 2 and 2.
int32_t clampedPlusOne(int value, int most)
{
    if (value < 0)
        return 1;
    return std::min(value + 1, most);
}

// Stores red, green and blue in that order and drops the alpha: 0xFF336699 gives 33, 66, 99 in
// hexadecimal.
void colourOf(uint32_t argb, uint8_t* out)
{
    out[0] = uint8_t(argb >> 16);
    out[1] = uint8_t(argb >> 8);
    out[2] = uint8_t(argb);
}

}  // namespace

void SFB_ConfigFromParameters(const ParametersLV& p, const SFB_CONFIG* startFrom, bool modulate, SFB_CONFIG* out)
{
    SFB_CONFIG c = startFrom ? *startFrom : SFB_CONFIG{};
    // Without a starting configuration there is nothing to modulate, so the levels are taken as
    // they are, and the make-up block further down is skipped.
    const bool noFace = startFrom == nullptr;
    const bool relative = modulate && !noFace;
    auto level = [&](int32_t& slot, bool on, int percent, bool modulates) {
        const int32_t v = levelOf(on, percent);
        // The slot still holds the starting level when modulated reads it, so each slot may pass
        // through here just once.
        slot = relative && modulates ? modulated(v, slot) : v;
    };
    level(c.smoothLevel, p.fbSmoothOn, p.fbSmooth, true);
    c.smoothArea = clampedPlusOne(p.fbSmoothMode, 2);
    // Not a plain shift by one: type 1 becomes 3, 2 and above become 2, and the rest become 1.
    c.smoothType = p.fbSmoothType == 1 ? 3 : (p.fbSmoothType >= 2 ? 2 : 1);
    level(c.eyeEnhanceLevel, p.fbEyeEnhanceOn, p.fbEyeEnhance, true);
    level(c.teethLevel, p.fbTeethOn, p.fbTeeth, true);
    level(c.toningLevel, p.fbSkinToningOn, p.fbSkinToning, true);
    c.toningArea = clampedPlusOne(p.fbSkinToningMode, 2);
    c.toningType = clampedPlusOne(p.fbSkinToningType, 5);
    level(c.eyeEnlargeLevel, p.fbEyeEnlargeOn, p.fbEyeEnlarge, true);
    level(c.deflashLevel, p.fbDeflashOn, p.fbDeflash, true);
    level(c.slimLevel, p.fbFaceSlimOn, p.fbFaceSlim, true);
    // The false marks a slider that is taken as it stands even in relative mode; catchlight,
    // blush, lip sharpening and the make-up levels work this way.
    level(c.catchlightLevel, p.fbCatchlightOn, p.fbCatchlight, false);
    c.catchlightMode = p.fbCatchlightMode;
    level(c.blushLevel, p.fbBlushOn, p.fbBlush, false);
    level(c.lipSharpLevel, p.fbLipSharpOn, p.fbLipSharp, false);
    c.lipSharpType = clampedPlusOne(p.fbLipSharpType, 3);
    level(c.darkCircleLevel, p.fbEyeCirclesOn, p.fbEyeCircles, true);
    level(c.blemishLevel, p.fbBlemishOn, p.fbBlemish, true);
    if (!noFace) {
        colourOf(p.colorSkinToning, c.toningColour);
        colourOf(p.colorBlush, c.blushColour);
        level(c.mascaraLevel, p.fbMascaraOn, p.fbMascara, false);
        c.mascaraStyle1 = p.fbMascaraType1;
        c.mascaraStyle2 = p.fbMascaraType2;
        level(c.eyeshadowLevel, p.fbEyeshadowOn, p.fbEyeshadow, false);
        c.eyeshadowStyle = p.fbEyeshadowType;
        // Three RGB triples lie one after another in this array, at offsets 0, 3 and 6.
        colourOf(p.colorEyeshadowLo, c.eyeshadowColours);
        colourOf(p.colorEyeshadowMed, c.eyeshadowColours + 3);
        colourOf(p.colorEyeshadowHi, c.eyeshadowColours + 6);
        level(c.lipstickLevel, p.fbLipstickOn, p.fbLipstick, false);
        colourOf(p.colorLipstick, c.lipstickColour);
        level(c.eyelinerLevel, p.fbEyelinerOn, p.fbEyeliner, false);
        c.eyelinerStyle = p.fbEyelinerType;
        level(c.liplinerLevel, p.fbLiplinerON, p.fbLipliner, false);
        colourOf(p.colorLipLiner, c.liplinerColour);
    }
    *out = c;
}

// ---- processing ----------------------------------------------------------------------------

bool SFB_Process(const ParametersLV& parameters, LumivantImageTransfer* image, bool bgr, bool useAnalysedConfigs,
                 bool relativeToAnalysis, PrecalcParams* params)
{
    // True also stands for nothing to do: no parameters, the feature off, no engine or an empty
    // image. False is kept for a missing image or a format other than 0 and 1.
    if (!params)
        return true;
    // Held to the end, so detection and analysis on the same params wait until the retouching is
    // finished.
    std::lock_guard<std::mutex> guard(params->mutex);
    if (!params->IsSFBEnabled() || !params->sfbEngine)
        return true;
    const ParametersLV copy(&parameters);
    if (!copy.doFB())
        return true;
    if (!image || (image->iFormat != 0 && image->iFormat != 1))
        return false;
    if (image->iWidth <= 0 || image->iHeight <= 0 || !image->pRed)
        return true;

    // Inside the host the converted copy is the host's memory; a refusal leaves the image as it was.
    // Outside a host the copy is a block of the frame pool: the block the analysis's copy gave
    // back (the same size) instead of fresh pages that the kernel clears.
    const size_t bytes = yuvSize(image->iWidth, image->iHeight);
    const auto* record = static_cast<const pshost::FilterRecord*>(params->getFilterRecord());
    const bool fromHost = record && record->bufferProcs;
    // Gives its block back on every way out of the function. A size of 0 takes nothing from the
    // pool.
    struct PoolBlock {
        explicit PoolBlock(size_t n) : bytes(n), block(n ? static_cast<uint8_t*>(LmvBufferTake(n)) : nullptr) {}
        ~PoolBlock() { LmvBufferGive(block, bytes); }
        PoolBlock(const PoolBlock&) = delete;
        PoolBlock& operator=(const PoolBlock&) = delete;
        uint8_t* data() const { return block; }
        size_t bytes;
        uint8_t* block;
    };
    // One of the two buffers gets the real size and the other 0, so the copy is allocated once,
    // either by the host or from the pool.
    pshost::ScratchBuffer hostBuffer(fromHost ? record : nullptr, fromHost ? bytes : 0);
    PoolBlock poolBuffer(fromHost ? 0 : bytes);
    struct {
        uint8_t* p;
        uint8_t* data() const { return p; }
    } buffer{fromHost ? hostBuffer.data() : poolBuffer.data()};
    if (!buffer.data()) {
        qWarning("No memory for the face retouching's copy of %zu bytes%s: faces are not retouched", bytes,
                 fromHost ? " from the host" : "");
        return true;
    }
    SFB_RGB888toUYVY_420_P3(image, buffer.data(), bgr);
    SFB_IMAGE yuv;
    describe(&yuv, buffer.data(), image->iWidth, image->iHeight);
    // A 16-bit image takes back only what the retouching changed, so it keeps the YUV it gave.
    std::vector<uint8_t> given;
    if (is16(image)) {
        try {
            // Has to be taken before the engine runs, because the engine changes the buffer in
            // place.
            given.assign(buffer.data(), buffer.data() + bytes);
        } catch (const std::bad_alloc&) {
            qWarning("No memory for a copy of %zu bytes: the retouched levels are written whole", bytes);
        }
    }

    SFB_CONFIG noFace;
    SFB_ConfigFromParameters(copy, nullptr, false, &noFace);
    if (params->sfbFaces && params->sfbFaceCount > 0) {
        // Stored faces are in pixels of the analysed copy. With a long side of 1500 there and 6000
        // here, a coordinate of 100 becomes 400; without a recorded size the factor is 1. The
        // multiplication is 64-bit to avoid overflow.
        const int64_t L = std::max(image->iWidth, image->iHeight);
        const int64_t A = params->sfbAnalysisLongSide > 0 ? params->sfbAnalysisLongSide : L;
        auto scale = [&](int32_t v) { return int32_t(L * v / A); };
        // Scaling is done on copies, so the stored set keeps its analysis coordinates for the next
        // call, which may bring an image of another size.
        std::vector<SFB_FACE> faces(size_t(params->sfbFaceCount));
        std::vector<std::vector<SFB_POINT>> landmarks(faces.size());
        for (size_t i = 0; i < faces.size(); ++i) {
            const SFB_FACE& f = params->sfbFaces[i];
            SFB_FACE& s = faces[i];
            // This also copies the landmark pointer into the stored set, which is why it is
            // replaced below by scaled points or by null.
            s = f;
            s.left = scale(f.left);
            s.top = scale(f.top);
            s.width = scale(f.width);
            s.height = scale(f.height);
            s.eye1X = scale(f.eye1X);
            s.eye1Y = scale(f.eye1Y);
            s.eye2X = scale(f.eye2X);
            s.eye2Y = scale(f.eye2Y);
            s.mouthX = scale(f.mouthX);
            s.mouthY = scale(f.mouthY);
            if (f.landmarks && f.landmarkCount > 0) {
                // The points are sized before their address is taken and not resized afterwards,
                // so the pointer holds through the Process calls.
                landmarks[i].resize(size_t(f.landmarkCount));
                for (int k = 0; k < f.landmarkCount; ++k)
                    landmarks[i][size_t(k)] = SFB_POINT{scale(f.landmarks[k].x), scale(f.landmarks[k].y)};
                s.landmarks = landmarks[i].data();
            } else {
                s.landmarks = nullptr;
                s.landmarkCount = 0;
            }
        }
        // Faces are retouched one by one in the same buffer, each on the result of the one before,
        // because each may have its own configuration.
        for (size_t i = 0; i < faces.size(); ++i) {
            const bool analysed = useAnalysedConfigs && params->sfbFaceConfigs;
            SFB_CONFIG config;
            SFB_ConfigFromParameters(copy, analysed ? &params->sfbFaceConfigs[i] : &noFace, relativeToAnalysis,
                                     &config);
            // The global lock is taken while params->mutex is held, so code that needs both must
            // take them in this order. Faces without blemish removal skip it and can run at the
            // same time as other images.
            if (config.blemishLevel != 0) {
                std::lock_guard<std::mutex> global(globalMutexSFBProcess);
                params->sfbEngine->Process(&yuv, &faces[i], 1, &config);
            } else {
                params->sfbEngine->Process(&yuv, &faces[i], 1, &config);
            }
        }
    } else {
        // Without faces the engine still runs once over the image, with the plain slider levels.
        params->sfbEngine->Process(&yuv, nullptr, 0, &noFace);
    }
    // An empty copy means an 8-bit image, or a 16-bit one for which memory ran out; both are
    // written back by the plain conversion.
    if (!given.empty())
        retouchedInto16(image, buffer.data(), given.data(), bgr);
    else
        SFB_UYVY_420_P3toRGB888(image, buffer.data(), bgr);
    return true;
}
