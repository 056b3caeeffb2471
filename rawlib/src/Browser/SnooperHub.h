#pragma once
// The process-wide hub of change observers: settings changes, every container's children and
// manual order, and stacks opening or closing, in the whole catalogue, whether or not the
// observer holds the asset concerned. A snooper registers itself when constructed and leaves
// when destroyed; each of its bases registers on its own.
//
// A post calls every registered snooper of its kind in registration order, under the hub's lock.
// Posts made on the GUI thread (or with no application) run at once, on the poster's thread.
// The snoopers are models and views of the GUI thread, so a post from any other thread goes to
// the GUI thread with copies of its arguments and is delivered there in posting order.

#include "Asset/Asset.h"
#include "Catalogue/ContainerChildItem.h"
#include "Catalogue/DbID.h"

#include <QList>
#include <QMutex>

class ContainerAsset;
class Settings;
class SettingsAsset;
class VersionAsset;

class SettingsSnooper
{
public:
    SettingsSnooper();
    virtual ~SettingsSnooper();
    virtual void snoopedSettingsChanged(const AssetPtr<SettingsAsset>& settingsAsset,
                                        const AssetPtr<VersionAsset>& version, Settings* settings);
    // Kept for the subsystems that override it; the hub never posts it.
    virtual void snoopedRandomChanged();
    virtual void snoopedSettingsChanged(const QList<DbID>& versions, Settings* settings);
    virtual void snoopedVersionsMastersDirty(const QList<DbID>& versions);
};

class ContainerSnooper
{
public:
    ContainerSnooper();
    virtual ~ContainerSnooper();
    virtual void snoopedContainerChildrenAdded(const AssetPtr<ContainerAsset>& container,
                                               const QList<ContainerChildItem>& items);
    virtual void snoopedContainerChildrenRemoved(const AssetPtr<ContainerAsset>& container,
                                                 const QList<ContainerChildItem>& items);
    virtual void snoopedContainerUserOrderChanged(DbID container);
};

class StackSnooper
{
public:
    StackSnooper();
    virtual ~StackSnooper();
    virtual void snoopedStackStateChanged(const DbID& stack, bool open);
};

class SnooperHub
{
public:
    static SnooperHub* the();

    static void postSettingsChanged(const AssetPtr<SettingsAsset>& settingsAsset,
                                    const AssetPtr<VersionAsset>& version, Settings* settings);
    static void postSettingsChanged(const QList<DbID>& versions, Settings* settings);
    static void postVersionsMastersDirty(const QList<DbID>& versions);
    static void postContainerChildrenAdded(const AssetPtr<ContainerAsset>& container,
                                           const QList<ContainerChildItem>& items);
    static void postContainerChildrenRemoved(const AssetPtr<ContainerAsset>& container,
                                             const QList<ContainerChildItem>& items);
    static void postContainerUserOrderChanged(DbID container);
    static void postStackStateChanged(const DbID& stack, bool open);

    void addSettingsSnooper(SettingsSnooper* s);
    void removeSettingsSnooper(SettingsSnooper* s);
    void addContainerSnooper(ContainerSnooper* s);
    void removeContainerSnooper(ContainerSnooper* s);
    void addStackSnooper(StackSnooper* s);
    void removeStackSnooper(StackSnooper* s);

    // True where posts run at once: on the application's thread, or with no application.
    static bool onGuiThread();

private:
    friend class SnooperPost;
    SnooperHub() = default;

    // Not recursive: a snooper must not post, register or leave while it is being called.
    QMutex m_mutex;
    QList<SettingsSnooper*> m_settingsSnoopers;
    QList<ContainerSnooper*> m_containerSnoopers;
    QList<StackSnooper*> m_stackSnoopers;
};
