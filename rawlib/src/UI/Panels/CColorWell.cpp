/*
 * Paints a colour swatch and lets a click change its colour through a dialog. Clicks and direct
 * calls both end in setColor(), which stores the colour, repaints and tells listeners. Checkable
 * and display-only wells ignore the dialog path.
 */
#include "UI/Panels/CColorWell.h"

#include <QColorDialog>
#include <QPainter>

QColor (*CColorWell::s_pickColor)(const QColor&) = nullptr;

CColorWell::CColorWell(QWidget* parent) : QToolButton(parent)
{
    // Qt expects the [*] placeholder in the title of a widget whose modified flag is set;
    // paintEvent uses that flag to choose the shape.
    setWindowTitle(QStringLiteral("[*]"));
    connect(this, &QAbstractButton::clicked, this, &CColorWell::clickAction);
}

QSize CColorWell::maximumSize() const { return QSize(20, 20); }
QSizePolicy CColorWell::sizePolicy() const { return QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
QSize CColorWell::sizeHint() const { return QSize(20, 20); }
QColor CColorWell::color() const { return m_color; }
void CColorWell::setDisplayOnly(bool on) { m_displayOnly = on; }
bool CColorWell::isDisplayOnly() { return m_displayOnly; }

void CColorWell::setColor(const QColor& clr)
{
    // Setting the same colour again emits nothing, which ends the loop when two controls update
    // each other.
    if (clr == m_color)
        return;
    m_color = clr;
    update();
    Q_EMIT colorChanged(clr);
    // The text form is #RRGGBB, without alpha.
    Q_EMIT colorChanged(clr.name());
}

void CColorWell::clickAction()
{
    if (isCheckable() || m_displayOnly)
        return;
    const QColor chosen = s_pickColor ? s_pickColor(m_color) : QColorDialog::getColor(m_color, nullptr, QString());
    // A cancelled dialog returns an invalid colour, and the old one stays.
    if (chosen.isValid())
        setColor(chosen);
}

void CColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QRect r(0, 0, width(), height());
    QColor pen = Qt::black;
    QColor fill = m_color;
    const QColor frame(QStringLiteral("#181818"));
    if ((isDown() || isChecked()) && !m_displayOnly) {
        pen = QColor(QStringLiteral("#4E4E4E"));
        if (isDown())
            fill = m_color.darker(200);
    }
    if (isChecked() && !m_displayOnly) {
        QLinearGradient g(0, 0, 0, 1);
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        g.setColorAt(0, QColor(QStringLiteral("#5C5C5C")));
        g.setColorAt(1, QColor(QStringLiteral("#747474")));
        painter.setPen(QPen(frame, 1));
        painter.setBrush(g);
        painter.drawRoundedRect(r, 40, 40, Qt::RelativeSize);
    }
    // Leaves a 3 pixel border where the checked frame shows: 20 x 20 becomes 14 x 14.
    if (!m_displayOnly)
        r.adjust(3, 3, -3, -3);
    // A relative radius of 100 turns the rectangle into an ellipse; 0 keeps it square.
    const qreal radius = isWindowModified() ? 100 : 0;
    painter.setPen(QPen(pen, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(r, radius, radius, Qt::RelativeSize);
}
