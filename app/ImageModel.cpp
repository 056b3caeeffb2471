/*
 * Turns crop settings and image sizes into a view transform and pixel crop rectangles for both
 * resolutions. Each setter returns early on an unchanged value; otherwise it stores the input,
 * recomputes what depends on it, then signals. Pixel crops depend on sizes, transform and relative
 * crop, so all three setters refresh them.
 */
#include "ImageModel.h"

#include "TransformModel.h"

namespace {
bool fuzzyEqual(const QRectF& a, const QRectF& b)
{
    // qFuzzyCompare is relative, so a zero component matches only an exact zero.
    return qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y()) && qFuzzyCompare(a.width(), b.width())
        && qFuzzyCompare(a.height(), b.height());
}
}  // namespace

ImageModel::ImageModel(QObject* parent) : QObject(parent) {}

void ImageModel::applyCrop(const CropSettings& settings)
{
    if (settings.enabled) {
        setTransform(TransformModel(settings).getTransformation());
        setCrop(settings.cropRect);
    } else {
        setTransform(QTransform());
        setCrop(QRectF(0.0, 0.0, 0.0, 0.0));
    }
}

void ImageModel::setCrop(const QRectF& cropRect)
{
    if (fuzzyEqual(cropRect, m_crop))
        return;
    m_crop = cropRect;
    calcCroppedSizes();
    emit requestCropChange();
}

void ImageModel::setTransform(const QTransform& transform)
{
    if (transform == m_transform)
        return;
    m_transform = transform;
    calcViewTransform();
    // Directly connected slots still read the old pixel crops here; requestCropChange follows once
    // they are recomputed.
    emit requestTransformChange();
    calcCroppedSizes();
    emit requestCropChange();
}

void ImageModel::setSize(const QSize& lowRes, const QSize& fullRes)
{
    if (lowRes == m_sizeLowRes && fullRes == m_sizeFullRes)
        return;
    m_sizeLowRes = lowRes;
    m_sizeFullRes = fullRes;
    calcViewTransform();
    emit requestTransformChange();
    calcCroppedSizes();
    emit requestCropChange();
}

void ImageModel::calcViewTransform()
{
    const QRectF r = m_transform.mapRect(QRectF(0.0, 0.0, m_sizeFullRes.width(), m_sizeFullRes.height()));
    // Moves the mapped image back to the origin: 6000x4000 turned by 90 degrees starts at x =
    // -4000, so the shift is +4000.
    m_viewTransform = m_transform * QTransform::fromTranslate(-r.x(), -r.y());
}

void ImageModel::calcCroppedSizes()
{
    // Until both sizes are known, the previous rectangles stay.
    if (m_sizeFullRes.width() < 1 || m_sizeFullRes.height() < 1 || m_sizeLowRes.width() < 1
        || m_sizeLowRes.height() < 1)
        return;
    const QRect full = m_transform.mapRect(QRect(QPoint(0, 0), m_sizeFullRes));
    const QRect low = m_transform.mapRect(QRect(QPoint(0, 0), m_sizeLowRes));
    const double fw = full.width(), fh = full.height(), lw = low.width(), lh = low.height();
    if (hasCrop()) {
        const double x = m_crop.x(), y = m_crop.y(), w = m_crop.width(), h = m_crop.height();
        // The relative crop refers to the turned image: with fw = 4000, x = 0.25 gives 1000.
        m_cropFullRes = QRectF(x * fw, y * fh, w * fw, h * fh);
        m_cropLowRes = QRectF(x * lw, y * lh, w * lw, h * lh);
    } else {
        m_cropFullRes = QRectF(0.0, 0.0, fw, fh);
        m_cropLowRes = QRectF(0.0, 0.0, lw, lh);
    }
}
