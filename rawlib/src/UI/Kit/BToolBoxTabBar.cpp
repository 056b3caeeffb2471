// The tool box's tab bar. Tabs are identified by their page index (the tab data); the stored
// order is a list of page indexes, captions are stored per record name.
#include "UI/Kit/BToolBoxTabBar.h"

#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Captions are stored under the same prefix, so no tab record may use this name.
const char* const kOrderKey = "TabsOrder";

QString trBar(const char* text)
{
    return QCoreApplication::translate("BToolBoxTabBar", text);
}
} // namespace

// The order matters: setLeftPosition walks m_layout and measures the first tab of m_pinned, so
// both must be filled before it is called. The object name is part of the settings keys; a caller
// that renames the bar must do so before adding tabs, because captions are read at that point.
BToolBoxTabBar::BToolBoxTabBar(QWidget* parent)
    : QFrame(parent)
    , m_button(new QToolButton(this))
    , m_tabs(new QTabBar(this))
    , m_pinned(new QTabBar(this))
{
    setObjectName(QStringLiteral("btoolbox_tabbar"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    m_tabs->setUsesScrollButtons(true);
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setMovable(true);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont font;
    font.setFamily(trBar("Segoe UI, Lucida Grande"));
    font.setPixelSize(12);
    m_tabs->setFont(font);
    connect(m_tabs, &QTabBar::customContextMenuRequested, this, &BToolBoxTabBar::showContextMenu);
    // Each completed move is saved at once; the connection to aboutToQuit below also stores the
    // order of a session in which nothing was dragged.
    connect(m_tabs, &QTabBar::tabMoved, this, &BToolBoxTabBar::saveTabPositions);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &BToolBoxTabBar::saveTabPositions);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_buttonRow = new QVBoxLayout;
    m_buttonRow->setContentsMargins(2, 2, 2, 2);
    m_buttonRow->addWidget(m_button);
    m_layout->addLayout(m_buttonRow);
    m_layout->addWidget(m_pinned);
    m_layout->addWidget(m_tabs, 1);
    m_layout->addStretch();
    m_tabs->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    m_pinned->setObjectName(QStringLiteral("tabbar_pinned"));
    // This bar holds just one tab and serves as a label.
    m_pinned->addTab(trBar("Pinned"));
    m_pinned->setDrawBase(false);

    setFixedWidth(qMax(m_buttonRow->sizeHint().width(), m_tabs->sizeHint().width()));
    setLeftPosition(false);

    connect(m_button, &QToolButton::triggered, this, &BToolBoxTabBar::discloseTriggered);
    connect(m_tabs, &QTabBar::currentChanged, this, &BToolBoxTabBar::slotCurrentChanged);
    m_tabs->installEventFilter(this);
    m_tabs->setObjectName(QStringLiteral("tabbar_tabs"));
    m_pinned->hide();
}

// With the name given in the constructor, the key "TabsOrder" becomes
// "LastRun/btoolbox_tabbar/Tabs/TabsOrder". Two bars with the same object name would share their
// stored order and captions.
QString BToolBoxTabBar::settingsKey(const QString& key) const
{
    return QStringLiteral("LastRun/") + objectName() + QStringLiteral("/Tabs/") + key;
}

void BToolBoxTabBar::setLeftPosition(bool left)
{
    // Must be set first, since the three button helpers read it.
    m_left = left;
    setCollapseButtonObjectName();
    setCollapseButtonAction();
    const QTabBar::Shape shape = left ? QTabBar::RoundedWest : QTabBar::RoundedEast;
    m_pinned->setShape(shape);
    m_tabs->setShape(shape);
    m_pinned->resize(m_pinned->minimumSizeHint());
    // Measured after the shape is set: on a vertical tab bar the text runs along the height, so
    // the height depends on the caption.
    m_pinned->setFixedHeight(m_pinned->tabRect(0).height() + 20);
    const Qt::Alignment align = left ? Qt::AlignRight : Qt::AlignLeft;
    for (int i = 0; i < m_layout->count(); ++i)
        m_layout->itemAt(i)->setAlignment(align);
    m_tabs->setSizePolicy(QSizePolicy::Fixed, left ? QSizePolicy::MinimumExpanding : QSizePolicy::Expanding);
    // Comes after setCollapseButtonAction, because setDefaultAction replaces the button's icon
    // with that of the action.
    setCollapseButtonIcon();
}

void BToolBoxTabBar::setCollapseButtonObjectName()
{
    m_button->setObjectName(m_left ? QStringLiteral("LeftBToolBoxDiscloseButton")
                                   : QStringLiteral("RightBToolBoxDiscloseButton"));
}

void BToolBoxTabBar::setCollapseButtonAction()
{
    // setDefaultAction adds the new action but keeps the old one in the button's list, so the left
    // and right actions would pile up. Without a main window the button is left with no action
    // until this is called again.
    if (QAction* old = m_button->defaultAction())
        m_button->removeAction(old);
    DorrinMainWindow* w = globals ? globals->mainWindow : nullptr;
    QAction* a = w ? w->action(m_left ? DorrinMainWindow::ACT_TOGGLE_LEFT_PANEL : DorrinMainWindow::ACT_TOGGLE_RIGHT_PANEL)
                   : nullptr;
    if (a)
        m_button->setDefaultAction(a);
}

void BToolBoxTabBar::setCollapseButtonIcon()
{
    // The arrow shows where the panel will move. Left and open gives false, so it points left;
    // left and collapsed gives true, so right. On the right side it is reversed: open points
    // right, collapsed points left.
    const bool right = m_left == m_collapsed;
    const QString file = right ? trBar("palette-slide-right.svg") : trBar("palette-slide-left.svg");
    const QString path = (globals ? QString(globals->systemHome) : QString()) + QStringLiteral("/images/") + file;
    QPixmap picture(path);
    if (!picture.isNull())
        picture = picture.scaled(20, 20, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_button->setIcon(QIcon(picture));
}

void BToolBoxTabBar::setCollapsed(bool collapsed)
{
    if (m_collapsed == collapsed)
        return;
    m_collapsed = collapsed;
    setCollapseButtonIcon();
}

void BToolBoxTabBar::addTab(QString name, QPair<int, int> indexes)
{
    Tab t;
    t.indexes = indexes;
    t.name = name;
    // Recorded before showTab, which looks the record up for its caption. Page indexes must be
    // unique, since the lookup stops at the first match.
    m_records.append(t);
    showTab(indexes.first);
}

// The stored caption wins over the record name. Bit 0 of the flags adds a star, so a renamable
// "Notes" is displayed as "Notes*"; tabName takes the star off again.
QString BToolBoxTabBar::captionFor(const Tab& tab) const
{
    QString caption = globals ? lmv::readText(globals->settings, settingsKey(tab.name), tab.name) : tab.name;
    if (tab.indexes.second & 1)
        caption += QLatin1Char('*');
    return caption;
}

// A page that already has a tab is left alone and no signal is sent. Otherwise the tab goes to the
// end of the bar, even if it stood elsewhere before it was hidden.
void BToolBoxTabBar::showTab(int pageIndex)
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabData(i).toInt() == pageIndex)
            return;
    const Tab record = tabDataForPageIndex(pageIndex);
    const int at = m_tabs->addTab(captionFor(record));
    m_tabs->setTabData(at, pageIndex);
    // The first tab becomes current inside addTab, before its data is set, so slotCurrentChanged
    // has just reported -1. This emission delivers the real page index.
    emit currentTabChanged(pageIndexForCurrentTab());
}

// Only the tab goes; the record stays in m_records, so showTab can bring it back with its caption.
// Listeners may hear of the same page twice, as removing the current tab already emits
// currentChanged, and get -1 once no tab is left.
void BToolBoxTabBar::hideTab(int pageIndex)
{
    const Tab record = tabDataForPageIndex(pageIndex);
    if (record.indexes.first != -1) {
        for (int i = 0; i < m_tabs->count(); ++i)
            if (m_tabs->tabData(i).toInt() == record.indexes.first) {
                m_tabs->removeTab(i);
                break;
            }
    }
    emit currentTabChanged(pageIndexForCurrentTab());
}

void BToolBoxTabBar::showPinnedTab()
{
    m_pinned->show();
}

void BToolBoxTabBar::hidePinnedTab()
{
    m_pinned->hide();
}

BToolBoxTabBar::Tab BToolBoxTabBar::tabDataForPageIndex(int pageIndex) const
{
    for (const Tab& t : m_records)
        if (t.indexes.first == pageIndex)
            return t;
    // An unknown page yields page index -1, no flags and an empty name; hideTab tests for that -1.
    return Tab();
}

// Positions change when the user drags tabs but the data moves along with the tab, so the page
// index is the identifier to keep.
int BToolBoxTabBar::pageIndexForTab(int i) const
{
    if (m_tabs->count() == 0)
        return -1;
    const QVariant data = m_tabs->tabData(i);
    return data.isValid() ? data.toInt() : -1;
}

// Compares the record name, not the caption, so a renamed tab is still found under its original
// name. Hidden tabs are not searched, which makes hasTab false for them.
int BToolBoxTabBar::pageIndexForTab(QString name) const
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        const int page = m_tabs->tabData(i).toInt();
        if (tabDataForPageIndex(page).name.compare(name, Qt::CaseInsensitive) == 0)
            return page;
    }
    return -1;
}

bool BToolBoxTabBar::hasTab(QString name) const
{
    return pageIndexForTab(name) != -1;
}

int BToolBoxTabBar::pageIndexForCurrentTab()
{
    const int current = m_tabs->currentIndex();
    if (current < 0 || m_tabs->count() == 0)
        return -1;
    return pageIndexForTab(current);
}

int BToolBoxTabBar::currentIndex() const
{
    return m_tabs->currentIndex();
}

void BToolBoxTabBar::setCurrentIndex(int i)
{
    m_tabs->setCurrentIndex(i);
}

// Returns what the user sees, without the star, so after a rename it differs from the record name.
QString BToolBoxTabBar::tabName(int i) const
{
    QString text = m_tabs->tabText(i);
    if (text.endsWith(QLatin1Char('*')))
        text.chop(1);
    return text;
}

QStringList BToolBoxTabBar::tabs() const
{
    QStringList out;
    for (int i = 0; i < m_tabs->count(); ++i)
        out << tabName(i);
    return out;
}

void BToolBoxTabBar::showTabAt(QPoint globalPos)
{
    // tabAt gives -1 when the point is beside the tabs, and the current tab then stays.
    const int i = m_tabs->tabAt(m_tabs->mapFromGlobal(globalPos));
    if (i >= 0 && i != m_tabs->currentIndex())
        m_tabs->setCurrentIndex(i);
}

// Matches the displayed caption exactly, including case, unlike the lookup by record name; after a
// rename the new caption must be passed.
void BToolBoxTabBar::setTabIcon(QString const& name, QIcon const& icon)
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (tabName(i) == name) {
            m_tabs->setTabIcon(i, icon);
            return;
        }
}

// Qt runs the filter installed last first, so this one sees events before the bar's own
// eventFilter.
void BToolBoxTabBar::installEventFilterOnTabBar(QObject* filter)
{
    m_tabs->installEventFilter(filter);
}

void BToolBoxTabBar::finishedAddingTabs()
{
    const QByteArray stored = globals ? lmv::readBytes(globals->settings, settingsKey(QLatin1String(kOrderKey)))
                                      : QByteArray();
    QDataStream in(stored);
    // Each moveTab would otherwise emit tabMoved, and saveTabPositions would write a half-sorted
    // order to the settings.
    const bool blocked = m_tabs->blockSignals(true);
    int pos = 0;
    while (!in.atEnd()) {
        qint32 page = 0;
        in >> page;
        if (in.status() != QDataStream::Ok)
            break;
        // Tabs before pos are already placed, and one standing at pos needs no move. With tabs 0,
        // 1, 2 and a stored order 2, 0, 1, the first pass moves page 2 from position 2 to 0, and
        // the remaining passes find nothing to move.
        for (int i = pos + 1; i < m_tabs->count(); ++i)
            if (m_tabs->tabData(i).toInt() == page)
                m_tabs->moveTab(i, pos);
        ++pos;
    }
    m_tabs->blockSignals(blocked);
}

void BToolBoxTabBar::saveTabPositions()
{
    if (!globals)
        return;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Writes the page indexes from first to last as 32-bit values, the format finishedAddingTabs
    // reads back; three tabs take 12 bytes.
    for (int i = 0; i < m_tabs->count(); ++i)
        out << qint32(m_tabs->tabData(i).toInt());
    globals->settings.setValue(settingsKey(QLatin1String(kOrderKey)), bytes);
}

void BToolBoxTabBar::slotCurrentChanged(int)
{
    emit currentTabChanged(pageIndexForCurrentTab());
}

void BToolBoxTabBar::showContextMenu(const QPoint& pos)
{
    const int i = m_tabs->tabAt(pos);
    if (i < 0)
        return;
    const Tab record = tabDataForPageIndex(pageIndexForTab(i));
    // Without bit 0 a tab cannot be renamed and gets no menu.
    if (!(record.indexes.second & 1))
        return;
    QMenu menu;
    QAction* rename = menu.addAction(trBar("Rename"));
    QAction* reset = nullptr;
    if (record.name != tabName(i))
        reset = menu.addAction(trBar("Reset name"));
    QAction* chosen = menu.exec(m_tabs->mapToGlobal(pos));
    if (!chosen)
        return;
    // chosen is not null here, so it cannot match a reset entry that was never added.
    if (chosen == reset) {
        if (globals)
            globals->settings.remove(settingsKey(record.name));
        m_tabs->setTabText(i, record.name + QLatin1Char('*'));
        return;
    }
    if (chosen != rename)
        return;
    bool ok = false;
    const QString name = QInputDialog::getText(window(), trBar("Rename"), trBar("Tab name"), QLineEdit::Normal,
                                               tabName(i), &ok);
    if (!ok)
        return;
    for (int j = 0; j < m_tabs->count(); ++j) {
        // Skipping the tab itself lets the user keep its name or change only its case.
        if (j != i && tabName(j).compare(name, Qt::CaseInsensitive) == 0) {
            QMessageBox::warning(window(), trBar("Error"), trBar("Tab name is already taken. Please choose another one"),
                                 QMessageBox::Ok);
            return;
        }
    }
    if (globals) {
        // Going back to the original name removes the entry, as captionFor falls back to the
        // record name anyway. The key is built from the record name, so a second rename overwrites
        // the first.
        if (name == record.name)
            globals->settings.remove(settingsKey(record.name));
        else
            globals->settings.setValue(settingsKey(record.name), name);
    }
    m_tabs->setTabText(i, name + QLatin1Char('*'));
}

// While the bar is collapsed, a click on a tab can stand in for the collapse button, provided
// hovering is not allowed. The signal then carries a null action, which receivers must accept, and
// returning true keeps the release from the tab bar.
bool BToolBoxTabBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tabs && event->type() == QEvent::MouseButtonRelease && m_collapsed && m_discloseOnClick
        && !(globals && globals->allowHover)) {
        emit discloseTriggered(nullptr);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
