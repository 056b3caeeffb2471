/*
 * Draws the red-eye circle that follows the mouse over an image and turns a click into a
 * correction. A click is mapped back through crop and rotation to the unturned frame and appended
 * to the track as fractions of that frame. Tracks for the rotated and cropped frames are derived
 * from it and go out in the same settings command. Radius and track are cached here and refreshed
 * by settingsChanged.
 */
#include "UI/Tools/RedeyeItem.h"

#include "Asset/CameraReaderAsset.h"
#include "Commands/Commander.h"
#include "UI/Viewer/ImageItem.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/RedeyeRect.h"
#include "Pipe/RedeyeTrackTransForCrop.h"
#include "Pipe/RedeyeTrackTransForStra.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Pipe/SpatialDistortionFilter.h"
#include "Utilities/SystemUtilities.h"
#include "Pipe/TileStack.h"
#include "UI/Tools/ToolAssets.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <memory>

using namespace ToolAssets;

RedeyeItem::RedeyeItem(ImageItem* item, AssetPtr<TileStack> stack) : QGraphicsItem(item), m_stack(stack)
{
    m_version = item ? item->version() : AssetPtr<VersionAsset>();
    if (m_version.isNull())
        return;
    // The assets are waited for before their settings and sizes are read below.
    waitFor(m_version.get());
    AssetPtr<ImageMasterAsset> master = m_version->imageMaster();
    if (!master.isNull() && waitFor(master.get()))
        waitFor(master->cameraReaderAsset().get());
    AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
    waitFor(sa.get());
    addAsset(m_version, 0);
    addAsset(sa, 0);
    AssetPtr<TileStack> whole = m_version->tileStack(0, false);
    if (!whole.isNull())
        m_bounds = QRectF(QPointF(0, 0), QSizeF(whole->size()));
    {
        // The lock covers just the reading of the options; both values are copied into members.
        QMutexLocker lock(sa->dataLock());
        const OptionList* o = mainOptions(&sa->settings);
        m_radius = float(integer(o, kRedeyeSize) * 0.5);
        m_track = text(o, kRedeyeTrack);
    }
    // Reached only with a version, so an item without one never follows the mouse.
    connect(Commander::instance(), SIGNAL(versionHover(DbID, QPointF)), this, SLOT(mouseHover(DbID, QPointF)));
}

RedeyeItem::~RedeyeItem()
{
    // Mirrors the constructor, which registers the two assets only when there is a version.
    if (!m_version.isNull()) {
        removeAsset(m_version);
        removeAsset(m_version->settingsAsset());
    }
}

// The whole image rather than the circle: the circle can then move without a geometry change, and
// update() repaints its old and new place.
QRectF RedeyeItem::boundingRect() const { return m_bounds; }

QRect RedeyeItem::getRedeyeArea(QPointF p) const
{
    // Truncates to whole pixels: radius 12.5 around (100, 50) gives a square of side 25 at (87,
    // 37).
    const int side = int(2 * m_radius);
    return QRect(int(p.x() - m_radius), int(p.y() - m_radius), side, side);
}

void RedeyeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Dividing by the zoom keeps the outline about one pixel wide on screen at any magnification.
    painter->setPen(QPen(Qt::black, 1.0 / float(painterZoom(*painter)), Qt::SolidLine));
    painter->drawEllipse(getRedeyeArea(m_centre));
    painter->restore();
}

void RedeyeItem::mouseHover(DbID, QPointF mouseScenePos)
{
    m_centre = mouseScenePos;
    update();
}

void RedeyeItem::settingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>&, Settings* settings,
                                 bool before)
{
    // The notice before a change is ignored. Afterwards an option is read only if the settings
    // contain it, so a change to something else does not reset the cached radius or track.
    const OptionList* o = before ? nullptr : mainOptions(settings);
    if (!o || (!o->contains(kRedeyeSize, 0) && !o->contains(kRedeyeTrack, 0)))
        return;
    if (o->contains(kRedeyeSize, 0)) {
        const float r = float(int(integer(o, kRedeyeSize) * 0.5));
        if (r != m_radius) {
            m_radius = r;
            update();
        }
    }
    if (o->contains(kRedeyeTrack, 0))
        m_track = text(o, kRedeyeTrack);
}

void RedeyeItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    if (m_version.isNull())
        return;
    const int step = stepOf(QStringLiteral("SpatialDistortion"));
    AssetPtr<TileStack> stack = m_version->tileStack(0);
    // The size is taken from the step before the distortion, so that step has to exist.
    if (stack.isNull() || step < 1)
        return;
    const QSize size = stack->sizeAt(step - 1);
    const double W = size.width(), H = size.height();
    QRectF frame(0, 0, W, H);
    AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
    float a;
    bool cropOn;
    {
        QMutexLocker lock(sa->dataLock());
        const OptionList* o = mainOptions(&sa->settings);
        a = float(number(o, kRotateAngle));
        cropOn = flag(o, kCropOn);
    }
    // The factor is half of pi, hence the doubled angle: 90 degrees gives 180 * 1.5708 / 180 =
    // 1.5708 radians.
    const QTransform turn = SpatialDistortionFilter::createTransform(double(a + a) * 1.5707963267948966 / 180.0, size);
    const bool rotated = a > 1e-6f || a < -1e-6f;
    // Turning enlarges the frame to the bounding box of its rotated corners; the derived tracks
    // below are relative to this size.
    if (rotated)
        frame = turn.map(QPolygonF(frame)).boundingRect();
    const QRect crop = m_version->cropRect();
    QPointF p = event->scenePos();
    // Undoes the steps in reverse order: first the crop offset, then the rotation. Swapping them
    // would add the offset along the wrong axes.
    if (cropOn)
        p += QPointF(crop.left(), crop.top());
    p = turn.inverted().map(p);
    // Radius and x are divided by the width, y by the height. In a 4000 x 3000 frame, radius 20 at
    // (1000, 750) adds 0.005, 0.25 and 0.25. Earlier entries stay in front, so the option carries
    // the full track.
    m_track += QStringLiteral("%1,%2,%3;").arg(RedeyeRect::formatNumber(double(m_radius / float(W))),
                                               RedeyeRect::formatNumber(p.x() / W),
                                               RedeyeRect::formatNumber(p.y() / H));
    auto* list = new OptionList(true);
    list->setString(kRedeyeTrack, 0, m_track, false);
    // The track passes through the active steps in turn: the crop starts from the rotated track if
    // there is a rotation, otherwise from the plain one.
    QString work = m_track;
    const QSize frameSize(int(frame.width()), int(frame.height()));
    if (rotated) {
        RedeyeTrackTransForStra carry(m_track, size, turn);
        carry.transToNewTrack(frameSize, work);
        list->setString(kRedeyeTrackStra, 0, work, false);
    }
    if (cropOn) {
        RedeyeTrackTransForCrop cut(work, frameSize, crop);
        QString out;
        // QRect's right() and bottom() are the last pixels inside, hence the + 1: left 100 and
        // right 499 make a width of 400.
        cut.transToNewTrack(QSize(crop.right() + 1 - crop.left(), crop.bottom() + 1 - crop.top()), out);
        list->setString(kRedeyeTrackCrop, 0, out, false);
    }
    sendSettingsChange(list, tr("Remove redeye"));
}

// Takes ownership of the list, and deletes it on the early return too.
void RedeyeItem::sendSettingsChange(OptionList* list, QString text)
{
    std::unique_ptr<OptionList> owned(list);
    if (m_version.isNull() || !list)
        return;
    try {
        auto* settings = new Settings(true);
        SettingsLayer* main = settings->layerByID(0);
        delete main->options;
        // The layer's own list is deleted first, then ours is released to it, so the options have
        // one owner at each point.
        main->options = owned.release();
        settings->curLayer = 0;
        // Validation comes before the push, so the command carries the checked options.
        m_version->validateOptions(settings);
        Commander::instance()->push(new SettingsChangedCmd(QList<DbID>() << m_version->dbId(), settings, text,
                                                           QStringList()));
    } catch (...) {
        qDebug("Error sending remove redeye count");
    }
}
