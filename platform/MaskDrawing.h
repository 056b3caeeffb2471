// Local masks of the graduated-filter layers: an LMVMask becomes a primitive drawn in a square,
// a unit mask with the aspect of the cropped view turned back into the source's orientation,
// and the full mask of the source image; plus the small crop and angle geometry the platform
// layer shares. Every mask buffer is one byte a pixel, rows top-down, malloc'ed by the function
// that returns it and freed by the caller.
#pragma once

#include "LMVPlatform.h"
#include "LMVRecords.h"

struct LMV_RECT {
    int32_t x, y, width, height;
};

struct LMV_POINT_F {
    float x, y;
};

// A record that begins with an LMVMask.
struct LMVCOREMask {
    LMVMask mask;
};

unsigned char* allocPrimitiveMask(const LMVMask* mask, float aspect, float* scaleOut, int size);
unsigned char* allocUnitMask(const LMVMask* mask, const unsigned char* primitive, float aspect, float scale,
                             const LMVCropSettings* crop, int* widthOut, int* heightOut, int size, int quality);
unsigned char* allocFullMask(int width, int height, const LMVCropSettings* crop, const LMVMask*,
                             const unsigned char* unit, int unitWidth, int unitHeight, int* strideOut, LMV_RECT*);
void resizeToUnitMask(unsigned char* square, const unsigned char* source, int sourceWidth, int sourceHeight, int size);

int getNum90Rotations(float degrees);
bool needSwapWH(float degrees);

extern "C" {
LMV_PLATFORM_API unsigned char* allocMask(int width, int height, LMVCOREMask* mask, int* strideOut);
LMV_PLATFORM_API bool blendWithMask(void* corrected, void* target, int stride, int width, int height, bool is16, bool,
                                    bool hasAlpha, LMVCOREMask* mask);
LMV_PLATFORM_API void CropSettings_Init(LMVCropSettings* crop);
LMV_PLATFORM_API int CropSettings_GetNumberOf90Rotations(LMVCropSettings* crop);
}
LMV_RECT CropSettings_GetBoundingRect(const LMVCropSettings* crop, int width, int height);

class LMV_PLATFORM_API Matrix2d {
public:
    Matrix2d(int width, int height);
    void flip(bool horizontal);
    void rotate(float degrees);
    LMV_POINT_F flipRotatePoint(LMV_POINT_F pivot, LMV_POINT_F point) const;

    float m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    int32_t width, height;
};

void convolve_naive(const float* input, float* output, int count, const float* kernel, int kernelSize,
                    bool clampEdges);
