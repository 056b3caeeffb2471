// LumivantOmnis: runs once per user; a later start hands its files to the running instance and
// ends. The first instance opens the raw-photo library for the session and shows the window.
#include "lmv/DisplayReach.h"
#include "lmv/FileSizeSignal.h"
#include "lmv/PrintableText.h"
#include "ApplicationFont.h"
#include "AutoDorrinHandle.h"
#include "Environment.h"
#include "LMVApplication.h"
#include "LMVMainWindow.h"
#include "MainWindowOptions.h"
#include "QLMVParams.h"
#include "SaveFilesTask.h"

#include <QCommandLineParser>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSettings>
#include <QThreadPool>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace {

// A start-up lock is held only while a process starts (and goes stale after 30 s); a wait this
// long means it cannot be taken over.
constexpr int LockWaitLimitMs = 60000;

// Waits for loads and saves still running, delivering the events they wait on (a save reports
// each file through a blocking connection to this thread).
void settleBackgroundWork(LMVMainWindow* window)
{
    window->cancelPreloading();
    window->stopSaving();
    while (!QThreadPool::globalInstance()->waitForDone(20) || !SaveFilesTask::savePool()->waitForDone(0))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    lmv::ignoreFileSizeSignal();
    Environment::initApp(QStringLiteral("Orvalis"), QStringLiteral("Lumivant Omnis v3"), QStringLiteral(LMV_VERSION));
    Environment::initLogging();
    qInfo() << "LumivantOmnis" << LMV_VERSION;

    // The lock and the channel live in a folder only this user can enter: another user's file of
    // the same name can neither block nor answer this user's start.
    QString why;
    const QString channelFolder = SingleApplication::channelFolder(&why);
    if (channelFolder.isEmpty()) {
        fprintf(stderr, "LumivantOmnis: %s\n", qPrintable(why));
        return -1;
    }
    const QString lockPath = channelFolder + QStringLiteral("/LumivantOmnisStandalone.lock");
    auto lock = std::make_unique<QLockFile>(lockPath);
    if (!SingleApplication::takeLock(*lock, lockPath, LockWaitLimitMs, &why)) {
        fprintf(stderr, "LumivantOmnis: %s\n", qPrintable(why));
        return -1;
    }

    // A later start only hands its files over and shows nothing: without a display (none set, or
    // one that cannot be reached) it runs offscreen. The first instance then says it has nowhere
    // to show its window.
    const std::string displayMissing = lmv::missingDisplay();
    const bool noDisplay = !displayMissing.empty();
    if (noDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    auto app = std::make_unique<LMVApplication>(argc, argv);
    // The window carries file names as text: a name whose bytes are not valid UTF-8 would stand for
    // another file (it was said not to exist). Each is said so, and nothing opens.
    bool unnamable = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray name(argv[i]);
        if (QFile::encodeName(QFile::decodeName(name)) != name) {
            fprintf(stderr, "LumivantOmnis: '%s': its name is not valid UTF-8, which the window cannot carry; rename it\n",
                    lmv::printableText(name).constData());
            unnamable = true;
        }
    }
    // On every way out, the role goes before the lock: a later start that took the lock while this
    // one still listened would hand its files to a process that never opens them, and end with 0.
    if (unnamable) {
        app.reset();
        lock->unlock();
        return 1;
    }

    Environment::setProductId("Lumivant Omnis v3");
    QDir contents(QCoreApplication::applicationDirPath());
    contents.cdUp();
    const QString root = contents.absolutePath();
    Environment::setBinDirectory(root + QStringLiteral("/lib/lumivant"));
    Environment::setResourcesDirectory(root + QStringLiteral("/share/lumivant"));
    Environment::ensurePathsExist();
    QStringList types{"JPEG", "TIF", "bmp", "png"};
    types += Environment::supportedRawExtensions();
    Environment::setSupportedFileTypes(types);

    QString style;
    QFile styleFile(QStringLiteral(":/Style/stylesheet.css"));
    if (styleFile.open(QIODevice::ReadOnly)) {
        QByteArray bytes = styleFile.readAll();
        const int zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        style = QString::fromUtf8(bytes);
    }
    app->setStyleSheet(style);
    useWindowFont();

    auto params = std::make_unique<QLMVParams>(4);
    auto parser = std::make_unique<QCommandLineParser>();
    if (!parser->parse(app->arguments())) {
        fprintf(stderr, "%s\n", qPrintable(parser->errorText()));
        // The program takes no options, help included; one asking for help is still shown the usage.
        if (parser->unknownOptionNames().contains(QStringLiteral("help")) ||
            parser->unknownOptionNames().contains(QStringLiteral("h")))
            fprintf(stderr, "usage: LumivantOmnis [FILE|FOLDER ...] (the files and the photographs of the folders "
                            "open in the correction window; no options)\n");
        parser.reset();
        params.reset();
        app.reset();
        lock->unlock();
        return 1;
    }

    auto* options = standaloneWindowOptions(parser->positionalArguments());

    if (app->isSecondary()) {
        // The running instance works in another folder: it gets absolute paths.
        QStringList files;
        for (const QString& name : options->fileList)
            files << (name.isEmpty() ? name : QFileInfo(name).absoluteFilePath());
        delete options;
        QByteArray message;
        QDataStream stream(&message, QIODevice::WriteOnly);
        stream << files;
        const bool sent = app->sendMessage(message, 100);
        lock->unlock();
        if (!sent) {
            const char* noun = files.size() == 1 ? "file" : "files";
            if (!app->channelError().isEmpty())
                fprintf(stderr, "LumivantOmnis: %s; %d %s not opened\n", qPrintable(app->channelError()),
                        int(files.size()), noun);
            else
                fprintf(stderr, "LumivantOmnis: the running instance could not be reached; %d %s not opened\n",
                        int(files.size()), noun);
            return 1;
        }
        return 0;
    }
    if (noDisplay) {
        fprintf(stderr, "LumivantOmnis: there is no display to show the window on %s\n", displayMissing.c_str());
        // The role goes before the lock: a later start must not hand its files to this one.
        delete options;
        parser.reset();
        params.reset();
        app.reset();
        return 1;
    }

    const QLocale locale = Environment::locale();
    std::unique_ptr<QTranslator> qtTranslator(Environment::loadQtTranslation(locale));
    std::unique_ptr<QTranslator> translator(Environment::loadTranslation(locale));
    if (qtTranslator)
        app->installTranslator(qtTranslator.get());
    if (translator)
        app->installTranslator(translator.get());

    auto dorrin = std::make_unique<AutoDorrinHandle>(nullptr);
    Environment::setRawLibHandle(dorrin->handle());
    Environment::initLogging();

    auto* window = new LMVMainWindow(nullptr, params.get(), options, nullptr);
    int result = 1;
    // A window that cannot show keeps the lock until the role is gone, below.
    if (window->canShow()) {
        QObject::connect(
            app.get(), &SingleApplication::receivedMessage, app.get(),
            [window](quint32, QByteArray message, QLocalSocket*) {
                QDataStream stream(message);
                QStringList files;
                stream >> files;
                if (stream.status() != QDataStream::Ok)
                    files.clear();
                window->addFiles(files, true);
            },
            Qt::DirectConnection);
        QObject::connect(app.get(), &LMVApplication::requestOpenFile, window, &LMVMainWindow::openFile);
        window->show();
        lock->unlock();
        result = app->exec();
    }
    settleBackgroundWork(window);

    delete window;
    dorrin.reset();
    translator.reset();
    qtTranslator.reset();
    parser.reset();
    params.reset();
    app.reset();
    lock.reset();
    return result;
}
