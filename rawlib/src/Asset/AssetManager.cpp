/*
 * Finds or builds assets by name, by parent or by id, and files references to them in two books: a
 * hash per catalogue keyed by id and name, and a list keyed by id. A request by name normally
 * looks in the hash, falls back to the virtual newAsset and files the result. A request by bare id
 * is sent on by the type of its row to the allocator, table or manager for that type. Both books
 * are guarded by m_lock, and a filed asset stays alive through the entry's reference. AssetManager
 * is the one shared instance with the tables, and it owns an IoAssetManager that makes folder
 * containers and path assets.
 */
#include "Asset/AssetManager.h"

#include "Utilities/BError.h"
#include "Asset/ContainerAsset.h"
#include "Asset/ImageMasterAllocator.h"
#include "Asset/ImageMasterAsset.h"
#include "DbManager/DbManager.h"
#include "Asset/MemoryManager.h"
#include "Asset/NamedAllocators.h"
#include "Asset/PathAsset.h"
#include "Asset/VersionAllocator.h"

#include <QDebug>
#include <cstring>

namespace {
QMap<QByteArray, BaseAssetManager::KindTest>& kindTests()
{
    // Local to the function so that the map is built on first use; a registration made during
    // another file's static initialisation then finds it ready.
    static QMap<QByteArray, BaseAssetManager::KindTest> s_tests;
    return s_tests;
}
QMap<QByteArray, BaseAssetManager::NamedFactory>& namedFactories()
{
    static QMap<QByteArray, BaseAssetManager::NamedFactory> s_factories;
    return s_factories;
}
QMutex s_AssetManagerLock;
} // namespace

// Xor gives the same result whichever half comes first, which costs at most extra collisions: the
// map still compares whole keys.
uint qHash(const QPair<DbID, BString>& k, uint seed) { return qHash(k.first, seed) ^ qHash(k.second, seed); }

void BaseAssetManager::registerKindTest(const char* kind, KindTest test) { kindTests().insert(QByteArray(kind), test); }

void BaseAssetManager::registerNamedFactory(const char* kind, NamedFactory factory)
{
    namedFactories().insert(QByteArray(kind), factory);
}

// A null kind counts as the empty string, so isKind(nullptr, "") is true. The name has no such
// guard and must not be null.
bool BaseAssetManager::isKind(const char* kind, const char* name) { return std::strcmp(kind ? kind : "", name) == 0; }

// A kind with no registered test fits nothing. An asset filed by name under such a kind is
// therefore not reused: the next request builds a new one and replaces the entry.
bool BaseAssetManager::fitsKind(Asset* a, const char* kind)
{
    KindTest test = kindTests().value(QByteArray(kind ? kind : ""), nullptr);
    return a && test && test(a);
}

BaseAssetManager::~BaseAssetManager() = default;

Asset* BaseAssetManager::newAsset(const BaseAssetPtr&, const char*) { return nullptr; }

Asset* BaseAssetManager::newAsset(const BString&, const char*, const DbID&) { return nullptr; }

// Adds an empty hash for a catalogue not seen before. The result is a reference into m_named, so
// callers hold m_lock for as long as they use it.
QHash<BaseAssetManager::NameKey, BaseAssetPtr>& BaseAssetManager::namedHash(quint64 catalogue)
{
    return m_named[catalogue];
}

int BaseAssetManager::idListSize()
{
    QMutexLocker lock(&m_lock);
    return m_idList.size();
}

// Looks up without building: an unknown key gives a null reference, and the kind of the asset
// found is not checked.
AssetRef BaseAssetManager::registered(const DbID& id, const BString& name)
{
    QMutexLocker lock(&m_lock);
    return AssetRef(namedHash(id.db).value(NameKey(id, name)));
}

void BaseAssetManager::clearIdList()
{
    // One entry at a time: each release may call back into this manager.
    while (true) {
        // Declared outside the lock's block, so the entry's reference is dropped at the end of the
        // pass, after m_lock has been released.
        BaseAssetPtr held;
        {
            QMutexLocker lock(&m_lock);
            if (m_idList.isEmpty())
                break;
            auto it = m_idList.begin();
            held = it.value();
            m_idList.erase(it);
        }
    }
}

AssetRef BaseAssetManager::getAsset(const BString& name, const char* kind, const DbID& id)
{
    // Masters are filed by their own allocator, by folder and file name.
    if (isKind(kind, "Master")) {
        ImageMasterAllocator* masters = ImageMasterAllocator::instance();
        return masters ? AssetRef(masters->findAsset(name, id)) : AssetRef();
    }
    // Held from the lookup through newAsset to the insert, so two threads asking for the same name
    // and kind cannot both build the asset.
    QMutexLocker lock(&m_lock);
    // A folder import is neither looked up nor filed by name, so each request builds its own
    // asset.
    const bool folderImport = isKind(kind, "folderimport");
    if (!folderImport) {
        // value() returns a copy, which this reference keeps alive to the end of the block; the
        // asset cannot go away between the test and the return.
        const BaseAssetPtr& entry = namedHash(id.db).value(NameKey(id, name));
        if (fitsKind(entry.asset(), kind))
            return AssetRef(entry);
    }
    Asset* created = nullptr;
    try {
        created = newAsset(name, kind, id);
        if (!created)
            return AssetRef();
        AssetRef result(created);
        if (!folderImport)
            namedHash(id.db).insert(NameKey(id, name), result);
        return result;
    } catch (IBError&) {
        qDebug("BaseAssetManager::getAsset() unhandled exception");
    } catch (...) {
        qDebug("BaseAssetManager::getAsset() unhandled exception");
    }
    return created ? AssetRef(created) : AssetRef();
}

AssetRef BaseAssetManager::getAsset(const BaseAssetPtr& parent, const char* kind)
{
    if (parent.isNull())
        return AssetRef();
    QMutexLocker lock(&m_lock);
    qDebug() << "Get Asset(ia)Id: " << parent->dbId();
    // The lookup uses the parent's id, while the insert below uses the new asset's own id. A later
    // call with this parent finds the asset only where the two ids are equal.
    auto it = m_idList.constFind(parent->dbId());
    if (it != m_idList.constEnd() && !it.value().isNull())
        return AssetRef(it.value());
    Asset* created = nullptr;
    try {
        created = newAsset(parent, kind);
        if (!created)
            return AssetRef();
        AssetRef result(created);
        m_idList.insert(created->dbId(), result);
        return result;
    } catch (...) {
        qDebug("BaseAssetManager::getAsset() unhandled exception");
    }
    return created ? AssetRef(created) : AssetRef();
}

AssetRef BaseAssetManager::getAsset(DbID id, const char* kind, bool dead)
{
    // Only a request without a kind is answered from the id list. One that names a kind goes
    // straight to the row type, since the list does not record which kind an entry was asked for.
    // The lock ends with this block because the paths below take locks of their own.
    if (!kind || !*kind) {
        QMutexLocker lock(&m_lock);
        auto it = m_idList.constFind(id);
        if (it != m_idList.constEnd() && !it.value().isNull())
            return AssetRef(it.value());
    }
    // The kind of a bare id is the type of its row in the catalogue's ID table. An id of a
    // catalogue that is not open has none (and asks no connection that does not exist).
    IDTable::IDType type = IDTable::None;
    DbManager* catalogues = id.isValid() ? DbManager::instance() : nullptr;
    if (catalogues && catalogues->connection(id.db))
        type = AssetManager::instance()->idTable.getIDType(id);
    // From here the row type decides, not the kind. The kind matters only for containers, where
    // "ReadOnlyContainer" selects the allocator's asset, and dead matters only for versions.
    MemoryManager* memory = MemoryManager::instance();
    switch (type) {
    case IDTable::MasterFile: {
        ImageMasterAllocator* masters = ImageMasterAllocator::instance();
        return masters ? AssetRef(masters->findAsset(id)) : AssetRef();
    }
    case IDTable::Version:
        // A removed (dead) version is reached only while it is still live in its allocator.
        if (auto* versions = dynamic_cast<VersionAllocator*>(memory->getAllocatorByName(QStringLiteral("Version"))))
            return AssetRef(dead ? versions->findDeadAsset(id) : versions->findAsset(id));
        return AssetRef();
    case IDTable::Container:
        if (isKind(kind, "ReadOnlyContainer")) {
            if (auto* containers = dynamic_cast<UncachedDbidNamedAllocator*>(
                    memory->getAllocatorByName(QStringLiteral("NContainer"))))
                return AssetRef(containers->findAsset(id));
            return AssetRef();
        }
        return containerById(id);
    case IDTable::Path: {
        // A fresh asset each time; the path allocator is where path assets are shared.
        PathTableItem row;
        row.id = id;
        if (!AssetManager::instance()->pathTable.getItem(row)) {
            qDebug("Could not get Path by ID");
            return AssetRef();
        }
        return AssetRef(new PathAsset(id, BaseAssetPtr()));
    }
    case IDTable::MetaData: {
        // A node's asset is filed by its path, which its row gives.
        MetaTableItem node;
        node.id = id;
        const BString path =
            AssetManager::instance()->metaDataTable.getItem(node, id.db) ? node.path : BString();
        // Nodes are filed under record 0 of their catalogue and told apart by path: node 57 of
        // catalogue 2 is looked up as id (2, 0) plus its path.
        return path.isEmpty() ? AssetRef() : AssetManager::instance()->getAsset(path, "metadata", DbID(id.db, 0));
    }
    default:
        return AssetRef();
    }
}

// A folder container is the I/O manager's asset of its folder; any other container (a stack)
// is made by id. The first asset entered under the id wins a race between two threads.
AssetRef BaseAssetManager::containerById(const DbID& id)
{
    AssetRef found;
    try {
        ContainerItem row;
        row.id = id;
        BString path;
        // Without a row or a valid path id the path stays empty, and the container is made by its
        // own id with no parent.
        if (AssetManager::instance()->containerInfoTable.getItem(row) && row.pathID.isValid())
            path = ContainerAsset::pathFromID(id);
        if (path.isEmpty()) {
            found = AssetRef(new ContainerAsset(id, AssetPtr<ContainerAsset>()));
        } else {
            qDebug("Container %s", path.local8Bit());
            // The name is empty and the path's id does the identifying: container (1, 7) whose row
            // has path id (1, 3) is filed in the I/O manager under (1, 3) and "", and in this
            // manager's id list under (1, 7).
            found = AssetManager::instance()->ioAssetManager()->getAsset(BString(), "container", row.pathID);
        }
    } catch (...) {
        found = AssetRef();
    }
    if (found.isNull())
        return found;
    // The asset was built without the lock, so the list is checked again. If another thread was
    // first, its asset is returned and ours is released after the unlock, because found was
    // declared before lock and is destroyed after it.
    QMutexLocker lock(&m_lock);
    auto it = m_idList.constFind(id);
    if (it != m_idList.constEnd() && !it.value().isNull())
        return AssetRef(it.value());
    m_idList.insert(id, BaseAssetPtr(found));
    return found;
}

AssetRef BaseAssetManager::getAsset(HID hid, const char* kind)
{
    if (!isKind(kind, "ReadOnlyContainer"))
        return AssetRef();
    if (auto* containers = dynamic_cast<NContainerAllocator*>(
            MemoryManager::instance()->getAllocatorByName(QStringLiteral("NContainer"))))
        return AssetRef(containers->findAsset(hid));
    return AssetRef();
}

// The result is filed in neither book, so every call builds a new asset and the caller's reference
// is the one that counts.
AssetRef BaseAssetManager::getSubAsset(const BaseAssetPtr& parent, char* kind)
{
    QMutexLocker lock(&m_lock);
    try {
        if (Asset* created = newAsset(parent, kind))
            return AssetRef(created);
    } catch (...) {
        qDebug("BaseAssetManager::getSubAsset() unhandled exception");
    }
    return AssetRef();
}

bool BaseAssetManager::rekey(const BString& oldName, const DbID& oldId, const BaseAssetPtr& asset,
                             const BString& newName, const DbID& newId)
{
    if (oldName == newName && oldId == newId)
        return true;
    QMutexLocker lock(&m_lock);
    // Both keys are handled in the one hash of the asset's catalogue, or of newId's when the asset
    // is null. Lookups choose the hash by the id they are given, so newId must belong to the
    // asset's catalogue to be found again.
    auto& hash = namedHash(asset.isNull() ? newId.db : asset->dbId().db);
    hash.remove(NameKey(oldId, oldName));
    // Replaces whatever was filed under the new key. A null asset leaves a null entry, which fits
    // no kind and so counts as missing in getAsset. The id list is not touched.
    hash.insert(NameKey(newId, newName), asset);
    return true;
}

void BaseAssetManager::addToIDList(Asset* asset)
{
    QMutexLocker lock(&m_lock);
    // Takes a reference, so the asset lives at least until its entry is replaced or erased. An
    // earlier asset under the same id loses its place.
    m_idList.insert(asset->dbId(), BaseAssetPtr(asset));
}

// ---------------------------------------------------------------- AssetManager

AssetManager* AssetManager::instance()
{
    // The manager is constructed under this lock, which is not recursive: nothing run by the
    // constructor may call instance().
    QMutexLocker lock(&s_AssetManagerLock);
    static AssetManager s_manager;
    return &s_manager;
}

AssetManager::AssetManager() : m_io(new IoAssetManager) {}

AssetManager::~AssetManager()
{
    // Done while m_io and the tables still exist, since releasing an asset may call back into the
    // manager.
    clearIdList();
    delete m_io;
}

Asset* AssetManager::newAsset(const BString& name, const char* kind, const DbID& id)
{
    // Metadata nodes are the one kind made by name here; their code registers the factory.
    NamedFactory factory = namedFactories().value(QByteArray(kind ? kind : ""), nullptr);
    return factory ? factory(name, id) : nullptr;
}

Asset* AssetManager::newAsset(Asset*, char*) { return nullptr; }


void AssetManager::setRevision(Asset*, unsigned int) {}

QList<AssetDB*> AssetManager::tables()
{
    // These point at members of the manager: the caller must not delete them, and they are valid
    // only as long as it lives.
    return {&idTable,           &settingsTable,      &masterFileTable,  &masterTable,       &thumbTable,
            &exifTable,         &versionTable,       &pathTable,        &rootTable,         &containerTable,
            &containerInfoTable, &metaDataTable,     &browseTable,      &infoTable,         &importJobTable,
            &importMasterTable, &importPreviewTable, &xmpExportTable,   &bXmpExportTable,   &newSettingsTable,
            &historyTable,      &revisionTable};
}

void AssetManager::dispposeImageAsset(Asset* master)
{
    BaseAssetPtr held;
    {
        QMutexLocker lock(&m_lock);
        auto it = m_idList.find(master->dbId());
        // The id may by now belong to another asset, whose entry must stay, so the pointer is
        // compared as well as the id.
        if (it == m_idList.end() || it.value().asset() != master)
            return;
        // Keeps the asset past the erase, so that a last release happens after m_lock is unlocked.
        held = it.value();
        m_idList.erase(it);
    }
}

// ---------------------------------------------------------------- IoAssetManager

IoAssetManager::IoAssetManager() = default;

AssetRef IoAssetManager::getAsset(const BString& name, const char* kind, const DbID& id)
{
    // Containers take the base path, which files them by name only; other kinds made here also
    // enter the id list below.
    if (isKind(kind, "container"))
        return BaseAssetManager::getAsset(name, kind, id);
    QMutexLocker lock(&m_lock);
    const bool folderImport = isKind(kind, "folderimport");
    if (!folderImport) {
        const BaseAssetPtr& entry = namedHash(id.db).value(NameKey(id, name));
        // A null or empty kind never reuses an entry, even if a test were registered for the empty
        // string.
        if (!isKind(kind, "") && fitsKind(entry.asset(), kind))
            return AssetRef(entry);
    }
    Asset* created = nullptr;
    try {
        created = newAsset(name, kind, id);
        if (!created)
            return AssetRef();
        AssetRef result(created);
        m_idList.insert(created->dbId(), result);
        if (!folderImport)
            namedHash(id.db).insert(NameKey(id, name), result);
        return result;
    } catch (...) {
        qDebug("IoAssetManager::getAsset() unhandled exception");
    }
    return created ? AssetRef(created) : AssetRef();
}

Asset* IoAssetManager::newAsset(const BString& name, const char* kind, const DbID& id)
{
    // A constructor that throws is logged and gives null, which getAsset passes on as an empty
    // reference, as it does for an unknown kind.
    try {
        if (isKind(kind, "container"))
            return new ContainerAsset(name, AssetPtr<ContainerAsset>(), id);
        if (isKind(kind, "path"))
            return new PathAsset(name, BaseAssetPtr(), id);
    } catch (...) {
        qDebug("Failed to new IoAsset %lld:%lld %s", qlonglong(id.db), qlonglong(id.id), name.local8Bit());
    }
    return nullptr;
}

Asset* IoAssetManager::newAsset(Asset*, const char*) { return nullptr; }
