#pragma once
// The items of the folder trees: a folder node's shared state (name, parent, readability, the
// favourite mark, icon and drawing), the generic folder node that lists its folder on first
// expansion, and the file entries.

#include <QFile>
#include <QString>
#include <QTreeWidgetItem>

class FolderQueue;
class QPixmap;
class QTreeWidget;

class BaseDirectory : public QTreeWidgetItem
{
public:
    BaseDirectory() = default;
    BaseDirectory(BaseDirectory* parent);
    BaseDirectory(BaseDirectory* parent, QTreeWidgetItem* after);
    BaseDirectory(QTreeWidget* tree);
    BaseDirectory(QTreeWidget* tree, QTreeWidgetItem* after);

    virtual QString text(int column) const;
    // The folder's full path.
    virtual QString fullName();
    // The base shows the open or closed folder icon.
    virtual void setExpanded(bool open);

    // White text; only the tree's current node keeps the tree's bold font.
    QVariant data(int column, int role) const override;

    void setPixmap(QPixmap* pixmap);
    QString fileName() const { return nodeFile.fileName(); }
    void setFileName(const QString& name) { nodeFile.setFileName(name); }

    QFile nodeFile;
    BaseDirectory* parentDir = nullptr;
    bool readable = false;
    bool showDirsOnly = false;
    bool isFavorite = false;
    FolderQueue* folderQueue = nullptr;
    QPixmap* currentPixmap = nullptr;

protected:
    // "<hotkey>  " before a favourite's name when its queue has a hotkey.
    QString hotkeyPrefix() const;
};

class Directory : public BaseDirectory
{
public:
    // A top-level node; its creator gives the icon.
    Directory(QTreeWidget* tree, const QString& name, Directory* after);
    // A child node, with the closed or locked folder icon.
    Directory(BaseDirectory* parent, const QString& name);

    QString text(int column) const override;
    QString fullName() override;
    // Lists the folder when opened while it has no children.
    void setExpanded(bool open) override;

private:
    QString fullNameConst() const;
};

class FileItem : public QTreeWidgetItem
{
public:
    FileItem(QTreeWidgetItem* parent, const QString& name, const QString& kind);

    QPixmap* currentPixmap = nullptr;
};
