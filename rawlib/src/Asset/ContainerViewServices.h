#pragma once
// What the container selection controller and the browsing history's steps need of the views
// that choose what the thumbnail view shows (catalogue tree, metadata browser, search field,
// folder tree, their tool box) and of the organize and main windows. A view passed to them is
// not null (the callers test), except to widget and link, which take null too. Defined beside the
// views: the catalogue tree's selection in UI/Trees/CatalogueSelectionServices.cpp, the views
// as widgets in UI/Browse/ContainerViewWidgets.cpp, the rest in UI/Browse/ContainerViewServices.cpp.

#include "Catalogue/DbID.h"
#include "Asset/Asset.h"
#include "Asset/RefinementStrings.h"

#include <QList>
#include <QString>
#include <QStringList>

class BrowseMetaView;
class BrowseMetaWidget;
class ContainerSelectionController;
class CSimpleSearchWidget;
class DBView;
class DirectoryView;
class DorrinMainWindow;
class NContainerAsset;
class QItemSelection;
class QObject;
class QWidget;
class SelectionList;

namespace ContainerViewServices {
// The views as the widgets their notices name (null for null).
QWidget* widget(DBView* tree);
QWidget* widget(BrowseMetaView* metaView);
QWidget* widget(BrowseMetaWidget* browser);
QWidget* widget(CSimpleSearchWidget* search);
QWidget* widget(DirectoryView* folders);

// The browser's metadata tree (null when the browser is null).
BrowseMetaView* metaViewOf(BrowseMetaWidget* browser);
// Each view that is not null learns its controller: tree, browser, metadata tree, search, folders.
void link(ContainerSelectionController* controller, DBView* tree, BrowseMetaWidget* browser, BrowseMetaView* metaView,
          CSimpleSearchWidget* search, DirectoryView* folders);

// The catalogue tree: the folders of its selection model (none when that is not the tree's own
// kind), its recursive switch, its selected folders and whether anything is selected.
QList<DbID> selectedDbIds(DBView* tree);
bool isRecursive(DBView* tree);
void setRecursive(DBView* tree, bool on);
QList<DbID> selectedContainerIds(DBView* tree);
bool hasSelection(DBView* tree);
void clearSelection(DBView* tree);
// The folders of rows of the tree's proxy model, a row without container as a zero id.
QList<DbID> containerIds(DBView* tree, const QItemSelection& selection);
// Forces the rows of those folders that the tree shows as its selection (none it cannot find).
void selectContainers(DBView* tree, const QList<DbID>& ids);

// The metadata tree: its selected paths (none when its selection model is not its own kind),
// forcing a selection of paths, its refinement, and the flag it sets when a refinement
// changed, read and cleared at once.
QStringList selectedPaths(BrowseMetaView* metaView);
void selectPaths(BrowseMetaView* metaView, const QStringList& paths);
RefinementStrings refinementString(BrowseMetaView* metaView);
bool takeRefinementChanged(BrowseMetaView* metaView);
void clearSelection(BrowseMetaView* metaView);

// The metadata browser: its locked refinements, its refinement, the containers it counts in.
void refinements(BrowseMetaWidget* browser, QList<RefinementStrings>& refinements, QList<QList<QString>>& paths,
                 QList<QList<QString>>& names);
void setRefinements(BrowseMetaWidget* browser, const QList<RefinementStrings>& refinements,
                    const QList<QList<QString>>& paths, const QList<QList<QString>>& names);
RefinementStrings refinementString(BrowseMetaWidget* browser);
bool isCountingSelection(BrowseMetaWidget* browser);
void useContainers(BrowseMetaWidget* browser, const QList<DbID>& containers, bool recursive);

// The search field: its search string, its text as typed, and clearing it.
QString searchString(CSimpleSearchWidget* search);
void setSearchString(CSimpleSearchWidget* search, const QString& text);
QString text(CSimpleSearchWidget* search);
void clear(CSimpleSearchWidget* search);

// The folder tree: the browsed folder (empty for none), browsing one, clearing it.
QString cleanDir(DirectoryView* folders);
void setDir(DirectoryView* folders, const QString& path);
void clearSelection(DirectoryView* folders);

// The tool box that owns the controller, when `owner` is one: shows its tab `index`.
void showToolBoxTab(QObject* owner, int index);

// The organize window's thumbnail selection (null without a window or thumbnail view), its
// browsing of a file-system folder and the container its thumbnail view shows (nothing without).
SelectionList* topThumbSelection();
void browseFolder(const QString& folder);
void showContainer(AssetPtr<NContainerAsset> content);

// The main window: back from the single-image view to the last view mode, and stacking on or off.
void leaveImageView(DorrinMainWindow* main);
void enableStacking(DorrinMainWindow* main, bool on);
} // namespace ContainerViewServices
