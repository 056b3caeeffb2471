/*
 * Draws the dividing line with its handle and turns mouse input into model positions. Drags and
 * sweeps only write splitterPos on the model; the item itself moves when requestPosChange comes
 * back. A click without a move starts a sweep instead.
 */
#include "SplitViewSlider.h"

#include "SplitViewModel.h"

#include <QCursor>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QSvgRenderer>
#include <QTimer>

#include <algorithm>

namespace {
const QColor LINE_COLOUR(63, 169, 245, 255);
constexpr int HANDLE_PIXELS = 150;
// The handle measures 20 screen pixels: 150 / 7.5.
constexpr double HANDLE_SCALE = 7.5;
// Its centre sits this many screen pixels above the rectangle's bottom.
constexpr double HANDLE_LIFT = 40.0;

QPixmap handlePicture()
{
    QPixmap pixmap(HANDLE_PIXELS, HANDLE_PIXELS);
    pixmap.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/Style/Images/handle.svg"));
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    svg.render(&painter);
    return pixmap;
}
}  // namespace

SplitViewSlider::SplitViewSlider(SplitViewModel* model, QGraphicsItem* parent)
    : QGraphicsItemGroup(parent), m_model(model), m_line(new QGraphicsLineItem(this)),
      m_handle(new QGraphicsPixmapItem(this)), m_animation(new QPropertyAnimation(model, "splitterPos"))
{
    setHandlesChildEvents(true);
    QPen pen(LINE_COLOUR);
    // Cosmetic with width 0 means one screen pixel at any zoom.
    pen.setCosmetic(true);
    pen.setWidth(0);
    m_line->setPen(pen);

    m_handle->setPixmap(handlePicture());
    m_handle->setTransformationMode(Qt::SmoothTransformation);
    // Puts the picture's centre at the item's origin, so scaling and placing act on the centre.
    m_handle->setOffset(-HANDLE_PIXELS / 2, -HANDLE_PIXELS / 2);
    m_handle->setCursor(Qt::SizeHorCursor);

    const QRectF r = m_model->splitRect();
    placeHandle(r, m_model->zoom());
    m_line->setLine(0.0, r.y(), 0.0, r.y() + r.height());
    updatePosition(m_model->splitterPos());
    setVisible(m_model->hasSplit());

    m_schedule = [](int ms, QObject* guard, std::function<void()> step) {
        QTimer::singleShot(ms, Qt::CoarseTimer, guard, std::move(step));
    };

    // The group is no QObject, so these connections would not end with it; they are kept for the
    // destructor to cut, as the lambdas use this.
    m_connections << QObject::connect(m_model, &SplitViewModel::requestPosChange,
                                      [this](double x) { updatePosition(x); });
    m_connections << QObject::connect(m_model, &SplitViewModel::requestRectChange, [this](QRectF n) {
        prepareGeometryChange();
        m_line->setLine(0.0, n.y(), 0.0, n.y() + n.height());
        m_handle->setPos(0.0, n.y() + n.height() - HANDLE_LIFT / m_model->zoom());
    });
    m_connections << QObject::connect(m_model, &SplitViewModel::requestHasSplitChange,
                                      [this](bool b) { setVisible(b); });
    m_connections << QObject::connect(m_model, &SplitViewModel::requestZoomChange,
                                      [this](double z) { placeHandle(m_model->splitRect(), z); });
}

SplitViewSlider::~SplitViewSlider()
{
    for (const QMetaObject::Connection& c : qAsConst(m_connections))
        QObject::disconnect(c);
    delete m_animation;  // drops a pending return sweep with it
}

// At zoom 2 the scale is 1/15, so the 150 pixel picture covers 10 scene units, again 20 pixels on
// screen, and the lift is 20 units. Zoom must not be 0.
void SplitViewSlider::placeHandle(const QRectF& rect, double zoom)
{
    m_handle->setScale(1.0 / (HANDLE_SCALE * zoom));
    m_handle->setPos(0.0, rect.y() + rect.height() - HANDLE_LIFT / zoom);
}

// Holds only the drawn item to one unit beyond the rectangle; the model keeps the position it was
// given. In a rectangle from 0 to 400, x = 500 puts the handle at 401 and hides the line.
void SplitViewSlider::updatePosition(double x)
{
    const QRectF r = m_model->splitRect();
    const double right = r.x() + r.width();
    m_line->setVisible(r.x() <= x && x <= right);
    setPos(std::max(r.x() - 1.0, std::min(right + 1.0, x)), 0.0);
}

// Animates the model's property, so each step runs through setSplitterPos and the clips move
// along. A running sweep is stopped and the new one starts from the line's current place.
void SplitViewSlider::animateTo(double end)
{
    if (m_animation->state() == QAbstractAnimation::Running)
        m_animation->stop();
    m_animation->setDuration(SWEEP_MS);
    m_animation->setStartValue(m_model->splitterPos());
    m_animation->setEndValue(end);
    m_animation->start();
}

void SplitViewSlider::animateToLeft() { animateTo(m_model->splitRect().x() - 1.0); }

void SplitViewSlider::animateToRight()
{
    const QRectF r = m_model->splitRect();
    animateTo(r.x() + r.width() + 1.0);
}

// Without accepting the press the item would get neither the moves nor the release.
void SplitViewSlider::mousePressEvent(QGraphicsSceneMouseEvent* event) { event->accept(); }

void SplitViewSlider::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    m_moving = true;
    // The event's position is relative to this group, which moves with the drag; the rectangle is
    // in the parent's coordinates.
    const QPointF p = parentItem() ? mapToParent(event->pos()) : event->scenePos();
    m_model->setSplitterPos(p.x());
}

// A click while the line is at or beyond the left edge sweeps it right and, after RETURN_DELAY_MS,
// back; otherwise it sweeps left. The timer is guarded by m_animation, so deleting that cancels
// the return.
void SplitViewSlider::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    if (!m_moving) {
        if (m_model->splitterPos() <= m_model->splitRect().x()) {
            animateToRight();
            m_schedule(RETURN_DELAY_MS, m_animation, [this] { animateToLeft(); });
        } else {
            animateToLeft();
        }
    }
    m_moving = false;
}
