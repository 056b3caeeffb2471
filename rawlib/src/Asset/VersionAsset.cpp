#include "VersionAsset.h"

#include "ImageMasterAsset.h"
#include "SettingsAsset.h"

#include "VSettingsWriterAsset.h"
#include "VersionWriterAsset.h"

Allocator* VersionAsset::s_allocator = nullptr;

VersionAsset::VersionAsset(const BaseAssetPtr& parent, Allocator* allocator, const DbID& id)
    : IoAsset(parent, allocator)
{
    setDbId(id);
}

VersionAsset::~VersionAsset() = default;

bool VersionAsset::valid()
{
    QMutexLocker lock(dataLock());
    return m_loaded;
}

TMReturnStatus VersionAsset::run()
{
    {
        QMutexLocker lock(dataLock());
        m_loaded = true;
    }
    return finishRun(0);
}

void VersionAsset::effectiveZeroRefs()
{
    // Only the writer children still hold this version: let them go to break the cycle.
    QMutexLocker lock(dataLock());
    m_versionWriter.set(nullptr);
    m_settingsWriter.set(nullptr);
    m_settingsAsset.set(nullptr);
}

AssetPtr<SettingsAsset> VersionAsset::settingsAsset()
{
    QMutexLocker lock(dataLock());
    if (m_settingsAsset.isNull())
        m_settingsAsset.set(new SettingsAsset(AssetPtr<VersionAsset>(this)));
    return AssetPtr<SettingsAsset>(static_cast<SettingsAsset*>(m_settingsAsset.get()));
}

AssetPtr<VersionWriterAsset> VersionAsset::versionWriterAsset()
{
    QMutexLocker lock(dataLock());
    if (m_versionWriter.isNull())
        m_versionWriter.set(new VersionWriterAsset(BaseAssetPtr(this)));
    return AssetPtr<VersionWriterAsset>(m_versionWriter.get());
}

AssetPtr<VSettingsWriterAsset> VersionAsset::vSettingsWriterAsset()
{
    QMutexLocker lock(dataLock());
    if (m_settingsWriter.isNull())
        m_settingsWriter.set(new VSettingsWriterAsset(BaseAssetPtr(this)));
    return AssetPtr<VSettingsWriterAsset>(m_settingsWriter.get());
}

// ---------------------------------------------------------------- writers

VersionWriterAsset::VersionWriterAsset(const BaseAssetPtr& version) : Asset(version, Asset::s_allocator) {}

AssetPtr<VersionAsset> VersionWriterAsset::version() { return AssetPtr<VersionAsset>(AssetRef(parent())); }

bool VersionWriterAsset::valid()
{
    AssetPtr<VersionAsset> v = version();
    return !v.isNull() && !v->isDirty();
}

TMReturnStatus VersionWriterAsset::run()
{
    m_rewriteRequested.store(false);
    AssetPtr<VersionAsset> v = version();
    if (v.isNull())
        return finishRun(1);
    v->write(BaseAssetPtr(this));
    return finishRun(0);
}

VSettingsWriterAsset::VSettingsWriterAsset(const BaseAssetPtr& version) : Asset(version, Asset::s_allocator) {}

AssetPtr<VersionAsset> VSettingsWriterAsset::version() { return AssetPtr<VersionAsset>(AssetRef(parent())); }

TMReturnStatus VSettingsWriterAsset::run()
{
    m_rewriteRequested.store(false);
    // A failed write keeps the settings' needs-write mark, so the next change's write retries.
    AssetPtr<VersionAsset> v = version();
    if (!v.isNull()) {
        AssetPtr<SettingsAsset> settings = v->settingsAsset();
        if (!settings.isNull() && settings->valid())
            settings->write(BaseAssetPtr(this));
    }
    if (!m_rewriteRequested.load())
        m_valid.store(true);
    return finishRun(0);
}
