#pragma once
// Cuts the image to the version's crop rectangle, in renderings whose pipe settings carry the
// crop flag. The rectangle is stored at full resolution and mapped to the pipe's mip level.

#include "Pipe/PipeFilter.h"

#include <QRectF>

class CropFilter : public PipeFilter
{
public:
    ~CropFilter() override;
    QString name() const override { return QStringLiteral("Crop"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return false; }
    bool isLargeRadius(const ProcessingSettings&, const PipeSettings&) override { return true; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    QTransform transform(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

    // The crop in whole pixels of the image at the pipe's mip level; the whole input when the
    // crop is off or its stored values are unusable.
    static QRectF cropRect(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in);
};
