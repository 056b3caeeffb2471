#include "Batch/BatchQueueCommands.h"

#include "Batch/BatchQueue.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Utilities/Product.h"
#include "Batch/QueueServices.h"
#include "Utilities/SystemUtilities.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <memory>

namespace BatchQueueFiles {

QList<BatchQueue*> userQueues()
{
    QList<BatchQueue*> result;
    if (globals && globals->batchQueues)
        for (BatchQueue* queue : globals->batchQueueList())
            if (!BatchQueue::isExcluded(queue))
                result << queue;
    return result;
}

BatchQueue* findByFile(const QString& path)
{
    for (BatchQueue* queue : userQueues())
        if (BatchQueue::buildFilename(queue->name()) == path)
            return queue;
    return nullptr;
}

QString uniqueName(const QString& base, const QString& ownFile)
{
    const QList<BatchQueue*> queues = userQueues();
    auto taken = [&](const QString& candidate) {
        for (BatchQueue* queue : queues)
            if (queue->name() == candidate)
                return true;
        // A file nobody registered is still someone's queue: never overwrite it.
        const QString file = BatchQueue::buildFilename(candidate);
        return file != ownFile && QFileInfo::exists(file);
    };
    QString candidate = base;
    for (int n = 1; taken(candidate); ++n)
        candidate = base + QLatin1Char('_') + QString::number(n);
    return candidate;
}

bool isRegistered(const BatchQueue* queue)
{
    return queue && userQueues().contains(const_cast<BatchQueue*>(queue));
}

bool fileUsedByAnother(const QString& path, const BatchQueue* self)
{
    for (BatchQueue* queue : userQueues())
        if (queue != self && BatchQueue::buildFilename(queue->name()) == path)
            return true;
    return false;
}

void drop(BatchQueue* queue)
{
    QueueServices::itemRemoved(queue);
    if (globals)
        globals->deleteBatchQueue(queue);
    else
        BatchQueue::deleteWhenIdle(queue);
}

BatchQueue* addFromFile(const QString& path)
{
    BatchQueue* queue = BatchQueue::loadQueue(path);
    globals->addBatchQueue(queue);
    QueueServices::itemAdded(queue);
    return queue;
}

void dropAll(const QStringList& files)
{
    for (const QString& file : files)
        if (BatchQueue* queue = findByFile(file))
            drop(queue);
}

} // namespace BatchQueueFiles

using namespace BatchQueueFiles;

// ---- new ----

NewBatchQueueCommand::NewBatchQueueCommand(BatchQueue* queue)
{
    if (!queue)
        return;
    queue->setName(BString(uniqueName(queue->name())));
    if (!queue->saveQueue()) {
        // Nothing is registered: the queue stays the caller's.
        m_failed = true;
        return;
    }
    globals->addBatchQueue(queue);
    QueueServices::itemAdded(queue);
    m_files << BatchQueue::buildFilename(queue->name());
    GlobalsServices::updateExportPresetMenu();
}

bool NewBatchQueueCommand::undo()
{
    const bool moved = dorrin::moveToTrash(m_files, m_trash);
    if (moved)
        dropAll(m_files);
    return moved;
}

bool NewBatchQueueCommand::redo()
{
    if (m_firstRedo) {
        m_firstRedo = false;
        return !m_failed;
    }
    if (dorrin::removeFromTrash(m_files, m_trash))
        for (const QString& file : m_files)
            addFromFile(file);
    return true;
}

// ---- delete ----

DeleteBatchQueueCommand::DeleteBatchQueueCommand(const QStringList& files)
{
    for (const QString& file : files)
        if (QFileInfo::exists(file))
            m_files << file;
    const bool moved = dorrin::moveToTrash(m_files, m_trash);
    dropAll(m_files);
    GlobalsServices::updateExportPresetMenu();
    if (!moved)
        QMessageBox::critical(nullptr, globals->dialogTitle(),
                              QCoreApplication::translate("BatchQueue", "Error Deleting Queue files"),
                              QMessageBox::Ok);
}

bool DeleteBatchQueueCommand::undo()
{
    const bool restored = dorrin::removeFromTrash(m_files, m_trash);
    if (restored)
        for (const QString& file : m_files)
            addFromFile(file);
    return restored;
}

bool DeleteBatchQueueCommand::redo()
{
    if (m_firstRedo) {
        m_firstRedo = false;
        return true;
    }
    const bool moved = dorrin::moveToTrash(m_files, m_trash);
    if (moved)
        dropAll(m_files);
    return moved;
}

// ---- rename ----

RenameBatchQueueCommand::RenameBatchQueueCommand(BatchQueue* queue, const QString& name) : m_queue(queue)
{
    if (queue) {
        m_oldName = queue->name();
        const QString oldFile = BatchQueue::buildFilename(m_oldName);
        queue->setName(BString("dont name me this"));
        m_newName = uniqueName(name, oldFile);
        queue->setName(BString(m_oldName));
        queue->setName(BString(m_newName));
        if (queue->saveQueue()) {
            const QString newFile = BatchQueue::buildFilename(m_newName);
            if (newFile != oldFile && !fileUsedByAnother(oldFile, queue))
                QueueServices::removeFile(oldFile);
        } else {
            // The old file still holds the queue: keep its name.
            queue->setName(BString(m_oldName));
            m_newName = m_oldName;
            m_failed = true;
        }
        QueueServices::itemUpdated(queue);
    }
    GlobalsServices::updateExportPresetMenu();
}

bool RenameBatchQueueCommand::move(const QString& from, const QString& to)
{
    // The command's own queue, as it left it: one that was deleted or renamed since is not this
    // step's to move, and another queue that bears the name now is never touched.
    BatchQueue* queue = m_queue;
    if (!isRegistered(queue) || queue->name() != from)
        return false;
    const QString fromFile = BatchQueue::buildFilename(from);
    const QString toFile = BatchQueue::buildFilename(to);
    // The name taken meanwhile by another queue (or its file by one nobody registered): the move
    // is refused rather than writing over that queue's file.
    for (BatchQueue* other : userQueues())
        if (other != queue && other->name() == to)
            return false;
    if (toFile != fromFile && QFileInfo::exists(toFile))
        return false;
    queue->setName(BString(to));
    if (!queue->saveQueue()) {
        queue->setName(BString(from));
        return false;
    }
    if (toFile != fromFile && !fileUsedByAnother(fromFile, queue))
        QueueServices::removeFile(fromFile);
    QueueServices::itemUpdated(queue);
    return true;
}

bool RenameBatchQueueCommand::undo() { return move(m_newName, m_oldName); }

bool RenameBatchQueueCommand::redo()
{
    if (m_firstRedo) {
        m_firstRedo = false;
        return !m_failed;
    }
    return move(m_oldName, m_newName);
}

// ---- duplicate ----

DuplicateBatchQueueCommand::DuplicateBatchQueueCommand(const QString& file) : m_sourceFile(file)
{
    QString sourceName;
    {
        std::unique_ptr<BatchQueue> source(BatchQueue::loadQueue(file));
        sourceName = source->name();
    }
    m_copyName = uniqueName(sourceName + QCoreApplication::translate("BatchQueue", " copy"));
    m_failed = !makeCopy();
}

bool DuplicateBatchQueueCommand::makeCopy()
{
    const QString copyFile = BatchQueue::buildFilename(m_copyName);
    // A copy that did not happen would read whatever lies at the copy's file.
    if (!QFileInfo(m_sourceFile).isFile() || !QFile::copy(m_sourceFile, copyFile))
        return false;
    BatchQueue* queue = BatchQueue::loadQueue(copyFile);
    queue->setDisplayName(BString(m_copyName));
    queue->names().clear();
    for (int i = 0; i < Language::count; ++i)
        queue->names() << m_copyName;
    queue->hotkey = QKeySequence();
    queue->shortcutId = 0;
    if (!queue->saveQueue()) {
        delete queue;
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)QFile::remove(copyFile);
        return false;
    }
    globals->addBatchQueue(queue);
    QueueServices::itemAdded(queue);
    m_copy = queue;
    return true;
}

bool DuplicateBatchQueueCommand::undo()
{
    // The copy this command made, under the name it gave it: a queue that took that name since
    // is another's, and a copy renamed since is no longer this step's to remove.
    BatchQueue* queue = m_copy;
    if (!isRegistered(queue) || queue->name() != m_copyName)
        return false;
    const QString copyFile = BatchQueue::buildFilename(m_copyName);
    // A file that stays would bring the copy back at the next start.
    if (!fileUsedByAnother(copyFile, queue) && !QueueServices::removeFile(copyFile))
        return false;
    m_copy = nullptr;
    drop(queue);
    return true;
}

bool DuplicateBatchQueueCommand::redo()
{
    if (m_firstRedo) {
        m_firstRedo = false;
        return !m_failed;
    }
    if (!findByFile(m_sourceFile))
        return false;
    // The copy's name may have been taken meanwhile: the copy takes a free one.
    m_copyName = uniqueName(m_copyName);
    return makeCopy();
}
