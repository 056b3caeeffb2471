#pragma once
// Fill light per settings layer: each pixel times a gain from 2^fillamount (darkest) down to 1
// at the brightness `fillrange` of white, driven by a luminance mask of the pixel's own row.

#include "Pipe/LayerFilter.h"

class FillLightFilter : public LayerFilter
{
public:
    QString name() const override { return QStringLiteral("FillLight"); }
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return false; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return false; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize& in) override { return in; }
    bool needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                         SettingsLayer* layer) const override;
    void runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                  SettingsLayer* layer) const override;

    // max(R, G), or the mean of that and B when 0.8 B is the larger.
    static int mask(int r, int g, int b);
};
