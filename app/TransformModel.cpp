/*
 * Turns a crop's flips, angle and rectangle into the platform's record or a view transform.
 * CropSettings converts its fields in one go. TransformModel gathers flips and rotations call by
 * call and builds its matrices from the running state on request.
 */
#include "TransformModel.h"

#include <QtGlobal>

bool CropSettings::operator==(const CropSettings& o) const
{
    return enabled == o.enabled && flipH == o.flipH && flipV == o.flipV && qFuzzyCompare(angle, o.angle)
        && qFuzzyCompare(cropRect.x(), o.cropRect.x()) && qFuzzyCompare(cropRect.y(), o.cropRect.y())
        && qFuzzyCompare(cropRect.width(), o.cropRect.width())
        && qFuzzyCompare(cropRect.height(), o.cropRect.height());
}

LMVCropSettings CropSettings::toLMVSettings() const
{
    LMVCropSettings out{};
    if (!enabled) {
        out.crop_center_x = out.crop_center_y = 0.5f;
        out.crop_w = out.crop_h = 1.0f;
        return out;
    }
    out.bFlipX = flipH;
    out.bFlipY = flipV;
    out.crop_alpha = float(angle);
    // Turns the rectangle about the image's centre and takes the upright box around it, cut to the
    // image. At 90 degrees the left half (0, 0, 0.5, 1) gives centre (0.5, 0.75), width 1 and
    // height 0.5.
    QTransform t = QTransform::fromTranslate(0.5, 0.5);
    t.rotate(-angle);
    t.translate(-0.5, -0.5);
    const QRectF r = t.mapRect(cropRect).intersected(QRectF(0.0, 0.0, 1.0, 1.0));
    out.crop_center_x = float(r.x() + r.width() * 0.5);
    out.crop_center_y = float(r.y() + r.height() * 0.5);
    out.crop_w = float(r.width());
    out.crop_h = float(r.height());
    return out;
}

TransformModel::TransformModel()
    : m_mirrorH(QTransform::fromScale(-1.0, 1.0)), m_mirrorV(QTransform::fromScale(1.0, -1.0))
{
}

TransformModel::TransformModel(const CropSettings& settings) : TransformModel()
{
    // The flips go in while the angle is still 0, so each lands on its own axis; after a 90-degree
    // turn flipH() would toggle m_flipV.
    if (settings.flipH)
        flipH();
    if (settings.flipV)
        flipV();
    rotate(float(settings.angle));
}

void TransformModel::flipH()
{
    if (m_angle > 0.0f && m_angle < 180.0f)
        m_flipV = !m_flipV;
    else
        m_flipH = !m_flipH;
}

void TransformModel::flipV()
{
    if (m_angle > 0.0f && m_angle < 180.0f)
        m_flipH = !m_flipH;
    else
        m_flipV = !m_flipV;
}

void TransformModel::rotate(float degrees)
{
    m_angle += degrees;
    // At most one turn comes off per call: 350 + 20 becomes 10, while exactly 360 stays.
    if (m_angle > 360.0f)
        m_angle -= 360.0f;
    if (m_angle < -360.0f)
        m_angle += 360.0f;
}

QTransform TransformModel::getTransformation() const
{
    QTransform t;
    if (m_flipH)
        t *= m_mirrorH;
    if (m_flipV)
        t *= m_mirrorV;
    // Qt applies the left factor first, so the mirrors act on the unrotated image.
    return t * getRotationMatrix();
}

QTransform TransformModel::getRotationMatrix() const
{
    QTransform r;
    r.rotate(m_angle, Qt::ZAxis);
    return r;
}

LMVCropSettings TransformModel::getLMVCropSettings() const
{
    LMVCropSettings out{};
    out.bFlipX = m_flipH;
    out.bFlipY = m_flipV;
    out.crop_alpha = m_angle;
    return out;
}
