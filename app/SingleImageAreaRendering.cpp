// The single view's document: binding it, the rendering each item shows, the clipping warnings,
// the face and point-selection layers and the graduated-filter masks.
#include "SingleImageArea.h"

#include "CancellationToken.h"
#include "Continuation.h"
#include "Executor.h"
#include "FDFacesLayer.h"
#include "ImageItem.h"
#include "ImageModel.h"
#include "ImagePointSelectionLayer.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SFBFacesLayer.h"
#include "SFBFacesModel.h"
#include "SplitView.h"

#include <QGraphicsScene>
#include <QSharedPointer>
#include <QThread>
#include <QTimer>

namespace {
// Both colours have full alpha, so the raw QRgb values are also valid premultiplied pixels and can
// be written straight into the warning images.
constexpr QRgb WHITES_COLOUR = 0xFFFF0000;
constexpr QRgb BLACKS_COLOUR = 0xFF0000FF;

QList<QImage> platformMasks(QLMVPlatform* platform, QSize size, QLMVParams* params)
{
    QImage first, second;
    // A non-zero return counts as failure. Both images are then reset, so a half-filled pair does
    // not get out and callers still receive a list of two entries, both null.
    if (platform && platform->getMask(first, second, 1, 2, size, params) != 0) {
        first = QImage();
        second = QImage();
    }
    return {first, second};
}

// Returned by reference so that setMaskComputation can assign through it. The assignment takes no
// lock, so make it on the thread that calls showImageMask.
SingleImageArea::MaskComputation& maskComputation()
{
    static SingleImageArea::MaskComputation computation = platformMasks;
    return computation;
}

// Takes the pointer by reference so that the array slot itself becomes null. The remove functions
// can therefore be called repeatedly, or with no layer present.
template <typename Layer>
void deleteLayer(Layer*& layer)
{
    if (!layer)
        return;
    // removeItem passes ownership back to the caller, which makes the delete below the one that
    // frees the layer.
    if (layer->scene())
        layer->scene()->removeItem(layer);
    delete layer;
    layer = nullptr;
}
}  // namespace

// ---- binding ------------------------------------------------------------------------------------

void SingleImageArea::setLmvImage(SharedLmvImage image)
{
    // Binding the same document again must stay a no-op: going on would reset the zoom mode to Fit
    // through updateSize.
    if (image == m_image)
        return;
    // The old document is disconnected before the models are cleared, so none of its signals can
    // bring a model back halfway through the change.
    if (m_image) {
        for (const QMetaObject::Connection& c : qAsConst(m_imageConnections))
            disconnect(c);
        m_imageConnections.clear();
        setSFBFacesModel(nullptr);
        setImageModel(nullptr);
    }
    // Stored before the update calls below, because they read m_image rather than take the
    // document as an argument.
    m_image = image;
    if (!image) {
        m_originalItem->setImage(QImage());
        m_editedItem->setImage(QImage());
        rebuildClippingWarnings();
        return;
    }
    LmvImage* doc = image.data();
    m_imageConnections << connect(doc, &LmvImage::requestImageSizeChange, this, &SingleImageArea::updateSize);
    updateSize();
    m_imageConnections << connect(doc, &LmvImage::requestImageChange, this, &SingleImageArea::updateImages);
    // What the document already holds is passed on as if it had just changed, since the signals
    // report later changes only.
    const LmvImage::ImageTypes available = image->availableImages();
    if (available & (LmvImage::ORIGINAL_LOW_RES | LmvImage::ORIGINAL_FULL_RES))
        updateOriginal(available);
    if (available & (LmvImage::EDITED_LOW_RES | LmvImage::EDITED_FULL_RES))
        updateEdited(available);
    // For both models the connection comes first and the current value is then fetched by hand, so
    // a model set before the binding is picked up too.
    m_imageConnections << connect(doc, &LmvImage::requestImageModelChange, this, &SingleImageArea::setImageModel);
    setImageModel(image->imageModel());
    m_imageConnections << connect(doc, &LmvImage::requestSFBFacesModelChange, this,
                                  &SingleImageArea::setSFBFacesModel);
    setSFBFacesModel(image->sfbFacesModel());
    m_imageConnections << connect(doc, &LmvImage::showMask, this, &SingleImageArea::showImageMask);
    m_imageConnections << connect(doc, &LmvImage::hideMask, this, &SingleImageArea::hideImageMask);
}

void SingleImageArea::updateSize()
{
    if (!m_image)
        return;
    // The full-resolution size is the target even while a low-resolution rendering is shown, so
    // swapping one rendering for the other leaves the target size alone.
    const QSizeF size = m_image->sizeFullRes();
    m_originalItem->setTargetSize(size);
    m_editedItem->setTargetSize(size);
    for (SFBFacesLayer* layer : m_sfbLayers)
        if (layer)
            layer->setTargetSize(size);
    for (ImagePointSelectionLayer* layer : m_pointLayers)
        if (layer)
            layer->setTargetSize(size);
    updateMinimumZoom();
    m_zoomMode = Scaling;  // so that every new size starts fitted and says so
    setZoomMode(Fit);
    updateRegion();
}

// ---- renderings ---------------------------------------------------------------------------------

void SingleImageArea::updateImages(LmvImage::ImageTypes changes)
{
    if (changes & (LmvImage::ORIGINAL_LOW_RES | LmvImage::ORIGINAL_FULL_RES))
        updateOriginal(changes);
    if (changes & (LmvImage::EDITED_LOW_RES | LmvImage::EDITED_FULL_RES))
        updateEdited(changes);
}

// `changes` says what is new, while `has` says what the document holds now. The choice of
// rendering needs both.
void SingleImageArea::updateOriginal(LmvImage::ImageTypes changes)
{
    if (!m_image)
        return;
    const LmvImage::ImageTypes has = m_image->availableImages();
    // The warnings come from the low-resolution rendering, so they are rebuilt before the
    // full-resolution branch can return.
    if (m_overlayTarget == OriginalImage && has.testFlag(LmvImage::ORIGINAL_LOW_RES))
        rebuildClippingWarnings();
    // If full resolution is due and held, a change of ORIGINAL_LOW_RES alone leaves the item as it
    // is. If it is due but not yet held, the low-resolution rendering is shown until it arrives.
    if (m_image->shouldComputeFullRes() && has.testFlag(LmvImage::ORIGINAL_FULL_RES)) {
        // A low-resolution rendering never replaces a full-resolution one that is due.
        if (changes.testFlag(LmvImage::ORIGINAL_FULL_RES)) {
            m_originalItem->setImage(m_image->image(LmvImage::ORIGINAL_FULL_RES));
            m_originalItem->update();
        }
        return;
    }
    if (changes.testFlag(LmvImage::ORIGINAL_LOW_RES)) {
        m_originalItem->setImage(m_image->image(LmvImage::ORIGINAL_LOW_RES));
        m_originalItem->update();
    }
}

void SingleImageArea::updateEdited(LmvImage::ImageTypes changes)
{
    // Placed ahead of the guard so that the warnings follow the document even while no image model
    // is bound.
    if (m_overlayTarget == EditedImage)
        rebuildClippingWarnings();
    if (!m_image || !m_imageModel)
        return;
    const LmvImage::ImageTypes has = m_image->availableImages();
    if (m_image->shouldComputeFullRes() && has.testFlag(LmvImage::EDITED_FULL_RES)) {
        if (changes.testFlag(LmvImage::EDITED_FULL_RES))
            m_editedItem->setImage(m_image->image(LmvImage::EDITED_FULL_RES));
    } else if (changes.testFlag(LmvImage::EDITED_LOW_RES)) {
        m_editedItem->setImage(m_image->image(LmvImage::EDITED_LOW_RES));
    }
    // Sent on each pass that gets beyond the guard, also when only the full-resolution rendering
    // changed or the item was left untouched. Receivers cannot take it as proof of a new
    // low-resolution image.
    emit editedLowResUpdated(m_image);
}

// ---- clipping warnings --------------------------------------------------------------------------

void SingleImageArea::fillClippingWarnings(const QImage& source, QImage& whites, QImage& blacks)
{
    // Only `whites` is measured, so the two images must be passed as a pair of equal size.
    if (!whites.isNull() && whites.size() != source.size()) {
        whites = QImage();
        blacks = QImage();
    }
    // A new QImage has uninitialised pixels. That does no harm here because the loop writes every
    // pixel of both images, which also wipes old marks from reused ones.
    if (whites.isNull())
        whites = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
    if (blacks.isNull())
        blacks = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
    const QImage::Format f = source.format();
    // These three formats store a pixel as one 32-bit QRgb and can be read in place; others, such
    // as RGB888, are converted first.
    const bool direct =
        f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    const QImage src = direct ? source : source.convertToFormat(QImage::Format_ARGB32);
    // The alpha byte of an RGB32 pixel carries nothing; it counts as opaque.
    const QRgb opaque = f == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    const int w = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        // scanLine detaches an image that is still shared, so copies handed out earlier keep their
        // old pixels until applyWarnings passes on the new ones.
        QRgb* white = reinterpret_cast<QRgb*>(whites.scanLine(y));
        QRgb* black = reinterpret_cast<QRgb*>(blacks.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = in[x];
            // Masking with 0xFE drops the lowest bit: 254 and 255 both give 0xFE, while 253 (0xFD)
            // gives 0xFC and is not marked. One such component is enough, so (255, 10, 10) counts
            // as clipped.
            const bool clipped =
                (qRed(p) & 0xFE) == 0xFE || (qGreen(p) & 0xFE) == 0xFE || (qBlue(p) & 0xFE) == 0xFE;
            white[x] = clipped ? WHITES_COLOUR : 0u;
            // Alpha takes part in the comparison: a fully transparent 0x00000000 in an ARGB source
            // is not marked, but the same value in an RGB32 source becomes 0xFF000000 and is.
            black[x] = (p | opaque) == 0xFF000000u ? BLACKS_COLOUR : 0u;
        }
    }
}

void SingleImageArea::rebuildClippingWarnings()
{
    const LmvImage::ImageType kind =
        m_overlayTarget == EditedImage ? LmvImage::EDITED_LOW_RES : LmvImage::ORIGINAL_LOW_RES;
    const QImage source =
        m_image && m_image->availableImages().testFlag(kind) ? m_image->image(kind) : QImage();
    // With no document, or without the wanted rendering, both images are dropped so that marks
    // from an earlier rendering do not linger.
    if (source.isNull()) {
        m_whitesWarning = QImage();
        m_blacksWarning = QImage();
    } else {
        // Both images are filled whatever the show flags say, which lets setWhitesBlacksClipping
        // switch them with applyWarnings alone.
        fillClippingWarnings(source, m_whitesWarning, m_blacksWarning);
    }
    applyWarnings();
}

void SingleImageArea::applyWarnings()
{
    // The order of the two overlays does not matter: a pixel with a component of 254 or more
    // cannot also have all three at 0, so their marks never overlap.
    QList<QImage> overlays;
    if (m_showWhitesClipping && !m_whitesWarning.isNull())
        overlays << m_whitesWarning;
    if (m_showBlacksClipping && !m_blacksWarning.isNull())
        overlays << m_blacksWarning;
    m_originalItem->setZoomForCheckers(m_zoom);
    m_editedItem->setZoomForCheckers(m_zoom);
    if (m_overlayTarget == EditedImage) {
        // The item that is not the target gets an empty list, which clears overlays left from when
        // it was.
        m_originalItem->setImageOverlays({});
        m_editedItem->setImageOverlays(overlays);
    } else {
        m_originalItem->setImageOverlays(overlays);
        m_editedItem->setImageOverlays({});
    }
}

void SingleImageArea::setOverlayTarget(AbstractImageArea::OverlayTarget overlayTarget)
{
    if (overlayTarget == m_overlayTarget)
        return;
    m_overlayTarget = overlayTarget;
    applyWarnings();
}

void SingleImageArea::setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping)
{
    if (bShowWhitesClipping == m_showWhitesClipping && bShowBlacksClipping == m_showBlacksClipping)
        return;
    m_showWhitesClipping = bShowWhitesClipping;
    m_showBlacksClipping = bShowBlacksClipping;
    applyWarnings();
}

// ---- layers -------------------------------------------------------------------------------------

QList<int> SingleImageArea::layerSlots() const
{
    // PreviewSlider leaves the switch and gets both slots, 0 for the original item and 1 for the
    // edited one.
    switch (m_displayMode) {
    case OriginalImageOnly:
        return {0};
    case EditedImageOnly:
        return {1};
    case PreviewSlider:
        break;
    }
    return {0, 1};
}

ImageItem* SingleImageArea::itemOfSlot(int slot) const { return slot == 0 ? m_originalItem : m_editedItem; }

void SingleImageArea::addSFBLayer()
{
    // Removing first turns a repeated call into a rebuild for the current display mode. With no
    // faces model the call ends with no layers.
    removeSFBLayer();
    if (!m_sfbFacesModel)
        return;
    // Without a document the size is the invalid (-1, -1); updateSize supplies the real one once a
    // document is bound.
    const QSizeF size = m_image ? QSizeF(m_image->sizeFullRes()) : QSizeF(-1.0, -1.0);
    for (int slot : layerSlots()) {
        auto* layer = new SFBFacesLayer(itemOfSlot(slot));
        layer->setTargetSize(size);
        layer->setZoom(m_zoom);
        layer->setSFBFacesModel(m_sfbFacesModel);
        m_sfbLayers[slot] = layer;
    }
}

void SingleImageArea::removeSFBLayer()
{
    for (SFBFacesLayer*& layer : m_sfbLayers)
        deleteLayer(layer);
}

void SingleImageArea::addFDLayer()
{
    removeFDLayer();
    QLMVPlatform* platform = m_image ? m_image->platform() : nullptr;
    if (!platform)
        return;
    // The layers are built with the platform of the document bound at this moment; another call
    // rebuilds them with the then current one.
    for (int slot : layerSlots())
        m_fdLayers[slot] = new FDFacesLayer(platform, itemOfSlot(slot));
}

void SingleImageArea::removeFDLayer()
{
    for (FDFacesLayer*& layer : m_fdLayers)
        deleteLayer(layer);
}

void SingleImageArea::addImagePointSelectionLayer(ImagePointSelectionModel* model)
{
    // Old layers are moved to the new model, or to null, before deletion, so the previous model is
    // no longer set on them when they are destroyed.
    for (ImagePointSelectionLayer* layer : m_pointLayers)
        if (layer)
            layer->setModel(model);
    removeImagePointSelectionLayer();
    if (!model)
        return;
    const QSizeF size = m_image ? QSizeF(m_image->sizeFullRes()) : QSizeF(-1.0, -1.0);
    for (int slot : layerSlots()) {
        auto* layer = new ImagePointSelectionLayer(itemOfSlot(slot));
        layer->setModel(model);
        layer->setTargetSize(size);
        layer->setZoom(m_zoom);
        m_pointLayers[slot] = layer;
    }
}

void SingleImageArea::removeImagePointSelectionLayer()
{
    for (ImagePointSelectionLayer*& layer : m_pointLayers)
        deleteLayer(layer);
}

void SingleImageArea::setSFBFacesModel(SFBFacesModel* model)
{
    // Kept even when no layer exists, because addSFBLayer reads it later. A null model is passed
    // to existing layers but does not remove them.
    m_sfbFacesModel = model;
    for (SFBFacesLayer* layer : m_sfbLayers)
        if (layer)
            layer->setSFBFacesModel(model);
}

// ---- masks --------------------------------------------------------------------------------------

void SingleImageArea::setMaskComputation(MaskComputation computation)
{
    maskComputation() = computation ? std::move(computation) : MaskComputation(platformMasks);
}

void SingleImageArea::showImageMask()
{
    if (m_maskFuture.isCanceled()) {
        m_maskFuture = cont::finished();
        return;
    }
    // Requests made during a job collapse into one flag: three calls while it runs lead to a
    // single further job, which reads the document as it is then.
    if (!m_maskFuture.isFinished()) {
        m_maskRequestPending = true;
        return;
    }
    // What the computation reads is taken here, on the GUI thread, where the document changes.
    std::shared_ptr<QLMVPlatform> platform;
    if (m_image && m_image->platform()) {
        // Created on first need and then kept for later requests and documents. The job holds its
        // own shared reference.
        if (!m_maskPlatform)
            m_maskPlatform.reset(new QLMVPlatform(QLMVPlatform::LOWRES_ONLY), [](QLMVPlatform* p) {
                // The last holder may be a job ending on a pool thread after the view went.
                if (QThread::currentThread() == p->thread())
                    delete p;
                else
                    p->deleteLater();
            });
        platform = m_maskPlatform;
    }
    const QSize size = m_image ? m_image->sizeFullRes() : QSize();
    QSharedPointer<QLMVParams> params;
    // Without a preset `params` stays null, and the computation is called with a null pointer.
    if (m_image && m_image->preset())
        params.reset(new QLMVParams(m_image->preset()->paramsStack()));
    // The job's body does not use this; capturing it keeps the document referenced until the job
    // is gone, even if the view has moved to another.
    const SharedLmvImage keepAlive = m_image;
    // A copy, so a setMaskComputation call made while the job waits or runs does not affect it.
    const MaskComputation compute = maskComputation();
    // The job captures no `this`, so it may outlive the view; members are touched only in the
    // continuation below.
    const QFuture<QList<QImage>> work =
        Executor::run<QList<QImage>>(0, CancellationToken(), [compute, platform, size, params, keepAlive] {
            return compute(platform.get(), size, params.data());
        });
    m_maskFuture = cont::then(this, work, [this](const QFuture<QList<QImage>>& done) {
        if (m_maskFuture.isCanceled() || m_maskFuture.isFinished())
            return;  // a hide came, or a later request replaced the chain
        // A job that ended without a result yields two null images, since result() must not be
        // called on a future that has none.
        const QList<QImage> masks = done.resultCount() > 0 ? done.result() : QList<QImage>{QImage(), QImage()};
        m_editedItem->setMask(masks);
        m_originalItem->setMask(masks);
        if (m_maskRequestPending) {
            m_maskRequestPending = false;
            // Deferred because m_maskFuture is still unfinished while this continuation runs. A
            // direct call would just set the pending flag again and start nothing.
            QTimer::singleShot(0, this, &SingleImageArea::showImageMask);
        }
    });
}

void SingleImageArea::hideImageMask()
{
    // The view is the timer's context, so the lambda is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cancelling makes the continuation in showImageMask discard masks that arrive afterwards,
        // which would otherwise reappear on the items cleared here.
        m_maskFuture.cancel();
        m_editedItem->setMask({});
        m_originalItem->setMask({});
    });
}
