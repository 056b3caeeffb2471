// A container named by a task thread (opened files, a new import) shown in the organize window:
// the folder tree lets go of its folder, the grid takes the container unless it shows it already,
// and the grid's selection is cleared either way.
#include "UI/Trees/DirectoryView.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Asset/NContainerAsset.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/TopWindowServices.h"

#include <QMutexLocker>

void GlobalsServices::showContainer(const DbID& container)
{
    UberWindow* top = topOrganizeWindow();
    if (!top)
        return;
    if (top->m_folderView)
        top->m_folderView->clearSelection();
    ThumbView* thumbs = top->m_thumbView;
    if (!thumbs)
        return;
    bool shown = false;
    if (!thumbs->m_container.isNull()) {
        QMutexLocker lock(thumbs->m_container->lock());
        shown = thumbs->m_container->initialContainer == container;
    }
    if (!shown) {
        AssetPtr<NContainerAsset> content(new NContainerAsset);
        content->initialize(container);
        thumbs->setContainer(content);
        if (globals && globals->mainWindow)
            globals->mainWindow->enableStacking(false);
    }
    thumbs->selectNone();
}
