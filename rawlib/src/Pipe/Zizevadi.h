#pragma once
// Small pixel routines shared across the library: 16-bit samples to normalised floats and
// back (vector blocks of 8 with a scalar tail), a whole-image exposure multiply, and the
// process-wide sRGB gamma tables.

#include <cstdint>

class BImage;
class CGammaLut;

class Zizevadi
{
public:
    static void convert_16UToF(float* dst, const unsigned short* src, float scale, unsigned long count);
    // Inside the vector blocks of 8 a halfway value goes to the even integer; elsewhere it goes up.
    static void convert_FTo16U(unsigned short* dst, const float* src, float scale, unsigned long count);
    // Every sample of every plane (border and row padding included) times 2^ev, rounded.
    static void applyExposure(BImage* image, double ev);
    // Built on first use from the built-in sRGB profile's curves; never null, never freed.
    static CGammaLut* sRgbLut();

    static int simdVersion();
};

class ZizevadiPrivate
{
public:
    static void convert_16UToF_SIMD(float* dst, const unsigned short* src, float scale, unsigned long count);
    static void convert_FTo16U_SIMD(unsigned short* dst, const float* src, float scale, unsigned long count);
};
