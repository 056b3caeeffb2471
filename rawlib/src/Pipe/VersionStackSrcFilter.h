#pragma once
// The first step of the post pipe: the tiles of the version's rendered stack at the same mip
// level and crop, copied cell by cell.

#include "Pipe/PipeFilter.h"

class VersionStackSrcFilter : public PipeFilter
{
public:
    QString name() const override;
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isPixelSource(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    QSize size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    QTransform transform(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;
};
