// The retouching faces of a face model drawn over an image item: one frame per face with a round
// marker on each eye centre. Dragging a marker moves that eye; while a face is being created,
// presses on the layer place its left and then its right eye. Coordinates are full-resolution
// image pixels. The layer is not a QObject: it keeps its model connections and drops them when
// destroyed or given another model.
#pragma once

#include "LMVRecords.h"
#include "SFBFace.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSizeF>

class SFBFacesModel;

// A marker of one eye centre: a yellow circle of radius 10 around its position.
class SFBEyeItem : public QGraphicsEllipseItem {
public:
    explicit SFBEyeItem(QGraphicsItem* parent = nullptr);
    static constexpr double RADIUS = 10.0;
};

class SFBFaceItem : public QObject, public QGraphicsRectItem {
    Q_OBJECT
public:
    SFBFaceItem(int faceId, LMV_FACE face, QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    int faceId() const { return m_faceId; }
    LMV_FACE face() const { return m_face; }
    SFBEyeItem* leftEye() const { return m_leftEye; }
    SFBEyeItem* rightEye() const { return m_rightEye; }

public slots:
    void updateFace(LMV_FACE face);
    void setZoom(double zoom);

signals:
    void requestEditStart(int faceId);
    void requestEyeMove(int faceId, bool isLeft, LMV_POINT newPos);
    void requestEditEnd(int faceId);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    LMV_FACE m_face;
    int m_faceId;
    SFBEyeItem* m_leftEye;
    SFBEyeItem* m_rightEye;
    SFBEyeItem* m_dragged = nullptr;
};

class SFBFacesLayer : public QGraphicsItem {
public:
    explicit SFBFacesLayer(QGraphicsItem* parent = nullptr);
    ~SFBFacesLayer() override;

    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    void setTargetSize(QSizeF size);
    void setSFBFacesModel(SFBFacesModel* model);
    void rebuild();
    void setZoom(double zoom);
    void addFaceItem(const SFBFace& face);
    void closeConnections();

    SFBFacesModel* model() const { return m_model; }
    const QHash<int, SFBFaceItem*>& items() const { return m_items; }
    double zoom() const { return m_zoom; }
    QSizeF targetSize() const { return m_targetSize; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    SFBFacesModel* m_model = nullptr;
    QHash<int, SFBFaceItem*> m_items;
    QList<QMetaObject::Connection> m_connections;
    double m_zoom = 1.0;
    bool m_nextEyeIsLeft = true;
    QSizeF m_targetSize{-1.0, -1.0};
};
