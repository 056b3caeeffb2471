/*
 * Frames one queue table and passes queue changes on to the lists that show them. A static call
 * goes to broadcast(), which picks the receivers by the queue's class; tell() then calls the
 * matching method on each registered widget, and that hands it to its table. The batch and print
 * widgets add themselves to a list in the globals when constructed and leave it when destroyed.
 * initialize() has to follow construction, and until it has run a registered widget ignores what
 * it hears.
 */
#include "UI/Queues/QueueWidget.h"

#include "Batch/BatchQueue.h"
#include "UI/Trees/FolderQueue.h"
#include "Globals/Globals.h"
#include "Print/PrintQueue.h"
#include "UI/Queues/QueueModel.h"
#include "UI/Queues/QueueTableView.h"
#include "UI/Queues/QueueWindowLinks.h"

#include <QVBoxLayout>

namespace {
// The method pointer belongs to the base class, so one template serves both widget kinds. A null
// list means no widget of that kind has registered yet.
template <class W> void tell(QList<W*>* lists, Queue* queue, void (QueueWidget::*what)(Queue*))
{
    if (!lists)
        return;
    // A copy: a list may go while it hears of the change.
    for (W* w : QList<W*>(*lists))
        (w->*what)(queue);
}

// What a folder tree hears: 0 added, 1 removed, 2 updated.
void broadcast(Queue* queue, void (QueueWidget::*what)(Queue*), int change)
{
    // The null check for all the static calls sits here, so their callers need none.
    if (!queue || !globals)
        return;
    // Lists are told through the method pointer, folder trees through the number.
    // staticItemRemoved() passes itemRemoved and 1: a batch queue uses the first, a folder queue
    // the second.
    if (dynamic_cast<BatchQueue*>(queue)) {
        tell(globals->batchQueueWidgets, queue, what);
    } else if (dynamic_cast<PrintQueue*>(queue)) {
        tell(globals->printQueueWidgets, queue, what);
    } else if (auto* folder = dynamic_cast<FolderQueue*>(queue)) {
        if (globals->directoryViews)
            for (DirectoryView* tree : QList<DirectoryView*>(*globals->directoryViews))
                QueueWindowLinks::folderTreeHeard(tree, folder, change);
    }
}
} // namespace

void QueueWidget::initialize()
{
    // The table's kind comes from a virtual method, which a base constructor could not reach. Call
    // this once for each widget; a second call would make another table.
    m_view = createQueueTableView();
    m_view->initialize();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

void QueueWidget::itemAdded(Queue* queue)
{
    // The widget registers before its table exists, so a broadcast can arrive with no view.
    if (m_view)
        m_view->itemAdded(queue);
}

void QueueWidget::itemRemoved(Queue* queue)
{
    if (m_view)
        m_view->itemRemoved(queue);
}

void QueueWidget::itemUpdated(Queue* queue)
{
    if (m_view)
        m_view->itemUpdated(queue);
}

void (*QueueWidget::s_announced)(bool, Queue*) = nullptr;

void QueueWidget::staticItemAdded(Queue* queue)
{
    // The listener is called before any check, so it also hears of a null queue or of one that no
    // list shows.
    if (s_announced)
        s_announced(true, queue);
    broadcast(queue, &QueueWidget::itemAdded, 0);
}

void QueueWidget::staticItemRemoved(Queue* queue)
{
    if (s_announced)
        s_announced(false, queue);
    broadcast(queue, &QueueWidget::itemRemoved, 1);
}
// Updates are not reported to s_announced, just additions and removals.
void QueueWidget::staticItemUpdated(Queue* queue) { broadcast(queue, &QueueWidget::itemUpdated, 2); }

void QueueWidget::staticJobUpdated(int id)
{
    if (!globals || !globals->batchQueueWidgets)
        return;
    // Looked up among the rows: a queue still listed is still there.
    for (BatchQueueWidget* w : QList<BatchQueueWidget*>(*globals->batchQueueWidgets)) {
        QueueTableView* view = w->view();
        // A widget that registered but was not initialized has no rows to search.
        if (!view)
            continue;
        for (int row = 0; row < view->queueModel()->rowCount(); ++row) {
            auto* queue = dynamic_cast<BatchQueue*>(view->queueModel()->queueForRow(row));
            // Matching by id needs no pointer from the job. For id 7 and rows with ids 3 and 7,
            // just the second row is updated, and the same search runs in the other lists.
            if (queue && queue->id() == id)
                view->itemUpdated(queue);
        }
    }
}

BatchQueueWidget::BatchQueueWidget(QWidget* parent) : QueueWidget(parent)
{
    setObjectName(tr("Batch Output"));
    if (globals) {
        // The first batch widget creates the shared list; later ones append to it.
        if (!globals->batchQueueWidgets)
            globals->batchQueueWidgets = new QList<BatchQueueWidget*>;
        globals->batchQueueWidgets->append(this);
    }
}

BatchQueueWidget::~BatchQueueWidget()
{
    // Without this, the next broadcast would call a deleted widget. The list itself stays, even
    // when empty.
    if (globals && globals->batchQueueWidgets)
        globals->batchQueueWidgets->removeAll(this);
}

QueueTableView* BatchQueueWidget::createQueueTableView() { return new BatchQueueTableView(this); }

void BatchQueueWidget::staticQueueItems(QStringList, QList<HID> ids, BatchQueue* queue, bool interactive)
{
    BatchQueueTableView::staticQueueItems(ids, queue, interactive);
}

PrintQueueWidget::PrintQueueWidget(QWidget* parent) : QueueWidget(parent)
{
    setObjectName(tr("Printing"));
    if (globals) {
        // Print widgets keep a list of their own, which is how broadcast() tells the two kinds
        // apart.
        if (!globals->printQueueWidgets)
            globals->printQueueWidgets = new QList<PrintQueueWidget*>;
        globals->printQueueWidgets->append(this);
    }
}

PrintQueueWidget::~PrintQueueWidget()
{
    if (globals && globals->printQueueWidgets)
        globals->printQueueWidgets->removeAll(this);
}

QueueTableView* PrintQueueWidget::createQueueTableView() { return new PrintQueueTableView(this); }

void PrintQueueWidget::staticQueueItems(QStringList, QList<HID> ids, PrintQueue* queue, bool interactive)
{
    PrintQueueTableView::staticQueueItems(ids, queue, interactive);
}

BatchQueueDWidget::BatchQueueDWidget(QWidget* parent) : DWidget(parent)
{
    setObjectName(QStringLiteral("batch_output_dwidget"));
    auto* list = new BatchQueueWidget(this);
    // Called here because the widget's constructor cannot do it: the table must exist before the
    // panel takes the widget in.
    list->initialize();
    setWidget(list);
    setFrameShadow(QFrame::Sunken);
    setFrameShape(QFrame::NoFrame);
}

// The qualified call reads the panel's stored widget without calling this override again. The
// result is null if the panel holds something other than a batch list.
QWidget* BatchQueueDWidget::widget() { return qobject_cast<BatchQueueWidget*>(DWidget::widget()); }

PrintQueueDWidget::PrintQueueDWidget(QWidget* parent) : DWidget(parent)
{
    setObjectName(QStringLiteral("print_queue_dwidget"));
    auto* list = new PrintQueueWidget(this);
    list->initialize();
    setWidget(list);
    setFrameShadow(QFrame::Sunken);
    setFrameShape(QFrame::NoFrame);
}

// Null unless the panel holds a print list.
QWidget* PrintQueueDWidget::widget() { return qobject_cast<PrintQueueWidget*>(DWidget::widget()); }
