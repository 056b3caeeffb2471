#pragma once
// A graphics item that shows a private inner scene through a transform of its own: a window
// onto an image that zooms, pans and rotates independently of the view hosting it.

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QObject>
#include <QTimeLine>
#include <QTransform>

class MultiImageView;

class ViewportItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    explicit ViewportItem(QGraphicsItem* parent = nullptr);
    ~ViewportItem() override;

    virtual void setSize(QSizeF size);
    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    virtual void setAntKillerMode(bool on) { m_antKiller = on; }
    virtual bool hasAntKillerMode() const { return m_antKiller; }
    virtual bool mouseWheelZooms() const { return false; }

    void setTransform(const QTransform& t, bool combine);
    const QTransform& transform() const { return m_transform; }
    void centerOn(QPointF p);
    QPointF center() const;
    static double zoomOf(const QTransform& t);
    QGraphicsScene* innerScene() { return &m_scene; }
    QTimeLine* timeLine() { return &m_timeline; }
    // The multi-image view hosting the item; null for other hosts.
    void setView(MultiImageView* view) { m_view = view; }
    MultiImageView* view() const { return m_view; }
    // The viewports are locked together: lock-zoom on, unless Control + Alt are held with a button.
    static bool locked();
    // The same for the keys and buttons an event carries.
    static bool locked(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

protected Q_SLOTS:
    void handleSceneChange(QList<QRectF> region);
    virtual void updateTransform(qreal step);
    virtual void animationDone();

protected:
    bool sceneEvent(QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    virtual void viewportChanged() {}
    void translateBy(QPointF v);
    void connectTimeline();
    void disconnectTimeline();

    QGraphicsScene m_scene;
    QRectF m_rect{-50, -50, 100, 100};
    QTransform m_transform;
    QTimeLine m_timeline{500};
    QTransform m_start;
    QTransform m_end;
    MultiImageView* m_view = nullptr;
    bool m_antKiller = false;
    bool m_sized = false;
};
