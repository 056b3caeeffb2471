#pragma once
// The watermark step "Watermark": composites each settings layer's rendered watermark (text or
// picture) into the tiles, placed by the layer's alignment and margins and blended by its
// opacity. Drawn once, at the end of the post pipe: the main pipe holds the step too, but the
// post pipe reads that pipe's tiles, so there it leaves them as they are.

#include "Pipe/LayerFilter.h"

#include <QRect>
#include <QSize>
#include <QString>

class OptionList;

class WatermarkFilter : public LayerFilter
{
public:
    ~WatermarkFilter() override;
    QString name() const override;
    void invalidate(const ProcessingSettings& ps, const PipeSettings& pipe, TileStack& stack) override;
    bool needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe, SettingsLayer* layer) const override;
    QList<BaseAssetPtr> prerequisitesForLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                                              SettingsLayer* layer) override;
    void runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                  SettingsLayer* layer) const override;

    static QString getWatermarkRenderKey(int layerId, int mip);
    // Where the rendered watermark of `size` lies in an image of `image` size (right and bottom
    // placements flush with the edge).
    static QRect placement(const OptionList& options, int autorotate, QSize image, QSize size);
};
