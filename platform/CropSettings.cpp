/*
 * Holds a crop as fractions of the image, with an angle and two mirror flags, and turns it into
 * pixel sizes and rectangles. The constructor rewrites a record from mirror-first into crop, turn,
 * mirror order, and the geometry methods rely on that order. Methods that count quarter turns go
 * through getNumber90Rotations(), which also rewrites the stored angle, so they are not const.
 */
#include "CropSettings.h"

#include <cmath>
#include <utility>

namespace lmvplatform {

CropSettings::CropSettings(const LMVCropSettings* record)
{
    if (!record)
        return;
    m_flipX = record->bFlipX;
    m_flipY = record->bFlipY;
    m_alpha = record->crop_alpha;
    m_centerX = record->crop_center_x;
    m_centerY = record->crop_center_y;
    m_w = record->crop_w;
    m_h = record->crop_h;

    // Mirroring reverses the sense of a turn: a quarter turn under one mirror becomes the
    // opposite quarter turn once the mirror is applied after it.
    const int turns = getNumber90Rotations();
    // Adding half a turn swaps 90 and 270: 270 becomes 450 and then 90. With both mirrors set the
    // two reversals cancel.
    if ((turns % 2) == 1 && m_flipX != m_flipY) {
        m_alpha += 180.0f;
        if (m_alpha > 360.0f)
            m_alpha -= 360.0f;
    }
    // The record's centre lies on the mirrored image; here it refers to the unmirrored source, so
    // 0.3 becomes 0.7.
    if (m_flipX)
        m_centerX = 1.0f - m_centerX;
    if (m_flipY)
        m_centerY = 1.0f - m_centerY;
}

std::unique_ptr<CropSettings> CropSettings::initWithLMVCropSettings(const LMVCropSettings* record)
{
    return std::make_unique<CropSettings>(record);
}

std::unique_ptr<CropSettings> CropSettings::initWithCropSettings(const CropSettings& other)
{
    return std::make_unique<CropSettings>(other);
}

// -90 is stored as 270 and gives 3, while 720 is stored as 360 and gives 4. Part turns are cut
// off, so 100 gives 1.
int CropSettings::getNumber90Rotations()
{
    // A non-finite angle has no quarter turns; fmod keeps huge angles from looping forever.
    if (!std::isfinite(m_alpha)) {
        m_alpha = 0.0f;
        return 0;
    }
    if (m_alpha < 0.0f) {
        m_alpha = std::fmod(m_alpha, 360.0f);
        if (m_alpha < 0.0f)
            m_alpha += 360.0f;
        if (m_alpha == 0.0f)
            m_alpha = 0.0f;  // no negative zero
    } else if (m_alpha > 360.0f) {
        m_alpha = std::fmod(m_alpha, 360.0f);
        if (m_alpha == 0.0f)
            m_alpha = 360.0f;
    }
    return static_cast<int>(m_alpha / 90.0f);
}

bool CropSettings::isFullCrop() const
{
    return m_centerX == 0.5f && m_centerY == 0.5f && m_w == 1.0f && m_h == 1.0f;
}

bool CropSettings::needCropRotate()
{
    return !(isFullCrop() && getNumber90Rotations() == 0 && !m_flipX && !m_flipY);
}

QSizeF CropSettings::getCropRotateSizeForImageSize(double width, double height)
{
    const double w = m_w * width, h = m_h * height;
    if (getNumber90Rotations() % 2 == 1)
        return QSizeF(h, w);
    return QSizeF(w, h);
}

QRectF CropSettings::getCropRectInImageSize(double width, double height) const
{
    const float left = m_centerX - m_w / 2.0f;
    const float top = m_centerY - m_h / 2.0f;
    return QRectF(double(left) * width, double(top) * height, double(m_w) * width,
                  double(m_h) * height);
}

// Like getCropRectInImageSize(), but with y measured from the bottom edge. At height 100, centre y
// 0.3 and m_h 0.2, that one gives y 20 and this one 100 - 20 - 20 = 60.
QRectF CropSettings::getRectInImageSize(double width, double height) const
{
    const float left = m_centerX - m_w / 2.0f;
    const float top = m_centerY - m_h / 2.0f;
    const double h = double(m_h) * height;
    return QRectF(double(left) * width, height - h - double(top) * height, double(m_w) * width, h);
}

// Turns first and mirrors last, in unit coordinates. At 90 degrees without mirrors, (1, 0.5) goes
// to (0.5, 1).
QPointF CropSettings::flipRotateAroundUnitCenter(QPointF p) const
{
    const double x = p.x() - 0.5, y = p.y() - 0.5;
    const double a = double(m_alpha) * M_PI / 180.0;
    double rx = x * std::cos(a) - y * std::sin(a);
    double ry = x * std::sin(a) + y * std::cos(a);
    if (m_flipY)
        ry = -ry;
    if (m_flipX)
        rx = -rx;
    return QPointF(rx + 0.5, ry + 0.5);
}

// Only the size of `rect` is used, so the result is relative to its top left corner.
QRectF CropSettings::getRectInRotatedImageRect(const QRectF& rect)
{
    const QPointF c = flipRotateAroundUnitCenter(QPointF(m_centerX, m_centerY));
    double w = m_w, h = m_h;
    if (getNumber90Rotations() % 2 == 1)
        std::swap(w, h);
    return QRectF((c.x() - w / 2) * rect.width(), (c.y() - h / 2) * rect.height(),
                  w * rect.width(), h * rect.height());
}

QRectF CropSettings::getRectRotatedAround(QRectF r, QPointF p)
{
    for (int i = getNumber90Rotations(); i > 0; --i)
        r = QRectF(p.x() + r.y() - p.y(), p.y() - (r.x() + r.width() - p.x()), r.height(), r.width());
    return r;
}

// Undoes getRectRotatedAround() for the same pivot. About (0, 0), one turn there takes a 3 by 4
// rectangle at (1, 2) to a 4 by 3 one at (2, -4), and one turn here brings it back.
QRectF CropSettings::getRectRotatedBackAround(QRectF r, QPointF p)
{
    for (int i = getNumber90Rotations(); i > 0; --i)
        r = QRectF(p.x() - (r.y() + r.height() - p.y()), p.y() + r.x() - p.x(), r.height(), r.width());
    return r;
}

std::unique_ptr<CropSettings> CropSettings::getCropSettingsForEXIFOrientation(
    int orientation, const CropSettings* crop, QSizeF /*imageSize*/)
{
    if (!crop)
        return nullptr;
    auto out = std::make_unique<CropSettings>(*crop);
    // For orientation 6 a centre of (0.2, 0.3) becomes (0.3, 0.8) and the sides swap. Orientation
    // 1 and unknown values return an unchanged copy.
    const float cx = crop->m_centerX, cy = crop->m_centerY, w = crop->m_w, h = crop->m_h;
    auto set = [&](float x, float y, float width, float height) {
        out->m_centerX = x;
        out->m_centerY = y;
        out->m_w = width;
        out->m_h = height;
    };
    switch (orientation) {
    case 2: set(1 - cx, cy, w, h); break;
    case 3: set(1 - cx, 1 - cy, w, h); break;
    case 4: set(cx, 1 - cy, w, h); break;
    case 5: set(cy, cx, h, w); break;
    case 6: set(cy, 1 - cx, h, w); break;
    case 7: set(1 - cy, 1 - cx, h, w); break;
    case 8: set(1 - cy, cx, h, w); break;
    default: return out;
    }
    // The mirrored layouts reverse the sense of a quarter turn.
    if (orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7) {
        if (out->m_alpha == 90.0f)
            out->m_alpha = 270.0f;
        else if (out->m_alpha == 270.0f)
            out->m_alpha = 90.0f;
    }
    return out;
}

} // namespace lmvplatform
