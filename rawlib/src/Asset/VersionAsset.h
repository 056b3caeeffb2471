#pragma once
// A version of an image, as far as the asset framework's requestors need it: its catalogue
// identity, its dirty flag and its two writer children (preview and settings).

#include "AssetRequestor.h"
#include "IoAsset.h"
#include "VSettingsWriterAsset.h"
#include "VersionWriterAsset.h"

class ProcessingSettings;
class SettingsAsset;
class TileStack;
class ImageMasterAsset;
class Settings;

class VersionAsset : public IoAsset
{
public:
    VersionAsset(const BaseAssetPtr& parent, Allocator* allocator, const DbID& id);
    ~VersionAsset() override;

    bool valid() override;
    TMReturnStatus run() override;
    void effectiveZeroRefs() override;

    // The version's settings, created on first use with the version as parent.
    virtual AssetPtr<SettingsAsset> settingsAsset();
    // Takes a change of the settings into account (what to render again, the write mark); the
    // settings asset passes the result on.
    virtual bool settingsChanged(Settings* change);
    virtual AssetPtr<ImageMasterAsset> imageMaster();
    AssetPtr<VersionWriterAsset> versionWriterAsset();
    AssetPtr<VSettingsWriterAsset> vSettingsWriterAsset();

    // What the processing pipe asks of a version: the counted render snapshot of its settings,
    // the name of its master's reader ("GenericJpeg", "GenericTiff", a camera reader) and the
    // master's camera reader asset.
    virtual ProcessingSettings* processingSettingsAcquire();
    virtual void processingSettingsRelease(ProcessingSettings* settings);
    virtual BString readerName();
    virtual BaseAssetPtr cameraReaderAsset();
    // The version's tile stack at a mip level, with or without the crop step.
    virtual AssetPtr<TileStack> tileStack(int mip, bool crop);

    static Allocator* s_allocator;

protected:
    bool m_loaded = false;
    ChildAssetPtr<VersionWriterAsset> m_versionWriter{this};
    ChildAssetPtr<VSettingsWriterAsset> m_settingsWriter{this};
    // Held untyped: the header does not need the settings asset's class.
    ChildAssetPtr<Asset> m_settingsAsset{this};
};

// A requestor's hold on a version also covers the version's settings asset.
template <>
inline RequestorAssetPtr<VersionAsset>::~RequestorAssetPtr()
{
    if (m_requestor && !m_ptr.isNull()) {
        BaseAssetPtr settings = m_ptr->settingsAsset();
        if (!settings.isNull())
            m_requestor->removeAsset(settings);
        m_requestor->removeAsset(m_ptr);
    }
}
