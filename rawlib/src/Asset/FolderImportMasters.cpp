// The import's masters: which placed files may become masters, and the master of each.
#include "Asset/AssetManager.h"
#include "DbManager/DbManager.h"
#include "Asset/FolderImportAsset.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/ImportFileTypes.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"

// The two tests that need only the file come first, so a refused file is turned away without any
// catalogue lookup.
AssetPtr<ImageMasterAsset> FolderImportAsset::makeImageMaster(QFileInfo& file, unsigned long long db, bool& skip)
{
    AssetPtr<ImageMasterAsset> result;
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));

    // Without globals the filter is 0.
    const int filter = globals ? globals->importFileTypes : 0;
    if (!ImportFileTypes::readableFile(file) || !ImportFileTypes::filterAdmits(file, filter, true)) {
        skip = true;
        return result;
    }
    DbManager* manager = DbManager::instance();
    if (!paths || !manager)
        return result;

    // Path assets are found by the catalogue's compressed text, so the absolute folder has to be
    // converted for this same db before the lookup.
    const BString stored = manager->compressFilesystemPath(db, BString(file.absolutePath()));
    AssetPtr<PathAsset> folder(AssetRef(paths->findAsset(stored, db)));
    if (folder.isNull())
        return result;
    // The key is the file name together with the folder's id: equal names in two folders give two
    // masters.
    result = AssetPtr<ImageMasterAsset>(AssetManager::instance()->getAsset(BString(file.fileName()), "Master",
                                                                           folder->dbId()));
    return result;
}
