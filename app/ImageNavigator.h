// The side panel's thumbnail of the current (cropped, corrected) image with a red rectangle
// around the part the active image area shows; a left press or drag centres the area there.
#pragma once

#include "LmvImage.h"

#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QWidget>

class ImageArea;
class ImageModel;

class ImageNavigator : public QWidget {
    Q_OBJECT
public:
    explicit ImageNavigator(QWidget* parent = nullptr);

    void setImageArea(ImageArea* area, bool disconnectOld);
    ImageArea* imageArea() const { return m_imageArea; }
    void setLmvImage(QSharedPointer<LmvImage> image);
    QSharedPointer<LmvImage> lmvImage() const { return m_image; }
    ImageModel* imageModel() const { return m_imageModel; }

    // The region shown in the area, full-resolution image pixels.
    QRectF shownRegion() const { return m_shownRegion; }
    QPoint mapToImage(const QPoint& point) const;
    // Navigator pixels of a full-resolution image point, as of the last paint.
    QTransform imageToWidget() const { return m_widgetToImage.inverted(); }

public slots:
    void setImageModel(ImageModel* model);
    void regionShownChanged(QRectF region);
    void activeImageAreaChanged(ImageArea* newArea, ImageArea* oldArea);
    void update();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void centreOn(const QPoint& widgetPos);

    ImageArea* m_imageArea = nullptr;
    QSharedPointer<LmvImage> m_image;
    ImageModel* m_imageModel = nullptr;
    QTransform m_widgetToImage;
    QRectF m_shownRegion{0, 0, 0, 0};
    bool m_dragging = false;
};
