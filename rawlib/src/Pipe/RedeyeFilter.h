#pragma once
// The post pipe's red-eye step "Redeye": every tile waits for the stack's one RedeyeRenderer
// and for the "RedeyeBuf" tiles the eye areas touch, then takes its corrected pixels.

#include "Pipe/PipeFilter.h"

class RedeyeFilter : public PipeFilter
{
public:
    ~RedeyeFilter() override;
    QString name() const override;
    // redeyeEnable on and redeyeTrack not empty. Throws BError 1002 without main options.
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isSlow(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    bool isPixelSource(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    void invalidate(const ProcessingSettings& ps, const PipeSettings& pipe, TileStack& stack) override;
    QSize size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in) override;
    // The renderer, then the buffer tile at the tile's own position when an area touches it.
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;
};
