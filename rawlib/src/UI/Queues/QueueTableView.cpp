#include "QueueTableView.h"

#include "BatchQueue.h"
#include "BatchQueueCommands.h"
#include "Commander.h"
#include "FilePrintBatch.h"
#include "Globals.h"
#include "KestravonStyle.h"
#include "NewBatchSettingsDialog.h"
#include "PrintProgressDialog.h"
#include "PrintQueue.h"
#include "PrintQueueCommands.h"
#include "QueueModel.h"
#include "QueuePopupMenu.h"
#include "AssetManager.h"
#include "ContainerChildItem.h"
#include "PrintControllerAsset.h"

#include <QHeaderView>
#include <QDebug>
#include <QLineEdit>
#include <QMutexLocker>
#include <QProgressDialog>
#include <QRegExpValidator>

namespace {
template <class Q> QString freeNameAmong(const QList<Q*>* queues, const QString& base)
{
    auto taken = [queues](const QString& name) {
        if (queues)
            for (Q* q : *queues)
                if (q->name() == name)
                    return true;
        return false;
    };
    QString name = base;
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
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &QueueTableView::doSaveLastSelected);
    connect(m_model, &QueueModel::renameItem, this, &QueueTableView::doRename);
    setItemDelegate(new QueueTableViewDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
}

void QueueTableView::fill(const QList<Queue*>& queues)
{
    // The filling selects rows; the name remembered from before must survive it.
    const QString remembered = globals ? globals->settings.value(selectionKey(), QString()).toString() : QString();
    m_filling = true;
    for (Queue* q : queues)
        itemAdded(q);
    m_filling = false;
    if (m_model->queueForName(remembered)) {
        setSelectedItemName(remembered);
        scrollTo(m_model->indexForQueueName(remembered, NameColumn));
    }
}

void QueueTableView::initialize()
{
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    resizeRowsToContents();
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->hide();
    if (globals && globals->style)
        globals->style->applyTo(this);
    m_menu->initMenu();
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &QueueTableView::slotCustomContextMenuRequested);
}

void QueueTableView::slotCustomContextMenuRequested(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    // The empty-area menu comes with the organise window's menus.
    if (!index.isValid())
        return;
    m_menu->currentQueue = m_model->queueForRow(index.row());
    m_menu->updateMenu();
    m_menu->popup(viewport()->mapToGlobal(pos));
}

Queue* QueueTableView::selectedItem() const
{
    if (!selectionModel())
        return nullptr;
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
    const QModelIndex index = m_model->indexForQueueName(name, NameColumn);
    if (index.isValid() && selectionModel())
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void QueueTableView::itemAdded(Queue* queue)
{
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
    setCurrentIndex(index);
    edit(index);
}

void QueueTableView::openDialog(const QModelIndex& index)
{
    if (index.isValid())
        openDialog(m_model->queueForRow(index.row()));
}

void QueueTableView::doSaveLastSelected(const QItemSelection& selected, const QItemSelection&)
{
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
    QList<Queue*> listed;
    if (globals && globals->batchQueues)
        for (BatchQueue* q : QList<BatchQueue*>(*globals->batchQueues))
            if (!BatchQueue::isExcluded(q))
                listed << q;
    fill(listed);
}

void BatchQueueTableView::openDialog(Queue* queue)
{
    if (auto* q = dynamic_cast<BatchQueue*>(queue))
        q->runDialog();
}

void BatchQueueTableView::handleItemAdded(Queue* queue) { setSelectedItemName(queue->name()); }

void BatchQueueTableView::handleItemRemoved(Queue*)
{
    if (!selectedItem() && queueModel()->rowCount() > 0)
        selectRow(0);
}

QString BatchQueueTableView::freeName()
{
    return freeNameAmong(globals ? globals->batchQueues : nullptr, QStringLiteral("new queue"));
}

void BatchQueueTableView::doNew()
{
    auto* queue = new BatchQueue(BString(freeName()));
    NewBatchSettingsDialog dialog(globals ? globals->dialogParent() : nullptr);
    dialog.setConfig(*queue);
    if (dialog.exec() != QDialog::Accepted) {
        delete queue;
        return;
    }
    dialog.saveConfig(*queue);
    auto* command = new NewBatchQueueCommand(queue);
    command->setText(tr("New batch '%1'").arg(queue->name()));
    Commander::instance()->push(command);
}

void BatchQueueTableView::doDupe(Queue* queue)
{
    auto* q = dynamic_cast<BatchQueue*>(queue);
    if (!q)
        return;
    auto* command = new DuplicateBatchQueueCommand(BatchQueue::buildFilename(q->firstName()));
    command->setText(tr("Duplicate batch '%1'").arg(q->name()));
    Commander::instance()->push(command);
}

void BatchQueueTableView::doRename(Queue* queue, int, const QString& text)
{
    auto* q = dynamic_cast<BatchQueue*>(queue);
    if (!q)
        return;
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
    connect(this, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { QueueTableView::openDialog(index); });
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
    if (queueModel()->rowCount() == 1)
        setSelectedItemName(queue->name());
}

QString PrintQueueTableView::freeName()
{
    return freeNameAmong(globals ? globals->printQueues : nullptr, tr("new batch"));
}

void PrintQueueTableView::doNew()
{
    auto* queue = new PrintQueue(BString(freeName()));
    queue->setName(BString(queue->name()));
    auto* command = new NewPrintQueueCommand(queue);
    command->setText(tr("New batch '%1'").arg(queue->name()));
    Commander::instance()->push(command);
    queue->changeFormat(PrintQueue::Contact);
    queue->dialog()->show();
}

void PrintQueueTableView::staticQueueItems(QList<HID> ids, PrintQueue* queue, bool interactive)
{
    if (!queue)
        return;
    if (!queue->printer)
        queue->rebuildPrinter(true);
    int batch;
    {
        QMutexLocker lock(&queue->mutex);
        batch = queue->dropCounter++;
    }
    if (queue->totalCount() == 0)
        queue->singleRun = !queue->continuousPrinting();
    QProgressDialog* progress = nullptr;
    if (interactive) {
        progress = new QProgressDialog(tr("Preparing images..."), tr("Cancel"), 0, ids.size(),
                                       globals ? globals->dialogParent() : nullptr);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(2000);
    }
    int queued = 0;
    for (const HID& id : ids) {
        ContainerChildItem row;
        row.hid = id;
        // The lookup answers true for a row that is not there too: only a filled row counts.
        if (!AssetManager::instance() || !AssetManager::instance()->containerTable.getItemByHid(row) || row.id.isNull()) {
            qDebug().noquote() << "Could not add hid to printqueue: " << id.db << id.hid;
            continue;
        }
        auto* item = new PrintItem;
        item->name = row.name;
        item->versionId = row.childID;
        item->hid = id;
        item->clearedToPrint = false;
        item->batchNumber = batch;
        queue->queueItem(item);
        ++queued;
        if (progress) {
            if (queued % 10 == 1)
                progress->setValue(queued);
            if (progress->wasCanceled())
                break;
        }
    }
    queue->updateDialog();
    if (interactive) {
        if (progress)
            progress->setValue(ids.size());
        if (queued > 0)
            Commander::instance()->showMessage(tr("%1 versions sent to %2 print batch").arg(queued).arg(queue->name()), 2.0, false);
    }
    queue->checkShowPrintDialog();
    wakePrintController();
    delete progress;
}

void PrintQueueTableView::doDupe(Queue* queue)
{
    auto* q = dynamic_cast<PrintQueue*>(queue);
    if (!q)
        return;
    auto* command = new DuplicatePrintQueueCommand(PrintQueue::buildFilename(q->names().value(0, q->name())));
    command->setText(tr("Duplicate batch '%1'").arg(q->name()));
    Commander::instance()->push(command);
}

void PrintQueueTableView::doRename(Queue* queue, int, const QString& text)
{
    auto* q = dynamic_cast<PrintQueue*>(queue);
    if (!q)
        return;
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
    QWidget* editor = QItemEditorFactory::defaultFactory()->createEditor(userType, parent);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setValidator(new QRegExpValidator(
            QRegExp(QStringLiteral("^[\\w\\.\\-]+[\\w\\s\\.\\-]*$"), Qt::CaseInsensitive, QRegExp::RegExp), line));
    return editor;
}

QueueTableViewDelegate::QueueTableViewDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_factory(new QueueTableViewEditorFactory)
{
    setItemEditorFactory(m_factory);
}

QueueTableViewDelegate::~QueueTableViewDelegate() { delete m_factory; }

QSize QueueTableViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid())
        return QSize(-1, -1);
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), option.fontMetrics.lineSpacing());
}
