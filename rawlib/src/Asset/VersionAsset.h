#pragma once
// A version of an image master: its catalogue row, its master, and everything derived from it
// as child assets (tile stacks at mip levels 0 to 4 with and without the crop, settings,
// writers, thumbnails and previews, the processing assets). It hands the pipeline counted
// snapshots of its settings and turns a settings change into the earliest pipe step to re-run.

#include "Asset/AssetRequestor.h"
#include "Asset/IoAsset.h"
#include "Catalogue/MetaVersionList.h"
#include "Asset/VSettingsWriterAsset.h"
#include "Catalogue/VersionTable.h"
#include "Asset/VersionWriterAsset.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QRect>
#include <QReadWriteLock>

#include <memory>

class CameraReader;
class CShapeRegion;
class ImageMasterAsset;
class OptionList;
class PathAsset;
class ProcessingSettings;
class ReadyWait;
class Settings;
class SettingsAsset;
class SettingsLayer;
class TileStack;

class VersionAsset : public IoAsset
{
public:
    enum ThumbChangeType { BecameHot = 0, BecameCold = 1, SettingsEdited = 2, Written = 3 };
    static constexpr int kNoRestart = 2147483647;
    static const int kMips = 5;
    static const int kCurveTableSize = 262144;

    VersionAsset(const AssetPtr<ImageMasterAsset>& master, Allocator* allocator);
    // A version of a known id without a master yet (found by the row's master id on demand).
    VersionAsset(const BaseAssetPtr& parent, Allocator* allocator, const DbID& id);
    ~VersionAsset() override;

    TMReturnStatus run() override;
    void singleRefChild(Asset* child) override;
    void effectiveZeroRefs() override;
    bool valid() override;
    void requestorsReady(int priority) override;
    void purge() override;
    virtual void setValid(bool loaded);
    virtual AssetPtr<SettingsAsset> settingsAsset();

    // Row
    VersionTableItem row();
    void setRow(const VersionTableItem& item);
    virtual AssetPtr<ImageMasterAsset> imageMaster();

    // Children
    bool hasSettingsAsset();
    AssetPtr<VersionWriterAsset> versionWriterAsset();
    AssetPtr<VSettingsWriterAsset> vSettingsWriterAsset();
    BaseAssetPtr thumb();
    BaseAssetPtr thumbJpeg();
    BaseAssetPtr preview();
    BaseAssetPtr previewJpeg();
    BaseAssetPtr autoLevelHistogram();
    BaseAssetPtr lumivant(bool applyCrop = true);
    BaseAssetPtr pluginData();
    // A shape region's images over the part of it the photograph (full-size region coordinates)
    // needs; with none given, over the whole shape.
    BaseAssetPtr regionSourceImgAsset(CShapeRegion* region, const QRect& photograph = QRect());
    BaseAssetPtr regionAlphaImgAsset(CShapeRegion* region, const QRect& photograph = QRect());
    // The table of a layer of a render's snapshot, kept per layer position and shared while the
    // layer's values stay the same; it never reads the live settings.
    BaseAssetPtr exposureLut(const SettingsLayer* layer, const CameraReader* reader, bool flag);
    BaseAssetPtr noiseEngineAsset(const ProcessingSettings* snapshot, int mip);
    BaseAssetPtr noiseEngineAsset(const ProcessingSettings* snapshot, int first, int second, int third);
    // The stack of a mip level; in a task thread it may yield until the master and its reader
    // are valid.
    virtual AssetPtr<TileStack> tileStack(int mip, bool crop);
    AssetPtr<TileStack> tileStack(int mip) { return tileStack(mip, true); }

    // What the processing pipe asks of a version.
    virtual ProcessingSettings* processingSettingsAcquire();
    virtual void processingSettingsRelease(ProcessingSettings* settings);
    virtual BString readerName();
    virtual BaseAssetPtr cameraReaderAsset();

    // Settings changes
    virtual bool settingsChanged(Settings* change);
    void doGuiSettingsChanged();
    void invalidateThumb(ThumbChangeType reason);
    int restartStep();
    // The curves filter's tables: read under curveLock for reading, built under it for writing.
    QReadWriteLock curveLock;
    QMap<int, unsigned short*> curveTables;
    QMap<int, bool> curveRebuild;

    // Crop, dependencies, metadata
    QRect cropRect();
    void doDependencies(OptionList* changes);
    void validateOptions(Settings* settings);
    void validateOptions(ProcessingSettings* snapshot);
    bool appendMetadata(QHash<QString, MetaVersionList>& meta);
    // The same from the version's options at hand, without waiting for its settings asset.
    static bool appendMetadataOf(OptionList* options, const DbID& version, QHash<QString, MetaVersionList>& meta);
    [[nodiscard]] bool rename(const BString& name, bool write);
    BString getPreviewFileName(const AssetPtr<PathAsset>& folder);
    DbID getPreviewContainerID();

    static Allocator* s_allocator;

private:
    template <class Make> BaseAssetPtr childIn(ChildAssetPtr<Asset>& slot, Make make);
    // Empties the slot or entry holding `child`, or with null every one only the version holds.
    bool releaseChildren(Asset* child);
    void stacksSettingsChanged(int step);
    void waitReady(Asset* asset);
    void validateMainOptions(OptionList* options, bool cropOn);

    AssetPtr<ImageMasterAsset> m_master;
    ChildAssetPtr<TileStack>* m_stacks[2][kMips];
    ChildAssetPtr<Asset> m_settingsAsset{this};
    ChildAssetPtr<VersionWriterAsset> m_versionWriter{this};
    ChildAssetPtr<VSettingsWriterAsset> m_settingsWriter{this};
    ChildAssetPtr<Asset> m_thumbJpeg{this};
    ChildAssetPtr<Asset> m_thumb{this};
    ChildAssetPtr<Asset> m_previewJpeg{this};
    ChildAssetPtr<Asset> m_preview{this};
    QMutex m_snapshotLock;
    ProcessingSettings* m_snapshot = nullptr;
    ChildAssetPtr<Asset> m_histogram{this};
    ChildAssetPtr<Asset> m_lumivant[2] = {ChildAssetPtr<Asset>(this), ChildAssetPtr<Asset>(this)};
    ChildAssetPtr<Asset> m_pluginData{this};
    VersionTableItem m_row;
    ReadyWait* m_readyWait = nullptr;
    int m_sweep = 0;
    int m_depth = 0;
    bool m_loaded = false;
    QMap<BString, std::shared_ptr<ChildAssetPtr<Asset>>> m_regionSources;
    QMap<BString, std::shared_ptr<ChildAssetPtr<Asset>>> m_regionAlphas;
    QMap<int, std::shared_ptr<ChildAssetPtr<Asset>>> m_exposure;
    int m_restartStep = kNoRestart;
    bool m_curvesChanged = false;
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
