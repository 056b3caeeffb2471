#pragma once
// Copies image content for every clone-mode region of the heal/clone layer from the region's
// source offset, mixed in through the region's own alpha. Every region reads the step's input,
// never what an earlier region wrote.

#include "Pipe/PipeFilter.h"

#include <QRect>

class BImage;
class ICloneRegion;
class SettingsLayer;
class SettingsRegion;
class TileProcessingRect;

class CloneLayerFilter : public PipeFilter
{
public:
    ~CloneLayerFilter() override;
    QString name() const override { return QStringLiteral("CloneLayer"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isLargeRadius(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

    void addDependentTiles(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                           QList<BaseAssetPtr>& list) const;
    // The tile's padded rectangle; with a region, moved by its offset at the pipe's mip level.
    QRect calculateROI(const PipeSettings& pipe, StackTile& tile, ICloneRegion* region) const;
    void cloneRegion(const PipeSettings& pipe, StackTile& tile, TileProcessingRect& rect, SettingsRegion* region,
                     BImage* alpha, SettingsLayer* layer) const;
};
