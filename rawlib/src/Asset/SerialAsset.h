#pragma once
// An asset whose run is divided into numbered subtasks, each with a wait list of its own, so
// that waiters can block on one subtask instead of the whole asset.
#include "Asset/Asset.h"

#include <QVector>

class SerialAsset : public Asset
{
public:
    SerialAsset(const BaseAssetPtr& parent, Allocator* allocator) : Asset(parent, allocator) {}
    ~SerialAsset() override;

    int waitListPriority() override;
    QList<TMWaitList*> waitLists() override;

    void setSubtaskCount(int count);
    void resetSubTasks();
    // Returns the subtask's list with its lock held; queues the asset when the list is not
    // complete and the asset is not active.
    TMWaitList* waitSubtaskRedispatch(int index);
    int subtaskCount();

private:
    QVector<TMWaitList*> m_subtasks;
    QMutex m_subtaskLock;
    BaseAssetPtr m_held;
};
