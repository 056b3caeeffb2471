#pragma once
// White balance per settings layer: red and blue scaled against green. For camera raw data the
// chosen illuminant is neutralised (temperature or preset multipliers); for JPEG and TIFF files
// a click-white temperature tints the picture. A gain that is not finite changes nothing.

#include "Pipe/LayerFilter.h"

class BString;
class ICCProfile;

class WhiteBalanceFilter : public LayerFilter
{
public:
    QString name() const override { return QStringLiteral("WhiteBalance"); }
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return false; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return false; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize& in) override { return in; }
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    bool needsMainLayerCopy() const override { return true; }
    bool needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                         SettingsLayer* layer) const override;
    void runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                  SettingsLayer* layer) const override;
    virtual void runWbRaw(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                          SettingsLayer* layer) const;
    virtual void runWbRendered(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                               SettingsLayer* layer, const BString& defaultProfile) const;

    // The white of (kelvin, tint) in the profile's RGB, from its white point and colorant tags
    // (a missing tag reads as zero). False when the profile gives no matrix to invert.
    static bool targetWhite(ICCProfile* profile, double kelvin, double tint, double rgb[3]);
    // Red and blue times their gains, green copied, over the padded tile. False (nothing
    // written, a warning logged) when a gain is not finite.
    static bool applyGains(const BImage* src, BImage* dst, float gainR, float gainB);
};
