#pragma once
// The bridge from any thread to the GUI thread: notifications are posted as events to the hub
// and run there, calling the requestors registered on their asset. The hub is also the task
// manager's monitor.

#include "Asset/Asset.h"
#include "Utilities/SanitizerAnnotations.h"

#include <QEvent>
#include <QObject>

class AssetNotification
{
public:
    virtual ~AssetNotification() = default;
    virtual void run() = 0;
};

class EnvelopeEvent : public QEvent
{
public:
    static const int kType = 4242;
    explicit EnvelopeEvent(AssetNotification* n) : QEvent(QEvent::Type(kType)), m_notification(n) {}
    // Dropped undelivered (the hub or the application going), it goes on the hub's thread too:
    // the hand-over from the sending thread is told to the thread checker here as on delivery.
    ~EnvelopeEvent() override
    {
        DORRIN_TSAN_ACQUIRE(this);
        delete m_notification;
    }
    AssetNotification* notification() const { return m_notification; }

private:
    AssetNotification* m_notification;
};

class AssetHub : public QObject, public TMMonitor
{
    Q_OBJECT
public:
    static AssetHub* instance();

    void taskQueued(TmTask*) override {}
    void taskComplete(TmTask* task, int error) override;
    void taskHeapExhausted(TmTask* task) override;
    virtual void send(AssetNotification* n);

    void stopEvents() { m_stopped.store(true); }
    bool isStopped() const { return m_stopped.load(); }
    void diskError();
    // Whether a worker is held after a failed write: its run never ends, so a wait on it that
    // timed out is no run still going.
    bool workerHeld() const { return m_workerHeld.load(); }

protected:
    void customEvent(QEvent* e) override;

private:
    AssetHub() = default;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_workerHeld{false};
};

// Walks the requestors registered on an asset, holding its requestor lock for its whole life.
class AssetCallbackList
{
public:
    explicit AssetCallbackList(const BaseAssetPtr& asset);
    ~AssetCallbackList();
    AssetCallbackList(const AssetCallbackList&) = delete;
    AssetCallbackList& operator=(const AssetCallbackList&) = delete;

    bool next();
    AssetRequestor* requestor() const;
    bool contains(AssetRequestor* r) const { return m_snapshot.contains(r); }
    bool isEmpty() const { return m_snapshot.isEmpty(); }
    const QList<AssetRequestor*>& snapshot() const { return m_snapshot; }

private:
    BaseAssetPtr m_asset;
    bool m_locked = false;
    QList<AssetRequestor*> m_snapshot;
    int m_index = -1;
};

// Senders write one temporary construction: `NotifyAssetChanged{asset};` posts a copy that
// holds the asset; the temporary itself stays empty.
class NotifyAssetChanged : public AssetNotification
{
public:
    explicit NotifyAssetChanged(Asset* asset);
    void run() override;

private:
    NotifyAssetChanged() = default;
    BaseAssetPtr m_asset;
};

class NotifyAssetComplete : public AssetNotification
{
public:
    NotifyAssetComplete(Asset* asset, int error);
    void run() override;

private:
    NotifyAssetComplete() = default;
    BaseAssetPtr m_asset;
    int m_error = 0;
};

class ContainerAsset;

// Children added to or removed from a container: its requestors hear first, then the
// container snoopers of the whole library.
class NotifyChidrenAdded : public AssetNotification
{
public:
    NotifyChidrenAdded(ContainerAsset* container, QList<ContainerChildItem>& items);
    void run() override;

private:
    NotifyChidrenAdded() = default;
    AssetPtr<ContainerAsset> m_container;
    QList<ContainerChildItem> m_items;
};

class NotifyChidrenRemoved : public AssetNotification
{
public:
    NotifyChidrenRemoved(ContainerAsset* container, QList<ContainerChildItem>& items);
    void run() override;

private:
    NotifyChidrenRemoved() = default;
    AssetPtr<ContainerAsset> m_container;
    QList<ContainerChildItem> m_items;
};

class NotifyHeapExhausted : public AssetNotification
{
public:
    void run() override;
};

class NotifyDiskError : public AssetNotification
{
public:
    void run() override;
};
