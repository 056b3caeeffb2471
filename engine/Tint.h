// Tint analysis: finds where mid-tone pixels gather in a plane of colour ratios (green against red,
// blue against red) and derives red, green and blue gains that move that point towards grey.
// Red is the reference channel; its gain is always 1.0.
#pragma once

#include <cstdint>

#include "LMV.h"  // TINTCORRECTION


// Entry points: 1 when the image was analysed (the gains may still be 1.0), 0 when it was not
// (gains 1.0). `stride` and `pixelStep` count samples. The Quad forms look at every 8th row and
// every 8th column only. `spare` is not read.
int TintCore8(uint8_t* red, uint8_t* green, uint8_t* blue, int rows, int columns, int stride, int pixelStep,
              int mode, int window, int spare, float* share, float* start, float* gainRed, float* gainGreen,
              float* gainBlue);
int TintCore8Quad(uint8_t* red, uint8_t* green, uint8_t* blue, int rows, int columns, int stride,
                  int pixelStep, int mode, int window, int spare, float* share, float* start, float* gainRed,
                  float* gainGreen, float* gainBlue);
int TintCore16(uint16_t* red, uint16_t* green, uint16_t* blue, int rows, int columns, int stride, int pixelStep,
               int mode, int window, int spare, float* share, float* start, float* gainRed, float* gainGreen,
               float* gainBlue);
int TintCore16Quad(uint16_t* red, uint16_t* green, uint16_t* blue, int rows, int columns, int stride,
                   int pixelStep, int mode, int window, int spare, float* share, float* start, float* gainRed,
                   float* gainGreen, float* gainBlue);

// The shared core over ready channel histograms. `levels` 65536 selects 16-bit samples.
int TintCoreCommon(void* red, void* green, void* blue, int rows, int columns, int stride, int pixelStep, int mode,
                   int window, int spare, float* share, float* start, float* gainRed, float* gainGreen,
                   float* gainBlue, int sampleStep, float* histRed, float* histGreen, float* histBlue, int levels,
                   int ceiling);

// Support routines.
int f_chan_univ_f(float* hist, float ratio, float edgePercent, float massPercent, int levels);
int f_hist_valu_i(int a, int b);
float f_calc_dcay_cnst_1(float halfWidth);
void s_filt_hist_ha(float* plane, float halfWidth);
float f_pcnt_1st__quad_1(float* plane);
void s_sort_re2d_ha(float* plane, float* values, int* rows, int* columns);
void ShellSort(float* values, int* a, int* b, long n);
void SurveyMultiplier2(int* rows, int* columns, float areaPercent1, float areaPercent2, float* gainRed,
                       float* gainGreen, float* gainBlue);
void SurveyMultiplier5(int* rows, int* columns, float areaPercent1, float areaPercent2, float* gainRed,
                       float* gainGreen, float* gainBlue);
void SurveyMultiplier7(float* values, int* rows, int* columns, float* gainRed, float* gainGreen, float* gainBlue);

constexpr int kTintPlaneSide = 101;
constexpr int kTintPlaneCells = kTintPlaneSide * kTintPlaneSide;
