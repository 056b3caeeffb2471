#pragma once
// The grid beside the real main window over an imported catalogue.
#include "../../../Browse/tests/BrowseLibrary.h"

#include "Batch/BatchQueue.h"
#include "Commands/Commander.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/ExternalEditor/ExternalEditorActions.h"
#include "Print/FilePrintBatch.h"
#include "Asset/NContainerAsset.h"
#include "Print/PrintQueue.h"
#include "UI/Organize/ThumbController.h"
#include "UI/Organize/ThumbItem.h"
#include "UI/Organize/ThumbView.h"
#include "../../Kit/tests/UiDrain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>


namespace menugrid {
using namespace browselib;

inline void widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_thumb_grid_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    Q_UNUSED(app);
}

using W = DorrinMainWindow;

// A file print queue of its own, beside the library's one.
struct FilePrints : FilePrintBatch {
};

inline QList<int> ids(const QList<QAction*>& actions)
{
    QList<int> out;
    for (QAction* a : actions)
        out << (a->isSeparator() ? int(W::ACT_SEPARATOR) : a->property("Action").toInt());
    return out;
}

inline QMenu* submenu(QMenu& menu, const QString& title)
{
    for (QAction* a : menu.actions())
        if (a->menu() && a->menu()->title() == title)
            return a->menu();
    return nullptr;
}

class MenuGrid : public Library
{
protected:
    void SetUp() override
    {
        widgets();
        Library::SetUp();
        window = new DorrinMainWindow;
        guard = window;
        globals->mainWindow = window;
        // Tests may put lists of their own in place of those the window loaded: these come back
        // before the window goes.
        loadedBatch = globals->batchQueues;
        loadedPrint = globals->printQueues;
        Commander::instance()->clear();
    }
    void TearDown() override
    {
        view.reset();
        if (globals) {
            globals->mainWindow = nullptr;
            globals->batchQueues = loadedBatch;
            globals->printQueues = loadedPrint;
        }
        delete guard.data();
        // Masters queue their sidecar writes from events the ending tasks post: everything posted
        // delivered, with no task left and the writers idle, before the folder goes.
        drainUi();
        qDeleteAll(batch);
        qDeleteAll(print);
        Commander::instance()->clear();
        Library::TearDown();
    }
    QList<BatchQueue*>* loadedBatch = nullptr;
    QList<PrintQueue*>* loadedPrint = nullptr;
    // The grid is built after the main window, so that it hears the window's actions.
    void show(const DbID& folder)
    {
        view.reset(new ThumbView);
        view->m_animate = false;
        view->setMode(ThumbView::Grid);
        view->resize(700, 500);
        view->show();
        auto* c = new NContainerAsset;
        c->initialize(folder);
        view->setContainer(AssetPtr<NContainerAsset>(c));
        // The grid marks records it does not show as hidden: wait until it shows the folder.
        ASSERT_TRUE(spinUntil([&] { return view->count() >= 18; })) << view->count();
    }
    void select(const QList<int>& which)
    {
        view->m_selection.beginChange();
        view->m_selection.setList({});
        for (int i : which) {
            SelectionRecord r(photos[i].hid, folders[0], photos[i].version);
            r.flags = SelectionRecord::Visible | SelectionRecord::Active;
            view->m_selection.addItem(r);
        }
        view->m_selection.endChange();
    }
    // Two unstacked photos of the first folder.
    QList<int> plainPhotos(int n) const
    {
        QList<int> out;
        for (int i = 0; i < photos.size() && out.size() < n; ++i)
            if (photos[i].hid.db == folders[0].db && !stacked.contains(photos[i].version) && i < 20)
                out << i;
        return out;
    }

    DorrinMainWindow* window = nullptr;
    QPointer<DorrinMainWindow> guard;
    std::unique_ptr<ThumbView> view;
    QList<BatchQueue*> batch;
    QList<PrintQueue*> print;
};

} // namespace menugrid
