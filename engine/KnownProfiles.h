// Noise records shared by detection, filter and the engine's noise entry points, the camera
// classes that set default noise strengths, the built-in phone profiles and profile rescaling.
#pragma once

#include <cstddef>

#ifndef LMVN_API
#define LMVN_API extern "C" __attribute__((visibility("default")))
#endif

// Progress of a long noise call: (done, total); answering true cancels it.
typedef bool (*LMVNProgress)(int done, int total);

// Parameters of one detection or filter run.
struct LMVNParams {
    int iISO;            // -1 when unknown; detection accepts -1..3200
    int iSensitivity;    // 0 (strictest) .. 5; also picks the profile removal uses
    int iStrength;       // 0..100: share of the filtered luminance in the result
    int iDetail;         // 0..20: higher keeps more fine structure
    char* pCameraModel;  // may be null
};

enum { kNoisePlanes = 3, kNoiseLevels = 4, kNoiseBins = 9 };

// Noise sigma per plane (Y, Cb, Cr), pyramid level (0 coarsest .. 3 full resolution) and
// intensity bin (28 grey levels each, bin 8 up to 255), then a threshold factor per plane and
// level. Always handled as one block of 120 doubles.
struct LMVNProfile {
    double sigma[kNoisePlanes][kNoiseLevels][kNoiseBins];
    double levelFactor[kNoisePlanes][kNoiseLevels];
};
static_assert(sizeof(LMVNProfile) == 120 * sizeof(double), "noise profile is 120 doubles");

// Bits of the pixel layout word read by detection and filter.
enum : unsigned long {
    kLayoutRedFirst = 1u << 0,
    kLayoutFourSamples = 1u << 1,
    kLayoutAlphaFirst = 1u << 2,
    kLayout16Bit = 1u << 3,
    kLayoutUpperByte = 1u << 4,
};

// Sample positions of one layout word, in bytes from the pixel start.
struct NoisePixelLayout {
    int pixelBytes;   // 3, 4, 6 or 8
    int sampleBytes;  // 1 or 2
    int red, green, blue;  // offsets of the byte that holds the 8-bit value of each colour
    bool sixteenBit;
};
NoisePixelLayout noisePixelLayout(unsigned long layout);

// Turns an engine pixel format (0..7) into a layout word; other values give the layout of
// format 1. The optional outputs receive bytes per pixel, 16-bit samples and alpha presence.
unsigned long datatypeFromLMVFormat(int format, int* bytesPerPixel = nullptr,
                                    bool* sixteenBit = nullptr, bool* hasAlpha = nullptr);

// 0 (unlisted), 1, 2 or 3: the first list that holds the model, compared whole and
// without regard to case.
int CameraTypeFromModelString(const char* model);

// Built-in profile index: -1 for no phone, 0 for the first phone model, 1..6 by ISO for the
// second.
int GetProfileIndex(int iso, int phone);

// Copies built-in profile `index` (1..6, anything else gives 0) into out; returns the
// strength to use with it (60).
double GetProfileParams(int index, LMVNProfile* out);

// Writes into out the profile `in` adjusted for an image `scale` times the analysed width.
// 4 (nothing written) for a null input, 3 when scale lies outside 0..1 (written with the
// scale clamped), else 0.
LMVN_API int ScaledownNoiseProfile(LMVNProfile* out, double* in, double scale);
