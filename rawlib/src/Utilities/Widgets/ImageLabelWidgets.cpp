// Pixmap label geometry and the side widget that takes up its unused width.

#include "Utilities/Widgets/ImageLabelWidgets.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyleOption>
#include <QTimer>
#include <climits>

AspectRatioKeepingLabel::AspectRatioKeepingLabel(QWidget* parent) : QWidget(parent), m_alignment() {}

void AspectRatioKeepingLabel::setPixmap(QPixmap pixmap)
{
    m_pixmap = pixmap;
    m_scaled = QPixmap();
    update();
    emit pixmapChanged();
}

void AspectRatioKeepingLabel::setPixmapAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

QSize AspectRatioKeepingLabel::optimumScaledPixmapSize(Qt::AspectRatioMode mode) const
{
    return m_pixmap.size().scaled(size(), mode);
}

QSize AspectRatioKeepingLabel::requiredWidgetSpace() const
{
    return minimumSize() + QSize(5, 5);
}

QSize AspectRatioKeepingLabel::requiredPixmapSpace() const
{
    const QSize fit = optimumScaledPixmapSize(Qt::KeepAspectRatio);
    const QSize cover = optimumScaledPixmapSize(Qt::KeepAspectRatioByExpanding);
    return QSize(fit.width() == width() ? cover.width() : fit.width(),
                 fit.height() == height() ? cover.height() : fit.height());
}

QSize AspectRatioKeepingLabel::wastedSpace() const
{
    QSize need = requiredWidgetSpace();
    if (!m_pixmap.isNull())
        need = need.expandedTo(requiredPixmapSpace());
    return size() - need;
}

int AspectRatioKeepingLabel::pixmapX(QSize target) const
{
    if (m_alignment & Qt::AlignLeft)
        return 0;
    const int spare = width() - target.width();
    return (m_alignment & Qt::AlignRight) ? spare : spare / 2;
}

int AspectRatioKeepingLabel::pixmapY(QSize target) const
{
    if (m_alignment & Qt::AlignTop)
        return 0;
    const int spare = height() - target.height();
    return (m_alignment & Qt::AlignBottom) ? spare : spare / 2;
}

void AspectRatioKeepingLabel::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_pixmap.isNull())
        return;
    const QSize target = optimumScaledPixmapSize(Qt::KeepAspectRatio);
    if (m_scaled.size() != target)
        m_scaled = m_pixmap.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QPainter painter(this);
    painter.drawPixmap(pixmapX(target), pixmapY(target), m_scaled);
}

void AspectRatioKeepingLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized();
}

ImageLabelSideWidgetController::ImageLabelSideWidgetController(QWidget& sideWidget,
                                                               const AspectRatioKeepingLabel& label, QObject* parent)
    : QObject(parent), m_side(sideWidget), m_label(label), m_timer(new QTimer(this)), m_initialMinimumWidth(INT_MIN)
{
    QSizePolicy policy(QSizePolicy::Fixed, m_side.sizePolicy().verticalPolicy());
    m_side.setSizePolicy(policy);
    m_timer->setSingleShot(true);
    m_timer->setInterval(200);
    connect(&label, &AspectRatioKeepingLabel::resized, m_timer, QOverload<>::of(&QTimer::start));
    connect(m_timer, &QTimer::timeout, this, &ImageLabelSideWidgetController::labelResizedAwhileAgo);
    connect(&label, &AspectRatioKeepingLabel::pixmapChanged, this, &ImageLabelSideWidgetController::setWidgetOptimumWidth);
}

void ImageLabelSideWidgetController::labelResizedAwhileAgo()
{
    if (m_initialMinimumWidth == INT_MIN)
        m_initialMinimumWidth = m_side.minimumWidth();
    const int wasted = m_label.wastedSpace().width();
    if (wasted == 0)
        return;
    if (wasted < 0)
        m_side.setMinimumWidth(m_initialMinimumWidth);
    else
        m_side.setMinimumWidth(qMax(m_initialMinimumWidth, m_side.width() + wasted));
}

void ImageLabelSideWidgetController::setWidgetOptimumWidth()
{
    if (m_initialMinimumWidth == INT_MIN)
        return;
    m_side.setMinimumWidth(qMax(m_initialMinimumWidth, m_side.width() + m_label.wastedSpace().width()));
}
