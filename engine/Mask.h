// Background-mask primitives: colour conversions, small grey-image utilities, padding
// and binary morphology. Masks and grey images are one byte a pixel, rows packed
// (row length = width) unless a stride is given; binary masks hold 0 and 255.
#pragma once

#include <vector>

#include "LMV.h"

extern "C" {

// Colour conversions of 0..255 sRGB values.
LMV_API void RGB2Lab(int R, int G, int B, double *L, double *a, double *b);
LMV_API void RGB2XYZ(int R, int G, int B, double *X, double *Y, double *Z);
LMV_API void RGB2HSV(int R, int G, int B, double *H, double *S, double *L);
LMV_API void RGB2HSV_(int R, int G, int B, double *H, double *S, double *L);
LMV_API float floatmod(float a, float b);
LMV_API bool areClose(int a, int b, float tolerance);
LMV_API bool betweenAngles(float a, float b, float c);

// Grey-image utilities.
LMV_API void fillGreyFromRgb(unsigned char *dst, unsigned char *src, int width, int height, int srcStride,
                                     int bytesPerPixel);
LMV_API void greyBufToRGB(unsigned char *src, unsigned char *dst, int width, int height, int dstStride,
                                  int bytesPerPixel);
LMV_API void calcGreyStatsInRect(unsigned char *img, int stride, int x, int y, int w, int h, float *mean,
                                         float *stdev);
LMV_API void stretchNNgrey(unsigned char *dst, unsigned char *src, int dstW, int dstH, int srcW, int srcH);
LMV_API float compareBW(unsigned char *a, unsigned char *b, int w, int h, int step);
LMV_API void binarizeSobel(unsigned char *dst, unsigned char *edges, int dstW, int dstH, int srcW, int srcH,
                                   float mean, float stdev, bool threshold);
LMV_API void addGrad(unsigned char *mask, int width, int height, int endPercent, int lengthPercent,
                             int endValue);

// Padding. create_padded returns a malloc'ed (w + 2 pad) x (h + 2 pad) buffer (NULL when
// memory is short); the caller frees it.
LMV_API unsigned char *create_padded(unsigned char *img, int w, int h, int fill, int pad, bool mirror);
LMV_API void unpad(unsigned char *dst, unsigned char *padded, int w, int h, int pad);

// Morphology.
LMV_API void imcomplement(unsigned char *img, int size);
LMV_API void set_nonborder_pixels_to_0(unsigned char *img, int w, int h);
LMV_API void imreconstruct(unsigned char *out, unsigned char *marker, unsigned char *mask, int w, int h,
                                   int connectivity);
LMV_API void imfill_grey(unsigned char *img, int w, int h, int connectivity, bool invert);
LMV_API void bwareaopen_grey(unsigned char *img, int w, int h, int area, int connectivity, bool invert);
LMV_API void bwdilate(unsigned char *img, int w, int h, int size, bool erode);
LMV_API void bwdilateHorizontal(unsigned char *img, int w, int h, int size, bool erode);
LMV_API void bwdilateNaive(unsigned char *img, int w, int h, int size, bool erode);
LMV_API void transpose(unsigned char *dst, unsigned char *src, int w, int h);

} // extern "C"

// Connected regions of the foreground (0, or 255 when inverted), each a list of pixel
// indices y * w + x in breadth-first order, regions in the order of their first pixel.
LMV_API std::vector<std::vector<int>> connected_components(unsigned char *img, int w, int h,
                                                                   int connectivity, bool invert);
