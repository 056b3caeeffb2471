/*
 * Builds the two controllers and the window for metadata fields and metadata sets, and connects
 * the window's two trees to them. The field tree shows its model through a sort proxy, while the
 * set tree shows its model directly, so field indexes need mapping and set indexes do not.
 * Contents are loaded at the first show rather than at construction. User actions go from the
 * buttons to the controllers, and expansion changes are stored in the items themselves. Saving
 * happens when the window loses activation and once more when it is destroyed.
 */
#include "UI/Keywords/CIptcDataManager.h"

#include "Keywords/CIptcData.h"
#include "Keywords/CIptcDataController.h"
#include "UI/Keywords/CIptcDataModel.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "UI/Keywords/CIptcDataSetModel.h"
#include "UI/Keywords/CKeywordManager.h"
#include "Globals/Globals.h"
#include "Keywords/KeywordSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHeaderView>

// ---- the manager ----

CIptcDataManager::CIptcDataManager()
    : m_data(new CIptcDataController), m_sets(new CIptcDataSetController(m_data)),
      m_view(new CIptcDataManagerWidget(nullptr, this))
{
    // The window's constructor already asks this manager for both controllers, so they have to
    // exist before it. They learn of the window only here, once it is complete.
    m_data->setView(m_view);
    m_sets->setView(m_view);
}

CIptcDataManager::~CIptcDataManager()
{
    // The window goes first because its destructor still saves through both controllers. Clearing
    // their view pointers next keeps them from calling a deleted window while they are torn down,
    // and the set controller goes before the field controller it was built on.
    delete m_view;
    m_data->setView(nullptr);
    m_sets->setView(nullptr);
    delete m_sets;
    // The sort proxy is a child of the field controller and goes with it.
    delete m_data;
}

void CIptcDataManager::showView()
{
    m_view->show();
}

// ---- the window ----

CIptcDataManagerWidget::CIptcDataManagerWidget(QWidget* parent, CIptcDataManager* manager)
    : QWidget(parent), m_manager(manager), m_dataModel(new CIptcDataModel(manager->dataController())),
      m_proxy(new CIptcDataProxyModel(manager->dataController())),
      m_setModel(new CIptcDataSetModel(manager->setController()))
{
    // Drops the "?" button from the title bar and keeps the other window flags.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setupUi(this);
    btnAddSet->setIcon(KeywordWindows::supportIcon(QStringLiteral("images/addButton.svg")));
    btnRemoveSet->setIcon(KeywordWindows::supportIcon(QStringLiteral("images/removeButton.svg")));
    m_proxy->setSourceModel(m_dataModel);

    const bool alternate = globals && globals->altRowColor;
    for (QTreeView* tree : {iptcDataTreeView, setsTreeView}) {
        tree->setAlternatingRowColors(alternate);
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree->setDragEnabled(true);
        tree->setDragDropMode(QAbstractItemView::DragDrop);
        tree->setDropIndicatorShown(true);
    }
    // Enabling sorting sorts at once by whatever the header's indicator holds, so the explicit
    // call settles on ascending labels in column 0.
    iptcDataTreeView->setModel(m_proxy);
    iptcDataTreeView->setSortingEnabled(true);
    iptcDataTreeView->sortByColumn(0, Qt::AscendingOrder);
    iptcDataTreeView->setIndentation(1);
    setsTreeView->setModel(m_setModel);
    // A second loop is needed: column 0 exists in a header only once its tree has a model, and a
    // resize mode can't be set on a missing section.
    for (QTreeView* tree : {iptcDataTreeView, setsTreeView}) {
        tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        tree->header()->setStretchLastSection(false);
    }

    connect(btnAddSet, &QPushButton::clicked, this, &CIptcDataManagerWidget::addSet);
    connect(btnRemoveSet, &QPushButton::clicked, this, &CIptcDataManagerWidget::removeSets);
    connect(iptcDataTreeView, &QTreeView::expanded, this, &CIptcDataManagerWidget::expandedIptcData);
    connect(iptcDataTreeView, &QTreeView::collapsed, this, &CIptcDataManagerWidget::collapsedIptcData);
    connect(setsTreeView, &QTreeView::expanded, this, &CIptcDataManagerWidget::expandedSet);
    connect(setsTreeView, &QTreeView::collapsed, this, &CIptcDataManagerWidget::collapsedSet);
    readSettings();
}

CIptcDataManagerWidget::~CIptcDataManagerWidget()
{
    // Set before saving so that a failure is reported with no parent window instead of this
    // half-destroyed one.
    m_closing = true;
    (void)saveIptcData(); // a failure has gone to standard error: there is no window left to show it
    // Views and proxy let go of the models before these are deleted. The proxy is not deleted
    // here: it belongs to the field controller and outlives this window, so it must not keep a
    // pointer to the field model.
    iptcDataTreeView->setModel(nullptr);
    setsTreeView->setModel(nullptr);
    m_proxy->setSourceModel(nullptr);
    delete m_dataModel;
    delete m_setModel;
}

QModelIndexList CIptcDataManagerWidget::selectedIptcDataRows() const
{
    return iptcDataTreeView->selectionModel() ? iptcDataTreeView->selectionModel()->selectedRows(0)
                                              : QModelIndexList();
}

QModelIndexList CIptcDataManagerWidget::selectedSetRows() const
{
    return setsTreeView->selectionModel() ? setsTreeView->selectionModel()->selectedRows(0) : QModelIndexList();
}

void CIptcDataManagerWidget::dataChanged(CIptcData* first, CIptcData* last)
{
    // A null first or last makes the model reset completely instead of redrawing a range.
    m_dataModel->dataChanged(first, last);
}

// Copies the stored expansion state of each set to the tree. The tree's signals are blocked
// meanwhile, otherwise expandedSet and collapsedSet would write the state back to the sets while
// it is being applied.
void CIptcDataManagerWidget::expandSets()
{
    CIptcDataSetController* sets = m_manager->setController();
    setsTreeView->blockSignals(true);
    for (int row = 0; row < sets->setCount(); ++row) {
        CIptcDataSet* set = sets->getSet(row);
        setsTreeView->setExpanded(m_setModel->createModelIndex(set, nullptr), set->isExpanded());
    }
    setsTreeView->blockSignals(false);
}

// Walks the fields depth first, a parent before its children. The root has no parent and no row,
// so it is only passed through. Callers block the tree's signals, as expandSets does for its own
// tree.
void CIptcDataManagerWidget::expandIptcData(CIptcData* item)
{
    if (!item)
        return;
    // The tree knows only proxy indexes, so the source index must be mapped before use.
    if (item->parentData())
        iptcDataTreeView->setExpanded(m_proxy->mapFromSource(m_dataModel->createModelIndex(item)), item->isExpanded());
    for (int row = 0; row < item->childCount(); ++row)
        expandIptcData(item->childData(row));
}

void CIptcDataManagerWidget::addIptcData() {}

void CIptcDataManagerWidget::addChildIptcData()
{
    m_manager->dataController()->addChildIptcData();
}

void CIptcDataManagerWidget::removeIptcData() {}

// Either step failing is reported under the path of the one sets file. The report is parented to
// this window, except during destruction.
bool CIptcDataManagerWidget::saveIptcData()
{
    QStringList unwritten;
    // The fields are the program's own and have no file; only the sets are the user's.
    if (!m_manager->dataController()->saveIptcData() || !m_manager->setController()->saveSets())
        unwritten << QDir::toNativeSeparators(
            KeywordSupport::path(QString::fromLatin1(CIptcDataSetController::fileName())));
    return m_saveFailures.report(m_closing ? nullptr : this, unwritten);
}

void CIptcDataManagerWidget::addSet()
{
    m_manager->setController()->addSet();
}

void CIptcDataManagerWidget::removeSets()
{
    m_manager->setController()->removeSets();
}

// The index comes from the sorted tree. Its internal pointer belongs to the proxy, and only the
// mapped source index carries the field.
void CIptcDataManagerWidget::expandedIptcData(const QModelIndex& index)
{
    if (auto* item = static_cast<CIptcData*>(m_proxy->mapToSource(index).internalPointer()))
        item->setExpanded(true);
}

void CIptcDataManagerWidget::collapsedIptcData(const QModelIndex& index)
{
    if (auto* item = static_cast<CIptcData*>(m_proxy->mapToSource(index).internalPointer()))
        item->setExpanded(false);
}

// Set indexes store a QObject pointer, so the void pointer must be cast back to QObject first; the
// qobject_cast then passes over rows that are fields, not sets.
void CIptcDataManagerWidget::expandedSet(const QModelIndex& index)
{
    if (auto* set = qobject_cast<CIptcDataSet*>(static_cast<QObject*>(index.internalPointer())))
        set->setExpanded(true);
}

void CIptcDataManagerWidget::collapsedSet(const QModelIndex& index)
{
    if (auto* set = qobject_cast<CIptcDataSet*>(static_cast<QObject*>(index.internalPointer())))
        set->setExpanded(false);
}

void CIptcDataManagerWidget::readSettings()
{
    KeywordWindows::readSize(this, QString::fromLatin1(settingsGroup()));
}

// Stores the window size under the group that readSettings uses. It runs at every hide, while
// reading happens once, in the constructor.
void CIptcDataManagerWidget::writeSettings()
{
    KeywordWindows::writeSize(this, QString::fromLatin1(settingsGroup()));
}

// Leaving the window for another one is the moment to save, so no save button is needed for edits
// to reach the file. The event still goes on to QWidget.
bool CIptcDataManagerWidget::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate)
        (void)saveIptcData(); // the window has shown a failure
    return QWidget::event(event);
}

void CIptcDataManagerWidget::showEvent(QShowEvent* event)
{
    // The flag keeps later shows from adding the undo and redo actions again or reloading over the
    // current contents.
    if (m_firstShow) {
        m_firstShow = false;
        KeywordWindows::addUndoRedo(this, QCoreApplication::translate("IptcDataManager", "Undo"),
                                    QCoreApplication::translate("IptcDataManager", "Redo"));
        // Order matters: fields are loaded before the sets are synchronized with them, and
        // expansion is applied last because a row must exist before it can be opened.
        m_manager->dataController()->loadIptcData();
        m_manager->setController()->synchronizeIptcData();
        iptcDataTreeView->blockSignals(true);
        expandIptcData(m_manager->dataController()->getRoot());
        iptcDataTreeView->blockSignals(false);
        expandSets();
    }
    QWidget::showEvent(event);
}

void CIptcDataManagerWidget::hideEvent(QHideEvent* event)
{
    writeSettings();
    QWidget::hideEvent(event);
}
