/*
 * Provides a frameless tool window with a title bar, one content widget, dragging, a shaped mask
 * and animated opacity. Showing, hovering, idling and closing choose a target opacity and start
 * the same time line; fade() applies the steps and fadeDone() makes the target current. Closing
 * takes two passes: the first close event is refused and starts a fade to zero, whose end closes
 * the window for real. The position is saved under the window's name, and the flags passed at
 * construction choose the title bar, shape and fading.
 */
#include "UI/Panels/CHudWidget.h"

#include "UI/Panels/CIconButton.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "lmv/BoundedSetting.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {
const int kCornerRadius = 7;
const double kLightAlpha = 0.25;
const QColor kOutline(0xA4, 0xA4, 0xA4);
const QColor kStrip(0x18, 0x18, 0x18);
} // namespace

namespace hudimages {
QString path(const QString& file)
{
    return (globals ? QString(globals->systemHome) : QString()) + QStringLiteral("/images/") + file;
}

QIcon svgIcon(const QString& file, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path(file));
    // A file that cannot be loaded gives a fully transparent icon of the requested size. The
    // painter ends with this block, before the pixmap is made into an icon.
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    return QIcon(pixmap);
}
} // namespace hudimages

void IHudTitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(QPoint(-1, -1), QPoint(width(), height())), kStrip);
    painter.setPen(QPen(kOutline, 2));
    painter.setBrush(Qt::NoBrush);
    // The rectangle is three times as high as the bar, so its lower corners fall outside and just
    // the top ones look round.
    painter.drawRoundedRect(QRectF(0, 0, width(), 3 * height()), kCornerRadius, kCornerRadius, Qt::AbsoluteSize);
}

CHudWidget::CHudWidget(const QString& title, const QString& name, QWidget* parent, unsigned flags)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_lightTimer(this), m_flags(flags)
{
    if (globals && globals->style)
        globals->style->applyTo(this);
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Without kFreeSize the layout holds the window at its size hint, and it resizes with its
    // content.
    if (!(flags & kFreeSize))
        layout->setSizeConstraint(QLayout::SetFixedSize);
    setLayout(layout);
    m_title = title;
    m_name = name;
    m_doAlphaFades = (flags & kAlphaFades) != 0;
    // Reads m_flags and m_title, so both are set before. The bar goes into the still empty layout
    // and therefore sits above the content added later by setWidget().
    initTitleBar(layout);
    setWindowTitle(title);
    // 200 ms with an update about every 20 ms makes roughly ten opacity steps.
    m_fadeTimeLine.setDuration(200);
    m_fadeTimeLine.setUpdateInterval(20);
    // After seven seconds without the pointer the window dims to kLightAlpha.
    m_lightTimer.setInterval(7000);
    m_lightTimer.setSingleShot(true);
    // Starts transparent, so that the first show fades in instead of flashing at full opacity.
    setWindowOpacity(0.0);
    connect(&m_fadeTimeLine, &QTimeLine::valueChanged, this, &CHudWidget::fade);
    connect(&m_fadeTimeLine, &QTimeLine::finished, this, &CHudWidget::fadeDone);
    connect(&m_lightTimer, &QTimer::timeout, this, &CHudWidget::beginShowLight);
}

CHudWidget::~CHudWidget()
{
    // No further fade step may reach the window while it is being destroyed.
    m_fadeTimeLine.stop();
}

QString CHudWidget::positionKey(const QString& name)
{
    return QStringLiteral("HudWidget/") + name + QStringLiteral("/pos");
}

void CHudWidget::storePosition()
{
    if (globals)
        globals->settings.setValue(positionKey(m_name), pos());
}

void CHudWidget::initTitleBar(QLayout* layout)
{
    if (m_flags & kNoTitleBar)
        return;
    // A second call replaces the bar. Subclasses with their own bar need this, since a virtual
    // call from this class's constructor cannot reach their createTitleBar().
    if (m_titleBar) {
        if (layout)
            layout->removeWidget(m_titleBar);
        delete m_titleBar;
        m_titleBar = nullptr;
    }
    IHudTitleBar* bar = createTitleBar(m_title, this);
    if (bar && layout)
        layout->addWidget(bar);
    m_titleBar = bar;
}

IHudTitleBar* CHudWidget::createTitleBar(QString title, QWidget*)
{
    return new CHudTitleBar(title, this, m_flags);
}

void CHudWidget::setWidget(QWidget* widget)
{
    // Null and the current content are ignored; otherwise the widget becomes a child of this
    // window, which then owns it.
    if (!widget || widget == m_contentWidget)
        return;
    widget->setParent(this);
    layout()->addWidget(widget);
    m_contentWidget = widget;
}

QWidget* CHudWidget::widget() const
{
    return m_contentWidget;
}

void CHudWidget::setWindowTitle(const QString& title)
{
    // The text goes to the drawn title bar, not to the platform window, and is dropped when there
    // is no bar.
    if (m_titleBar)
        m_titleBar->setTitle(title);
}

QString CHudWidget::windowTitle() const
{
    return m_titleBar ? m_titleBar->title() : QString();
}

void CHudWidget::setFlags(unsigned flags)
{
    // XOR leaves the bits that differ, so the mask is rebuilt just when the round bit changes.
    // Flags that the constructor reads, such as kFreeSize, have no effect on an existing window
    // when changed here.
    const bool roundChanged = ((flags ^ m_flags) & kRound) != 0;
    m_flags = flags;
    if (roundChanged) {
        setMask(createMask(size()));
        update();
    }
}

bool CHudWidget::isOnScreen(const QPoint& p)
{
    return QGuiApplication::screenAt(p) != nullptr;
}

QPoint CHudWidget::centerOnScreen(QSize size, int screen)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // A negative or too large index means the primary screen.
    QScreen* s = (screen < 0 || screen >= screens.size()) ? QGuiApplication::primaryScreen() : screens.at(screen);
    if (!s)
        return QPoint();
    const QRect g = s->geometry();
    // A 300 x 200 window on a 1920 x 1080 screen at the origin goes to (960 - 150, 540 - 100) =
    // (810, 440).
    return QPoint(g.left() + g.width() / 2 - size.width() / 2, g.top() + g.height() / 2 - size.height() / 2);
}

void CHudWidget::restorePosition()
{
    QPoint p = globals ? lmv::readPoint(globals->settings, positionKey(m_name), QPoint(-100, -100))
                       : QPoint(-100, -100);
    // Covers both a missing entry, read as (-100, -100), and a saved point on a screen that has
    // been removed.
    if (!isOnScreen(p))
        p = centerOnScreen(size(), -1);
    move(p);
}

// ---- fades ----

void CHudWidget::startFade()
{
    // stop() does not emit finished(), so an interrupted fade never runs fadeDone() and leaves
    // m_alpha as it was.
    m_fadeTimeLine.stop();
    m_fadeTimeLine.setCurrentTime(0);
    m_fadeTimeLine.start();
}

void CHudWidget::fade(double d)
{
    // From 1.0 to a target of 0.25, the halfway value d = 0.5 gives 1.0 - 0.75 * 0.5 = 0.625.
    setWindowOpacity(m_alpha + (m_targetAlpha - m_alpha) * d);
}

void CHudWidget::fadeDone()
{
    m_alpha = m_targetAlpha;
    // The exact comparison works because the value is assigned from the target, not computed. With
    // m_alpha now zero, closeEvent() accepts this close.
    if (m_alpha == 0.0)
        QWidget::close();
}

void CHudWidget::beginShowNormal()
{
    // Once closing has begun, neither hovering nor the idle timer may turn the fade around;
    // closeEvent() clears the flag at the end.
    if (m_closing)
        return;
    m_targetAlpha = m_normalAlpha;
    startFade();
}

void CHudWidget::beginShowLight()
{
    if (m_closing)
        return;
    m_targetAlpha = kLightAlpha;
    startFade();
}

void CHudWidget::beginClose()
{
    m_closing = true;
    m_targetAlpha = 0.0;
    m_lightTimer.stop();
    startFade();
}

void CHudWidget::setAlpha(double d)
{
    m_normalAlpha = d;
    if (isVisible())
        setWindowOpacity(d);
}

void CHudWidget::setDoAlphaFades(bool b)
{
    m_doAlphaFades = b;
}

void CHudWidget::togglePinState(bool pinned)
{
    m_pinned = pinned;
}

void CHudWidget::minimizeHud()
{
    if (m_contentWidget)
        m_contentWidget->hide();
}

void CHudWidget::maximizeHud()
{
    if (m_contentWidget)
        m_contentWidget->show();
}

void CHudWidget::setVisible(bool bVisible)
{
    if (bVisible) {
        QWidget::setVisible(true);
        if (m_doAlphaFades)
            m_lightTimer.start();
        // The fade to normal opacity runs even without kAlphaFades; that flag governs dimming and
        // the fade on hiding.
        beginShowNormal();
        return;
    }
    // QWidget::close() ends by hiding the window, which comes back here with m_alpha at zero and
    // must hide at once rather than start another fade.
    if (m_alpha != 0.0 && m_doAlphaFades)
        beginClose();
    else
        QWidget::setVisible(false);
}

// ---- events ----

bool CHudWidget::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && (m_flags & kHideOnDeactivate)) {
        setVisible(false);
        return true;
    }
    return QWidget::event(event);
}

void CHudWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        setVisible(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CHudWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    // Keeps the grabbed point under the pointer: frame at (100, 100) and press at (130, 110) give
    // (30, 10), so a pointer at (200, 150) puts the frame at (170, 140).
    m_dragOffset = event->screenPos().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void CHudWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->screenPos().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void CHudWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        event->accept();
    }
    storePosition();
}

void CHudWidget::enterEvent(QEvent* event)
{
    if (m_doAlphaFades) {
        beginShowNormal();
        // No dimming while the pointer is inside; leaveEvent() starts the countdown again.
        m_lightTimer.stop();
    }
    if (!m_pinned)
        maximizeHud();
    QWidget::enterEvent(event);
}

void CHudWidget::leaveEvent(QEvent* event)
{
    if (m_alpha != 0.0 && m_doAlphaFades)
        m_lightTimer.start();
    // An unpinned window folds to its title bar when the pointer leaves, and enterEvent() unfolds
    // it.
    if (!m_pinned)
        minimizeHud();
    QWidget::leaveEvent(event);
}

void CHudWidget::paintEvent(QPaintEvent*)
{
    if (m_flags & kRound)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kOutline, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), kCornerRadius, kCornerRadius, Qt::AbsoluteSize);
}

void CHudWidget::resizeEvent(QResizeEvent* event)
{
    // The mask has a fixed size, so it is rebuilt whenever the window's size changes.
    setMask(createMask(size()));
    QWidget::resizeEvent(event);
}

QRegion CHudWidget::createMask(QSize size)
{
    if (size.isEmpty())
        return QRegion();
    QBitmap bitmap(size);
    bitmap.fill(Qt::color0);
    {
        // The painter lives in its own block because it must finish before the bitmap is turned
        // into a region.
        QPainter painter(&bitmap);
        painter.setBrush(Qt::color1);
        painter.setPen(Qt::color1);
        // One pixel less each way, as the pen's outline adds it back.
        const QRect r(0, 0, size.width() - 1, size.height() - 1);
        if (m_flags & kRound)
            painter.drawEllipse(r);
        else
            painter.drawRoundedRect(r, kCornerRadius, kCornerRadius);
    }
    return QRegion(bitmap);
}

void CHudWidget::closeEvent(QCloseEvent* event)
{
    storePosition();
    // Still visible: refuse, fade out and let fadeDone() close again. Listeners thus get closed()
    // after the fade, not at the first request.
    if (m_alpha != 0.0) {
        event->ignore();
        beginClose();
        return;
    }
    event->accept();
    m_closing = false;
    emit closed();
}

// ---- popup ----

CHudPopup::CHudPopup(const QString& title, const QString& name, QWidget* parent, unsigned flags)
    : CHudWidget(title, name, parent, flags | kNoTitleBar | kHideOnDeactivate)
{
}

void CHudPopup::setHideOnDeactivate(bool on)
{
    // event() reads the flag at the moment of deactivation, so the change applies from the next
    // one on.
    if (on)
        m_flags |= kHideOnDeactivate;
    else
        m_flags &= ~unsigned(kHideOnDeactivate);
}

// ---- title bar ----

CHudTitleBar::CHudTitleBar(const QString& title, CHudWidget* hud, unsigned flags) : IHudTitleBar(hud)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 1, 3, 0);
    layout->setSpacing(3);
    const bool closable = !(flags & CHudWidget::kNoCloseButton);
    if (closable) {
        m_closeButton = new CIconButton(this);
        m_closeButton->setIcon(hudimages::svgIcon(QStringLiteral("floatClose.svg"), QSize(13, 13)));
        m_closeButton->setToolTip(tr("Close"));
        layout->addWidget(m_closeButton);
        connect(m_closeButton, &QAbstractButton::clicked, this, &IHudTitleBar::closed);
    }
    layout->addStretch();
    m_label = new QLabel(title, this);
    layout->addWidget(m_label);
    layout->addStretch();
    // A spacer as wide as the close button's icon balances the left side and keeps the title near
    // the middle.
    if (closable)
        layout->addSpacerItem(new QSpacerItem(13, 13, QSizePolicy::Fixed, QSizePolicy::Fixed));
    connect(this, &IHudTitleBar::closed, hud, &CHudWidget::beginClose);
}

void CHudTitleBar::setTitle(QString title)
{
    if (m_label)
        m_label->setText(title);
}

QString CHudTitleBar::title()
{
    return m_label ? m_label->text() : QString();
}
