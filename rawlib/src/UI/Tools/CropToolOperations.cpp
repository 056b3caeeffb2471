// The crop panel's operations: each builds a bare option list of what it changes and sends it
// as one undoable change. Also the largest crop that fits the straightened image.
#include "UI/Tools/CropToolWidget.h"

#include "Commands/Commander.h"
#include "UI/Tools/Line.h"
#include "Options/OptionList.h"
#include "Settings/SettingsAsset.h"
#include "Pipe/TileStack.h"
#include "UI/Tools/ToolAssets.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QPolygonF>
#include <QSignalBlocker>

#include <cmath>

using namespace ToolAssets;

namespace {
OptionList* newList(bool hasSettings)
{
    auto* list = new OptionList(true);
    markChanged(list, hasSettings);
    return list;
}

void setSticky(OptionList* list)
{
    for (int id : {kStickyDpi, kStickyX, kStickyY})
        list->setDouble(id, 0, -1.0, false);
}

QString undo(const char* text) { return QObject::tr(text); }
} // namespace

// Sends the current size, resolution and preset along with the switch, so the change carries a
// complete crop.
void CropToolWidget::enableCrop(bool enable)
{
    OptionList* list = newList(false);
    list->setBool(kCropOn, 0, enable, false);
    list->setDouble(kCropWidth, 0, m_crop.width, false);
    list->setDouble(kCropHeight, 0, m_crop.height, false);
    list->setDouble(kCropDpi, 0, double(m_crop.dpi), false);
    setSticky(list);
    list->setString(kCropMenuItem, 0, m_crop.toString(), false);
    list->setInt(kCropStyle, 0, m_crop.isAspect ? 0 : 1, false);
    sendSettingsChange(list, undo("Enable/Disable Crop"));
}

void CropToolWidget::setLockAspect(bool lock)
{
    OptionList* list = newList(false);
    list->setBool(kCropLocked, 0, lock, false);
    // Unlocking an aspect crop turns it into a pixel crop of the same extent: 3 by 2 at dpi 400
    // becomes 1200 by 800 at dpi 1. The preset no longer describes it, so the menu item goes to
    // "Custom". In the other cases only the lock flag changes.
    if (m_crop.isAspect && !lock) {
        list->setDouble(kCropWidth, 0, double(float(m_crop.width * m_crop.dpi)), false);
        list->setDouble(kCropHeight, 0, double(float(m_crop.height * m_crop.dpi)), false);
        list->setDouble(kCropDpi, 0, 1.0, false);
        setSticky(list);
        list->setInt(kCropStyle, 0, 1, false);
        list->setString(kCropMenuItem, 0, customCropText(), false);
    }
    sendSettingsChange(list, undo("Lock/Unlock Aspect"));
}

// Index 1 means pixels and 0 means aspect; other values, or the unit already in use, return before
// a list is created.
void CropToolWidget::unitsChanged(int index)
{
    const float w = float(m_crop.width), h = float(m_crop.height), d = m_crop.dpi;
    const bool K = croplockaspect_button->isChecked();
    OptionList* list = nullptr;
    if (index == 1) {
        if (!m_crop.isAspect)
            return;
        // Remembered so that a later switch back restores 3 by 2 instead of 1200 by 800.
        m_lastAspect = QSizeF(w, h);
        m_lastDpi = d;
        list = newList(false);
        list->setDouble(kCropWidth, 0, double(w * d), false);
        list->setDouble(kCropHeight, 0, double(h * d), false);
        list->setDouble(kCropDpi, 0, 1.0, false);
        list->setInt(kCropStyle, 0, 1, false);
        list->setBool(kCropLocked, 0, K, false);
    } else if (index == 0) {
        if (m_crop.isAspect)
            return;
        list = newList(false);
        // With no usable ratio, such as the -1 by -1 left by an unlocked edit, the pixels are
        // divided by the last resolution: 1200 by 900 at 300 becomes 4 by 3, the same extent. A
        // remembered side below 1 also comes here.
        if (m_lastAspect.height() < 1 || m_lastAspect.width() < 1) {
            const float d2 = m_lastDpi;
            list->setDouble(kCropWidth, 0, double(w / d2), false);
            list->setDouble(kCropHeight, 0, double(h / d2), false);
            list->setDouble(kCropDpi, 0, double(d2), false);
            m_lastAspect = QSizeF(w / d2, h / d2);
        } else {
            const double W0 = m_lastAspect.width(), H0 = m_lastAspect.height();
            list->setDouble(kCropWidth, 0, W0, false);
            list->setDouble(kCropHeight, 0, H0, false);
            // The smaller scale keeps the crop within its pixel size: 1200 by 700 going back to 3
            // by 2 gives min(400, 350), so 1050 by 700.
            list->setDouble(kCropDpi, 0, double(std::min(float(w / W0), float(h / H0))), false);
        }
        list->setInt(kCropStyle, 0, 0, false);
        list->setBool(kCropLocked, 0, true, false);
    } else {
        return;
    }
    setSticky(list);
    sendSettingsChange(list, undo("Adjust Crop Units"));
}

// The remembered ratio is turned too, otherwise a later switch to aspect units would bring back
// the old orientation. The resolution stays, as it applies to both sides alike.
void CropToolWidget::swapDimensions()
{
    CropSettings s = m_crop;
    std::swap(s.width, s.height);
    OptionList* list = newList(false);
    list->setDouble(kCropWidth, 0, double(float(m_crop.height)), false);
    list->setDouble(kCropHeight, 0, double(float(m_crop.width)), false);
    list->setString(kCropMenuItem, 0, s.toString(), false);
    m_lastAspect = QSizeF(m_lastAspect.height(), double(float(m_lastAspect.width())));
    sendSettingsChange(list, undo("Swap Crop Dimensions"));
}

// The height follows only for a locked pixel crop: with a ratio of 3 to 2, a width of 900 gives a
// height of 600. A locked aspect crop keeps its height, and the new pair becomes the remembered
// ratio.
void CropToolWidget::setWidth()
{
    const float nw = float(cropwidth_edit->value()), oh = float(m_crop.height);
    // A side of 0 or less, as in -1 by -1, means that no ratio is remembered; the current crop's
    // own ratio is used then.
    const bool remembered = m_lastAspect.width() > 0 && m_lastAspect.height() > 0;
    const double rw = remembered ? m_lastAspect.width() : m_crop.width;
    const double rh = remembered ? m_lastAspect.height() : m_crop.height;
    OptionList* list = newList(true);
    float nh = oh;
    if (croplockaspect_button->isChecked()) {
        // Guards the division below, as a new crop may still have zero sides.
        if (float(rw) == 0 || float(rh) == 0) {
            nh = oh;
        } else if (m_crop.isAspect) {
            nh = oh;
            m_lastAspect = QSizeF(nw, oh);
        } else {
            nh = float(rh / rw) * nw;
        }
    } else {
        // A free edit no longer matches its preset, so the menu item is renamed and the old ratio
        // forgotten.
        CropSettings custom = m_crop;
        custom.name = tr("Custom");
        custom.width = nw;
        list->setString(kCropMenuItem, 0, custom.toString(), false);
        m_lastAspect = QSizeF(-1, -1);
    }
    list->setDouble(kCropWidth, 0, double(nw), false);
    list->setDouble(kCropHeight, 0, double(nh), false);
    sendSettingsChange(list, undo("Set crop width"));
}

// Mirrors setWidth: at 3 to 2, a height of 600 gives a locked pixel crop a width of 900. A locked
// crop whose ratio has a zero side is handled here like an unlocked one.
void CropToolWidget::setHeight()
{
    const float nh = float(cropheight_edit->value()), ow = float(m_crop.width);
    const bool remembered = m_lastAspect.width() > 0 && m_lastAspect.height() > 0;
    const double rw = remembered ? m_lastAspect.width() : m_crop.width;
    const double rh = remembered ? m_lastAspect.height() : m_crop.height;
    OptionList* list = newList(true);
    float nw = ow;
    if (croplockaspect_button->isChecked() && float(rw) != 0 && float(rh) != 0) {
        if (m_crop.isAspect) {
            nw = ow;
            m_lastAspect = QSizeF(ow, nh);
        } else {
            nw = float(rw / rh) * nh;
        }
    } else {
        CropSettings custom = m_crop;
        custom.name = tr("Custom");
        custom.width = ow;
        custom.height = nh;
        list->setString(kCropMenuItem, 0, custom.toString(), false);
        m_lastAspect = QSizeF(-1, -1);
    }
    list->setDouble(kCropWidth, 0, double(nw), false);
    list->setDouble(kCropHeight, 0, double(nh), false);
    sendSettingsChange(list, undo("Set crop height"));
}

void CropToolWidget::selectSize(int i)
{
    CropSettings R;
    R.fromString(croppresets_combo->itemData(i).toString());
    // Catches the "Custom" entry, whose sizes are 0, and also item data that doesn't parse, since
    // R then keeps its default zeros. Such a choice only releases the lock and sends nothing.
    if (!(R.width > 0) || !(R.height > 0)) {
        croplockaspect_button->setChecked(false);
        return;
    }
    const float m = calcMaxCropDPI(R);
    // A negative result means the scale couldn't be calculated. An aspect preset can't go on
    // without it, because its resolution comes from the image; a pixel preset has its size
    // already.
    if (m < 0) {
        if (R.isAspect) {
            qDebug("Calculating max dpi failed");
            Commander::instance()->showMessage(
                QStringLiteral("Select size couldn't calculate the dpi. Do you have an image selected?"), 5, true);
            return;
        }
        // With no ratio remembered, a later switch to aspect units divides the pixels by this 300.
        m_lastAspect = QSizeF(-1, -1);
        m_lastDpi = 300;
    } else if (R.isAspect) {
        m_lastAspect = QSizeF(R.width, R.height);
        // Replaces the resolution stored in the preset by the largest that fits: 3 by 2 on an
        // unrotated 3000 by 2000 image gives 1000. It must happen before R.toString() below, so
        // that the menu item carries it too.
        R.dpi = m;
    } else {
        m_lastAspect = QSizeF(-1, -1);
        m_lastDpi = 300;
    }
    OptionList* list = newList(true);
    list->setDouble(kCropWidth, 0, R.width, false);
    list->setDouble(kCropHeight, 0, R.height, false);
    list->setDouble(kCropDpi, 0, double(R.dpi), false);
    setSticky(list);
    list->setString(kCropMenuItem, 0, R.toString(), false);
    list->setInt(kCropStyle, 0, R.isAspect ? 0 : 1, false);
    list->setDouble(kCropTop, 0, -1.0, false);
    list->setDouble(kCropLeft, 0, -1.0, false);
    croplockaspect_button->setChecked(true);
    sendSettingsChange(list, undo("Select crop size"));
}

// Makes the crop as large as the straightened image allows. A locked crop keeps its ratio; an
// unlocked one takes the ratio of the whole image.
void CropToolWidget::fitCrop()
{
    if (m_version.isNull()) {
        qDebug("No version for fitCrop()");
        return;
    }
    CropSettings s = m_crop;
    s.name = QStringLiteral("Fitted Crop");
    double W, H;
    if (croplockaspect_button->isChecked()) {
        W = s.width;
        H = s.height;
    } else {
        W = m_imageSize.width();
        H = m_imageSize.height();
        s.width = W;
        s.height = H;
    }
    // Before the image size is known (-1, -1) there is nothing to fit to.
    const float m = W > 0 && H > 0 && m_imageSize.width() > 0 && m_imageSize.height() > 0 ? calcMaxCropDPI(s) : -1;
    if (m < 0) {
        qDebug("Calculation of max dpi failed");
        Commander::instance()->showMessage(QStringLiteral("Fit crop couldn't calculate the size."), 5, true);
        return;
    }
    OptionList* list = newList(true);
    double p;
    if (s.isAspect) {
        s.dpi = m;
        m_lastAspect = QSizeF(W, H);
        // The share of the image that the crop's longer side covers: 3 by 2 at m = 900 on a 3000
        // by 2000 image gives 2700 / 3000 = 0.9.
        p = W > H ? m * W / m_imageSize.width() : H * m / m_imageSize.height();
        list->setDouble(kCropWidth, 0, W, false);
        list->setDouble(kCropHeight, 0, H, false);
        list->setDouble(kCropDpi, 0, double(m), false);
    } else {
        // A pixel crop has no resolution to hold the scale, so its sizes are multiplied instead:
        // 600 by 400 on an unrotated 3000 by 2000 image has m = 5 and becomes 3000 by 2000.
        s.style = 1;
        s.dpi = 1;
        s.width = W * m;
        s.height = H * m;
        p = 1;
        list->setDouble(kCropWidth, 0, s.width, false);
        list->setDouble(kCropHeight, 0, s.height, false);
        list->setDouble(kCropDpi, 0, 1.0, false);
    }
    list->setDouble(kCropTop, 0, -1.0, false);
    list->setDouble(kCropLeft, 0, -1.0, false);
    setSticky(list);
    list->setDouble(kCropPercent, 0, p, false);
    list->setInt(kCropStyle, 0, s.isAspect ? 0 : 1, false);
    // Fitting also turns the crop on, whatever its state was.
    list->setBool(kCropOn, 0, true, false);
    list->setString(kCropMenuItem, 0, s.toString(), false);
    sendSettingsChange(list, undo("Fit Crop"));
}

// Returns the factor by which width by height can grow while centred in the rotated image, or -1
// for a zero side or an empty image. For 3 by 2 in an unrotated 3000 by 2000 image, the nearest
// crossing is about 1802.8 from the centre and the half diagonal is about 1.8028, giving 1000.
float CropToolWidget::maxCropScale(double degrees, QSizeF size, double width, double height)
{
    if (width == 0 || height == 0 || size.isEmpty())
        return -1;
    const double a = degrees * M_PI / 180.0;
    const double Wi = size.width(), Hi = size.height();
    QPolygonF corners;
    for (const QPointF& p : {QPointF(0, 0), QPointF(Wi, 0), QPointF(Wi, Hi), QPointF(0, Hi)})
        corners << QPointF(p.x() * std::cos(a) - p.y() * std::sin(a), p.x() * std::sin(a) + p.y() * std::cos(a));
    const QRectF box = corners.boundingRect();
    // Rotating about the origin can make coordinates negative; after this shift the middle of the
    // box is also the centre of the image.
    corners.translate(-box.topLeft());
    const QPointF c(box.width() / 2, box.height() / 2);
    const double r = width / height;
    // The crop's corners lie on these two lines, with slopes of plus and minus 2/3 for 3 by 2.
    // Both are needed because a rotated image meets them at different distances, and the nearer
    // crossing sets the limit.
    const Line diagonals[2] = {Line(c, 1.0 / r), Line(c, -1.0 / r)};
    double d = 2147483647.0;
    for (const Line& diagonal : diagonals)
        for (int i = 0; i < 4; ++i) {
            const QPointF p = diagonal.intersection(Line(corners.at(i), corners.at((i + 1) % 4)));
            const double distance = std::hypot(p.x() - c.x(), p.y() - c.y());
            if (distance < d)  // false for the non-finite point of parallel lines
                d = distance;
        }
    // Half a diagonal divided by half a diagonal, hence the 2.0.
    return float(d / (std::sqrt(width * width + height * height) / 2.0));
}

// Uses only the width and height of s; its dpi plays no part. Returns -1 without a version or a
// tile stack, which callers must test before using the result.
float CropToolWidget::calcMaxCropDPI(const CropSettings& s)
{
    if (m_version.isNull())
        return -1;
    waitFor(m_version.get());
    AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
    waitFor(sa.get());
    double angle = 0;
    {
        // The lock covers only the reading of the angle and is released before the tile stack is
        // requested.
        QMutexLocker lock(sa->dataLock());
        angle = number(mainOptions(&sa->settings), kRotateAngle);
    }
    const int step = stepOf(QStringLiteral("SpatialDistortion"));
    AssetPtr<TileStack> stack = m_version->tileStack(0);
    if (stack.isNull() || step < 1)
        return -1;
    // The size is that of the step just before "SpatialDistortion", so a step below 1 has been
    // turned away above.
    return maxCropScale(angle, QSizeF(stack->sizeAt(step - 1)), s.width, s.height);
}
