#include "Asset/VSettingsWriterAsset.h"

#include "Asset/AssetWaits.h"
#include "Asset/ImageMasterAsset.h"
#include "Catalogue/NewSettingsTable.h"
#include "Settings/SettingsAsset.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QWriteLocker>

VSettingsWriterAsset::VSettingsWriterAsset(const BaseAssetPtr& version) : IoAsset(version, heavyOrDefaultAllocator()) {}

VSettingsWriterAsset::~VSettingsWriterAsset() = default;

AssetPtr<VersionAsset> VSettingsWriterAsset::version() { return AssetPtr<VersionAsset>(AssetRef(parent())); }

TMReturnStatus VSettingsWriterAsset::run()
{
    // What it waited for failed: waiting again would only fail again.
    if (const int woken = wakeError())
        return finishRun(woken);
    m_rewriteRequested.store(false);
    AutoUser user;
    TMReturnStatus blocked;
    AssetPtr<VersionAsset> v = version();
    AssetPtr<ImageMasterAsset> master;
    if (!waitVersionAndMaster(*this, v, user, master, blocked))
        return blocked;
    AssetPtr<SettingsAsset> settings = v->settingsAsset();
    if (settings.isNull())
        return finishRun(1);
    if (!waitAssetValid(user, settings.get(), blocked))
        return blocked;
    bool written = true;
    {
        // The same order as the settings writes of commands, so the two never interleave.
        QWriteLocker store(&NewSettingsTable::s_rwLock);
        QMutexLocker data(settings->dataLock());
        if (settings->isDirty())
            written = settings->write(BaseAssetPtr(this));
    }
    // Settings the store did not take are no write: they stay dirty for the next edit's writer,
    // and no preview is made of what was not stored.
    if (!written)
        return finishRun(1);
    // The preview stands on the stored settings; a sidecar not written is tried again later.
    if (master->isDirty() && !master->write(BaseAssetPtr(this)))
        qWarning().noquote() << QStringLiteral("The XMP sidecar of '%1' could not be written; it is tried again at "
                                               "the next change")
                                    .arg(master->filePathName().toQString());
    user.clear();
    {
        QMutexLocker lock(dataLock());
        if (!m_rewriteRequested.load())
            m_valid.store(true);
    }
    if (Allocator* a = allocator())
        a->touchAsset(this);
    return finishRun(0);
}
