// The image item: showing a version, geometry, painting, settings notices and the ready
// handshake.
#include "Options/OptionIds.h"
#include "UI/Viewer/ImageItem.h"

#include "cameras/ArgyllCameraProfiler.h"
#include "Asset/AssetHub.h"
#include "Utilities/BError.h"
#include "Asset/CameraReaderAsset.h"
#include "Commands/Commander.h"
#include "UI/Tools/CroppingItem.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "Options/OptionList.h"
#include "Asset/ReadyWait.h"
#include "UI/Tools/RedeyeItem.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegionItem.h"
#include "UI/Tools/StraightenTool.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionThumbAsset.h"
#include "UI/Viewer/ViewFrame.h"
#include "UI/Viewer/ViewImage.h"
#include "UI/Viewer/ViewTile.h"
#include "UI/Viewer/ViewTileList.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTimer>

#include <cmath>

// State of the image item. The prev fields are the copy startUpdateImageParameters takes before a
// change; updateImageParameters compares the orientation, rotation and uncropped values with it to
// find what to pass on.
class ImageItem::Private
{
public:
    AssetPtr<VersionAsset> version;
    ViewImage* viewImage = nullptr;
    ImageViewportItem* viewport = nullptr;
    RegionSurfaceItem* surface = nullptr;
    bool animationMode = false;
    // Set at the end of a full paint and cleared when the version's asset changes;
    // assetWantsToChange answers at once or waits for a paint according to it.
    bool paintedSinceChange = false;
    bool active = true;
    int width = -1, height = -1;
    // The crop rectangle as fractions of the image size, not in pixels.
    double cropX = 0, cropY = 0, cropW = 0, cropH = 0;
    int orientation = 0;
    int prevWidth = -1, prevHeight = -1;
    double prevCrop[4] = {0, 0, 0, 0};
    int prevOrientation = 0;
    double prevRotation = 0;
    bool prevUncropped = false;
    QRectF bounds{0, 0, 0, 0};
    QRect pixelRect{QPoint(0, 0), QPoint(-1, -1)};
    bool uncropped = false;
    bool cropEnabled = false;
    double rotation = 0;
    QTransform viewportTransform;
    QSize viewportSize{-1, -1};
    // Non-null from the NotReady answer until the paint, or the destructor, that answers Ready. It
    // belongs to the sender and is not deleted here.
    ReadyWait* readyWait = nullptr;
    QVariant properties[2];
    ArgyllCameraProfiler* profiler = nullptr;

    Private()
    {
        if (!globals || !globals->profilerMode)
            return;
        const QString bin = lmv::readText(globals->settings, QStringLiteral("ArgyllCms/binPath"));
        const QString ref = lmv::readText(globals->settings, QStringLiteral("ArgyllCms/refPath"));
        // An unusable program or reference folder leaves the item without a profiler: its
        // profiling menu then does nothing.
        try {
            profiler = new ArgyllCameraProfiler(bin, ref);
        } catch (const IBError& e) {
            e.printMessage();
        }
    }
    ~Private() { delete profiler; }
};

namespace {
// The snooped notice, deferred to a later turn of the hub's delivery.
class NotifySettingsGrossHackChanged : public AssetNotification
{
public:
    // The change is copied into the notice, because run comes later, when the caller's pointer may
    // be gone; a null change becomes an empty Settings.
    NotifySettingsGrossHackChanged(ImageItem* item, const AssetPtr<SettingsAsset>& settings,
                                   const AssetPtr<VersionAsset>& version, Settings* change, bool before)
        : m_version(version), m_settings(settings), m_item(item), m_change(change ? *change : Settings(false)),
          m_before(before)
    {
    }
    void run() override
    {
        if (m_version.isNull())
            return;
        bool requested;
        {
            // The item is held as a bare pointer, so it is looked up in the version's callback
            // list before it is touched; its destructor and setActive(false) take it off the
            // version. The inner block ends the list's life before the handlers run.
            AssetCallbackList list(m_version);
            requested = list.contains(m_item);
        }
        if (!requested)
            return;
        // The crop frame hears of the change before the item does.
        if (CroppingItem* crop = m_item->cropFrame())
            crop->settingsChanged(m_settings, m_version, &m_change, m_before);
        m_item->settingsChanged(m_settings, m_version, &m_change, m_before);
    }

private:
    AssetPtr<VersionAsset> m_version;
    AssetPtr<SettingsAsset> m_settings;
    ImageItem* m_item;
    Settings m_change;
    bool m_before;
};

// Equality relative to the smaller magnitude: 1000 and 1000.0000000001 are equal, since about 100
// <= 1000. The plain a == b comes first for speed, and next to 0 nothing but 0 itself is equal,
// because the allowed difference shrinks to nothing.
bool fuzzyEqual(double a, double b) { return a == b || std::abs(a - b) * 1e12 <= qMin(std::abs(a), std::abs(b)); }
}

RegionSurfaceItem::RegionSurfaceItem(QGraphicsItem* parent) : QGraphicsItem(parent) {}

void RegionSurfaceItem::setGeometry(const QRectF& r)
{
    if (fuzzyEqual(r.x(), m_geometry.x()) && fuzzyEqual(r.y(), m_geometry.y()) &&
        fuzzyEqual(r.width(), m_geometry.width()) && fuzzyEqual(r.height(), m_geometry.height()))
        return;
    // Must come before m_geometry changes: the scene still needs the old bounding rectangle to
    // repaint and reindex the item.
    prepareGeometryChange();
    m_geometry = r;
}

ImageItem::ImageItem() : d(new Private)
{
    m_changeTimer = new QTimer(this);
    m_changeTimer->setSingleShot(true);
    connect(m_changeTimer, &QTimer::timeout, this, &ImageItem::sendChange);
    setAcceptHoverEvents(true);
    setFlag(ItemIsFocusable);
    setBasePriority(170000);
    // A child of this item, so QGraphicsItem's destructor deletes it and ~ImageItem does not have
    // to.
    d->surface = new RegionSurfaceItem(this);
    if (DorrinToolBar* bar = DorrinToolBar::top())
        connect(bar, &DorrinToolBar::cursorModeChanged, this, &ImageItem::cursorModeChanged);
}

ImageItem::~ImageItem()
{
    // A sender still waiting for this item would never get its Ready once the item is gone, so it
    // is answered first. The pointer is cleared before the answer, so that a call back into the
    // item finds no wait pending.
    if (d->readyWait) {
        if (d->viewImage)
            d->viewImage->changePending = false;
        ReadyWait* w = d->readyWait;
        d->readyWait = nullptr;
        w->submitState(this, ReadyWait::Ready);
    }
    delete m_changeTimer;
    // scheduleChange tests this pointer, so a call during the rest of the teardown does nothing.
    m_changeTimer = nullptr;
    delete m_cropFrame;
    delete m_redeyeMarks;
    delete m_straightenLine;
    m_cropFrame = nullptr;
    m_redeyeMarks = nullptr;
    m_straightenLine = nullptr;
    // Needs the version held in d, and the view image is read from there too, so d is deleted
    // last.
    removeVersionAsset(d->version);
    if (d->viewImage)
        d->viewImage->delayedDelete();
    cleanupRegions();
    delete d;
}

const AssetPtr<VersionAsset>& ImageItem::version() const { return d->version; }
ViewImage* ImageItem::viewImage() const { return d->viewImage; }
QSize ImageItem::imageSize() const { return QSize(d->width, d->height); }
int ImageItem::orientation() const { return d->orientation; }
bool ImageItem::isUncropped() const { return d->uncropped; }
bool ImageItem::paintedSinceChange() const { return d->paintedSinceChange; }
ArgyllCameraProfiler* ImageItem::profiler() const { return d->profiler; }

void ImageItem::setProfiler(ArgyllCameraProfiler* profiler)
{
    // Without this test, setting the same profiler again would delete the one about to be kept.
    if (profiler == d->profiler)
        return;
    delete d->profiler;
    d->profiler = profiler;
}
RegionSurfaceItem* ImageItem::regionSurface() const { return d->surface; }
QRectF ImageItem::boundingRect() const { return d->bounds; }
// The mask keeps any index inside the two slots: 2 lands in slot 0 and 3 in slot 1.
QVariant ImageItem::property(Properties i) const { return d->properties[i & 1]; }
void ImageItem::setProperty(Properties i, QVariant v) { d->properties[i & 1] = v; }

void ImageItem::addVersionAsset(const AssetPtr<VersionAsset>& v)
{
    if (v.isNull())
        return;
    // An inactive item does not listen to the version itself but still registers with its settings
    // and master; setActive(true) adds the version later.
    if (d->active)
        addAsset(v, 0);
    if (!v->settingsAsset().isNull())
        addAsset(v->settingsAsset(), 0);
    if (!v->imageMaster().isNull())
        addAsset(v->imageMaster(), 0);
}

void ImageItem::removeVersionAsset(const AssetPtr<VersionAsset>& v)
{
    if (v.isNull())
        return;
    // Done whatever the active state is, unlike the adding.
    removeAsset(v);
    if (!v->settingsAsset().isNull())
        removeAsset(v->settingsAsset());
    if (!v->imageMaster().isNull())
        removeAsset(v->imageMaster());
}

void ImageItem::readSizeFromStack()
{
    // The second argument is true unless the item shows the picture uncropped, so the size read
    // here depends on d->uncropped, which must be set beforehand.
    AssetPtr<TileStack> s = d->version.isNull() ? AssetPtr<TileStack>() : d->version->tileStack(0, !d->uncropped);
    const QSize size = s.isNull() ? QSize(-1, -1) : s->size();
    d->width = size.width();
    d->height = size.height();
    // QRect's second corner is inclusive: a 400 x 300 image ends at (399, 299).
    d->pixelRect = QRect(QPoint(0, 0), QPoint(d->width - 1, d->height - 1));
}

// Blocks on the version, its master, the camera reader and the settings in turn and returns false
// at the first that is missing or fails. After that the order matters: snapshot, new orientation
// and crop, overlay, size, and last updateImageParameters, which passes the differences on.
bool ImageItem::setImage(const AssetPtr<VersionAsset>& v)
{
    AssetPtr<VersionAsset> previous = d->version;
    removeVersionAsset(previous);
    d->version = v;
    auto failEarly = [&] {
        addVersionAsset(previous);
        return false;
    };
    if (v.isNull())
        return failEarly();
    AutoUser user;
    if (v->waitBlock(user) != 0)
        return failEarly();
    AssetPtr<ImageMasterAsset> master = v->imageMaster();
    if (master.isNull() || master->waitBlock(user) != 0)
        return failEarly();
    AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
    // A missing or failing reader is fatal only while the master's file exists. Without the file
    // the item goes on, and paint then shows its notice instead of the picture.
    if ((reader.isNull() || reader->waitBlock(user) != 0) && master->fileExists())
        return failEarly();
    AssetPtr<SettingsAsset> settings = v->settingsAsset();
    if (settings.isNull() || settings->waitBlock(user) != 0)
        return failEarly();
    // Taken before orientation and crop are overwritten; later, the old and new values would be
    // the same and the viewport would not be told.
    startUpdateImageParameters();
    SettingsLayer* main = settings->settings.layerByID(0);
    bool ok = false;
    // Back to the defaults first, so that a version without these options does not inherit those
    // of the version shown before.
    d->orientation = 0;
    d->cropEnabled = false;
    if (main && main->options) {
        const int o = main->options->getInt(OptionId::kAutorotate, 0, ok);
        if (ok)
            d->orientation = o;
        const bool c = main->options->getBool(OptionId::kCropon, 0, ok);
        if (ok)
            d->cropEnabled = c;
    }
    addVersionAsset(v);
    // Created on the first image and reused for later versions, so the connection is made just
    // once.
    if (!d->viewImage) {
        d->viewImage = new ViewImage;
        d->viewImage->setBasePriority(170000);
        connect(d->viewImage, &ViewImage::betterFrameAvailable, this, &ImageItem::doRepaint);
    }
    // Before the size is read: with the crop tool on, this sets d->uncropped, which decides which
    // size the tile stack gives.
    createToolOverlay(previous.asset() != v.asset());
    readSizeFromStack();
    const QRect crop = v->cropRect();
    const double w = d->width, h = d->height;
    // Keeps the divisions away from a size of 0 or the -1 of a missing stack; the earlier
    // fractions then stay.
    if (w > 0 && h > 0) {
        d->cropX = crop.left() / w;
        d->cropY = crop.top() / h;
        // QRect's right and bottom are inclusive, hence the + 1: left 100 and right 299 in a width
        // of 1000 give 200 / 1000 = 0.2.
        d->cropW = (crop.right() - crop.left() + 1) / w;
        d->cropH = (crop.bottom() - crop.top() + 1) / h;
    }
    updateImageParameters();
    auto undo = [&] {
        removeVersionAsset(v);
        addVersionAsset(previous);
        return false;
    };
    AssetPtr<VersionPreviewAsset> preview(AssetRef(v->preview()));
    if (!preview.isNull()) {
        if (preview->waitBlock(user) != 0)
            return undo();
        if (preview->valid())
            d->viewImage->setAltImage(preview->tileStack());
    }
    d->viewImage->setVersion(v);
    // Waited for again, as the regions are read from these settings straight after.
    if (settings->waitBlock(user) != 0)
        return undo();
    updateRegions(v, settings, &settings->settings, false);
    updateSurface();
    return true;
}

void ImageItem::setActive(bool active)
{
    if (active == d->active)
        return;
    d->active = active;
    if (d->version.isNull())
        return;
    if (active) {
        addAsset(d->version, 0);
        // While inactive the item was not registered with the version, so the view image is told
        // to update in place of the changes that went unheard.
        if (d->viewImage)
            d->viewImage->settingsUpdated();
    } else {
        removeAsset(d->version);
    }
}

void ImageItem::setAnimationMode(bool on)
{
    if (on == d->animationMode)
        return;
    d->animationMode = on;
    if (on) {
        if (d->viewImage)
            d->viewImage->setAnimationMode(true);
    } else {
        // Leaving the mode only asks for a repaint; that paint passes false to the view image at
        // its end, after its drawing is done.
        update();
    }
}

void ImageItem::setImageViewportItem(ImageViewportItem* viewport)
{
    d->viewport = viewport;
    // A viewport attached after the image was set would otherwise not learn the orientation until
    // it next changed.
    if (viewport)
        viewport->imageOrientationChanged(d->orientation);
}

void ImageItem::viewportChanged(const QSize& size, const QTransform& transform)
{
    d->viewportSize = size;
    d->viewportTransform = transform;
}

// Call before changing size, crop, orientation, rotation or the uncropped flag, and
// updateImageParameters afterwards. Calling it again in between would overwrite the old values
// with new ones and hide the change.
void ImageItem::startUpdateImageParameters()
{
    d->prevWidth = d->width;
    d->prevHeight = d->height;
    d->prevCrop[0] = d->cropX;
    d->prevCrop[1] = d->cropY;
    d->prevCrop[2] = d->cropW;
    d->prevCrop[3] = d->cropH;
    d->prevOrientation = d->orientation;
    d->prevRotation = d->rotation;
    d->prevUncropped = d->uncropped;
}

void ImageItem::updateImageParameters()
{
    // The size is compared with the current bounds, not with the snapshot. An unknown size of -1
    // becomes empty bounds through the qMax below.
    if (!fuzzyEqual(qRound(d->bounds.width()), d->width) || !fuzzyEqual(qRound(d->bounds.height()), d->height)) {
        prepareGeometryChange();
        d->bounds = QRectF(0, 0, qMax(0, d->width), qMax(0, d->height));
        // After the new bounds are in place, so that the viewport reads the new geometry when it
        // is told.
        if (d->viewport)
            d->viewport->imageGeometryChanged();
        update();
    }
    if (d->orientation != d->prevOrientation) {
        if (d->viewport)
            d->viewport->imageOrientationChanged(d->orientation);
        if (d->viewImage)
            d->viewImage->orientation = d->orientation;
        update();
    }
    if (!(d->rotation == d->prevRotation))
        update();
    if (d->uncropped != d->prevUncropped) {
        if (d->viewImage)
            d->viewImage->uncropped = d->uncropped;
        update();
    }
    // Repeated without a test, since a view image setImage has just created needs the orientation
    // even when it equals the previous one.
    if (d->viewImage)
        d->viewImage->orientation = d->orientation;
}

void ImageItem::doRepaint() { update(); }

void ImageItem::guiSettingsChanged()
{
    if (d->viewImage)
        d->viewImage->settingsUpdated();
}

void ImageItem::scheduleChange()
{
    // Starting a running timer restarts it, so a burst of calls less than 50 ms apart ends in a
    // single sendChange, 50 ms after the last.
    if (m_changeTimer)
        m_changeTimer->start(50);
}

// Announces a change that sets no option of its own: one layer with id 0 and the allChanged flag.
// The layer matters, because settingsChanged passes over a change whose layer list is empty.
void ImageItem::sendChange()
{
    if (d->version.isNull())
        return;
    AutoUser user;
    d->version->waitBlock(user);
    AssetPtr<SettingsAsset> s = d->version->settingsAsset();
    if (s.isNull() || s->waitBlock(user) != 0)
        return;
    auto* change = new Settings(false);
    auto* layer = new SettingsLayer(nullptr, QMap<int, SettingsRegion*>());
    layer->layerId = 0;
    change->addLayer(layer);
    change->allChanged = true;
    s->changeSettings(change);
    delete change;
}

void ImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Without a widget nothing is drawn, and a pending ready wait stays pending for a later paint.
    if (!widget)
        return;
    painter->save();
    // Everything below is drawn in whole device pixels: the zoomed image's top-left corner is
    // put on a whole pixel and the tiles are drawn unscaled from there.
    const QTransform M = painter->worldTransform();
    // The image and the exposed part are mapped to device pixels, the latter cut to the image. A
    // corner at (10.4, 20.6) gives the origin (10, 21).
    const QRectF B = M.mapRect(d->bounds);
    const QPointF P = B.topLeft();
    const QRectF E = M.mapRect(option->exposedRect) & B;
    const QPoint origin(qRound(P.x()), qRound(P.y()));
    painter->setWorldTransform(QTransform::fromTranslate(origin.x(), origin.y()));
    // Less than one device pixel is exposed, so there is nothing to draw; this does not count as a
    // paint, and a ready wait is not answered.
    if (E.width() < 1 || E.height() < 1) {
        painter->restore();
        return;
    }
    // The zoom is the length of the mapped horizontal unit vector, so a rotation does not disturb
    // it: m11 = 0.3 and m12 = 0.4 give 0.5.
    const double s = std::sqrt(M.m11() * M.m11() + M.m12() * M.m12());
    // The device pixels the exposed part touches, counted from the rounded corner the tiles are
    // drawn from: rounding the exposed part against the unrounded corner instead loses the
    // first row or column whenever the corner lies on a half pixel.
    const QRect F = E.translated(-QPointF(origin)).toAlignedRect();
    painter->setClipRect(F, Qt::ReplaceClip);
    bool drawn = false;
    // In this mode the frame is only prepared, not waited for. The early return leaves
    // paintedSinceChange and the ready wait to a later, complete paint.
    if (d->viewImage && d->viewport && d->viewport->noWaitPaint) {
        d->viewImage->prepareFrame(F, s, false);
        painter->restore();
        return;
    }
    if (d->viewImage && !d->version.isNull()) {
        AutoUser user;
        d->version->waitBlock(user);
        AssetPtr<ViewFrame>& frame = d->viewImage->blockOnFrame(F, s, false);
        AssetPtr<ImageMasterAsset> master = d->version->imageMaster();
        if (frame->waitList()->error() == 0 && !master.isNull() && master->fileExists()) {
            // -1 marks a frame without a tile list, whose tiles are drawn at their own size.
            // Otherwise a t x t square is copied from each tile's top-left corner at a scale of
            // one to one.
            const int t = frame->tileList ? frame->tileList->tileSize : -1;
            // The last tiles reach past the image, where they hold zeros: keep them off the
            // screen rather than draw a black line where the zoomed size was truncated.
            if (frame->tileList)
                painter->setClipRect(F & QRect(QPoint(0, 0), frame->tileList->outputSize), Qt::ReplaceClip);
            for (ViewTile* tile : qAsConst(frame->tiles)) {
                const QPoint at = tile->position();
                if (t == -1)
                    painter->drawImage(at, tile->image());
                else
                    painter->drawImage(QRect(at, QSize(t, t)), tile->image(), QRect(0, 0, t, t));
            }
            // Undoes the switching off below, once there is a picture again.
            setAcceptHoverEvents(true);
            drawn = true;
        }
    }
    // Brings back the item's own transform, in which d->bounds is given; the notice below is laid
    // out in those coordinates, not in device pixels.
    painter->restore();
    if (!drawn) {
        painter->save();
        QFont font;
        font.setPointSize(96);
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(d->bounds, Qt::AlignCenter, QCoreApplication::translate("ImageItem", "No Image Available"));
        painter->restore();
        setAcceptHoverEvents(false);
    }
    // Reached with the notice as well as with a picture, so that a version that cannot be drawn
    // does not hold up the sender of a pending change.
    d->paintedSinceChange = true;
    if (d->readyWait) {
        if (d->viewImage)
            d->viewImage->changePending = false;
        ReadyWait* w = d->readyWait;
        d->readyWait = nullptr;
        w->submitState(this, ReadyWait::Ready);
    }
    if (!d->animationMode && d->viewImage)
        d->viewImage->setAnimationMode(false);
}

void ImageItem::assetComplete(const BaseAssetPtr& asset, int)
{
    if (d->version.isNull())
        return;
    AssetPtr<SettingsAsset> s = d->version->settingsAsset();
    // There is no separate change here, so the complete settings are passed as if all of them had
    // changed.
    if (!s.isNull() && asset.asset() == s.asset())
        updateRegions(d->version, s, &s->settings, false);
}

void ImageItem::assetChanged(const BaseAssetPtr& asset)
{
    // In this mode of the viewport, change notices are dropped before the view image or the
    // painted flag is touched.
    if (d->viewport && d->viewport->hasAntKillerMode())
        return;
    if (d->version.isNull())
        return;
    if (asset.asset() == d->version.asset()) {
        // From here until the next full paint, a further wish to change is answered NotReady.
        d->paintedSinceChange = false;
        if (d->viewImage) {
            d->viewImage->settingsUpdated();
            d->viewImage->updateLastFrame();
        }
    } else if (asset.asset() == d->version->imageMaster().asset()) {
        // The master's size or reader may differ now, so the whole setup runs again. As the
        // version is the same, createToolOverlay keeps the overlay and any gesture on it.
        setImage(d->version);
        update();
    }
}

// Holds back the next change until the last one is on screen: painted already means Ready at once,
// otherwise the wait is kept and paint answers it.
void ImageItem::assetWantsToChange(const BaseAssetPtr&, ReadyWait* wait)
{
    if (d->paintedSinceChange) {
        wait->submitState(this, ReadyWait::Ready);
        return;
    }
    d->readyWait = wait;
    if (d->viewImage)
        d->viewImage->changePending = true;
    wait->submitState(this, ReadyWait::NotReady);
}

// With before set, only the regions are updated; orientation, rotation, crop and size are taken
// over by a call without it.
void ImageItem::settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& v,
                                Settings* change, bool before)
{
    updateRegions(v, settingsAsset, change, before);
    if (before || (d->viewport && d->viewport->hasAntKillerMode()) || !change)
        return;
    if (!change->layers.isEmpty()) {
        if (globals && globals->doOnlyShowHighQualityPreviews && d->viewImage)
            d->viewImage->skipRefinement = true;
        SettingsLayer* main = change->layerByID(0);
        if (main && main->options) {
            OptionList* L = main->options;
            bool snap = false;
            auto snapshot = [&] {
                // Taken once, just before the first value changes. A second snapshot would record
                // values already replaced, and updateImageParameters would miss the difference.
                if (!snap)
                    startUpdateImageParameters();
                snap = true;
            };
            for (int id : {OptionId::kNewsharpen, OptionId::kBnnLstrength, OptionId::kBnnEnabled,
                 OptionId::kCropon, OptionId::kCropwidth, OptionId::kCropheight, OptionId::kCropleft,
                 OptionId::kCroptop, OptionId::kRnEnabled, OptionId::kRnThreshold, OptionId::kRnLimit})
                if (L->contains(id, 0) && d->viewImage)
                    d->viewImage->skipRefinement = true;
            bool ok = false;
            if (L->contains(OptionId::kAutorotate, 0)) {
                const int o = L->getInt(OptionId::kAutorotate, 0, ok);
                // An option that is listed but cannot be read leaves the value as it was.
                if (ok) {
                    snapshot();
                    d->orientation = o;
                }
            }
            if (L->contains(OptionId::kRotateangle, 0)) {
                const double r = L->getDouble(OptionId::kRotateangle, 0, ok);
                if (ok) {
                    snapshot();
                    d->rotation = r;
                }
            }
            if (L->contains(OptionId::kCropon, 0)) {
                const bool c = L->getBool(OptionId::kCropon, 0, ok);
                if (ok) {
                    snapshot();
                    d->cropEnabled = c;
                }
            }
            const int pw = d->width, ph = d->height;
            readSizeFromStack();
            // readSizeFromStack has already overwritten the size, so the old one is put back for
            // the snapshot and the new one set again: going from 4000 x 3000 to 2000 x 1500, the
            // prev fields get 4000 and 3000.
            if (d->width != pw || d->height != ph) {
                const int nw = d->width, nh = d->height;
                d->width = pw;
                d->height = ph;
                snapshot();
                d->width = nw;
                d->height = nh;
            }
            if (change->allChanged || change->geometryChanged) {
                snapshot();
                if (d->viewport) {
                    // Set before the call, so that the viewport finds the request when it handles
                    // the new geometry.
                    d->viewport->refitPending = true;
                    d->viewport->imageGeometryChanged();
                }
            }
            if (snap)
                updateImageParameters();
        }
    }
    updateSurface();
}

void ImageItem::snoopedSettingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>& v,
                                       Settings* change)
{
    if (!v.isNull())
        snoopedSettingsChanged(QList<DbID>() << v->dbId(), change);
}

void ImageItem::snoopedSettingsChanged(const QList<DbID>& versions, Settings* change)
{
    if (d->version.isNull())
        return;
    // Versions other than the one shown are passed over. Nothing is applied here: the notice calls
    // settingsChanged when the hub runs it.
    for (const DbID& id : versions)
        if (id == d->version->dbId())
            AssetHub::instance()->send(
                new NotifySettingsGrossHackChanged(this, d->version->settingsAsset(), d->version, change, false));
}

void ImageItem::createToolOverlay(bool newVersion)
{
    // An overlay made for another version is made afresh; one of this version stays as it is,
    // gesture and all.
    auto renew = [newVersion](auto*& overlay) {
        // Returns true when the caller has to build an overlay, either because there was none or
        // because the old one was just deleted.
        if (overlay && newVersion) {
            delete overlay;
            overlay = nullptr;
        }
        return !overlay;
    };
    switch (DorrinToolBar::currentMode()) {
    case DorrinToolBar::CUR_ROTATE:
        if (renew(m_straightenLine)) {
            m_straightenLine = new StraightenTool(this);
            m_straightenLine->setPos(0, 0);
        }
        break;
    case DorrinToolBar::CUR_REDEYE:
        if (renew(m_redeyeMarks))
            m_redeyeMarks = new RedeyeItem(this, d->version->tileStack(0));
        break;
    case DorrinToolBar::CUR_CROP:
        if (renew(m_cropFrame)) {
            m_cropFrame = new CroppingItem(this);
            m_cropFrame->setPos(0, 0);
        }
        // Set even when the frame is kept: cropping works on the whole picture, so the size read
        // next must be the uncropped one.
        d->uncropped = true;
        break;
    default:
        break;
    }
}

void ImageItem::redeyeToolEnable(bool enabled)
{
    // The marks are built on the version's tile stack, so without a version switching on does
    // nothing; the other two tools have no such condition.
    if (enabled && !m_redeyeMarks && !d->version.isNull())
        m_redeyeMarks = new RedeyeItem(this, d->version->tileStack(0));
    else if (!enabled && m_redeyeMarks) {
        delete m_redeyeMarks;
        m_redeyeMarks = nullptr;
    }
}

void ImageItem::straightenToolEnabled(bool enabled)
{
    // Switching to the state already in force matches neither branch, so an overlay in use is not
    // rebuilt.
    if (enabled && !m_straightenLine) {
        m_straightenLine = new StraightenTool(this);
        m_straightenLine->setPos(0, 0);
    } else if (!enabled && m_straightenLine) {
        delete m_straightenLine;
        m_straightenLine = nullptr;
    }
}

void ImageItem::cropToolEnabled(bool enabled)
{
    if (enabled && !m_cropFrame) {
        m_cropFrame = new CroppingItem(this);
        m_cropFrame->setPos(0, 0);
    } else if (!enabled && m_cropFrame) {
        delete m_cropFrame;
        m_cropFrame = nullptr;
    }
    // The snapshot has to precede the flag, and the flag the reading of the size. With a crop of
    // 2000 x 1500 in a picture of 4000 x 3000, switching on makes the bounds 4000 x 3000 and
    // switching off brings them back.
    startUpdateImageParameters();
    d->uncropped = enabled;
    readSizeFromStack();
    updateImageParameters();
    if (d->viewImage)
        d->viewImage->settingsUpdated();
    updateSurface();
}

void ImageItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    // The position is in item coordinates, which are pixels of the image at its full size,
    // whatever the zoom.
    if (!d->version.isNull())
        Commander::instance()->sendMouseHover(d->version->dbId(), event->pos());
}

void ImageItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    Commander::instance()->sendMouseHoverLeave();
    QGraphicsItem::hoverLeaveEvent(event);
}
