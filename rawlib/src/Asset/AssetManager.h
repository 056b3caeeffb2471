#pragma once
// Asset managers: one live asset per catalogue object, found by catalogue id, by name and id,
// or by parent, and created on first demand.

#include "Asset/Asset.h"
#include "Utilities/BString.h"
#include "Catalogue/BrowseTable.h"
#include "Catalogue/ContainerInfoTable.h"
#include "Catalogue/ContainerTable.h"
#include "Catalogue/ExifTable.h"
#include "Catalogue/HistoryTable.h"
#include "Catalogue/IDTable.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportMasterTable.h"
#include "Catalogue/ImportPreviewTable.h"
#include "Catalogue/InfoTable.h"
#include "Catalogue/MasterFileTable.h"
#include "Catalogue/MasterTable.h"
#include "Catalogue/MetaDataTable.h"
#include "Catalogue/NewSettingsTable.h"
#include "Catalogue/PathTable.h"
#include "Catalogue/SettingsTable.h"
#include "Catalogue/ThumbTable.h"
#include "Catalogue/VersionTable.h"
#include "Catalogue/XmpExportTable.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QRecursiveMutex>

class IoAssetManager;

class BaseAssetManager
{
public:
    // Run-time type test of an asset kind named in lookups ("", "path", "container",
    // "metadata"); each kind's code registers its test when the library loads.
    typedef bool (*KindTest)(Asset*);
    static void registerKindTest(const char* kind, KindTest test);
    // Maker of the assets of a kind found by name (the metadata nodes register theirs).
    typedef Asset* (*NamedFactory)(const BString& name, const DbID& id);
    static void registerNamedFactory(const char* kind, NamedFactory factory);

    BaseAssetManager() = default;
    virtual ~BaseAssetManager();

    virtual Asset* newAsset(const BaseAssetPtr& parent, const char* kind);
    virtual Asset* newAsset(const BString& name, const char* kind, const DbID& id);
    virtual bool rekey(const BString& oldName, const DbID& oldId, const BaseAssetPtr& asset, const BString& newName,
                       const DbID& newId);
    virtual AssetRef getAsset(const BString& name, const char* kind, const DbID& id);
    virtual AssetRef getAsset(const BaseAssetPtr& parent, const char* kind);
    virtual AssetRef getAsset(DbID id, const char* kind, bool dead);
    virtual AssetRef getAsset(HID hid, const char* kind);
    virtual AssetRef getSubAsset(const BaseAssetPtr& parent, char* kind);
    virtual void addToIDList(Asset* asset);

    int idListSize();
    AssetRef registered(const DbID& id, const BString& name);

protected:
    typedef QPair<DbID, BString> NameKey;
    QHash<NameKey, BaseAssetPtr>& namedHash(quint64 catalogue);
    static bool fitsKind(Asset* a, const char* kind);
    static bool isKind(const char* kind, const char* name);
    void clearIdList();
    AssetRef containerById(const DbID& id);

    QHash<DbID, BaseAssetPtr> m_idList;
    QMap<quint64, QHash<NameKey, BaseAssetPtr>> m_named;
    QRecursiveMutex m_lock;
};

class AssetManager : public BaseAssetManager
{
public:
    static AssetManager* instance();
    ~AssetManager() override;

    Asset* newAsset(const BString& name, const char* kind, const DbID& id) override;
    using BaseAssetManager::newAsset;
    virtual Asset* newAsset(Asset* asset, char* kind);
    IoAssetManager* ioAssetManager() const { return m_io; }
    // Drops an image master's ID-list entry. The master itself goes with its last reference:
    // deleting it outright would leave its other holders with a dangling pointer.
    void dispposeImageAsset(Asset* master);
    void setRevision(Asset* master, unsigned int revision);

    // The 22 catalogue table objects in the order the schema update walks them.
    QList<AssetDB*> tables();

    // One object per table class; each serves every catalogue.
    IDTable idTable;
    SettingsTable settingsTable;
    MasterFileTable masterFileTable;
    MasterTable masterTable;
    ThumbTable thumbTable;
    ExifTable exifTable;
    VersionTable versionTable;
    PathTable pathTable;
    RootTable rootTable;
    ContainerTable containerTable;
    ContainerInfoTable containerInfoTable;
    BrowseTable browseTable;
    MetaDataTable metaDataTable;
    InfoTable infoTable;
    ImportJobTable importJobTable;
    ImportMasterTable importMasterTable;
    ImportPreviewTable importPreviewTable;
    XmpExportTable xmpExportTable{"XmpExport"};
    XmpExportTable bXmpExportTable{"BXmpExport"};
    NewSettingsTable newSettingsTable;
    HistoryTable historyTable;
    RevisionTable revisionTable;

private:
    AssetManager();
    IoAssetManager* m_io = nullptr;
};

class IoAssetManager : public BaseAssetManager
{
public:
    IoAssetManager();
    AssetRef getAsset(const BString& name, const char* kind, const DbID& id) override;
    using BaseAssetManager::getAsset;
    Asset* newAsset(const BString& name, const char* kind, const DbID& id) override;
    using BaseAssetManager::newAsset;
    virtual Asset* newAsset(Asset* asset, const char* kind);
};
