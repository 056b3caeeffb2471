/*
 * Stands in for the organize window's browsing side, so that a ContainerSelectionController can be
 * driven and watched without the real views. A BrowsingViews builds the models, views and
 * controller; its gesture methods tell the controller that a selection is about to change, change
 * it, then tell it that it has changed. What the controller does in answer reaches the doubled
 * view members, which write to one shared Record that a test reads back. That Record is replaced
 * whenever a BrowsingViews is built or destroyed, so two of them cannot be alive at once.
 */
#pragma once
// Doubles of the views that choose what the thumbnail view shows: a flat catalogue tree over
// real container assets, a flat metadata tree, the folder tree, the tool box, the organize
// window with its thumbnail view and the main window. They record what is done to them, with
// whether the controller's commands were on at that moment. The assets under them (the metadata
// browser's counting, the containers) run on the scheduler's workers, which the views make if the
// program has none yet. Include once per test program: it defines the views' members.
#include "../../Asset/tests/TestAssets.h"
#include "UI/Kit/BToolBox.h"
#include "UI/Browse/BrowseMetaView.h"
#include "UI/Browse/BrowseMetaWidget.h"
#include "UI/Panels/CSimpleSearchWidget.h"
#include "Asset/ContainerAsset.h"
#include "Asset/ContainerSelectionController.h"
#include "UI/Trees/DBModel.h"
#include "UI/Trees/DBView.h"
#include "UI/Trees/DirectoryView.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Asset/MemoryManager.h"
#include "MetaBrowser/MetaDataModel.h"
#include "Asset/NContainerAsset.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/UberWindow.h"

#include <QApplication>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <memory>

// QApplication keeps references to argc and argv, so they are static like the application itself.
// An application that already exists is reused; if it is only a QCoreApplication the cast gives
// null.
inline QApplication* widgetApp()
{
    static int argc = 1;
    static char name[] = "rawlib_browsing_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return app;
}

namespace viewdoubles {

struct Record
{
    QStringList log;
    // Not owned. Null until BrowsingViews has finished building the controller, so anything noted
    // before then never carries the "(off)" mark.
    ContainerSelectionController* controller = nullptr;
    AssetPtr<NContainerAsset> shown;
    int shownCount = 0;
    QList<bool> stacking;
    int restoredViewModes = 0;
    QList<QPair<QList<DbID>, bool>> countedContainers;
    // An input rather than a recording: a test sets it, and the metadata view's refinementString()
    // hands it back. countingSelection works the same way.
    RefinementStrings metaRefinement;
    bool countingSelection = false;
    UberWindow* top = nullptr;

    void note(const QString& what)
    {
        // With the commands off, choosing tab 2 is logged as "tab 2 (off)"; with them on, or with
        // no controller, as "tab 2".
        log << what + (controller && !controller->commandsEnabled() ? QStringLiteral(" (off)") : QString());
    }
};

inline Record& record()
{
    static Record r;
    return r;
}

// Ids 3 and 7 give "3,7". Only the number is written, not the catalogue it belongs to, so equal
// ids from two catalogues read alike.
inline QString idText(const QList<DbID>& ids)
{
    QStringList parts;
    for (const DbID& id : ids)
        parts << QString::number(id.id);
    return parts.join(QLatin1Char(','));
}

} // namespace viewdoubles

// One row per catalogue folder, each with its container asset; the rows carry a name to sort by.
class FakeDBModel : public DBModel
{
public:
    ~FakeDBModel() override { qDeleteAll(items); }

    void add(DbID id, const QString& name)
    {
        auto* item = new DBItem;
        item->container = AssetPtr<ContainerAsset>(new ContainerAsset(id, AssetPtr<ContainerAsset>()));
        item->container->setDbId(id);
        // First and last are both the old size, which announces one appended row. Both lists must
        // grow between the begin and end calls, or the proxy would map rows that do not match.
        beginInsertRows(QModelIndex(), items.size(), items.size());
        items << item;
        names << name;
        endInsertRows();
    }
    // Removes the first row with this id and stops; an unknown id changes nothing and emits
    // nothing.
    void remove(DbID id)
    {
        for (int row = 0; row < items.size(); ++row) {
            if (items[row]->container->dbId() != id)
                continue;
            beginRemoveRows(QModelIndex(), row, row);
            // Deleted only after beginRemoveRows has announced the removal, since listeners may
            // still follow an index's internal pointer to the item until then.
            delete items.takeAt(row);
            names.removeAt(row);
            endRemoveRows();
            return;
        }
    }
    // The row counts in the order of adding, not in the sorted order of the tree, and must exist.
    // The dataChanged signal is what lets the proxy sort the renamed folder anew.
    void rename(int row, const QString& name)
    {
        names[row] = name;
        emit dataChanged(index(row, 0), index(row, 0));
    }
    // Builds the same index as index() does, item pointer included, so the two compare equal. An
    // unknown id gives an invalid index.
    QModelIndex find(DbID id) const
    {
        for (int row = 0; row < items.size(); ++row)
            if (items[row]->container->dbId() == id)
                return createIndex(row, 0, items[row]);
        return QModelIndex();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        if (parent.isValid() || column != 0 || row < 0 || row >= items.size())
            return QModelIndex();
        return createIndex(row, 0, items[row]);
    }
    QModelIndex parent(const QModelIndex&) const override { return QModelIndex(); }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : items.size(); }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display role is answered, which is why the proxy is told to sort by that role.
        return index.isValid() && role == Qt::DisplayRole ? QVariant(names[index.row()]) : QVariant();
    }

    // Owned by the model and kept in step with names: entry n of both lists describes the same
    // folder.
    QList<DBItem*> items;
    QStringList names;
};

// Metadata paths as a flat list.
class FakeMetaModel : public MetaDataModel
{
public:
    explicit FakeMetaModel(const QStringList& p) : paths(p) {}
    using MetaDataModel::index;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        if (parent.isValid() || column != 0 || row < 0 || row >= paths.size())
            return QModelIndex();
        return createIndex(row, 0);
    }
    QModelIndex parent(const QModelIndex&) const override { return QModelIndex(); }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : paths.size(); }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return index.isValid() && role == Qt::DisplayRole ? QVariant(paths[index.row()]) : QVariant();
    }
    // Also read by MetaDataModel::index(path), which looks a path up here to find its row.
    QStringList paths;
};

// Calls made by the controller are noted, while browseFolder() writes the folder member directly,
// so a user's own choice leaves no entry in the log.
class FakeDirectoryView : public DirectoryView
{
public:
    void setDir(const QString& path) override
    {
        folder = path;
        viewdoubles::record().note(QStringLiteral("folder ") + path);
    }
    void clearSelection() override
    {
        folder.clear();
        viewdoubles::record().note(QStringLiteral("folder cleared"));
    }
    QString cleanDir() override { return folder; }
    QString folder;
};


// ---- the views' members

// The tree's selection model notes every selection the commands force on the tree.
class RecordingDBSelectionModel : public DBSelectionModel
{
public:
    using DBSelectionModel::DBSelectionModel;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override
    {
        // The base class goes first, so that the ids read from the view below are those of the new
        // selection.
        DBSelectionModel::select(selection, command);
        // forceSelection's form; clearing the tree is not noted.
        if (command == QItemSelectionModel::ClearAndSelect)
            viewdoubles::record().note(QStringLiteral("tree ") + viewdoubles::idText(view->selectedContainerIds()));
    }
    using DBSelectionModel::select;
};

BrowseMetaView::BrowseMetaView(QWidget* parent, const char* name) : QTreeView(parent)
{
    setObjectName(QLatin1String(name));
}
RefinementStrings BrowseMetaView::refinementString() { return viewdoubles::record().metaRefinement; }
// The paths are read back from the selection model after the change, so the note shows what really
// became selected. With a selection model of another type the note is just "meta ".
void BrowseMetaView::forceSelection(const QItemSelection& selection)
{
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    auto* paths = dynamic_cast<MetaSelectionModel*>(selectionModel());
    viewdoubles::record().note(QStringLiteral("meta ") + (paths ? paths->selectedPaths().join(QLatin1Char(',')) : QString()));
}
MetaSelectionModel::MetaSelectionModel(QAbstractItemModel* model, BrowseMetaView* v) : QItemSelectionModel(model), view(v) {}
QStringList MetaSelectionModel::selectedPaths()
{
    QStringList paths;
    for (const QModelIndex& index : selectedIndexes())
        paths << index.data().toString();
    return paths;
}
// The cast holds only because the models used here are FakeMetaModel objects; a plain
// MetaDataModel must not reach this. A path that is not listed gives an invalid index.
QModelIndex MetaDataModel::index(const QString& path)
{
    const int row = static_cast<FakeMetaModel*>(this)->paths.indexOf(path);
    return row < 0 ? QModelIndex() : index(row, 0);
}

BrowseMetaWidget::BrowseMetaWidget(QWidget* parent) : QWidget(parent), m_view(new BrowseMetaView(this, "meta")) {}
// Joins the locked refinements and then the view's own with the & operator. With none locked, a
// default RefinementStrings is joined with the view's.
RefinementStrings BrowseMetaWidget::refinementString()
{
    RefinementStrings all;
    for (const RefinementStrings& r : qAsConst(m_refinements))
        all &= r;
    return all & m_view->refinementString();
}
// The three lists are replaced together because they describe the same refinements. The note
// carries only their number, as in "refinements 2".
void BrowseMetaWidget::setRefinements(const QList<RefinementStrings>& refinements, const QList<QList<QString>>& paths,
                                      const QList<QList<QString>>& names)
{
    m_refinements = refinements;
    m_refinementPaths = paths;
    m_refinementNames = names;
    viewdoubles::record().note(QStringLiteral("refinements %1").arg(refinements.size()));
}
void BrowseMetaWidget::useContainers(QList<DbID> containers, bool recursive)
{
    viewdoubles::record().countedContainers << qMakePair(containers, recursive);
}
bool BrowseMetaWidget::isCountingSelection() { return viewdoubles::record().countingSelection; }

void BToolBox::setCurrentTabIndex(int index) { viewdoubles::record().note(QStringLiteral("tab %1").arg(index)); }

void ThumbView::setContainer(AssetPtr<NContainerAsset> container)
{
    // The record shares ownership of the container, so it stays alive until another is shown or
    // the record is reset. The counter also reveals the same container being set twice.
    viewdoubles::record().shown = container;
    ++viewdoubles::record().shownCount;
}
void DorrinMainWindow::restoreLastViewMode() { ++viewdoubles::record().restoredViewModes; }
void DorrinMainWindow::enableStacking(bool on) { viewdoubles::record().stacking << on; }

// The argument is ignored; the answer is the window of the current BrowsingViews, or null when
// there is none.
QWidget* GlobalsServices::topWindowOf(DorrinMainWindow*) { return viewdoubles::record().top; }

// The organize window's choosers with a controller over them, parented to a tool box.
struct BrowsingViews
{
    BrowsingViews(const QList<QPair<DbID, QString>>& folders, const QStringList& metaPaths)
        : tree(nullptr, "Catalogs"), browser(nullptr), search(nullptr), metaModel(metaPaths)
    {
        MemoryManager::instance();
        // Made once and left in place for later BrowsingViews; the destructor only takes the main
        // window out of it.
        if (!globals)
            globals = new Globals;
        for (const auto& f : folders)
            dbModel.add(f.first, f.second);
        proxy.setSourceModel(&dbModel);
        proxy.setSortRole(Qt::DisplayRole);
        // The tree lists folders by name: if "b" is added before "a", source row 0 becomes proxy
        // row 1. Hence row() has to map every index through the proxy.
        proxy.sort(0);
        tree.setModel(&proxy);
        // Has to follow setModel, which installs a selection model of its own and would replace
        // this one.
        tree.setSelectionModel(new RecordingDBSelectionModel(&proxy, &tree));
        browser.m_view->setModel(&metaModel);
        browser.m_view->setSelectionModel(new MetaSelectionModel(&metaModel, browser.m_view));
        window.m_thumbView = &thumbs;
        // Drops what an earlier test or the setup above recorded, before the controller is built.
        // The controller pointer is filled in last, once there is an object to point to.
        viewdoubles::record() = viewdoubles::Record();
        viewdoubles::record().top = &window;
        globals->mainWindow = &main;
        controller.reset(new ContainerSelectionController(&toolBox, &tree, &browser, &search, &folderTree));
        viewdoubles::record().controller = controller.get();
    }
    ~BrowsingViews()
    {
        // The controller goes first, while the views it was given still exist. Resetting the
        // record then drops its raw pointers and its hold on the shown container.
        controller.reset();
        globals->mainWindow = nullptr;
        viewdoubles::record() = viewdoubles::Record();
    }

    // The tree's index for a folder; invalid when the id is unknown, and an invalid index adds
    // nothing to a selection.
    QModelIndex row(DbID id) { return proxy.mapFromSource(dbModel.find(id)); }
    // The user's gestures, told to the controller as the views tell it.
    void chooseFolders(const QList<DbID>& ids, bool add = false)
    {
        controller->containerSelectionAboutToChange(&tree);
        QItemSelection selection;
        for (const DbID& id : ids)
            selection.select(row(id), row(id));
        // The gesture itself, past the selection model's own notices.
        tree.selectionModel()->QItemSelectionModel::select(selection, QItemSelectionModel::ClearAndSelect);
        // The add flag is only passed on to the controller. The tree's selection was replaced
        // whole either way, so ids must list everything that is to be selected.
        controller->containerSelectionChanged(&tree, add);
    }
    void chooseMetaPaths(const QStringList& paths)
    {
        controller->containerSelectionAboutToChange(browser.m_view);
        QItemSelection selection;
        for (const QString& path : paths) {
            const QModelIndex index = metaModel.index(path);
            selection.select(index, index);
        }
        browser.m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        controller->containerSelectionChanged(browser.m_view, false);
    }
    void lockRefinements(const QList<RefinementStrings>& refinements, const QList<QList<QString>>& paths,
                         const QList<QList<QString>>& names)
    {
        // The lists are written directly instead of through setRefinements(), so this gesture adds
        // no "refinements" note; such a note comes from the controller's side.
        controller->containerSelectionAboutToChange(&browser);
        browser.m_refinements = refinements;
        browser.m_refinementPaths = paths;
        browser.m_refinementNames = names;
        controller->containerSelectionChanged(&browser, true);
    }
    void searchFor(const QString& text)
    {
        controller->containerSelectionAboutToChange(&search);
        search.setText(text);
        controller->containerSelectionChanged(&search, false);
    }
    void browseFolder(const QString& folder)
    {
        controller->containerSelectionAboutToChange(&folderTree);
        folderTree.folder = folder;
        controller->containerSelectionChanged(&folderTree, false);
    }
    QStringList metaSelection()
    {
        // The cast succeeds because the constructor gave the view a MetaSelectionModel.
        return dynamic_cast<MetaSelectionModel*>(browser.m_view->selectionModel())->selectedPaths();
    }

    // Before the members: the metadata model starts its counting asset as it is made.
    struct Workers
    {
        Workers() { ensureResources(); }
    } workers;
    BToolBox toolBox;
    // Members are destroyed in reverse order, so the tree goes before the proxy and the proxy
    // before this source model.
    FakeDBModel dbModel;
    QSortFilterProxyModel proxy;
    DBView tree;
    BrowseMetaWidget browser;
    CSimpleSearchWidget search;
    FakeDirectoryView folderTree;
    FakeMetaModel metaModel;
    ThumbView thumbs;
    UberWindow window{UberWindow::Bare};
    DorrinMainWindow main;
    std::unique_ptr<ContainerSelectionController> controller;
};
