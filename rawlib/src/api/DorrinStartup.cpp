// Start-up and shutdown of the library through its exported functions, the progress callback
// registration, and the two diagnostics sinks the start-up installs: the toolkit's log handler
// (one line per message into the log file) and libtiff's warning and error handler.

#include "api/DorrinApi.h"
#include "api/DorrinImageHandle.h"
#include "api/DorrinProgress.h"

#include "Asset/AssetHub.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "Globals/LibraryShutdown.h"
#include "Asset/MemoryManager.h"
#include "Utilities/XQString.h"
#include "XmpToolkit.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include <tiffio.h>

namespace {
bool s_initOnce = false;
// Read by the log handler on any thread; written by a start-up under the same lock.
QString s_debugFile;
QMutex s_lock;
std::atomic<DorrinProgressCallback> s_callback{nullptr};
std::atomic<void*> s_userdata{nullptr};
std::atomic<bool> s_cameraModules{false};
std::atomic<bool> s_started{false};

void myMessageOutput(QtMsgType kind, const QMessageLogContext&, const QString& message)
{
    QMutexLocker hold(&s_lock);
    if (s_debugFile.isEmpty())
        return;
    QFile file(s_debugFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const char* prefix = "Critical: ";
    if (kind == QtDebugMsg)
        prefix = "Debug: ";
    else if (kind == QtWarningMsg)
        prefix = "Warning: ";
    else if (kind == QtFatalMsg)
        prefix = "Fatal: ";
    // A log line that cannot be written is lost alone: there is nowhere else to say it.
    (void)file.write(QByteArray(prefix) + message.toLocal8Bit() + '\n');
}

void WarningHandler(const char* module, const char* format, va_list arguments)
{
    char text[1024];
    vsnprintf(text, sizeof text, format ? format : "", arguments);
    qDebug("%s: %s.", module ? module : "", text);
}

// Notices for the hub are posted to the thread it lives on. A host without a Qt application runs
// no event loop there: the notices would pile up, each holding its asset, and a later start-up's
// temporary application would destroy them while Qt holds its post lock, which their assets'
// destructors need again. Such a host's hub lives on a thread of the library's that takes its
// notices as they come (Qt drops them undelivered while no application exists).
// Held by the pump while it hands out notices and by a start-up while its temporary application
// exists: Qt delivers through that object, which must not go while a notice is on its way.
QMutex s_pumpLock;

class NoticePump : public QThread
{
public:
    std::atomic<bool> stop{false};

protected:
    void run() override
    {
        while (!stop.load()) {
            {
                QMutexLocker hold(&s_pumpLock);
                QCoreApplication::sendPostedEvents(nullptr, 0);
            }
            QThread::msleep(10);
        }
    }
};

void pumpNoticesWithoutApplication()
{
    static NoticePump* pump = nullptr;
    if (QCoreApplication::instance())
        return;
    AssetHub* hub = AssetHub::instance();
    if (!pump) {
        pump = new NoticePump;
        pump->setObjectName(QStringLiteral("dorrin notices"));
        pump->start();
        // Stopped before the statics made earlier (the hub among them) go.
        std::atexit([] {
            pump->stop = true;
            pump->wait();
        });
    }
    if (hub->thread() == QThread::currentThread())
        hub->moveToThread(pump);
}

bool startUp(const QString& support, const QString& user, const QString& catalogue, const QString& log,
             bool keepGlobals)
{
    s_started = false;
    if (s_initOnce)
        qWarning("dorrinInitLibrary may only be called once.");
    s_initOnce = true;
    {
        QMutexLocker hold(&s_lock);
        s_debugFile = log;
    }
    // An earlier global state is left as it is: a host may still hold what hangs on it.
    if (!keepGlobals || !globals)
        globals = new Globals;
    globals->systemHome = support;
    globals->settings.setValue(QStringLiteral("/Preferences/General/UserFolder"), user);
    globals->setDBHome(catalogue);
    globals->freshRootDatabase = true;
    globals->clearCatalogueCache = true;

    XMP_VersionInfo version;
    TXMPMeta<XQString>::GetVersionInfo(&version);
    if (!TXMPMeta<XQString>::Initialize()) {
        qDebug("## XMPMeta::Initialize failed!\n");
        return false;
    }
    globals->setupPaths(s_cameraModules.load());
    globals->lateInit();
    pumpNoticesWithoutApplication();
    globals->setMakeImportPreviews(false);

    QCoreApplication* temporary = nullptr;
    QMutexLocker pumpPaused(&s_pumpLock);
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "dummy.exe";
        static char* argv[] = {name, nullptr};
        temporary = new QCoreApplication(argc, argv);
    }
    DbManager::instance();
    MemoryManager::instance()->setCachePreference(0.5);
    TIFFSetWarningHandler(WarningHandler);
    TIFFSetErrorHandler(WarningHandler);
    qInstallMessageHandler(myMessageOutput);
    delete temporary;
    pumpPaused.unlock();
    s_started = true;
    return true;
}

// Start-up is the one call a host cannot retry blindly: an exception from below is logged and
// reported as a failed start.
bool guardedStartUp(const QString& support, const QString& user, const QString& catalogue, const QString& log,
                    bool keepGlobals) noexcept
{
    try {
        return startUp(support, user, catalogue, log, keepGlobals);
    } catch (const BError& e) {
        qWarning("dorrinInitLibrary: %s", qPrintable(e.message()));
    } catch (const std::exception& e) {
        qWarning("dorrinInitLibrary: %s", e.what());
    } catch (...) {
        qWarning("dorrinInitLibrary: an unknown exception");
    }
    return false;
}
} // namespace

namespace dorrinapi {
bool started()
{
    return s_started.load() && globals;
}

bool reportProgress(DorrinImageHandle* handle, int step, int total)
{
    const DorrinProgressCallback callback = s_callback.load();
    return !callback || callback(handle, step, total, s_userdata.load());
}

bool hasProgressCallback()
{
    return s_callback.load() != nullptr;
}
} // namespace dorrinapi

extern "C" {

void dorrinSetLoadingKestravonCameraModulesEnabled(bool enabled)
{
    s_cameraModules = enabled;
}

bool dorrinInitLibraryEx(const char* supportFolder, const char* userFolder, const char* catalogueFolder,
                         const char* logFile)
{
    using dorrinapi::fromLatin1;
    return guardedStartUp(fromLatin1(supportFolder), fromLatin1(userFolder), fromLatin1(catalogueFolder),
                          fromLatin1(logFile), false);
}

bool dorrinInitLibraryExW(const wchar_t* supportFolder, const wchar_t* userFolder, const wchar_t* catalogueFolder,
                          const wchar_t* logFile)
{
    using dorrinapi::fromWide;
    return guardedStartUp(fromWide(supportFolder), fromWide(userFolder), fromWide(catalogueFolder),
                          fromWide(logFile), false);
}

bool dorrinInitLibrary(const char* baseFolder, const char* logFile)
{
    const QString base = dorrinapi::fromLatin1(baseFolder);
    return guardedStartUp(base, base, base, dorrinapi::fromLatin1(logFile), true);
}

bool dorrinInitLibraryW(const wchar_t* baseFolder, const wchar_t* logFile)
{
    const QString base = dorrinapi::fromWide(baseFolder);
    return guardedStartUp(base, base, base, dorrinapi::fromWide(logFile), true);
}

bool dorrinSetCallBack(DorrinProgressCallback callback, void* userData)
{
    s_userdata = userData;
    s_callback = callback;
    return true;
}

void dorrinTerminateLibrary()
{
    s_started = false;
    try {
        // No task may still read what the globals hold; the scheduler stays, for a host that
        // starts the library again.
        if (globals)
            LibraryShutdown::quiesce(5000);
        delete globals;
    } catch (...) {
        qWarning("dorrinTerminateLibrary: an exception while the global state went");
    }
    globals = nullptr;
}
}
