#pragma once
// The folder tree's context menus: over a folder node (refresh, import, send to a batch or
// print queue, new/rename/remove folder, bookmark, shortcut) and over empty space.

#include "UI/Organize/UberPopupMenu.h"

#include <QMap>
#include <QMenu>

class BaseDirectory;
class FolderQueue;

class DirectoryViewPopupMenu : public QMenu
{
    Q_OBJECT
public:
    DirectoryViewPopupMenu(QWidget* parent, const char* name);
    ~DirectoryViewPopupMenu() override;

    void initMenu();

    // One plain folder name: not empty, no "/", not "." or "..". Empty when fine, else why not.
    static QString folderNameProblem(const QString& name);

    BaseDirectory* currentDir = nullptr;
    QMenu* batchMenu = nullptr;
    QMenu* printMenu = nullptr;
    QMap<QString, QAction*> actionMap;

public Q_SLOTS:
    virtual void updateMenu();
    virtual void doSendToBatch(QAction* entry);
    virtual void doSendToPrint(QAction* entry);
    virtual void doNewDir();
    virtual void doRemoveDir();
    virtual void doRenameDir();
    virtual void doFavorite();
    virtual void doHotKey();
    virtual void doImport();

private:
    QAction* addFixed(const QString& text, const QString& key, const char* slot);
    FolderQueue* queueOfCurrent() const;
};

class DirectoryViewUberPopupMenu : public UberPopupMenu
{
    Q_OBJECT
public:
    DirectoryViewUberPopupMenu(UberWindow* window, QWidget* parent, const char* name);
};
