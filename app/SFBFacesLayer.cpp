/*
 * Draws the faces of a model as child items and turns mouse input into calls on that model. A drag
 * on a marker goes from the face item by signal to the model, which stores the point and answers
 * with requestFaceChange; only then does the marker move. Presses that no marker takes reach the
 * layer, which offers them to the model as eyes of a face being created. m_items maps face ids to
 * items and has to match the layer's children.
 */
#include "SFBFacesLayer.h"

#include "SFBFacesModel.h"

#include <QBrush>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPen>
#include <QtMath>

namespace {
LMV_POINT rounded(const QPointF& p) { return LMV_POINT{qRound(p.x()), qRound(p.y())}; }
bool eyeSet(int32_t x, int32_t y) { return x != 0 || y != 0; }
bool sameSize(const QSizeF& a, const QSizeF& b)
{
    auto same = [](double x, double y) { return x == y || qFuzzyCompare(x, y); };
    return same(a.width(), b.width()) && same(a.height(), b.height());
}
}  // namespace

// ---- eye marker ---------------------------------------------------------------------------------

SFBEyeItem::SFBEyeItem(QGraphicsItem* parent) : QGraphicsEllipseItem(parent)
{
    // Centred on the item's origin, so setPos places the eye centre and scaling leaves it in
    // place.
    setRect(-RADIUS, -RADIUS, 2 * RADIUS, 2 * RADIUS);
    setPen(QPen(Qt::yellow));
    setBrush(QBrush(Qt::yellow));
    setOpacity(0.8);
}

// ---- face item ----------------------------------------------------------------------------------

SFBFaceItem::SFBFaceItem(int faceId, LMV_FACE face, QGraphicsItem* parent)
    : QGraphicsRectItem(parent), m_face(face), m_faceId(faceId), m_leftEye(new SFBEyeItem(this)),
      m_rightEye(new SFBEyeItem(this))
{
    QPen pen(QColor(63, 169, 245, 255));
    // A cosmetic pen keeps its width on screen at any zoom.
    pen.setCosmetic(true);
    setPen(pen);
    setBrush(Qt::NoBrush);
    setFiltersChildEvents(true);
    updateFace(face);
}

QRectF SFBFaceItem::boundingRect() const
{
    // The markers can lie outside the frame.
    return QGraphicsRectItem::boundingRect().united(childrenBoundingRect());
}

void SFBFaceItem::updateFace(LMV_FACE face)
{
    // Must precede the changes, since the scene still needs the old bounds; moving a marker alters
    // them too.
    prepareGeometryChange();
    m_face = face;
    setRect(face.left, face.top, face.width, face.height);
    m_leftEye->setPos(face.eye1X, face.eye1Y);
    // An unset eye is hidden, and the press handler skips hidden markers.
    m_leftEye->setVisible(eyeSet(face.eye1X, face.eye1Y));
    m_rightEye->setPos(face.eye2X, face.eye2Y);
    m_rightEye->setVisible(eyeSet(face.eye2X, face.eye2Y));
}

void SFBFaceItem::setZoom(double zoom)
{
    if (zoom <= 0.0)
        return;
    // Cancels the view's zoom: at zoom 2 the scale is 0.5, so a radius of 10 stays 10 on screen.
    m_leftEye->setScale(1.0 / zoom);
    m_rightEye->setScale(1.0 / zoom);
}

void SFBFaceItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_dragged = nullptr;
    // The left marker is tested first and wins where both overlap. Mapping into the marker's
    // coordinates takes its scale into account.
    for (SFBEyeItem* eye : {m_leftEye, m_rightEye}) {
        if (eye->isVisible() && eye->contains(eye->mapFromItem(this, event->pos()))) {
            m_dragged = eye;
            break;
        }
    }
    if (!m_dragged) {
        QGraphicsRectItem::mousePressEvent(event);
        event->ignore();  // the layer below gets it
        return;
    }
    // Accepting the press makes this item the mouse grabber, so the moves and the release arrive
    // here.
    event->accept();
    emit requestEditStart(m_faceId);
}

void SFBFaceItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragged) {
        QGraphicsRectItem::mouseMoveEvent(event);
        return;
    }
    emit requestEyeMove(m_faceId, m_dragged == m_leftEye, rounded(event->pos()));
}

void SFBFaceItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragged) {
        QGraphicsRectItem::mouseReleaseEvent(event);
        return;
    }
    m_dragged = nullptr;
    // The model may refuse the new position and send the old one back through updateFace.
    emit requestEditEnd(m_faceId);
}

// ---- layer --------------------------------------------------------------------------------------

SFBFacesLayer::SFBFacesLayer(QGraphicsItem* parent) : QGraphicsItem(parent) {}

// The lambdas capture this without a context object, so Qt would go on calling them after the
// layer is gone.
SFBFacesLayer::~SFBFacesLayer() { closeConnections(); }

QRectF SFBFacesLayer::boundingRect() const
{
    // This area is also where the layer receives presses; it stays invalid until setTargetSize is
    // called.
    return QRectF(0.0, 0.0, m_targetSize.width(), m_targetSize.height());
}

void SFBFacesLayer::setTargetSize(QSizeF size)
{
    if (sameSize(size, m_targetSize))
        return;
    prepareGeometryChange();
    m_targetSize = size;
}

void SFBFacesLayer::closeConnections()
{
    for (const QMetaObject::Connection& c : qAsConst(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
}

void SFBFacesLayer::setSFBFacesModel(SFBFacesModel* model)
{
    closeConnections();
    m_model = model;
    rebuild();
    if (!model)
        return;
    m_connections << QObject::connect(model, &SFBFacesModel::requestFacelistChange, [this] { rebuild(); });
    m_connections << QObject::connect(model, &SFBFacesModel::requestFaceChange, [this](SFBFace face) {
        if (SFBFaceItem* item = m_items.value(face.id, nullptr))
            item->updateFace(face.face);
    });
    m_connections << QObject::connect(model, &SFBFacesModel::requestFaceAdd,
                                      [this](SFBFace face) { addFaceItem(face); });
    m_connections << QObject::connect(model, &SFBFacesModel::requestFaceDelete, [this](int faceId) {
        // take drops the entry before the item is deleted, so m_items holds no dangling pointer.
        if (SFBFaceItem* item = m_items.take(faceId))
            delete item;
    });
    // A destroyed model counts as none (the face model dies with its document).
    m_connections << QObject::connect(model, &QObject::destroyed, [this] {
        closeConnections();
        m_model = nullptr;
    });
}

void SFBFacesLayer::rebuild()
{
    if (!m_model)
        return;
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children) {
        if (child->scene())
            child->scene()->removeItem(child);
        delete child;
    }
    m_items.clear();
    for (const SFBFace& face : m_model->faces())
        addFaceItem(face);
}

void SFBFacesLayer::setZoom(double zoom)
{
    // Kept for items added later, which get it in addFaceItem.
    m_zoom = zoom;
    for (SFBFaceItem* item : qAsConst(m_items))
        item->setZoom(zoom);
}

void SFBFacesLayer::addFaceItem(const SFBFace& face)
{
    auto* item = new SFBFaceItem(face.id, face.face, this);
    item->setZoom(m_zoom);
    m_items.insert(face.id, item);
    if (!m_model)
        return;
    // Qt ends these connections itself when the item or the model is destroyed, so they are not
    // kept in m_connections.
    QObject::connect(item, &SFBFaceItem::requestEditStart, m_model, &SFBFacesModel::startFaceEdit);
    QObject::connect(item, &SFBFaceItem::requestEyeMove, m_model, &SFBFacesModel::moveEye);
    QObject::connect(item, &SFBFaceItem::requestEditEnd, m_model, &SFBFacesModel::endFaceEdit);
}

void SFBFacesLayer::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // addEye gives 0 for a left eye placed, 1 for a right eye and 2 for a refusal; having no model
    // counts as a refusal.
    const unsigned short placed = m_model ? m_model->addEye(rounded(event->pos())) : 2;
    if (placed == 2) {
        QGraphicsItem::mousePressEvent(event);
        event->ignore();
        return;
    }
    // Holds the eye just placed, despite the name, so that a drag goes on moving that same eye.
    m_nextEyeIsLeft = placed == 0;
    event->accept();
}

void SFBFacesLayer::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_model)
        m_model->moveEye(m_model->currentlyAddedFaceId(), m_nextEyeIsLeft, rounded(event->pos()));
}

void SFBFacesLayer::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    // The new face has a negative id, so this saves it in the model only. If it overlaps another
    // face it returns to its last saved state.
    if (m_model)
        m_model->endFaceEdit(m_model->currentlyAddedFaceId());
}
