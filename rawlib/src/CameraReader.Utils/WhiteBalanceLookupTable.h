#pragma once
// The white-balance lookup table: four channel parts of 2 x 2^bits entries each, output on a
// 14-bit scale (a sample at the white level with gain 1 maps to maxValue shifted to 14 bits).

#include "CameraReader.Utils/IWhiteBalanceLookupTable.h"

class WhiteBalanceLookupTable : public IWhiteBalanceLookupTable
{
public:
    WhiteBalanceLookupTable();
    ~WhiteBalanceLookupTable() override;
    WhiteBalanceLookupTable(const WhiteBalanceLookupTable&) = delete;
    WhiteBalanceLookupTable& operator=(const WhiteBalanceLookupTable&) = delete;

    bool init(int bits, int black, int white, const float* gains) override;
    bool init(int bits, unsigned int* blacks, int white, const float* gains) override;
    const unsigned short* lut() const override;
    int redOffset() const override;
    int rGreenOffset() const override;
    int bGreenOffset() const override;
    int blueOffset() const override;
    int bits() const override;
    int maxValue() const override;
    int maxPad() const override;
    void applySpline(const ISpline& spline) override;

    // The library-wide development switches the table follows (all on unless changed).
    struct Switches
    {
        bool blackSub = true;
        bool inputScale = true;
        bool applyGains = true;
    };
    static Switches currentSwitches();

private:
    struct Private;
    Private* d;
};
