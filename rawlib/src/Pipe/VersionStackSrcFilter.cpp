/*
 * Passes the tiles of one stack on as the tiles of another. The stack for the pipe's mip level and
 * crop is looked up afresh by each query, and size and transform are taken from it.
 * prerequisites() names the source tile in the same column and row, and run() depends on finding
 * it as the first entry of the tile's prerequisites. Without a version or a stack the step does
 * not run, and size() and transform() fall back to the input size and the identity.
 */
#include "Pipe/VersionStackSrcFilter.h"

#include "Utilities/BError.h"
#include "Pipe/PipeSettings.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

namespace {
AssetPtr<TileStack> sourceStack(const PipeSettings& pipe)
{
    if (pipe.version().isNull())
        return AssetPtr<TileStack>();
    return pipe.version()->tileStack(pipe.mip(), pipe.crop());
}
} // namespace

QString VersionStackSrcFilter::name() const { return QStringLiteral("VersionStackSrc"); }

bool VersionStackSrcFilter::needsToRun(const ProcessingSettings&, const PipeSettings& pipe)
{
    return !sourceStack(pipe).isNull();
}

bool VersionStackSrcFilter::isPixelSource(const ProcessingSettings&, const PipeSettings&) { return true; }

QSize VersionStackSrcFilter::size(const ProcessingSettings&, const PipeSettings& pipe, const QSize& in)
{
    AssetPtr<TileStack> source = sourceStack(pipe);
    return source.isNull() ? in : source->size();
}

QTransform VersionStackSrcFilter::transform(const ProcessingSettings&, const PipeSettings& pipe, const QSize&)
{
    AssetPtr<TileStack> source = sourceStack(pipe);
    return source.isNull() ? QTransform() : source->transform();
}

QList<BaseAssetPtr> VersionStackSrcFilter::prerequisites(const ProcessingSettings&, const PipeSettings& pipe,
                                                         StackTile& tile)
{
    QList<BaseAssetPtr> out;
    AssetPtr<TileStack> source = sourceStack(pipe);
    if (!source.isNull()) {
        AssetPtr<StackTile> t = source->tileAt(tile.column(), tile.row(), -1);
        if (!t.isNull())
            out.append(t);
    }
    return out;
}

void VersionStackSrcFilter::run(const ProcessingSettings&, const PipeSettings&, StackTile& tile)
{
    // The stack is not looked up again here: the tile used is the one the prerequisites recorded.
    // An empty list or a source tile without an image throws.
    const QList<BaseAssetPtr> pre = tile.prerequisites();
    StackTile* source = pre.isEmpty() ? nullptr : pre.first().tile();
    if (!source || !source->image())
        throw BError(QStringLiteral("tile is NULL"), IBError::NullTile, QStringLiteral("src/Pipe/VersionStackSrcFilter"),
                     __LINE__);
    tile.setImage(source->image(), false);
}
