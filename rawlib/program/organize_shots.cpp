// dorrin_organize_shots <folder>: the program's start-up with its organize window, then pictures
// of the catalogue tree on imported photographs, a folder of new photographs browsed through the
// folder tree while its in-place import fills the grid, the three view modes by their keys and
// the viewer on the hot version. For reviewing the interface under a virtual display; not
// installed.
#include "DorrinProgram.h"
#include "GeneratedPhotos.h"

#include "Commands/Commander.h"
#include "UI/Trees/DirectoryView.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Kit/FramelessDialog.h"
#include "Globals/Globals.h"
#include "UI/Organize/QueueToolBox.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/UberWindow.h"

#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>

namespace {
using dorrinprogram::spin;

bool save(QWidget* w, const QString& file)
{
    const bool ok = dorrinprogram::savePicture(w, file);
    qInfo("%s %s", qPrintable(file), ok ? "saved" : "NOT saved");
    return ok;
}

// Photographs the catalogue does not know yet, for browsing.
void writeNewPhotos(const QString& folder)
{
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(folder);
    for (int i = 0; i < 6; ++i) {
        QImage image(900, 600, QImage::Format_RGB32);
        QPainter p(&image);
        p.fillRect(image.rect(), QColor::fromHsv(40 * i, 160, 200));
        p.setBrush(QColor(30, 30, 60));
        p.drawRect(100 + 60 * i, 300, 200, 200);
        p.end();
        // A screenshot program for the documentation: a picture it misses is seen there.
        (void)image.save(QStringLiteral("%1/new_%2.jpg").arg(folder, QString::number(i + 1)), "JPG", 90);
    }
}

// A key press and release as the display would deliver them, so shortcuts answer.
void pressKey(QWidget* w, int key)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    QTest::keyClick(target, Qt::Key(key));
    spin(600);
}

bool spinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        spin(100);
    return done();
}

void reportActions(DorrinMainWindow* window)
{
    for (int id : {DorrinMainWindow::ACT_PAN, DorrinMainWindow::ACT_STRAIGHTENING, DorrinMainWindow::ACT_CLICK_WHITE,
                   DorrinMainWindow::ACT_CROP, DorrinMainWindow::ACT_REDEYE})
        if (QAction* a = window->action(id))
            qInfo("action %s enabled %d", qPrintable(a->text()), int(a->isEnabled()));
}
} // namespace

int main(int argc, char** argv)
{
    if (dorrinprogram::askedForHelp(argc, argv, "usage: dorrin_organize_shots [FOLDER]\n"
                                                "  pictures of the organize window, its trees, view modes and viewer for\n"
                                                "  review, written into FOLDER (default: the current folder)\n"))
        return 0;
    // The one argument is a folder; anything that looks like an option is refused before a folder
    // of its name is made.
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        if (argc > 2)
            std::fprintf(stderr, "dorrin_organize_shots: takes one FOLDER, not %d arguments\n", argc - 1);
        else
            std::fprintf(stderr, "dorrin_organize_shots: unknown option '%s'\n", argv[1]);
        return 2;
    }
    QApplication app(argc, argv);
    QString out;
    DorrinMainWindow* window = nullptr;
    FramelessDialog* frame = dorrinprogram::startReviewTool(argc, argv, out, &window);
    if (!frame)
        return 1;
    dorrinprogram::showWindow(frame, window);
    frame->resize(1380, 880);
    frame->move(0, 0);
    spin(800);
    auto* uber = dynamic_cast<UberWindow*>(globals->getTopWindow());
    if (!uber) {
        qCritical("no organize window");
        return 1;
    }
    save(frame, out + QStringLiteral("/01_start.png"));
    reportActions(window);

    const QString base = QDir::tempPath() + QStringLiteral("/dorrin_organize_shots");
    // A screenshot program for the documentation: a picture it misses is seen there.
    (void)QDir(base).removeRecursively();
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    const AssetPtr<VersionAsset> version = dorrinprogram::importPhotos(base + QStringLiteral("/catalogued"));
    qInfo("imported version: %s", version.isNull() ? "none" : "yes");
    if (!version.isNull())
        Commander::instance()->setHotness(version);
    uber->m_toolBox->setCurrentTab(0);
    spin(1500);
    save(frame, out + QStringLiteral("/02_catalogue_tree.png"));

    // The folder tree lists the home folder and the mounted volumes.
    const QString browse = QDir::homePath() + QStringLiteral("/dorrin_organize_shots_browse");
    // A screenshot program for the documentation: a picture it misses is seen there.
    (void)QDir(browse).removeRecursively();
    writeNewPhotos(browse);
    uber->m_toolBox->setCurrentTab(1);
    spin(500);
    uber->m_folderView->setDir(browse);
    qInfo("browsing %s", qPrintable(uber->m_browseDir));
    spin(300);
    save(frame, out + QStringLiteral("/03_browse_started.png"));
    spinUntil([&] { return uber->m_thumbView && uber->m_thumbView->count() >= 6; }, 60000);
    spin(2000);
    qInfo("grid items: %d", uber->m_thumbView ? int(uber->m_thumbView->count()) : -1);
    save(frame, out + QStringLiteral("/04_browse_filled.png"));

    const struct {
        int key;
        const char* name;
        int action;
    } keys[] = {{Qt::Key_F6, "05_f6_image", DorrinMainWindow::ACT_IMAGE_VIEW_MENU},
                {Qt::Key_F7, "06_f7_standard", DorrinMainWindow::ACT_STANDARD_VIEW_MENU},
                {Qt::Key_F8, "07_f8_thumbnails", DorrinMainWindow::ACT_THUMBNAIL_VIEW_MENU}};
    for (const auto& k : keys) {
        const int before = window->viewMode;
        pressKey(uber, k.key);
        if (window->viewMode == before) {
            qInfo("%s: the key did not change the view mode; triggering its action", k.name);
            if (QAction* a = window->action(k.action))
                a->trigger();
            spin(600);
        }
        qInfo("%s: main view mode %d, organize mode %d", k.name, window->viewMode, uber->m_viewMode);
        save(frame, out + QStringLiteral("/%1.png").arg(QLatin1String(k.name)));
    }

    // The viewer on the hot version: back to the standard view, then a click on the strip's
    // first photograph makes it hot.
    if (QAction* a = window->action(DorrinMainWindow::ACT_STANDARD_VIEW_MENU))
        a->trigger();
    spin(800);
    QTest::mouseClick(uber->m_thumbView->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(45, 30));
    spin(3000);
    const AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
    qInfo("hot version after the click: %s", hot.isNull() ? "none" : (hot == version ? "the catalogued one" : "a browsed one"));
    save(frame, out + QStringLiteral("/08_viewer_hot.png"));
    reportActions(window);

    frame->close();
    spin(300);
    dorrinprogram::shutDown();
    return 0;
}
