/*
 * Declares a layer filter that reports itself as fast, keeps the image size and is no source of
 * pixels, whatever the settings; needsToRunLayer decides for each layer whether it applies, and
 * runLayer does the work.
 */
#pragma once
// The negative of a settings layer: every sample replaced by its complement.

#include "Pipe/LayerFilter.h"

class InvertFilter : public LayerFilter
{
public:
    QString name() const override { return QStringLiteral("Invert"); }
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return false; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return false; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize& in) override { return in; }
    bool needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                         SettingsLayer* layer) const override;
    void runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                  SettingsLayer* layer) const override;
};
