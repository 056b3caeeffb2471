#pragma once
// The table of a queue list: one row per queue (hot key, name), renaming in place through an
// undoable command, new and duplicated queues, the memory of the last selected queue, its two
// context menus and thumbnail selections dropped on a row. The batch and print kinds decide which
// queues they list, what their rows do and how versions are sent to their queues.

#include <QItemEditorFactory>
#include <QItemSelection>
#include <QStyledItemDelegate>
#include <QTableView>

#include "Catalogue/DbID.h"

#include <functional>

class BatchQueue;
class PrintQueue;
class Queue;
class QueueModel;
class QueuePopupMenu;
class QueueUberPopupMenu;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QProgressDialog;

class QueueTableView : public QTableView
{
    Q_OBJECT
public:
    enum Columns { HotKeyColumn = 0, NameColumn = 1 };

    explicit QueueTableView(QWidget* parent);

    virtual void dropped(Queue* queue, QDropEvent* event) = 0;
    virtual int type() = 0;
    virtual void openDialog(Queue* queue) = 0;
    virtual void handleItemAdded(Queue* queue) = 0;
    virtual void handleItemRemoved(Queue* queue) = 0;
    virtual void handleItemUpdated(Queue* queue) = 0;
    // The settings key that remembers the selected queue's name.
    virtual QString selectionKey() const = 0;

    void initialize();
    QueueModel* queueModel() const { return m_model; }
    QueuePopupMenu* queuePopupMenu() const { return m_menu; }
    QueueUberPopupMenu* queueUberPopupMenu() const { return m_uberMenu; }
    Queue* selectedItem() const;
    QString selectedItemName() const;
    void setSelectedItemName(const QString& name);
    void itemAdded(Queue* queue);
    void itemUpdated(Queue* queue);
    void itemRemoved(Queue* queue);
    void startRename(Queue* queue, Columns column);
    // Hears of every progress window a send makes (tests follow its values).
    static std::function<void(QProgressDialog*)> s_progressMade;

public slots:
    virtual void openDialog(const QModelIndex& index);
    virtual void doNew() = 0;
    virtual void doDupe(Queue* queue) = 0;
    virtual void doRename(Queue* queue, int column, const QString& text) = 0;
    virtual void doSaveLastSelected(const QItemSelection& selected, const QItemSelection& deselected);
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* event) override;

protected:
    // Fills the table with the listed queues and restores the remembered selection.
    void fill(const QList<Queue*>& queues);
    // The versions of a dropped thumbnail selection whose ids are whole; none for other data.
    static QList<HID> droppedIds(QDropEvent* event);
    // The queue of `queue`'s kind to send to: the given one, else the selected row's, else the
    // first row's; null when the table has none.
    Queue* targetQueue(Queue* queue) const;
    // Pops up the row menu for a queue, the background menu for none, at a global point.
    void popupMenu(Queue* queue, const QPoint& global);

private slots:
    void slotCustomContextMenuRequested(const QPoint& pos);

private:
    QueuePopupMenu* m_menu;
    QueueUberPopupMenu* m_uberMenu = nullptr;
    Queue* m_dragQueue = nullptr;
    QueueModel* m_model;
    bool m_filling = false;
};

class BatchQueueTableView : public QueueTableView
{
    Q_OBJECT
public:
    explicit BatchQueueTableView(QWidget* parent);
    int type() override { return 1; }
    void openDialog(Queue* queue) override;
    void handleItemAdded(Queue* queue) override;
    void handleItemRemoved(Queue* queue) override;
    void handleItemUpdated(Queue*) override {}
    QString selectionKey() const override { return QStringLiteral("/LastRun/Queues/BatchQueue/Selected"); }
    // A name no batch queue bears: the base name, else base + "_" + N.
    static QString freeName();
    void dropped(Queue* queue, QDropEvent* event) override;
    // Asks what the queue needs before a run (job name, destination, library), then queues one
    // item per version the catalogue knows; with `interactive`, under a progress window and with
    // a closing message.
    static void staticQueueItems(QList<HID> ids, BatchQueue* queue, bool interactive);
    virtual void queueItems(QList<HID> ids, BatchQueue* queue);

public slots:
    virtual void doSendToBatch(const QModelIndex& index);
    virtual void openMenu(Queue* queue, const QPoint& pos);
    void doNew() override;
    void doDupe(Queue* queue) override;
    void doRename(Queue* queue, int column, const QString& text) override;
};

class PrintQueueTableView : public QueueTableView
{
    Q_OBJECT
public:
    explicit PrintQueueTableView(QWidget* parent);
    int type() override { return 2; }
    void openDialog(Queue* queue) override;
    void handleItemAdded(Queue* queue) override;
    void handleItemRemoved(Queue* queue) override;
    void handleItemUpdated(Queue* queue) override;
    QString selectionKey() const override { return QStringLiteral("/LastRun/Queues/PrintQueue/Selected"); }
    static QString freeName();
    void dropped(Queue* queue, QDropEvent* event) override;
    // Queues one print item per version the catalogue knows; with `interactive`, under a
    // progress window and with a closing message.
    static void staticQueueItems(QList<HID> ids, PrintQueue* queue, bool interactive);
    virtual void queueItems(QList<HID> ids, PrintQueue* queue);

public slots:
    virtual void openMenu(Queue* queue, const QPoint& pos);
    void doNew() override;
    void doDupe(Queue* queue) override;
    void doRename(Queue* queue, int column, const QString& text) override;
};

// Restricts what can be typed as a queue name.
class QueueTableViewEditorFactory : public QItemEditorFactory
{
public:
    QWidget* createEditor(int userType, QWidget* parent) const override;
};

class QueueTableViewDelegate : public QStyledItemDelegate
{
public:
    explicit QueueTableViewDelegate(QObject* parent);
    ~QueueTableViewDelegate() override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QueueTableViewEditorFactory* m_factory;
};
