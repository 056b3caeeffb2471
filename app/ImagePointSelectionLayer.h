// The layer an image view lays over an image item while a point of the graduated filter is
// picked. So far only what the views need: it is a child of the item (drawn in its coordinates
// and deleted with it), bound to a model by a guarded pointer, sized to the full-resolution image
// and told the view's zoom. It draws nothing yet and takes no input.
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

    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QPointer<ImagePointSelectionModel> m_model;
    QSizeF m_targetSize{-1.0, -1.0};
    double m_zoom = 0.0;
};
