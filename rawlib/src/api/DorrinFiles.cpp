// Whether the library reads a file, opening it into a handle through the temporary catalogue,
// and closing the handle. The file is imported where it lies; the handle holds a proxy of the
// imported version whose settings never leave memory.

#include "api/DorrinApi.h"
#include "api/DorrinImageHandle.h"

#include "Asset/AssetManager.h"
#include "Asset/AssetRequestor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "DbManager/DbManager.h"
#include "Asset/FolderImportAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Catalogue/ImportManager.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportMasterTable.h"
#include "Catalogue/ImportSettings.h"
#include "Catalogue/MasterFileTable.h"
#include "Catalogue/MasterTable.h"
#include "Catalogue/PathTable.h"
#include "Asset/VersionAsset.h"

#include <QFileInfo>
#include <QUuid>

namespace {

bool handlesFile(const QString& path)
{
    return dorrinapi::guarded("dorrinHandlesFile", false,
                              [&] { return CameraReaderFactory::supportedExtension(BString(path)); });
}

// Imports the one file into the temporary catalogue and waits until the job has run; false when
// its job could not be stored.
[[nodiscard]] bool importIntoTemporaryCatalogue(const QFileInfo& file, DbManager* catalogues)
{
    const QUuid catalogue = catalogues->spec(DbManager::s_tmpDb).guid;
    ImportSettings settings;
    settings.moveCopy = 2;
    settings.libraryID = 1;
    settings.libraryUuid = catalogue.toString();
    settings.organize = 0;
    settings.recurse = false;
    settings.renameOn = false;
    settings.importPath = file.absolutePath();
    // The file alone: wildcard characters in its name match only themselves.
    settings.folderFilter = QStringList{ImportSettings::literalFilterItem(file.fileName())};

    AssetManager* assets = AssetManager::instance();
    ImportJobTable::ImportJob job;
    job.db = catalogue;
    job.state = 0;
    job.tmp = true;
    job.data = BString(settings.toString());
    const QUuid uid = QUuid::createUuid();
    // This call runs the importer itself: a started import manager must not run a second one.
    ImportManager::instance()->claimJob(uid);
    if (assets->importJobTable.createJob(job, uid).uid.isNull()) {
        qWarning().noquote() << "dorrinOpenFile: the catalogue did not store the import of" << file.filePath();
        ImportManager::instance()->releaseJob(uid);
        return false;
    }
    {
        AssetRequestor requestor;
        requestor.setBasePriority(10000);
        AssetPtr<FolderImportAsset> importer(new FolderImportAsset(uid));
        requestor.addAsset(importer, 0);
        AutoUser user;
        importer->waitBlock(user);
        requestor.removeAsset(importer);
    }
    // Rows that stay are cleaned at the next start, when their job is found gone.
    if (!assets->importMasterTable.removeMasters(uid) || !assets->importJobTable.removeJob(assets->importJobTable.job(uid)))
        qDebug() << "The finished import's rows stay until the next start:" << uid;
    ImportManager::instance()->releaseJob(uid);
    return true;
}

DorrinImageHandle* openFile(const QString& path)
{
    return dorrinapi::guarded("dorrinOpenFile", static_cast<DorrinImageHandle*>(nullptr),
                              [&]() -> DorrinImageHandle* {
        const QFileInfo file(path);
        if (!file.isFile())
            return nullptr;
        DbManager* catalogues = DbManager::instance();
        if (!catalogues || DbManager::s_tmpDb == 0)
            return nullptr;
        if (!importIntoTemporaryCatalogue(file, catalogues))
            return nullptr;

        AssetManager* assets = AssetManager::instance();
        const DbIndex db = DbManager::s_tmpDb;
        PathTableItem folder;
        if (!assets->pathTable.doesPathExist(folder, db,
                                             catalogues->compressFilesystemPath(db, BString(file.absolutePath()))))
            return nullptr;
        MasterFileTableItem masterFile;
        masterFile.setPathID(folder.id, false);
        masterFile.setFilename(file.fileName());
        if (!assets->masterFileTable.getItem(masterFile) || !masterFile.id.isValid())
            return nullptr;
        const MasterTableItem master = assets->masterTable.getItem(masterFile.id);
        qDebug() << "dorrinOpenFile master version" << master.masterVersionHID;
        ContainerChildItem child;
        child.hid = master.masterVersionHID;
        if (!assets->containerTable.getItemByHid(child) || !child.childID.isValid())
            return nullptr;
        const AssetRef found = assets->getAsset(child.childID, "", false);
        auto* catalogued = dynamic_cast<VersionAsset*>(found.asset());
        if (!catalogued)
            return nullptr;
        AssetPtr<VersionAsset> version(catalogued);
        // The row is read when the version is built; the proxy copies it whole.
        {
            AutoUser user;
            version->waitBlock(user);
        }

        AssetPtr<ImageMasterAsset> imageMaster = version->imageMaster();
        Allocator* heavy = Asset::s_heavyAllocator ? Asset::s_heavyAllocator : Asset::s_allocator;
        AssetPtr<ProxyVersionAsset> proxy(new ProxyVersionAsset(imageMaster, heavy));
        proxy->setRow(version->row());
        {
            AutoUser user;
            proxy->waitBlock(user);
        }
        auto* handle = new DorrinImageHandle;
        handle->version = proxy;
        return handle;
    });
}

} // namespace

extern "C" {

bool dorrinHandlesFile(const char* path)
{
    return handlesFile(dorrinapi::fromLatin1(path));
}

bool dorrinHandlesFileW(const wchar_t* path)
{
    return handlesFile(dorrinapi::fromWide(path));
}

DorrinImageHandle* dorrinOpenFile(const char* path)
{
    return openFile(dorrinapi::fromLatin1(path));
}

DorrinImageHandle* dorrinOpenFileW(const wchar_t* path)
{
    return openFile(dorrinapi::fromWide(path));
}

void dorrinCloseFile(DorrinImageHandle* handle)
{
    // Closed even after a termination: the handle's references are the host's to give back.
    if (!handle)
        return;
    try {
        handle->prepared.reset();
        handle->version.reset();
    } catch (...) {
        qWarning("dorrinCloseFile: an exception while the image was released");
    }
    delete handle;
}
}
