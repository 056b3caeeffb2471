// LumivantOmnisLR: started by the export plug-in, it becomes the hidden export session (-p -q),
// ends it (-s), hands one photograph or a list of them to the running instance, or shows its
// correction window on a list file (-l) or on the paths given.
#include "lmv/FileSizeSignal.h"
#include "ATApp.h"
#include "ATConfig.h"
#include "ApplicationFont.h"
#include "BitmapUtils.h"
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
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QSettings>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include <signal.h>

namespace {

const char* const ApplicationName = "Lumivant Omnis LR v3";
const char* const ProductId = "Lumivant Omnis v3";

// The session frees its role within moments of closing its channel.
constexpr int RoleReleaseWaitMs = 5000;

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

// The command-line options of every role.
struct Options {
    QCommandLineOption list{"l", "File with list of files", "nothing"};
    QCommandLineOption preset{"p", "Preset name", "preset"};
    QCommandLineOption quality{"q", "JPEG quality", "quality"};
    QCommandLineOption end{"s", "End session"};
    void declare(QCommandLineParser& parser) const
    {
        parser.addOption(list);
        parser.addOption(preset);
        parser.addOption(quality);
        parser.addOption(end);
    }
};

// The command line read before the application object exists, byte for byte: each argument
// decoded as Latin-1, which gives every byte back, so a positional argument is the path's bytes.
struct RawCommandLine {
    bool parsed = false;
    bool session = false, endSession = false, listFile = false;
    QList<QByteArray> positional;
};

RawCommandLine readRawCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLatin1(argv[i]);
    QCommandLineParser parser;
    const Options declared;
    declared.declare(parser);
    RawCommandLine raw;
    raw.parsed = parser.parse(arguments);
    raw.session = parser.isSet(declared.preset) && parser.isSet(declared.quality);
    raw.endSession = parser.isSet(declared.end);
    raw.listFile = parser.isSet(declared.list);
    for (const QString& p : parser.positionalArguments())
        raw.positional << p.toLatin1();
    return raw;
}

// A process that only sends (the end of a session, one photograph for the session) must never
// take the primary role: started while the session is still starting, it would turn into a window
// that answers nobody and leave the session without its channel.
bool onlySends(const RawCommandLine& raw)
{
    return raw.parsed && !raw.session && (raw.endSession || (raw.positional.size() == 1 && !raw.listFile));
}

// Sends one request, looking for the session again while none listens: one that is starting
// holds the start-up lock until it listens, so each look waits for that lock first. False when
// nothing listened within the time limit (the lock is released either way).
bool sendWhenListening(LMVApplication& app, QLockFile& lock, const QByteArray& message)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (app.sendMessage(message, SendTimeoutMs)) {
            lock.unlock();
            return true;
        }
        lock.unlock();
        if (waited.elapsed() >= SessionWaitLimitMs)
            return false;
        QThread::msleep(SessionRetryMs);
        if (!lock.lock())
            return false;
    }
}

// Ends the running session and returns once it has given up its role: the plug-in starts the
// next export's session as soon as this returns, and a session that found the old one still
// holding the role would refuse to start. Nothing running is nothing to end (status 0).
int endSession(LMVApplication& app, QLockFile& lock)
{
    const qint64 session = app.primaryPid();
    // The connection closes as the session closes its channel, just before it marks the role
    // free; it may close while the message is still being written.
    bool closed = false;
    QObject::connect(&app, &SingleApplication::primaryConnectionLost, &app, [&] {
        closed = true;
        app.exit(0);
    });
    const bool sent = app.sendMessage(QuitMessage, SendTimeoutMs);
    lock.unlock();
    if (!sent)
        return 0;
    if (!closed) {
        QTimer::singleShot(AnswerWaitLimitMs, &app, [&app] { app.exit(LRStatus::NoAnswer); });
        if (app.exec() != 0) {
            complain("the export session did not end in time");
            return LRStatus::NoAnswer;
        }
    }
    // The role is free once the block names no session. A session killed on its way out never
    // frees it itself (the next start finds the block without a holder then): the wait is short.
    QElapsedTimer waited;
    waited.start();
    while (session > 0 && app.primaryPid() == session && ::kill(pid_t(session), 0) == 0 &&
           waited.elapsed() < RoleReleaseWaitMs)
        QThread::msleep(5);
    return 0;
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
    lmv::ignoreFileSizeSignal();
    Environment::initApp(QStringLiteral("Orvalis"), QString::fromLatin1(ApplicationName),
                         QStringLiteral(LMV_VERSION));
    Environment::initLogging();
    qInfo() << "LumivantOmnisLR" << LMV_VERSION;

    QLockFile lock(QDir::tempPath() + QStringLiteral("/LumivantLightRoomPlugin.lock"));
    if (!lock.lock())
        return -1;

    const RawCommandLine raw = readRawCommandLine(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    LMVApplication app(argc, argv, onlySends(raw) ? SingleApplication::SecondaryOnly : SingleApplication::Options());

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
    const Options declared;
    declared.declare(parser);
    const QCommandLineOption& listOption = declared.list;
    const QCommandLineOption& presetOption = declared.preset;
    const QCommandLineOption& qualityOption = declared.quality;
    const QCommandLineOption& endOption = declared.end;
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
    if (parser.isSet(endOption))
        return endSession(app, lock);

    // One photograph: always a request for the session (or a running window), never a window of
    // its own, so an export's photograph is answered or reported, never left waiting.
    const bool request = raw.positional.size() == 1 && (!parser.isSet(listOption) || app.isSecondary());
    const bool forward = app.isSecondary() && !parser.isSet(listOption) && raw.positional.size() >= 2;
    if (request || forward) {
        QList<QByteArray> paths;
        for (const QByteArray& p : raw.positional) {
            const QByteArray path = absolutePathForRequest(p);
            if (path.isEmpty() && !p.isEmpty()) {
                complain("the working folder cannot be named, so the photograph's path cannot be made absolute");
                lock.unlock();
                return LRStatus::PathNotCarried;
            }
            paths << path;
        }
        const QByteArray message = request ? paths.first() : fileListMessage(paths);
        const bool sent = request ? sendWhenListening(app, lock, message) : app.sendMessage(message, SendTimeoutMs);
        lock.unlock();
        if (!sent) {
            complain("no running export helper could be reached; nothing was sent");
            return LRStatus::SessionUnreachable;
        }
        const int status = awaitAnswer(app, request);
        // The session answers only a number: the reason for a camera raw is said here, where the
        // user looks, as the window names it.
        if (request && status == (LMVSTATUS_FAIL & 0xff) && BitmapUtils::isCameraRaw(QFile::decodeName(paths.first())))
            complain(qPrintable(BitmapUtils::cameraRawRefusal(QFile::decodeName(raw.positional.first()))));
        return status;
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
    useWindowFont();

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
                         // The window opens files by their text: a name whose bytes the text
                         // cannot give back would open another file, so it is refused.
                         QStringList files;
                         bool refused = false;
                         for (const QByteArray& path : pathsOfMessage(message)) {
                             QString file;
                             if (pathAsText(path, &file))
                                 files << file;
                             else
                                 refused = true;
                         }
                         if (refused)
                             qWarning() << "a path sent to the window is not in the file names' encoding, not opened";
                         window->openFiles(files);
                         const QByteArray answer = QByteArray::number(refused ? LRStatus::PathNotCarried : 0);
                         SingleApplication::writeMessage(socket, answer, AnswerWriteTimeoutMs);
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
