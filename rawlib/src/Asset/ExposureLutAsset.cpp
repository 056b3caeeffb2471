/*
 * Turns exposure, black point and contrast into a 65536-entry table that maps a sample value to
 * its corrected one. The constructor copies the inputs out of the settings layer and the reader,
 * build() applies the corrections in turn to an identity table, and run() then marks the result
 * valid. isIdentical() compares those copies with a new set of inputs, which tells a caller
 * whether an existing table fits.
 */
#include "Asset/ExposureLutAsset.h"

#include "CameraReader/CameraReader.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Settings/SettingsLayer.h"
#include "Utilities/Spline.h"
#include "Asset/VersionAsset.h"

#include <algorithm>
#include <cmath>

namespace {


// A missing layer or option, or a value not found, gives 0, which build() takes as no correction.
// The constructor and isIdentical() both read through here, so equal settings compare equal.
void readLayer(const SettingsLayer* layer, int& contrast, double& exposure, double& blackPoint)
{
    contrast = 0;
    exposure = 0;
    blackPoint = 0;
    if (!layer || !layer->options)
        return;
    const auto* options = layer->options;
    bool found = false;
    if (options->contains(OptionId::kCont, 0)) {
        const int v = options->getInt(OptionId::kCont, 0, found);
        contrast = found ? v : 0;
    }
    if (options->contains(OptionId::kExposureval, 0)) {
        const double v = options->getDouble(OptionId::kExposureval, 0, found);
        exposure = found ? v : 0;
    }
    if (options->contains(OptionId::kBlackPoint, 0)) {
        const double v = options->getDouble(OptionId::kBlackPoint, 0, found);
        blackPoint = found && std::isfinite(v) ? v : 0;
    }
}

inline uint16_t clamp16(long long v) { return uint16_t(std::min<long long>(65535, std::max<long long>(0, v))); }

} // namespace

ExposureLutAsset::ExposureLutAsset(const SettingsLayer* layer, const CameraReader* reader, bool fourteenBit,
                                   const AssetPtr<VersionAsset>& version)
    : Asset(version, Asset::s_allocator), m_fourteenBit(fourteenBit)
{
    readLayer(layer, m_contrast, m_exposure, m_blackPoint);
    if (reader) {
        m_highPin = reader->highPin();
        m_highTop = reader->highTop();
        m_highDelta = reader->highDelta();
        m_autoHr = reader->autoHr();
    }
}

ExposureLutAsset::~ExposureLutAsset() { delete[] m_table; }

bool ExposureLutAsset::isIdentical(const SettingsLayer* layer, const CameraReader* reader, bool fourteenBit) const
{
    int contrast;
    double exposure, blackPoint;
    readLayer(layer, contrast, exposure, blackPoint);
    // Zeros match the member defaults, so two requests without a reader agree on these four.
    int pin = 0, top = 0, delta = 0, hr = 0;
    if (reader) {
        pin = reader->highPin();
        top = reader->highTop();
        delta = reader->highDelta();
        hr = reader->autoHr();
    }
    return contrast == m_contrast && exposure == m_exposure && fourteenBit == m_fourteenBit && pin == m_highPin &&
           top == m_highTop && delta == m_highDelta && hr == m_autoHr && blackPoint == m_blackPoint;
}

void ExposureLutAsset::build()
{
    delete[] m_table;
    m_table = new uint16_t[65536];
    uint16_t* t = m_table;
    for (int i = 0; i < 65536; ++i)
        t[i] = uint16_t(i);
    const int max = m_fourteenBit ? 16383 : 65535;

    if (m_exposure != 0) {
        // Fixed point with 8 fraction bits: exposure 1 gives m = 512, so 1000 becomes 1000 * 512
        // >> 8 = 2000, and 40000 is clamped to 65535. The cap of 1e12 keeps the product within
        // long long.
        const double f = std::pow(2.0, m_exposure) * 256.0;
        const long long m = std::isfinite(f) ? (long long)std::min(f, 1e12) : 0;
        for (int i = 0; i < 65536; ++i)
            t[i] = clamp16((static_cast<long long>(t[i]) * m) >> 8);
    }

    if (m_blackPoint != 0) {
        // The black point's 100 % is 6 % of the range; h stays below max, so the scale is finite
        // for any black point the options can hold.
        double hd = max * 0.06 * m_blackPoint * 0.01;
        hd = std::min(hd, double(max - 1));
        hd = std::max(hd, -1e9);
        // With a 16-bit range and a black point of 100, h is 3932 and s about 1.064: 3932 and
        // below map to 0 while the top stays near 65535. A negative black point makes h negative
        // and lifts 0 above black.
        const int h = int(hd);
        const float s = float(max) / float(max - h);
        for (int i = 0; i < 65536; ++i) {
            const double v = double(float(int(t[i]) - h) * s);
            t[i] = clamp16((long long)v);
        }
    }

    if (m_contrast != 0) {
        // A contrast of 20 puts the inner knots at 0.145 and 0.86, which the spline maps to 0.15
        // and 0.85; at 0 they would lie on the diagonal.
        const double xs[4] = {0, 0.15 - m_contrast / 100.0 * 0.025, 0.85 + m_contrast / 100.0 * 0.05, 1};
        const double ys[4] = {0, 0.15, 0.85, 1};
        Spline spline(8);
        spline.init(4, xs, ys);
        // 14-bit values are scaled up by 4 for the curve and back down after it: 16383 goes in as
        // 65532, and 20000 is capped at 65535. Zero is skipped because its logarithm is not
        // finite.
        const int k = m_fourteenBit ? 2 : 0;
        for (int i = 0; i < 65536; ++i) {
            const int v = t[i];
            if (v == 0)
                continue;
            float r = float(std::min(v << k, 65535));
            const float x = std::log10(r) / 3.61236f;
            const double y = spline.apply(x);
            double out = std::pow(10.0, y * 3.612359917344075);
            out = std::min(65535.0, std::max(0.0, out));
            t[i] = uint16_t(int(out) >> k);
        }
    }
}

TMReturnStatus ExposureLutAsset::run()
{
    build();
    m_valid.store(true, std::memory_order_release);
    touch();
    return finishRun(0);
}

Asset* makeExposureLutAsset(const SettingsLayer* layer, const CameraReader* reader, bool fourteenBit,
                            const AssetPtr<VersionAsset>& version)
{
    return new ExposureLutAsset(layer, reader, fourteenBit, version);
}

bool exposureLutIsIdentical(Asset* lut, const SettingsLayer* layer, const CameraReader* reader, bool fourteenBit)
{
    // A null lut and an asset of another type both give a null cast, hence false.
    auto* e = dynamic_cast<ExposureLutAsset*>(lut);
    return e && e->isIdentical(layer, reader, fourteenBit);
}
