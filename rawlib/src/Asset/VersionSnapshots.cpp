// A version's processing snapshots and how a settings change reaches its children: the change is
// reduced to the earliest pipe step it affects, and once the requestors are ready the version
// drops what depends on that step and re-runs its stacks from it.
#include "Asset/VersionAsset.h"

#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Settings/ProcessingSettings.h"
#include "Asset/ReadyWait.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionChildFactories.h"

#include <QCoreApplication>
#include <QThread>

namespace {
int stepOf(const QString& name)
{
    Pipe* pipe = Pipe::instance();
    return pipe && pipe->hasFilter(name) ? pipe->filter(name)->step() : -1;
}

bool touchesCurves(OptionList* options)
{
    return options && options->groupPresent(QCoreApplication::translate("OptionList", "Curves"), 0);
}
} // namespace

ProcessingSettings* VersionAsset::processingSettingsAcquire()
{
    // A version without a settings row has nothing to render with but the empty snapshot.
    if (!row().settingID.isValid())
        return nullptr;
    AssetPtr<SettingsAsset> settings = settingsAsset();
    waitReady(settings.get());
    // The asset mutex comes before the snapshot mutex (a settings change takes them in that order),
    // so the histogram slot is read first.
    BaseAssetPtr histogram;
    {
        QMutexLocker data(dataLock());
        histogram = BaseAssetPtr(m_histogram.get());
    }
    QMutexLocker lock(&m_snapshotLock);
    if (!m_snapshot) {
        // A layer edit holds the settings lock across its change, and the change takes the snapshot
        // lock: never wait for the settings while holding it.
        while (!settings->dataLock()->tryLock()) {
            lock.unlock();
            QThread::msleep(1);
            lock.relock();
            if (m_snapshot) {
                ++m_snapshot->refCount;
                return m_snapshot;
            }
        }
        {
            struct Held {
                QRecursiveMutex* mutex;
                ~Held() { mutex->unlock(); }
            } held{settings->dataLock()};
            m_snapshot = new ProcessingSettings(&settings->settings);
        }
        if (!histogram.isNull())
            invalidateHistogram(histogram.asset());
        if (m_curvesChanged) {
            QWriteLocker curves(&curveLock);
            for (auto it = curveRebuild.begin(); it != curveRebuild.end(); ++it)
                it.value() = true;
            m_curvesChanged = false;
        }
    }
    ++m_snapshot->refCount;
    return m_snapshot;
}

void VersionAsset::processingSettingsRelease(ProcessingSettings* snapshot)
{
    if (!snapshot)
        return;
    QMutexLocker lock(&m_snapshotLock);
    if (--snapshot->refCount == 0 && snapshot != m_snapshot)
        delete snapshot;
}

int VersionAsset::restartStep()
{
    QMutexLocker lock(dataLock());
    return m_restartStep;
}

bool VersionAsset::settingsChanged(Settings* change)
{
    if (!change)
        return false;
    bool matters = false;
    bool curves = false;
    QMutexLocker lock(dataLock());
    int step = m_restartStep;
    bool otherLayer = false;
    for (SettingsLayer* layer : qAsConst(change->layers))
        if (layer && layer->layerId > 0)
            otherLayer = true;
    if (otherLayer) {
        const int clone = stepOf(QStringLiteral("CloneLayer"));
        for (SettingsLayer* layer : qAsConst(change->layers)) {
            if (!layer)
                continue;
            const bool changed = (layer->options && layer->options->count() > 0) ||
                                 (layer->removedOptions && layer->removedOptions->count() > 0) ||
                                 !layer->deletedRegions.isEmpty();
            if (changed) {
                if (clone >= 0)
                    step = qMin(step, clone);
                matters = true;
            }
            if (touchesCurves(layer->options))
                curves = true;
        }
    } else if (SettingsLayer* main = change->layerByID(0)) {
        if (main->options && main->options->count() > 0) {
            if (touchesCurves(main->options))
                curves = true;
            for (const QString& name : main->options->filtersPresent()) {
                const int s = stepOf(name);
                if (s >= 0)
                    step = qMin(step, s);
            }
        }
    }
    if (change->allChanged || !change->delLayers.isEmpty()) {
        const bool profiling = globals && globals->profilerMode;
        const int base = stepOf(profiling ? QStringLiteral("PreScalingFilter")
                                          : QStringLiteral("CameraRgbToWorkingspace_Rendered"));
        step = base + 1;
    }
    if (curves) {
        QMutexLocker snapshot(&m_snapshotLock);
        m_curvesChanged = true;
    }
    m_restartStep = step;
    if (step == kNoRestart && !matters)
        return false;
    setDirty(true);
    const bool polling = m_readyWait->isActive();
    lock.unlock();
    if (polling)
        return false;
    m_readyWait->go();
    return true;
}

void VersionAsset::stacksSettingsChanged(int step)
{
    // The caller holds the asset mutex; the stacks renew their snapshot from this version.
    for (int mip = 0; mip < kMips; ++mip) {
        for (int row = 0; row < 2; ++row) {
            AssetPtr<TileStack> stack(m_stacks[row][mip]->get());
            if (stack.isNull())
                continue;
            dataLock()->unlock();
            stack->versionSettingsChanged(step);
            dataLock()->lock();
        }
    }
}

void VersionAsset::requestorsReady(int)
{
    QMutexLocker lock(dataLock());
    {
        QMutexLocker snapshot(&m_snapshotLock);
        if (!m_preview.isNull())
            resetVersionPreview(m_preview.get());
    }
    invalidateThumb(SettingsEdited);
    {
        QMutexLocker snapshot(&m_snapshotLock);
        if (m_snapshot) {
            if (m_snapshot->refCount == 0)
                delete m_snapshot;
            m_snapshot = nullptr;
        }
    }
    const int step = m_restartStep;
    if (step < stepOf(QStringLiteral("AutoLevel")) && !m_histogram.isNull())
        invalidateHistogram(m_histogram.get());
    if (step < stepOf(QStringLiteral("Lumivant"))) {
        m_lumivant[0].set(nullptr);
        m_lumivant[1].set(nullptr);
    }
    if (!m_pluginData.isNull())
        invalidatePluginData(m_pluginData.get(), step);
    stacksSettingsChanged(step);
    m_restartStep = kNoRestart;
    lock.unlock();
    sendAssetChanged();
}

void VersionAsset::doGuiSettingsChanged()
{
    // Without a monitor conversion step the whole stack runs again.
    int step = stepOf(QStringLiteral("WorkingToMonitor"));
    if (step < 0)
        step = 0;
    {
        QMutexLocker lock(dataLock());
        stacksSettingsChanged(step);
    }
    sendAssetChanged();
}

void VersionAsset::invalidateThumb(ThumbChangeType reason)
{
    if (reason == Written) {
        QMutexLocker lock(dataLock());
        m_thumbJpeg.set(nullptr);
        m_previewJpeg.set(nullptr);
    }
    BaseAssetPtr t = thumb();
    if (!t.isNull())
        resetVersionThumb(t.asset(), int(reason));
}
