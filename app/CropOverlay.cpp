/*
 * Draws a crop rectangle over an image area and changes it by mouse and wheel. Both rectangles are
 * kept in widget pixels, while callers pass and get the crop relative to the image area. A press
 * chooses between panning and free, corner or side resizing; the matching start method records the
 * state that the moves read, and the release ends it. The overlay's own resize() refits both
 * rectangles when the maximum size changes, on showing, and when a paint finds that the parent has
 * another size.
 */
#include "CropOverlay.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QWheelEvent>

#include <cmath>

namespace {
const char* const kSpiralFile = "://Style/Images/golden-ratio-spiral-outlined.svg";

QRectF centredIn(const QSizeF& size, const QRectF& frame)
{
    return QRectF(frame.x() + (frame.width() - size.width()) / 2.0,
                  frame.y() + (frame.height() - size.height()) / 2.0, size.width(), size.height());
}

QPen guidePen(const QColor& colour, int width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A cosmetic pen keeps its width in pixels even when the painter is scaled, as
    // drawFractionLines() does.
    pen.setCosmetic(true);
    return pen;
}

QPen handlePen(const QColor& colour, int width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

// The perpendicular foot of p on the infinite line.
QPointF project(const QLineF& line, const QPointF& p)
{
    const QLineF normal = line.normalVector();
    const QLineF through(p, p + (normal.p2() - normal.p1()));
    QPointF foot = p;
    line.intersects(through, &foot);
    return foot;
}

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}
}  // namespace

CropOverlay::CropOverlay(QWidget* parent) : QWidget(parent) {}

void CropOverlay::setFreeResizeMode()
{
    m_aspectMode = false;
}

void CropOverlay::setAspectRatioMode(double ratio)
{
    m_aspectMode = true;
    m_aspectRatio = ratio;
    const QRectF crop = m_cropFrame.rect();
    // A crop that already has the ratio stays where it is. Any other is replaced by the largest
    // centred one: ratio 1 in a 600 x 400 image area gives 400 x 400.
    if (!qFuzzyCompare(crop.width(), crop.height() * ratio)) {
        const QSizeF size = QSizeF(ratio, 1.0).scaled(m_imageFrame.rect().size(), Qt::KeepAspectRatio);
        m_cropFrame.setRect(centredIn(size, m_imageFrame.rect()));
        update();
    }
}

void CropOverlay::setFrameStyle(CropOverlay::FrameStyle style)
{
    m_frameStyle = style;
    update();
}

QRectF CropOverlay::getCropRect() const
{
    return m_cropFrame.toRelativeCoordinates(m_imageFrame.rect());
}

void CropOverlay::resetCrop()
{
    m_aspectMode = true;
    m_aspectRatio = m_imageFrame.aspectRatio();
    m_cropFrame.setRect(m_imageFrame.rect());
    update();
}

void CropOverlay::setMaxCropSize(QSizeF maxSize)
{
    if (qFuzzyCompare(maxSize.width(), m_maxCropSize.width()) && qFuzzyCompare(maxSize.height(), m_maxCropSize.height()))
        return;
    m_maxCropSize = maxSize;
    resize();
}

void CropOverlay::setCropRect(RectFrame newCropRect)
{
    m_cropFrame.setRect(newCropRect.fromRelativeCoordinates(m_imageFrame.rect()));
    // The new rectangle sets the locked ratio rather than being fitted to the old one, so this
    // must follow setRect().
    if (m_aspectMode)
        m_aspectRatio = m_cropFrame.aspectRatio();
    update();
}

void CropOverlay::resize()
{
    const bool maxValid = m_maxCropSize.width() > 0.0 && m_maxCropSize.height() > 0.0;
    const bool ratioChanged = maxValid
        && std::abs(m_maxCropSize.width() / m_maxCropSize.height() - m_imageFrame.aspectRatio()) > 1e-12;
    // Takes the crop relative to the old image area; it has to happen before that area is replaced
    // below.
    const QRectF rel = m_cropFrame.toRelativeCoordinates(m_imageFrame.rect());

    QWidget* parent = parentWidget();
    const double W = parent ? parent->width() : width();
    const double H = parent ? parent->height() : height();
    m_widgetFrame.setRect(QRectF(0, 0, W, H));

    if (!maxValid) {
        m_imageFrame.setRect(QRectF(W / 2.0, H / 2.0, 0, 0));
    } else {
        // Leaves 5 pixels over in each direction. For a 3000 x 2000 maximum in an 805 x 605
        // parent, the fit into 800 x 600 is 800 x 533.3, placed at (2.5, 35.8).
        const QSizeF size = m_maxCropSize.scaled(QSizeF(W - 5.0, H - 5.0), Qt::KeepAspectRatio);
        m_imageFrame.setRect(centredIn(size, m_widgetFrame.rect()));
    }

    // A relative crop taken from an image of another shape would have a different ratio in the new
    // one, so the crop starts over: the largest centred one of the locked ratio, or the whole
    // image area in free mode.
    if (ratioChanged) {
        const QSizeF size = QSizeF(m_aspectRatio, 1.0).scaled(
            m_imageFrame.rect().size(), m_aspectMode ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
        m_cropFrame.setRect(centredIn(size, m_imageFrame.rect()));
    } else {
        m_cropFrame.setRect(RectFrame(rel).fromRelativeCoordinates(m_imageFrame.rect()));
    }
    QWidget::resize(qRound(W), qRound(H));
}

void CropOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    resize();
}

void CropOverlay::paintEvent(QPaintEvent*)
{
    if (parentWidget() && size() != parentWidget()->size())
        resize();
    drawBackground();
    drawFrameContent();
    drawOutline();
    drawHandles();
}

void CropOverlay::drawBackground()
{
    QPainter painter(this);
    QPainterPath image;
    image.addRect(m_imageFrame.rect());
    QPainterPath crop;
    crop.addRect(m_cropFrame.rect());
    painter.fillPath(image.subtracted(crop), QColor(0, 0, 0, 127));
}

void CropOverlay::drawFrameContent()
{
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    switch (m_frameStyle) {
    case Grid:
        drawGridFrame(painter);
        break;
    case Thirds:
        drawThirdsFrame(painter);
        break;
    case GoldenRatio:
        drawGoldenRatioFrame(painter);
        break;
    case GoldenSpiral:
        drawGoldenSpiralFrame(painter);
        break;
    }
}

void CropOverlay::drawGridFrame(QPainter& painter)
{
    const QRectF crop = m_cropFrame.rect();
    const int spacing = physicalDpiX() / 2;
    // With a spacing of 0 the loops below would never end.
    if (spacing <= 0)
        return;
    painter.translate(crop.center());
    const double hw = crop.width() / 2.0, hh = crop.height() / 2.0;
    // The white pass is complete before the black one, so each thin black line keeps a white rim
    // and no white line cuts through a black one. At 96 dpi the spacing is 48, and a crop 200 wide
    // gets lines at 0, 48 and 96 on either side of its centre.
    for (const QPen& pen : {guidePen(Qt::white, 3), guidePen(Qt::black, 1)}) {
        painter.setPen(pen);
        for (int k = 0; k * spacing < hw; ++k) {
            painter.drawLine(QLineF(k * spacing, -hh, k * spacing, hh));
            if (k > 0)
                painter.drawLine(QLineF(-k * spacing, -hh, -k * spacing, hh));
        }
        for (int k = 0; k * spacing < hh; ++k) {
            painter.drawLine(QLineF(-hw, k * spacing, hw, k * spacing));
            if (k > 0)
                painter.drawLine(QLineF(-hw, -k * spacing, hw, -k * spacing));
        }
    }
}

static void drawFractionLines(QPainter& painter, const QRectF& crop, double a, double b)
{
    painter.translate(crop.topLeft());
    // Maps the unit square onto the crop, so a and b are fractions: 0.33333 in a crop 300 wide
    // lies 100 pixels from the left.
    painter.scale(crop.width(), crop.height());
    for (const QPen& pen : {guidePen(Qt::white, 3), guidePen(Qt::black, 1)}) {
        painter.setPen(pen);
        painter.drawLine(QLineF(0, a, 1, a));
        painter.drawLine(QLineF(0, b, 1, b));
        painter.drawLine(QLineF(a, 0, a, 1));
        painter.drawLine(QLineF(b, 0, b, 1));
    }
}

void CropOverlay::drawThirdsFrame(QPainter& painter)
{
    drawFractionLines(painter, m_cropFrame.rect(), 0.33333, 0.66667);
}

void CropOverlay::drawGoldenRatioFrame(QPainter& painter)
{
    drawFractionLines(painter, m_cropFrame.rect(), 0.381966, 0.618034);
}

void CropOverlay::drawGoldenSpiralFrame(QPainter& painter)
{
    if (!m_spiral)
        m_spiral = new QSvgRenderer(QString::fromLatin1(kSpiralFile), this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(goldenSpiralTransform(), true);
    m_spiral->render(&painter, QRectF(-0.5, -0.5, 1, 1));
}

QTransform CropOverlay::goldenSpiralTransform() const
{
    const QRectF crop = m_cropFrame.rect();
    QTransform t;
    t.translate(crop.center().x(), crop.center().y());
    t.scale(crop.width(), crop.height());
    // Qt applies these calls to a point in reverse: the unit square makes a quarter turn about its
    // centre, is stretched, then moved. Turning before stretching lets the drawing fill a tall
    // crop exactly.
    if (crop.height() > crop.width())
        t.rotate(-90.0);
    return t;
}

void CropOverlay::drawOutline()
{
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    const QRectF crop = m_cropFrame.rect();
    painter.setPen(QPen(QColor(240, 240, 240, 255), 1));
    painter.drawRect(crop);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRectF(crop.x() - 1, crop.y() - 1, crop.width() + 2, crop.height() + 2));
}

void CropOverlay::drawHandles()
{
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    const QRectF r = m_cropFrame.rect().adjusted(-1, -1, 1, 1);
    struct Place {
        QPointF at;
        double angle;
    };
    const Place sides[] = {{QPointF(r.center().x(), r.top()), 0.0},
                           {QPointF(r.right(), r.center().y()), 90.0},
                           {QPointF(r.center().x(), r.bottom()), 180.0},
                           {QPointF(r.left(), r.center().y()), -90.0}};
    const Place corners[] = {{r.topLeft(), 0.0}, {r.topRight(), 90.0}, {r.bottomRight(), 180.0}, {r.bottomLeft(), -90.0}};
    for (const Place& s : sides) {
        painter.save();
        painter.translate(s.at);
        painter.rotate(s.angle);
        painter.setPen(handlePen(Qt::black, 3));
        painter.drawLine(QLineF(-9, 0, 9, 0));
        painter.setPen(handlePen(Qt::white, 2));
        painter.drawLine(QLineF(-8, 0, 8, 0));
        painter.restore();
    }
    for (const Place& c : corners) {
        painter.save();
        painter.translate(c.at);
        painter.rotate(c.angle);
        painter.setPen(handlePen(Qt::black, 3));
        const QPointF black[] = {QPointF(0, 11), QPointF(0, 0), QPointF(11, 0)};
        painter.drawPolyline(black, 3);
        painter.setPen(handlePen(Qt::white, 2));
        const QPointF white[] = {QPointF(0, 10), QPointF(0, 0), QPointF(10, 0)};
        painter.drawPolyline(white, 3);
        painter.restore();
    }
}

void CropOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();  // nothing reaches the image view underneath
    m_pressed = true;
    const QPointF p = m_imageFrame.bound(QPointF(event->pos()));
    if (m_cropFrame.isClick(p)) {
        if (m_cropFrame.isClickSide(p)) {
            if (m_aspectMode) {
                if (m_cropFrame.isClickCorner(p))
                    startCornerResize(p);
                else
                    startSideResize(p);
            } else {
                startFreeResize(p);
            }
        } else {
            startPan(p);
        }
    } else {
        m_cropFrame.setRect(QRectF(p, QSizeF(0, 0)));
        if (m_aspectMode)
            startCornerResize(p);
        else
            startFreeResize(p);
    }
    update();
}

void CropOverlay::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_pressed)
        return;
    const QPointF p(event->pos());
    if (m_panning)
        pan(p);
    else if (m_freeResizing)
        freeResize(p);
    else if (m_cornerResizing)
        cornerResize(p);
    else if (m_sideResizing)
        sideResize(p);
}

void CropOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    m_pressed = false;
    // Only schedules the repaint, which runs after the finish step below and so shows its final
    // rectangle.
    update();
    const QPointF p(event->pos());
    if (m_panning)
        finishPan(p);
    else if (m_freeResizing)
        finishFreeResize(p);
    else if (m_cornerResizing)
        finishCornerResize(p);
    else if (m_sideResizing)
        finishSideResize(p);
}

void CropOverlay::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const QPointF p(event->position().toPoint());
    if (!m_cropFrame.rect().contains(p))
        return;
    // One notch of a common wheel reports 120, so the factor is about 1.077 forwards and 0.923
    // back.
    const double k = 1.0 + event->angleDelta().y() / 1553.28;
    RectFrame f = m_cropFrame;
    f.scale(k, p);
    // The step is tried on a copy and dropped whole if it would leave the image, so the crop is
    // not squeezed against an edge.
    if (!m_imageFrame.rect().contains(f.rect()))
        return;
    m_cropFrame = f;
    if (m_aspectMode)
        refitToRatio();
    update();
}

void CropOverlay::startPan(QPointF p)
{
    m_panning = true;
    m_pressPos = p;
    m_cropAtPress = m_cropFrame;
    const QRectF image = m_imageFrame.rect(), crop = m_cropFrame.rect();
    // The pointer range that keeps the crop inside the image. Horizontally, with an image from 0
    // to 800, a crop from 100 to 300 and a press at 150, it runs from 50 to 650; a pointer at 700
    // counts as 650 and puts the crop at 600 to 800.
    m_panBounds = QRectF(p + (image.topLeft() - crop.topLeft()), p + (image.bottomRight() - crop.bottomRight()));
}

void CropOverlay::pan(QPointF p)
{
    // Works from the crop at the press, so rounding does not add up and bringing the pointer back
    // restores the position.
    QRectF crop = m_cropAtPress.rect();
    crop.moveTopLeft(m_cropAtPress.rect().topLeft() + (RectFrame(m_panBounds).bound(p) - m_pressPos));
    m_cropFrame.setRect(crop);
    update();
}

void CropOverlay::finishPan(QPointF)
{
    m_panning = false;
}

void CropOverlay::startFreeResize(QPointF p)
{
    m_freeResizing = true;
    m_pressPos = p;
    m_cropAtPress = m_cropFrame;
    m_left = m_right = m_top = m_bottom = false;
    // One horizontal and one vertical flag can be set together, which drags a corner. Right and
    // bottom are tested first and win on a crop so small that both sides match.
    if (m_cropFrame.isClickRight(p))
        m_right = true;
    else if (m_cropFrame.isClickLeft(p))
        m_left = true;
    if (m_cropFrame.isClickBottom(p))
        m_bottom = true;
    else if (m_cropFrame.isClickTop(p))
        m_top = true;
    if (!m_left && !m_right && !m_top && !m_bottom)
        m_bottom = m_right = true;
}

void CropOverlay::freeResize(QPointF p)
{
    RectFrame f = m_cropAtPress;
    if (m_left)
        f.expandLeft(p.x() - m_pressPos.x());
    else if (m_right)
        f.expandRight(p.x() - m_pressPos.x());
    if (m_top)
        f.expandTop(p.y() - m_pressPos.y());
    else if (m_bottom)
        f.expandBottom(p.y() - m_pressPos.y());
    m_cropFrame.setRect(m_imageFrame.bound(f.rect()));
    update();
}

void CropOverlay::finishFreeResize(QPointF)
{
    m_freeResizing = false;
    m_left = m_right = m_top = m_bottom = false;
}

void CropOverlay::startCornerResize(QPointF p)
{
    m_cornerResizing = true;
    QRectF crop = m_cropFrame.rect();
    // A new crop has no size. It gets 0.1 x 0.1 here and is shifted back if it would stick out: at
    // a right image edge of 800 its left becomes 799.9.
    if (crop.width() <= 0.0 || crop.height() <= 0.0) {
        const QSizeF size = crop.size().scaled(crop.size().expandedTo(QSizeF(0.1, 0.1)),
                                               m_aspectMode ? Qt::KeepAspectRatioByExpanding : Qt::IgnoreAspectRatio);
        crop.setSize(size);
        const QRectF image = m_imageFrame.rect();
        crop.moveLeft(qMax(image.left(), qMin(crop.left(), image.right() - crop.width())));
        crop.moveTop(qMax(image.top(), qMin(crop.top(), image.bottom() - crop.height())));
        m_cropFrame.setRect(crop);
    }
    if (m_cropFrame.isClickTopLeft(p))
        m_anchor = crop.bottomRight();
    else if (m_cropFrame.isClickBottomRight(p))
        m_anchor = crop.topLeft();
    else if (m_cropFrame.isClickTopRight(p))
        m_anchor = QPointF(crop.x(), crop.y() + crop.height());
    else
        m_anchor = QPointF(crop.x() + crop.width(), crop.y());
}

void CropOverlay::cornerResize(QPointF p)
{
    QLineF d1(m_anchor, m_anchor + QPointF(1.0, 0.0));
    // Both lines run through the anchor with the slope of the locked ratio, so any other point on
    // them spans a rectangle of that ratio with the anchor. The angle is in degrees: ratio 1.5
    // gives 33.69 and 146.31.
    d1.setAngle(std::atan(1.0 / m_aspectRatio) * 57.29577951308232);
    QLineF d2(m_anchor, m_anchor + QPointF(1.0, 0.0));
    d2.setAngle(180.0 - d1.angle());
    const QPointF q1 = project(d1, p), q2 = project(d2, p);
    // The nearer foot becomes the dragged corner, so the drag may cross the anchor into any
    // quadrant. For ratio 1, an anchor at (0, 0) and a pointer at (100, 60), the feet are (20,
    // -20) and (80, 80), and the crop becomes 80 x 80.
    QPointF target = distance(p, q1) < distance(p, q2) ? q1 : q2;

    const QRectF image = m_imageFrame.rect();
    if (!image.contains(target)) {
        const QLineF edges[] = {QLineF(image.topLeft(), image.topRight()),
                                QLineF(image.topRight(), image.bottomRight()),
                                QLineF(image.bottomRight(), image.bottomLeft()),
                                QLineF(image.bottomLeft(), image.topLeft())};
        const QLineF segment(m_anchor, target);
        // Cuts the diagonal where it leaves the image, which keeps the ratio. An anchor on an edge
        // meets that edge at once, so hits on the anchor itself are skipped; with no other hit the
        // crop shrinks to nothing.
        QPointF hit = m_anchor;
        for (const QLineF& edge : edges) {
            QPointF x;
            if (segment.intersects(edge, &x) == QLineF::BoundedIntersection
                && (std::abs(x.x() - m_anchor.x()) > 1e-12 || std::abs(x.y() - m_anchor.y()) > 1e-12)) {
                hit = x;
                break;
            }
        }
        target = hit;
    }
    m_cropFrame.setRect(QRectF(m_anchor, target).normalized());
    update();
}

void CropOverlay::refitToRatio()
{
    QRectF crop = m_cropFrame.rect();
    // Shrinks one side, keeps the top left corner and never grows the crop, so a crop inside the
    // image stays inside: at ratio 1.5, 300 x 180 becomes 270 x 180 and 300 x 220 becomes 300 x
    // 200.
    crop.setSize(QSizeF(m_aspectRatio * crop.height(), crop.height()).scaled(crop.size(), Qt::KeepAspectRatio));
    m_cropFrame.setRect(crop);
}

void CropOverlay::finishCornerResize(QPointF)
{
    m_cornerResizing = false;
    m_cropFrame.setRect(m_imageFrame.bound(m_cropFrame.rect()));
    // Comes last because bounding the rectangle may have changed its ratio.
    refitToRatio();
}

void CropOverlay::startSideResize(QPointF p)
{
    m_sideResizing = true;
    QRectF crop = m_cropFrame.rect();
    if (crop.width() <= 0.0 || crop.height() <= 0.0) {
        const QSizeF size = crop.size().scaled(crop.size().expandedTo(QSizeF(0.1, 0.1)),
                                               m_aspectMode ? Qt::KeepAspectRatioByExpanding : Qt::IgnoreAspectRatio);
        crop.setSize(size);
        const QRectF image = m_imageFrame.rect();
        crop.moveLeft(qMax(image.left(), qMin(crop.left(), image.right() - crop.width())));
        crop.moveTop(qMax(image.top(), qMin(crop.top(), image.bottom() - crop.height())));
        m_cropFrame.setRect(crop);
    }
    m_pressPos = p;
    m_cropAtPress = m_cropFrame;
    // The middle of the opposite side stays fixed, so the crop grows evenly to both sides across
    // the drag.
    if (m_cropFrame.isClickLeft(p)) {
        m_anchor = QPointF(crop.x() + crop.width(), crop.y() + crop.height() / 2.0);
        m_sideHorizontal = true;
    } else if (m_cropFrame.isClickRight(p)) {
        m_anchor = QPointF(crop.x(), crop.y() + crop.height() / 2.0);
        m_sideHorizontal = true;
    } else {
        m_sideHorizontal = false;
        if (m_cropFrame.isClickTop(p))
            m_anchor = QPointF(crop.x() + crop.width() / 2.0, crop.y() + crop.height());
        else
            m_anchor = QPointF(crop.x() + crop.width() / 2.0, crop.y());
    }
}

void CropOverlay::sideResize(QPointF p)
{
    const QPointF b = m_imageFrame.bound(p);
    const double ratio = m_aspectRatio;
    QRectF frame;
    if (m_sideHorizontal) {
        // w is negative when the pointer is left of the anchor; h is not, so the frame stays
        // centred on the anchor's height.
        const double w = b.x() - m_anchor.x();
        const double h = std::abs(w / ratio);
        frame = QRectF(m_anchor.x(), m_anchor.y() - h / 2.0, w, h);
    } else {
        const double h = b.y() - m_anchor.y();
        const double w = std::abs(ratio * h);
        frame = QRectF(m_anchor.x() - w / 2.0, m_anchor.y(), w, h);
    }
    frame = frame.normalized();
    m_cropFrame.setRect(frame);
    const QRectF image = m_imageFrame.rect();
    if (frame.width() <= 0.0 || frame.height() <= 0.0 || image.contains(frame)) {
        update();
        return;
    }
    const QRectF i = image.intersected(frame);
    double x, y, W, H;
    if (m_sideHorizontal) {
        // The frame may only reach as far up and down as the nearer image edge allows. With an 800
        // x 600 image, ratio 2, the anchor at (100, 550) and the pointer at x = 500, the frame is
        // 400 x 200 and sticks out below; half is 50, so W becomes 200 and H 100, from (100, 500)
        // to (300, 600).
        const double half = qMin(i.y() + i.height() - m_anchor.y(), m_anchor.y() - i.y());
        W = qMin(i.width(), 2.0 * half * ratio);
        H = W / ratio;
        // Keeps the anchored side in place for both directions: x is the anchor when dragging
        // right and the anchor minus W when dragging left.
        x = qMax(qMin(m_anchor.x(), b.x()), m_anchor.x() - W);
        y = m_anchor.y() - H / 2.0;
    } else {
        const double half = qMin(i.x() + i.width() - m_anchor.x(), m_anchor.x() - i.x());
        W = qMin(2.0 * half, i.height() * ratio);
        H = W / ratio;
        x = m_anchor.x() - W / 2.0;
        y = qMax(qMin(m_anchor.y(), b.y()), m_anchor.y() - H);
    }
    m_cropFrame.setRect(QRectF(x, y, W, H));
    update();
}

void CropOverlay::finishSideResize(QPointF)
{
    m_sideResizing = false;
}
