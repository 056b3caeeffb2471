#pragma once
// The queue lists of the organise window's tool box: a frame around one queue table, one kind
// for batch output queues and one for print queues, each registered with the globals so that a
// change of any queue reaches every list of its kind (the broadcasts; folder queues reach the
// folder trees), and their dock panels.

#include "UI/Panels/DWidget.h"

#include <QFrame>
#include <QStringList>

#include "Catalogue/DbID.h"

class BatchQueue;
class BatchQueueTableView;
class PrintQueue;
class PrintQueueTableView;
class Queue;
class QueueTableView;

class QueueWidget : public QFrame
{
    Q_OBJECT
public:
    explicit QueueWidget(QWidget* parent = nullptr) : QFrame(parent) {}

    // Builds the table and lays it out without margins.
    void initialize();
    virtual QueueTableView* createQueueTableView() = 0;
    QueueTableView* view() const { return m_view; }

    void itemAdded(Queue* queue);
    void itemRemoved(Queue* queue);
    void itemUpdated(Queue* queue);

    // Every list of the queue's kind hears of it; a null queue or another kind is ignored.
    static void staticItemAdded(Queue* queue);
    static void staticItemRemoved(Queue* queue);
    static void staticItemUpdated(Queue* queue);
    // A batch queue's job reported progress (its id as a job): its row is drawn again, so the
    // "(done of all)" of its name follows the run.
    static void staticJobUpdated(int id);
    // Hears every added and removed queue before the lists do (tests of the commands that
    // announce queues no list shows yet, such as folder queues).
    static void (*s_announced)(bool added, Queue* queue);

private:
    QueueTableView* m_view = nullptr;
};

class BatchQueueWidget : public QueueWidget
{
    Q_OBJECT
public:
    explicit BatchQueueWidget(QWidget* parent = nullptr);
    ~BatchQueueWidget() override;
    QueueTableView* createQueueTableView() override;
    // Hands versions to a batch queue, asking what it needs before a run; the file list is
    // carried along but not used.
    static void staticQueueItems(QStringList files, QList<HID> ids, BatchQueue* queue, bool interactive);
};

class PrintQueueWidget : public QueueWidget
{
    Q_OBJECT
public:
    explicit PrintQueueWidget(QWidget* parent = nullptr);
    ~PrintQueueWidget() override;
    QueueTableView* createQueueTableView() override;
    // Hands versions to a print queue; the file list is carried along but not used.
    static void staticQueueItems(QStringList files, QList<HID> ids, PrintQueue* queue, bool interactive);
};

class BatchQueueDWidget : public DWidget
{
    Q_OBJECT
public:
    explicit BatchQueueDWidget(QWidget* parent = nullptr);
    QWidget* widget() override;
};

class PrintQueueDWidget : public DWidget
{
    Q_OBJECT
public:
    explicit PrintQueueDWidget(QWidget* parent = nullptr);
    QWidget* widget() override;
};
