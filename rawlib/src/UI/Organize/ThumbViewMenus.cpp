// The version entries of a thumbnail's context menu, sending the selection to batch and print
// queues, and opening or closing one stack.
#include "Asset/AssetManager.h"
#include "Batch/BatchQueue.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Commands/Commander.h"
#include "DbManager/Database.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/ExternalEditor/ExternalEditorActions.h"
#include "Print/FilePrintBatch.h"
#include "Globals/Globals.h"
#include "ExternalEditor/HdrEditor.h"
#include "Print/PrintQueue.h"
#include "UI/Organize/ThumbView.h"
#include "Commands/ToggleStackCommand.h"
#include "UI/Organize/UberWindow.h"
#include "UI/Organize/TopWindowServices.h"

#include <QActionGroup>
#include <QMenu>

namespace {
// Fills a context menu from the main window's action groups and the current queues, then turns a
// chosen queue entry back into a queue. The entries carry a queue's name and no pointer, so both
// send slots walk the queue list again and hand the match to the top organize window. Stack
// toggling takes a separate path, through a database lookup and a command given to the Commander.
void addGroup(QMenu& menu, const QString& title, int group)
{
    QMenu* sub = menu.addMenu(title);
    if (globals && globals->mainWindow)
        if (QActionGroup* g = globals->mainWindow->group(group))
            sub->addActions(g->actions());
}

// Follows the chain from version to image master to reader asset, waiting on each link before
// asking it for the next. A link that can't be found gives true, as does an empty selection; two
// or more records give false before any asset is fetched.
bool singleRawEnabled(const SelectionList& selection)
{
    const QList<SelectionRecord>& records = selection.selectedRecords();
    if (records.isEmpty())
        return true;
    if (records.size() != 1)
        return false;
    AutoUser user;
    AssetPtr<VersionAsset> version(AssetManager::instance()->getAsset(records.first().id, "", false));
    if (version.isNull())
        return true;
    version->waitBlock(user);
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    if (master.isNull())
        return true;
    master->waitBlock(user);
    AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
    if (reader.isNull())
        return true;
    reader->waitBlock(user);
    // The lock spans both the null test and the format call, so the pointer tested is the one then
    // used. A format of 1 passes and 2 does not.
    QMutexLocker lock(&reader->readerLock);
    return !reader->reader || int(reader->reader->dataFormat()) <= 1;
}

bool listedBatch(BatchQueue* q) { return !BatchQueue::isExcluded(q); }
bool listedPrint(PrintQueue* q) { return !dynamic_cast<FilePrintBatch*>(q); }
} // namespace

void ThumbView::setupVItemMenu(QMenu& menu)
{
    menu.addAction(ExternalEditorActions::action());
    QMenu* hdr = menu.addMenu(tr("Edit with Kestravon HDR"));
    if (globals && globals->mainWindow)
        if (QActionGroup* g = globals->mainWindow->group(0)) {
            // QMenu does not take ownership of added actions: these are the main window's own, so
            // the enabling below shows wherever else they appear.
            hdr->addActions(g->actions());
            if (HdrEditor::isRunning()) {
                g->setEnabled(false);
            } else {
                g->setEnabled(true);
                // The group is switched on first and this action then gets its own answer from the
                // selection.
                if (QAction* single = globals->mainWindow->action(50))
                    single->setEnabled(singleRawEnabled(m_selection));
            }
        }
    addGroup(menu, tr("Settings"), 1);
    addGroup(menu, tr("Version"), 3);
    addGroup(menu, tr("Stacking"), 2);
    addGroup(menu, tr("XMP"), 23);
    menu.addSeparator();
    m_sendToBatchMenu = menu.addMenu(tr("Send selected files to batch"));
    connect(m_sendToBatchMenu, SIGNAL(triggered(QAction*)), this, SLOT(doSendToBatch(QAction*)));
    if (globals && globals->batchQueues)
        for (BatchQueue* q : globals->batchQueueList())
            if (listedBatch(q) && q->importJobId.isNull()) {
                QAction* entry = m_sendToBatchMenu->addAction(QString());
                // The icon text is set explicitly because the slots compare it with the queue's
                // name. Left unset, Qt would derive it from the text and strip ampersands, so a
                // queue named "A&B" would come back as "AB" and match nothing.
                entry->setIconText(q->name());
                entry->setText(q->name());
                entry->setShortcut(q->hotkey);
            }
    m_sendToPrintMenu = menu.addMenu(tr("Send selected files to print"));
    connect(m_sendToPrintMenu, SIGNAL(triggered(QAction*)), this, SLOT(doSendToPrint(QAction*)));
    if (globals && globals->printQueues)
        for (PrintQueue* q : globals->printQueueList())
            if (listedPrint(q)) {
                QAction* entry = m_sendToPrintMenu->addAction(QString());
                entry->setIconText(q->name());
                entry->setText(q->name());
                entry->setShortcut(q->hotkey);
            }
}

void ThumbView::doSendToBatch(QAction* act)
{
    if (!act || !globals || !globals->batchQueues)
        return;
    // The list is read afresh, so a queue removed after the menu was built is not found and the
    // call ends without effect.
    for (BatchQueue* q : globals->batchQueueList())
        if (listedBatch(q) && q->name() == act->iconText()) {
            if (auto* top = topOrganizeWindow())
                top->batchSelected(q);
            return;
        }
}

void ThumbView::doSendToPrint(QAction* act)
{
    if (!act || !globals || !globals->printQueues)
        return;
    for (PrintQueue* q : globals->printQueueList())
        if (listedPrint(q) && q->name() == act->iconText()) {
            if (auto* top = topOrganizeWindow())
                top->printSelected(q);
            return;
        }
}

void ThumbView::toggleStack(DbID stack)
{
    // The command's record needs the container's hid, which the stack's id alone does not give. A
    // failed query or a missing row returns before any command exists. The inner block destroys
    // the query before the command is built and pushed.
    quint64 hid = 0;
    {
        BSqlQuery query(DbIndex(stack.db), false);
        query.prepare(QStringLiteral("select hid from Container where id = ?"));
        query.addBindValue(qulonglong(stack.id));
        if (!query.exec() || !query.next())
            return;
        hid = query.value(0).toULongLong();
    }
    SelectionList list;
    list.beginChange();
    // The record describes the stack itself: its container's hid, the stack as parent, and an
    // empty version id.
    list.addItem(SelectionRecord(HID(stack.db, hid), stack, DbID()));
    list.endChange();
    auto* command = new ToggleStackCommand(list);
    command->setText(QStringLiteral("Toggle stacks"));
    command->finalize();
    Commander::instance()->push(command);
}
