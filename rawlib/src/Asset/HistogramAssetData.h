#pragma once
// Red, green, blue and luminance histograms of 16-bit images with the extremes of each channel,
// the clip levels of automatic levels read from them, and the stretch by those levels.

#include <QSize>

#include <cstdint>

class BImage;

class HistogramAssetData
{
public:
    HistogramAssetData();
    HistogramAssetData(const HistogramAssetData& other);
    HistogramAssetData& operator=(const HistogramAssetData& other);
    HistogramAssetData& operator+=(const HistogramAssetData& other);

    void clear();

    void tabulate(BImage* image, QSize size);
    void tabulateLinear(BImage* image, QSize size);
    void tabulateErimm(BImage* image, QSize size);

    int calculatedInLow(float percent) const;
    int calculatedInHigh(float percent) const;

    void apply(BImage* image, QSize size, float lowPercent, float highPercent) const;
    static void applyData(BImage* image, QSize size, int low, int high, int bits);
    static void applyDataSIMD(BImage* image, QSize size, int low, int high, int bits);

    uint32_t bins[4][256];
    uint32_t count = 0;
    int32_t low[4];
    int32_t high[4];
    uint32_t peak[4];
    int32_t bits = 14;
    int32_t shift = 6;
    bool linear = false;
    double weights[3] = {0.2126, 0.7152, 0.0722};

    static int m_snSIMDVersion;
};
