// The queue lists' side of Batch/QueueServices.h: the queue widgets' broadcasts.
#include "Batch/QueueServices.h"

#include "Batch/BatchQueue.h"
#include "Batch/Queue.h"
#include "Print/PrintQueue.h"
#include "UI/Trees/FolderQueue.h"
#include "Utilities/UserPrompt.h"
#include "UI/Queues/QueueWidget.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

void QueueServices::itemAdded(Queue* queue) { QueueWidget::staticItemAdded(queue); }
void QueueServices::itemRemoved(Queue* queue) { QueueWidget::staticItemRemoved(queue); }
void QueueServices::itemUpdated(Queue* queue) { QueueWidget::staticItemUpdated(queue); }

// The kind of queue decides which file the message names; a queue of another kind gets the text
// without a path.
void QueueServices::notSaved(Queue* queue)
{
    if (!queue)
        return;
    QString file;
    if (auto* batch = dynamic_cast<BatchQueue*>(queue))
        file = batch->storedFilename();
    else if (auto* print = dynamic_cast<PrintQueue*>(queue))
        file = print->storedFilename();
    else if (dynamic_cast<FolderQueue*>(queue))
        file = FolderQueue::listFile();
    // Name and file go into one arg() call, which fills both places in a single pass, so a "%2"
    // inside a queue name stays as it is.
    UserPrompt::notStored(
        file.isEmpty()
            ? QCoreApplication::translate("QObject", "The queue \"%1\" could not be saved: its file is as it was")
                  .arg(queue->name())
            : QCoreApplication::translate("QObject", "The queue \"%1\" could not be saved in %2: the file is as it "
                                                     "was")
                  .arg(queue->name(), file));
}

// False comes silently for a null queue, or after a failed saveQueue(), in which case the user has
// already been told and callers need no message of their own.
bool QueueServices::save(Queue* queue)
{
    if (!queue)
        return false;
    if (queue->saveQueue())
        return true;
    notSaved(queue);
    return false;
}

bool QueueServices::removeFile(const QString& path)
{
    // QFile::remove also fails for a file that is not there; the second test counts that as
    // success, since all that matters is that the file is gone.
    if (QFile::remove(path) || !QFileInfo::exists(path))
        return true;
    UserPrompt::notStored(
        QCoreApplication::translate("QObject", "The queue file %1 could not be removed: the queue is back at the next start")
            .arg(path));
    return false;
}
