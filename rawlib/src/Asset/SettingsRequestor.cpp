/*
 * Gathers versions whose settings changed and hands them to their writers in bursts. addVersion
 * queues a version with a time stamp and has the timer restarted through the hub; once the timer
 * runs out, timeUp moves queued entries to the in-flight map and starts their writers, and
 * assetComplete decides whether a writer runs again or leaves. One mutex guards the maps and the
 * priority counter.
 */
#include "Asset/SettingsRequestor.h"

#include "Asset/PreviewRequestor.h"
#include "Asset/VSettingsWriterAsset.h"
#include "Asset/VersionAsset.h"

std::atomic<QDateTime (*)()> SettingsRequestor::s_clock{nullptr};

namespace {
QDateTime now()
{
    QDateTime (*clock)() = SettingsRequestor::s_clock.load();
    return clock ? clock() : QDateTime::currentDateTime();
}
} // namespace

SettingsRequestor* SettingsRequestor::instance()
{
    static SettingsRequestor s_instance;
    return &s_instance;
}

SettingsRequestor::SettingsRequestor()
{
    setBasePriority(120000);
    m_timer.setSingleShot(true);
    m_timer.setInterval(2000);
    connect(&m_timer, &QTimer::timeout, this, &SettingsRequestor::timeUp);
}

int SettingsRequestor::queuedCount()
{
    QMutexLocker lock(&m_mutex);
    return m_queued.size();
}

int SettingsRequestor::inFlightCount()
{
    QMutexLocker lock(&m_mutex);
    return m_inFlight.size();
}

int SettingsRequestor::nextRelativePriority()
{
    QMutexLocker lock(&m_mutex);
    return m_nextRelative;
}

void SettingsRequestor::addVersion(const AssetPtr<VersionAsset>& version)
{
    if (version.isNull())
        return;
    // Waited for before the mutex is taken, so a version slow to load does not hold up the other
    // users of the maps.
    AutoUser user;
    version->waitBlock(user);
    QMutexLocker lock(&m_mutex);
    const QDateTime stamp = now();
    const DbID id = version->dbId();
    if (m_queued.contains(id)) {
        m_stamps.insert(id, stamp);
    } else if (m_inFlight.contains(id)) {
        // The writer already in flight is told to go round again; a queue entry would not restart
        // it, as timeUp passes over ids in flight.
        m_inFlight.value(id)->m_rewriteRequested.store(true);
    } else {
        m_queued.insert(id, version);
        m_stamps.insert(id, stamp);
    }
    AssetHub::instance()->send(new SendSettingsRequesterTimer);
}

void SettingsRequestor::resetTimer()
{
    m_timer.stop();
    m_timer.start();
}

void SettingsRequestor::timeUp()
{
    QMutexLocker lock(&m_mutex);
    const QDateTime stamp = now();
    const QList<DbID> ids = m_queued.keys();
    for (const DbID& id : ids) {
        // A change stamped no earlier than this moment stays queued; the notification addVersion
        // sends for it restarts the timer.
        if (!(m_stamps.value(id) < stamp))
            continue;
        AssetPtr<VersionAsset> version = m_queued.value(id);
        m_queued.remove(id);
        m_stamps.remove(id);
        if (m_inFlight.contains(id))
            continue;
        AssetPtr<VSettingsWriterAsset> writer = version->vSettingsWriterAsset();
        addTask(writer.get(), m_nextRelative);
        m_inFlight.insert(id, writer);
        writer->m_valid.store(false);
        writer->m_rewriteRequested.store(true);
        writer->waitRedispatch()->lock()->unlock();
        // Relative priorities run -1, -101 and so on to -9901; the next, -10001, falls below the
        // limit and starts over at -1.
        m_nextRelative -= 100;
        if (m_nextRelative < -9999)
            m_nextRelative = -1;
    }
}

void SettingsRequestor::assetComplete(const BaseAssetPtr& asset, int error)
{
    AssetPtr<VSettingsWriterAsset> writer{AssetRef(asset)};
    if (writer.isNull())
        return;
    AssetPtr<VersionAsset> version = writer->version();
    const DbID id = version.isNull() ? DbID() : version->dbId();
    QMutexLocker lock(&m_mutex);
    if (error != 0) {
        // A writer without its version, master or settings would fail again at once.
        m_inFlight.remove(id);
        removeTask(writer.get(), true);
    } else if (!writer->valid()) {
        writer->waitRedispatch()->lock()->unlock();
    } else if (writer->m_rewriteRequested.load()) {
        // Another write was asked for before the writer was done, so it is made invalid and queued
        // again while its entry stays in flight.
        writer->m_valid.store(false);
        writer->waitRedispatch()->lock()->unlock();
    } else {
        m_inFlight.remove(id);
        removeTask(writer.get(), true);
        if (!version.isNull() && version->isDirty())
            PreviewRequestor::instance()->addVersion(version);
    }
}

void SendSettingsRequesterTimer::run() { SettingsRequestor::instance()->resetTimer(); }
