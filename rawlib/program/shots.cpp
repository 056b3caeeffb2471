// dorrin_shots <folder>: the program's start-up on a catalogue of generated photographs that the
// folder import job brings in, then pictures of the splash, the framed window with its menus
// open, and a tool box with pinned panels beside the history, EXIF and magnifier panels on a
// version. For reviewing the interface under a virtual display; not installed.
#include "DorrinProgram.h"

#include "AssetManager.h"
#include "BSplashScreen.h"
#include "BToolBox.h"
#include "BToolBoxTabBar.h"
#include "CExifHud.h"
#include "CHudWidget.h"
#include "Commander.h"
#include "ContainerAsset.h"
#include "DWidget.h"
#include "DbManager.h"
#include "DorrinMainWindow.h"
#include "DorrinMenuBar.h"
#include "FolderImportAsset.h"
#include "FramelessDialog.h"
#include "Globals.h"
#include "ImportSettings.h"
#include "MemoryManager.h"
#include "PathAsset.h"
#include "VersionAsset.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QScreen>

namespace {
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool save(QWidget* w, const QString& file)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap p = screen ? screen->grabWindow(0, w->x(), w->y(), w->width(), w->height()) : w->grab();
    return p.save(file);
}

// Photographs of sky, field and sunset colours.
QStringList writePhotos(const QString& folder)
{
    QDir().mkpath(folder);
    QStringList out;
    const QColor tops[] = {QColor(70, 130, 200), QColor(240, 160, 60), QColor(90, 160, 90), QColor(180, 80, 120)};
    for (int i = 0; i < 4; ++i) {
        QImage image(1200, 800, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 0, 800);
        g.setColorAt(0, tops[i]);
        g.setColorAt(1, tops[(i + 1) % 4].darker(180));
        p.fillRect(image.rect(), g);
        p.setBrush(QColor(250, 240, 200));
        p.drawEllipse(QPoint(300 + 200 * i, 250), 80, 80);
        p.end();
        const QString file = QStringLiteral("%1/photo_%2.jpg").arg(folder).arg(i + 1);
        if (image.save(file, "JPG", 90))
            out << file;
    }
    return out;
}

unsigned long long libraryContainer(DbIndex db, const QString& folder)
{
    if (!FolderImportAsset::DBmkdirRecursive(BaseAssetPtr(), folder, false, db, false))
        return 0;
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    AssetPtr<PathAsset> path(AssetRef(paths->findAsset(BString(folder), db)));
    if (path.isNull())
        return 0;
    AutoUser user;
    path->waitBlock(user);
    AssetPtr<ContainerAsset> container(
        AssetManager::instance()->ioAssetManager()->getAsset(BString(), "container", path->dbId()));
    if (container.isNull())
        return 0;
    container->waitBlock(user);
    QMutexLocker lock(container->dataLock());
    return container->item.id.id;
}

// The folder import job over the photographs; the first version it made.
AssetPtr<VersionAsset> importPhotos(const QString& folder)
{
    const DbIndex db = DbManager::s_tmpDb;
    if (writePhotos(folder).isEmpty())
        return AssetPtr<VersionAsset>();
    ImportSettings s;
    s.importPath = folder;
    s.moveCopy = 2;
    s.recurse = true;
    s.libraryID = libraryContainer(db, folder);
    s.libraryUuid = DbManager::instance()->spec(db).guid.toString();
    s.queueType = 3;
    ImportJobTable::ImportJob job;
    job.db = DbManager::instance()->spec(db).guid;
    job.data = BString(s.toString());
    const QUuid uid = AssetManager::instance()->importJobTable.createJob(job, QUuid::createUuid()).uid;
    QElapsedTimer t;
    t.start();
    quint64 first = 0;
    while (!first && t.elapsed() < 60000) {
        spin(100);
        BSqlQuery q(db, false);
        if (q.exec(QStringLiteral("select id from Version where remove = 0 order by id")) && q.next())
            first = q.value(0).toULongLong();
    }
    (void)uid;
    if (!first)
        return AssetPtr<VersionAsset>();
    AssetPtr<VersionAsset> v(AssetManager::instance()->getAsset(DbID(db, first), "", false));
    AutoUser user;
    if (!v.isNull())
        v->waitBlock(user);
    return v;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    dorrinprogram::Options options;
    options.startFresh = true;
    if (!dorrinprogram::startUp(options))
        return 1;
    dorrinprogram::showSplash();
    DorrinMainWindow* window = nullptr;
    FramelessDialog* frame = dorrinprogram::buildWindow(&window);
    spin(200);
    save(globals->splashScreen, out + QStringLiteral("/splash.png"));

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
    save(frame, out + QStringLiteral("/window_toolbox_panels.png"));
    window->toggleExifView();
    window->exifPanel()->move(900, 300);
    spin(500);
    save(frame, out + QStringLiteral("/window_exif.png"));

    DorrinMenuBar* bar = window->menuBarWidget();
    int n = 0;
    for (QMenu* menu : {bar->fileMenu(), bar->editMenu(), bar->viewMenu()}) {
        const QRect r = bar->actionGeometry(menu->menuAction());
        menu->popup(bar->mapToGlobal(r.bottomLeft()));
        spin(400);
        QScreen* screen = QGuiApplication::primaryScreen();
        screen->grabWindow(0, 0, 0, 1280, 900).save(QStringLiteral("%1/menu_%2.png").arg(out).arg(++n));
        menu->hide();
    }
    frame->close();
    spin(200);
    dorrinprogram::shutDown();
    return 0;
}
