#pragma once
// The base of every step of a processing pipe. A filter object is shared by every tile stack
// over its pipe and is run for many tiles at once: it keeps no per-run state, only its step.

#include "Asset/Asset.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QTransform>

class Allocator;
class PipeSettings;
class ProcessingSettings;
class StackTile;
class TileStack;

class PipeFilter
{
public:
    PipeFilter() = default;
    PipeFilter(const PipeFilter&) = delete;
    PipeFilter& operator=(const PipeFilter&) = delete;
    virtual ~PipeFilter();

    virtual QString name() const = 0;
    virtual bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe);
    virtual bool isSlow(const ProcessingSettings& ps, const PipeSettings& pipe);
    // Reads beyond its own tile: the tile does not take the previous step's tile as its input.
    virtual bool isLargeRadius(const ProcessingSettings& ps, const PipeSettings& pipe);
    // Makes its pixels from nothing the pipe holds (sources): no input tile either.
    virtual bool isPixelSource(const ProcessingSettings& ps, const PipeSettings& pipe);
    // Works in place on its input and reads no other tile of the step before: in a stack that
    // hands images on, its tile takes the input's image instead of a copy.
    virtual bool readsOnlyItsInput() const { return false; }
    virtual bool isOpenCL();
    virtual bool isTempBuffer(const ProcessingSettings& ps, const PipeSettings& pipe);
    virtual int pixelFormat();
    // 0: the white point of the step before.
    virtual int whitePoint(const ProcessingSettings& ps, const PipeSettings& pipe);
    virtual void invalidate(const ProcessingSettings& ps, const PipeSettings& pipe, TileStack& stack);
    virtual QSize size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in);
    virtual QTransform transform(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in);
    virtual QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                              StackTile& tile);
    // Fills the tile's image. Throws BError on failure, or TMReturnStatus to wait or yield.
    virtual void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) = 0;
    virtual void tileTouched(StackTile& tile);
    virtual Allocator* tileAllocator(TileStack& stack);

    int step() const { return m_step; }

private:
    friend class ImagePipeline;
    int m_step = -1;
};
