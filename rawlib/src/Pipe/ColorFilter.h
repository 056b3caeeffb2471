#pragma once
// Colour balance per settings layer: red, green and blue gains, a hue rotation, a saturation
// scale and a vibrance boost, worked per pixel in HSL or HSV of the linear samples. An
// adjustment layer blends through its alpha here, not in the base.

#include "Pipe/LayerFilter.h"

class ColorFilter : public LayerFilter
{
public:
    QString name() const override { return QStringLiteral("Color"); }
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return false; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return false; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize& in) override { return in; }
    bool needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                         SettingsLayer* layer) const override;
    void runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                  SettingsLayer* layer) const override;
};
