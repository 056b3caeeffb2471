/*
 * Builds the right-click menu of a queue row and carries out its entries. initMenu creates the
 * actions once and files them under string keys; updateMenu then sets their state and text for
 * currentQueue, and each slot acts on that same pointer after checking it for null. The view's
 * type decides between batch and print entries, while a dynamic_cast in the slots confirms the
 * queue's real class. A job name or destination set here is kept on the batch queue, where a later
 * send finds it and skips its own prompt.
 */
#include "UI/Queues/QueuePopupMenu.h"

#include "Batch/BatchQueue.h"
#include "Batch/BatchQueueCommands.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Queues/JobNamePrompt.h"
#include "Print/PrintQueue.h"
#include "Print/PrintQueueCommands.h"
#include "UI/Queues/QueueTableView.h"
#include "UI/Queues/QueueWindowLinks.h"
#include "Rename/Rename.h"
#include "UI/Organize/UberWindow.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>

// A parent that is not a QueueTableView leaves m_view null; isBatch() is then false and the
// entries that need the view do nothing.
QueuePopupMenu::QueuePopupMenu(QWidget* parent, const char* title)
    : QMenu(QString::fromUtf8(title ? title : ""), parent), m_view(qobject_cast<QueueTableView*>(parent))
{
}

bool QueuePopupMenu::isBatch() const { return m_view && m_view->type() == 1; }

// The slot comes as a SLOT() string that Qt resolves at run time, so it has to name a declared
// slot of this class exactly; a misspelt one compiles and only logs a warning. The key is what
// action() looks up later.
QAction* QueuePopupMenu::add(QMenu* menu, const QString& key, const QString& text, const char* slot)
{
    QAction* a = menu->addAction(text);
    connect(a, SIGNAL(triggered()), this, slot);
    m_actions.insert(key, a);
    return a;
}

void QueuePopupMenu::initMenu()
{
    add(this, QStringLiteral("Settings"), tr("Settings..."), SLOT(doShow()))->setStatusTip(tr("Change the batch settings"));
    QAction* folder = add(this, QStringLiteral("ProcessFolder"), tr("Process a folder (include subfolders)..."),
                          SLOT(doFolder()));
    folder->setStatusTip(tr("Send every item in a folder and all its subfolders to this batch."));
    // The action carries the subfolder choice as its data: true includes subfolders. updateMenu
    // rewrites it and doFolder reads it back.
    folder->setData(true);
    QAction* start = add(this, QStringLiteral("Start"), tr("Start"), SLOT(doStart()));
    // The two submenus exist for batch queues only, so their pointers stay null in a print menu.
    if (isBatch()) {
        start->setText(tr("Run"));
        m_jobMenu = addMenu(tr("Job Name"));
        add(m_jobMenu, QStringLiteral("JobSet"), tr("Set..."), SLOT(doSetJob()))
            ->setStatusTip(tr("Set the job name for this queue"));
        add(m_jobMenu, QStringLiteral("JobClear"), tr("Clear"), SLOT(doClearJob()))
            ->setStatusTip(tr("Clear the job name so that you will be prompted for it again."));
        m_dstMenu = addMenu(tr("Destination Folder"));
        add(m_dstMenu, QStringLiteral("DestSet"), tr("Set..."), SLOT(doSetDir()))
            ->setToolTip(tr("Set the destination folder for this queue."));
        add(m_dstMenu, QStringLiteral("DestClear"), tr("Clear"), SLOT(doClearDir()))
            ->setStatusTip(tr("Clear the destination so that you will be prompted for it again."));
    }
    addSeparator();
    QAction* added = addAction(tr("New..."));
    if (m_view)
        connect(added, &QAction::triggered, m_view, &QueueTableView::doNew);
    // This entry goes straight to the view and so bypasses add(); it is registered by hand to be
    // found by key. It is not among the keys that updateMenu disables, because a new queue needs
    // no current one.
    m_actions.insert(QStringLiteral("NewQueue"), added);
    add(this, QStringLiteral("DupQueue"), tr("Duplicate"), SLOT(doDupe()));
    add(this, QStringLiteral("DelQueue"), tr("Delete"), SLOT(doDelete()));
    add(this, QStringLiteral("RenQueue"), tr("Rename"), SLOT(doRename()));
    add(this, QStringLiteral("Hotkey"), tr("Set shortcut..."), SLOT(doHotKey()));
}

// Needs initMenu to have run: further down the Start and ProcessFolder actions are used without a
// null check.
void QueuePopupMenu::updateMenu()
{
    const bool any = currentQueue != nullptr;
    // These keys must match the ones given in initMenu; an unknown key is skipped silently and its
    // entry would stay enabled without a queue.
    for (const char* key : {"Settings", "RenQueue", "DelQueue", "DupQueue", "Hotkey", "ProcessFolder", "Start"})
        if (QAction* a = action(QLatin1String(key)))
            a->setEnabled(any);
    if (isBatch() && m_jobMenu && m_dstMenu) {
        m_jobMenu->setEnabled(any);
        m_dstMenu->setEnabled(any);
        // A submenu is of use only if the queue would ask for that value on a run, so the queue's
        // own needs override the general state set above.
        if (auto* b = dynamic_cast<BatchQueue*>(currentQueue)) {
            m_dstMenu->setEnabled(b->needsDstDir());
            m_jobMenu->setEnabled(b->needsJobName());
        }
    }
    if (!any)
        return;
    if (!isBatch()) {
        if (auto* p = dynamic_cast<PrintQueue*>(currentQueue)) {
            if (p->paused)
                action(QStringLiteral("Start"))->setText(tr("Print"));
            // Replaces the state set in the loop above: a print queue can be started only if it
            // has a printer, is paused and reports itself runnable.
            action(QStringLiteral("Start"))->setEnabled(p->printer && p->paused && p->isRunnable());
        }
    }
    QAction* folder = action(QStringLiteral("ProcessFolder"));
    // Shift is read during this call, not when the entry is clicked. With Shift held the data
    // becomes false, and doFolder later passes flags 0 instead of 1.
    const bool noSubfolders = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    folder->setText(noSubfolders ? tr("Process a folder (no subfolders)...") : tr("Process a folder (include subfolders)..."));
    folder->setData(!noSubfolders);
}

void QueuePopupMenu::doShow()
{
    if (currentQueue && m_view)
        m_view->openDialog(currentQueue);
}

void QueuePopupMenu::doBatchSettings() { doShow(); }

void QueuePopupMenu::doStart()
{
    if (!currentQueue)
        return;
    // A batch run takes the selection of the top window; without such a window, or if the queue is
    // no BatchQueue, nothing happens.
    if (isBatch()) {
        auto* b = dynamic_cast<BatchQueue*>(currentQueue);
        if (UberWindow* top = QueueWindowLinks::topWindow())
            if (b)
                QueueWindowLinks::batchSelected(top, b);
        return;
    }
    auto* p = dynamic_cast<PrintQueue*>(currentQueue);
    if (!p || !p->paused)
        return;
    action(QStringLiteral("Start"))->setText(tr("Print"));
    // Printing goes on only if the dialog call returns true; otherwise the queue is left as the
    // dialog left it.
    if (p->showPrintDialog(true)) {
        p->hitPrintButton();
        p->doPause();
    }
}

void QueuePopupMenu::doClear()
{
    if (auto* b = dynamic_cast<BatchQueue*>(currentQueue))
        b->doCancel();
    else if (auto* p = dynamic_cast<PrintQueue*>(currentQueue))
        p->doCancel();
}

// Works without globals too: the box then has no parent and an empty title.
void QueuePopupMenu::inform(const QString& text)
{
    QMessageBox::information(globals ? globals->dialogParent() : nullptr, globals ? globals->dialogTitle() : QString(),
                             text, tr("OK"));
}

void QueuePopupMenu::doDelete()
{
    if (!currentQueue)
        return;
    auto* b = dynamic_cast<BatchQueue*>(currentQueue);
    auto* p = dynamic_cast<PrintQueue*>(currentQueue);
    // The two counts cover different items, so both must be zero: 0 in totalCount() with 2 active
    // still blocks the delete.
    if (b && b->activeCount() + b->totalCount() != 0) {
        inform(tr("The batch could not be deleted because it contains items."));
        return;
    }
    if (p && p->totalCount() != 0) {
        inform(tr("The print batch could not be deleted because it contains items."));
        return;
    }
    if (!b && !p)
        return;
    QMessageBox ask(QMessageBox::Question, tr("Confirm delete"),
                    b ? tr("Are you sure you want to delete this batch?") : tr("Are you sure you want to delete this print batch?"),
                    QMessageBox::Ok | QMessageBox::Cancel, globals ? globals->dialogParent() : nullptr);
    // Cancel is the default button, so pressing Enter by habit does not delete the queue.
    ask.setDefaultButton(QMessageBox::Cancel);
    if (ask.exec() != QMessageBox::Ok)
        return;
    QKeySequence none;
    // The empty sequence takes the shortcut off the queue. This comes after the confirmation, so a
    // cancelled delete keeps the shortcut.
    QueueWindowLinks::setQueueHotkey(none, currentQueue, false);
    // The commands identify the queue by a file name built from its name, not by pointer, so the
    // name is read before the command is pushed.
    const QString name = currentQueue->name();
    BUndoCommand* command;
    if (b)
        command = new DeleteBatchQueueCommand({BatchQueue::buildFilename(name)});
    else
        command = new DeletePrintQueueCommand({PrintQueue::buildFilename(name)});
    command->setText(tr("Delete batch '%1'").arg(name));
    Commander::instance()->push(command);
}

void QueuePopupMenu::doDupe()
{
    if (currentQueue && m_view)
        m_view->doDupe(currentQueue);
}

void QueuePopupMenu::doRename()
{
    if (currentQueue && m_view)
        m_view->startRename(currentQueue, QueueTableView::NameColumn);
}

// Asks for a job name ahead of a run and stores it on the queue, where settleJobName finds it and
// does not prompt. The settings only prefill the next prompt.
void QueuePopupMenu::doSetJob()
{
    auto* b = dynamic_cast<BatchQueue*>(currentQueue);
    if (!isBatch() || !b || !globals)
        return;
    const QString last = lmv::readText(globals->settings, QStringLiteral("/Dialogs/JobNamePrompt/jobName"),
                                       QStringLiteral("jobname"));
    const bool reset = lmv::readFlag(globals->settings, QStringLiteral("/Dialogs/JobNamePrompt/ResetJobSeq"), false);
    QString job;
    bool resetChosen;
    {
        // The prompt lives in its own block, so the answers are copied out before it is destroyed.
        // A cancel returns before anything is written to queue or settings.
        JobNamePrompt prompt(nullptr, "jobname", false, Qt::WindowFlags());
        prompt.m_JobNameCombo->setEditText(last);
        prompt.m_resetJobSeq->setChecked(reset);
        if (prompt.exec() != QDialog::Accepted) {
            qDebug().noquote() << "Setting job name cancelled for" << b->name();
            return;
        }
        job = prompt.m_JobNameCombo->currentText();
        resetChosen = prompt.m_resetJobSeq->isChecked();
    }
    // Restarting the numbering sets the counter of this job to 1: for the job "Harbour" the key is
    // "job:Harbour". The write sits between sessionStart and sessionEnd.
    if (resetChosen && globals->rename) {
        globals->rename->sessionStart(false, false);
        globals->rename->m_hash.insert(QStringLiteral("job:") + job, 1);
        globals->rename->sessionEnd();
    }
    b->lastJobName = job;
    globals->settings.setValue(QStringLiteral("/Dialogs/JobNamePrompt/jobName"), job);
    globals->settings.setValue(QStringLiteral("/Dialogs/JobNamePrompt/ResetJobSeq"), resetChosen);
}

void QueuePopupMenu::doClearJob()
{
    if (auto* b = dynamic_cast<BatchQueue*>(currentQueue))
        if (isBatch())
            b->lastJobName.clear();
}

// The chosen folder goes into lastDestination and leaves the configured dstdir as it is;
// settleDestination takes lastDestination first. An empty answer from the chooser changes nothing.
void QueuePopupMenu::doSetDir()
{
    auto* b = dynamic_cast<BatchQueue*>(currentQueue);
    if (!isBatch() || !b)
        return;
    qDebug().noquote() << "I think the destDir is " << QString(b->dstdir);
    const QString dir = QueueWindowLinks::getExistingDirectory(globals ? globals->dialogParent() : nullptr,
                                                               tr("Select a destination"), b->dstdir);
    if (dir.isEmpty())
        return;
    b->lastDestination = dir;
    action(QStringLiteral("DestSet"))->setText(tr("Destination Folder (set)"));
}

void QueuePopupMenu::doClearDir()
{
    auto* b = dynamic_cast<BatchQueue*>(currentQueue);
    if (!isBatch() || !b)
        return;
    b->lastDestination.clear();
    action(QStringLiteral("DestSet"))->setText(tr("Destination Folder"));
}

void QueuePopupMenu::doHotKey()
{
    if (!currentQueue)
        return;
    QKeySequence sequence;
    if (!QueueWindowLinks::askHotkey(globals ? globals->dialogParent() : nullptr, sequence))
        return;
    // The shortcut is set before the export preset menu is updated, so that the update comes after
    // the change.
    QueueWindowLinks::setQueueHotkey(sequence, currentQueue, true);
    GlobalsServices::updateExportPresetMenu();
}

// Finds a source folder by the queue's kind, checks that it exists and hands it to the main
// organize window, which gets the queue and the subfolder flag. Each way out before that point
// starts nothing.
void QueuePopupMenu::doFolder()
{
    if (!currentQueue || !globals)
        return;
    // Called directly rather than by the action, there is no sender and subfolders are included.
    auto* trigger = qobject_cast<QAction*>(sender());
    const bool subfolders = trigger ? trigger->data().toBool() : true;
    const int flags = subfolders ? 1 : 0;
    const QString remembered = lmv::readText(globals->settings, QStringLiteral("/Browser/lastselectedpath"));
    QWidget* parent = globals->dialogParent();
    QString folder;
    auto* b = dynamic_cast<BatchQueue*>(currentQueue);
    auto* p = dynamic_cast<PrintQueue*>(currentQueue);
    if (isBatch() && b) {
        if (b->needsSrcDir()) {
            // The last path used in the browser is the starting point of the chooser; the queue's
            // own source folder serves only when none is remembered.
            folder = QueueWindowLinks::getExistingDirectory(parent, tr("Select a source folder"),
                                                            remembered.isEmpty() ? b->srcdir.toQString() : remembered);
            if (folder.isEmpty()) {
                inform(tr("The batch was not started"));
                return;
            }
        } else {
            // A queue that does not need to ask uses its configured folder, which may be empty or
            // gone; the test below catches that.
            folder = b->srcdir.toQString();
        }
    } else if (!isBatch() && p) {
        folder = QueueWindowLinks::getExistingDirectory(parent, tr("Select a source folder"),
                                                        remembered.isEmpty() ? globals->catalogFolder.toQString()
                                                                             : remembered);
        if (folder.isEmpty()) {
            inform(tr("The batch was not started"));
            return;
        }
    } else {
        return;
    }
    // The empty test is needed in its own right: QDir treats an empty path as the working
    // directory, which would pass as existing.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        inform(tr("The batch was not started"));
        return;
    }
    UberWindow* window = QueueWindowLinks::mainOrganizeWindow();
    if (!window)
        return;
    // The branches above let only a batch queue or a print queue through, so p is not null when b
    // is.
    if (b)
        QueueWindowLinks::sendFolderToBatchQueue(window, folder, b, flags);
    else
        QueueWindowLinks::sendFolderToPrintQueue(window, folder, p, flags);
}

// "New..." and the separator are added before initMenu(), so whatever that call adds comes below
// them. The text is translated in QueuePopupMenu's context and shares the translation of the same
// entry there.
QueueUberPopupMenu::QueueUberPopupMenu(UberWindow* window, QWidget* parent) : UberPopupMenu(window, parent, nullptr)
{
    QAction* added = addAction(QueuePopupMenu::tr("New..."));
    if (auto* view = qobject_cast<QueueTableView*>(parent))
        connect(added, &QAction::triggered, view, &QueueTableView::doNew);
    addSeparator();
    initMenu();
}
