#pragma once
// Highlight recovery per settings layer: pixels whose lightness J lies above a threshold have J
// pulled towards it (chroma scaled in proportion, hue kept). The white each layer starts from is
// carried on the tile under "HLRecovery_WP", so later layers continue from the earlier ones.

#include "Pipe/CIECAM02Filter.h"
#include "Pipe/LayerFilter.h"

class HighlightFilter : public LayerFilter, public CIECAM02Filter
{
public:
    QString name() const override { return QStringLiteral("Highlights"); }
    bool needsMainLayerCopy() const override { return true; }
    bool needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                         SettingsLayer* layer) const override;
    void runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                  SettingsLayer* layer) const override;

    double calcMaxJByCIECAM02(CIECAM02Filter::CachedVars& vars, double grey) const;
    void adjustHighlightsByCIECAM02(CIECAM02Filter::CachedVars& vars, double threshold, double strength) const;

    static constexpr double kInv65535 = 1.5259021896696422e-05;
    // A sample through the pass without a change: v / 65535 * 65535, truncated.
    static uint16_t roundTrip(uint16_t v);
};
