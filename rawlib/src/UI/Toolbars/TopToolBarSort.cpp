// The top tool bar's sort field box, sort order button and filter button. The bar keeps the
// user's choice (the sort in the settings store), shows it and hands it to the thumbnail list
// model through its three signals; it neither sorts nor filters.
#include "UI/Toolbars/TopToolBar.h"

#include "UI/Panels/CFloatingTool.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Toolbars/FilterWidget.h"
#include "Globals/Globals.h"
#include "Browser/SortFields.h"
#include "UI/Toolbars/ToolbarServices.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QComboBox>
#include <QListView>
#include <QToolButton>

namespace {
// Restores the saved sort field and direction into the controls, then turns each later change into
// a settings write and a signal. Building the controls announces nothing, so a listener learns the
// restored state only when pushAll runs, after it has connected. Field choices go through
// sortChanged or setSortCombo, the direction through setSortOrder, and filter specs from the
// filter widget through customFilterChanged, which does not store them. The filter button's
// checked state and the floating tool's visibility are kept in step from both sides.
const char* const kSortMode = "/LastRun/SortMode";
const char* const kSortDescending = "/LastRun/SortDescending";

// Does nothing without globals; the choice then still applies but is not remembered.
void storeSortMode(int index)
{
    if (globals)
        globals->settings.setValue(QLatin1String(kSortMode), index);
}

// Set bits among `count` flags from `first` on.
int bitsSet(unsigned int mask, int first, int count)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        n += (mask >> (first + i)) & 1u;
    return n;
}
}

// Needs the filter tool, the filter widget and the sort icons to exist already, as it uses them
// without a check.
void TopToolBar::buildSortControls()
{
    m_sortBox = new QComboBox(this);
    m_sortBox->setToolTip(tr("Select Sorting"));
    if (globals)
        m_sortBox->setView(globals->getComboListView(m_sortBox));
    const QList<SortField> fields = SortFields::instance()->list();
    // Each item's data is its own row number. sortChanged emits that data while setSortCombo emits
    // the row, so the two agree only as long as this holds.
    for (int i = 0; i < fields.size(); ++i)
        m_sortBox->addItem(fields.at(i).name, i);
    m_sortBox->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    // Must follow the filling loop, because it reads the count; the popup then shows the whole
    // list without scrolling.
    m_sortBox->setMaxVisibleItems(m_sortBox->count());
    addWidget(m_sortBox);

    int mode = 0;
    bool descending = false;
    if (globals) {
        globals->settings.beginGroup(QStringLiteral("LastRun"));
        mode = lmv::readEnum(globals->settings, QStringLiteral("SortMode"), 0, 0, m_sortBox->count() - 1, -1);
        descending = lmv::readFlag(globals->settings, QStringLiteral("SortDescending"), false);
        // The group must be closed before storeSortMode runs, since that writes a full path and
        // would otherwise land in a nested LastRun group.
        globals->settings.endGroup();
    }
    // A stored field that the list lacks would leave nothing selected: the first field stands in.
    if (mode < 0 || mode >= m_sortBox->count()) {
        mode = 0;
        storeSortMode(0);
    }
    m_sortBox->setCurrentIndex(mode);

    m_sortOrder = new QToolButton(this);
    m_sortOrder->setObjectName(tr("SortTool"));
    m_sortOrder->setToolTip(tr("Sort Ascending or Descending"));
    m_sortOrder->setIcon(m_sortIn);
    m_sortOrder->setProperty("iconFile", QStringLiteral("/images/SortIn.svg"));
    m_sortOrder->setCheckable(true);
    // Set before toggled is connected, so restoring the direction neither writes it back nor emits
    // setOrder.
    m_sortOrder->setChecked(descending);
    if (descending) {
        m_sortOrder->setIcon(m_sortOut);
        m_sortOrder->setProperty("iconFile", QStringLiteral("/images/SortOut.svg"));
    }
    connect(m_sortOrder, &QToolButton::toggled, this, &TopToolBar::setSortOrder);
    addWidget(m_sortOrder);

    m_filterButton = new QToolButton(this);
    m_filterButton->setObjectName(QStringLiteral("Filter"));
    m_filterButton->setCheckable(true);
    m_filterButton->setIcon(ToolbarImages::icon(QStringLiteral("/images/filter.svg")));
    m_filterButton->setProperty("iconFile", QStringLiteral("/images/filter.svg"));
    m_filterButton->setToolTip(tr("Show Filter Tool"));
    addWidget(m_filterButton);
    m_filterTool->setFloatingTarget(m_filterButton, 1);

    // The activated signal fires only on a user's choice, so setCurrentIndex calls in this class
    // do not re-enter sortChanged.
    connect(m_sortBox, QOverload<int>::of(&QComboBox::activated), this, &TopToolBar::sortChanged);
    connect(m_filterButton, &QToolButton::toggled, m_filterTool.data(), &CFloatingTool::setVisible);
    connect(m_filterTool.data(), &CHudWidget::closed, this, &TopToolBar::sortFilterToolClosed);
    if (QAction* panel = mainAction(DorrinMainWindow::ACT_FILTER_PANEL))
        connect(panel, &QAction::triggered, this, &TopToolBar::toggleFilterVisible);
    connect(m_filterWidget, &FilterWidget::customFilterChanged, this, &TopToolBar::customFilterChanged);
}

// An empty box gives index -1 from pushAll; it becomes 0, and the missing item data converts to 0
// as well.
void TopToolBar::sortChanged(int index)
{
    if (index < 0 || index >= m_sortBox->count()) {
        index = 0;
        m_sortBox->setCurrentIndex(0);
    }
    storeSortMode(index);
    emit setSort1(m_sortBox->itemData(index).toInt());
}

// Selects a field from code. It has to store and emit by itself, because changing the row this way
// does not fire activated.
void TopToolBar::setSortCombo(int index)
{
    if (index < 0 || index >= m_sortBox->count())
        index = 0;
    m_sortBox->setCurrentIndex(index);
    storeSortMode(index);
    emit setSort1(index);
}

void TopToolBar::setSortOrder(bool descending)
{
    if (globals)
        globals->settings.setValue(QLatin1String(kSortDescending), descending);
    if (descending) {
        m_sortOrder->setIcon(m_sortIn);
        m_sortOrder->setProperty("iconFile", QStringLiteral("/images/SortIn.svg"));
        qDebug("set sort order descending");
    } else {
        m_sortOrder->setIcon(m_sortOut);
        m_sortOrder->setProperty("iconFile", QStringLiteral("/images/SortOut.svg"));
        qDebug("set sort order ascending");
    }
    emit setOrder(descending ? ThumbFilter::Descending : ThumbFilter::Ascending);
}

void TopToolBar::customFilterChanged(FilterSpec spec)
{
    // Only the low 16 bits decide how the button looks; the spec is still emitted whole. All clear
    // or all set counts as no filter.
    const unsigned int flags = spec.mask & 0xFFFFu;
    if (flags == 0 || flags == 0xFFFFu) {
        m_filterButton->setIcon(ToolbarImages::icon(QStringLiteral("/images/filter.svg")));
        m_filterButton->setProperty("iconFile", QStringLiteral("/images/filter.svg"));
        m_filterButton->setToolTip(tr("Show Filter Tool"));
    } else {
        const QString separator = spec.matchAny ? QObject::tr(" or ") : QObject::tr(" and ");
        QString text = QObject::tr("Filtering by ");
        bool named = false;
        // Bits 1 to 6 are ratings, 7 to 12 labels and 13 to 15 tags. A group is named only when
        // partly set: 0x0086 has bits 1, 2 and 7, giving two ratings and one label, so the tip
        // reads "Filtering by Rating and Label" when matchAny is false.
        const int ratings = bitsSet(flags, 1, 6), labels = bitsSet(flags, 7, 6), tags = bitsSet(flags, 13, 3);
        if (ratings >= 1 && ratings <= 5) {
            text += QObject::tr("Rating") + separator;
            named = true;
        }
        if (labels >= 1 && labels <= 5) {
            text += QObject::tr("Label") + separator;
            named = true;
        }
        if (tags >= 1 && tags <= 2) {
            text += QObject::tr("Tag") + separator;
            named = true;
        }
        // Each named group left a separator behind it, so the last one is cut. With no group
        // named, as for 0xFFFE, chopping would eat into the opening words.
        if (named)
            text.chop(separator.size());
        m_filterButton->setIcon(ToolbarImages::icon(QStringLiteral("/images/filter-on.svg")));
        m_filterButton->setProperty("iconFile", QStringLiteral("/images/filter-on.svg"));
        m_filterButton->setToolTip(text);
    }
    emit setFilterSpec(spec);
}

// Changes the tool first and the button second; the button's toggled signal then asks for the
// visibility the tool already has.
void TopToolBar::toggleFilterVisible()
{
    if (!m_filterTool)
        return;
    if (m_filterTool->isVisible()) {
        m_filterTool->hide();
        m_filterButton->setChecked(false);
    } else {
        m_filterTool->show();
        m_filterButton->setChecked(true);
    }
}

// Unchecks the button when the tool is closed by its own means, so the next click opens it again.
void TopToolBar::sortFilterToolClosed() { m_filterButton->setChecked(false); }

// Sends the current order, field and filter again without any user action, for listeners that
// connected after the controls were built. The order and field are also stored again.
void TopToolBar::pushAll()
{
    setSortOrder(m_sortOrder->isChecked());
    sortChanged(m_sortBox->currentIndex());
    m_filterWidget->generateFilter();
}
