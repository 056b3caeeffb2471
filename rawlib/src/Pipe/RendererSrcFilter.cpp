#include "Pipe/RendererSrcFilter.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/PipeSettings.h"
#include "Pipe/Renderer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

RendererSrcFilter::RendererSrcFilter(const QString& name, const QString& rendererName, int fileType)
    : m_name(name), m_rendererName(rendererName), m_fileType(fileType)
{
}

bool RendererSrcFilter::needsToRun(const ProcessingSettings&, const PipeSettings& pipe)
{
    return pipe.fileType() == m_fileType;
}

bool RendererSrcFilter::isPixelSource(const ProcessingSettings&, const PipeSettings&) { return true; }

QSize RendererSrcFilter::size(const ProcessingSettings&, const PipeSettings& pipe, const QSize& in)
{
    if (!in.isEmpty() || pipe.version().isNull())
        return in;
    AssetPtr<ImageMasterAsset> master = pipe.version()->imageMaster();
    return master.isNull() ? in : master->mipSize(pipe.mip());
}

void RendererSrcFilter::run(const ProcessingSettings&, const PipeSettings&, StackTile& tile)
{
    const QString file = QStringLiteral("src/Pipe/") + m_name + QStringLiteral("Filter");
    AssetPtr<TileStack> stack = tile.stack();
    AssetPtr<StackTile> cached = stack->getCachedBuffer(step(), tile.column(), tile.row());
    if (cached.isNull())
        throw BError(QStringLiteral("tile is NULL"), IBError::NullTile, file, __LINE__);
    AutoUser user;
    user.record(cached.get());
    if (!cached->valid()) {
        TMWaitList* list = cached->waitList();
        list->lock()->lock();
        // Checked again under the list's lock: a renderer filling the buffer right now holds it, and
        // the buffer is then ready, renderer or not.
        if (!cached->valid()) {
            BaseAssetPtr child = stack->childAsset(m_rendererName);
            auto* renderer = dynamic_cast<Renderer*>(child.asset());
            if (!renderer) {
                list->lock()->unlock();
                throw BError(QStringLiteral("No %1").arg(m_rendererName), IBError::NullTile, file, __LINE__);
            }
            // Woken when the renderer has filled it; the run then starts again and copies. The
            // tile keeps the buffer while it waits: the stack may let its buffers go meanwhile.
            renderer->queueTile(tile.column(), tile.row());
            tile.holdWhileBlocked(cached);
            throw TMReturnStatus(TMReturnStatus::Blocked, list);
        }
        list->lock()->unlock();
    }
    BImage* source = cached->image();
    if (source && source->bytesPerChannel == 1) {
        // The steps after the source work on 16-bit samples: an 8-bit file is widened as it is copied.
        tile.ensureImageValid(source->stripeCount, QSize(source->width, source->height), source->numChannels, 2,
                              true, source->padWidth);
        BImage* own = tile.image();
        if (!own || !own->copy(source))
            throw BError(QStringLiteral("source tile not copied"), IBError::NullTile, file, __LINE__);
        return;
    }
    tile.setImage(source, false);
}
