#pragma once
// Flips the image left to right when the version's mirror option is set. Rows stay in place;
// the tile border outside the image reflects the mirrored row at the image edge.

#include "Pipe/PipeFilter.h"

class MirrorFilter : public PipeFilter
{
public:
    ~MirrorFilter() override;
    QString name() const override { return QStringLiteral("Mirror"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return false; }
    bool isLargeRadius(const ProcessingSettings&, const PipeSettings&) override { return true; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize& in) override { return in; }
    QTransform transform(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;
};
