/*
 * Paints icon buttons and a segmented strip built from them. Neither widget stores a hover state:
 * mouse moves and leave events schedule a repaint, and the paint code asks where the cursor is at
 * that moment. In a strip, addButton() ties a button to a grid column, an id in the QButtonGroup
 * and an entry in m_buttons, and switches off the button's own hover look. The group's signals
 * then cause repaints, and paintEvent() draws the segments behind the icons from the buttons'
 * state.
 */
#include "UI/Panels/CIconButton.h"

#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"

#include <QDebug>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

CIconButton::CIconButton(QWidget* parent) : QAbstractButton(parent) { setMouseTracking(true); }

bool CIconButton::highlightOnHover() const { return m_highlightOnHover; }

void CIconButton::setHighlightOnHover(bool on)
{
    m_highlightOnHover = on;
    setMouseTracking(on);
    update();
}

// Without an icon the size is invalid, which Qt layouts read as no preference. The 1000 x 1000
// request is only an upper bound: a pixmap icon answers with its own smaller size instead of being
// scaled up.
QSize CIconButton::sizeHint() const
{
    if (icon().isNull())
        return QSize(-1, -1);
    return icon().actualSize(QSize(1000, 1000), QIcon::Normal, QIcon::Off);
}

QSize CIconButton::maximumSize() const
{
    if (icon().isNull())
        return QSize(-1, -1);
    // The qualified call reads the widget's real limit; unqualified, the method would call itself
    // without end. IconGroupButton::addButton() takes its margins from this height.
    return icon().actualSize(QWidget::maximumSize(), QIcon::Normal, QIcon::Off);
}

QSizePolicy CIconButton::sizePolicy() const { return QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

void CIconButton::mouseMoveEvent(QMouseEvent* event)
{
    QAbstractButton::mouseMoveEvent(event);
    update();
}

void CIconButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

// Later tests override earlier ones: disabled beats pressed or checked, and hover then replaces
// whatever is left unless the button is held down. A checked button under the pointer therefore
// paints as Disabled with state On.
QPair<QIcon::Mode, QIcon::State> CIconButton::paintMode(const QPoint& cursor) const
{
    const QRect r = rect();
    QIcon::Mode mode = (isDown() || isChecked()) ? QIcon::Selected : QIcon::Normal;
    if (!isEnabled())
        mode = QIcon::Disabled;
    const QIcon::State state = isChecked() ? QIcon::On : QIcon::Off;
    // The largest centred square; the odd pixel goes to the far side.
    QRect square = r;
    if (r.width() > r.height()) {
        const int cut = r.width() - r.height();
        // A 41 x 24 button has cut 17, so the square starts at 8 and covers x 8 to 31, with 8
        // pixels free before it and 9 after. setLeft() keeps the right edge, so the width must be
        // set after it.
        square.setLeft(r.left() + cut / 2);
        square.setWidth(r.height());
    } else if (r.height() > r.width()) {
        const int cut = r.height() - r.width();
        square.setTop(r.top() + cut / 2);
        square.setHeight(r.width());
    }
    // The style's dimmed icon is the hover look.
    if (m_highlightOnHover && square.contains(cursor) && !isDown())
        mode = QIcon::Disabled;
    return {mode, state};
}

void CIconButton::paintEvent(QPaintEvent*)
{
    const auto look = paintMode(mapFromGlobal(QCursor::pos()));
    QPainter painter(this);
    icon().paint(&painter, rect(), Qt::AlignCenter, look.first, look.second);
}

// ---- IconGroupButton ----

IconGroupButton::IconGroupButton(QWidget* parent)
    : QWidget(parent), m_buttonGroup(new QButtonGroup(this)), m_gridLayout(new QGridLayout(this))
{
    if (globals && globals->style)
        globals->style->applyTo(this);
    m_buttonGroup->setExclusive(true);
    m_gridLayout->setHorizontalSpacing(7);
    m_gridLayout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_buttonGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &IconGroupButton::groupBtnClicked);
    connect(m_buttonGroup, &QButtonGroup::idClicked, this,
            QOverload<int>::of(&IconGroupButton::buttonClicked));
    connect(m_buttonGroup, &QButtonGroup::idPressed, this, &IconGroupButton::groupBtnPressed,
            Qt::DirectConnection);
    connect(m_buttonGroup, &QButtonGroup::idReleased, this,
            &IconGroupButton::groupBtnReleased, Qt::DirectConnection);
    setMouseTracking(true);
}

void IconGroupButton::groupBtnClicked(QAbstractButton* pButton)
{
    Q_EMIT buttonClicked(qobject_cast<CIconButton*>(pButton));
    update();
}

// The strip paints the checked and pressed looks itself, so a state change in a button has to
// repaint the parent as well.
void IconGroupButton::groupBtnToggled(bool) { update(); }
void IconGroupButton::groupBtnPressed(int) { update(); }
void IconGroupButton::groupBtnReleased(int) { update(); }

void IconGroupButton::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    update();
}

void IconGroupButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    update();
}

QSizePolicy IconGroupButton::sizePolicy() const { return QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

bool IconGroupButton::exclusive() const { return m_buttonGroup->exclusive(); }
void IconGroupButton::setExclusive(bool on) { m_buttonGroup->setExclusive(on); }

void IconGroupButton::addButton(CIconButton* button, int id)
{
    if (!button)
        return;
    if (m_buttons.contains(id)) {
        qDebug() << "IconGroupButton::addButton - ID" << id << "is already in use.";
        return;
    }
    button->setCheckable(true);
    button->setHighlightOnHover(false);
    connect(button, &QAbstractButton::toggled, this, &IconGroupButton::groupBtnToggled);
    m_gridLayout->addWidget(button, 0, m_buttons.count(), Qt::AlignCenter);
    m_buttons.insert(id, button);
    m_buttonGroup->addButton(button, id);
    const int height = button->maximumSize().height();
    if (height > m_maxButtonHeight) {
        m_maxButtonHeight = height;
        // Half the tallest button, rounded up, leaves room for the round ends: height 15 gives 8
        // at the sides. The margins never shrink.
        const int side = (m_maxButtonHeight + 1) / 2;
        m_gridLayout->setContentsMargins(side, 4, side, 5);
    }
}

CIconButton* IconGroupButton::button(int id) const { return qobject_cast<CIconButton*>(m_buttonGroup->button(id)); }

CIconButton* IconGroupButton::checkedButton() const
{
    return qobject_cast<CIconButton*>(m_buttonGroup->checkedButton());
}

namespace {
QLinearGradient band(const QColor& p, int a, int b, int c, int d)
{
    // Bounding mode stretches 0 to 1 over whatever shape is filled. The two stops at 0.5 and 0.501
    // make a hard edge in the middle, and lighter() with a factor below 100 darkens.
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, p.lighter(a));
    g.setColorAt(0.5, p.lighter(b));
    g.setColorAt(0.501, p.lighter(c));
    g.setColorAt(1, p.lighter(d));
    return g;
}
} // namespace

void IconGroupButton::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    const QColor P = palette().color(QPalette::Window);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPen outline(P.darker(178), 1);

    QPainterPath outer;
    outer.addRoundedRect(QRectF(0, 0, w, h), h / 2.0, h / 2.0);
    painter.setClipPath(outer);
    const QRectF face(1, 1, w - 3, h - 3);
    painter.setPen(outline);
    painter.setBrush(band(P, 160, 140, 110, 130));
    painter.drawRoundedRect(face, face.height() / 2, face.height() / 2);

    QPainterPath inner;
    const QRectF innerRect(1.5, 1.5, w - 4, h - 4);
    inner.addRoundedRect(innerRect, innerRect.height() / 2, innerRect.height() / 2);
    painter.setClipPath(inner);

    const int half = (m_gridLayout->horizontalSpacing() + 1) / 2;
    const int left = 2, right = w - 4, top = 2, bottom = h - 4;
    const int columns = m_gridLayout->columnCount();
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    painter.setPen(Qt::NoPen);
    int start = left;
    for (int i = 0; i < columns; ++i) {
        const QRect cell = m_gridLayout->cellRect(0, i);
        // About half the gap goes to each neighbour: spacing 7 gives half 4, so a cell ending at x
        // 30 has its border at 34. The last segment runs on into the round end.
        const int end = (i == columns - 1) ? right : cell.right() + half;
        const QRect segment(QPoint(start, top), QPoint(end, bottom));
        start = end;
        QLayoutItem* item = m_gridLayout->itemAtPosition(0, i);
        auto* b = item ? qobject_cast<CIconButton*>(item->widget()) : nullptr;
        if (!b)
            continue;
        if (b->isChecked())
            painter.fillRect(segment, band(P, 120, 100, 70, 90));
        else if (b->isDown() || segment.contains(cursor))
            painter.fillRect(segment, band(P, 140, 120, 90, 110));
    }

    painter.setClipPath(outer);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(face, face.height() / 2, face.height() / 2);

    painter.setRenderHint(QPainter::Antialiasing, false);
    int index = 0;
    // One line between neighbours: three buttons get two lines, and an empty strip gets none
    // because the limit is then -1.
    for (int i = 0; i < columns && index < m_buttons.count() - 1; ++i, ++index) {
        const int x = m_gridLayout->cellRect(0, i).right() + half;
        painter.drawLine(x, 1, x, h - 3);
    }
}
