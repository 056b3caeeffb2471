// The layer an image view lays over an image item while a point is picked: a child of the item
// (drawn in its coordinates, the image's full-resolution pixels, and deleted with it), bound to a
// model by a guarded pointer. It draws the model's point as a red dot of constant screen size and
// turns presses, drags and releases on the image into points of the model.
#pragma once

#include <QGraphicsItem>
#include <QObject>
#include <QPointer>
#include <QSizeF>

#include "ImagePointSelectionModel.h"

class ImagePointSelectionLayer : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    explicit ImagePointSelectionLayer(QGraphicsItem* parent = nullptr);

    // Null unbinds; a destroyed model counts as none.
    void setModel(ImagePointSelectionModel* model);
    void setTargetSize(QSizeF size);
    void setZoom(double zoom) { m_zoom = zoom; }

    ImagePointSelectionModel* model() const { return m_model; }
    QSizeF targetSize() const { return m_targetSize; }
    double zoom() const { return m_zoom; }

    // Relative points (y upwards) to item coordinates and back; the way back does not clamp.
    QPointF relativeToAbsoluteCoordinates(QPointF point) const;
    QPointF absoluteToRelativeCoordinates(QPointF point) const;
    // The dot's rectangle in item coordinates: radius 4 view pixels at the current zoom.
    QRectF dotRect() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void pick(QPointF itemPos, bool moving);

    QPointer<ImagePointSelectionModel> m_model;
    QMetaObject::Connection m_modelConnection;
    QSizeF m_targetSize{-1.0, -1.0};
    double m_zoom = 0.0;
};
