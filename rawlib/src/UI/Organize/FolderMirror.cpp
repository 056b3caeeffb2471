#include "UI/Organize/FolderMirror.h"

#include "Asset/AssetManager.h"
#include "Utilities/BUuid.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "Utilities/FileUtilities.h"
#include "Asset/FolderImportAsset.h"
#include "Globals/Globals.h"
#include "Catalogue/ImportSettings.h"
#include "Asset/PathAsset.h"
#include "Catalogue/SettledWait.h"
#include "Tasks/TMMangler.h"

namespace FolderMirror {

std::function<void(AssetPtr<ContainerAsset>&, bool)> s_settleHook;

bool available()
{
    const DbIndex tmp = DbManager::s_tmpDb;
    return tmp != 0 && DbManager::instance()->spec(tmp) != DbSpec::Invalid;
}

AssetPtr<ContainerAsset> container(const QString& folder, AutoUser& held, AssetPtr<PathAsset>* mirror)
{
    const QString path = QString(globals->getDBTmpDataHome()) + makeTmpDBPath(folder);
    AssetPtr<ContainerAsset> made = FolderImportAsset::madeFolderContainer(path, DbManager::s_tmpDb, true, held, mirror);
    if (made.isNull())
        return made;
    if (s_settleHook)
        s_settleHook(made, false);
    // A wait that gave up (a loaded machine) leaves the run going and the row's id unread: wait
    // again, so that no caller files a job into an id that is not yet there.
    // A run that ended without making it valid failed: it is not run again here.
    int code = TMMangler::kTimeoutError;
    while (!made->valid()) {
        if (code != TMMangler::kTimeoutError || !made->isActive() || timedOutWaitStands())
            return made->valid() ? made : AssetPtr<ContainerAsset>();
        if (s_settleHook)
            s_settleHook(made, true);
        code = made->waitBlock(held);
    }
    return made;
}

ImportJobTable::ImportJob fileInPlaceImport(ImportSettings settings)
{
    const QUuid catalogue = DbManager::instance()->spec(DbManager::s_tmpDb).guid;
    settings.moveCopy = 2;
    settings.organize = 0;
    settings.renameOn = false;
    settings.libraryUuid = catalogue.toString();
    ImportJobTable::ImportJob job;
    job.db = catalogue;
    job.tmp = true;
    job.data = BString(settings.toString());
    return AssetManager::instance()->importJobTable.createJob(job, BUuid::createUuid());
}

} // namespace FolderMirror
