#include "SnooperHub.h"

#include <QMutexLocker>

SnooperHub* SnooperHub::the()
{
    static SnooperHub s_hub;
    return &s_hub;
}

void SnooperHub::addContainerSnooper(ContainerSnooper* s)
{
    QMutexLocker lock(&m_mutex);
    m_containerSnoopers.append(s);
}

void SnooperHub::removeContainerSnooper(ContainerSnooper* s)
{
    QMutexLocker lock(&m_mutex);
    m_containerSnoopers.removeOne(s);
}

void SnooperHub::postContainerChildrenAdded(const AssetPtr<ContainerAsset>& container,
                                            const QList<ContainerChildItem>& items)
{
    SnooperHub* hub = the();
    QMutexLocker lock(&hub->m_mutex);
    for (ContainerSnooper* s : qAsConst(hub->m_containerSnoopers))
        s->snoopedContainerChildrenAdded(container, items);
}

void SnooperHub::postContainerChildrenRemoved(const AssetPtr<ContainerAsset>& container,
                                              const QList<ContainerChildItem>& items)
{
    SnooperHub* hub = the();
    QMutexLocker lock(&hub->m_mutex);
    for (ContainerSnooper* s : qAsConst(hub->m_containerSnoopers))
        s->snoopedContainerChildrenRemoved(container, items);
}

ContainerSnooper::ContainerSnooper() { SnooperHub::the()->addContainerSnooper(this); }

ContainerSnooper::~ContainerSnooper() { SnooperHub::the()->removeContainerSnooper(this); }
