#pragma once
// The image master: one source file of a catalogue with its Master row, the ids of its versions
// and the child assets that read the file (reader, EXIF, raw bytes, decoded samples, embedded
// JPEGs, noise profiles). Found by folder and file name or by id through the "ImageMaster"
// allocator; filled from the catalogue when its task runs.

#include "Asset/CameraReaderAsset.h"
#include "Asset/IoAsset.h"
#include "Catalogue/MasterTable.h"

#include <QFileInfo>
#include <QList>
#include <QSize>
#include <QStringList>

class ExifAsset;
class OriginalThumbAsset;
class OriginalPreviewAsset;
class UnCompressedRawDataAsset;
class RawDataAsset;
class SettingsAsset;
class Settings;
class OptionList;
class VersionAsset;

// Whether the reader reads a camera raw file.
class CameraReader;
bool cameraReaderIsRAW(const CameraReader* reader);

class ImageMasterAsset : public IoAsset
{
public:
    static const int kNoiseMips = 6;
    static const int kNoisePresets = 5;

    ImageMasterAsset(const BString& fileName, const DbID& folder);
    ~ImageMasterAsset() override;

    TMReturnStatus run() override;
    void singleRefChild(Asset* child) override;
    void effectiveZeroRefs() override;
    bool valid() override;
    // Writes the sidecar when it is due; false when it could not be (justWrite said why), the
    // master dirty and the sidecar due still.
    [[nodiscard]] bool write(const BaseAssetPtr& requester) override;
    void remove() override;
    void purge() override;
    BaseAssetManager* manager() const override;

    // Identity
    static BString pathFromID(DbID id);
    void rekey(const BString& fileName, const DbID& folder);
    void reid(const DbID& id);
    void dissociate();

    // File and row
    BString filePathName();
    virtual QSize mipSize(int level);
    bool isStale(bool ignoreSidecar);
    void fileExistsHint(bool exists);
    bool fileExists() const { return m_fileExists; }
    long updateProperties();
    void update(bool locked);
    BString& getCamera() { return m_row.camera; }
    DbID read(const QFileInfo& file, const DbID& id, const QString& text);
    int readLayerZeroSettings(const QFileInfo& file, Settings* settings);
    int runInline();
    void setPresetList(const QStringList& presets);
    QStringList presetList();
    void setImportKeywords(const BString& keywords);
    BString importKeywords();
    void setSidecarSync(bool sync);
    bool sidecarSync();
    // Writes the master's own-format sidecar; false when it could not be written.
    bool justWrite();
    // Descriptive metadata read afresh (sidecar, embedded XMP, EXIF): into `settings` as layer 0,
    // or, without one, for every version through the undo stack. 0 or an error code.
    int loadMetaData(Settings* settings);
    // As loadMetaData without settings, also keeping the versions' own values and an old
    // settings file's.
    int syncMetaData(bool unused);
    // The metadata sidecar of an image (its suffix replaced by ".xmp", else ".XMP").
    static QString metadataSidecarName(const QString& imagePath);
    // The quoted names a reload clears first: those the list lacks, and the three list fields.
    static QString metadataFilter(const OptionList& options);

    // The Master row: read and written under the master lock (several threads change it).
    MasterTableItem row();
    // Import marks on the row: a file referenced where it lies, a row no longer new, and the
    // container placement of the master's one version.
    void setReference(bool reference);
    void clearAdded();
    void setMasterVersionHID(const HID& hid);
    void setExifID(const DbID& id);
    void setThumbID(const DbID& id);
    DbID exifID();
    DbID thumbID();

    // Children, made on first request; never empty except a noise profile without its maker
    // or outside 6 x 5.
    AssetPtr<CameraReaderAsset> cameraReaderAsset();
    AssetPtr<ExifAsset> exifAsset();
    AssetPtr<OriginalThumbAsset> originalThumbAsset();
    AssetPtr<OriginalPreviewAsset> originalPreviewAsset();
    AssetPtr<UnCompressedRawDataAsset> unCompressedRawDataAsset();
    AssetPtr<RawDataAsset> rawDataAsset();
    BaseAssetPtr autoNoiseProfileAsset(int mip, int preset);

    // Versions
    QList<DbID> versions();
    void appendVersion(const DbID& id);
    void removeVersion(const DbID& id);
    DbID createVersion(const DbID& settingID, const DbID& importSettingID);
    DbID addVersion(const DbID& settingID, const DbID& importSettingID, const QFileInfo& file, Settings& settings,
                    const QString& sortdate);
    DbID addVersion(const DbID& settingID, const DbID& importSettingID, const QString& name, Settings& settings,
                    const QString& sortdate);
    AssetPtr<VersionAsset> newVersion(const AssetPtr<SettingsAsset>& settings);

    static Allocator* s_allocator;
    // Tests: called by a run right after it has looked whether the file exists.
    static void (*s_afterFileCheck)(ImageMasterAsset* master);

protected:
    // For test masters that stand in for a file: no key, no row.
    ImageMasterAsset(const BaseAssetPtr& parent, Allocator* allocator);

private:
    // The file path without taking PathAsset::s_rwlock (the caller holds it).
    BString filePathNameLocked();
    DbID insertVersion(const QString& name, const DbID& settingID, const DbID& importSettingID, Settings& settings,
                       const QString& sortdate, const QString& uuid);
    // Empties every slot that holds `child` (or, with null, every slot whose child only the
    // master holds). The caller holds the master lock.
    bool dropChild(Asset* child);
    int sweepChildren();
    template <class T> AssetPtr<T> child(ChildAssetPtr<Asset>& slot);
    int reloadMetaData(Settings* target, bool sync);

    MasterTableItem m_row;
    QList<DbID> m_versions;
    ChildAssetPtr<Asset> m_exif{this}; // ExifAsset
    ChildAssetPtr<Asset> m_cameraReader{this}; // CameraReaderAsset
    ChildAssetPtr<Asset> m_thumb{this}; // OriginalThumbAsset
    ChildAssetPtr<Asset> m_preview{this}; // OriginalPreviewAsset
    ChildAssetPtr<Asset> m_uncompressed{this}; // UnCompressedRawDataAsset
    ChildAssetPtr<Asset> m_raw{this}; // RawDataAsset
    ChildAssetPtr<Asset>* m_noise[kNoiseMips][kNoisePresets];
    // Slots are held untyped: the header does not need the children's classes.
    quint32 m_sweptChildren = 0;
    bool m_sidecarSync = false;
    BString m_importKeywords;
    QStringList m_presets;
    bool m_fileExists = false;
    // Under the wait list's lock: a child's hint came while a run was under way, perhaps after it
    // had looked at the file, so the run goes again.
    bool m_recheckFile = false;
};

// Maker of a master's automatic noise profile asset (the noise code registers the real one).
Asset* makeAutoNoiseProfileAsset(const AssetPtr<ImageMasterAsset>& master, int mip, int preset);
