#pragma once
// Local contrast: an unsharp mask of very large radius on luminance. The luminance is blurred
// with a wide tent kernel (running sums, constant cost per value whatever the radius) and each
// pixel's three channels are scaled by one gain, so hue and saturation ratios are kept. The
// radius is a fraction of the uncropped image width, so every preview size looks alike.

#include "Pipe/PipeFilter.h"

class OptionList;

class USMFilter : public PipeFilter
{
public:
    QString name() const override { return QStringLiteral("USM"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return false; }
    bool isLargeRadius(const ProcessingSettings&, const PipeSettings&) override { return true; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize& in) override { return in; }
    QTransform transform(const ProcessingSettings&, const PipeSettings&, const QSize&) override { return {}; }
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

    // The blur radius in pixels at the pipe's mip level; `options` may be null.
    int blurRadius(OptionList* options, const PipeSettings& pipe, StackTile& tile);
    // R from the radius option and the uncropped width, limited by the tile.
    static int radiusFor(int radius, int width, const QSize& tileSize, int border);
    // Positions outside 0..n-1: the low edge mirrors without repeating the edge pixel, the high
    // edge repeating it.
    static int mirror(int a, int n);
};
