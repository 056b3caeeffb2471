// The export helper's roles: started by the export plug-in, LumivantOmnisLR becomes the hidden
// export session (-p -q), ends it (-s), hands one photograph or a list of them to the running
// instance, or shows its correction window on a list file (-l) or on the paths given. A
// photograph's sender is served by the program itself (SenderMain.cpp), which loads this library
// for every other role, for a request that found nothing listening, and to explain a refusal.
#include "lmv/DisplayReach.h"
#include "lmv/FileSizeSignal.h"
#include "lmv/RegularFile.h"
#include "lmv/PrintableText.h"
#include "ATApp.h"
#include "ATConfig.h"
#include "ApplicationFont.h"
#include "BitmapUtils.h"
#include "ChannelClient.h"
#include "Environment.h"
#include "ImageIO.h"
#include "ExportSession.h"
#include "InputFileParser.h"
#include "LMVApplication.h"
#include "LRMainWindow.h"
#include "MainWindowOptions.h"
#include "Preset.h"
#include "PresetLookup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "Refusal.h"
#include "WindowOptions.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QSettings>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const char* const ApplicationName = "Lumivant Omnis LR v3";
const char* const ProductId = "Lumivant Omnis v3";

// A bound of a wait, in ms: `standard`, unless `variable` names another (the tests' way to make a
// wait run out, or never, without waiting on the clock).
int boundMs(const char* variable, int standard)
{
    bool set = false;
    const int ms = qEnvironmentVariableIntValue(variable, &set);
    return set && ms >= 0 ? ms : standard;
}

// -s waits this long in all for the session to close its channel and end: one that does not
// answer (stopped, hung) is reported, not waited for without end.
const int EndSessionWaitLimitMs = boundMs("LMV_TEST_END_SESSION_WAIT_MS", 30000);
// How long a photograph's sender looks for a session that may still be starting.
const int SessionLookLimitMs = boundMs("LMV_TEST_SESSION_WAIT_MS", SessionWaitLimitMs);
// The clock tick every process is read as started in, when LMV_TEST_START_TICK names one: the
// tests' way to have two starts in one tick, which a machine gives only by chance.
const qint64 FixedStartTick = [] {
    bool set = false;
    const qint64 tick = qEnvironmentVariable("LMV_TEST_START_TICK").toLongLong(&set);
    return set && tick >= 0 ? tick : qint64(-1);
}();
// A start-up lock is held only while a process starts (and goes stale after 30 s); a wait this
// long means it cannot be taken over.
constexpr int LockWaitLimitMs = 60000;

// One line, whatever the names in it hold.
void complain(const char* text)
{
    fprintf(stderr, "LumivantOmnisLR: %s\n", lmv::printableText(QByteArray(text)).constData());
}
void complain(const QString& text) { complain(qPrintable(text)); }

// The start-up lock's file, in the channel's folder.
QString lockPath;

// Takes the start-up lock again after a pause, waiting at most `limitMs`; says why when it cannot
// be had.
bool relock(QLockFile& lock, int limitMs = LockWaitLimitMs)
{
    QString why;
    if (SingleApplication::takeLock(lock, lockPath, limitMs, &why))
        return true;
    complain(why);
    return false;
}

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

// A process that only sends (the end of a session, one photograph for the session) does not take
// the primary role at start: started while the session is still starting, it would turn into a
// window that answers nobody and leave the session without its channel. A photograph takes the
// role only after its wait for a session (main).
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
        if (waited.elapsed() >= SessionLookLimitMs)
            return false;
        // A listener of another user is not this user's session: no use looking again.
        if (!app.channelError().isEmpty())
            return false;
        QThread::msleep(SessionRetryMs);
        if (!relock(lock))
            return false;
    }
}

// What /proc tells of one process; `lives` is false for one that is gone or only a zombie.
struct ProcessFacts {
    bool lives = false;
    quint64 startTicks = 0;
};

ProcessFacts factsOf(qint64 pid)
{
    ProcessFacts facts;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return facts;
    const QByteArray line = stat.readAll();
    // The command's name, in parentheses, may hold blanks: the fields start after its last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return facts;
    facts.lives = fields.at(0) != "Z" && fields.at(0) != "X";
    facts.startTicks = FixedStartTick >= 0 ? quint64(FixedStartTick) : fields.at(19).toULongLong();
    return facts;
}

bool processLives(qint64 pid) { return pid > 0 && factsOf(pid).lives; }

QByteArray procFile(qint64 pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(QString::number(pid), QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What of a process's environment chooses its channel's folder (SingleApplication::channelFolder):
// its runtime folder, its cache folder and its home folder.
QString channelPlaceOf(const QByteArray& environment)
{
    QString runtime, cache, home;
    for (const QByteArray& entry : environment.split('\0')) {
        if (entry.startsWith("XDG_RUNTIME_DIR="))
            runtime = QDir::cleanPath(QFile::decodeName(entry.mid(16)));
        else if (entry.startsWith("XDG_CACHE_HOME="))
            cache = QDir::cleanPath(QFile::decodeName(entry.mid(15)));
        else if (entry.startsWith("HOME="))
            home = QDir::cleanPath(QFile::decodeName(entry.mid(5)));
    }
    // The cache folder is XDG_CACHE_HOME when it is an absolute path, else .cache in the home folder.
    return runtime + QLatin1Char('\n') + (cache.startsWith(QLatin1Char('/')) ? cache : home + QStringLiteral("/.cache"));
}

// Session processes of this user and this program (the same executable and channel folder, so
// the same channel) that were started before this one. One that is still starting holds no role
// yet, but an end of session asked for after its start is meant for it.
QList<qint64> earlierSessions()
{
    QList<qint64> found;
    const qint64 self = QCoreApplication::applicationPid();
    const ProcessFacts own = factsOf(self);
    const QByteArray exe = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    const QString place = channelPlaceOf(procFile(self, "environ"));
    QDir proc(QStringLiteral("/proc"));
    for (const QString& name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (!isPid || pid == self)
            continue;
        struct stat st;
        if (::stat(QFile::encodeName(proc.filePath(name)).constData(), &st) != 0 || st.st_uid != ::getuid())
            continue;
        const ProcessFacts facts = factsOf(pid);
        // Start times are counted in clock ticks: within one tick the lower id came first.
        if (!facts.lives || facts.startTicks > own.startTicks || (facts.startTicks == own.startTicks && pid > self))
            continue;
        if (QFile::encodeName(QFileInfo(proc.filePath(name) + QStringLiteral("/exe")).symLinkTarget()) != exe)
            continue;
        QList<QByteArray> argv = procFile(pid, "cmdline").split('\0');
        if (!argv.isEmpty() && argv.last().isEmpty())
            argv.removeLast();
        std::vector<char*> args;
        for (QByteArray& a : argv)
            args.push_back(a.data());
        if (args.empty() || !readRawCommandLine(int(args.size()), args.data()).session)
            continue;
        if (channelPlaceOf(procFile(pid, "environ")) == place)
            found << pid;
    }
    return found;
}

// Sends "quit" to the session listening now and returns once that session is gone; false when
// none listens. A session that does not go by `deadline` ends the wait with NoAnswer in `status`.
bool endListeningSession(LMVApplication& app, int& status, const QDeadlineTimer& deadline)
{
    const qint64 session = app.primaryPid();
    QEventLoop closing;
    bool closed = false;
    // The connection closes as the session closes its channel; it may close while the message
    // is still being written.
    const QMetaObject::Connection lost = QObject::connect(&app, &SingleApplication::primaryConnectionLost, &app, [&] {
        closed = true;
        closing.exit(0);
    });
    const bool sent = app.sendMessage(QuitMessage, SendTimeoutMs);
    if (sent && !closed) {
        QTimer::singleShot(int(qMax<qint64>(0, deadline.remainingTime())), &closing,
                           [&closing] { closing.exit(LRStatus::NoAnswer); });
        if (closing.exec() != 0) {
            QObject::disconnect(lost);
            complain(QStringLiteral("the export session (process %1) did not end within %2 s of being asked to; "
                                    "it is left running")
                         .arg(QString::number(session), QString::number(EndSessionWaitLimitMs / 1000)));
            status = LRStatus::NoAnswer;
            return true;
        }
    }
    QObject::disconnect(lost);
    if (!sent)
        return false;
    // Gone means the process has ended, not only closed its channel: the next export's session
    // must find the role free, and nothing of this one may still write.
    while (processLives(session) && !deadline.hasExpired())
        QThread::msleep(5);
    if (processLives(session)) {
        complain(QStringLiteral("the export session (process %1) closed its channel but did not end within %2 s")
                     .arg(QString::number(session), QString::number(EndSessionWaitLimitMs / 1000)));
        status = LRStatus::NoAnswer;
    }
    return true;
}

// Ends the export session and returns once it is gone: the plug-in starts the next export's
// session as soon as this returns. A session started before this process but still starting
// (waiting for the start-up lock, loading) is the one meant: it is waited for until it listens,
// then ended. Nothing running and nothing starting is nothing to end (status 0).
int endSession(LMVApplication& app, QLockFile& lock, const QDeadlineTimer& deadline)
{
    QList<qint64> starting = earlierSessions();
    int status = 0;
    QElapsedTimer waited;
    waited.start();
    for (bool first = true;; first = false) {
        starting.erase(std::remove_if(starting.begin(), starting.end(), [](qint64 pid) { return !processLives(pid); }),
                       starting.end());
        if (!first && starting.isEmpty())
            break;
        if (endListeningSession(app, status, deadline)) {
            if (status != 0)
                break;
            continue;
        }
        if (!app.channelError().isEmpty()) {
            complain(app.channelError());
            status = LRStatus::SessionUnreachable;
            break;
        }
        if (starting.isEmpty())
            break;
        if (waited.elapsed() >= SessionLookLimitMs) {
            complain("the export session being started never listened; it was not ended");
            status = LRStatus::NoAnswer;
            break;
        }
        // The starting session needs the start-up lock to get to listening.
        lock.unlock();
        QThread::msleep(SessionRetryMs);
        if (!relock(lock, int(qMax<qint64>(0, deadline.remainingTime()))))
            return -1;
    }
    lock.unlock();
    return status;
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

// The reason the session refused the photograph at `path` (as the sender was given it, `shown`),
// said where the user looks: the session answers only a number.
void explainRefusal(const QByteArray& path, const QByteArray& shown, int status)
{
    const std::string line = lrrefusal::line(path.toStdString(), shown.toStdString(), status);
    if (!line.empty())
        complain(line.c_str());
}

// What the program hands over (SenderMain.cpp): 1 when the request looked for a session all
// through its wait and found none listening.
int runHelper(int argc, char** argv, int handover)
{
    Environment::initApp(QStringLiteral("Orvalis"), QString::fromLatin1(ApplicationName),
                         QStringLiteral(LMV_VERSION));
    Environment::initLogging();
    qInfo() << "LumivantOmnisLR" << LMV_VERSION;

    const RawCommandLine raw = readRawCommandLine(argc, argv);
    // Everything -s does, from its wait for the lock to the session's end, fits in one bound.
    const bool ending = raw.parsed && !raw.session && raw.endSession;
    const QDeadlineTimer endDeadline(EndSessionWaitLimitMs);
    // The lock and the channel live in a folder only this user can enter: another user's file of
    // the same name can neither block nor answer this user's processes.
    QString why;
    const QString channelFolder = SingleApplication::channelFolder(&why);
    if (channelFolder.isEmpty()) {
        complain(why);
        // 255 stands for a photograph the session could not correct: a sender that reaches no
        // session says so with its own status, every other role with the general failure.
        return onlySends(raw) ? LRStatus::SessionUnreachable : LRStatus::BadCommandLine;
    }
    lockPath = channelFolder + QStringLiteral("/LumivantLightRoomPlugin.lock");
    QLockFile lock(lockPath);
    if (!SingleApplication::takeLock(lock, lockPath, ending ? EndSessionWaitLimitMs : LockWaitLimitMs, &why)) {
        complain(why);
        return -1;
    }
    // The session and the senders show nothing: without a display they run offscreen. A window
    // role then says that it has nowhere to show its window.
    const std::string displayMissing = lmv::missingDisplay();  // none set, or one that cannot be reached
    const bool noDisplay = !displayMissing.empty();
    if (noDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
        complain(parser.errorText());
        // A quality option with no value is a quality that no session could take, as a wrong one
        // is: with a value after it, the line parses and the value is the one added.
        QCommandLineParser completed;
        declared.declare(completed);
        const QString added = QStringLiteral("0");
        if (parser.unknownOptionNames().isEmpty() && completed.parse(app.arguments() << added) &&
            completed.isSet(qualityOption) && completed.value(qualityOption) == added) {
            lock.unlock();
            return LRStatus::BadQuality;
        }
        // The helper declares no help option; one asking for help is still shown the usage.
        if (parser.unknownOptionNames().contains(QStringLiteral("help")) ||
            parser.unknownOptionNames().contains(QStringLiteral("h")))
            fprintf(stderr, "%s\n", lrchannel::Usage);
        lock.unlock();
        return LRStatus::BadCommandLine;
    }
    const QStringList positional = parser.positionalArguments();

    // The quality is checked whatever else is given: one that no session could take is never
    // passed over for another role (a window opened instead, showing nothing).
    float quality = 0;
    if (parser.isSet(qualityOption)) {
        bool isNumber = false;
        quality = parser.value(qualityOption).toFloat(&isNumber);
        if (!isNumber || !(quality >= 0.1f && quality <= 1.0f)) {
            qWarning() << "JPEG quality is not a number from 0.1 to 1, argc=" << argc;
            complain("the JPEG quality (-q) must be a number from 0.1 to 1");
            lock.unlock();
            return LRStatus::BadQuality;
        }
    }
    if (parser.isSet(presetOption) && parser.isSet(qualityOption)) {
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
        return endSession(app, lock, endDeadline);

    // One photograph: a request for the session (or a running window). Only when nothing listens
    // by the end of the wait for a session that may still be starting does it open a window.
    const bool request = raw.positional.size() == 1 && (!parser.isSet(listOption) || app.isSecondary());
    const bool forward = app.isSecondary() && !parser.isSet(listOption) && raw.positional.size() >= 2;
    bool opensWindow = false, sent = false;
    QList<QByteArray> paths;
    if (request || forward) {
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
        // A request the program sent itself has already waited for a session in vain.
        if (request && handover == 1)
            lock.unlock();
        else
            sent = request ? sendWhenListening(app, lock, message) : app.sendMessage(message, SendTimeoutMs);
        // Nothing listened all through the wait: no session and no window runs, so the photograph
        // opens the edit-in window, which then takes later photographs. One that took the role
        // meanwhile gets the photograph instead.
        if (!sent && request && app.channelError().isEmpty() && !noDisplay) {
            if (!relock(lock))
                return -1;
            opensWindow = app.takePrimaryRole();
            if (!opensWindow)
                sent = sendWhenListening(app, lock, message);
        }
    }
    if ((request || forward) && !opensWindow) {
        lock.unlock();
        if (!sent) {
            // With no display the window that would take the photograph cannot open either.
            complain(!app.channelError().isEmpty() ? app.channelError()
                     : request && noDisplay
                         ? QStringLiteral("no running export helper could be reached, and no window can open in its "
                                          "place: there is no display to show it on %1; nothing was sent")
                               .arg(QString::fromStdString(displayMissing))
                         : QStringLiteral("no running export helper could be reached; nothing was sent"));
            return LRStatus::SessionUnreachable;
        }
        const int status = awaitAnswer(app, request);
        if (request)
            explainRefusal(paths.first(), raw.positional.first(), status);
        return status;
    }

    if (noDisplay) {
        complain(QStringLiteral("there is no display to show the window on ") + QString::fromStdString(displayMissing));
        lock.unlock();
        return 1;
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

    MainWindowOptions* options = nullptr;
    if (parser.isSet(listOption)) {
        qWarning() << "Export with UI (-l listfile)";
        qWarning() << "parser.value(fileListOption)=" << parser.value(listOption);
        InputFileParser fileParser(parser.value(listOption));
        if (!fileParser.parse()) {
            qWarning() << "fileParser.parse() FAILED to parse listfile";
            // The system's reason, in its words: a file that is missing, closed to this user, a folder.
            const QByteArray name = QFile::encodeName(parser.value(listOption));
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            struct stat st;
            const int why = fd < 0 ? errno : ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : EIO;
            if (fd >= 0)
                (void)::close(fd);  // failing already: the answer given stands
            complain(QStringLiteral("the list file '%1' cannot be read: %2")
                         .arg(parser.value(listOption), QString::fromLocal8Bit(std::strerror(why))));
            lock.unlock();
            return 1;
        }
        if (!fileParser.files().isEmpty()) {
            options = listFileWindowOptions(fileParser);
            if (!options) {
                qWarning() << "getPresetWithName(chosenPreset) FAILED";
                lock.unlock();
                return 2;
            }
            // A name that matches no preset gets the first built-in one: the user is told which.
            if (options->defaultPresetName != fileParser.preset())
                complain(QStringLiteral("the list file '%1' names the preset '%2', which is none of the presets; "
                                        "the window starts with \"%3\" instead")
                             .arg(parser.value(listOption), fileParser.preset(), options->defaultPresetName));
        }
    }
    const bool listWindow = options != nullptr;
    if (!listWindow) {
        qDebug() << "edit-in window";
        options = editInWindowOptions(positional);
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
                         // A photograph's sender (one path, no list) waits for a correction, which
                         // the window gives only at its Save: 0 would tell it the photograph was
                         // corrected.
                         const bool request = !message.contains("::");
                         const QByteArray answer = QByteArray::number(
                             refused ? LRStatus::PathNotCarried : request ? LRStatus::WriteFailed : 0);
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
        // The photograph whose sender opened the window is corrected only by the window's Save.
        if (opensWindow && result == 0 && !window->savedAll()) {
            complain(QStringLiteral("'%1' was not corrected: the window it opened in closed without Save")
                         .arg(QFile::decodeName(raw.positional.first())));
            result = LRStatus::WriteFailed;
        }
    } else {
        lock.unlock();
    }
    delete window;
    delete params;
    return result;
}

}  // namespace

// The entry points the program loads this library for.
extern "C" __attribute__((visibility("default"))) int lumivantLrRun(int argc, char** argv, int handover)
{
    return runHelper(argc, argv, handover);
}

extern "C" __attribute__((visibility("default"))) void lumivantLrExplain(const char* path, const char* shown, int status)
{
    explainRefusal(QByteArray(path), QByteArray(shown), status);
}
