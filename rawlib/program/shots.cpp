// dorrin_shots <folder>: the program's start-up on a catalogue of generated photographs that the
// folder import job brings in, then pictures of the splash, the framed window with its menus
// open, and a tool box with pinned panels beside the history, EXIF and magnifier panels on a
// version. For reviewing the interface under a virtual display; not installed.
#include "DorrinProgram.h"
#include "GeneratedPhotos.h"

#include "UI/Kit/BSplashScreen.h"
#include "UI/Kit/BToolBox.h"
#include "UI/Kit/BToolBoxTabBar.h"
#include "UI/Metadata/CExifHud.h"
#include "UI/Panels/CHudWidget.h"
#include "Commands/Commander.h"
#include "UI/Panels/DWidget.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/MainWindow/DorrinMenuBar.h"
#include "UI/Kit/FramelessDialog.h"
#include "Globals/Globals.h"
#include "Asset/VersionAsset.h"

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScreen>

using dorrinprogram::importPhotos;
using dorrinprogram::savePicture;
using dorrinprogram::spin;

int main(int argc, char** argv)
{
    if (dorrinprogram::askedForHelp(argc, argv, "usage: dorrin_shots [FOLDER]\n"
                                                "  pictures of the splash, the window, its menus and panels for review,\n"
                                                "  written into FOLDER (default: the current folder)\n"))
        return 0;
    // The one argument is a folder; anything that looks like an option is refused before a folder
    // of its name is made.
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        if (argc > 2)
            std::fprintf(stderr, "dorrin_shots: takes one FOLDER, not %d arguments\n", argc - 1);
        else
            std::fprintf(stderr, "dorrin_shots: unknown option '%s'\n", argv[1]);
        return 2;
    }
    QApplication app(argc, argv);
    QString out;
    DorrinMainWindow* window = nullptr;
    FramelessDialog* frame = dorrinprogram::startReviewTool(argc, argv, out, &window);
    if (!frame)
        return 1;
    spin(200);
    savePicture(globals->splashScreen, out + QStringLiteral("/splash.png"));

    const AssetPtr<VersionAsset> version = importPhotos(QDir::tempPath() + QStringLiteral("/dorrin_shots_photos"));
    qInfo("imported version: %s", version.isNull() ? "none" : "yes");
    if (!version.isNull())
        Commander::instance()->setHotness(version);

    // A tool box in the inner window, as the organize window docks its panels.
    auto* box = new BToolBox(true, nullptr, "shots_ToolBox");
    box->addTab(QStringLiteral("Library"), qMakePair(0, 0));
    box->addTab(QStringLiteral("Adjust"), qMakePair(1, 1));
    for (int i = 0; i < 4; ++i) {
        auto* content = new QLabel(QStringLiteral("Panel content %1").arg(i + 1));
        content->setObjectName(QStringLiteral("Panel %1").arg(i + 1));
        content->setMinimumHeight(60);
        box->addWidget(content, i < 2 ? QStringLiteral("Library") : QStringLiteral("Adjust"), i, true, false);
    }
    box->tabBar()->finishedAddingTabs();
    window->innerWindow()->setCentralWidget(box);
    frame->show();
    dorrinprogram::finishSplash();
    frame->resize(1280, 800);
    frame->move(0, 0);
    spin(500);
    for (DWidget* panel : box->findChildren<DWidget*>())
        if (panel->objectName() == QStringLiteral("Panel 1") || panel->objectName() == QStringLiteral("Panel 3"))
            panel->setPinned(true);
    spin(300);
    window->toggleHistoryView();
    window->toggleAntKillerView();
    window->historyPanel()->move(700, 120);
    window->magnifierPanel()->move(1000, 120);
    spin(500);
    savePicture(frame, out + QStringLiteral("/window_toolbox_panels.png"));
    window->toggleExifView();
    window->exifPanel()->move(900, 300);
    spin(500);
    savePicture(frame, out + QStringLiteral("/window_exif.png"));

    DorrinMenuBar* bar = window->menuBarWidget();
    int n = 0;
    for (QMenu* menu : {bar->fileMenu(), bar->editMenu(), bar->viewMenu()}) {
        const QRect r = bar->actionGeometry(menu->menuAction());
        menu->popup(bar->mapToGlobal(r.bottomLeft()));
        spin(400);
        QScreen* screen = QGuiApplication::primaryScreen();
        // A screenshot program for the documentation: a picture it misses is seen there.
        (void)screen->grabWindow(0, 0, 0, 1280, 900).save(QStringLiteral("%1/menu_%2.png").arg(out, QString::number(++n)));
        menu->hide();
    }
    frame->close();
    spin(200);
    dorrinprogram::shutDown();
    return 0;
}
