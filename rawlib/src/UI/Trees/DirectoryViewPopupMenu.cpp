/*
 * Offers folder actions for the tree node in currentDir and turns the chosen one into a command, a
 * queue request or an import job. initMenu must run once before updateMenu, because it creates the
 * submenus and fills actionMap, whose keys updateMenu looks up. updateMenu rebuilds the queue
 * entries and decides what is enabled, so it has to run after currentDir changes and before the
 * menu is shown. The slots read currentDir when triggered and do nothing while it is null. Folder
 * and bookmark changes go through pushCommand, while sends go to QueueWindowLinks.
 */
#include "UI/Trees/DirectoryViewPopupMenu.h"

#include "Utilities/UserPrompt.h"
#include "Asset/AssetManager.h"
#include "UI/Trees/BaseDirectory.h"
#include "Batch/BatchQueue.h"
#include "Commands/Commander.h"
#include "DbManager/DbManager.h"
#include "Commands/DirViewCommands.h"
#include "UI/Trees/DirectoryView.h"
#include "Print/FilePrintBatch.h"
#include "UI/Trees/FolderQueue.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Dialogs/ImportDialog.h"
#include "Catalogue/ImportJobTable.h"
#include "Print/PrintQueue.h"
#include "UI/Queues/QueueWindowLinks.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QUuid>

namespace {

QWidget* mainWindowWidget()
{
    return globals ? GlobalsServices::mainWindowWidget(globals->mainWindow) : nullptr;
}

// mainOrganizeWindow is a hook that may be unset, so it is tested before the call. The send slots
// do nothing when the result is null.
UberWindow* organizeWindow()
{
    return QueueWindowLinks::mainOrganizeWindow ? QueueWindowLinks::mainOrganizeWindow() : nullptr;
}

// Takes over the command, so a caller must not use it afterwards. With no Commander it is deleted
// here instead of leaking.
void pushCommand(BUndoCommand* command)
{
    if (Commander* commander = Commander::instance())
        commander->push(command);
    else
        delete command;
}

void addQueueEntry(QMenu* menu, const QString& name, bool subfolders)
{
    // The name is set as icon text and the text stays empty: Qt then derives the shown text and
    // escapes "&", while iconText() still returns the exact name that the send slots compare.
    QAction* entry = menu->addAction(QString());
    entry->setIconText(name);
    // Fixes the subfolder choice when the entry is built; the send slots read this value, not the
    // Shift key at the time of the click.
    entry->setData(subfolders);
}

} // namespace

DirectoryViewPopupMenu::DirectoryViewPopupMenu(QWidget* parent, const char* name) : QMenu(parent)
{
    setTitle(name ? QString::fromUtf8(name) : QString());
}

DirectoryViewPopupMenu::~DirectoryViewPopupMenu()
{
    // The actions in actionMap have no parent, so Qt does not free them with the menu. Submenus
    // and queue entries do have a parent and are left to Qt.
    qDeleteAll(actionMap);
}

// Each key must be new: inserting an existing one replaces the pointer, and the destructor would
// no longer free the earlier action. The slot is a SLOT() string matched at run time, so a
// misspelt name still compiles.
QAction* DirectoryViewPopupMenu::addFixed(const QString& text, const QString& key, const char* slot)
{
    auto* action = new QAction(text, nullptr);
    connect(action, SIGNAL(triggered()), this, slot);
    addAction(action);
    actionMap.insert(key, action);
    return action;
}

void DirectoryViewPopupMenu::initMenu()
{
    // Built by hand because its target is the tree, not this menu. If the parent is not a
    // DirectoryView, the entry still appears but triggers nothing.
    auto* refresh = new QAction(tr("Refresh"), nullptr);
    if (auto* tree = qobject_cast<DirectoryView*>(parentWidget()))
        connect(refresh, &QAction::triggered, tree, &DirectoryView::refresh);
    addAction(refresh);
    actionMap.insert(QStringLiteral("Refresh"), refresh);
    addFixed(tr("Import Folder..."), QStringLiteral("Import"), SLOT(doImport()));
    batchMenu = new QMenu(tr("Send to batch (include subfolders)"), this);
    batchMenu->menuAction()->setStatusTip(tr("Add all images in this folder (including subfolders) to a batch."));
    // Connected to the submenu as a whole, so the entries that updateMenu adds later need no
    // connection of their own.
    connect(batchMenu, &QMenu::triggered, this, &DirectoryViewPopupMenu::doSendToBatch);
    addMenu(batchMenu);
    addSeparator();
    addFixed(tr("New folder..."), QStringLiteral("NewFolder"), SLOT(doNewDir()));
    addFixed(tr("Rename folder..."), QStringLiteral("RenFolder"), SLOT(doRenameDir()));
    addFixed(tr("Remove empty folder"), QStringLiteral("DelFolder"), SLOT(doRemoveDir()));
    addSeparator();
    addFixed(tr("Bookmark this folder"), QStringLiteral("Bookmark"), SLOT(doFavorite()));
    addFixed(tr("Create shortcut..."), QStringLiteral("Shortcut"), SLOT(doHotKey()));
    addSeparator();
    printMenu = new QMenu(tr("Send to print (include subfolders)"), this);
    printMenu->menuAction()->setStatusTip(tr("Add all images in this folder (including subfolders) to a print."));
    connect(printMenu, &QMenu::triggered, this, &DirectoryViewPopupMenu::doSendToPrint);
    addMenu(printMenu);
}

void DirectoryViewPopupMenu::updateMenu()
{
    // Clearing deletes the entries of the last call, so names do not pile up and queues that are
    // gone disappear.
    batchMenu->clear();
    printMenu->clear();
    if (!currentDir) {
        setEnabled(false);
        return;
    }
    setEnabled(true);
    // Shift is read once per call and decides the titles, the tips and the flag in each queue
    // entry.
    const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    if (shift) {
        batchMenu->setTitle(tr("Send to batch (no subfolders)"));
        batchMenu->menuAction()->setStatusTip(tr("Send all images in this folder to a batch queue."));
    } else {
        batchMenu->setTitle(tr("Send to batch (include subfolders)"));
        batchMenu->menuAction()->setStatusTip(tr("Send all images in this folder and its sub-folders to a batch queue."));
    }
    if (globals && globals->batchQueues)
        for (BatchQueue* queue : globals->batchQueueList())
            if (queue && !BatchQueue::isExcluded(queue) && queue->importJobId.isNull())
                addQueueEntry(batchMenu, queue->name(), !shift);
    if (shift) {
        printMenu->setTitle(tr("Send to print (no subfolderse)"));
        printMenu->menuAction()->setStatusTip(tr("Send all images in this folder to print."));
    } else {
        printMenu->setTitle(tr("Send to print (include subfolders)"));
        printMenu->menuAction()->setStatusTip(tr("Send all images in this folder and its sub-folders to print."));
    }
    // FilePrintBatch is itself a print queue and is kept out here; doSendToPrint repeats the test
    // so that both agree.
    if (globals && globals->printQueues)
        for (PrintQueue* queue : globals->printQueueList())
            if (queue && queue != static_cast<PrintQueue*>(FilePrintBatch::instance()))
                addQueueEntry(printMenu, queue->name(), !shift);

    const QString path = currentDir->fullName();
    // The actions live on between calls, so their state is reset before the cases below narrow it.
    // The keys must match those in initMenu: value() gives null for an unknown key, and the result
    // is dereferenced at once.
    for (const char* key : {"Bookmark", "Shortcut", "NewFolder", "RenFolder"})
        actionMap.value(QLatin1String(key))->setEnabled(true);
    actionMap.value(QStringLiteral("DelFolder"))->setEnabled(false);
    if (path.isEmpty()) {
        actionMap.value(QStringLiteral("NewFolder"))->setEnabled(false);
        actionMap.value(QStringLiteral("RenFolder"))->setEnabled(false);
    }
    // A bookmark node ends here with new, rename and remove disabled, while its shortcut stays
    // enabled.
    if (currentDir->isFavorite) {
        actionMap.value(QStringLiteral("Bookmark"))->setText(tr("Remove Bookmark"));
        actionMap.value(QStringLiteral("NewFolder"))->setEnabled(false);
        actionMap.value(QStringLiteral("RenFolder"))->setEnabled(false);
        return;
    }
    // An ordinary folder may be bookmarked too. A shortcut is attached to the bookmark's queue, so
    // without one the entry is disabled.
    if (queueOfCurrent()) {
        actionMap.value(QStringLiteral("Bookmark"))->setText(tr("Remove Bookmark"));
    } else {
        actionMap.value(QStringLiteral("Bookmark"))->setText(tr("Bookmark this folder"));
        actionMap.value(QStringLiteral("Shortcut"))->setEnabled(false);
    }
    // Subfolders count as well as files. The order is irrelevant, as only emptiness is tested.
    const QStringList entries =
        QDir(path).entryList(QDir::AllDirs | QDir::Files | QDir::Drives | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (entries.isEmpty())
        actionMap.value(QStringLiteral("DelFolder"))->setEnabled(true);
}

// Finds the queue behind the current node. A bookmark node carries its own, which may be null; any
// other node is matched by full path against the queue names. The match is exact, so "/photos"
// does not find a queue named "/photos/".
FolderQueue* DirectoryViewPopupMenu::queueOfCurrent() const
{
    if (!currentDir)
        return nullptr;
    if (currentDir->isFavorite)
        return currentDir->folderQueue;
    const QString path = currentDir->fullName();
    if (globals && globals->folderQueues)
        for (FolderQueue* queue : *globals->folderQueues)
            if (queue && queue->name() == path)
                return queue;
    return nullptr;
}

void DirectoryViewPopupMenu::doSendToBatch(QAction* entry)
{
    if (!entry || !currentDir || !globals || !globals->batchQueues)
        return;
    // The entry holds a name and no pointer, so the queue is looked up again. One removed or
    // renamed since the menu was built is not found, and nothing is sent. If names repeat, the
    // first match wins.
    BatchQueue* found = nullptr;
    for (BatchQueue* queue : globals->batchQueueList())
        if (queue && !BatchQueue::isExcluded(queue) && queue->name() == entry->iconText()) {
            found = queue;
            break;
        }
    UberWindow* window = organizeWindow();
    if (found && window)
        QueueWindowLinks::sendFolderToBatchQueue(window, currentDir->fullName(), found, entry->data().toBool() ? 1 : 0);
}

void DirectoryViewPopupMenu::doSendToPrint(QAction* entry)
{
    if (!entry || !currentDir || !globals || !globals->printQueues)
        return;
    PrintQueue* found = nullptr;
    for (PrintQueue* queue : globals->printQueueList())
        if (queue && queue != static_cast<PrintQueue*>(FilePrintBatch::instance()) && queue->name() == entry->iconText()) {
            found = queue;
            break;
        }
    UberWindow* window = organizeWindow();
    if (found && window)
        QueueWindowLinks::sendFolderToPrintQueue(window, currentDir->fullName(), found, entry->data().toBool() ? 1 : 0);
}

// The first failing test decides the message. Only one or two dots are refused as such, so "..."
// passes. New and rename share these rules.
QString DirectoryViewPopupMenu::folderNameProblem(const QString& name)
{
    if (name.isEmpty())
        return tr("Please enter a folder name.");
    if (name.contains(QLatin1Char('/')))
        return tr("A folder name cannot contain \"/\".");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return tr("\".\" and \"..\" are not folder names.");
    return QString();
}

void DirectoryViewPopupMenu::doNewDir()
{
    if (!currentDir)
        return;
    bool ok = false;
    const QString text = QInputDialog::getText(mainWindowWidget(), tr("Create new folder"),
                                               tr("Please enter a name for the new folder."), QLineEdit::Normal,
                                               QString(), &ok);
    if (!ok)
        return;
    // Only one plain name: "a/b" or ".." would create a folder elsewhere than the one shown.
    const QString problem = folderNameProblem(text);
    if (!problem.isEmpty()) {
        QMessageBox::warning(mainWindowWidget(), tr("Create new folder"), problem);
        return;
    }
    // With "/photos" as the current folder and "2024" typed, the path is "/photos/2024".
    QString path = currentDir->fullName() + QLatin1Char('/') + text;
    auto* command = new DirViewNewFolderCommand(path);
    command->setText(tr("New Folder '%1'").arg(path));
    pushCommand(command);
}

void DirectoryViewPopupMenu::doRenameDir()
{
    if (!currentDir)
        return;
    // cleanPath drops doubled and trailing slashes, so "/photos//old/" becomes "/photos/old", the
    // same form as newPath below.
    QString oldPath = QDir::cleanPath(currentDir->fullName());
    const QStringList parts = oldPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Its own name, also right under "/"; only "/" itself has none.
    const QString offered = parts.isEmpty() ? oldPath : parts.last();
    bool ok = false;
    const QString text = QInputDialog::getText(mainWindowWidget(), tr("Rename folder"),
                                               tr("Please enter a new name for the folder."), QLineEdit::Normal,
                                               offered, &ok);
    // Tested before the name rules, so an unchanged name is a silent no-op, even the offered "/",
    // which the rules would reject.
    if (!ok || text == offered)
        return;
    const QString problem = folderNameProblem(text);
    if (!problem.isEmpty()) {
        QMessageBox::warning(mainWindowWidget(), tr("Rename folder"), problem);
        return;
    }
    QString newPath = QStringLiteral("/");
    // Copies every part but the last, which keeps the folder under its parent. Renaming
    // "/photos/old" to "new" runs the loop once, giving "/photos/" and then "/photos/new".
    for (int i = 0; i + 1 < parts.size(); ++i)
        newPath += parts.at(i) + QLatin1Char('/');
    newPath += text;
    auto* command = new DirViewRenameFolderCommand(oldPath, newPath);
    command->setText(tr("Rename Folder '%1'").arg(oldPath));
    pushCommand(command);
}

void DirectoryViewPopupMenu::doRemoveDir()
{
    if (!currentDir)
        return;
    // Cancel is the default button, so pressing Enter at once leaves the folder alone.
    if (QMessageBox::question(mainWindowWidget(), tr("Confirm delete"), tr("Are you sure you want to delete this folder?"),
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    QString path = currentDir->fullName();
    auto* command = new DirViewRemoveEmptyFolderCommand(path);
    command->setText(tr("Remove Folder '%1'").arg(path));
    pushCommand(command);
}

// Toggles the bookmark. A bookmark node uses the queue it carries, an ordinary folder the one
// found by path, and only a folder with neither gets a new bookmark.
void DirectoryViewPopupMenu::doFavorite()
{
    if (!currentDir)
        return;
    if (currentDir->isFavorite) {
        if (!currentDir->folderQueue)
            return;
        auto* command = new DirViewRemoveFavoriteCommand(currentDir->folderQueue);
        command->setText(tr("Remove Favorite '%1'").arg(currentDir->fullName()));
        pushCommand(command);
        return;
    }
    if (FolderQueue* queue = queueOfCurrent()) {
        auto* command = new DirViewRemoveFavoriteCommand(queue);
        command->setText(tr("Remove Favorite '%1'").arg(queue->name()));
        pushCommand(command);
        return;
    }
    auto* command = new DirViewAddFavoriteCommand(currentDir);
    command->setText(tr("New Favorite '%1'").arg(currentDir->fullName()));
    pushCommand(command);
}

void DirectoryViewPopupMenu::doHotKey()
{
    if (!currentDir)
        return;
    QKeySequence sequence;
    if (!QueueWindowLinks::askHotkey(mainWindowWidget(), sequence))
        return;
    // Looked up after the dialog closes, so the queue list is read as it is then. Without a
    // bookmark the chosen keys are dropped.
    if (FolderQueue* queue = queueOfCurrent())
        QueueWindowLinks::setQueueHotkey(sequence, queue, true);
}

void DirectoryViewPopupMenu::doImport()
{
    if (!currentDir)
        return;
    ImportDialog dialog(mainWindowWidget(), currentDir->fullName());
    Commander* commander = Commander::instance();
    // Accepting is not enough: a database or container of 0 also counts as cancelled, so no job is
    // stored without a target.
    if (dialog.exec() != QDialog::Accepted || dialog.locationDb() == 0 || dialog.locationContainer() == 0) {
        if (commander)
            commander->showMessage(tr("Import cancelled"), 2, true);
        return;
    }
    ImportSettings settings = dialog.importSettings();
    // Shown before the path is compressed, so the message has the path as the dialog returned it.
    if (commander)
        commander->showMessage(tr("Importing from ") + settings.importPath, 3, false);
    DbManager* dbs = DbManager::instance();
    const QUuid catalogue(settings.libraryUuid);
    const auto index = dbs ? dbs->index(catalogue) : 0;
    // The compressed form depends on the catalogue's index, which must therefore be fetched first.
    // Without a DbManager the path stays as it is.
    if (dbs)
        settings.importPath = QString(dbs->compressFilesystemPath(index, BString(settings.importPath)));
    ImportJobTable::ImportJob job;
    job.state = 0;
    job.db = catalogue;
    job.tmp = false;
    job.data = BString(settings.toString());
    AssetManager* assets = AssetManager::instance();
    // createJob signals failure with a null uid, and a missing AssetManager is treated alike, so
    // both lead to the message below. Here the import is only recorded as a job.
    const bool stored = assets && !assets->importJobTable.createJob(job, QUuid::createUuid()).uid.isNull();
    if (!stored)
        UserPrompt::notStored(tr("The import could not be started: the catalogue did not store its job"));
}

DirectoryViewUberPopupMenu::DirectoryViewUberPopupMenu(UberWindow* window, QWidget* parent, const char* name)
    : UberPopupMenu(window, parent, name)
{
    // Added before initMenu so that it stands above the inherited entries. This action belongs to
    // the menu, unlike the parentless ones in the folder menu.
    QAction* refresh = addAction(tr("Refresh"));
    if (auto* tree = qobject_cast<DirectoryView*>(parent))
        connect(refresh, &QAction::triggered, tree, &DirectoryView::refresh);
    addSeparator();
    initMenu();
}
