#pragma once
// Reduced sizes of JPEG and TIFF images, which have no source renderer below full size: each
// pixel is the mean of the 2 x 2 pixels under it in the version's stack one level up, at this
// same step.

#include "Pipe/PipeFilter.h"

class MipFilter : public PipeFilter
{
public:
    QString name() const override { return QStringLiteral("Mip"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    bool isLargeRadius(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

    // Half of a size, rounded half up.
    static QSize halved(const QSize& size);

private:
    AssetPtr<TileStack> sourceStack(const PipeSettings& pipe) const;
};
