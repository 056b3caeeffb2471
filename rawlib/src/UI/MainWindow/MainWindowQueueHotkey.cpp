// Gives a key to the queue or copy set a holder name names, without warnings.
#include "UI/Kit/DorrinMainWindow.h"

#include "Batch/BatchQueue.h"
#include "Commands/CopySetDataController.h"
#include "UI/Trees/FolderQueue.h"
#include "Globals/Globals.h"
#include "Print/PrintQueue.h"

namespace {
// A missing list gives null, as does an unknown name. Names are compared with their case, and the
// first match wins when two queues share one.
template <class Q>
Q* findQueue(QList<Q*>* list, const QString& name)
{
    if (!list)
        return nullptr;
    for (Q* q : *list)
        if (q->name() == name)
            return q;
    return nullptr;
}
} // namespace

// The kind is compared without case, the name with it. An unknown kind or name changes nothing.
void DorrinMainWindow::setHotkeyForQueue(QString kind, QString name, QKeySequence key)
{
    if (!globals)
        return;
    Queue* queue = nullptr;
    if (kind.compare(QLatin1String("Batch"), Qt::CaseInsensitive) == 0)
        queue = findQueue(globals->batchQueues, name);
    else if (kind.compare(QLatin1String("Print"), Qt::CaseInsensitive) == 0)
        queue = findQueue(globals->printQueues, name);
    else if (kind.compare(QLatin1String("Folder"), Qt::CaseInsensitive) == 0)
        queue = findQueue(globals->folderQueues, name);
    else if (kind.compare(QLatin1String("CopySet"), Qt::CaseInsensitive) == 0) {
        // Copy sets are not Queue objects, so their controller takes the key and the method
        // returns before the common step below.
        if (globals->copySetDataController)
            globals->copySetDataController->setHotkeyForCopySet(name, key);
        return;
    }
    if (queue)
        setQueueHotkey(key, queue, false);
}
