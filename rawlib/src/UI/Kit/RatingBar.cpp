/*
 * Shows a rating as a row of five stars and lets mouse and keyboard change it. Mouse positions are
 * turned into a rating by ratingPointedTo, and user input then goes through maybeSetRating, while
 * code sets the value with setRating. Painting reads just the rating and the hover rating, so a
 * change to either is followed by update().
 */
#include "UI/Kit/RatingBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {
const int kStars = 5;
const int kMargin = 2;
} // namespace

RatingBar::RatingBar(QWidget* parent) : QWidget(parent)
{
    setImages(QStringLiteral(":/images/star_on-16.png"), QStringLiteral(":/images/star_off-16.png"),
              QStringLiteral(":/images/star_transparent-16.png"));
}

void RatingBar::setImages(const QString& on, const QString& off, const QString& hover)
{
    setImages(QPixmap(on), QPixmap(off), QPixmap(hover));
}

void RatingBar::setImages(const QPixmap& on, const QPixmap& off, const QPixmap& hover)
{
    m_on = on;
    m_off = off;
    m_hover = hover;
    // Needs m_on set first, as sizeHint and starRect measure by that image.
    setFixedSize(sizeHint());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    updateGeometry();
}

QSize RatingBar::sizeHint() const
{
    // Stars 16 pixels square give 94 by 20, and the last star covers x 74 to 89.
    return QSize(kStars * m_on.width() + 14, m_on.height() + 4);
}

QRect RatingBar::starRect(int i) const
{
    return QRect(kMargin + i * (m_on.width() + kMargin), kMargin, m_on.width(), m_on.height());
}

// Emits ratingChanged even for an unchanged value, and not ratingEdited, which marks user input.
void RatingBar::setRating(int rating)
{
    m_rating = rating;
    update();
    emit ratingChanged(rating);
}

void RatingBar::maybeSetRating(int rating)
{
    if (rating == m_rating)
        return;
    m_rating = rating;
    update();
    emit ratingChanged(rating);
    emit ratingEdited(rating);
}

// Returns 1 to 5 for a star, 0 left of the widget, so dragging out that way clears the rating, and
// -1 for no change. With 16-pixel stars, x 20 gives 2 and x 18, in a gap, gives -1.
int RatingBar::ratingPointedTo(const QPoint& point) const
{
    if (!QRect(0, 0, width(), height()).contains(point))
        return point.x() < 0 ? 0 : -1;
    for (int i = 0; i < kStars; ++i)
        if (starRect(i).contains(point))
            return i + 1;
    return -1;
}

void RatingBar::mousePressEvent(QMouseEvent*)
{
    m_pressed = true;
}

void RatingBar::mouseMoveEvent(QMouseEvent* event)
{
    const int pointed = ratingPointedTo(event->pos());
    if (pointed == -1)
        return;
    if (m_pressed) {
        // Dragging sets the rating itself, so the hover preview is dropped.
        m_hoverRating = 0;
        maybeSetRating(pointed);
    } else if (pointed != m_hoverRating) {
        m_hoverRating = pointed;
        update();
    }
}

void RatingBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressed) {
        const int pointed = ratingPointedTo(event->pos());
        // A press alone changes nothing; a plain click takes effect here.
        if (pointed != -1)
            maybeSetRating(pointed);
    }
    m_pressed = false;
}

void RatingBar::leaveEvent(QEvent*)
{
    if (m_hoverRating > 0) {
        m_hoverRating = 0;
        update();
    }
    m_pressed = false;
}

void RatingBar::keyPressEvent(QKeyEvent* event)
{
    // Handled here whatever the key, so nothing reaches the base handling.
    if (event->modifiers() != Qt::NoModifier)
        return;
    const int key = event->key();
    // The digit key codes are consecutive, so Key_3 - Key_0 is 3.
    if (key >= Qt::Key_0 && key <= Qt::Key_5)
        maybeSetRating(key - Qt::Key_0);
}

void RatingBar::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = palette().color(QPalette::Window);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
    for (int i = 0; i < kStars; ++i) {
        // The rating goes before the hover: rating 2 with hover 4 paints two on, two hover and one
        // off.
        const QPixmap& star = i < m_rating ? m_on : (i < m_hoverRating ? m_hover : m_off);
        painter.drawPixmap(starRect(i).topLeft(), star);
    }
}
