#include "Asset/ProxyVersionAsset.h"

#include "Settings/ProcessingSettings.h"
#include "Asset/ProxySettingsAsset.h"
#include "Pipe/TileStack.h"

#include <QDebug>
#include <QReadWriteLock>

namespace {
unsigned stackBit(int mip, bool crop)
{
    return 1u << ((crop ? 0 : VersionAsset::kMips) + mip);
}
} // namespace

ProxyVersionAsset::~ProxyVersionAsset()
{
    QMutexLocker lock(&m_proxySnapshotLock);
    // A stack still holding the snapshot would outlive its version: that cannot happen, the
    // stacks hold the version.
    delete m_proxySnapshot;
    m_proxySnapshot = nullptr;
}

AssetPtr<SettingsAsset> ProxyVersionAsset::settingsAsset()
{
    AutoUser user;
    user.record(this);
    QMutexLocker lock(dataLock());
    if (m_proxySettings.isNull())
        m_proxySettings.set(new ProxySettingsAsset(AssetPtr<VersionAsset>(this)));
    return AssetPtr<SettingsAsset>(static_cast<SettingsAsset*>(m_proxySettings.get()));
}

void ProxyVersionAsset::singleRefChild(Asset* child)
{
    {
        QMutexLocker lock(dataLock());
        if (child && child == m_proxySettings.asset())
            return;
    }
    VersionAsset::singleRefChild(child);
}

void ProxyVersionAsset::effectiveZeroRefs()
{
    auto unused = [this] { return !m_proxySettings.isNull() && m_proxySettings->refs() == 1; };
    bool drop = false;
    if (effectiveRefs() == 0) {
        QMutexLocker lock(dataLock());
        drop = unused();
    }
    if (drop) {
        // Held while the settings go: their release reaches this version again.
        BaseAssetPtr hold(this);
        QMutexLocker lock(dataLock());
        if (unused())
            m_proxySettings.set(nullptr);
    }
    VersionAsset::effectiveZeroRefs();
}

int ProxyVersionAsset::write()
{
    qDebug("WHHHHOO called ProxyVersionAsset::write");
    return 0;
}

AssetPtr<TileStack> ProxyVersionAsset::tileStack(int mip, bool crop)
{
    AssetPtr<TileStack> stack = VersionAsset::tileStack(mip, crop);
    if (!stack.isNull() && mip >= 0 && mip < kMips) {
        QMutexLocker lock(dataLock());
        m_stacksAsked |= stackBit(mip, crop);
    }
    return stack;
}

ProcessingSettings* ProxyVersionAsset::processingSettingsAcquire()
{
    if (!row().settingID.isValid())
        return nullptr;
    AssetPtr<SettingsAsset> settings = settingsAsset();
    {
        AutoUser user;
        settings->waitBlock(user);
    }
    {
        QMutexLocker lock(&m_proxySnapshotLock);
        if (m_proxySnapshot) {
            ++m_proxySnapshot->refCount;
            return m_proxySnapshot;
        }
    }
    // Made outside the snapshot lock: a setter holds the settings lock while it pushes, and the
    // push takes the snapshot lock.
    ProcessingSettings* made;
    {
        QMutexLocker data(settings->dataLock());
        made = new ProcessingSettings(&settings->settings);
    }
    QMutexLocker lock(&m_proxySnapshotLock);
    if (!m_proxySnapshot) {
        m_proxySnapshot = made;
        // Curve tables made for the settings before the push are rebuilt from the new ones.
        QWriteLocker curves(&curveLock);
        for (auto it = curveRebuild.begin(); it != curveRebuild.end(); ++it)
            it.value() = true;
    } else {
        delete made;
    }
    ++m_proxySnapshot->refCount;
    return m_proxySnapshot;
}

void ProxyVersionAsset::processingSettingsRelease(ProcessingSettings* snapshot)
{
    if (!snapshot)
        return;
    QMutexLocker lock(&m_proxySnapshotLock);
    if (--snapshot->refCount == 0 && snapshot != m_proxySnapshot)
        delete snapshot;
}

void ProxyVersionAsset::pushSettings()
{
    AssetPtr<SettingsAsset> settings = settingsAsset();
    if (!settings.isNull()) {
        AutoUser user;
        settings->waitBlock(user);
    }
    {
        QMutexLocker lock(&m_proxySnapshotLock);
        if (m_proxySnapshot && m_proxySnapshot->refCount == 0)
            delete m_proxySnapshot;
        m_proxySnapshot = nullptr;
    }
    unsigned asked;
    {
        QMutexLocker lock(dataLock());
        asked = m_stacksAsked;
    }
    for (int crop = 0; crop < 2; ++crop)
        for (int mip = 0; mip < kMips; ++mip)
            if (asked & stackBit(mip, crop == 0)) {
                // The base hands back the stack it holds; one it dropped meanwhile is made
                // afresh, renders nothing until asked and goes again with this reference.
                AssetPtr<TileStack> stack = VersionAsset::tileStack(mip, crop == 0);
                if (!stack.isNull())
                    stack->versionSettingsChanged(0);
            }
}

void ProxyVersionAsset::clearSettingsAsset()
{
    {
        QMutexLocker lock(dataLock());
        m_proxySettings.set(nullptr);
    }
    pushSettings();
}
