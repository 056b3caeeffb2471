/*
 * Declares the base for parties that request assets, with notification hooks to override, and
 * three process-wide requestors that differ in base priority. A requestor adds an asset, hears
 * about it through the hooks and removes it when done; RequestorAssetPtr does the removal in its
 * destructor.
 */
#pragma once
// Parties that want assets computed and hear about them on the GUI thread.

#include "Asset/Asset.h"

#include <QPair>
#include <QThread>

class ReadyWait;
class ContainerAsset;
class SettingsAsset;
class VersionAsset;
class MetaDataAsset;
class NContainerAsset;
class Settings;

class AssetRequestor : public TMRequestor
{
public:
    AssetRequestor() = default;
    ~AssetRequestor() override = default;

    virtual void assetComplete(const BaseAssetPtr&, int) {}
    virtual void assetChanged(const BaseAssetPtr&) {}
    virtual void assetChildrenAdded(const BaseAssetPtr&, const QList<ContainerChildItem>&) {}
    virtual void assetChildrenRemoved(const BaseAssetPtr&, const QList<ContainerChildItem>&) {}
    // Unlike the other hooks this one has a body: an override has to submit a state to `poll`
    // itself, since the default's Ready answer is then no longer given.
    virtual void assetWantsToChange(const BaseAssetPtr& asset, ReadyWait* poll);
    virtual void containerChildrenAdded(const AssetPtr<ContainerAsset>&, const QList<ContainerChildItem>&) {}
    virtual void containerChildrenRemoved(const AssetPtr<ContainerAsset>&, const QList<ContainerChildItem>&) {}
    virtual void settingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>&, Settings*, bool) {}
    virtual void metaChildrenAdded(const AssetPtr<MetaDataAsset>&, const QList<ContainerChildItem>&) {}
    virtual void metaChildrenRemoved(const AssetPtr<MetaDataAsset>&, const QList<ContainerChildItem>&) {}
    virtual void metaVersionsAdded(const AssetPtr<MetaDataAsset>&, const QList<ContainerChildItem>&) {}
    virtual void metaVersionsRemoved(const AssetPtr<MetaDataAsset>&, const QList<ContainerChildItem>&) {}
    // These two overload the ContainerAsset hooks of the same name. A subclass that overrides just
    // one form hides the other from calls made through the subclass type.
    virtual void containerChildrenAdded(const AssetPtr<NContainerAsset>&, const QList<QPair<HID, DbID>>&) {}
    virtual void containerChildrenRemoved(const AssetPtr<NContainerAsset>&, const QList<QPair<HID, DbID>>&) {}

    void addAsset(const BaseAssetPtr& asset, int relative);
    void removeAsset(const BaseAssetPtr& asset);
    void setPriority(const BaseAssetPtr& asset, int relative);
    void startAsset(const BaseAssetPtr& asset);
};

class GarbageRequestor : public AssetRequestor
{
public:
    static GarbageRequestor* instance();
    void assetComplete(const BaseAssetPtr&, int) override {}

private:
    // The base priority is the largest value a 32-bit signed int can hold.
    GarbageRequestor() { setBasePriority(2147483647); }
};

// Through it a thread that is no task-manager worker waits for an asset at high priority.
class GuiRequestor : protected AssetRequestor
{
public:
    static GuiRequestor* instance();
    int blockGui(const BaseAssetPtr& asset, AutoUser& user, BMutexLocker* locker);
    QThread* thread() const { return m_thread; }
    // Inheritance is protected, so outside code can't convert to the base itself; this is its way
    // to get one.
    TMRequestor* requestor() { return this; }

private:
    // The object is built on the first call of instance(), so the thread making that call is the
    // one thread() reports from then on.
    GuiRequestor() : m_thread(QThread::currentThread()) { setBasePriority(1111111); }
    QThread* m_thread;
};

class BackgroundRequestor : public AssetRequestor
{
public:
    static BackgroundRequestor* instance();

private:
    BackgroundRequestor() { setBasePriority(140000); }
};

// Defined here because the body needs the complete AssetRequestor. The requestor must outlive the
// pointer, as it is called from this destructor.
template <class T>
RequestorAssetPtr<T>::~RequestorAssetPtr()
{
    if (m_requestor && !m_ptr.isNull())
        m_requestor->removeAsset(m_ptr);
}
