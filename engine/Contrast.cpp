// Local-contrast filters. The smoothing is a first-order recursive filter run forward and then
// backward along each line, with the weights renormalised at every position so that lines of any
// length keep their level up to the edges. Integer forms round every shift toward minus infinity,
// as the map statistics stored by the analysis were taken with exactly that arithmetic.
#include "Contrast.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#ifdef __AVX2__
#include <immintrin.h>
#endif

#if defined(LMV_AVX2) && defined(__AVX2__)
#include <immintrin.h>
#define LMV_MAP_ROWS_AVX2 1
#endif

namespace {

constexpr int kColumnChunk = 64;  // columns a vertical pass carries at once (accumulators on the stack)

inline int64_t Q15(float a) { return (int64_t)(int32_t)(a * 32768.0f); }

// Signed passes (16-bit and signed 8-bit): acc = x + ((acc*A)>>15), stored (acc*t[k])>>15.
template <typename T>
void SignedLine(T* p, ptrdiff_t step, int n, const uint16_t* t, int64_t A)
{
    if (n < 2)
        return;
    int64_t acc = p[0];
    for (int k = 1; k < n; ++k) {
        T& x = p[k * step];
        acc = (int64_t)x + ((acc * A) >> 15);
        x = (T)((acc * t[k]) >> 15);
    }
    acc = p[(n - 1) * step];
    for (int k = 1; k < n; ++k) {
        T& x = p[(n - 1 - k) * step];
        acc = (int64_t)x + ((acc * A) >> 15);
        x = (T)((acc * t[k]) >> 15);
    }
}

// The columns [first, first + columns) of `rows` rows, walked row by row so that memory is read in
// order; each column's recursion is exactly that of SignedLine.
template <typename T>
void SignedColumns(T* plane, int columns, int rows, const uint16_t* t, int64_t A, int first, int stride)
{
    if (rows < 2)
        return;
    int64_t acc[kColumnChunk];
    for (int c0 = 0; c0 < columns; c0 += kColumnChunk) {
        const int nc = columns - c0 < kColumnChunk ? columns - c0 : kColumnChunk;
        T* base = plane + first + c0;
        for (int j = 0; j < nc; ++j)
            acc[j] = base[j];
        for (int k = 1; k < rows; ++k) {
            T* row = base + (ptrdiff_t)k * stride;
            for (int j = 0; j < nc; ++j) {
                acc[j] = (int64_t)row[j] + ((acc[j] * A) >> 15);
                row[j] = (T)((acc[j] * t[k]) >> 15);
            }
        }
        T* last = base + (ptrdiff_t)(rows - 1) * stride;
        for (int j = 0; j < nc; ++j)
            acc[j] = last[j];
        for (int k = 1; k < rows; ++k) {
            T* row = base + (ptrdiff_t)(rows - 1 - k) * stride;
            for (int j = 0; j < nc; ++j) {
                acc[j] = (int64_t)row[j] + ((acc[j] * A) >> 15);
                row[j] = (T)((acc[j] * t[k]) >> 15);
            }
        }
    }
}

#ifdef __AVX2__
// floor(v * m / 2^15) of 8 lanes, exact in 32-bit lanes for |v| <= 2^15 * 32770 and
// 0 <= m <= 2^15: v = hi * 2^15 + lo with 0 <= lo < 2^15, and hi * m * 2^15 divides out evenly.
inline __m256i MulQ15(__m256i v, __m256i m)
{
    const __m256i hi = _mm256_srai_epi32(v, 15);
    const __m256i lo = _mm256_and_si256(v, _mm256_set1_epi32(0x7fff));
    return _mm256_add_epi32(_mm256_mullo_epi32(hi, m), _mm256_srli_epi32(_mm256_mullo_epi32(lo, m), 15));
}

// The low 16 bits of 8 lanes, in order (the int16_t conversion of each).
inline __m128i Low16(__m256i v)
{
    const __m256i shuffle = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5, 8,
                                             9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, shuffle), 0x08);
    return _mm256_castsi256_si128(packed);
}

// The vector passes give SignedLine's 64-bit arithmetic exactly when 0 <= A < 2^15 (16-bit
// samples then keep every accumulator within 2^15 * 32769) and no weight exceeds 2^15.
bool VectorQ15(int64_t A, const uint16_t* t, int n)
{
    if (A < 0 || A >= 32768)
        return false;
    for (int k = 0; k < n; ++k)
        if (t[k] > 32768)
            return false;
    return true;
}
// One step of 8 recursions: acc = x + floor(acc A / 2^15); the value stored, floor(acc t / 2^15).
inline __m256i StepQ15(__m256i& acc, __m256i x, __m256i A, __m256i t)
{
    acc = _mm256_add_epi32(x, MulQ15(acc, A));
    return MulQ15(acc, t);
}

inline __m256i Load8(const int16_t* p)
{
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// SignedColumns of 16-bit samples, 8 columns to a vector; false (nothing done) outside VectorQ15.
bool SignedColumnsAvx2(int16_t* plane, int columns, int rows, const uint16_t* t, int64_t A64, int first, int stride)
{
    if (!VectorQ15(A64, t, rows))
        return false;
    const __m256i A = _mm256_set1_epi32((int)A64);
    constexpr int kVectors = kColumnChunk / 8;
    int c0 = 0;
    for (; c0 + 8 <= columns; c0 += kColumnChunk) {
        const int nv = (columns - c0) / 8 < kVectors ? (columns - c0) / 8 : kVectors;
        int16_t* base = plane + first + c0;
        __m256i acc[kVectors];
        for (int j = 0; j < nv; ++j)
            acc[j] = Load8(base + 8 * j);
        for (int k = 1; k < rows; ++k) {
            int16_t* row = base + (ptrdiff_t)k * stride;
            const __m256i tk = _mm256_set1_epi32(t[k]);
            for (int j = 0; j < nv; ++j)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 8 * j), Low16(StepQ15(acc[j], Load8(row + 8 * j), A, tk)));
        }
        int16_t* last = base + (ptrdiff_t)(rows - 1) * stride;
        for (int j = 0; j < nv; ++j)
            acc[j] = Load8(last + 8 * j);
        for (int k = 1; k < rows; ++k) {
            int16_t* row = base + (ptrdiff_t)(rows - 1 - k) * stride;
            const __m256i tk = _mm256_set1_epi32(t[k]);
            for (int j = 0; j < nv; ++j)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 8 * j), Low16(StepQ15(acc[j], Load8(row + 8 * j), A, tk)));
        }
        if (nv < kVectors) {
            c0 += nv * 8;
            break;
        }
    }
    // Columns left of a last chunk narrower than a vector.
    if (c0 < columns)
        SignedColumns(plane, columns - c0, rows, t, A64, first + c0, stride);
    return true;
}

// SignedLine over 8 rows at once: each row's samples are gathered a column at a time into the
// lanes of a vector, recursed along the row, and put back. False outside VectorQ15.
bool SignedRowsAvx2(int16_t* plane, int width, int firstRow, int rows, const uint16_t* t, int64_t A64, int stride)
{
    if (width < 2 || rows < 8 || !VectorQ15(A64, t, width))
        return false;
    const __m256i A = _mm256_set1_epi32((int)A64);
    std::vector<int32_t> lanes((size_t)width * 8);
    int y = firstRow;
    for (; y + 8 <= firstRow + rows; y += 8) {
        int16_t* r[8];
        for (int i = 0; i < 8; ++i)
            r[i] = plane + (ptrdiff_t)(y + i) * stride;
        for (int x = 0; x < width; ++x)
            for (int i = 0; i < 8; ++i)
                lanes[(size_t)x * 8 + i] = r[i][x];
        auto at = [&](int x) { return reinterpret_cast<__m256i*>(&lanes[(size_t)x * 8]); };
        __m256i acc = _mm256_loadu_si256(at(0));
        for (int k = 1; k < width; ++k) {
            // The stored value is a 16-bit sample: the backward pass reads it as one.
            const __m256i v = StepQ15(acc, _mm256_loadu_si256(at(k)), A, _mm256_set1_epi32(t[k]));
            _mm256_storeu_si256(at(k), _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16));
        }
        acc = _mm256_loadu_si256(at(width - 1));
        for (int k = 1; k < width; ++k) {
            const __m256i v = StepQ15(acc, _mm256_loadu_si256(at(width - 1 - k)), A, _mm256_set1_epi32(t[k]));
            _mm256_storeu_si256(at(width - 1 - k), v);
        }
        for (int x = 0; x < width; ++x)
            for (int i = 0; i < 8; ++i)
                r[i][x] = (int16_t)lanes[(size_t)x * 8 + i];
    }
    for (; y < firstRow + rows; ++y)
        SignedLine(plane + (ptrdiff_t)y * stride, 1, width, t, A64);
    return true;
}
#endif

// Unsigned 8-bit band passes carry 8 extra fraction bits in the accumulator.
void Unsigned8Line(uint8_t* p, ptrdiff_t step, int n, const uint16_t* t, int64_t A)
{
    if (n < 2)
        return;
    int64_t acc = (int64_t)p[0] << 8;
    for (int k = 1; k < n; ++k) {
        uint8_t& x = p[k * step];
        acc = ((int64_t)x << 8) + ((acc * A) >> 15);
        x = (uint8_t)((acc * t[k]) >> 23);
    }
    acc = (int64_t)p[(n - 1) * step] << 8;
    for (int k = 1; k < n; ++k) {
        uint8_t& x = p[(n - 1 - k) * step];
        acc = ((int64_t)x << 8) + ((acc * A) >> 15);
        x = (uint8_t)((acc * t[k]) >> 23);
    }
}

// The whole-plane 8-bit filter works in unsigned 32-bit arithmetic.
void Plain8Line(uint8_t* p, ptrdiff_t step, int n, const uint16_t* t, uint32_t A)
{
    if (n < 2)
        return;
    uint32_t acc = p[0];
    for (int k = 1; k < n; ++k) {
        uint8_t& x = p[k * step];
        acc = x + ((acc * A) >> 15);
        x = (uint8_t)((acc * t[k]) >> 15);
    }
    acc = p[(n - 1) * step];
    for (int k = 1; k < n; ++k) {
        uint8_t& x = p[(n - 1 - k) * step];
        acc = x + ((acc * A) >> 15);
        x = (uint8_t)((acc * t[k]) >> 15);
    }
}

void FloatLine(float* p, ptrdiff_t step, int n, const float* t, float a)
{
    if (n < 2)
        return;
    float acc = p[0];
    for (int k = 1; k < n; ++k) {
        float& x = p[k * step];
        acc = x + a * acc;
        x = acc * t[k];
    }
    acc = p[(n - 1) * step];
    for (int k = 1; k < n; ++k) {
        float& x = p[(n - 1 - k) * step];
        acc = x + a * acc;
        x = acc * t[k];
    }
}

}  // namespace

void L1NormTable(float a, int n, float* tableF, uint16_t* tableQ15)
{
    float power = 1.0f, sum = 1.0f;
    for (int k = 0; k < n; ++k) {
        if (k > 0) {
            power *= a;
            sum += power;
        }
        const float f = 1.0f / sum;
        if (tableF)
            tableF[k] = f;
        if (tableQ15)
            tableQ15[k] = k == 0 ? 32768 : (uint16_t)(uint32_t)(f * 32768.0f);
    }
}

void L1NormFilter16H(int16_t* plane, int width, int rows, const uint16_t* table, float a, int firstRow, int stride)
{
    const int64_t A = Q15(a);
#ifdef __AVX2__
    if (SignedRowsAvx2(plane, width, firstRow, rows, table, A, stride))
        return;
#endif
    for (int y = firstRow; y < firstRow + rows; ++y)
        SignedLine(plane + (ptrdiff_t)y * stride, 1, width, table, A);
}

void L1NormFilter16V(int16_t* plane, int columns, int rows, const uint16_t* table, float a, int firstColumn,
                     int stride)
{
#ifdef __AVX2__
    if (rows >= 2 && SignedColumnsAvx2(plane, columns, rows, table, Q15(a), firstColumn, stride))
        return;
#endif
    SignedColumns(plane, columns, rows, table, Q15(a), firstColumn, stride);
}

void L1NormFilter8HSigned(int8_t* plane, int width, int rows, const uint16_t* table, float a, int firstRow,
                          int stride)
{
    const int64_t A = Q15(a);
    for (int y = firstRow; y < firstRow + rows; ++y)
        SignedLine(plane + (ptrdiff_t)y * stride, 1, width, table, A);
}

void L1NormFilter8VSigned(int8_t* plane, int columns, int rows, const uint16_t* table, float a, int firstColumn,
                          int stride)
{
    SignedColumns(plane, columns, rows, table, Q15(a), firstColumn, stride);
}

void L1NormFilter8H(uint8_t* plane, int width, int rows, const uint16_t* table, float a, int firstRow, int stride)
{
    const int64_t A = Q15(a);
    for (int y = firstRow; y < firstRow + rows; ++y)
        Unsigned8Line(plane + (ptrdiff_t)y * stride, 1, width, table, A);
}

void L1NormFilter8V(uint8_t* plane, int columns, int rows, const uint16_t* table, float a, int firstColumn,
                    int stride)
{
    const int64_t A = Q15(a);
    for (int x = firstColumn; x < firstColumn + columns; ++x)
        Unsigned8Line(plane + x, stride, rows, table, A);
}

void L1NormFilter88(uint8_t* plane, int width, int height, const uint16_t* table, float a)
{
    const uint32_t A = (uint32_t)Q15(a);
    for (int y = 0; y < height; ++y)
        Plain8Line(plane + (ptrdiff_t)y * width, 1, width, table, A);
    for (int x = 0; x < width; ++x)
        Plain8Line(plane + x, width, height, table, A);
}

void L1NormFilterF(float* plane, int width, int height, const float* table, float a)
{
    for (int y = 0; y < height; ++y)
        FloatLine(plane + (ptrdiff_t)y * width, 1, width, table, a);
    for (int x = 0; x < width; ++x)
        FloatLine(plane + x, width, height, table, a);
}

// ---- Resampling ------------------------------------------------------------------------------

namespace {

// Rows [first, first + rows) of the 16.16 fixed-point resampling; dst holds row `first`. The
// geometry comes from the whole region, so any split of the rows gives the same pixels.
void Fast16Rows(const int16_t* src, int16_t* dst, int outWidth, int outHeight, int dstStride, float s, int offsetX,
                int offsetY, int srcWidth, int srcHeight, int srcStride, int first, int rows)
{
    if (outWidth <= 0 || outHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return;
    const int64_t x0 = (int64_t)(int32_t)((double)offsetX / (double)s) * 65536;
    const int64_t y0 = (int64_t)(int32_t)((double)offsetY / (double)s) * 65536;
    int64_t xEnd = (int64_t)(int32_t)((float)(offsetX + outWidth) / s) * 65536;
    int64_t yEnd = (int64_t)(int32_t)((float)(offsetY + outHeight) / s) * 65536;
    if (xEnd > (int64_t)srcWidth * 65536) xEnd = (int64_t)srcWidth * 65536;
    if (yEnd > (int64_t)srcHeight * 65536) yEnd = (int64_t)srcHeight * 65536;
    const int64_t dx = (int64_t)(int32_t)((float)(xEnd - x0) / (float)outWidth);
    const int64_t dy = (int64_t)(int32_t)((float)(yEnd - y0) / (float)outHeight);

    // A region placed outside the source (a map that does not fit the image) reads the nearest
    // edge instead of memory beyond the plane.
    auto clampIndex = [](int64_t v, int n) { return (int)(v < 0 ? 0 : v > n - 1 ? n - 1 : v); };
    for (int i = first; i < first + rows; ++i) {
        const int64_t Y = y0 + i * dy;
        const int r0 = clampIndex(Y >> 16, srcHeight);
        const int r1 = r0 < srcHeight - 1 ? r0 + 1 : r0;
        const int64_t fy = Y & 0xFFFF;
        const int16_t* row0 = src + (ptrdiff_t)r0 * srcStride;
        const int16_t* row1 = src + (ptrdiff_t)r1 * srcStride;
        int16_t* out = dst + (ptrdiff_t)(i - first) * dstStride;
        int64_t X = x0;
        for (int j = 0; j < outWidth; ++j, X += dx) {
            const int xi = clampIndex(X >> 16, srcWidth);
            const int xi1 = xi < srcWidth - 1 ? xi + 1 : xi;
            const int64_t fx = X & 0xFFFF;
            const int64_t top = (row0[xi] * (65536 - fx) + row0[xi1] * fx) >> 16;
            const int64_t bottom = (row1[xi] * (65536 - fx) + row1[xi1] * fx) >> 16;
            out[j] = (int16_t)((top * (65536 - fy) + bottom * fy) >> 16);
        }
    }
}

void HighDef16Rows(const int16_t* src, int16_t* dst, int outWidth, int outHeight, int dstStride, float s,
                   int offsetX, int offsetY, int srcWidth, int srcHeight, int srcStride, int first, int rows)
{
    if (outWidth <= 0 || outHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return;
    auto clampIndex = [](int v, int n) { return v < 0 ? 0 : v > n - 1 ? n - 1 : v; };
    for (int i = first; i < first + rows; ++i) {
        const float sy = (float)(i + offsetY) / s;
        const int y0 = clampIndex((int)sy, srcHeight), y1 = clampIndex((int)sy + 1, srcHeight);
        int16_t* out = dst + (ptrdiff_t)(i - first) * dstStride;
        for (int j = 0; j < outWidth; ++j) {
            const float sx = (float)(j + offsetX) / s;
            const int x0 = clampIndex((int)sx, srcWidth), x1 = clampIndex((int)sx + 1, srcWidth);
            const float v00 = src[(ptrdiff_t)y0 * srcStride + x0], v01 = src[(ptrdiff_t)y1 * srcStride + x0];
            const float v10 = src[(ptrdiff_t)y0 * srcStride + x1], v11 = src[(ptrdiff_t)y1 * srcStride + x1];
            float top, bottom;
            if (x0 == x1) {
                top = v00;
                bottom = v01;
            } else {
                const float t = (sx - (float)x0) / (float)(x1 - x0);
                top = v00 + t * (v10 - v00);
                bottom = v01 + t * (v11 - v01);
            }
            float value = top;
            if (y0 != y1) {
                const float u = (sy - (float)y0) / (float)(y1 - y0);
                value = top + u * (bottom - top);
            }
            out[j] = (int16_t)(int32_t)value;
        }
    }
}

}  // namespace

bool ContrastMapRows::Init(const int16_t* src, int outWidth, int outHeight, float s, int offsetX, int offsetY,
                           int srcWidth, int srcHeight, int srcStride, const ContrastFrame* frame)
{
    src_ = src;
    outWidth_ = outWidth;
    outHeight_ = outHeight;
    s_ = s;
    offsetX_ = offsetX;
    offsetY_ = offsetY;
    srcWidth_ = srcWidth;
    srcHeight_ = srcHeight;
    srcStride_ = srcStride;
    empty_ = outWidth <= 0 || outHeight <= 0 || srcWidth <= 0 || srcHeight <= 0;
    highDef_ = s > 4.0f;
    if (empty_ || highDef_)
        return true;
    // The same geometry as the whole-region resampler, laid over the frame when there is one; the
    // region's first column and row then start that far into the frame's grid.
    const ContrastFrame own{offsetX, offsetY, outWidth, outHeight};
    const ContrastFrame& g = frame && frame->width > 0 && frame->height > 0 ? *frame : own;
    x0_ = (int64_t)(int32_t)((double)g.x / (double)s) * 65536;
    y0_ = (int64_t)(int32_t)((double)g.y / (double)s) * 65536;
    int64_t xEnd = (int64_t)(int32_t)((float)(g.x + g.width) / s) * 65536;
    int64_t yEnd = (int64_t)(int32_t)((float)(g.y + g.height) / s) * 65536;
    if (xEnd > (int64_t)srcWidth * 65536) xEnd = (int64_t)srcWidth * 65536;
    if (yEnd > (int64_t)srcHeight * 65536) yEnd = (int64_t)srcHeight * 65536;
    dx_ = (int64_t)(int32_t)((float)(xEnd - x0_) / (float)g.width);
    dy_ = (int64_t)(int32_t)((float)(yEnd - y0_) / (float)g.height);
    x0_ += (int64_t)(offsetX - g.x) * dx_;
    y0_ += (int64_t)(offsetY - g.y) * dy_;
    try {
        column_.resize((size_t)outWidth);
        weight_.resize((size_t)outWidth);
        for (int k = 0; k < 2; ++k)
            horizontal_[k].resize((size_t)outWidth);
    } catch (const std::bad_alloc&) {
        return false;
    }
    cached_[0] = cached_[1] = -1;
    int64_t X = x0_;
    for (int j = 0; j < outWidth; ++j, X += dx_) {
        const int64_t c = X >> 16;
        column_[j] = (int)(c < 0 ? 0 : c > srcWidth - 1 ? srcWidth - 1 : c);
        weight_[j] = (int)(X & 0xFFFF);
    }
    return true;
}

// The horizontal pass of one source row, kept while the next output rows still read it. `keep` is
// the slot the caller holds on to.
const int16_t* ContrastMapRows::Horizontal(int row, int keep)
{
    for (int k = 0; k < 2; ++k)
        if (cached_[k] == row)
            return horizontal_[k].data();
    const int slot = keep == 0 ? 1 : 0;
    const int16_t* in = src_ + (ptrdiff_t)row * srcStride_;
    int16_t* h = horizontal_[slot].data();
    const int* column = column_.data();
    const int* weight = weight_.data();
    const int last = srcWidth_ - 1;
    // A weighted mean times 65536 of two 16-bit values fits 32 bits exactly.
    for (int j = 0; j < outWidth_; ++j) {
        const int xi = column[j], xi1 = xi < last ? xi + 1 : xi, fx = weight[j];
        h[j] = (int16_t)((in[xi] * (65536 - fx) + in[xi1] * fx) >> 16);
    }
    cached_[slot] = row;
    return h;
}

void ContrastMapRows::Row(int i, int16_t* out)
{
    if (i < 0 || i >= outHeight_)
        return;
    if (empty_) {
        // No map to sample: the row reads as zero contrast, as the zeroed whole-frame buffer did.
        if (outWidth_ > 0)
            memset(out, 0, (size_t)outWidth_ * sizeof(int16_t));
        return;
    }
    if (highDef_) {
        HighDef16Rows(src_, out, outWidth_, outHeight_, outWidth_, s_, offsetX_, offsetY_, srcWidth_, srcHeight_,
                      srcStride_, i, 1);
        return;
    }
    const int64_t Y = y0_ + i * dy_;
    const int64_t yi = Y >> 16;
    const int r0 = (int)(yi < 0 ? 0 : yi > srcHeight_ - 1 ? srcHeight_ - 1 : yi);
    const int r1 = r0 < srcHeight_ - 1 ? r0 + 1 : r0;
    const int fy = (int)(Y & 0xFFFF);
    auto slot = [this](int row) { return cached_[0] == row ? 0 : cached_[1] == row ? 1 : -1; };
    const int16_t* top = Horizontal(r0, slot(r1));
    const int16_t* bottom = Horizontal(r1, slot(r0));
    if (fy == 0) {
        memcpy(out, top, (size_t)outWidth_ * sizeof(int16_t));
        return;
    }
    const int g = 65536 - fy;
    int j = 0;
#ifdef LMV_MAP_ROWS_AVX2
    // Sixteen columns at a time, the same 32-bit sums and arithmetic shift; the mean of two 16-bit
    // values packs back without saturating.
    const __m256i G = _mm256_set1_epi32(g), F = _mm256_set1_epi32(fy);
    for (; j + 16 <= outWidth_; j += 16) {
        __m256i w[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i t =
                _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + j + 8 * h)));
            const __m256i b =
                _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + j + 8 * h)));
            w[h] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(t, G), _mm256_mullo_epi32(b, F)), 16);
        }
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(w[0], w[1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), packed);
    }
#endif
    for (; j < outWidth_; ++j)
        out[j] = (int16_t)((top[j] * g + bottom[j] * fy) >> 16);
}

bool ScaleContrast16(const int16_t* src, int16_t* dst, int outWidth, int outHeight, int dstStride, float s,
                     int offsetX, int offsetY, int srcWidth, int srcHeight, int srcStride, const ContrastFrame* frame)
{
    ContrastMapRows rows;
    if (!rows.Init(src, outWidth, outHeight, s, offsetX, offsetY, srcWidth, srcHeight, srcStride, frame))
        return false;
    for (int i = 0; i < outHeight; ++i)
        rows.Row(i, dst + (ptrdiff_t)i * dstStride);
    return true;
}

void ScaleContrast16Fast(const int16_t* src, int16_t* dst, int outWidth, int outHeight, int dstStride, float s,
                         int offsetX, int offsetY, int srcWidth, int srcHeight, int srcStride)
{
    Fast16Rows(src, dst, outWidth, outHeight, dstStride, s, offsetX, offsetY, srcWidth, srcHeight, srcStride, 0,
               outHeight);
}

void ScaleContrast16HighDef(const int16_t* src, int16_t* dst, int outWidth, int outHeight, int dstStride, float s,
                            int offsetX, int offsetY, int srcWidth, int srcHeight, int srcStride)
{
    HighDef16Rows(src, dst, outWidth, outHeight, dstStride, s, offsetX, offsetY, srcWidth, srcHeight, srcStride, 0,
                  outHeight);
}
