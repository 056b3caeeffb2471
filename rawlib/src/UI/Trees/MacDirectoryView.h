#pragma once
// The folder tree that the organize window's tool box shows: the home folder, the mounted
// volumes with their display names and small icons, and the favourites, each read when first
// opened. The desktop's file services come from the file services layer.

#include "UI/Trees/BaseDirectory.h"
#include "UI/Trees/DirectoryView.h"

#include <QHash>
#include <QString>

class MacDirectoryView;

class MacDirectory : public BaseDirectory
{
public:
    // A top-level item for a full path, after `after` (at the top when null).
    MacDirectory(MacDirectoryView* view, const QString& path, MacDirectory* after);
    // A child item for an entry of its parent, first among the children.
    MacDirectory(MacDirectory* parent, const QString& name, MacDirectory* after);

    QString text(int column) const override;
    QString fullName() override;
    // Reads the folder when opened while it has no children; favourites are never read.
    void setOpen(bool open);

    QString m_path;

private:
    QString fullNameConst() const;
    void takeIcon(MacDirectoryView* view);
};

class MacDirectoryView : public DirectoryView
{
    Q_OBJECT
public:
    MacDirectoryView(QWidget* parent, const char* name, bool foldersOnly);
    ~MacDirectoryView() override;

    void setup() override;
    void FillInFavorites(Directory* unused) override;
    void itemAdded(FolderQueue* queue) override;
    void itemRemoved(FolderQueue* queue) override;
    void itemUpdated(FolderQueue* queue) override;
    void setDir(const QString& path) override;
    BaseDirectory* getItem(const QString& path) override;

    // The 16 by 16 icon of a path, drawn once per distinct icon.
    QPixmap* getPixmapo(const QString& path);

    // The volumes folder of this system, listed after the home folder; tests point it elsewhere.
    QString volumesFolder;

protected Q_SLOTS:
    void slotFolderExpanded(QTreeWidgetItem* item) override;
    void slotFolderCollapsed(QTreeWidgetItem* item) override;

private:
    // Keyed by the picture itself; owns its pixmaps.
    QHash<qint64, QPixmap*> m_iconCache;
    QPixmap* m_capturePixmap = nullptr;
};
