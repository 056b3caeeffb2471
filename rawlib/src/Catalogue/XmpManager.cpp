/*
 * Feeds an export queue from two events: itemAdded wakes a manager, and assetComplete ends its
 * writer. Both finish in tryStartOne, so a completed writer pulls in the next row and no loop or
 * thread is needed here. The table holds the real queue, and m_remaining is just its size when
 * last counted. The writer fields change only under m_lock, which tryStartOne does not take
 * itself: its callers must hold it.
 */
#include "Catalogue/XmpManager.h"

#include "Asset/AssetManager.h"
#include "DbManager/DbManager.h"
#include "Batch/WorkieHub.h"
#include "Catalogue/XmpExportTable.h"
#include "Asset/XmpWriterAsset.h"

#include <QDebug>

XmpManager* XmpManager::instanceStandard()
{
    static XmpManager s_instance(false);
    return &s_instance;
}

XmpManager* XmpManager::instanceDorrin()
{
    static XmpManager s_instance(true);
    return &s_instance;
}

XmpManager::XmpManager(bool ownFormat)
    : m_ownFormat(ownFormat),
      m_table(ownFormat ? &AssetManager::instance()->bXmpExportTable : &AssetManager::instance()->xmpExportTable)
{
}

XmpManager::~XmpManager() = default;

void XmpManager::init()
{
    setBasePriority(kBasePriority);
    itemAdded();
}

void XmpManager::itemAdded()
{
    QMutexLocker lock(&m_lock);
    // A finished or cancelled run starts afresh. The 1 stands in until tryStartOne counts: if the
    // table is still empty, its count 0 differs from 1, so the early return is passed and
    // m_complete is set again.
    if (m_complete) {
        m_completed = 0;
        m_remaining = 1;
        m_complete = false;
        m_cancelled = false;
    }
    tryStartOne();
}

void XmpManager::tryStartOne()
{
    if (m_writer.isNull()) {
        const DbID master = m_table->grabNextMaster();
        if (master.db != 0 || master.id != 0) {
            m_writer = AssetPtr<XmpWriterAsset>(new XmpWriterAsset(master, m_ownFormat));
            m_writerMaster = master;
            addAsset(m_writer, 0);
            startAsset(m_writer);
        }
    }
    const int count = m_table->count();
    if (count == m_remaining && m_completed == m_reportedCompleted)
        return;
    m_remaining = count;
    if (count == 0)
        m_complete = true;
    m_reportedCompleted = m_completed;
    WorkieHub::jobChanged(this);
}

void XmpManager::assetComplete(const BaseAssetPtr& asset, int)
{
    QMutexLocker lock(&m_lock);
    BSqlQuery query(DbManager::instance()->rootConnection(), true);
    TransactionLevel level(query);
    // A completion that is not the current writer's must neither delete m_writerMaster's row nor
    // clear a writer still running.
    if (m_writer.isNull() || asset.asset() != m_writer.get()) {
        (void)level.commit(); // nothing was written in it
        return;
    }
    // The row goes whatever the writer's outcome: a failed sidecar is not tried again. A row
    // that stays is written again at the next start, which rewrites the same sidecar.
    if (!m_table->removeMaster(m_writerMaster))
        qDebug() << "The written sidecar's queue row stays:" << m_writerMaster;
    ++m_completed;
    removeAsset(m_writer);
    m_writer = AssetPtr<XmpWriterAsset>();
    m_writerMaster = DbID();
    if (!level.commit())
        qDebug("The sidecar queue's row removal was not kept");
    // Comes after m_writer is cleared: with it still set, tryStartOne would start nothing and the
    // waiting rows would stall.
    tryStartOne();
}

void XmpManager::cancel()
{
    if (m_ownFormat)
        return;
    QMutexLocker lock(&m_lock);
    if (!m_table->removeAll())
        qDebug("The sidecar queue could not be emptied: its rows are written at the next start");
    // Ends the run, so the next itemAdded zeroes the counts; m_remaining keeps its last value
    // until tryStartOne counts again.
    m_complete = true;
    m_cancelled = true;
}

DbID XmpManager::writing() const
{
    QMutexLocker lock(&m_lock);
    return m_writerMaster;
}

QString XmpManager::name() { return m_ownFormat ? tr("Save Settings") : tr("Export XMP"); }
QString XmpManager::description() { return QString(); }
QString XmpManager::currentJob() { return QStringLiteral("%CURRENT_JOB%"); }
QString XmpManager::currentItem() { return QStringLiteral("%ACTIVE_ITEM%"); }
int XmpManager::remaining() { return m_remaining; }
int XmpManager::completed() { return m_completed; }
int XmpManager::totalJobs() { return m_remaining + m_completed; }
bool XmpManager::isIdle() { return m_remaining == 0; }
bool XmpManager::isCancelable() { return !m_ownFormat; }
bool XmpManager::isComplete() { return m_remaining == 0; }
bool XmpManager::isCancelled() { return m_cancelled; }
