/*
 * Draws a thumbnail of the cropped image with the shown region outlined, and turns left presses
 * and drags on it into requests to centre the image area. The image, its model and the area are
 * set separately, and signals from them lead to a repaint. paintEvent works out the mapping from
 * full-resolution image pixels to widget pixels and stores its inverse in m_widgetToImage; mouse
 * handling reads that matrix, so positions refer to the picture as last painted.
 */
#include "ImageNavigator.h"

#include "ImageArea.h"
#include "ImageModel.h"

#include <QMouseEvent>
#include <QPainter>

ImageNavigator::ImageNavigator(QWidget* parent) : QWidget(parent) {}

void ImageNavigator::setImageArea(ImageArea* area, bool disconnectOld)
{
    if (disconnectOld && m_imageArea)
        disconnect(m_imageArea, &ImageArea::shownRegionChanged, this, &ImageNavigator::regionShownChanged);
    m_imageArea = area;
    if (area) {
        connect(area, &ImageArea::shownRegionChanged, this, &ImageNavigator::regionShownChanged);
        // The area reports its region in scene coordinates, its notices in image coordinates:
        // bring the first one into image coordinates too, or a rotated image shows it misplaced.
        QRectF region = area->shownRegion();
        if (ImageModel* model = area->imageModel())
            region = model->viewTransform().inverted().mapRect(region);
        m_shownRegion = region;
    }
    update();
}

void ImageNavigator::setLmvImage(QSharedPointer<LmvImage> image)
{
    // Done while m_image still holds the former image: after the assignment the pointer would name
    // the new one, and the old signals would stay connected.
    if (m_image) {
        disconnect(m_image.data(), &LmvImage::requestImageModelChange, this, nullptr);
        disconnect(m_image.data(), &LmvImage::requestImageChange, this, nullptr);
    }
    m_image = image;
    if (!image) {
        setImageModel(nullptr);  // and nothing of the image before stays drawn
        return;
    }
    connect(image.data(), &LmvImage::requestImageChange, this, &ImageNavigator::update);
    connect(image.data(), &LmvImage::requestImageModelChange, this, &ImageNavigator::setImageModel);
    setImageModel(image->imageModel());
}

void ImageNavigator::setImageModel(ImageModel* model)
{
    // Removes the destroyed handler as well; left in place, the end of the former model would
    // clear the pointer to the new one.
    if (m_imageModel)
        disconnect(m_imageModel, nullptr, this, nullptr);
    m_imageModel = model;
    if (model) {
        connect(model, &QObject::destroyed, this, [this] { m_imageModel = nullptr; });
        connect(model, &ImageModel::requestCropChange, this, &ImageNavigator::update);
        connect(model, &ImageModel::requestTransformChange, this, &ImageNavigator::update);
    }
    update();
}

void ImageNavigator::regionShownChanged(QRectF region)
{
    m_shownRegion = region;
    update();
}

void ImageNavigator::activeImageAreaChanged(ImageArea* newArea, ImageArea* oldArea)
{
    setImageArea(newArea, oldArea != nullptr);
    setImageModel(newArea->imageModel());
}

// Hides the overloaded QWidget::update, so connect can name one slot without a cast; signal
// arguments are dropped.
void ImageNavigator::update()
{
    QWidget::update();
}

QPoint ImageNavigator::mapToImage(const QPoint& point) const
{
    return m_widgetToImage.map(point);
}

void ImageNavigator::centreOn(const QPoint& widgetPos)
{
    if (m_imageArea)
        m_imageArea->setCenterOn(QPointF(mapToImage(widgetPos)));
}

void ImageNavigator::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    centreOn(event->pos());
}

void ImageNavigator::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        centreOn(event->pos());
}

void ImageNavigator::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

void ImageNavigator::leaveEvent(QEvent*)
{
    m_dragging = false;
}

void ImageNavigator::paintEvent(QPaintEvent*)
{
    if (!m_image || !m_imageModel)
        return;
    const QImage img = m_image->image(LmvImage::EDITED_LOW_RES);
    if (img.width() <= 0 || img.height() <= 0)
        return;
    const QTransform vt = m_imageModel->viewTransform();
    const QRectF cl = m_imageModel->cropRectLowRes();
    const QRectF cf = m_imageModel->cropRectFullRes();
    if (cl.width() <= 0.0 || cl.height() <= 0.0 || cf.width() <= 0.0)
        return;
    const int W = width(), H = height();
    const QRect b = vt.mapRect(img.rect());
    // Low-resolution pixels per full-resolution pixel: a crop 400 wide in the preview and 4000 in
    // full gives 0.1. s then fits the crop into the widget: 400 x 300 in 200 x 200 becomes 200 x
    // 150, so s is 0.5.
    const double k = cl.width() / cf.width();
    const double s = cl.size().scaled(QSizeF(W, H), Qt::KeepAspectRatio).width() / cl.width();
    const QRectF mc(cl.x() * s, cl.y() * s, cl.width() * s, cl.height() * s);

    QPainter painter(this);
    painter.save();
    // Painter transforms reach a point in reverse order of these calls: view transform, shift of
    // its bounding box to the origin, crop scale, centring.
    painter.translate((W - 1) / 2 - (mc.x() + mc.width() / 2.0), (H - 1) / 2 - (mc.y() + mc.height() / 2.0));
    painter.scale(s, s);
    painter.setClipRect(cl);
    painter.translate(-b.x(), -b.y());
    painter.setTransform(vt, true);
    painter.drawImage(QPointF(0, 0), img);
    // From here the painter takes full-resolution coordinates, which m_shownRegion and the stored
    // inverse need.
    painter.scale(k, k);
    const QTransform m = painter.transform();
    painter.restore();

    // After restore the pen works in widget pixels, so the outline keeps its width.
    painter.setPen(QPen(Qt::red, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m.mapRect(m_shownRegion).intersected(QRectF(0, 0, W, H)));
    m_widgetToImage = m.inverted();
}

void ImageNavigator::resizeEvent(QResizeEvent* event)
{
    // The region is in image pixels and stays valid at any navigator size; only the drawing
    // changes.
    QWidget::resizeEvent(event);
    update();
}
