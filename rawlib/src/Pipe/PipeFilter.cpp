/*
 * Gives the optional parts of the filter interface neutral defaults, so a filter that supplies
 * only name() and run() runs for all settings, keeps the image size, moves no pixels and asks for
 * no other assets.
 */
#include "Pipe/PipeFilter.h"

#include "Pipe/TileStack.h"

PipeFilter::~PipeFilter() = default;

bool PipeFilter::needsToRun(const ProcessingSettings&, const PipeSettings&) { return true; }

bool PipeFilter::isSlow(const ProcessingSettings&, const PipeSettings&) { return false; }

bool PipeFilter::isLargeRadius(const ProcessingSettings&, const PipeSettings&) { return false; }

bool PipeFilter::isPixelSource(const ProcessingSettings&, const PipeSettings&) { return false; }

bool PipeFilter::isOpenCL() { return false; }

bool PipeFilter::isTempBuffer(const ProcessingSettings&, const PipeSettings&) { return false; }

int PipeFilter::pixelFormat() { return 1; }

int PipeFilter::whitePoint(const ProcessingSettings&, const PipeSettings&) { return 0; }

void PipeFilter::invalidate(const ProcessingSettings&, const PipeSettings&, TileStack&) {}

QSize PipeFilter::size(const ProcessingSettings&, const PipeSettings&, const QSize& in) { return in; }

// The identity matrix: a filter that moves pixels has to override this, as one that changes the
// dimensions has to override size().
QTransform PipeFilter::transform(const ProcessingSettings&, const PipeSettings&, const QSize&)
{
    return QTransform();
}

QList<BaseAssetPtr> PipeFilter::prerequisites(const ProcessingSettings&, const PipeSettings&, StackTile&)
{
    return QList<BaseAssetPtr>();
}

void PipeFilter::tileTouched(StackTile&) {}

// Tiles use the stack's own allocator unless a filter overrides this.
Allocator* PipeFilter::tileAllocator(TileStack& stack) { return stack.tileAllocator(); }
