// Browsing a file-system folder: the folder is mirrored into the temporary catalogue, its
// container goes to the grid at once, each mirrored folder is linked to the real one it stands
// for, and an in-place import job, put ahead of the others, fills the container.
#include "UI/Organize/UberWindow.h"

#include "Asset/AssetManager.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Organize/FolderMirror.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Catalogue/ImportManager.h"
#include "Catalogue/ImportSettings.h"
#include "Asset/MemoryManager.h"
#include "Asset/NContainerAsset.h"
#include "Asset/PathAsset.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/TopWindowServices.h"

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
        // The mark only orders the folders last looked at.
        if (first)
            (void)assets->containerInfoTable.updateViewed(row);
        first = false;
        if (row.reference.id != 1)
            return;
        row.reference = folderSide->dbId();
        if (!assets->containerInfoTable.updateRefereceID(row))
            return; // the folder keeps no reference: it is looked for again at its next browse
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

    if (!FolderMirror::available()) {
        qDebug() << "setBrowseDir: no temporary catalogue for" << dir;
        return;
    }
    const QString folderPath = QDir(dir).absolutePath();
    if (!paths)
        return;

    AutoUser held;
    AssetPtr<PathAsset> cataloguePathAsset;
    AssetPtr<ContainerAsset> container = FolderMirror::container(folderPath, held, &cataloguePathAsset);
    if (container.isNull())
        return;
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

    AssetPtr<PathAsset> folderPathAsset(AssetRef(paths->findAsset(BString(folderPath), DbManager::s_tmpDb)));
    if (!folderPathAsset.isNull())
        folderPathAsset->waitBlock(held);
    linkMirroredFolders(cataloguePathAsset, folderPathAsset, held);

    ImportSettings settings;
    settings.libraryID = containerId.id;
    settings.recurse = false;
    settings.importPath = folderPath;
    m_importJob = FolderMirror::fileInPlaceImport(settings);
    if (!m_importJob.uid.isNull())
        ImportManager::instance()->setTopJob(m_importJob.uid);
}

void UberWindow::cancelImportJob()
{
    if (m_importJob.uid.isNull())
        return;
    ImportManager::instance()->cancelJob(m_importJob.uid);
    m_importJob = ImportJobTable::ImportJob();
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
