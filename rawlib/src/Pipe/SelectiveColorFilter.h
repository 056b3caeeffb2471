#pragma once
// Selective colour per settings layer: up to twelve hue ranges, each shifting hue, saturation
// and lightness by a weight made of a hue, a saturation and a lightness falloff, or showing its
// selection mask instead.

#include "Pipe/LayerFilter.h"

class SelectiveColorFilter : public LayerFilter
{
public:
    QString name() const override { return QStringLiteral("SelectiveColor"); }
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return false; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return false; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize& in) override { return in; }
    bool needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                         SettingsLayer* layer) const override;
    void runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                  SettingsLayer* layer) const override;

    // The smooth step from f(0) = 0 to f(1) = 1 that shapes every falloff.
    static double falloff(double t);
    // A pixel's hue weight in a band of centre `degree`, half-width `window`, edge `distance`.
    static double hueWeight(double hue, double degree, double window, double distance);
};
