// Background-mask thresholds and statistics: backdrop colour and colour-difference maps,
// binarisation, percentile and Otsu thresholds, Bradley adaptive threshold, Sobel
// gradients and the edge and noise measures of the sharpness estimate.
//
// The subject rectangle is (top, left, width, height). Its backdrop sample is the rows
// 0 .. top + height/2 - 1 (never past the image's last row) and, in them, the columns
// strictly between 0 and left/2 and strictly between right + (W - right)/2 and W,
// right = left + width.
#pragma once

#include "LMV.h"

extern "C" {

LMV_API void getBGrects(int *rowStart, int *rowEnd, int *left1, int *right1, int *left2, int *right2,
                                int top, int left, int width, int height, int imageWidth);
LMV_API void calcBgMean(int *R, int *G, int *B, int top, int left, int width, int height,
                                unsigned char *image, int w, int h, int stride, int bytesPerPixel, bool bgr,
                                unsigned char *mask);
LMV_API void fillDeltaCMCDE(unsigned char *out, int *histogram, int R, int G, int B, unsigned char *image,
                                    int w, int h, int stride, int bytesPerPixel, bool bgr, bool ignoreLightness);
LMV_API void fillDeltaE(unsigned char *out, int *histogram, int R, int G, int B, unsigned char *image, int w,
                                int h, int stride, int bytesPerPixel, bool bgr);
LMV_API void binarizeStdev(unsigned char *map, int *histogram, int w, int h, int top, int left, int width,
                                   int height, double k, bool useMaximum);
LMV_API void binarizeOtsu(unsigned char *map, int *histogram, int w, int h, int top, int left, int width,
                                  int height, bool rotate);
LMV_API double otsuThreshold(int *histogram, int w, int h);
LMV_API double calcThreshPercentile(unsigned char *map, int w, int h, int top, int left, int width,
                                            int height, int percent);
LMV_API void bradley_grey(unsigned char *img, int w, int h, int window, int percent, bool invert,
                                  bool automatic, int top, int left, int width, int height);
LMV_API double snr2Bradley(double snr);
LMV_API void fillSobel(unsigned char *magnitude, unsigned char *grey, int w, int h,
                               unsigned char *directions);
LMV_API float calcEdgeThreshold(unsigned char *map, int w, int h);
LMV_API double stdev_grey(unsigned char *grey, int w, int h, int n);
LMV_API void calcQuintile(int *levels, int *histogram, int *histMin, int *histMax, int count);
LMV_API int capTo255(double value);

} // extern "C"
