// The batch item's life: its entry, the settings hand-over between steps and its reports to the
// controller. The phases are in BatchAssetSetup.cpp, BatchAssetRender.cpp and BatchAssetCopy.cpp.
#include "Batch/BatchAsset.h"

#include "Utilities/BError.h"
#include "Batch/BatchControllerAsset.h"
#include "Batch/BatchItem.h"
#include "Batch/BatchOutputNames.h"
#include "Batch/BatchQueue.h"
#include "Asset/OutputAsset.h"
#include "Asset/ProxyVersionAsset.h"
#include "Asset/RawDataAsset.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionWriterAsset.h"

#include <QDebug>

#include <typeinfo>

QMutex externalAppLock;

BatchAsset::BatchAsset(BatchItem* item, const BaseAssetPtr& parent)
    : Asset(parent, Asset::s_allocator), m_item(item)
{
}

BatchAsset::~BatchAsset()
{
    if (!m_rawData.isNull())
        m_rawData->removeDependent(this);
    if (!m_reservedName.isEmpty())
        BatchOutputNames::release(m_reservedName);
    if (m_state != New && m_item && m_item->queue)
        m_item->queue->removeItem(m_item);
}

bool BatchAsset::valid() { return m_state == Finished; }

void BatchAsset::leaveQueue()
{
    BatchItem* item = m_item;
    if (m_state == New || !item || !item->queue)
        return;
    m_item = nullptr;
    item->queue->removeItem(item);
}

void BatchAsset::need(AutoUser& user, Asset* asset)
{
    user.record(asset);
    TMWaitList* list = asset->waitRedispatch();
    if (!asset->valid()) {
        m_waitingFor = typeid(*asset).name();
        throw TMReturnStatus(TMReturnStatus::Blocked, list);
    }
    list->lock()->unlock();
}

void BatchAsset::yield() { throw TMReturnStatus(TMReturnStatus::Yield, nullptr); }

TMReturnStatus BatchAsset::finishItem(int code)
{
    // The outcome is on the wait list before the controller reads it; the list's lock is not
    // held while the controller is told, since the controller takes its own locks.
    waitList()->setError(code);
    const AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
    if (!controller.isNull())
        controller->assetDone(AssetPtr<BatchAsset>(this));
    if (!m_output.isNull())
        m_output->setBatchAsset(AssetPtr<BatchAsset>());
    m_output = AssetPtr<OutputAsset>();
    return finishRun(code);
}

void BatchAsset::finishAndThrow(int code) { throw finishItem(code); }

TMReturnStatus BatchAsset::run()
{
    // Off its queue already: the item is gone, and with it everything left to do.
    if (!m_item && m_state != New)
        return finishRun(waitList()->error());
    // An asset this item waited for failed: the item fails, whatever would follow.
    if (wakeError() != 0) {
        qDebug("BatchAsset: %s failed (%d) while it waited for %s", m_item ? qPrintable(m_item->leading1) : "",
               wakeError(), m_waitingFor);
        return finishItem(1);
    }

    if (m_clearPending) {
        m_clearPending = false;
        m_pushPending = true;
        if (!m_version.isNull())
            m_version->clearSettingsAsset();
        m_pushPending = false;
    } else if (m_pushPending) {
        if (!m_version.isNull())
            m_version->pushSettings();
        m_pushPending = false;
    }

    try {
        switch (m_state) {
        case New:
            m_state = SettingUp;
            doInit();
            break;
        case SettingUp:
            doInit();
            break;
        case Processing:
            doProcessing();
            break;
        default:
            touch();
            return finishRun(0);
        }
    } catch (const IBError& e) {
        return finishItem(int(e.type()));
    }
    // The phases end by throwing their outcome; a phase that returns has nothing left to do.
    touch();
    return finishRun(0);
}

void BatchAsset::outputComplete()
{
    if (!m_almostDone)
        return;
    const AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
    if (!controller.isNull())
        controller->assetAlmostDone(AssetPtr<BatchAsset>(this));
}

void BatchAsset::doClearSettings()
{
    if (!m_settingsChanged)
        return;
    m_settingsChanged = false;
    m_clearPending = true;
    yield();
}

void BatchAsset::doPushSettings()
{
    m_pushPending = true;
    yield();
}

void BatchAsset::advance()
{
    ++m_currentFormat;
    doClearSettings();
}
