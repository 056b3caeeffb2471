/*
 * Carries out undoable changes to print queues by keeping the queue file on disk, the global queue
 * list and the views told through QueueServices in step. The commands remember file paths and
 * names rather than queue pointers, because undoing a deletion loads a new object. findByFile
 * leads from a path back to the registered queue, so a queue's name and its file must keep
 * matching. The constructors do the first run, and m_firstRun lets the first redo pass without
 * repeating it. In undo and redo, a failed trash, copy or removal step returns before the list
 * changes.
 */
#include "Print/PrintQueueCommands.h"

#include "Print/FilePrintBatch.h"
#include "Globals/Globals.h"
#include "Print/PrintQueue.h"
#include "Batch/QueueServices.h"
#include "Utilities/SystemUtilities.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace PrintQueueFiles {

// Builds a separate list, so a caller may drop queues while walking the result. The built-in queue
// is recognised by its class, not its name; without globals or a queue list the result is empty.
QList<PrintQueue*> userQueues()
{
    QList<PrintQueue*> result;
    if (globals && globals->printQueues)
        for (PrintQueue* queue : globals->printQueueList())
            if (queue && !dynamic_cast<FilePrintBatch*>(queue))
                result << queue;
    return result;
}

// Compares the path as text with the one built from each queue's current name, so it must have
// exactly the form buildFilename gives.
PrintQueue* findByFile(const QString& path)
{
    for (PrintQueue* queue : userQueues())
        if (PrintQueue::buildFilename(queue->name()) == path)
            return queue;
    return nullptr;
}

// Each try appends to the wanted name, not to the previous candidate: with "Proof" and "Proof_1"
// taken, the result is "Proof_2".
QString freeName(const QString& wanted, const QString& ownFile)
{
    const QList<PrintQueue*> queues = userQueues();
    auto taken = [&](const QString& candidate) {
        for (PrintQueue* queue : queues)
            if (queue->name() == candidate)
                return true;
        // A queue file that nobody registered is still someone's settings: never overwrite it.
        const QString file = PrintQueue::buildFilename(candidate);
        // The name test alone is not enough, since different names can share a file: "a/b" and
        // "a_b" both lead to "a_b.queue".
        return file != ownFile && QFileInfo::exists(file);
    };
    QString candidate = wanted;
    for (int n = 1; taken(candidate); ++n)
        candidate = wanted + QLatin1Char('_') + QString::number(n);
    return candidate;
}

// Tells the views, takes the queue off the list and deletes it once no page of it prints.
void drop(PrintQueue* queue)
{
    // The views are told while the queue is still listed and its pointer valid; the deletion has
    // to come last.
    QueueServices::itemRemoved(queue);
    globals->removePrintQueue(queue);
    PrintQueue::deleteWhenIdle(queue);
}

void dropAll(const QStringList& files)
{
    // Each file is looked up afresh, because drop changes the list; a file without a registered
    // queue is passed over.
    for (const QString& file : files)
        if (PrintQueue* queue = findByFile(file))
            drop(queue);
}

PrintQueue* addFromFile(const QString& file)
{
    PrintQueue* queue = PrintQueue::loadQueue(file);
    globals->addPrintQueue(queue);
    QueueServices::itemAdded(queue);
    return queue;
}

} // namespace PrintQueueFiles

using namespace PrintQueueFiles;

// ---- delete ----

DeletePrintQueueCommand::DeletePrintQueueCommand(const QStringList& files)
{
    for (const QString& file : files)
        if (QFileInfo::exists(file))
            m_files << file;
    const bool moved = dorrin::moveToTrash(m_files, m_trash);
    dropAll(m_files);
    if (!moved)
        QMessageBox::critical(nullptr, globals->dialogTitle(), QStringLiteral("Error Deleting Queue files"),
                              QMessageBox::Ok);
}

bool DeletePrintQueueCommand::undo()
{
    // The files must be back in place first, since addFromFile reads the queues' settings from
    // them.
    if (!dorrin::removeFromTrash(m_files, m_trash))
        return false;
    for (const QString& file : m_files)
        addFromFile(file);
    return true;
}

bool DeletePrintQueueCommand::redo()
{
    if (m_firstRun) {
        m_firstRun = false;
        return true;
    }
    if (!dorrin::moveToTrash(m_files, m_trash))
        return false;
    dropAll(m_files);
    return true;
}

// ---- new ----

NewPrintQueueCommand::NewPrintQueueCommand(PrintQueue* queue)
{
    if (!queue)
        return;
    queue->setName(BString(freeName(queue->name())));
    if (!queue->saveQueue())
        qDebug().noquote() << QStringLiteral("New print queue not saved: ") + queue->name();
    globals->addPrintQueue(queue);
    QueueServices::itemAdded(queue);
    // Built after setName, because freeName may have changed the name and undo must find the file
    // under the final one.
    m_file << PrintQueue::buildFilename(queue->name());
}

bool NewPrintQueueCommand::undo()
{
    // m_file is empty when the constructor was given no queue; there is then nothing to undo.
    if (m_file.isEmpty() || !dorrin::moveToTrash(m_file, m_trash))
        return false;
    dropAll(m_file);
    return true;
}

bool NewPrintQueueCommand::redo()
{
    if (m_firstRun) {
        m_firstRun = false;
        return true;
    }
    if (m_file.isEmpty() || !dorrin::removeFromTrash(m_file, m_trash))
        return false;
    addFromFile(m_file.first());
    return true;
}

// ---- rename ----

RenamePrintQueueCommand::RenamePrintQueueCommand(PrintQueue* queue, const QString& newName)
{
    if (!queue)
        return;
    m_oldName = queue->name();
    // A placeholder name keeps the queue from blocking itself in freeName: renaming "Proof" to
    // "Proof" stays "Proof" instead of becoming "Proof_1". The old name is put back before move
    // does the real change.
    queue->setName(BString("dont name me this"));
    m_newName = freeName(newName, PrintQueue::buildFilename(m_oldName));
    queue->setName(BString(m_oldName));
    m_done = move(queue, m_oldName, m_newName);
}

bool RenamePrintQueueCommand::move(PrintQueue* queue, const QString& from, const QString& to)
{
    queue->setName(BString(to));
    if (!queue->saveQueue()) {
        // The old file is still the queue's: keep the name that goes with it.
        queue->setName(BString(from));
        qDebug().noquote() << QStringLiteral("Print queue not renamed, its file could not be written: ") + to;
        return false;
    }
    // Two names can map to one file, as "a/b" and "a_b" do; removing the old file would then
    // delete the one just saved.
    const QString oldFile = PrintQueue::buildFilename(from);
    if (oldFile != PrintQueue::buildFilename(to))
        QueueServices::removeFile(oldFile);
    QueueServices::itemUpdated(queue);
    return true;
}

bool RenamePrintQueueCommand::undo()
{
    if (!m_done)
        return false;
    PrintQueue* queue = findByFile(PrintQueue::buildFilename(m_newName));
    return queue && move(queue, m_newName, m_oldName);
}

bool RenamePrintQueueCommand::redo()
{
    if (m_firstRun) {
        m_firstRun = false;
        return m_done;
    }
    if (!m_done)
        return false;
    PrintQueue* queue = findByFile(PrintQueue::buildFilename(m_oldName));
    return queue && move(queue, m_oldName, m_newName);
}

// ---- duplicate ----

DuplicatePrintQueueCommand::DuplicatePrintQueueCommand(const QString& sourceFile) : m_sourceFile(sourceFile)
{
    QString sourceName;
    {
        // This queue is loaded just to read its name in the current language; it is not registered
        // and is freed at once.
        PrintQueue* scratch = PrintQueue::loadQueue(sourceFile);
        sourceName = scratch->name();
        delete scratch;
    }
    m_newName = freeName(sourceName + QCoreApplication::translate("QObject", " copy"));
    m_done = makeCopy();
}

bool DuplicatePrintQueueCommand::makeCopy()
{
    const QString target = PrintQueue::buildFilename(m_newName);
    if (!QFile::copy(m_sourceFile, target)) { // never over an existing file
        qWarning().noquote() << "The print queue could not be copied to" << target;
        return false;
    }
    PrintQueue* queue = PrintQueue::loadQueue(target);
    // The copied file still carries the source's names and hotkey. Both are replaced before
    // saving, so the copy can be found under its own name and does not share the source's
    // shortcut.
    queue->setName(BString(m_newName));
    queue->hotkey = QKeySequence();
    const bool saved = QueueServices::save(queue);
    globals->addPrintQueue(queue);
    QueueServices::itemAdded(queue);
    return saved;
}

bool DuplicatePrintQueueCommand::undo()
{
    // The copy's file is removed, not put in the trash, because redo makes it again from the
    // source file.
    const QString target = PrintQueue::buildFilename(m_newName);
    PrintQueue* queue = findByFile(target);
    // A file that stays would bring the copy back at the next start.
    if (!queue || !QueueServices::removeFile(target))
        return false;
    drop(queue);
    return true;
}

bool DuplicatePrintQueueCommand::redo()
{
    if (m_firstRun) {
        m_firstRun = false;
        return m_done;
    }
    // The source must still be registered under the same file; after it is renamed or deleted,
    // redo fails. Otherwise the new copy takes the source's settings as they are in its file now.
    if (!findByFile(m_sourceFile))
        return false;
    return makeCopy();
}
