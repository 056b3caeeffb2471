#pragma once
// The file-system folder tree of the organize window: one node per drive, a favourite entry
// per folder queue and a hidden "[CAPTURE]" node. Pressing a node browses its folder; folders
// are listed when first expanded; refresh() rebuilds everything.

#include <QString>
#include <QTreeWidget>

#include <functional>

class BaseDirectory;
class ContainerSelectionController;
class Directory;
class DirectoryViewPopupMenu;
class DirectoryViewUberPopupMenu;
class FolderQueue;
class QDropEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QTimer;

class DirectoryView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit DirectoryView(QWidget* parent = nullptr, const char* name = nullptr, bool dirsOnly = false);
    ~DirectoryView() override;

    virtual void setup();
    virtual void FillInFavorites(Directory* unused);
    virtual void itemAdded(FolderQueue* queue);
    virtual void itemRemoved(FolderQueue* queue);
    virtual void itemUpdated(FolderQueue* queue);
    virtual void setDir(const QString& path);
    virtual QString getLastDir();
    // Clears the tree's selection, its current folder and the organize window's browse folder.
    virtual void clearSelection();
    // The current folder; empty when none is chosen.
    virtual QString cleanDir();
    virtual BaseDirectory* getItem(const QString& path);

    void setupSorting();
    // Scrolls to the node of a path and makes it current without selecting it.
    void setVisibleDir(const QString& path);
    BaseDirectory* findItem(const QString& text, int column) const;

    QSize sizeHint() const override;

    // Shared by every tree of the process, made by the first one.
    static QPixmap* folderLocked;
    static QPixmap* folderClosed;
    static QPixmap* folderOpen;
    static QPixmap* fileNormal;

    // The source of a drag; null asks the running drag. Tests stand in for a drag here.
    static std::function<QObject*(const QDropEvent*)> s_dragSource;

    QPixmap* starPixmap = nullptr;
    bool dirsOnly = false;
    QTreeWidgetItem* dropItem = nullptr;
    QTimer* autoOpenTimer = nullptr;
    DirectoryViewPopupMenu* popupMenu = nullptr;
    DirectoryViewUberPopupMenu* uberPopupMenu = nullptr;
    QString currentFolder;
    ContainerSelectionController* selectionController = nullptr;

Q_SIGNALS:
    void folderSelected(QString);
    void containerSelectionChanged(QWidget* view, bool addSelection);

public Q_SLOTS:
    // Reads the tree again and selects the current folder again.
    virtual void refresh();
    virtual void slotFolderCollapsed(QTreeWidgetItem* item);
    virtual void slotFolderExpanded(QTreeWidgetItem* item);
    virtual void slotFolderSelected(QTreeWidgetItem* item);
    void openFolder();
    void openMenu(const QPoint& pos);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Folders dragged from this tree's own viewport.
    bool isOwnFolderDrag(const QDropEvent* event) const;

    // The favourite entry of a folder queue, walking the shown rows; null when none.
    BaseDirectory* favoriteOf(FolderQueue* queue) const;
    void makeCurrentUnselected(QTreeWidgetItem* item);
    // Before every node is deleted: the drop target, its wait and the menu's folder are let go.
    void forgetNodes();

private:
    static void makeSharedPixmaps();
};
