#pragma once
// Per-channel lookup table through which raw decoders write every sample: black subtraction,
// scaling to the white level, white-balance gain and clipping in one read. Channel parts in
// the order red, green of red rows, green of blue rows, blue. Plug-in interface: slot order
// is fixed.

class ISpline;

class IWhiteBalanceLookupTable
{
public:
    virtual ~IWhiteBalanceLookupTable() = default;
    virtual bool init(int bits, int black, int white, const float* gains) = 0;
    virtual bool init(int bits, unsigned int* blacks, int white, const float* gains) = 0;
    virtual const unsigned short* lut() const = 0;
    virtual int redOffset() const = 0;
    virtual int rGreenOffset() const = 0;
    virtual int bGreenOffset() const = 0;
    virtual int blueOffset() const = 0;
    virtual int bits() const = 0;
    virtual int maxValue() const = 0;
    virtual int maxPad() const = 0;
    virtual void applySpline(const ISpline& spline) = 0;
};
