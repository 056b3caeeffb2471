/*
 * Keeps a tool window beside its target until the user moves it, and remembers which of the two
 * states holds. m_atDefaultPos says whether the place is computed from the target or taken from
 * m_storedPos. Since programmed moves and user drags both arrive in moveEvent(), m_movingByProgram
 * tells them apart. The base class saves the position, while this class saves the flag under its
 * own key.
 */
#include "UI/Panels/CFloatingTool.h"

#include "UI/Panels/CIconButton.h"
#include "Globals/Globals.h"
#include "lmv/BoundedSetting.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMoveEvent>
#include <QScreen>

CFloatingTool::CFloatingTool(const QString& title, const QString& name, QWidget* parent, unsigned flags)
    : CHudWidget(title, name, parent, flags), m_animator(this, false)
{
    if (globals) {
        m_atDefaultPos = lmv::readFlag(globals->settings, defaultPosKey(m_name), true);
        m_storedPos = lmv::readPoint(globals->settings, positionKey(m_name), QPoint(-100, -100));
    } else {
        m_storedPos = QPoint(-100, -100);
    }
    // With nothing saved, or a saved point that no screen covers any more, the window counts as
    // undocked by nobody: it starts centred and in the default state.
    if (!isOnScreen(m_storedPos)) {
        m_atDefaultPos = true;
        m_storedPos = centerOnScreen(size(), -1);
    }
    // While the base constructor ran, the virtual createTitleBar() still resolved to the base
    // version. Calling this again replaces that bar with the one that has the revert button.
    initTitleBar(layout());
    connect(&m_animator, &QWidgetAnimator::finished, this, &CFloatingTool::moveAnimationFinished);
}

CFloatingTool::~CFloatingTool()
{
    storeDefaultPos();
}

QString CFloatingTool::defaultPosKey(const QString& name)
{
    return QStringLiteral("HudWidget/") + name + QStringLiteral("/DefaultPos");
}

void CFloatingTool::storeDefaultPos()
{
    if (globals)
        globals->settings.setValue(defaultPosKey(m_name), m_atDefaultPos);
}

IHudTitleBar* CFloatingTool::createTitleBar(QString title, QWidget*)
{
    return new CFloatingTitleBar(title, this);
}

void CFloatingTool::setFloatingTarget(QWidget* target, int placement)
{
    m_floatingTarget = target;
    m_placement = placement;
}

QPoint CFloatingTool::getDefaultPosition()
{
    QWidget* target = m_floatingTarget.data();
    if (!target)
        return QPoint(0, 0);
    // The frame size is used throughout, so a change in the window's size changes the result for
    // places above or left of the target.
    const QRect frame = frameGeometry();
    QPoint offset;
    auto aboveOrBelow = [&] {
        QScreen* screen = target->screen();
        const int screenHeight = screen ? screen->geometry().height() : 0;
        if (target->mapToGlobal(QPoint(0, 0)).y() < screenHeight / 2)
            return QPoint(0, target->height() + 2);
        return QPoint(0, -(frame.height() + 3));
    };
    switch (m_placement) {
    case 0:
    case 1:
        offset = aboveOrBelow();
        break;
    case 2:
        offset = QPoint(-(frame.width() + 3), 0);
        break;
    case 3:
        offset = QPoint(target->width() + 2, 0);
        break;
    default:
        offset = QPoint(0, -(frame.height() + 3));
        break;
    }
    QPoint p = target->mapToGlobal(offset);
    QScreen* screen = QGuiApplication::screenAt(p);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return p;
    const QRect s = screen->geometry();
    // A window that would lie wholly off this screen is not pulled in.
    if (!QRect(p, frame.size()).intersects(s))
        return p;
    // For example, with the screen's right edge at 1919 and a frame 300 wide at x = 1800, 2100 is
    // past the edge, so x becomes 1919 - 300 - 3 = 1616.
    if (p.x() + frame.width() > s.right())
        p.setX(s.right() - frame.width() - 3);
    else if (p.x() < s.left())
        p.setX(s.left() + 3);
    if (p.y() < s.top())
        p.setY(s.top() + 3);
    else if (p.y() + frame.height() > s.bottom())
        p.setY(s.bottom() - frame.height() - 3);
    return p;
}

void CFloatingTool::showEvent(QShowEvent* event)
{
    // Without the flag, moveEvent() would take this move for a drag and detach the window.
    m_movingByProgram = true;
    if (m_floatingTarget && m_atDefaultPos)
        m_storedPos = getDefaultPosition();
    move(m_storedPos);
    m_movingByProgram = false;
    CHudWidget::showEvent(event);
}

void CFloatingTool::moveEvent(QMoveEvent* event)
{
    if (!m_movingByProgram) {
        // The event gives the position of the client area, while move() expects that of the frame,
        // so the height the frame adds is taken off.
        m_storedPos = event->pos() - QPoint(0, frameGeometry().height() - height());
        m_atDefaultPos = false;
    }
    CHudWidget::moveEvent(event);
}

void CFloatingTool::resizeEvent(QResizeEvent* event)
{
    CHudWidget::resizeEvent(event);
    // A window above its target has to move up when it grows: 40 pixels taller means 40 pixels
    // higher. A detached window stays where the user put it.
    if (isVisible() && m_atDefaultPos && m_floatingTarget)
        revertToDefaultPosition();
}

void CFloatingTool::revertToDefaultPosition()
{
    const QRect g = frameGeometry();
    // Stays set until moveAnimationFinished(), because the animation produces a series of moves
    // that must not count as drags.
    m_movingByProgram = true;
    const QPoint p = getDefaultPosition();
    // The end point is stored now, as moveEvent() records nothing during the animation.
    m_storedPos = p;
    m_atDefaultPos = true;
    storeDefaultPos();
    m_animator.animate(this, g.translated(p - g.topLeft()), true);
}

void CFloatingTool::moveAnimationFinished(QWidget* pWidget)
{
    if (pWidget == this)
        m_movingByProgram = false;
}

void CFloatingTool::mouseReleaseEvent(QMouseEvent* event)
{
    // A drag ends here; the flag is saved by this class and the position by the base handler, so
    // both match after a restart.
    storeDefaultPos();
    CHudWidget::mouseReleaseEvent(event);
}

void CFloatingTool::closeEvent(QCloseEvent* event)
{
    storeDefaultPos();
    CHudWidget::closeEvent(event);
}

// ---- title bar ----

CFloatingTitleBar::CFloatingTitleBar(const QString& title, CFloatingTool* tool) : IHudTitleBar(tool)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 1, 3, 0);
    layout->setSpacing(3);
    m_closeButton = new CIconButton(this);
    m_closeButton->setIcon(hudimages::svgIcon(QStringLiteral("floatClose.svg"), QSize(13, 13)));
    m_closeButton->setToolTip(tr("Close"));
    // Without focus, a click on the button leaves the keyboard focus where it was.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_revertButton = new CIconButton(this);
    m_revertButton->setIcon(hudimages::svgIcon(QStringLiteral("floatRevert.svg"), QSize(13, 13)));
    m_revertButton->setToolTip(tr("Revert to default position"));
    m_revertButton->setFocusPolicy(Qt::NoFocus);
    m_label = new QLabel(title, this);
    layout->addWidget(m_closeButton);
    layout->addStretch();
    layout->addWidget(m_label);
    layout->addStretch();
    layout->addWidget(m_revertButton);
    // The click goes through the bar's own signal to beginClose(), so the window fades out before
    // it closes.
    connect(m_closeButton, &QAbstractButton::clicked, this, &IHudTitleBar::closed);
    connect(m_revertButton, &QAbstractButton::clicked, this, &CFloatingTitleBar::revertClicked);
    connect(this, &IHudTitleBar::closed, tool, &CHudWidget::beginClose);
    connect(this, &CFloatingTitleBar::revertClicked, tool, &CFloatingTool::revertToDefaultPosition);
}

void CFloatingTitleBar::setTitle(QString title)
{
    m_label->setText(title);
}

QString CFloatingTitleBar::title()
{
    return m_label->text();
}
