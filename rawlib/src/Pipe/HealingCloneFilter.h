#pragma once
// The blemish step: per tile, copies the input and paints the healed pixels of every enabled
// blemish region that touches the tile, replacing under a hard mask on an opaque layer and
// blending through the region's alpha otherwise. The healing itself is the stack's
// HealingCloneRenderer's, made here on first need and kept as the stack's child.

#include "Pipe/PipeFilter.h"

#include <QRect>

#include <memory>

class BImage;
class ICloneRegion;
class SettingsLayer;
class SettingsRegion;

class HealingCloneFilter : public PipeFilter
{
public:
    ~HealingCloneFilter() override;
    QString name() const override { return QStringLiteral("HealingCloneLayer"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return true; }
    bool isLargeRadius(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    void invalidate(const ProcessingSettings& ps, const PipeSettings& pipe, TileStack& stack) override;
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

    void addDependentTiles(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                           QList<BaseAssetPtr>& list) const;
    // The tile's padded area; with a region, moved to where the region takes its pixels from.
    QRect calculateROI(const PipeSettings& pipe, StackTile& tile, ICloneRegion* region) const;
    void renderRegion(StackTile& tile, const PipeSettings& pipe, SettingsRegion* region,
                      std::unique_ptr<BImage>& alpha, SettingsLayer* layer) const;

    // The stack's child key of the renderer.
    static const QString& rendererKey();
};
