/*
 * Draws one thumbnail of the grid and turns mouse events on it into calls on the view.
 * setVersion() subscribes the item to its version, image master and thumbnail asset; their notices
 * then arrive through assetComplete(), assetChanged() and settingsChanged(), which store new
 * values and ask for a repaint. paint() copies those values under the grid's item lock and draws
 * from the copies, keeping the scaled picture, name and stack count as cached pixmaps. Geometry
 * and icons come from the controller, which also holds the hovered feature shared by its items. A
 * press, release or double click is judged through flags kept between the events.
 */
#include "UI/Organize/ThumbItem.h"

#include "Commands/Commander.h"
#include "DbManager/DbManager.h"
#include "Options/OptionIds.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Trees/FileWatcher.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "UI/Organize/StackItem.h"
#include "UI/Organize/ThumbItemPrivate.h"
#include "UI/Organize/ThumbView.h"
#include "Pipe/TileStack.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDrag>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QTransform>

#include <algorithm>

// The controller may be null; the item then has an empty bounding rectangle and paint() draws
// nothing. The controller and hid are stored before registration, because registerThumbItem() is
// handed this item.
ThumbItem::ThumbItem(ThumbController* controller, HID hid) : d(new Private)
{
    d->m_controller = controller;
    d->m_hid = hid;
    setAcceptHoverEvents(true);
    if (controller)
        controller->registerThumbItem(this);
    d->m_boundingRect = controller ? controller->getRect(this, ThumbController::Cell) : QRectF();
}

ThumbItem::~ThumbItem()
{
    {
        // This mutex is a member of Private, so the inner block has to end and unlock it before d
        // is deleted. It is not the grid lock that itemLock() returns.
        QMutexLocker lock(&d->m_itemMutex);
        if (d->m_controller)
            d->m_controller->unregisterThumbItem(this);
        if (d->m_hid.isValid())
            FileWatcher::instance().removeItem(d->m_hid);
        if (!d->m_version.isNull()) {
            removeAsset(d->m_version);
            if (!d->m_imageMaster.isNull())
                removeAsset(d->m_imageMaster);
        }
        if (!d->m_versionThumb.isNull())
            removeAsset(d->m_versionThumb);
        if (!d->m_imageAsset.isNull())
            removeAsset(d->m_imageAsset);
    }
    delete d;
}

// Null when either the controller or its view is missing, so callers pass the result straight to
// ItemLockGuard without a test of their own.
QMutex* ThumbItem::itemLock() const
{
    return d->m_controller && d->m_controller->m_view ? &d->m_controller->m_view->m_itemLock : nullptr;
}

HID ThumbItem::hid() const { return d->m_hid; }
AssetPtr<VersionAsset> ThumbItem::version() const { return d->m_version; }
ThumbController* ThumbItem::thumbController() const { return d->m_controller; }
QRectF ThumbItem::boundingRect() const { return d->m_boundingRect; }

// The grid calls it under its item lock, before the loaders can see the item.
void ThumbItem::setVersion(AssetPtr<VersionAsset> v)
{
    // Old subscriptions are dropped before the members are overwritten; afterwards the pointers
    // needed to remove them would be gone. The master and thumbnail are taken from the version
    // below, so they are released along with it.
    if (!d->m_imageAsset.isNull()) {
        removeAsset(d->m_imageAsset);
        d->m_imageAsset = AssetPtr<ThumbQImageAsset>();
    }
    if (!d->m_version.isNull()) {
        removeAsset(d->m_version);
        if (!d->m_imageMaster.isNull())
            removeAsset(d->m_imageMaster);
        if (!d->m_versionThumb.isNull())
            removeAsset(d->m_versionThumb);
        d->m_version = AssetPtr<VersionAsset>();
    }
    d->m_imageMaster = AssetPtr<ImageMasterAsset>();
    d->m_versionThumb = BaseAssetPtr();
    d->m_version = v;
    // -1 means not known yet, as distinct from 0, which means known but unset. Until
    // processSettings() stores a rotation, paint() shows neither the picture nor the
    // missing-picture cross, and a rating or tag of -1 draws no mark even under the mouse.
    d->m_rotation = d->m_pixmapRotation = d->m_rating = d->m_tag = d->m_label = -1;
    if (!v.isNull()) {
        d->m_imageMaster = v->imageMaster();
        d->m_versionThumb = v->thumb();
        addAsset(v, -1);
        if (!d->m_imageMaster.isNull())
            addAsset(d->m_imageMaster, -1);
        if (!d->m_versionThumb.isNull())
            addAsset(d->m_versionThumb, -1);
        // The file state is read at once only if the master is already valid. Otherwise
        // m_fileExists keeps its former value until assetComplete() or assetChanged() reports on
        // the master.
        if (!d->m_imageMaster.isNull()) {
            AutoUser user;
            user.record(d->m_imageMaster.get());
            startAsset(d->m_imageMaster);
            if (d->m_imageMaster->valid())
                d->m_fileExists = d->m_imageMaster->fileExists();
        }
    }
    d->m_namePixmapDirty = d->m_countPixmapDirty = true;
    update();
}

void ThumbItem::sizeChanged()
{
    // Qt needs this call before the bounding rectangle changes, or the scene's index keeps the old
    // area and leaves stale pixels or misses events.
    prepareGeometryChange();
    d->m_boundingRect = d->m_controller ? d->m_controller->getRect(this, ThumbController::Cell) : QRectF();
    // The name is elided and its font chosen for the current cell width, so a new size makes the
    // cached text wrong.
    d->m_namePixmapDirty = d->m_countPixmapDirty = true;
    update();
}

// Dropping m_pixmap makes the next paint() scale the new image. A null image is accepted and marks
// the picture as missing, which paint() shows as a crossed box once the rotation is known.
void ThumbItem::setImage(QImage image)
{
    d->m_image = image;
    d->m_pixmap = QPixmap();
    d->m_imageMissing = image.isNull();
    if (d->m_controller)
        d->m_controller->updateImageSize(this);
    update();
}

QImage ThumbItem::getImage() const { return d->m_image; }

// True when the picture keeps its width and height as they are: unknown rotation, or an even
// number of quarter turns. The test for -1 is needed because -1 % 2 is -1 in C++, not 0.
bool ThumbItem::isAutoRotate() const
{
    const int r = d->m_rotation;
    return r == -1 || r % 2 == 0;
}

// Gives up the present picture request and starts a new one in a single hold of the grid lock, so
// the loaders don't see the state between. With m_imageAsset cleared, a late notice from the old
// request no longer matches in assetComplete().
void ThumbItem::redoImage()
{
    ItemLockGuard lock(itemLock());
    if (!d->m_imageAsset.isNull()) {
        removeAsset(d->m_imageAsset);
        d->m_imageAsset = AssetPtr<ThumbQImageAsset>();
    }
    startImage(false);
}

double ThumbItem::alpha() const { return d->m_alpha; }
void ThumbItem::setAlpha(double alpha) { d->m_alpha = alpha; }

// Hides QGraphicsItem::setSelected(), which is not virtual. The flag kept here is separate from
// Qt's own selection state, and a call through a QGraphicsItem pointer does not reach it.
void ThumbItem::setSelected(bool selected)
{
    if (d->m_selected == selected)
        return;
    d->m_selected = selected;
    update();
}
bool ThumbItem::isSelected() const { return d->m_selected; }

void ThumbItem::setHot(bool hot)
{
    if (d->m_hot == hot)
        return;
    d->m_hot = hot;
    update();
}
bool ThumbItem::isHot() const { return d->m_hot; }

// Stores a plain pointer without taking ownership and asks for no repaint. The second argument is
// ignored.
void ThumbItem::setStackItem(StackItem* stack, bool) { d->m_stackItem = stack; }
StackItem* ThumbItem::stackItem() const { return d->m_stackItem; }
HID ThumbItem::stackHID() const { return d->m_stackItem ? d->m_stackItem->hid() : HID(); }

// Marks the cached number stale only when it differs, and leaves the repaint to the caller; the
// new count appears at the next paint().
void ThumbItem::setStackCount(unsigned count)
{
    if (d->m_stackCount != count)
        d->m_countPixmapDirty = true;
    d->m_stackCount = count;
}
unsigned ThumbItem::stackCount() const { return d->m_stackCount; }

QString ThumbItem::filename() const
{
    ItemLockGuard lock(itemLock());
    return d->m_filename;
}

// Takes over the marks and rotation from layer 0 of the settings; a null settings object or a
// missing layer changes nothing. Options the layer doesn't mention keep their present values, so a
// partial change can be passed in. One repaint is requested at the end if something relevant was
// present.
void ThumbItem::processSettings(Settings* s)
{
    if (!s)
        return;
    SettingsLayer* layer = s->layerByID(0);
    if (!layer)
        return;
    bool present = false;
    ItemLockGuard lock(itemLock());
    // Removals go first, so an option that is both removed and set ends with the set value.
    if (OptionList* removed = layer->removedOptions) {
        // A removed tag, rating or label becomes 0 rather than -1: it is known to be unset, so
        // paint() may offer its mark while the mouse is over the item.
        for (int id : {OptionId::kTag, OptionId::kRating, OptionId::kLabel})
            if (removed->contains(id, 0)) {
                // The conditional expression below names the member itself, so the assignment goes
                // into whichever of the three matches the id.
                present = true;
                (id == OptionId::kTag ? d->m_tag : id == OptionId::kRating ? d->m_rating : d->m_label) = 0;
            }
        for (int id : {OptionId::kHasSettings, OptionId::kCropon, OptionId::kMetaDirty})
            if (removed->contains(id, 0)) {
                present = true;
                (id == OptionId::kHasSettings ? d->m_hasPencil : id == OptionId::kCropon ? d->m_hasCrop : d->m_metaDirty) = false;
            }
    }
    if (OptionList* o = layer->options) {
        bool found = false;
        if (o->contains(OptionId::kAutorotate, 0)) {
            present = true;
            // The value goes through v so that m_rotation stays as it was when getInt() finds
            // none.
            const int v = o->getInt(OptionId::kAutorotate, 0, found);
            if (found)
                d->m_rotation = v;
        }
        if (o->contains(OptionId::kRating, 0)) {
            present = true;
            d->m_rating = o->getInt(OptionId::kRating, 0, found);
        }
        if (o->contains(OptionId::kLabel, 0)) {
            present = true;
            d->m_label = o->getInt(OptionId::kLabel, 0, found);
        }
        for (int id : {OptionId::kHasSettings, OptionId::kCropon, OptionId::kMetaDirty})
            if (o->contains(id, 0)) {
                present = true;
                (id == OptionId::kHasSettings ? d->m_hasPencil : id == OptionId::kCropon ? d->m_hasCrop : d->m_metaDirty) =
                    o->getBool(id, 0, found);
            }
        if (o->contains(OptionId::kTag, 0)) {
            present = true;
            d->m_tag = o->getInt(OptionId::kTag, 0, found);
        }
    }
    if (present)
        update(boundingRect());
}

// Notices with flag set are ignored. A null settings pointer is dealt with in processSettings().
void ThumbItem::settingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>&, Settings* settings,
                                bool flag)
{
    if (!flag)
        processSettings(settings);
}

void ThumbItem::setDirty(bool dirty)
{
    {
        // The block limits the lock to the write and releases it before the repaint is requested.
        ItemLockGuard lock(itemLock());
        d->m_metaDirty = dirty;
    }
    update();
}

bool ThumbItem::hasPencil() const { return d->m_hasPencil; }
bool ThumbItem::hasCrop() const { return d->m_hasCrop; }
bool ThumbItem::fileExists() const { return d->m_fileExists; }
bool ThumbItem::metaDirty() const { return d->m_metaDirty; }
int ThumbItem::rating() const { return d->m_rating; }
int ThumbItem::tag() const { return d->m_tag; }
int ThumbItem::label() const { return d->m_label; }
int ThumbItem::rotation() const { return d->m_rotation; }
bool ThumbItem::isMaster() const { return d->m_isMaster; }
bool ThumbItem::imageMissing() const { return d->m_imageMissing; }

// Handles the end of a picture request and the loading of the master; other assets, and notices
// that come while no version is set, are ignored.
void ThumbItem::assetComplete(const BaseAssetPtr& asset, int error)
{
    AutoUser user;
    if (!asset.isNull())
        user.record(asset.asset());
    if (d->m_version.isNull())
        return;
    bool isPicture;
    {
        // m_imageAsset is changed under the grid lock, so it is compared under it too. The lock is
        // released before setImage() calls into the controller.
        ItemLockGuard lock(itemLock());
        isPicture = !d->m_imageAsset.isNull() && asset.asset() == d->m_imageAsset.get();
    }
    if (isPicture) {
        AssetPtr<ThumbQImageAsset> picture(static_cast<ThumbQImageAsset*>(asset.asset()));
        // On an error the previous picture stays on show, but the subscription is removed just the
        // same.
        if (error == 0)
            setImage(picture->image());
        removeAsset(asset);
        update();
    } else if (!d->m_imageMaster.isNull() && asset.asset() == d->m_imageMaster.get()) {
        const bool exists = d->m_imageMaster->fileExists();
        if (exists != d->m_fileExists) {
            d->m_fileExists = exists;
            update();
        }
    }
}

// The asset is recognised by its pointer. A changed version can bring a new name, a changed
// thumbnail starts a fresh picture request, and a changed master can mean that the file has
// appeared or gone.
void ThumbItem::assetChanged(const BaseAssetPtr& asset)
{
    if (!d->m_version.isNull() && asset.asset() == d->m_version.get()) {
        const QString name = d->m_version->row().name;
        {
            // The name and its dirty flag change under one lock hold. paint() reads both under the
            // same lock, so it can't take the new name and still keep the pixmap of the old one.
            ItemLockGuard lock(itemLock());
            if (name != d->m_filename) {
                d->m_filename = name;
                d->m_namePixmapDirty = true;
            }
        }
        update();
    } else if (!d->m_versionThumb.isNull() && asset.asset() == d->m_versionThumb.asset()) {
        redoImage();
    } else if (!d->m_imageMaster.isNull() && asset.asset() == d->m_imageMaster.get()) {
        const bool exists = d->m_imageMaster->fileExists();
        if (exists != d->m_fileExists) {
            d->m_fileExists = exists;
            update();
        }
    }
}

// ---- painting ----

void ThumbItem::drawIcon(QPainter* p, const QTransform& scale, int feature, const QRectF& r)
{
    // An empty rectangle means there is nothing to draw for this feature.
    if (r.isNull() || !d->m_controller)
        return;
    // paint() has taken the zoom out of the painter, so the rectangle is scaled by hand. At zoom 2
    // a 16 x 16 rectangle at (10, 5) asks for a 32 x 32 pixmap and draws it at (20, 10), with no
    // resampling.
    const QRectF m = scale.mapRect(r);
    const QPixmap& image = d->m_controller->getPixmap(this, ThumbController::Features(feature),
                                                      QSize(qRound(m.width()), qRound(m.height())));
    p->drawPixmap(int(m.x()), int(m.y()), image);
}

void ThumbItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    ThumbController* c = d->m_controller;
    if (!c)
        return;
    using F = ThumbController::Features;
    // The values the loaders write, read whole.
    int rating, tag, label, rotation;
    bool pencil, crop, isMaster, reference;
    QString filename;
    {
        // The lock covers just this copying. The drawing below works on the locals, so loaders
        // aren't held up by a slow paint.
        ItemLockGuard lock(itemLock());
        rating = d->m_rating;
        tag = d->m_tag;
        label = d->m_label;
        rotation = d->m_rotation;
        pencil = d->m_hasPencil;
        crop = d->m_hasCrop;
        isMaster = d->m_isMaster;
        reference = d->m_masterReference;
        filename = d->m_filename;
        // exchange() reads and clears the flag in one step, so a change flagged later survives
        // until the next paint.
        if (d->m_namePixmapDirty.exchange(false))
            d->m_namePixmap = QPixmap();
    }
    if (d->m_countPixmapDirty) {
        d->m_countPixmap = QPixmap();
        d->m_countPixmapDirty = false;
    }

    painter->save();
    // The zoom is cancelled in the painter while its translation stays, so one unit is one pixel
    // and cached pixmaps are drawn at their own size. `scale` keeps the zoom for mapping the
    // controller's rectangles: at 1.5 a cell 100 wide maps to 150. This relies on a view transform
    // without rotation and with non-zero scale factors.
    const QTransform m = painter->worldTransform();
    const QTransform scale(m.m11(), 0, 0, m.m22(), 0, 0);
    painter->setWorldTransform(QTransform(m).scale(1.0 / m.m11(), 1.0 / m.m22()), false);
    painter->setOpacity(d->m_alpha);

    const QRectF cell = c->getRect(this, F::Cell);
    if (!cell.isNull()) {
        const QRectF mc = scale.mapRect(cell);
        // Labels are limited to 0..5, and each colour has its own frame in three states. Label 3
        // gives 33 normally, 38 under the mouse and 43 when selected; label 7 is treated as 5.
        // Selection wins over hover, with or without a label.
        const int l = std::max(0, std::min(5, label));
        int frame;
        if (l <= 0)
            frame = d->m_selected ? F::CellSelected : d->m_hover ? F::CellHover : F::Cell;
        else
            frame = l + (d->m_selected ? 40 : d->m_hover ? 35 : 30);
        const QPixmap& image = c->getPixmap(this, F(frame), QSize(qRound(mc.width()), qRound(mc.height())));
        painter->drawPixmap(int((mc.width() - image.width()) * 0.5), int((mc.height() - image.height()) * 0.5), image);
    }

    const QRectF picture = c->getRect(this, F::Picture);
    // While the rotation is unknown neither branch runs, so the picture doesn't appear first the
    // wrong way round.
    if (!d->m_image.isNull() && rotation != -1) {
        const QRectF mp = scale.mapRect(picture);
        const int W = int(mp.width()), H = int(mp.height());
        // The smooth scaling is costly, so its result is kept until the target size or rotation
        // changes, or setImage() clears it.
        if (d->m_pixmap.size() != QSize(W, H) || rotation != d->m_pixmapRotation) {
            if ((rotation & 3) == 0) {
                d->m_pixmap = QPixmap::fromImage(d->m_image.scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            } else {
                // Rotation counts quarter turns anticlockwise. For odd turns the image is first
                // scaled to the swapped size: for a 120 x 80 target and rotation 1 it becomes 80 x
                // 120, and the turn makes it 120 x 80.
                const int q = rotation % 4;
                const QImage sized = q == 2 ? d->m_image.scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                            : d->m_image.scaled(H, W, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                d->m_pixmap = QPixmap::fromImage(sized.transformed(QTransform().rotate(q * -90.0), Qt::SmoothTransformation));
            }
            d->m_pixmapRotation = rotation;
        }
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawPixmap(QRect(int((cell.width() - mp.width()) * 0.5), int((cell.height() - mp.height()) * 0.5), W, H),
                            d->m_pixmap);
    } else if (d->m_imageMissing && rotation != -1) {
        // The crossed box is inset by a tenth on each side, so a 100 x 80 picture area gets an 80
        // x 64 box.
        const QRectF r = scale.mapRect(picture.adjusted(picture.width() / 10, picture.height() / 10,
                                                        -picture.width() / 10, -picture.height() / 10));
        QPen pen(Qt::white, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r);
        painter->drawLine(r.topLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomLeft());
    }

    // Feature marks; the flags fill slots from the picture's right edge leftwards.
    int n = 0;
    // updateFlagRect() has to come before getRect(), as it places the flag at position n. A mark
    // that isn't drawn doesn't call this and leaves no gap: with a crop and a label but no tag
    // mark, the crop takes slot 1 and the label slot 2. The order is edit state, tag, label.
    auto slot = [&](int f) {
        ++n;
        c->updateFlagRect(this, F(f), n);
        return c->getRect(this, F(f));
    };
    const bool hover = d->m_hover;
    const int hoverFeature = c->m_hoverFeature;
    if (rating > 0) {
        const QRectF r = scale.mapRect(c->getRect(this, F::RatingNumber));
        if (hover && hoverFeature == F::RatingFeature)
            painter->fillRect(r, QColor("#444444"));
        QFont font;
        font.setWeight(55);
        // QFont refuses a pixel size of zero or less, which a very small zoom would otherwise
        // produce.
        font.setPixelSize(std::max(1, int(r.height() - 2)));
        painter->setFont(font);
        const QRectF t = r.translated(0, -1);
        // The number is drawn in gray with a slight offset and then in white on top, which gives
        // it a shadow.
        painter->setPen(QColor("gray"));
        painter->drawText(t.adjusted(0, 0, 1, 1), Qt::AlignRight | Qt::AlignVCenter, QString::number(rating));
        painter->setPen(QColor("white"));
        painter->drawText(t, Qt::AlignRight | Qt::AlignVCenter, QString::number(rating));
        const QRectF r5 = c->getRect(this, F::RatingFeature);
        if (hover && hoverFeature == F::RatingFeature)
            painter->fillRect(r5, QColor("#444444"));
        const QRectF m5 = scale.mapRect(r5);
        const QPixmap& shadow = c->getPixmap(this, F::RatingFeature, QSize(qRound(m5.width()), qRound(m5.height())));
        painter->drawPixmap(int(m5.x()) + 1, int(m5.y()) + 1, shadow);
        drawIcon(painter, scale, F::RatingNumber, r5);
    } else if (rating == 0 && hover) {
        drawIcon(painter, scale, F::RatingFeature, c->getRect(this, F::RatingFeature));
    }
    // Crop and pencil together have a combined icon, so the edit state takes one slot at most.
    // Whichever icon is chosen uses the EditFlag rectangle.
    const int edit = crop && pencil ? F::SettingCP : crop ? F::SettingC : pencil ? F::EditFlag : 0;
    if (edit) {
        const QRectF r = slot(F::EditFlag);
        drawIcon(painter, scale, edit, r);
    }
    // An unset tag (0) is offered as a mark only under the mouse, 1 is picked and larger values
    // are rejected. At -1 nothing is drawn.
    int tagIcon = 0;
    if (tag == 0)
        tagIcon = hover ? (hoverFeature == F::TagFeature ? F::TagHover : F::TagFeature) : 0;
    else if (tag == 1)
        tagIcon = F::PickedImage;
    else if (tag > 0)
        tagIcon = F::RejectedImage;
    if (tagIcon) {
        const QRectF r = slot(F::TagFeature);
        drawIcon(painter, scale, tagIcon, r);
    }
    // One badge at most, in order of urgency: a missing file hides the master state, a version
    // that isn't the master gets MasterRef, and a master gets its badge unless it is marked as a
    // reference.
    const int badge = !d->m_fileExists ? F::Missing : !isMaster ? F::MasterRef : reference ? 0 : F::MasterBadge;
    if (badge)
        drawIcon(painter, scale, badge, c->getRect(this, F::MasterBadge));
    int labelIcon = 0;
    if (label > 0)
        labelIcon = F::LabelFeature + std::min(label, 5);
    else if (hover)
        labelIcon = label == 0 ? (hoverFeature == F::LabelFeature ? F::LabelHover : F::LabelFeature) : F::LabelFeature + label;
    if (labelIcon) {
        const QRectF r = slot(F::LabelFeature);
        drawIcon(painter, scale, labelIcon, r);
    }

    if (hover || (globals && globals->alwaysDisplayFilename)) {
        const QRectF band = scale.mapRect(c->getRect(this, F::NameBand));
        if (d->m_namePixmap.isNull()) {
            // A painter on a scratch pixmap supplies the default font for pixmaps, from which the
            // name's font is made.
            QPixmap probe(10, 10);
            QPainter probePainter(&probe);
            QFont font = probePainter.font();
            probePainter.end();
            int points = 11;
            // The text size follows the cell width in pixels, from 9 points below 110 to 14 points
            // from 400 up. A cell 201 pixels wide gives k = 200 and stays at 11.
            const int k = int(scale.mapRect(cell).width() - 1);
            points += k < 110 ? -2 : k < 170 ? -1 : k < 250 ? 0 : k < 350 ? 1 : k < 400 ? 2 : 3;
            font.setPointSize(points);
            font.setStyleStrategy(QFont::PreferAntialias);
            const QFontMetrics metrics(font);
            // Eliding in the middle keeps the start of the name and its extension readable.
            const QString text = metrics.elidedText(filename, Qt::ElideMiddle, int(band.width()));
            const QRect b = metrics.boundingRect(text);
            // The extra pixel also keeps the pixmap non-null for an empty name; a null one would
            // be built again at each paint.
            QPixmap pix(b.width() + 1, b.height() + 1);
            pix.fill(Qt::transparent);
            QPainter p(&pix);
            p.setRenderHints(QPainter::TextAntialiasing | QPainter::Antialiasing);
            p.setFont(font);
            QColor shadow = QColor(20, 20, 20);
            if (globals && globals->style)
                shadow = globals->style->palette().color(QPalette::Active, QPalette::Base).darker(200);
            p.setPen(shadow);
            // Text is placed by its baseline, and b.y() is normally negative, so subtracting the
            // origin of b moves the text into the pixmap. The dark copies one pixel up-left and
            // one down-right give the white text an outline that stays readable on bright
            // pictures.
            p.drawText(QPoint(-b.x() - 1, -b.y() - 1), text);
            p.drawText(QPoint(1 - b.x(), 1 - b.y()), text);
            p.setPen(Qt::white);
            p.drawText(QPoint(-b.x(), -b.y()), text);
            p.end();
            d->m_namePixmap = pix;
        }
        const QRectF mp = scale.mapRect(picture);
        painter->drawPixmap(int(band.center().x() - mp.width() / 2), int(band.center().y() - d->m_namePixmap.height() / 2),
                            d->m_namePixmap);
    }

    // A count of 0 draws no number. The pixmap is built on first use and again after
    // setStackCount() or setVersion() has marked it stale.
    if (d->m_stackCount != 0) {
        const QRectF r = scale.mapRect(c->getRect(this, F::StackCount));
        if (d->m_countPixmap.isNull()) {
            QFont font;
            font.setPointSize(10);
            font.setStyleStrategy(QFont::PreferAntialias);
            const QString text = QString::number(d->m_stackCount);
            const QRect b = QFontMetrics(font).boundingRect(text);
            QPixmap pix(b.width() + 5, b.height() + 1);
            pix.fill(Qt::transparent);
            QPainter p(&pix);
            p.setRenderHints(QPainter::TextAntialiasing | QPainter::Antialiasing);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QPoint(2 - b.x(), 2 - b.y()), text);
            p.end();
            d->m_countPixmap = pix;
        }
        painter->drawPixmap(int(r.x()), int(r.y()), d->m_countPixmap);
    }
    // Gives back the zoom, opacity, font and pens changed above, so later items are not affected.
    painter->restore();
}

// ---- hover ----

void ThumbItem::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    d->m_hover = true;
    if (d->m_stackItem)
        d->m_stackItem->setHover(true);
    update();
}

void ThumbItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    d->m_hover = false;
    // The hovered feature is held by the controller for the whole grid, so it is cleared here, or
    // the next item entered would start with it.
    if (d->m_controller)
        d->m_controller->m_hoverFeature = 0;
    if (d->m_stackItem)
        d->m_stackItem->setHover(false);
    update();
}

// Maps a point on the thumbnail back to the unrotated full image. pw and ph must be above 2, since
// two pixels are taken off each as a margin and the rest is divided by. Example: rotation 1, pw
// 82, ph 122, image 6000 x 4000, and a point 40 right and 30 down of the corner give x = 6000 - 30
// * 6000 / 120 = 4500 and y = 40 * 4000 / 80 = 2000. Values other than 1 to 3, -1 included, count
// as unrotated.
QPoint ThumbItem::imagePoint(QPointF pos, QRectF r, int pw, int ph, int SW, int SH, int rotation)
{
    const int left = int(r.x() + 1 + (r.width() - pw) * 0.5);
    const int top = int(r.y() + r.height() - ph - 2);
    const int dx = int(pos.x() - left), dy = int(pos.y() - top);
    const int w = pw - 2, h = ph - 2;
    // Multiplying before dividing keeps the integer arithmetic precise; dx / w first would be 0
    // nearly everywhere.
    switch (rotation) {
    case 1:
        return QPoint(SW - dy * SW / h, dx * SH / w);
    case 2:
        return QPoint(SW - dx * SW / w, SH - dy * SH / h);
    case 3:
        return QPoint(dy * SW / h, SH - dx * SH / w);
    default:
        return QPoint(dx * SW / w, dy * SH / h);
    }
}

// Finds the feature under the mouse for paint() to highlight, then reports the matching image
// point to the Commander. Outside the picture, or without a version, no point is sent.
void ThumbItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    ThumbController* c = d->m_controller;
    if (!c)
        return;
    const int before = c->m_hoverFeature;
    c->m_hoverFeature = 0;
    const QPointF pos = event->pos();
    if (!c->getRect(this, ThumbController::Picture).contains(pos) || d->m_version.isNull())
        return;
    for (ThumbController::Features f : {ThumbController::RatingFeature, ThumbController::TagFeature,
                                        ThumbController::LabelFeature}) {
        const QRectF r = c->getRect(this, f);
        if (!r.contains(pos))
            continue;
        c->m_hoverFeature = f;
        // The rating reacts to the mere hover. The view is given a made-up mouse event whose
        // screen position is moved to the centre of the rating rectangle, so it doesn't depend on
        // where the mouse came in.
        if (f == ThumbController::RatingFeature && c->m_view) {
            QGraphicsSceneMouseEvent made(QEvent::None);
            made.setScreenPos(event->screenPos() + (r.center().toPoint() - pos.toPoint()));
            made.setModifiers(event->modifiers());
            c->m_view->thumbFeatureSelected(d->m_hid, f, &made);
        }
    }
    if (c->m_hoverFeature != before)
        update();
    AutoUser user;
    d->m_version->waitBlock(user);
    AssetPtr<TileStack> stack = d->m_version->tileStack(0);
    if (stack.isNull())
        return;
    const QSize S = stack->size();
    const int pw = d->m_pixmap.width(), ph = d->m_pixmap.height();
    // Guards the divisions in imagePoint(). It also ends the work here before the first paint,
    // when m_pixmap is still null and its width is 0.
    if (pw - 2 <= 0 || ph - 2 <= 0)
        return;
    const QPoint p = imagePoint(pos, c->getRect(this, ThumbController::Picture), pw, ph, S.width(), S.height(),
                                d->m_rotation);
    Commander::instance()->sendMouseHover(d->m_version->row().id, QPointF(p));
}

// ---- mouse ----

void ThumbItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::RightButton && d->m_controller) {
        bool consumed = false;
        // A press on a clickable feature goes to the view. The answer is kept in m_pressConsumed,
        // which stops the release from activating the thumbnail as well.
        for (ThumbController::Features f : qAsConst(d->m_controller->m_clickFeatures))
            if (d->m_controller->getRect(this, f).contains(event->pos()) && d->m_controller->m_view)
                consumed = d->m_controller->m_view->thumbFeatureSelected(d->m_hid, f, event);
        d->m_pressConsumed = consumed;
    }
    if (event->button() == Qt::LeftButton)
        d->m_pressPos = event->pos();
    // Accepting makes the item the scene's mouse grabber, so the following move and release events
    // come here.
    event->accept();
}

void ThumbItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    // Small jitters during a click don't start a drag. The distance is the sum of both axes, so a
    // move of (6, 4) counts as 10.
    if ((event->pos() - d->m_pressPos).toPoint().manhattanLength() >= QApplication::startDragDistance())
        startDrag();
}

void ThumbItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    ThumbView* view = d->m_controller ? d->m_controller->m_view : nullptr;
    bool imageOnly = false;
    // Qt sends press, release, double click, release. The first release activates the thumbnail;
    // the second finds m_doubleClicked set and, if the selection has visible records after the
    // activation, goes on to image-only mode.
    if (event->button() != Qt::RightButton) {
        if (!d->m_pressConsumed && view) {
            view->activateThumb(d->m_hid, event->modifiers());
            imageOnly = d->m_doubleClicked && !view->m_selection.visibleRecords().isEmpty();
        }
        event->accept();
    }
    // Both flags belong to one click and are cleared before the main window is called, so they
    // can't carry over to the next one.
    d->m_pressConsumed = false;
    d->m_doubleClicked = false;
    if (imageOnly && globals && globals->mainWindow) {
        globals->mainWindow->setImageOnlyMode();
        if (QAction* fit = globals->mainWindow->action(DorrinMainWindow::ACT_TOGGLE_FIT)) {
            fit->trigger();
            fit->trigger();
        }
    }
}

void ThumbItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    d->m_doubleClicked = false;
    if (event->button() != Qt::LeftButton || !d->m_controller)
        return;
    // Two quick clicks on a feature, such as the rating, are meant for that feature and don't
    // count as a double click on the picture.
    for (ThumbController::Features f : qAsConst(d->m_controller->m_clickFeatures))
        if (d->m_controller->getRect(this, f).contains(event->pos()))
            return;
    d->m_doubleClicked = true;
}

// The thumbnail is activated first, without modifiers, so the menu's commands find it active.
// exec() blocks until the menu closes; then the context ids set by setupMenu() are cleared.
void ThumbItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    ThumbView* view = d->m_controller ? d->m_controller->m_view : nullptr;
    if (!d->m_pressConsumed && view)
        view->activateThumb(d->m_hid, Qt::NoModifier);
    d->m_pressConsumed = false;
    QMenu menu;
    setupMenu(menu);
    menu.exec(event->screenPos());
    if (!d->m_version.isNull() && view) {
        view->m_contextVersion = DbID();
        view->m_contextHid = HID();
    }
}

void ThumbItem::setupMenu(QMenu& menu)
{
    ThumbView* view = d->m_controller ? d->m_controller->m_view : nullptr;
    if (!view)
        return;
    // The context ids are set before the view fills the menu, so they are in place while it is
    // built and while it is open.
    if (!d->m_version.isNull()) {
        view->m_contextVersion = d->m_version->row().id;
        view->m_contextHid = d->m_hid;
    }
    view->setupVItemMenu(menu);
    view->setupMenu(menu);
    if (d->m_hid.db == DbManager::s_tmpDb && globals && globals->mainWindow) {
        QAction* quick = globals->mainWindow->action(93);
        QAction* full = globals->mainWindow->action(92);
        // The two extra entries for the temporary database are added as a pair or not at all. The
        // menu doesn't take ownership of these actions; they stay with the main window when it is
        // destroyed.
        if (quick && full) {
            menu.addSeparator();
            menu.addAction(quick);
            menu.addAction(full);
        }
    }
}

QPixmap ThumbItem::dragPixmap(const QPixmap& picture, int count, const QFont& baseFont)
{
    // Painting on this copy detaches it from the caller's pixmap, so m_pixmap gets no badge. A
    // null picture is returned as it is, since a painter can't work on it.
    QPixmap image = picture;
    if (image.isNull())
        return image;
    if (count > 1) {
        QPainter p(&image);
        QFont font = baseFont;
        // The badge grows with the picture: at 120 pixels wide its digits are 20 pixels high.
        font.setPixelSize(std::max(1, image.width() / 6));
        p.setFont(font);
        const QString text = QString::number(count);
        QRect r = p.boundingRect(QRectF(), text).toRect();
        r.moveBottomRight(QPoint(image.width() - 5, image.height() - 5));
        // Three fills, each one pixel smaller on every side, make a light rim, a black line and
        // the dark ground for the number.
        r.adjust(-2, -2, 2, 2);
        p.fillRect(r, Qt::lightGray);
        r.adjust(1, 1, -1, -1);
        p.fillRect(r, Qt::black);
        r.adjust(1, 1, -1, -1);
        p.fillRect(r, Qt::darkGray);
        p.setPen(Qt::black);
        p.drawText(r.translated(1, 0), 0, text);
        p.setPen(Qt::white);
        p.drawText(r, 0, text);
    }
    // An image without an 8-bit alpha format is read by its gray level, so 192 of 255 makes the
    // drag picture about three quarters opaque.
    QImage withAlpha = image.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage grey(withAlpha.size(), QImage::Format_RGB32);
    grey.fill(qRgb(192, 192, 192));
    withAlpha.setAlphaChannel(grey);
    return QPixmap::fromImage(withAlpha);
}

void ThumbItem::startDrag()
{
    ThumbView* view = d->m_controller ? d->m_controller->m_view : nullptr;
    if (!view)
        return;
    // Must be on the heap: Qt deletes the drag object itself once the drag is over.
    auto* drag = new QDrag(view);
    const int n = view->m_selection.visibleRecords().size();
    const QFont font = globals && globals->mainWindow ? globals->mainWindow->font() : QApplication::font();
    drag->setPixmap(dragPixmap(d->m_pixmap, n, font));
    // The negative hot spot puts the picture 12 pixels right of and below the cursor, leaving the
    // drop target visible.
    drag->setHotSpot(QPoint(-12, -12));
    const DbID versionId = d->m_version.isNull() ? DbID() : d->m_version->row().id;
    bool selected = false;
    for (const SelectionRecord& r : view->m_selection.selectedRecords())
        if (r.hid == d->m_hid)
            selected = true;
    SelectionMime* mime = nullptr;
    // Dragging a selected thumbnail takes the whole selection along. Otherwise a list with just
    // this item is built, and the view's selection stays unchanged.
    if (selected && !view->m_selection.visibleRecords().isEmpty()) {
        mime = new SelectionMime(view->m_selection);
    } else {
        SelectionList one;
        one.beginChange();
        one.addItem(SelectionRecord(d->m_hid, DbID(), versionId));
        if (!selected)
            one.setVisible(d->m_hid, true);
        one.endChange();
        mime = new SelectionMime(one);
    }
    // The drag takes ownership of the mime object. exec() then runs until the drop or cancel.
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction | Qt::MoveAction);
}

QVariant ThumbItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSelectedChange)
        qDebug() << "ItemSelectedChange";
    return QGraphicsItem::itemChange(change, value);
}
