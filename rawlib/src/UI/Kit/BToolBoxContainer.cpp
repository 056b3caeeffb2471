// The container of a tool box: pages by tab, the pin panel, and how a panel moves between its
// page and the pin panel when it is pinned or unpinned.
#include "UI/Kit/BToolBoxContainer.h"

#include "UI/Panels/DWidget.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <QVariant>

namespace {
// The effective minimum size the layout engine would give a widget.
QSize smartMinSize(const QWidget* w)
{
    // In each direction an explicit minimum wins. Without one, a policy that may shrink gives the
    // minimum size hint, and one that may not gives the size hint. With a size hint of 200 and a
    // minimum hint of 80, Preferred gives 80, Fixed gives 200, and a set minimum of 120 gives 120
    // in both cases.
    const QSize hint = w->minimumSizeHint();
    const QSize set = w->minimumSize();
    const QSizePolicy policy = w->sizePolicy();
    QSize s(set.width() > 0 ? set.width() : (policy.horizontalPolicy() & QSizePolicy::ShrinkFlag ? hint.width()
                                                                                                  : w->sizeHint().width()),
            set.height() > 0 ? set.height()
                             : (policy.verticalPolicy() & QSizePolicy::ShrinkFlag ? hint.height() : w->sizeHint().height()));
    // Ignored means the hints don't count, so without an explicit minimum the widget may shrink to
    // nothing.
    if (policy.horizontalPolicy() == QSizePolicy::Ignored && set.width() <= 0)
        s.setWidth(0);
    if (policy.verticalPolicy() == QSizePolicy::Ignored && set.height() <= 0)
        s.setHeight(0);
    // Hints can be -1 for "none", so the result is raised to 0 first; the maximum size is applied
    // last and wins over a larger minimum.
    return s.expandedTo(QSize(0, 0)).boundedTo(w->maximumSize());
}

// The panel and its content get the same vertical policy, so that the content does not hold on to
// a height the panel should give up, or the reverse.
void setPolicies(DWidget* panel, QSizePolicy::Policy vertical)
{
    panel->setSizePolicy(QSizePolicy::Preferred, vertical);
    if (QWidget* content = panel->widget())
        content->setSizePolicy(QSizePolicy::Preferred, vertical);
}

void setUnderline(DWidget* panel, bool on)
{
    if (panel->body())
        panel->body()->setProperty("underline", on);
}
} // namespace

// ---- DWidgetContainer ----

void Ui_DWidgetContainer::setupUi(QFrame* frame)
{
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("DWidgetContainer"));
    frame->resize(400, 300);
    verticalLayout = new QVBoxLayout(frame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(2);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(frame);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setOrientation(Qt::Vertical);
    splitter->setChildrenCollapsible(false);
    // The splitter takes slot 0 of the layout, and insertDWidget() counts on finding it there.
    verticalLayout->addWidget(splitter);
    retranslateUi(frame);
}

void Ui_DWidgetContainer::retranslateUi(QFrame* frame)
{
    frame->setWindowTitle(QCoreApplication::translate("DWidgetContainer", "Form"));
}

DWidgetContainer::DWidgetContainer(QWidget* parent)
    : QFrame(parent)
    , m_ui(new Ui_DWidgetContainer)
{
    m_ui->setupUi(this);
    // Stays hidden while it holds no panel; insertDWidget() shows it once it has one.
    m_ui->splitter->hide();
}

DWidgetContainer::~DWidgetContainer()
{
    // The layout and the splitter were created with this frame as their parent, so Qt deletes them
    // with it.
    delete m_ui;
}

QSplitter* DWidgetContainer::splitter() const
{
    return m_ui->splitter;
}

QVBoxLayout* DWidgetContainer::verticalLayout() const
{
    return m_ui->verticalLayout;
}

// Puts the panel before the first unpinned one with a greater position, so panels of equal
// position keep the order they were added in. With positions 10, 20 and 30 in place, a new 20 gets
// index 2, between 20 and 30.
void DWidgetContainer::addDWidget(DWidget* panel, int order)
{
    int count = 0;
    for (DWidget* p : dWidgets(true)) {
        if (p->position > order && !p->isPinned())
            break;
        ++count;
    }
    insertDWidget(panel, true, count);
}

// Lists the panels in display order, either those placed straight in the layout or those in the
// splitter. In the layout the cast skips the splitter and the stretches, so an index into this
// list is not a layout index.
QList<DWidget*> DWidgetContainer::dWidgets(bool inLayout) const
{
    QList<DWidget*> out;
    if (inLayout) {
        for (int i = 0; i < m_ui->verticalLayout->count(); ++i)
            if (auto* p = qobject_cast<DWidget*>(m_ui->verticalLayout->itemAt(i)->widget()))
                out << p;
    } else {
        for (int i = 0; i < m_ui->splitter->count(); ++i)
            if (auto* p = qobject_cast<DWidget*>(m_ui->splitter->widget(i)))
                out << p;
    }
    return out;
}

void DWidgetContainer::insertDWidget(DWidget* panel, bool inLayout, int index)
{
    // The added 1 steps over the splitter in slot 0: panel index 0 becomes layout slot 1.
    if (inLayout)
        m_ui->verticalLayout->insertWidget(index + 1, panel);
    else
        m_ui->splitter->insertWidget(index, panel);
    m_ui->splitter->setVisible(m_ui->splitter->count() > 0);
}

// Counts children at any depth, so panels in the layout and in the splitter are both included.
int DWidgetContainer::dWidgetCount() const
{
    return findChildren<DWidget*>().size();
}

// Gives a panel in the splitter the height it now asks for. A null widget, or a panel placed in
// the layout, is not found in the splitter and leaves the sizes alone.
void DWidgetContainer::sizeChanged(QWidget* who)
{
    const int index = who ? m_ui->splitter->indexOf(who) : -1;
    if (index < 0)
        return;
    QList<int> sizes = m_ui->splitter->sizes();
    sizes[index] = who->sizeHint().height();
    // The splitter fits the list to its own height, so these are wishes rather than exact heights:
    // with 200 and 150, closing the second panel to 25 asks for 200 and 25.
    m_ui->splitter->setSizes(sizes);
    updateGeometry();
}

// ---- DWidgetPage ----

DWidgetPage::DWidgetPage(QWidget* parent)
    : DWidgetContainer(parent)
{
    setObjectName(QStringLiteral("btoolbox_page"));
    // The stretch stays last, since panels are inserted ahead of it, and takes up the spare height
    // so that they sit at the top.
    m_ui->verticalLayout->addStretch(1);
}

// A page ignores the flag and puts each panel in the layout at a fixed height, so its splitter
// stays empty.
void DWidgetPage::insertDWidget(DWidget* panel, bool, int index)
{
    setPolicies(panel, QSizePolicy::Fixed);
    DWidgetContainer::insertDWidget(panel, true, index);
    updateGeometry();
}

// ---- BToolBoxPinPanel ----

BToolBoxPinPanel::BToolBoxPinPanel(QWidget* parent)
    : DWidgetContainer(parent)
{
    setObjectName(QStringLiteral("btoolbox_pinpanel"));
}

// Panels of fixed height go into the layout and the others into the splitter, where the user can
// drag their heights. The pinned order decides the place within that group.
void BToolBoxPinPanel::pinDWidget(DWidget* panel)
{
    const bool fixed = panel->fixedHeightWhenOpen();
    if (!fixed)
        setPolicies(panel, QSizePolicy::MinimumExpanding);
    const QList<DWidget*> list = dWidgets(fixed);
    // A negative order means the panel has no place yet, so it goes last: with orders 1 and 4 in
    // its group it gets 5, and the first one gets 1. A restored panel arrives with its order set
    // and keeps it.
    if (panel->pinnedOrder() < 0) {
        int greatest = 0;
        for (DWidget* p : list)
            greatest = qMax(greatest, p->pinnedOrder());
        panel->setPinnedOrder(greatest + 1);
    }
    panel->savePinnedOrder(panel->pinnedOrder());
    int count = 0;
    // Finds the index after the panels of smaller or equal order: order 2 among 1 and 3 gives
    // index 1.
    for (DWidget* p : list) {
        if (p->pinnedOrder() > panel->pinnedOrder())
            break;
        ++count;
    }
    panel->setParent(nullptr);
    insertDWidget(panel, fixed, count);
    sizeChanged(panel);
}

// Only forgets the order, so that the next pinning puts the panel last. The panel itself is moved
// back by BToolBoxContainer::unpinDWidget().
void BToolBoxPinPanel::unpinDWidget(DWidget* panel)
{
    panel->setPinnedOrder(-1);
    sizeChanged(panel);
}

void BToolBoxPinPanel::enableSpacer()
{
    m_ui->verticalLayout->addStretch(0);
}

void BToolBoxPinPanel::disableSpacer()
{
    QVBoxLayout* layout = m_ui->verticalLayout;
    if (layout->count() == 0)
        return;
    // Only a spacer at the very end is removed; a panel or the splitter in that place is left
    // alone.
    QLayoutItem* last = layout->itemAt(layout->count() - 1);
    if (!last->spacerItem())
        return;
    // takeAt() hands the item over to the caller, so it has to be deleted here.
    delete layout->takeAt(layout->count() - 1);
}

// Decides whether the pin panel may take spare height. If each panel is closed, or each has a
// fixed height, none could use it, so the panel is fixed at its size hint; one open resizable
// panel is enough to free it when not all are fixed. With no panels both flags stay true, which
// also fixes it.
void BToolBoxPinPanel::sizeChanged(QWidget* who)
{
    DWidgetContainer::sizeChanged(who);
    bool allClosed = true;
    bool allFixed = true;
    for (DWidget* p : findChildren<DWidget*>()) {
        allClosed = allClosed && !p->isOpen();
        allFixed = allFixed && p->fixedHeightWhenOpen();
    }
    if (allClosed || allFixed) {
        const int height = sizeHint().height();
        setMaximumHeight(height);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The frames around this panel need the same limit, so the container is told the height
        // and adjusts the outer one.
        emit adjustPinPanel(true, height);
    } else {
        setMaximumHeight(16777215);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        emit adjustPinPanel(false, 16777215);
    }
    updateGeometry();
}

// ---- stacks and the scroll area ----

BToolBoxStackedWidget::BToolBoxStackedWidget(QWidget* parent)
    : QStackedWidget(parent)
{
}

// QStackedWidget makes room for its largest page; using only the current page lets a short tab
// stay short. Without a page the size is invalid, which layouts read as no hint.
QSize BToolBoxStackedWidget::sizeHint() const
{
    return currentWidget() ? currentWidget()->sizeHint() : QSize(-1, -1);
}

QSize BToolBoxStackedWidget::minimumSizeHint() const
{
    return currentWidget() ? currentWidget()->minimumSizeHint() : QSize(-1, -1);
}

// QWidget::minimumSize() is not virtual, so only calls made through this type get here.
QSize BToolBoxStackedWidget::minimumSize() const
{
    return currentWidget() ? smartMinSize(currentWidget()) : QSize(-1, -1);
}

QSize BStackedLayout::sizeHint() const
{
    return currentWidget() ? currentWidget()->sizeHint() : QSize(-1, -1);
}

QSize BStackedLayout::minimumSize() const
{
    return currentWidget() ? smartMinSize(currentWidget()) : QSize(-1, -1);
}

QSize BStackedLayout::minimumSizeHint() const
{
    return currentWidget() ? currentWidget()->minimumSizeHint() : QSize(-1, -1);
}

BScrollArea::BScrollArea(QWidget* parent, QScrollBar* bar)
    : QScrollArea(parent)
    , m_bar(bar)
{
}

// Asks for the full size of the content, where QScrollArea would cap its hint.
QSize BScrollArea::sizeHint() const
{
    return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
}

void BScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fixBars();
}

void BScrollArea::fixBars()
{
    // Runs the base handler a second time so that the scroll bars are worked out again for the new
    // size. The call names QScrollArea because a plain resizeEvent() would come back here without
    // end.
    QResizeEvent again(QSize(-1, -1), QSize(-1, -1));
    QScrollArea::resizeEvent(&again);
}

void BScrollArea::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
}

// ---- BToolBoxContainer ----

void Ui_BToolBoxContainer::setupUi(QFrame* frame)
{
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("BToolBoxContainer"));
    frame->resize(384, 543);
    verticalLayout_6 = new QVBoxLayout(frame);
    verticalLayout_6->setContentsMargins(0, 5, 0, 0);
    scrollArea = new QScrollArea(frame);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetContents->setGeometry(QRect(0, 0, 382, 536));
    verticalLayout_5 = new QVBoxLayout(scrollAreaWidgetContents);
    verticalLayout_5->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(scrollAreaWidgetContents);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setOrientation(Qt::Vertical);
    splitter->setChildrenCollapsible(false);

    auto frameOf = [](QWidget* parent, const char* name) {
        auto* f = new QFrame(parent);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::StyledPanel);
        f->setFrameShadow(QFrame::Raised);
        return f;
    };
    // The pinned frame is added to the splitter before the tab frame, which keeps the pinned
    // panels above those of the current tab.
    btoolboxcontainer_outer_pinnedframe = frameOf(splitter, "btoolboxcontainer_outer_pinnedframe");
    verticalLayout_2 = new QVBoxLayout(btoolboxcontainer_outer_pinnedframe);
    verticalLayout_2->setContentsMargins(4, 4, 4, 4);
    btoolboxcontainer_inner_pinnedframe = frameOf(btoolboxcontainer_outer_pinnedframe,
                                                  "btoolboxcontainer_inner_pinnedframe");
    verticalLayout = new QVBoxLayout(btoolboxcontainer_inner_pinnedframe);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    dwidgets = new BToolBoxPinPanel(btoolboxcontainer_inner_pinnedframe);
    verticalLayout->addWidget(dwidgets);
    verticalLayout_2->addWidget(btoolboxcontainer_inner_pinnedframe);
    splitter->addWidget(btoolboxcontainer_outer_pinnedframe);

    btoolboxcontainer_outer_tabframe = frameOf(splitter, "btoolboxcontainer_outer_tabframe");
    verticalLayout_3 = new QVBoxLayout(btoolboxcontainer_outer_tabframe);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    btoolboxcontainer_inner_tabframe = frameOf(btoolboxcontainer_outer_tabframe, "btoolboxcontainer_inner_tabframe");
    verticalLayout_4 = new QVBoxLayout(btoolboxcontainer_inner_tabframe);
    verticalLayout_4->setContentsMargins(0, 0, 0, 0);
    stack = new BToolBoxStackedWidget(btoolboxcontainer_inner_tabframe);
    stack->setObjectName(QStringLiteral("stack"));
    verticalLayout_4->addWidget(stack);
    verticalLayout_3->addWidget(btoolboxcontainer_inner_tabframe);
    splitter->addWidget(btoolboxcontainer_outer_tabframe);

    verticalLayout_5->addWidget(splitter);
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout_6->addWidget(scrollArea);
    retranslateUi(frame);
    // Matches slots to child widgets by object name, so it has to come after the names are set.
    QMetaObject::connectSlotsByName(frame);
}

void Ui_BToolBoxContainer::retranslateUi(QFrame* frame)
{
    frame->setWindowTitle(QCoreApplication::translate("BToolBoxContainer", "Form"));
}

BToolBoxContainer::BToolBoxContainer(QWidget* parent, bool withResetAll)
    : QFrame(parent)
    , m_ui(new Ui_BToolBoxContainer)
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("btoolbox_container"));
    // The two frames scroll directly: the splitter replaces the generated content widget.
    QWidget* old = m_ui->scrollArea->takeWidget();
    // The splitter is a child of the old content widget, so it has to move out first or it would
    // be deleted along with it.
    m_ui->splitter->setParent(m_ui->scrollArea);
    delete old;
    // The old widget took its layout with it, so both pointers are cleared.
    m_ui->scrollAreaWidgetContents = nullptr;
    m_ui->verticalLayout_5 = nullptr;
    m_ui->scrollArea->setWidget(m_ui->splitter);
    adjustPanelVisibility();
    connect(m_ui->dwidgets, &BToolBoxPinPanel::adjustPinPanel, this, &BToolBoxContainer::adjustPinPanel);
    if (withResetAll)
        addResetAllButton();
}

BToolBoxContainer::~BToolBoxContainer()
{
    delete m_ui;
}

// Only the first number is used, as the page index by which the other methods find the page; the
// stack becomes the page's owner.
void BToolBoxContainer::addTab(QString, QPair<int, int> indexes)
{
    auto* page = new DWidgetPage(nullptr);
    page->setPageIndex(indexes.first);
    m_ui->stack->addWidget(page);
}

// Looks the page up by its page index, which can differ from its position in the stack. Gives null
// if there is none, and the first match if two pages share an index.
DWidgetPage* BToolBoxContainer::page(int pageIndex) const
{
    for (int i = 0; i < m_ui->stack->count(); ++i)
        if (auto* p = qobject_cast<DWidgetPage*>(m_ui->stack->widget(i)))
            if (p->pageIndex() == pageIndex)
                return p;
    return nullptr;
}

void BToolBoxContainer::addDWidget(DWidget* panel, int pageIndex, int order)
{
    DWidgetPage* home = page(pageIndex);
    if (!home || !panel)
        return;
    panel->setParent(home);
    // Remembered while the panel is pinned, so that unpinning knows where to bring it back.
    panel->page = home;
    home->addDWidget(panel, order);
    // Queued, so the sizes are read after the panel has finished its change. Unpinning goes
    // through the page's own addDWidget() and not this method, so the connections are not made
    // twice.
    connect(panel, &DWidget::sizeChanged, m_ui->dwidgets, &BToolBoxPinPanel::sizeChanged, Qt::QueuedConnection);
    connect(panel, &DWidget::sizeChanged, home, &DWidgetPage::sizeChanged, Qt::QueuedConnection);
    emit showTab(pageIndex);
}

// An index of -1 hides the tab frame and leaves only the pinned panels. For an unknown index the
// frame is shown with the page it had before.
void BToolBoxContainer::setCurrentPage(int pageIndex)
{
    if (pageIndex == -1) {
        m_ui->btoolboxcontainer_outer_tabframe->hide();
    } else {
        if (DWidgetPage* p = page(pageIndex))
            m_ui->stack->setCurrentWidget(p);
        m_ui->btoolboxcontainer_outer_tabframe->show();
    }
    adjustPanelVisibility();
}

// Turns a page index into a stack position: with pages 10, 20 and 30 added in that order, 20 gives
// 1. An unknown index gives -1.
int BToolBoxContainer::indexForPageIndex(int pageIndex) const
{
    DWidgetPage* p = page(pageIndex);
    return p ? m_ui->stack->indexOf(p) : -1;
}

// Goes by the remembered page, so a pinned panel still reports the tab it came from.
int BToolBoxContainer::pageIndexForDWidget(DWidget* panel) const
{
    auto* home = panel ? qobject_cast<DWidgetPage*>(panel->page) : nullptr;
    return home ? home->pageIndex() : -1;
}

void BToolBoxContainer::pinDWidget(DWidget* panel)
{
    setUnderline(panel, false);
    m_ui->dwidgets->pinDWidget(panel);
    auto* home = qobject_cast<DWidgetPage*>(panel->page);
    // Checked after the panel has moved, so that pinning the last panel of a page hides its now
    // empty tab.
    if (home && home->dWidgetCount() == 0)
        emit hideTab(home->pageIndex());
    adjustPanelVisibility();
}

void BToolBoxContainer::unpinDWidget(DWidget* panel)
{
    setUnderline(panel, panel->underline);
    m_ui->dwidgets->unpinDWidget(panel);
    auto* home = qobject_cast<DWidgetPage*>(panel->page);
    if (home) {
        // setParent() hides a widget, which is why show() follows once the panel is back in its
        // page at its old position.
        panel->setParent(home);
        panel->setPinnedOrder(-1);
        home->addDWidget(panel, panel->position);
        panel->show();
        home->show();
    }
    adjustPanelVisibility();
    if (home)
        emit showTab(home->pageIndex());
}

void BToolBoxContainer::restorePinned()
{
    // The list is a copy, so panels may change their parent during the loop.
    for (DWidget* p : findChildren<DWidget*>()) {
        const bool pinned = p->getSavedPinnedState();
        const int order = p->getSavedPinnedOrder(-1);
        if (pinned && order >= 0) {
            // The order is set before the pin state because pinDWidget() would give a panel
            // without an order a new last place. A panel saved as pinned but with no order stays
            // on its page.
            p->setPinnedOrder(order);
            p->setPinned(true);
        }
    }
}

// Shows or hides the pinned frame and tells the tab bar to do the same with its pinned tab. It has
// to run after a panel has been moved, since it goes by what the pin panel holds at that moment.
void BToolBoxContainer::adjustPanelVisibility()
{
    if (m_ui->dwidgets->hasPinnedWidgets()) {
        m_ui->btoolboxcontainer_outer_pinnedframe->show();
        m_ui->dwidgets->enableSpacer();
        emit showPinnedTab();
    } else {
        m_ui->btoolboxcontainer_outer_pinnedframe->hide();
        m_ui->dwidgets->disableSpacer();
        emit hidePinnedTab();
    }
    updateGeometry();
}

// Only a right-hand container gets a minimum width of its own; a left one keeps its defaults.
void BToolBoxContainer::setPosition(bool left)
{
    if (left)
        return;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumWidth(globals && globals->smallUI ? 180 : 265);
}

void BToolBoxContainer::addResetAllButton()
{
    auto* sep = new QWidget(this);
    sep->setObjectName(QStringLiteral("ResetAllButtonSep"));
    sep->setFixedHeight(2);
    sep->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    m_resetAll = new QPushButton(holder);
    m_resetAll->setObjectName(QStringLiteral("btoolboxContainer_ResetAllButton"));
    m_resetAll->setFixedSize(250, 25);
    m_resetAll->setText(QCoreApplication::translate("QObject", "Reset All"));
    m_resetAll->setToolTip(QCoreApplication::translate("QObject", "Reset all adjustments"));
    layout->addWidget(m_resetAll);
    auto* tail = new QWidget(this);
    tail->setFixedHeight(1);
    // Added to the outer layout below the scroll area, so the button stays in view while the
    // panels scroll.
    m_ui->verticalLayout_6->addWidget(sep);
    m_ui->verticalLayout_6->addWidget(holder, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    m_ui->verticalLayout_6->addWidget(tail);
    connect(m_resetAll, &QPushButton::clicked, this, &BToolBoxContainer::onResetAllClicked);
}

void BToolBoxContainer::onResetAllClicked()
{
    // Without a main window there is nothing to reset.
    if (globals && globals->mainWindow)
        if (QAction* reset = globals->mainWindow->action(DorrinMainWindow::ACT_RESET_ALL_SETTINGS))
            reset->trigger();
}

void BToolBoxContainer::adjustPinPanel(bool fixSize, int height)
{
    QFrame* outer = m_ui->btoolboxcontainer_outer_pinnedframe;
    if (fixSize) {
        // Adds the lines of both frames, top and bottom, and 4 more: a height of 120 with frame
        // widths of 1 gives 120 + 4 + 4 = 128.
        outer->setFixedHeight(height + 2 * (outer->frameWidth() + m_ui->btoolboxcontainer_inner_pinnedframe->frameWidth())
                              + 4);
    } else {
        // A fixed height sets both limits, so both have to be reset before the user can drag the
        // frame again.
        outer->setMinimumHeight(0);
        outer->setMaximumHeight(16777215);
    }
    updateGeometry();
}
