// Start-up in the library's order: globals and folders, plug-ins, preferences, catalogues and
// the managers, then the style and the splash; the window comes last.
#include "DorrinProgram.h"

#include "UI/Kit/BSplashScreen.h"
#include "DbManager/DbManager.h"
#include "UI/Dialogs/DefaultCatalog.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/MainWindow/DorrinMenuBar.h"
#include "UI/Kit/FramelessDialog.h"
#include "Globals/Globals.h"
#include "Catalogue/ImportManager.h"
#include "Catalogue/ProgramArguments.h"
#include "UI/Kit/KestravonStyle.h"
#include "Asset/MemoryManager.h"
#include "UI/Organize/ModeSettings.h"
#include "UI/Settings/SettingsWindow.h"
#include "Utilities/XQString.h"
#include "XmpToolkit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace dorrinprogram {

Options parse(const QStringList& arguments)
{
    Options o;
    o.startFresh = arguments.contains(QStringLiteral("-nuke"));
    return o;
}

bool startUp(const Options& options)
{
    globals = new Globals;
    globals->appFolder = QCoreApplication::applicationDirPath();
    globals->systemHome = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                          + QStringLiteral("/../lib/lumivant/supportfiles"));
    const QString userKey = QStringLiteral("/Preferences/General/UserFolder");
    if (!globals->settings.contains(userKey)) {
        const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // A folder that cannot be made fails the write into it, which says so.
        (void)QDir().mkpath(user);
        globals->settings.setValue(userKey, user);
    }
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(QString(globals->catalogFolder));
    globals->setDBHome(globals->catalogFolder);
    // Catalogues persist between runs unless a fresh start is asked for.
    globals->freshRootDatabase = options.startFresh;
    globals->clearCatalogueCache = options.startFresh;

    if (!TXMPMeta<XQString>::Initialize())
        return false;
    globals->setupPaths(false);
    globals->lateInit();
    // The organize window's view modes must be read before the first window applies one.
    globals->veryLateInit();
    DbManager::instance();
    MemoryManager::instance()->setCachePreference(0.5);
    ImportManager::instance()->init();
    globals->style = KestravonStyle::Style::makePlatformStyle();
    // Dialogs, menus and message boxes are windows of their own: they take neither the main
    // window's palette nor, made without a parent, its style sheet, and came up light in the
    // dark program.
    globals->style->applyToApplication();
    return true;
}

void showSplash()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const int height = screen ? screen->geometry().height() : 1080;
    auto* splash = new BSplashScreen(QPixmap(BSplashScreen::pictureFor(height)));
    globals->splashScreen = splash;
    splash->show();
    QCoreApplication::processEvents();
}

FramelessDialog* buildWindow(DorrinMainWindow** window)
{
    auto* main = new DorrinMainWindow;
    auto* frame = new FramelessDialog(nullptr);
    frame->addWidget(main);
    // The frame's close ends the program; the main window goes with it.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    if (window)
        *window = main;
    return frame;
}

void finishSplash()
{
    if (globals && globals->splashScreen)
        globals->splashScreen->finish(nullptr);
}

void shutDown()
{
    if (!globals)
        return;
    delete globals->splashScreen;
    globals->splashScreen = nullptr;
    // Views the user arranged this run are kept for the next.
    ModeSettings::saveAllModes();
    globals->veryLateInitCleanup();
    globals->earlyCleanup();
    delete globals->style;
    globals->style = nullptr;
}

void showWindow(FramelessDialog* frame, DorrinMainWindow* window)
{
    if (window->menuBarWidget())
        window->menuBarWidget()->newBrowser();
    // The develop tools: the right tool box that "Toggle Right Panel" opens and closes.
    SettingsWindow::defaultSetup();
    window->restoreSettings();
    frame->show();
    finishSplash();
}

namespace {

QString s_logFile;

// The library's progress lines fill the program's log; only a critical message also reaches the
// terminal.
void toLog(QtMsgType kind, const QMessageLogContext&, const QString& message)
{
    static const char* const prefixes[] = {"Debug: ", "Warning: ", "Critical: ", "Fatal: ", "Info: "};
    const QByteArray line = QByteArray(prefixes[qBound(0, int(kind), 4)]) + message.toUtf8() + '\n';
    QFile file(s_logFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        // A log line that cannot be written is lost alone: there is nowhere else to say it.
        (void)file.write(line);
    if (kind == QtCriticalMsg || kind == QtFatalMsg)
        fputs(line.constData() + (kind == QtCriticalMsg ? 10 : 7), stderr);
}

} // namespace

QString unknownOption(const QStringList& arguments)
{
    // Read before the log is set up: the reading's note would reach the terminal.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QStringList unknown = ProgramArguments(arguments).unknownOptions();
    qInstallMessageHandler(previous);
    return unknown.isEmpty() ? QString() : unknown.first();
}

void importArgumentFolders(DorrinMainWindow* window)
{
    if (!globals || !globals->programArguments || !window || !window->menuBarWidget())
        return;
    DorrinMenuBar* menu = window->menuBarWidget();
    const QStringList folders = globals->programArguments->foldersList();
    // Queued: the dialogs come up over the shown window, not before its first paint.
    QTimer::singleShot(0, menu, [menu, folders] {
        for (const QString& folder : folders)
            menu->importFolder(folder);
    });
}

QString logFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("dorrin.log"));
}

int run(QApplication& app, const std::function<void(FramelessDialog*, DorrinMainWindow*)>& shown)
{
    s_logFile = logFile();
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(QFileInfo(s_logFile).absolutePath());
    qInstallMessageHandler(toLog);
    const Options options = parse(QCoreApplication::arguments());
    if (!startUp(options)) {
        qCritical("dorrin: the library did not start");
        return 1;
    }
    // The user folder gets the library's default files (among them the batch presets the
    // Batch Output list shows) before the window loads the queues.
    createDefaultFiles();
    // The metadata set panel shows the sets of this manager, read from the user folder's files.
    globals->initIptcDataManager();
    // Imports need a catalogue: without one open, the default catalogue folder holds it.
    openDefaultCatalog();
    showSplash();
    DorrinMainWindow* window = nullptr;
    FramelessDialog* frame = buildWindow(&window);
    showWindow(frame, window);
    importArgumentFolders(window);
    if (shown)
        shown(frame, window);
    const int result = app.exec();
    shutDown();
    return result;
}

FramelessDialog* startReviewTool(int argc, char** argv, QString& out, DorrinMainWindow** window)
{
    out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(out);
    Options options;
    options.startFresh = true;
    if (!startUp(options))
        return nullptr;
    showSplash();
    return buildWindow(window);
}

bool askedForHelp(int argc, char** argv, const char* usage)
{
    if (argc < 2 || (qstrcmp(argv[1], "--help") != 0 && qstrcmp(argv[1], "-h") != 0))
        return false;
    fputs(usage, stdout);
    return true;
}

bool savePicture(QWidget* w, const QString& file)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap p = screen ? screen->grabWindow(0, w->x(), w->y(), w->width(), w->height()) : w->grab();
    return p.save(file);
}

} // namespace dorrinprogram
