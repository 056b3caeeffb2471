#pragma once
// Exposure, contrast and black point per settings layer: a direct multiply by 2^exposure when
// only the exposure is set, otherwise the layer's 65536-entry table from the version's
// exposure lookup asset. Adjustment layers blend through their alpha image here; pixels a
// layer does not reach (alpha 0) are never written.

#include "Pipe/LayerFilter.h"

class OptionList;

class ExposureFilter : public LayerFilter
{
public:
    QString name() const override { return QStringLiteral("Exposure"); }
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return false; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return false; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize& in) override { return in; }
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    bool needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                         SettingsLayer* layer) const override;
    void runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                  SettingsLayer* layer) const override;
    virtual void runExposure(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                             SettingsLayer* layer) const;
    virtual void runExposureSIMD(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                                 SettingsLayer* layer) const;

    bool needsLuts(OptionList* options, const PipeSettings& pipe) const;
};
