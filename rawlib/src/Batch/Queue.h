#pragma once
// The common part of batch, print and folder queues: a name, a stored file, item counts, and
// the hotkey that sends the selection to the queue.

#include <QKeySequence>
#include <QString>

class Queue
{
public:
    Queue() = default;
    virtual ~Queue() = default;

    virtual QString name() = 0;
    // Writes the queue's file; false when it was not written (the earlier file stays). Not
    // virtual, so that a dropped answer is seen whatever the queue's type.
    [[nodiscard]] bool saveQueue() { return doSaveQueue(); }
    virtual int totalCount() const = 0;
    virtual int activeCount() const = 0;
    virtual int completedCount() const = 0;

    QKeySequence hotkey;
    // Id of the shortcut bound to the hotkey by the main window; -1 when none.
    qint32 shortcutId = -1;

protected:
    virtual bool doSaveQueue() = 0;
};
