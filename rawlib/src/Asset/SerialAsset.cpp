/*
 * Keeps one heap-allocated wait list for each subtask, owned by the asset and guarded by one lock.
 * setSubtaskCount makes the lists, and waitSubtaskRedispatch then picks one by index for a waiter.
 */
#include "Asset/SerialAsset.h"

SerialAsset::~SerialAsset()
{
    qDeleteAll(m_subtasks);
    m_subtasks.clear();
    m_held.reset();
}

int SerialAsset::waitListPriority()
{
    int p = waitList()->priority();
    QMutexLocker lock(&m_subtaskLock);
    for (TMWaitList* l : qAsConst(m_subtasks))
        p = qMax(p, l->priority());
    return p;
}

QList<TMWaitList*> SerialAsset::waitLists()
{
    QMutexLocker lock(&m_subtaskLock);
    return m_subtasks.toList();
}

void SerialAsset::setSubtaskCount(int count)
{
    QMutexLocker lock(&m_subtaskLock);
    // Surplus lists are deleted before the resize drops their pointers. Going from 3 to 5, lists 0
    // to 2 stay and 3 and 4 are new.
    for (int i = count; i < m_subtasks.size(); ++i)
        delete m_subtasks[i];
    int old = m_subtasks.size();
    m_subtasks.resize(count);
    for (int i = old; i < count; ++i)
        m_subtasks[i] = new TMWaitList(this);
}

int SerialAsset::subtaskCount()
{
    QMutexLocker lock(&m_subtaskLock);
    return m_subtasks.size();
}

void SerialAsset::resetSubTasks()
{
    QMutexLocker lock(&m_subtaskLock);
    for (TMWaitList* l : qAsConst(m_subtasks))
        l->setComplete(false);
}

TMWaitList* SerialAsset::waitSubtaskRedispatch(int index)
{
    QMutexLocker lock(&m_subtaskLock);
    // The index must lie below subtaskCount().
    TMWaitList* l = m_subtasks.at(index);
    l->lock()->lock();
    if (!l->isComplete() && !isActive())
        TMMangler::instance()->run(this, true);
    return l;
}
