/*
 * Shows queues as table rows and turns clicks, menu requests, renames and thumbnail drops into
 * calls on the queues or commands pushed to the Commander. The shared base holds the model, the
 * selection and the drag handling, and leaves what differs to virtual hooks that the batch and
 * print tables fill in. Each of those two collects its queues from the globals in its constructor
 * and passes them to fill(); initialize() must then run before the context menus work. A drop
 * passes through dropEvent(), dropped(), droppedIds() and queueItems() to the static send method
 * of its kind. Selection changes are written to the settings, except while the table is being
 * filled.
 */
#include "UI/Queues/QueueTableView.h"

#include "Batch/BatchQueue.h"
#include "Batch/BatchQueueCommands.h"
#include "Commands/Commander.h"
#include "Print/FilePrintBatch.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Queues/NewBatchSettingsDialog.h"
#include "UI/Queues/PrintProgressDialog.h"
#include "Print/PrintQueue.h"
#include "Print/PrintQueueCommands.h"
#include "UI/Queues/QueueModel.h"
#include "UI/Queues/QueuePopupMenu.h"
#include "UI/Queues/QueueWindowLinks.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Browser/SelectionList.h"
#include "Asset/AssetManager.h"
#include "Catalogue/ContainerChildItem.h"
#include "Batch/PrintControllerAsset.h"
#include "UI/Organize/UberWindow.h"
#include "lmv/BoundedSetting.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QDebug>
#include <QLineEdit>
#include <QMutexLocker>
#include <QProgressDialog>
#include <QRegExpValidator>

namespace {
// Tries the plain base first, then numbered names until one is free. With "new queue" and "new
// queue_1" taken, it returns "new queue_2".
template <class Q> QString freeNameAmong(const QList<Q*>* queues, const QString& base)
{
    auto taken = [queues](const QString& name) {
        // A null list counts as having no names, so the base comes back unchanged.
        if (queues)
            for (Q* q : *queues)
                if (q->name() == name)
                    return true;
        return false;
    };
    QString name = base;
    // The number is added to the base, not to the last attempt, so suffixes don't pile up as
    // "_1_2". The comparison is case-sensitive.
    for (int n = 1; taken(name); ++n)
        name = base + QStringLiteral("_") + QString::number(n);
    return name;
}
} // namespace

// ---- the shared table ----

QueueTableView::QueueTableView(QWidget* parent)
    : QTableView(parent), m_menu(new QueuePopupMenu(this, nullptr)), m_model(new QueueModel(this))
{
    setObjectName(QStringLiteral("queue_table_view"));
    setModel(m_model);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Sunken);
    // Must come after setModel(), which gives the view a new selection model; before it there is
    // none to connect to.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &QueueTableView::doSaveLastSelected);
    // doRename() is virtual, so this one connection reaches the batch or print version.
    connect(m_model, &QueueModel::renameItem, this, &QueueTableView::doRename);
    // A view does not take ownership of its delegate; the parent given here is what deletes it.
    setItemDelegate(new QueueTableViewDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Editing starts on a click on an already selected row or with the platform's edit key. A
    // double click is left free for the activated signal, which each kind connects to its own
    // action.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
}

// Called from the derived constructors, not from the base one, because it reaches selectionKey()
// and handleItemAdded(), which are pure virtual here.
void QueueTableView::fill(const QList<Queue*>& queues)
{
    // The filling selects rows; the name remembered from before must survive it.
    const QString remembered = globals ? lmv::readText(globals->settings, selectionKey()) : QString();
    // While this is set, doSaveLastSelected() returns at once, so the rows that handleItemAdded()
    // selects are not saved.
    m_filling = true;
    for (Queue* q : queues)
        itemAdded(q);
    m_filling = false;
    // If the remembered queue is gone, the selection stays where the hooks left it: on the queue
    // added last for batches, on the first one added for prints.
    if (m_model->queueForName(remembered)) {
        setSelectedItemName(remembered);
        scrollTo(m_model->indexForQueueName(remembered, NameColumn));
    }
}

// Second half of the setup, run by QueueWidget::initialize() once the table exists.
void QueueTableView::initialize()
{
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
    // Column 0, the hot key, is as wide as its content; the name column, being last, stretches
    // over the rest.
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    resizeRowsToContents();
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->hide();
    if (globals && globals->style)
        globals->style->applyTo(this);
    m_menu->initMenu();
    // Null until this point, which is why popupMenu() tests it. The window is looked up once,
    // here, so a main window set later does not reach this menu.
    m_uberMenu = new QueueUberPopupMenu(QueueWindowLinks::mainOrganizeWindow(), this);
    // With this policy Qt emits customContextMenuRequested instead of calling the view's own
    // context menu handler.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &QueueTableView::slotCustomContextMenuRequested);
}

void QueueTableView::slotCustomContextMenuRequested(const QPoint& pos)
{
    // For scroll areas Qt gives this position in viewport coordinates, as indexAt() expects, so
    // the viewport must also do the mapping to global ones.
    const QModelIndex index = indexAt(pos);
    popupMenu(index.isValid() ? m_model->queueForRow(index.row()) : nullptr, viewport()->mapToGlobal(pos));
}

void QueueTableView::popupMenu(Queue* queue, const QPoint& global)
{
    if (queue) {
        m_menu->currentQueue = queue;
        m_menu->updateMenu();
        m_menu->popup(global);
    } else if (m_uberMenu) {
        m_uberMenu->updateMenu();
        m_uberMenu->popup(global);
    }
}

// ---- drops of thumbnail selections ----

void QueueTableView::dragEnterEvent(QDragEnterEvent* e)
{
    // The cast succeeds just for a mime object made inside this program; a drag from another
    // application arrives as a different class and is ignored.
    if (qobject_cast<const SelectionMime*>(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
    setFocus(Qt::OtherFocusReason);
    // Kept because dragMoveEvent() moves the selection along with the cursor; dragLeaveEvent()
    // uses it to put the old selection back.
    m_dragQueue = selectedItem();
}

void QueueTableView::dragMoveEvent(QDragMoveEvent* e)
{
    if (!qobject_cast<const SelectionMime*>(e->mimeData()))
        return;
    e->acceptProposedAction();
    // Over empty space the last hovered row stays selected. Each change also runs through
    // doSaveLastSelected(), so the stored name follows the hovering and returns to the old one
    // when dragLeaveEvent() restores the selection.
    const QModelIndex index = indexAt(e->pos());
    // The row under the cursor shows where the drop goes.
    if (index.isValid())
        setSelectedItemName(m_model->queueForRow(index.row())->name());
}

void QueueTableView::dragLeaveEvent(QDragLeaveEvent*)
{
    if (m_dragQueue)
        setSelectedItemName(m_dragQueue->name());
    clearFocus();
    m_dragQueue = nullptr;
}

void QueueTableView::dropEvent(QDropEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    // A drop below the last row does nothing: the fallbacks of targetQueue() are not tried without
    // a row.
    if (index.isValid())
        dropped(m_model->queueForRow(index.row()), event);
}

QList<HID> QueueTableView::droppedIds(QDropEvent* event)
{
    QList<HID> ids;
    const auto* selection = qobject_cast<const SelectionMime*>(event->mimeData());
    if (!selection)
        return ids;
    // An id needs both its parts. Of the pairs db 1 hid 42, db 0 hid 42 and db 1 hid 0, just the
    // first is kept.
    for (const SelectionRecord& record : selection->list().selectedRecords())
        if (record.hid.db != 0 && record.hid.hid != 0)
            ids << record.hid;
    return ids;
}

// The callers cast the result to their own queue kind and show a message if that gives null.
Queue* QueueTableView::targetQueue(Queue* queue) const
{
    if (queue)
        return queue;
    if (Queue* selected = m_model->queueForName(selectedItemName()))
        return selected;
    return m_model->rowCount() > 0 ? m_model->queueForRow(0) : nullptr;
}

Queue* QueueTableView::selectedItem() const
{
    if (!selectionModel())
        return nullptr;
    // selectedRows() reports a row just when all its columns are selected; the SelectRows
    // behaviour and the Rows flag in setSelectedItemName() see to that.
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    return rows.isEmpty() ? nullptr : m_model->queueForRow(rows.first().row());
}

QString QueueTableView::selectedItemName() const
{
    Queue* q = selectedItem();
    return q ? q->name() : QString();
}

void QueueTableView::setSelectedItemName(const QString& name)
{
    // An unknown name gives an invalid index and leaves the selection as it was.
    const QModelIndex index = m_model->indexForQueueName(name, NameColumn);
    // Replaces the whole selection by one row, but does not move the current index; startRename()
    // sets that itself.
    if (index.isValid() && selectionModel())
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void QueueTableView::itemAdded(Queue* queue)
{
    // The model comes first, because the hook finds the new row through it. Row heights are set
    // last, when the row exists.
    m_model->itemAdded(queue);
    handleItemAdded(queue);
    resizeRowsToContents();
}

void QueueTableView::itemUpdated(Queue* queue)
{
    m_model->itemUpdated(queue);
    handleItemUpdated(queue);
    resizeRowsToContents();
}

void QueueTableView::itemRemoved(Queue* queue)
{
    // The row must be gone before the hook runs, since the hook checks whether a selection is left
    // and may select row 0.
    m_model->itemRemoved(queue);
    handleItemRemoved(queue);
}

void QueueTableView::startRename(Queue* queue, Columns column)
{
    if (!queue)
        return;
    const QModelIndex index = m_model->indexForQueueName(queue->name(), column);
    if (!index.isValid())
        return;
    // The row is made current before its editor opens. The new name comes back through the model's
    // renameItem signal to doRename().
    setCurrentIndex(index);
    edit(index);
}

void QueueTableView::openDialog(const QModelIndex& index)
{
    // Turns the index into a queue and hands over to the virtual overload for the kind; an invalid
    // index is dropped.
    if (index.isValid())
        openDialog(m_model->queueForRow(index.row()));
}

void QueueTableView::doSaveLastSelected(const QItemSelection& selected, const QItemSelection&)
{
    // An empty selection is not stored, so clearing the selection or emptying the table keeps the
    // last name in the settings.
    if (m_filling || selected.isEmpty() || !globals)
        return;
    const QModelIndex first = selected.indexes().value(0);
    if (!first.isValid())
        return;
    if (Queue* q = m_model->queueForRow(first.row()))
        globals->settings.setValue(selectionKey(), q->name());
}

// ---- batch queues ----

BatchQueueTableView::BatchQueueTableView(QWidget* parent) : QueueTableView(parent)
{
    setObjectName(QStringLiteral("batch_queue_table_view"));
    setAcceptDrops(true);
    // Activating a batch row sends the selected files to it, while a print row opens its dialog.
    connect(this, &QAbstractItemView::activated, this, &BatchQueueTableView::doSendToBatch);
    QList<Queue*> listed;
    if (globals && globals->batchQueues)
        for (BatchQueue* q : QList<BatchQueue*>(*globals->batchQueues))
            if (!BatchQueue::isExcluded(q))
                listed << q;
    // The object is already a BatchQueueTableView here, so the virtual calls inside fill() reach
    // this class's overrides.
    fill(listed);
}

void BatchQueueTableView::openDialog(Queue* queue)
{
    if (auto* q = dynamic_cast<BatchQueue*>(queue))
        q->runDialog();
}

// A new batch is selected at once and, outside fill(), also becomes the remembered one.
void BatchQueueTableView::handleItemAdded(Queue* queue) { setSelectedItemName(queue->name()); }

void BatchQueueTableView::handleItemRemoved(Queue*)
{
    // Steps in just when the removal left nothing selected; another selected queue stays selected.
    if (!selectedItem() && queueModel()->rowCount() > 0)
        selectRow(0);
}

void BatchQueueTableView::dropped(Queue* queue, QDropEvent* event)
{
    const QList<HID> ids = droppedIds(event);
    // No ids means foreign data or incomplete records; the drop then ends without a message.
    if (!ids.isEmpty())
        queueItems(ids, dynamic_cast<BatchQueue*>(queue));
}

void BatchQueueTableView::queueItems(QList<HID> ids, BatchQueue* queue)
{
    // The parameter may be null, in which case the selected or first row is used; the cast also
    // turns a null target into the message below.
    auto* q = dynamic_cast<BatchQueue*>(targetQueue(queue));
    if (!q) {
        QMessageBox::information(globals ? globals->dialogParent() : nullptr, globals ? globals->dialogTitle() : QString(),
                                 tr("There are no batches in the job list."), tr("OK"));
        return;
    }
    staticQueueItems(ids, q, true);
}

void BatchQueueTableView::doSendToBatch(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    auto* q = dynamic_cast<BatchQueue*>(queueModel()->queueForRow(index.row()));
    if (!q)
        return;
    CWarningDialog ask(tr("Export selected files with this batch export preset?"), QStringLiteral("AskBatchOrNot"),
                       globals ? globals->dialogParent() : nullptr, QString(), tr("Export"), tr("Cancel"));
    if (!ask.runWarning())
        return;
    // Without a top window the confirmed export ends here, as there is no selection to take files
    // from.
    if (UberWindow* top = QueueWindowLinks::topWindow())
        QueueWindowLinks::batchSelected(top, q);
}

void BatchQueueTableView::openMenu(Queue* queue, const QPoint& pos) { popupMenu(queue, pos); }

QString BatchQueueTableView::freeName()
{
    // This base name is not translated, unlike the one for print queues.
    return freeNameAmong(globals ? globals->batchQueues : nullptr, QStringLiteral("new queue"));
}

void BatchQueueTableView::doNew()
{
    // The queue exists before the dialog so that its settings can be shown. It belongs to this
    // method until the command gets it, hence the delete on cancel.
    auto* queue = new BatchQueue(BString(freeName()));
    NewBatchSettingsDialog dialog(globals ? globals->dialogParent() : nullptr);
    dialog.setConfig(*queue);
    if (dialog.exec() != QDialog::Accepted) {
        delete queue;
        return;
    }
    // The accepted settings go into the queue before the command is made with it.
    dialog.saveConfig(*queue);
    auto* command = new NewBatchQueueCommand(queue);
    // Read once the command has made the name unique.
    command->setText(tr("New batch '%1'").arg(queue->name()));
    Commander::instance()->push(command);
}

void BatchQueueTableView::doDupe(Queue* queue)
{
    auto* q = dynamic_cast<BatchQueue*>(queue);
    if (!q)
        return;
    // The command is given a file name built from firstName(), not the queue itself; the text
    // shown to the user takes name().
    auto* command = new DuplicateBatchQueueCommand(BatchQueue::buildFilename(q->firstName()));
    command->setText(tr("Duplicate batch '%1'").arg(q->name()));
    Commander::instance()->push(command);
}

void BatchQueueTableView::doRename(Queue* queue, int, const QString& text)
{
    auto* q = dynamic_cast<BatchQueue*>(queue);
    if (!q)
        return;
    // An empty name makes no command, so nothing is added to the undo history; the row is just
    // refreshed with the name the queue still has.
    if (text.isEmpty()) {
        itemUpdated(q);
        return;
    }
    // The command may rename as it is made: the text takes the name from before.
    const QString before = q->name();
    auto* command = new RenameBatchQueueCommand(q, text);
    command->setText(tr("Rename batch '%1'").arg(before));
    Commander::instance()->push(command);
}

// ---- print queues ----

PrintQueueTableView::PrintQueueTableView(QWidget* parent) : QueueTableView(parent)
{
    setAcceptDrops(true);
    // The openDialog(Queue*) declared in this class hides the base overload that takes an index,
    // so the call names the base. That overload then calls back into this class's version.
    connect(this, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { QueueTableView::openDialog(index); });
    // Print queues of the FilePrintBatch kind are left out of the table.
    QList<Queue*> listed;
    if (globals && globals->printQueues)
        for (PrintQueue* q : QList<PrintQueue*>(*globals->printQueues))
            if (!dynamic_cast<FilePrintBatch*>(q))
                listed << q;
    fill(listed);
}

void PrintQueueTableView::openDialog(Queue* queue)
{
    if (auto* q = dynamic_cast<PrintQueue*>(queue))
        q->dialog()->show();
}

void PrintQueueTableView::handleItemAdded(Queue*)
{
    // Just the first queue is selected on arrival; later ones leave the user's selection alone,
    // unlike in the batch table.
    if (queueModel()->rowCount() == 1)
        selectRow(0);
}

void PrintQueueTableView::handleItemRemoved(Queue*)
{
    if (!selectedItem() && queueModel()->rowCount() > 0)
        selectRow(0);
}

void PrintQueueTableView::handleItemUpdated(Queue* queue)
{
    // A lone queue is selected again after an update, looked up by the name it has now.
    if (queueModel()->rowCount() == 1)
        setSelectedItemName(queue->name());
}

void PrintQueueTableView::dropped(Queue* queue, QDropEvent* event)
{
    const QList<HID> ids = droppedIds(event);
    if (!ids.isEmpty())
        queueItems(ids, dynamic_cast<PrintQueue*>(queue));
}

void PrintQueueTableView::queueItems(QList<HID> ids, PrintQueue* queue)
{
    auto* q = dynamic_cast<PrintQueue*>(targetQueue(queue));
    if (!q) {
        QMessageBox::information(globals ? globals->dialogParent() : nullptr, globals ? globals->dialogTitle() : QString(),
                                 tr("There are no print batches."), tr("OK"));
        return;
    }
    staticQueueItems(ids, q, true);
}

void PrintQueueTableView::openMenu(Queue* queue, const QPoint& pos) { popupMenu(queue, pos); }

QString PrintQueueTableView::freeName()
{
    // The base is translated, so the default name depends on the interface language.
    return freeNameAmong(globals ? globals->printQueues : nullptr, tr("new batch"));
}

void PrintQueueTableView::doNew()
{
    auto* queue = new PrintQueue(BString(freeName()));
    queue->setName(BString(queue->name()));
    // Nothing can be cancelled here: the queue goes to its command first, and its format and
    // dialog follow after the push.
    auto* command = new NewPrintQueueCommand(queue);
    command->setText(tr("New batch '%1'").arg(queue->name()));
    Commander::instance()->push(command);
    queue->changeFormat(PrintQueue::Contact);
    queue->dialog()->show();
}

void PrintQueueTableView::doDupe(Queue* queue)
{
    auto* q = dynamic_cast<PrintQueue*>(queue);
    if (!q)
        return;
    // Takes the first entry of names(), or name() when that list is empty.
    auto* command = new DuplicatePrintQueueCommand(PrintQueue::buildFilename(q->names().value(0, q->name())));
    command->setText(tr("Duplicate batch '%1'").arg(q->name()));
    Commander::instance()->push(command);
}

void PrintQueueTableView::doRename(Queue* queue, int, const QString& text)
{
    auto* q = dynamic_cast<PrintQueue*>(queue);
    if (!q)
        return;
    // As with batches, an empty name just refreshes the row.
    if (text.isEmpty()) {
        itemUpdated(q);
        return;
    }
    // The command may rename as it is made: the text takes the name from before.
    const QString before = q->name();
    auto* command = new RenamePrintQueueCommand(q, text);
    command->setText(tr("Rename batch '%1'").arg(before));
    Commander::instance()->push(command);
}

// ---- editing a name ----

QWidget* QueueTableViewEditorFactory::createEditor(int userType, QWidget* parent) const
{
    // The default factory picks the widget for the value type; just line edits get the
    // restriction, other editors pass through unchanged.
    QWidget* editor = QItemEditorFactory::defaultFactory()->createEditor(userType, parent);
    // The first character must be a word character, dot or hyphen; later ones may also be spaces.
    // "proof 2" is accepted, " proof" and "a/b" cannot be typed. The line edit is the validator's
    // parent and deletes it.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setValidator(new QRegExpValidator(
            QRegExp(QStringLiteral("^[\\w\\.\\-]+[\\w\\s\\.\\-]*$"), Qt::CaseInsensitive, QRegExp::RegExp), line));
    return editor;
}

QueueTableViewDelegate::QueueTableViewDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_factory(new QueueTableViewEditorFactory)
{
    // The delegate uses the factory without owning it, so the destructor has to delete it.
    setItemEditorFactory(m_factory);
}

QueueTableViewDelegate::~QueueTableViewDelegate() { delete m_factory; }

QSize QueueTableViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid())
        return QSize(-1, -1);
    // Keeps the usual width, which sizes the hot key column, but takes one text line as the
    // height: a line spacing of 16 gives a hint of 16, whatever the style would add.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), option.fontMetrics.lineSpacing());
}
