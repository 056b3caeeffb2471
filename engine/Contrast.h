// Local-contrast filters: the edge-normalised recursive smoothing of a plane and the resampler
// that places the cached local-contrast map on the image (or tile) being rendered.
#pragma once

#include <cstdint>
#include <vector>

#include "LMV.h"

// One line pass (forward then backward) over rows or columns of a plane, in place. `table[k]` is
// the reciprocal of 1 + a + ... + a^k in Q15 (entry 0 unread); A = trunc(a * 32768).
LMV_API void L1NormFilter16H(int16_t* plane, int width, int rows, const uint16_t* table, float a, int firstRow,
                             int stride);
LMV_API void L1NormFilter16V(int16_t* plane, int columns, int rows, const uint16_t* table, float a,
                             int firstColumn, int stride);
LMV_API void L1NormFilter8H(uint8_t* plane, int width, int rows, const uint16_t* table, float a, int firstRow,
                            int stride);
LMV_API void L1NormFilter8V(uint8_t* plane, int columns, int rows, const uint16_t* table, float a, int firstColumn,
                            int stride);
LMV_API void L1NormFilter8HSigned(int8_t* plane, int width, int rows, const uint16_t* table, float a, int firstRow,
                                  int stride);
LMV_API void L1NormFilter8VSigned(int8_t* plane, int columns, int rows, const uint16_t* table, float a,
                                  int firstColumn, int stride);
// Whole planes whose stride equals their width: rows, then columns.
LMV_API void L1NormFilter88(uint8_t* plane, int width, int height, const uint16_t* table, float a);
LMV_API void L1NormFilterF(float* plane, int width, int height, const float* table, float a);

// Fills the normalisation table of coefficient a for n entries, in single precision: float form
// (may be NULL) and Q15 form (may be NULL).
LMV_API void L1NormTable(float a, int n, float* tableF, uint16_t* tableQ15);

// The region whose resampling geometry an output region shares: a tile of a larger image is
// resampled as its part of the whole, so splitting an image into tiles leaves every pixel as the
// whole image gets it. The fixed-point path places its grid from the region's offset and extent.
struct ContrastFrame {
    int x, y, width, height;
};

// Resamples a signed 16-bit source plane onto an output region. s is output pixels per source pixel;
// (offsetX, offsetY) place the region in the scaled image. Magnifications above 4 take exact
// coordinates, the rest 16.16 fixed point.
// With a frame (holding the region), the grid is the frame's; without, the region's own.
// False when out of memory (dst is not written).
LMV_API bool ScaleContrast16(const int16_t* src, int16_t* dst, int outWidth, int outHeight, int dstStride, float s,
                             int offsetX, int offsetY, int srcWidth, int srcHeight, int srcStride,
                             const ContrastFrame* frame = nullptr);
// The same resampling one output row at a time, with the pixels of the whole region: the column
// positions are worked out once and each source row is resampled across once, for the output rows
// that read it.
class LMV_API ContrastMapRows {
public:
    // False when out of memory.
    bool Init(const int16_t* src, int outWidth, int outHeight, float s, int offsetX, int offsetY, int srcWidth,
              int srcHeight, int srcStride, const ContrastFrame* frame = nullptr);
    // Writes output row i (outWidth values); nothing for an empty region.
    void Row(int i, int16_t* out);

private:
    const int16_t* Horizontal(int row, int keep);

    const int16_t* src_ = nullptr;
    int outWidth_ = 0, outHeight_ = 0, offsetX_ = 0, offsetY_ = 0, srcWidth_ = 0, srcHeight_ = 0, srcStride_ = 0;
    float s_ = 1.0f;
    bool empty_ = true, highDef_ = false;
    int64_t x0_ = 0, y0_ = 0, dx_ = 0, dy_ = 0;
    std::vector<int> column_, weight_;
    std::vector<int16_t> horizontal_[2];
    int cached_[2] = {-1, -1};
};
LMV_API void ScaleContrast16Fast(const int16_t* src, int16_t* dst, int outWidth, int outHeight, int dstStride,
                                 float s, int offsetX, int offsetY, int srcWidth, int srcHeight, int srcStride);
LMV_API void ScaleContrast16HighDef(const int16_t* src, int16_t* dst, int outWidth, int outHeight, int dstStride,
                                    float s, int offsetX, int offsetY, int srcWidth, int srcHeight, int srcStride);
