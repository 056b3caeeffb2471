// The transparent widget the crop tool lays over an image view: the image fitted into the covered
// widget, darkened outside the crop, the crop with guides, outline and eight handles, edited by
// mouse and wheel freely or at a fixed aspect ratio. All geometry is in the overlay's pixels; the
// crop panel exchanges the crop relative to the image frame.
#pragma once

#include "RectFrame.h"

#include <QPointF>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

class QSvgRenderer;

class CropOverlay : public QWidget {
    Q_OBJECT
public:
    enum FrameStyle { Grid = 0, Thirds = 1, GoldenRatio = 2, GoldenSpiral = 3 };
    Q_ENUM(FrameStyle)

    explicit CropOverlay(QWidget* parent);

    bool isFreeResizeMode() const { return !m_aspectMode; }
    bool isAspectResizeMode() const { return m_aspectMode; }
    void setFreeResizeMode();
    void setAspectRatioMode(double ratio);
    void setFrameStyle(CropOverlay::FrameStyle style);
    FrameStyle frameStyle() const { return m_frameStyle; }
    double aspectRatio() const { return m_aspectRatio; }

    // The crop relative to the image frame.
    QRectF getCropRect() const;

    // Geometry in overlay pixels, for the crop panel's tests and captures.
    QRectF imageFrame() const { return m_imageFrame.rect(); }
    QRectF cropFrame() const { return m_cropFrame.rect(); }

    // Where the golden spiral picture's rectangle (-0.5, -0.5, 1, 1) lands: stretched over the
    // crop frame, turned upright for a frame taller than wide.
    QTransform goldenSpiralTransform() const;

    // Lays the overlay out over its parent.
    void resize();
    using QWidget::resize;

public slots:
    void resetCrop();
    void setMaxCropSize(QSizeF maxSize);
    void setCropRect(RectFrame newCropRect);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void drawBackground();
    void drawFrameContent();
    void drawOutline();
    void drawHandles();
    void drawGridFrame(QPainter& painter);
    void drawThirdsFrame(QPainter& painter);
    void drawGoldenRatioFrame(QPainter& painter);
    void drawGoldenSpiralFrame(QPainter& painter);

    void startPan(QPointF p);
    void pan(QPointF p);
    void finishPan(QPointF p);
    void startFreeResize(QPointF p);
    void freeResize(QPointF p);
    void finishFreeResize(QPointF p);
    void startCornerResize(QPointF p);
    void cornerResize(QPointF p);
    void finishCornerResize(QPointF p);
    void startSideResize(QPointF p);
    void sideResize(QPointF p);
    void finishSideResize(QPointF p);
    // The crop frame's size refitted to the exact ratio, top-left kept.
    void refitToRatio();

    QSizeF m_maxCropSize{1.0, 1.0};
    RectFrame m_widgetFrame{QRectF(0, 0, 1, 1)};
    RectFrame m_imageFrame{QRectF(0, 0, 1, 1)};
    RectFrame m_cropFrame{QRectF(0, 0, 1, 1)};
    FrameStyle m_frameStyle = Thirds;
    bool m_pressed = false;
    bool m_panning = false;
    QPointF m_pressPos;
    RectFrame m_cropAtPress{QRectF(0, 0, 0, 0)};
    QRectF m_panBounds{0, 0, 0, 0};
    bool m_freeResizing = false;
    bool m_left = false;
    bool m_right = false;
    bool m_top = false;
    bool m_bottom = false;
    bool m_aspectMode = false;
    bool m_sideResizing = false;
    double m_aspectRatio = 1.0;
    bool m_sideHorizontal = false;
    bool m_cornerResizing = false;
    QPointF m_anchor;
    QSvgRenderer* m_spiral = nullptr;
};
