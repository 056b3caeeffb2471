#pragma once
// A pair of 16-bit tables between the encoded values of an RGB space and linear values,
// built from a profile's tone curves, from a power law, or as the sRGB curve.

#include <QByteArray>
#include <cstdint>
#include <lcms2.h>

#include "Utilities/BString.h"

class CGammaLut
{
public:
    CGammaLut() = default;
    ~CGammaLut();
    CGammaLut(const CGammaLut&) = delete;
    CGammaLut& operator=(const CGammaLut&) = delete;

    bool init(BString name);
    bool init(QByteArray& data);
    bool init(void* profile);
    bool init(double power);

    static uint16_t* createLut(double power);
    static uint16_t* create_sRGBLut();
    static uint16_t* create_sRGBInverseLut();
    static uint16_t* createLut(const cmsToneCurve* red, const cmsToneCurve* green, const cmsToneCurve* blue);

    uint16_t* m_lut = nullptr;        // encoded -> linear
    uint16_t* m_inverseLut = nullptr; // linear -> encoded

private:
    void freeTables();
};
