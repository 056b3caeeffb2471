#include "Asset/AssetHub.h"

#include "Asset/AssetRequestor.h"
#include "Asset/ContainerAsset.h"
#include "Utilities/SanitizerAnnotations.h"
#include "Browser/SnooperHub.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>
#include <QThread>

AssetHub* AssetHub::instance()
{
    // Installed as the scheduler's monitor as soon as it exists: without it no completion
    // notice would ever reach a requestor.
    static AssetHub* s_hub = [] {
        auto* hub = new AssetHub;
        // Its notices run where it lives, so it belongs to the application's thread even when
        // a worker asks first (only the creating thread may move it). A host without an
        // application keeps it here; the library's start-up then gives it a thread of its own.
        if (QCoreApplication* app = QCoreApplication::instance())
            if (hub->thread() != app->thread())
                hub->moveToThread(app->thread());
        TMMangler::instance()->setMonitor(hub);
        return hub;
    }();
    return s_hub;
}

void AssetHub::send(AssetNotification* n)
{
    // While the application object goes, its queued events are deleted under the toolkit's
    // posting lock: a post from such a deletion (an asset's last reference) would wait on it
    // for ever, and nothing would deliver the notice anyway.
    if (m_stopped.load() || QCoreApplication::closingDown()) {
        delete n;
        return;
    }
    auto* e = new EnvelopeEvent(n);
    DORRIN_TSAN_RELEASE(e);
    QCoreApplication::postEvent(this, e, Qt::NormalEventPriority);
}

void AssetHub::customEvent(QEvent* e)
{
    // Before the first read of the event: its type was written on the sending thread too.
    DORRIN_TSAN_ACQUIRE(e);
    if (e->type() == QEvent::Type(EnvelopeEvent::kType)) {
        static_cast<EnvelopeEvent*>(e)->notification()->run();
    }
}

void AssetHub::taskComplete(TmTask* task, int error)
{
    if (!task->hasRequestors())
        return;
    if (auto* a = dynamic_cast<Asset*>(task))
        NotifyAssetComplete{a, error};
}

void AssetHub::taskHeapExhausted(TmTask*)
{
    send(new NotifyHeapExhausted);
    stopEvents();
}

void AssetHub::diskError()
{
    send(new NotifyDiskError);
    // A failed write on a worker must not carry on: the thread is held until the application
    // has closed. On the GUI thread the caller raises its own error.
    if (QThread::currentThread() != GuiRequestor::instance()->thread()) {
        m_workerHeld.store(true);
        forever
            QThread::sleep(1);
    }
}

// ---------------------------------------------------------------- walker

AssetCallbackList::AssetCallbackList(const BaseAssetPtr& asset) : m_asset(asset)
{
    if (Asset* a = m_asset.asset()) {
        a->requestorLock()->lock();
        m_locked = true;
        m_snapshot = a->requestorSet();
    }
}

AssetCallbackList::~AssetCallbackList()
{
    m_snapshot.clear();
    if (m_locked)
        m_asset.asset()->requestorLock()->unlock();
}

bool AssetCallbackList::next()
{
    Asset* a = m_asset.asset();
    while (++m_index < m_snapshot.size()) {
        if (a && a->hasRequestor(m_snapshot[m_index]))
            return true;
    }
    m_index = m_snapshot.size();
    return false;
}

AssetRequestor* AssetCallbackList::requestor() const
{
    return m_index >= 0 && m_index < m_snapshot.size() ? m_snapshot[m_index] : nullptr;
}

// ---------------------------------------------------------------- notifications

NotifyAssetChanged::NotifyAssetChanged(Asset* asset)
{
    auto* n = new NotifyAssetChanged;
    n->m_asset = asset;
    AssetHub::instance()->send(n);
}

void NotifyAssetChanged::run()
{
    AssetCallbackList walk(m_asset);
    while (walk.next())
        if (AssetRequestor* r = walk.requestor())
            r->assetChanged(m_asset);
}

NotifyChidrenAdded::NotifyChidrenAdded(ContainerAsset* container, QList<ContainerChildItem>& items)
{
    auto* n = new NotifyChidrenAdded;
    n->m_container = AssetPtr<ContainerAsset>(container);
    n->m_items = items;
    AssetHub::instance()->send(n);
}

void NotifyChidrenAdded::run()
{
    {
        AssetCallbackList walk(m_container);
        while (walk.next())
            if (AssetRequestor* r = walk.requestor())
                r->containerChildrenAdded(m_container, m_items);
    }
    SnooperHub::postContainerChildrenAdded(m_container, m_items);
}

NotifyChidrenRemoved::NotifyChidrenRemoved(ContainerAsset* container, QList<ContainerChildItem>& items)
{
    auto* n = new NotifyChidrenRemoved;
    n->m_container = AssetPtr<ContainerAsset>(container);
    n->m_items = items;
    AssetHub::instance()->send(n);
}

void NotifyChidrenRemoved::run()
{
    {
        AssetCallbackList walk(m_container);
        while (walk.next())
            if (AssetRequestor* r = walk.requestor())
                r->containerChildrenRemoved(m_container, m_items);
    }
    SnooperHub::postContainerChildrenRemoved(m_container, m_items);
}

NotifyAssetComplete::NotifyAssetComplete(Asset* asset, int error)
{
    auto* n = new NotifyAssetComplete;
    n->m_asset = asset;
    n->m_error = error;
    AssetHub::instance()->send(n);
}

void NotifyAssetComplete::run()
{
    AssetCallbackList walk(m_asset);
    while (walk.next())
        if (AssetRequestor* r = walk.requestor())
            r->assetComplete(m_asset, m_error);
}

static void closeApplication()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::closeAllWindows();
    QCoreApplication::exit(1);
}

static bool hasWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

void NotifyHeapExhausted::run()
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    qDebug("Kestravon is unable to allocate additional memory, and will now close.");
    if (hasWidgets())
        QMessageBox::critical(nullptr, QObject::tr("Out of memory"),
                              QObject::tr("Kestravon is unable to allocate additional memory, and will now close."),
                              QMessageBox::Ok);
    closeApplication();
}

void NotifyDiskError::run()
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    QString text = QObject::tr("Kestravon encountered an error writing to the disk and will now close");
    qDebug("%s", text.toLocal8Bit().constData());
    if (hasWidgets())
        QMessageBox::critical(nullptr, QObject::tr("Disk error"), text, QMessageBox::Ok);
    closeApplication();
}
