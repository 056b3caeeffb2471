// The tool box: tabs and dock panels, collapsing and opening, hover disclosure, and the open
// state and current tab kept under "LastRun/<name>/".
#include "UI/Kit/BToolBox.h"

#include "UI/Kit/BToolBoxContainer.h"
#include "UI/Kit/BToolBoxTabBar.h"
#include "UI/Presets/CPresetsWidget.h"
#include "UI/Panels/DWidget.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QHBoxLayout>

BToolBox::BToolBox(bool left, QWidget* parent, const char* name, Qt::WindowFlags, bool withResetAll)
    : QFrame(parent)
    , m_left(left)
{
    // Both children start without a parent; adding them to the layout below makes this box their
    // owner.
    m_container = new BToolBoxContainer(nullptr, withResetAll);
    m_tabBar = new BToolBoxTabBar(nullptr);
    m_savedWidth = m_container->width();
    // The name is part of each settings key, so it has to be set before anything is read or
    // stored, and renaming the box later would lose its saved state.
    setObjectName(QString::fromLatin1(name ? name : ""));

    m_tabBar->setObjectName(left ? QStringLiteral("left_ToolBoxBar") : QStringLiteral("right_ToolBoxBar"));
    if (globals && globals->style)
        globals->style->applyTo(this);
    m_tabBar->setLeftPosition(left);
    setMinimumSizeHelper();

    connect(m_tabBar, &BToolBoxTabBar::discloseTriggered, this, &BToolBox::discloseAction);
    connect(m_container, &BToolBoxContainer::showPinnedTab, m_tabBar, &BToolBoxTabBar::showPinnedTab);
    connect(m_container, &BToolBoxContainer::hidePinnedTab, m_tabBar, &BToolBoxTabBar::hidePinnedTab);
    connect(m_container, &BToolBoxContainer::showTab, m_tabBar, &BToolBoxTabBar::showTab);
    connect(m_container, &BToolBoxContainer::hideTab, m_tabBar, &BToolBoxTabBar::hideTab);
    connect(m_tabBar, &BToolBoxTabBar::currentTabChanged, this, &BToolBox::tabChanged);

    if (globals && globals->allowHover) {
        m_hoverTimer.setSingleShot(true);
        m_hoverTimer.setInterval(globals->hovertime);
        connect(&m_hoverTimer, &QTimer::timeout, this, &BToolBox::hoverDisclose);
    }

    m_container->setPosition(left);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (left) {
        // The tab bar goes to the outer edge: first in a left box, last in a right one.
        layout->addWidget(m_tabBar);
        layout->addWidget(m_container);
    } else {
        layout->addWidget(m_container);
        layout->addWidget(m_tabBar);
    }
}

BToolBox::~BToolBox()
{
    m_hoverTimer.stop();
}

QString BToolBox::settingsKey(const char* key) const
{
    return QStringLiteral("LastRun/") + objectName() + QLatin1Char('/') + QLatin1String(key);
}

// The minimum is the tab bar plus room for the panels. With a tab bar of 30, a left box gets 30 +
// 254 = 284, or 259 with the small UI.
void BToolBox::setMinimumSizeHelper()
{
    const bool small = globals && globals->smallUI;
    const int extra = m_left ? (small ? 229 : 254) : (small ? 279 : 304);
    setMinimumWidth(m_tabBar->minimumWidth() + extra);
}

void BToolBox::addTab(QString name, QPair<int, int> indexes)
{
    // While the flag is set, tabChanged() still switches the page but does not store it, so
    // filling the box at start-up cannot overwrite the tab saved by the last run.
    m_addingTab = true;
    m_container->addTab(name, indexes);
    m_tabBar->addTab(name, indexes);
    m_addingTab = false;
}

bool BToolBox::hasTab(QString name)
{
    return m_tabBar->hasTab(name);
}

QStringList BToolBox::tabs()
{
    return m_tabBar->tabs();
}

// Wraps the widget in a new panel and hands it to addDWidget(). Without the tab it returns -1
// before any panel is made, so the widget stays with the caller.
int BToolBox::addWidget(QWidget* widget, QString tabName, int order, bool fixedHeightWhenOpen, bool noUnderline)
{
    if (!hasTab(tabName)) {
        qDebug("Can't find tab %s to add widget %s to", tabName.toLocal8Bit().constData(),
               widget ? widget->objectName().toLocal8Bit().constData() : "");
        return -1;
    }
    auto* panel = new DWidget(nullptr, nullptr, Qt::WindowFlags(), nullptr);
    panel->setWidget(widget);
    panel->resize(widget->sizeHint());
    if (panel->objectName().isEmpty() && !widget->objectName().isEmpty())
        panel->setObjectName(widget->objectName());
    panel->setFixedHeightWhenOpen(fixedHeightWhenOpen);
    if (auto* presets = widget->findChild<CPresetsWidget*>())
        presets->addedToDWidget(panel);
    return addDWidget(panel, tabName, order, noUnderline);
}

int BToolBox::addDWidget(DWidget* panel, QString tabName, int order, bool noUnderline)
{
    if (noUnderline) {
        if (panel->body())
            panel->body()->setProperty("underline", false);
        // Kept on the panel as well as on its body, because unpinning sets the body's property
        // again from this member.
        panel->underline = false;
        if (globals && globals->style && panel->body())
            globals->style->applyTo(panel->body());
    }
    if (!hasTab(tabName)) {
        qDebug("Can't find tab %s to add widget %s to", tabName.toLocal8Bit().constData(),
               panel->objectName().toLocal8Bit().constData());
        return -1;
    }
    // The container finds its pages by page index, not by the tab's position in the bar.
    const int pageIndex = m_tabBar->pageIndexForTab(tabName);
    connect(panel, &DWidget::pinned, this, &BToolBox::pinned);
    connect(panel, &DWidget::sizeChanged, this, static_cast<void (BToolBox::*)(QWidget*)>(&BToolBox::sizeChanged));
    // The group, such as "Tools/Colour" for tab Colour in box Tools, is set before the panel is
    // asked for its saved open state; keep this order.
    panel->settingsGroup = BString(objectName() + QLatin1Char('/') + tabName);
    panel->position = order;
    panel->setOpen(panel->getSavedOpenedState());
    m_container->addDWidget(panel, pageIndex, order);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return 0;
}

void BToolBox::restorePinned()
{
    m_container->restorePinned();
}

void BToolBox::undisclose()
{
    // The width is taken while the container is still laid out, so that disclose() can bring it
    // back.
    m_savedWidth = m_container->width();
    if (globals)
        globals->settings.setValue(settingsKey("isVisible"), false);
    m_container->hide();
    m_tabBar->setCollapsed(true);
    // Read after the tab bar has collapsed, so the box shrinks to the bar's collapsed width.
    setFixedWidth(m_tabBar->width());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    updateGeometry();
    emit minimized();
    emit widthChanged();
    m_restoreWidth = true;
}

void BToolBox::disclose()
{
    if (globals)
        globals->settings.setValue(settingsKey("isVisible"), true);
    // undisclose() fixed the width, which sets both the minimum and the maximum, so both have to
    // be released here; 16777215 is Qt's "no limit".
    setMaximumWidth(16777215);
    setMinimumSizeHelper();
    m_container->show();
    m_tabBar->setCollapsed(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    updateGeometry();
    emit maximized();
    // Runs only after a collapse. A saved width of 300 and a tab bar of 30 make the box 330 wide.
    if (m_restoreWidth) {
        m_container->resize(m_savedWidth, m_container->height());
        m_container->updateGeometry();
        resize(m_container->width() + m_tabBar->width(), height());
        updateGeometry();
        emit widthChanged();
        m_restoreWidth = false;
    }
}

// False as well while a parent window is hidden, which is why discloseAction() goes by the stored
// flag instead.
bool BToolBox::isDisclosed() const
{
    return m_container->isVisible();
}

void BToolBox::discloseAction(QAction* action)
{
    if (m_floating)
        return;
    // A click or shortcut while the box is open through hovering only disarms the hover. The box
    // then stays open, because leaveEvent() collapses it only while armed.
    if (action && m_hoverArmed) {
        m_hoverArmed = false;
        return;
    }
    const bool visible = !globals || lmv::readFlag(globals->settings, settingsKey("isVisible"), true);
    if (visible)
        undisclose();
    else
        disclose();
}

void BToolBox::hoverDisclose()
{
    // The null action marks a call from hovering, which passes the armed check in
    // discloseAction().
    discloseAction(nullptr);
}

void BToolBox::tabChanged(int index)
{
    m_container->setCurrentPage(index);
    if (!m_addingTab && globals)
        globals->settings.setValue(settingsKey("currentTab"), index);
    emit sizeChanged();
}

void BToolBox::pinned(DWidget* who, bool pinState)
{
    if (pinState)
        m_container->pinDWidget(who);
    else
        m_container->unpinDWidget(who);
    repaint();
}

void BToolBox::sizeChanged(QWidget*)
{
    // Drops the panel and passes the change on as the signal without arguments, which shares this
    // slot's name.
    emit sizeChanged();
}

void BToolBox::setEventFilterOnSelfAndTabBar(QObject* filter)
{
    m_tabBar->installEventFilterOnTabBar(filter);
    installEventFilter(filter);
}

void BToolBox::enterEvent(QEvent* event)
{
    m_hoverTimer.stop();
    if (!m_container->isVisible() && globals && globals->allowHover) {
        m_hoverArmed = true;
        // With a hovertime of 300 the box opens after the pointer has rested 300 ms; with 0 it
        // opens at once.
        if (globals->hovertime > 0)
            m_hoverTimer.start(globals->hovertime);
        else
            discloseAction(nullptr);
    }
    QFrame::enterEvent(event);
}

void BToolBox::leaveEvent(QEvent* event)
{
    // A pointer that only crosses the bar leaves before the delay ends, and the box stays shut.
    m_hoverTimer.stop();
    if (m_container->isVisible() && m_hoverArmed) {
        m_hoverArmed = false;
        discloseAction(nullptr);
    }
    QFrame::leaveEvent(event);
}

void BToolBox::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // "currentTab" holds a page index (what tabChanged stores), so it is found by page index.
    const int stored = globals ? lmv::readWhole(globals->settings, settingsKey("currentTab"), 0, 0, 999) : 0;
    if (m_tabBar->pageIndexForCurrentTab() == stored)
        return;
    // Searches by position for the tab with the stored page index; if none has it, the current tab
    // stays.
    for (int i = 0; i < m_tabBar->tabStrip()->count(); ++i)
        if (m_tabBar->pageIndexForTab(i) == stored) {
            m_tabBar->setCurrentIndex(i);
            return;
        }
}
