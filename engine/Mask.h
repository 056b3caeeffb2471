// Background-mask primitives: colour conversions, small grey-image utilities, padding
// and binary morphology. Masks and grey images are one byte a pixel, rows packed
// (row length = width) unless a stride is given; binary masks hold 0 and 255.
#pragma once

#include <vector>

#ifndef LMV_MASK_EXPORT
#define LMV_MASK_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Colour conversions of 0..255 sRGB values.
LMV_MASK_EXPORT void RGB2Lab(int R, int G, int B, double *L, double *a, double *b);
LMV_MASK_EXPORT void RGB2XYZ(int R, int G, int B, double *X, double *Y, double *Z);
LMV_MASK_EXPORT void RGB2HSV(int R, int G, int B, double *H, double *S, double *L);
LMV_MASK_EXPORT void RGB2HSV_(int R, int G, int B, double *H, double *S, double *L);
LMV_MASK_EXPORT float floatmod(float a, float b);
LMV_MASK_EXPORT bool areClose(int a, int b, float tolerance);
LMV_MASK_EXPORT bool betweenAngles(float a, float b, float c);

// Grey-image utilities.
LMV_MASK_EXPORT void fillGreyFromRgb(unsigned char *dst, unsigned char *src, int width, int height, int srcStride,
                                     int bytesPerPixel);
LMV_MASK_EXPORT void greyBufToRGB(unsigned char *src, unsigned char *dst, int width, int height, int dstStride,
                                  int bytesPerPixel);
LMV_MASK_EXPORT void calcGreyStatsInRect(unsigned char *img, int stride, int x, int y, int w, int h, float *mean,
                                         float *stdev);
LMV_MASK_EXPORT void stretchNNgrey(unsigned char *dst, unsigned char *src, int dstW, int dstH, int srcW, int srcH);
LMV_MASK_EXPORT float compareBW(unsigned char *a, unsigned char *b, int w, int h, int step);
LMV_MASK_EXPORT void binarizeSobel(unsigned char *dst, unsigned char *edges, int dstW, int dstH, int srcW, int srcH,
                                   float mean, float stdev, bool threshold);
LMV_MASK_EXPORT void addGrad(unsigned char *mask, int width, int height, int endPercent, int lengthPercent,
                             int endValue);

// Padding. create_padded returns a malloc'ed (w + 2 pad) x (h + 2 pad) buffer (NULL when
// memory is short); the caller frees it.
LMV_MASK_EXPORT unsigned char *create_padded(unsigned char *img, int w, int h, int fill, int pad, bool mirror);
LMV_MASK_EXPORT void unpad(unsigned char *dst, unsigned char *padded, int w, int h, int pad);

// Morphology.
LMV_MASK_EXPORT void imcomplement(unsigned char *img, int size);
LMV_MASK_EXPORT void set_nonborder_pixels_to_0(unsigned char *img, int w, int h);
LMV_MASK_EXPORT void imreconstruct(unsigned char *out, unsigned char *marker, unsigned char *mask, int w, int h,
                                   int connectivity);
LMV_MASK_EXPORT void imfill_grey(unsigned char *img, int w, int h, int connectivity, bool invert);
LMV_MASK_EXPORT void bwareaopen_grey(unsigned char *img, int w, int h, int area, int connectivity, bool invert);
LMV_MASK_EXPORT void bwdilate(unsigned char *img, int w, int h, int size, bool erode);
LMV_MASK_EXPORT void bwdilateHorizontal(unsigned char *img, int w, int h, int size, bool erode);
LMV_MASK_EXPORT void bwdilateNaive(unsigned char *img, int w, int h, int size, bool erode);
LMV_MASK_EXPORT void transpose(unsigned char *dst, unsigned char *src, int w, int h);

} // extern "C"

// Connected regions of the foreground (0, or 255 when inverted), each a list of pixel
// indices y * w + x in breadth-first order, regions in the order of their first pixel.
LMV_MASK_EXPORT std::vector<std::vector<int>> connected_components(unsigned char *img, int w, int h,
                                                                   int connectivity, bool invert);
