#pragma once
// The process-wide hub of change observers: settings changes and every container's children in the
// whole catalogue, whether or not the observer holds the container. A snooper registers itself when constructed and leaves when destroyed; a post calls
// every registered snooper at once, on the poster's thread, under the hub's lock.

#include "Asset.h"
#include "ContainerChildItem.h"

#include <QList>
#include <QMutex>

class ContainerAsset;
class Settings;
class SettingsAsset;
class VersionAsset;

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

    // Passes a version's settings change on to the metadata browser and the thumbnail models.
    static void postSettingsChanged(const AssetPtr<SettingsAsset>& settingsAsset,
                                    const AssetPtr<VersionAsset>& version, Settings* settings);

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
