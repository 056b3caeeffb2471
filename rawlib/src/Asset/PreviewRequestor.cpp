/*
 * Feeds versions to their preview writers, a limited number at a time from the queue. Ids wait in
 * m_pending until sendOne moves them to m_inFlight, and each finished writer frees a place for the
 * next. m_mutex guards both maps.
 */
#include "Asset/PreviewRequestor.h"

#include "Asset/AssetManager.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionWriterAsset.h"

#include <QDebug>

PreviewRequestor* PreviewRequestor::instance()
{
    static PreviewRequestor s_instance;
    return &s_instance;
}

int PreviewRequestor::pendingCount()
{
    QMutexLocker lock(&m_mutex);
    return m_pending.size();
}

int PreviewRequestor::inFlightCount()
{
    QMutexLocker lock(&m_mutex);
    return m_inFlight.size();
}

void PreviewRequestor::addVersion(DbID id)
{
    QMutexLocker lock(&m_mutex);
    if (!m_pending.contains(id))
        m_pending.insert(id, id);
    sendOne();
}

// Goes straight to the writer, past the queue and its kMaxInFlight limit.
void PreviewRequestor::addVersion(const AssetPtr<VersionAsset>& version)
{
    QMutexLocker lock(&m_mutex);
    sendVersion(version);
}

// The caller holds m_mutex. The lowest id goes first, whatever the order of the requests, and an
// id whose version cannot be had is dropped, so the loop ends.
void PreviewRequestor::sendOne()
{
    while (m_inFlight.size() < kMaxInFlight && !m_pending.isEmpty()) {
        const DbID id = m_pending.firstKey();
        AssetPtr<VersionAsset> version{AssetManager::instance()->getAsset(id, "", false)};
        if (!version.isNull())
            sendVersion(version);
        m_pending.remove(id);
    }
}

bool PreviewRequestor::sendVersion(const AssetPtr<VersionAsset>& version)
{
    if (version.isNull())
        return true;
    AssetPtr<VersionWriterAsset> writer = version->versionWriterAsset();
    const DbID id = version->dbId();
    // A version already being written is not sent twice; the flag makes assetComplete run its
    // writer again.
    if (m_inFlight.contains(id)) {
        writer->m_rewriteRequested.store(true);
        return false;
    }
    QMutexLocker dataLock(writer->dataLock());
    m_inFlight.insert(id, id);
    addTask(writer.get(), 0);
    writer->waitRedispatch()->lock()->unlock();
    return true;
}

void PreviewRequestor::assetComplete(const BaseAssetPtr& asset, int error)
{
    if (error != 0)
        qDebug("Error %d writing preview.", error);
    AssetPtr<VersionWriterAsset> writer{AssetRef(asset)};
    if (writer.isNull())
        return;
    writer->dataLock()->lock();
    // An error ends the job even when a rewrite was requested. Otherwise a requested rewrite, or a
    // writer not yet valid, takes the other branch, where the id stays in flight and keeps its
    // place.
    if (error != 0 || (writer->valid() && !writer->m_rewriteRequested.load())) {
        AssetPtr<VersionAsset> version = writer->version();
        const DbID id = version.isNull() ? DbID() : version->dbId();
        {
            QMutexLocker lock(&m_mutex);
            m_inFlight.remove(id);
            m_pending.remove(id);
        }
        writer->dataLock()->unlock();
        removeTask(writer.get(), true);
        writer.reset();
        QMutexLocker lock(&m_mutex);
        sendOne();
    } else {
        writer->waitRedispatch()->lock()->unlock();
        writer->dataLock()->unlock();
    }
}
