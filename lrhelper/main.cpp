// LumivantOmnisLR: started by the export plug-in, it becomes the hidden export session (-p -q),
// ends it (-s), hands one photograph or a list of them to the running instance, or shows its
// correction window on a list file (-l) or on the paths given.
#include "ATApp.h"
#include "ATConfig.h"
#include "Environment.h"
#include "ExportSession.h"
#include "InputFileParser.h"
#include "LMVApplication.h"
#include "LRMainWindow.h"
#include "MainWindowOptions.h"
#include "Preset.h"
#include "PresetLookup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace {

const char* const ApplicationName = "Lumivant Omnis LR v3";
const char* const ProductId = "Lumivant Omnis v3";

void complain(const char* text) { fprintf(stderr, "LumivantOmnisLR: %s\n", text); }

// Runs the event loop until the answer to the sent request arrives; its status, or the
// status of the way it failed.
int awaitAnswer(LMVApplication& app, bool logAnswer)
{
    bool done = false;
    auto finish = [&](int status) {
        if (!done) {
            done = true;
            app.exit(status);
        }
    };
    QObject::connect(&app, &SingleApplication::receivedMessage, &app,
                     [&, logAnswer](quint32, QByteArray answer, QLocalSocket*) {
                         const int status = exitStatusForAnswer(answer);
                         if (status == LRStatus::BadAnswer)
                             complain("the export session's answer is not a status");
                         if (logAnswer)
                             qDebug() << "response" << answer.toLongLong();
                         finish(status);
                     });
    QObject::connect(&app, &SingleApplication::primaryConnectionLost, &app, [&] {
        complain("the export session ended without answering");
        finish(LRStatus::NoAnswer);
    });
    QTimer::singleShot(AnswerWaitLimitMs, &app, [&] {
        complain("no answer from the export session in time");
        finish(LRStatus::NoAnswer);
    });
    return app.exec();
}

// Waits for the window's background work (loads, saves) while still delivering the events
// that work may be waiting on.
void settleWindow(MainWindow* window)
{
    window->cancelPreloading();
    while (!QThreadPool::globalInstance()->waitForDone(20))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    Environment::initApp(QStringLiteral("Orvalis"), QString::fromLatin1(ApplicationName),
                         QStringLiteral(LMV_VERSION));
    Environment::initLogging();
    qInfo() << "LumivantOmnisLR" << LMV_VERSION;

    QLockFile lock(QDir::tempPath() + QStringLiteral("/LumivantLightRoomPlugin.lock"));
    if (!lock.lock())
        return -1;

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    LMVApplication app(argc, argv);

    const QLocale locale = Environment::locale();
    std::unique_ptr<QTranslator> qtTranslator(Environment::loadQtTranslation(locale));
    std::unique_ptr<QTranslator> translator(Environment::loadTranslation(locale));
    if (qtTranslator)
        app.installTranslator(qtTranslator.get());
    if (translator)
        app.installTranslator(translator.get());

    qWarning() << "========================= main()";
    qWarning() << "argc=" << argc;
    for (int i = 0; i < argc; ++i)
        qWarning() << "argv[" << i << "]=" << argv[i];

    Environment::setProductId(ProductId);
    QDir contents(QCoreApplication::applicationDirPath());
    contents.cdUp();
    const QString root = contents.absolutePath();
    Environment::setBinDirectory(root + QStringLiteral("/lib/lumivant"));
    Environment::setResourcesDirectory(root + QStringLiteral("/share/lumivant"));
    Environment::ensurePathsExist();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "BMP", "PNG"});

    QCommandLineParser parser;
    QCommandLineOption listOption("l", "File with list of files", "nothing");
    QCommandLineOption presetOption("p", "Preset name", "preset");
    QCommandLineOption qualityOption("q", "JPEG quality", "quality");
    QCommandLineOption endOption("s", "End session");
    parser.addOption(listOption);
    parser.addOption(presetOption);
    parser.addOption(qualityOption);
    parser.addOption(endOption);
    if (!parser.parse(app.arguments())) {
        fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        lock.unlock();
        return LRStatus::BadCommandLine;
    }
    const QStringList positional = parser.positionalArguments();

    if (parser.isSet(presetOption) && parser.isSet(qualityOption)) {
        bool isNumber = false;
        const float quality = parser.value(qualityOption).toFloat(&isNumber);
        if (!isNumber || !(quality >= 0.1f && quality <= 1.0f)) {
            qWarning() << "JPEG quality is not a number from 0.1 to 1, argc=" << argc;
            complain("the JPEG quality (-q) must be a number from 0.1 to 1");
            lock.unlock();
            return LRStatus::BadQuality;
        }
        // A second session would never get a request: the first one holds the channel.
        if (app.isSecondary()) {
            complain("an export session is already running");
            lock.unlock();
            return LRStatus::SessionAlreadyRunning;
        }
        QLMVPlatform* platform = new QLMVPlatform();
        const QSharedPointer<Preset> preset = getPresetWithName(parser.value(presetOption));
        if (!preset) {
            qWarning() << "preset FAILED to load" << parser.value(presetOption);
            complain("no preset could be loaded");
            delete platform;
            lock.unlock();
            return LRStatus::BadCommandLine;
        }
        auto* config = new ATConfig("", Environment::appTrackLocation().toStdString(), "Lumivant Omnis LR",
                                    QCoreApplication::applicationVersion().toStdString(), "alpha");
        auto* tracker = new ATApp((Environment::dataLocation() + "/metrics.db").toStdString());
        tracker->Start();
        ExportSession session(app, *tracker, *config, platform, quality, preset);
        QObject::connect(&app, &SingleApplication::receivedMessage, &app,
                         [&session](quint32 id, QByteArray message, QLocalSocket* socket) {
                             session.onMessage(id, message, socket);
                         });
        lock.unlock();
        const int result = app.exec();
        delete tracker;
        delete config;
        delete platform;
        return result;
    }

    qWarning() << "after Connect ";
    if (parser.isSet(endOption)) {
        app.sendMessage(QuitMessage, SendTimeoutMs);
        lock.unlock();
        return 0;
    }

    if (app.isSecondary() && (positional.size() == 1 || (!parser.isSet(listOption) && positional.size() >= 2))) {
        QStringList paths;
        for (const QString& p : positional)
            paths << absolutePathForRequest(p);
        const bool single = positional.size() == 1;
        const QByteArray message = single ? paths.first().toUtf8() : fileListMessage(paths);
        if (!app.sendMessage(message, SendTimeoutMs)) {
            complain("no running export helper could be reached; nothing was sent");
            lock.unlock();
            return LRStatus::SessionUnreachable;
        }
        lock.unlock();
        return awaitAnswer(app, single);
    }

    qDebug() << "display a GUI" << argc;
    QFile styleFile(QStringLiteral(":/Style/stylesheet.css"));
    if (styleFile.open(QIODevice::ReadOnly)) {
        QByteArray style = styleFile.readAll();
        const int zero = style.indexOf('\0');
        if (zero >= 0)
            style.truncate(zero);
        app.setStyleSheet(QString::fromUtf8(style));
    }

    auto* options = new MainWindowOptions;
    options->hasFileControls = true;
    options->preloadImages = true;
    options->preloadSizeRatio = QSettings().value(QStringLiteral("preloadSizeRatio"), 3).toInt();
    bool listWindow = false;
    if (parser.isSet(listOption)) {
        qWarning() << "Export with UI (-l listfile)";
        qWarning() << "parser.value(fileListOption)=" << parser.value(listOption);
        InputFileParser fileParser(parser.value(listOption));
        if (!fileParser.parse()) {
            qWarning() << "fileParser.parse() FAILED to parse listfile";
            complain("the list file cannot be read");
            delete options;
            lock.unlock();
            return 1;
        }
        if (!fileParser.files().isEmpty()) {
            const QSharedPointer<Preset> preset = getPresetWithName(fileParser.preset());
            if (!preset) {
                qWarning() << "getPresetWithName(chosenPreset) FAILED";
                delete options;
                lock.unlock();
                return 2;
            }
            options->fileList = fileParser.files();
            options->defaultPresetName = preset->name(QString());
            listWindow = true;
        }
    }
    if (!listWindow) {
        qDebug() << "edit-in window";
        options->fileList = positional;
        options->showSaveAllButton = false;
    }

    auto* params = new QLMVParams(4);
    auto* window = new LRMainWindow(nullptr, params, options, nullptr);
    QObject::connect(&app, &SingleApplication::receivedMessage, window,
                     [window](quint32, QByteArray message, QLocalSocket* socket) {
                         window->openFiles(pathsOfMessage(message));
                         SingleApplication::writeMessage(socket, "0", AnswerWriteTimeoutMs);
                     });
    if (!listWindow) {
        QObject::connect(&app, &LMVApplication::requestOpenFile, window,
                         [window](QString& fileName) { window->openFiles(QStringList{fileName}); });
        window->show();
    }
    int result = 1;
    if (window->canShow()) {
        if (listWindow)
            window->show();
        lock.unlock();
        result = app.exec();
        settleWindow(window);
    } else {
        lock.unlock();
    }
    delete window;
    delete params;
    return result;
}
