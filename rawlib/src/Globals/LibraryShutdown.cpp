#include "Globals/LibraryShutdown.h"

#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "Asset/MemoryManager.h"
#include "Tasks/ResourceManager.h"
#include "Tasks/TMMangler.h"
#include "Tasks/TmTask.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>

namespace {
std::atomic<bool> s_started{false};

// Waits for every queued and running task to end, as far as `ms` allows.
bool tasksDone(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (TmTask::activeCount() != 0) {
        if (waited.elapsed() >= ms)
            return false;
        QThread::msleep(2);
    }
    return true;
}
} // namespace

namespace LibraryShutdown {

bool started() { return s_started.load(); }

bool quiesce(int ms)
{
    // Letting the cached assets go may queue some more work (writers): wait again after it.
    bool quiet = tasksDone(ms);
    MemoryManager::instance()->derefAll();
    quiet = tasksDone(ms) && quiet;
    if (!quiet)
        qWarning("The raw library ends with %d tasks still running", TmTask::activeCount());
    return quiet;
}

bool run(int waitMs)
{
    if (s_started.exchange(true))
        return true;
    // 1. The work in flight ends, then the cached assets go.
    quiesce(waitMs);
    // 2. No task starts from now on; the idle workers end.
    TMMangler* scheduler = TMMangler::instance();
    scheduler->requestStop();
    scheduler->wakeAllForStop();
    const bool stopped = scheduler->waitForWorkers(waitMs);
    // 3. The catalogue: this station's locks go, then every connection.
    if (DbManager* catalogues = DbManager::instance()) {
        catalogues->unlockAllCatalogs();
        if (stopped)
            DbManager::release();
    }
    if (!stopped) {
        qWarning("A worker of the raw library did not stop; its pools are left as they are");
        return false;
    }
    // 4. The pools the workers ran on, and the globals.
    delete globals;
    globals = nullptr;
    delete ResourceManager::s_cpu;
    delete ResourceManager::s_io;
    delete ResourceManager::s_gui;
    ResourceManager::s_cpu = nullptr;
    ResourceManager::s_io = nullptr;
    ResourceManager::s_gui = nullptr;
    return true;
}

} // namespace LibraryShutdown
