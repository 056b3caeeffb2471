#pragma once
// Full-size raw tiles: the camera reader turns the mosaic of the raw data step into three
// 16-bit planes with the pipe's border.

#include "Pipe/PipeFilter.h"

class DemosaicFilter : public PipeFilter
{
public:
    QString name() const override { return QStringLiteral("Demosaic"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return true; }
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;
};
