#pragma once
// The raw exposure compensation of camera profiling: the whole tile times 2^rawExposure. Only a
// pipe built in profiler mode holds this step.

#include "Pipe/PipeFilter.h"

class EqualizerFilter_Builtin : public PipeFilter
{
public:
    QString name() const override { return QStringLiteral("Equalizer_Builtin"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isLargeRadius(const ProcessingSettings&, const PipeSettings&) override { return false; }
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings&, const PipeSettings&, StackTile&) override
    {
        return {};
    }
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;
};
