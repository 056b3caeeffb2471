#pragma once
// The catalogue tree view: the catalogue model through a sort proxy, the folder and catalogue
// commands of its context menu, the selected folder for the thumbnail grid, the "Show
// Subfolders" switch, the re-opening of open folders after a branch was rebuilt, and drops of
// versions and folders.

#include "Utilities/BString.h"
#include "Catalogue/DbID.h"
#include "Utilities/Oner.h"

#include <QItemSelection>
#include <QList>
#include <QPersistentModelIndex>
#include <QRect>
#include <QTreeView>

class CSimpleSearchWidget;
class ContainerSelectionController;
class DBItem;
class QMenu;
class QSortFilterProxyModel;
class QToolButton;

class DBView : public QTreeView, public Oner
{
    Q_OBJECT
public:
    DBView(QWidget* parent, const char* name);
    ~DBView() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    virtual void setModel(QSortFilterProxyModel* proxy);
    virtual void setSearchWidget(CSimpleSearchWidget* widget) { searchWidget = widget; }

    // The container ids of the selected folders (zero for a row without container).
    QList<DbID> selectedContainerIds();
    // Shows and selects (mode 1) or only shows (mode 2) a container; false when it names none.
    bool openToID(DbID id, int mode);
    // Selects the given proxy indexes without the view's usual reactions.
    void forceSelection(const QItemSelection& selection);
    bool isRecursive() { return recursive; }
    void setRecursive(bool on);
    void setupActions();

    // The source item of a proxy index; null when none.
    DBItem* sourceItem(const QModelIndex& proxyIndex) const;
    QWidget* title() const { return titleWidget; }

    QWidget* titleWidget = nullptr;
    QToolButton* recurseButton = nullptr;
    bool titleInstalled = false;
    QList<DbID> reopenIds;
    QList<DbID> reopenSelection;
    bool dragFromManaged = false;
    CSimpleSearchWidget* searchWidget = nullptr;
    ContainerSelectionController* controller = nullptr;
    HID contextHid;
    DbID contextId;
    QModelIndex contextIndex;
    BString selectedPath;
    DbID selectedContainerId;
    bool addSelection = false;
    QSortFilterProxyModel* proxy = nullptr;
    QAction* removeEmptyFolderAction = nullptr;
    QAction* setMovablePathsAction = nullptr;
    QAction* openInFileManagerAction = nullptr;
    QRect dropRect;
    bool recursive = false;
    QMenu* sendToBatchMenu = nullptr;

Q_SIGNALS:
    void containerSelectionChanged(QWidget* view, bool addSelection);
    void unmountDatabase(DbIndex db);

public Q_SLOTS:
    void beginReOpen(QModelIndex m);
    void endReOpen();
    void RemoveEmptyFolder();
    void PathRemapPropertiesDialog();
    void ShowLocation();
    void unmountDatabase(bool);
    virtual void doSendToBatch(QAction* action);
    void outputXMPs();

protected Q_SLOTS:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void actionTriggered(bool state);
    void expanded(const QModelIndex& index);
    void collapsed(const QModelIndex& index);
    void recursiveClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    bool recurseOpen(const QModelIndex& parent, QList<DbID>& path, int mode);
    // The catalogue the Set Movable Paths and Close Catalog entries act on; 0 when none.
    DbIndex contextCatalog();
    QString nameOf(DBItem* item) const;
    void showMultiCatalogWarning();
};
