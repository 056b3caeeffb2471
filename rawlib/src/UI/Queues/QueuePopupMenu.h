#pragma once
// The menu of a queue row: settings, a folder to process, start, the batch job name and
// destination, and creating, duplicating, deleting, renaming queues and their shortcuts. Its view decides the kind (batch or print); every
// entry acts on the queue of the row last right-clicked.

#include "UI/Organize/UberPopupMenu.h"

#include <QMap>
#include <QMenu>

class Queue;
class QueueTableView;

class QueuePopupMenu : public QMenu
{
    Q_OBJECT
public:
    QueuePopupMenu(QWidget* parent, const char* title);

    // Adds the entries for the view's kind; once, after the view is built.
    void initMenu();
    QAction* action(const QString& key) const { return m_actions.value(key); }
    QMenu* jobMenu() const { return m_jobMenu; }
    QMenu* destinationMenu() const { return m_dstMenu; }

    Queue* currentQueue = nullptr;

public slots:
    virtual void updateMenu();
    virtual void doShow();
    virtual void doStart();
    virtual void doClear();
    virtual void doDelete();
    virtual void doDupe();
    virtual void doRename();
    virtual void doHotKey();
    virtual void doFolder();
    virtual void doSetJob();
    virtual void doClearJob();
    virtual void doSetDir();
    virtual void doClearDir();
    virtual void doBatchSettings();

private:
    QAction* add(QMenu* menu, const QString& key, const QString& text, const char* slot);
    bool isBatch() const;
    void inform(const QString& text);

    QueueTableView* m_view;
    QMenu* m_jobMenu = nullptr;
    QMenu* m_dstMenu = nullptr;
    QMap<QString, QAction*> m_actions;
};

// The menu of a queue table's empty area: only "New...".
class QueueUberPopupMenu : public UberPopupMenu
{
public:
    QueueUberPopupMenu(UberWindow* window, QWidget* parent);
};
