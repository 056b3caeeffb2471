// What the container selection controller and its history steps do to the browsing views and
// the organize and main windows.
#include "Asset/ContainerViewServices.h"
#include "Asset/NContainerAsset.h"
#include "MetaBrowser/MetaDataModel.h"
#include "UI/Browse/BrowseMetaView.h"
#include "UI/Browse/BrowseMetaWidget.h"
#include "UI/Kit/BToolBox.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/TopWindowServices.h"
#include "UI/Organize/UberWindow.h"
#include "UI/Panels/CSimpleSearchWidget.h"
#include "UI/Trees/DBModel.h"
#include "UI/Trees/DBView.h"
#include "UI/Trees/DirectoryView.h"

BrowseMetaView* ContainerViewServices::metaViewOf(BrowseMetaWidget* browser) { return browser->m_view; }

// Gives the controller to whichever views exist; a null view is skipped. Once metaView has it,
// MetaSelectionModel::select starts to call the controller's hooks. Passing a null controller cuts
// the views loose again.
void ContainerViewServices::link(ContainerSelectionController* controller, DBView* tree, BrowseMetaWidget* browser,
                                 BrowseMetaView* metaView, CSimpleSearchWidget* search, DirectoryView* folders)
{
    if (tree)
        tree->controller = controller;
    if (browser)
        browser->m_controller = controller;
    if (metaView)
        metaView->controller = controller;
    if (search)
        search->controller = controller;
    if (folders)
        folders->selectionController = controller;
}

QList<DbID> ContainerViewServices::selectedDbIds(DBView* tree)
{
    // A null or different selection model fails the cast and yields an empty list.
    if (auto* selection = dynamic_cast<DBSelectionModel*>(tree->selectionModel()))
        return selection->getSelectedDbIDs();
    return QList<DbID>();
}

bool ContainerViewServices::isRecursive(DBView* tree) { return tree->isRecursive(); }
void ContainerViewServices::setRecursive(DBView* tree, bool on) { tree->setRecursive(on); }
QList<DbID> ContainerViewServices::selectedContainerIds(DBView* tree) { return tree->selectedContainerIds(); }

bool ContainerViewServices::hasSelection(DBView* tree)
{
    // The view may have no selection model, which counts as nothing selected.
    return tree->selectionModel() && tree->selectionModel()->hasSelection();
}

void ContainerViewServices::clearSelection(DBView* tree) { tree->clearSelection(); }

// Reads through the selection model, so the paths come in the order of its ranges; another kind of
// model gives an empty list.
QStringList ContainerViewServices::selectedPaths(BrowseMetaView* metaView)
{
    if (auto* selection = dynamic_cast<MetaSelectionModel*>(metaView->selectionModel()))
        return selection->selectedPaths();
    return QStringList();
}

// Turns stored paths back into a selection. The indexes are gathered first and handed over in one
// call, so several paths make one selection change. With no path left to select, forceSelection
// receives an empty selection and clears the view.
void ContainerViewServices::selectPaths(BrowseMetaView* metaView, const QStringList& paths)
{
    QItemSelection selection;
    if (auto* model = dynamic_cast<MetaDataModel*>(metaView->model())) {
        for (const QString& path : paths) {
            const QModelIndex index = model->index(path);
            // A path the model can't resolve is skipped and the rest is still selected.
            if (index.isValid())
                selection.select(index, index);
        }
    }
    metaView->forceSelection(selection);
}

// The conditions of the view's current selection alone; the overload for the panel adds the locked
// refinements.
RefinementStrings ContainerViewServices::refinementString(BrowseMetaView* metaView)
{
    return metaView->refinementString();
}

// Reads and resets the flag in one step, so one change is reported once: the first call after it
// returns true, the next one false.
bool ContainerViewServices::takeRefinementChanged(BrowseMetaView* metaView)
{
    const bool changed = metaView->refinementChanged;
    if (changed)
        metaView->refinementChanged = false;
    return changed;
}

void ContainerViewServices::clearSelection(BrowseMetaView* metaView) { metaView->clearSelection(); }

// Hands out three lists that belong together by position: entry i of each describes the same
// locked refinement. What the caller's lists held before is overwritten.
void ContainerViewServices::refinements(BrowseMetaWidget* browser, QList<RefinementStrings>& refinements,
                                        QList<QList<QString>>& paths, QList<QList<QString>>& names)
{
    refinements = browser->m_refinements;
    paths = browser->m_refinementPaths;
    names = browser->m_refinementNames;
}

// The way back for the three lists read by refinements; equal conditions change nothing.
void ContainerViewServices::setRefinements(BrowseMetaWidget* browser, const QList<RefinementStrings>& refinements,
                                           const QList<QList<QString>>& paths, const QList<QList<QString>>& names)
{
    browser->setRefinements(refinements, paths, names);
}

RefinementStrings ContainerViewServices::refinementString(BrowseMetaWidget* browser)
{
    return browser->refinementString();
}

bool ContainerViewServices::isCountingSelection(BrowseMetaWidget* browser) { return browser->isCountingSelection(); }

void ContainerViewServices::useContainers(BrowseMetaWidget* browser, const QList<DbID>& containers, bool recursive)
{
    browser->useContainers(containers, recursive);
}

QString ContainerViewServices::searchString(CSimpleSearchWidget* search) { return search->searchString(); }
void ContainerViewServices::setSearchString(CSimpleSearchWidget* search, const QString& text)
{
    search->setSearchString(text);
}
QString ContainerViewServices::text(CSimpleSearchWidget* search) { return search->text(); }
void ContainerViewServices::clear(CSimpleSearchWidget* search) { search->clear(); }

QString ContainerViewServices::cleanDir(DirectoryView* folders) { return folders->cleanDir(); }
void ContainerViewServices::setDir(DirectoryView* folders, const QString& path) { folders->setDir(path); }
void ContainerViewServices::clearSelection(DirectoryView* folders) { folders->clearSelection(); }

// An owner that is no BToolBox, or null, is ignored.
void ContainerViewServices::showToolBoxTab(QObject* owner, int index)
{
    if (auto* toolBox = dynamic_cast<BToolBox*>(owner))
        toolBox->setCurrentTabIndex(index);
}

namespace {
// Null when there is no top organize window, which the callers below have to test.
ThumbView* topThumbView()
{
    UberWindow* window = topOrganizeWindow();
    return window ? window->m_thumbView : nullptr;
}
} // namespace

// The list is a member of the thumbnail view, so the pointer is good only while that view lives
// and must not be deleted.
SelectionList* ContainerViewServices::topThumbSelection()
{
    ThumbView* thumbs = topThumbView();
    return thumbs ? &thumbs->m_selection : nullptr;
}

void ContainerViewServices::browseFolder(const QString& folder)
{
    if (UberWindow* window = topOrganizeWindow())
        window->setBrowseDir(folder, true);
}

// Without an organize window the content is not shown anywhere and the call does nothing.
void ContainerViewServices::showContainer(AssetPtr<NContainerAsset> content)
{
    if (ThumbView* thumbs = topThumbView())
        thumbs->setContainer(content);
}

void ContainerViewServices::leaveImageView(DorrinMainWindow* main)
{
    // Other view modes stay as they are.
    if (main->viewMode == DorrinMainWindow::ImageViewMode)
        main->restoreLastViewMode();
}

void ContainerViewServices::enableStacking(DorrinMainWindow* main, bool on) { main->enableStacking(on); }
