// Browsing a file-system folder: the folder is mirrored into the temporary catalogue, its
// container goes to the grid at once, each mirrored folder is linked to the real one it stands
// for, and an in-place import job, put ahead of the others, fills the container.
#include "UberWindow.h"

#include "AssetManager.h"
#include "BUuid.h"
#include "ContainerAsset.h"
#include "DbManager.h"
#include "DorrinMainWindow.h"
#include "FileUtilities.h"
#include "FolderImportAsset.h"
#include "Globals.h"
#include "GlobalsServices.h"
#include "ImportManager.h"
#include "ImportSettings.h"
#include "MemoryManager.h"
#include "NContainerAsset.h"
#include "PathAsset.h"
#include "ThumbView.h"
#include "TopWindowServices.h"

#include <QDebug>
#include <QDir>
#include <QMutexLocker>

namespace {

// Walks up both chains together: each catalogue folder still unlinked (reference 1) takes the
// real folder as its reference; the first row linked elsewhere ends the walk.
void linkMirroredFolders(AssetPtr<PathAsset> catalogueSide, AssetPtr<PathAsset> folderSide, AutoUser& held)
{
    AssetManager* assets = AssetManager::instance();
    bool first = true;
    while (!catalogueSide.isNull() && !folderSide.isNull()) {
        catalogueSide->waitBlock(held);
        folderSide->waitBlock(held);
        ContainerItem row;
        row.pathID = catalogueSide->dbId();
        if (!assets->containerInfoTable.getForLibPath(row, catalogueSide->dbId().db))
            return;
        if (first)
            assets->containerInfoTable.updateViewed(row);
        first = false;
        if (row.reference.id != 1)
            return;
        row.reference = folderSide->dbId();
        assets->containerInfoTable.updateRefereceID(row);
        AssetPtr<ContainerAsset> container(
            assets->ioAssetManager()->getAsset(BString(), "container", catalogueSide->dbId()));
        if (!container.isNull()) {
            QMutexLocker lock(container->dataLock());
            container->item.reference = folderSide->dbId();
        }
        catalogueSide = catalogueSide->parentPath();
        folderSide = folderSide->parentPath();
    }
}

// Without the temporary catalogue (index 0 is none) there is nowhere to mirror the folder: a
// path row asked of no catalogue counts as a disk error.
bool hasTemporaryCatalogue(DbIndex tmp) { return tmp != 0 && DbManager::instance()->spec(tmp) != DbSpec::Invalid; }

ImportJobTable::ImportJob noJob() { return ImportJobTable::ImportJob(); }

} // namespace

void UberWindow::setBrowseDir(const QString& dir, bool switchView)
{
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    if (switchView)
        setView(m_viewMode > 4 ? 5 : 1, false);
    if (dir == m_browseDir)
        return;
    cancelImportJob();
    m_browseDir = dir;
    if (!globals)
        return;

    const DbIndex tmp = DbManager::s_tmpDb;
    if (!hasTemporaryCatalogue(tmp)) {
        qDebug() << "setBrowseDir: no temporary catalogue for" << dir;
        return;
    }
    const QString folderPath = QDir(dir).absolutePath();
    const QString cataloguePath = QString(globals->getDBTmpDataHome()) + makeTmpDBPath(folderPath);
    FolderImportAsset::DBmkdirRecursive(BaseAssetPtr(), cataloguePath, true, tmp, true);
    if (!paths)
        return;

    AutoUser held;
    AssetPtr<PathAsset> cataloguePathAsset(AssetRef(paths->findAsset(BString(cataloguePath), tmp)));
    if (cataloguePathAsset.isNull())
        return;
    cataloguePathAsset->waitBlock(held);
    AssetPtr<ContainerAsset> container(
        AssetManager::instance()->ioAssetManager()->getAsset(BString(), "container", cataloguePathAsset->dbId()));
    if (container.isNull())
        return;
    container->waitBlock(held);
    DbID containerId;
    {
        QMutexLocker lock(container->dataLock());
        containerId = container->item.id;
    }

    UberWindow* top = topOrganizeWindow();
    if (containerId.db != 0 && containerId.id != 0 && top && top->m_thumbView) {
        AssetPtr<NContainerAsset> shown(new NContainerAsset);
        shown->initialize(containerId);
        top->m_thumbView->setContainer(shown);
        if (globals->mainWindow)
            globals->mainWindow->enableStacking(false);
    }

    AssetPtr<PathAsset> folderPathAsset(AssetRef(paths->findAsset(BString(folderPath), tmp)));
    if (!folderPathAsset.isNull())
        folderPathAsset->waitBlock(held);
    linkMirroredFolders(cataloguePathAsset, folderPathAsset, held);

    const QUuid catalogue = DbManager::instance()->spec(tmp).guid;
    ImportSettings settings;
    settings.moveCopy = 2;
    settings.libraryID = containerId.id;
    settings.libraryUuid = catalogue.toString();
    settings.organize = 0;
    settings.recurse = false;
    settings.renameOn = false;
    settings.importPath = folderPath;

    ImportJobTable::ImportJob job;
    job.db = catalogue;
    job.tmp = true;
    job.data = BString(settings.toString());
    m_importJob = AssetManager::instance()->importJobTable.createJob(job, BUuid::createUuid());
    if (!m_importJob.uid.isNull())
        ImportManager::instance()->setTopJob(m_importJob.uid);
}

void UberWindow::cancelImportJob()
{
    if (m_importJob.uid.isNull())
        return;
    ImportManager::instance()->cancelJob(m_importJob.uid);
    m_importJob = noJob();
}

void UberWindow::refresh()
{
    const QString folder = m_browseDir;
    m_browseDir.clear();
    setBrowseDir(folder, true);
}

// The shutdown wait stops the organize window's own import.
void GlobalsServices::cancelTopWindowImport(QWidget* topWindow)
{
    if (auto* window = dynamic_cast<UberWindow*>(topWindow))
        window->cancelImportJob();
}
