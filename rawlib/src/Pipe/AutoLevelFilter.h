#pragma once
// Automatic levels from the main layer's settings: each tile is stretched by the version's
// auto-level histogram so that the clipped ends of the whole image become black and white.

#include "Pipe/PipeFilter.h"

class AutoLevelFilter : public PipeFilter
{
public:
    QString name() const override { return QStringLiteral("AutoLevel"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;
};
