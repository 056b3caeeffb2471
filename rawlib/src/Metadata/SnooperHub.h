#pragma once
// Observers of every container's children in the whole catalogue, whether or not they hold the
// container. A snooper registers itself when constructed and leaves when destroyed; a post calls
// every registered snooper at once, on the poster's thread, under the hub's lock.

#include "Asset.h"
#include "ContainerChildItem.h"

#include <QList>
#include <QMutex>

class ContainerAsset;

class ContainerSnooper
{
public:
    ContainerSnooper();
    virtual ~ContainerSnooper();
    virtual void snoopedContainerChildrenAdded(const AssetPtr<ContainerAsset>&, const QList<ContainerChildItem>&) {}
    virtual void snoopedContainerChildrenRemoved(const AssetPtr<ContainerAsset>&, const QList<ContainerChildItem>&) {}
};

class SnooperHub
{
public:
    static SnooperHub* the();

    static void postContainerChildrenAdded(const AssetPtr<ContainerAsset>& container,
                                           const QList<ContainerChildItem>& items);
    static void postContainerChildrenRemoved(const AssetPtr<ContainerAsset>& container,
                                             const QList<ContainerChildItem>& items);

    void addContainerSnooper(ContainerSnooper* s);
    void removeContainerSnooper(ContainerSnooper* s);

private:
    SnooperHub() = default;

    // Not recursive: a snooper must not post, register or leave while it is being called.
    QMutex m_mutex;
    QList<ContainerSnooper*> m_containerSnoopers;
};
