/*
 * Sizes the CPU and IO pools from settings and the processor count, holds them in statics, and
 * takes them down again. Shutdown goes through the stopper, which claims a pool's slots once it is
 * idle; the destructor frees the pools only after the scheduler's workers have ended. Snatch is a
 * task that occupies a worker until it is released, and TaskCount lets a group of tasks find out
 * which of them finished last.
 */
#include "Tasks/ResourceManager.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QThread>

#include <cmath>
#include <cstdlib>

CpuResource* ResourceManager::s_cpu = nullptr;
IoResource* ResourceManager::s_io = nullptr;
TMResource* ResourceManager::s_gui = nullptr;

static int processors() { return QThread::idealThreadCount(); }

// The setting can only lower the thread count: with 8 processors, 3 gives 3, while 12 or 0 gives
// 8. CORES, when set, replaces that result and may exceed the processor count.
int ResourceManager::cpuThreadsFor(int maxCpuSetting, int procs)
{
    const int automatic = qMax(procs, 2);
    int n = automatic;
    if (maxCpuSetting > 0)
        n = qMin(maxCpuSetting, automatic);
    if (const char* cores = std::getenv("CORES")) {
        // 1 to 64 threads; a word gives 1.
        n = lmv::wholeFrom(QString::fromLocal8Bit(cores), QStringLiteral("CORES"), 1, 1, 64);
        qDebug("cores set to %d", n);
    }
    return n;
}

int ResourceManager::maxIoThreadsFor(int procs) { return qMax(procs < 2 ? 1 : procs / 2, 4); }

int ResourceManager::ioThreadsFor(int maxIoSetting, int procs)
{
    int m = maxIoSetting;
    if (m <= 0)
        m = 1;
    else
        m = qMin(m, maxIoThreadsFor(procs));
    return m;
}

// Rounds log2 of the processor count to the nearest whole number, capped at 4: 6 processors give
// 2.58, so 3; 32 give 5, so 4. Raising procs to 2 keeps the logarithm defined for zero or negative
// counts.
int ResourceManager::defaultBatchItemsFor(int procs)
{
    int k = int(std::floor(std::log2(double(qMax(procs, 2))) + 0.5));
    return qMin(k, 4);
}

int ResourceManager::maxBatchItemsFor(int procs)
{
    int k = int(std::floor(std::log2(double(qMax(procs, 2))) + 0.5));
    return qMin(k + 2, 6);
}

ResourceManager::ResourceManager(int maxCpu, int maxIo)
{
    int n = cpuThreadsFor(maxCpu, processors());
    s_cpu = new CpuResource(n, 100, nullptr);
    qDebug("Cpu Manager init: %d", n);
    s_io = new IoResource(ioThreadsFor(maxIo, processors()), 80, nullptr);
}

ResourceManager::~ResourceManager()
{
    // A worker that served a pool may still read it (workers live until the scheduler stops):
    // the pools are deleted only once the scheduler has stopped and its workers have ended (the
    // library's shutdown order); before that they are let go without being freed.
    TMMangler* scheduler = TMMangler::instance();
    if (!scheduler->isStopRequested() || !scheduler->waitForWorkers(0)) {
        s_cpu = nullptr;
        s_io = nullptr;
        s_gui = nullptr;
        return;
    }
    delete s_cpu;
    delete s_io;
    delete s_gui;
    s_cpu = nullptr;
    s_io = nullptr;
    s_gui = nullptr;
}

TMResource* ResourceManager::io(const QString&) { return s_io; }

void ResourceManager::snatch()
{
    static Snatch s_snatch(s_cpu);
    s_snatch.snatch();
}

int ResourceManager::defaultCpuThreads() { return qMax(processors(), 2); }
int ResourceManager::maxCpuThreads() { return qMax(processors(), 2); }
int ResourceManager::maxIoThreads() { return maxIoThreadsFor(processors()); }
int ResourceManager::defaultBatchItems() { return defaultBatchItemsFor(processors()); }
int ResourceManager::maxBatchItems() { return maxBatchItemsFor(processors()); }

// ---------------------------------------------------------------- stopper

ResourceManagerStopper& ResourceManagerStopper::instance()
{
    static ResourceManagerStopper s_stopper;
    return s_stopper;
}

// Takes all slots in one try, which succeeds only when none is in use: with 1 of 8 busy,
// tryAcquire(8) fails and takes nothing. The slots are kept, so the flag must be remembered; a
// second try would fail against the first. A missing pool counts as halted.
static bool haltOne(TMResource* r, bool& halted)
{
    if (halted)
        return true;
    if (!r || r->slotSemaphore()->tryAcquire(r->maxConcurrent()))
        halted = true;
    return halted;
}

bool ResourceManagerStopper::haltAll()
{
    ResourceManagerStopper& s = instance();
    // Each result is stored before they are combined, so a busy CPU pool does not keep the others
    // from being halted. Callers can repeat the call until it returns true.
    bool cpu = haltOne(ResourceManager::s_cpu, s.m_cpuHalted);
    bool io = haltOne(ResourceManager::s_io, s.m_ioHalted);
    bool gui = haltOne(ResourceManager::s_gui, s.m_guiHalted);
    return cpu && io && gui;
}

// ---------------------------------------------------------------- Snatch

Snatch::Snatch(TMResource* r)
    : m_resource(r), m_disabled(!r || r->maxConcurrent() < 2), m_timer(new QTimer(this))
{
    // Snatching stays off: a painting thread must not take a worker from background work.
    m_disabled = true;
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Snatch::release);
    QMutexLocker lock(taskLock());
    calculatePriority();
}

Snatch::~Snatch() = default;

void Snatch::setDisabled(bool d)
{
    QMutexLocker lock(&m_mutex);
    m_disabled = d;
}

bool Snatch::isHolding()
{
    QMutexLocker lock(&m_mutex);
    return m_holding;
}

void Snatch::snatch()
{
    QMutexLocker lock(&m_mutex);
    if (m_disabled)
        return;
    // A QTimer may only be started from its own thread. Each further call there restarts the 10
    // ms, putting off the release.
    if (m_timer->thread() == QThread::currentThread())
        m_timer->start(10);
    if (!m_holding) {
        // The same object is queued again, so its previous round must have left the scheduler
        // first; dequeued() ends this wait.
        while (m_inScheduler)
            m_cond.wait(&m_mutex);
        // queued() takes the lock itself.
        lock.unlock();
        TMMangler::instance()->run(this, true);
    }
}

void Snatch::release()
{
    QMutexLocker lock(&m_mutex);
    if (m_holding) {
        m_holding = false;
        m_cond.wakeAll();
    }
}

void Snatch::queued()
{
    QMutexLocker lock(&m_mutex);
    m_lastQueued = QTime::currentTime();
    m_holding = true;
    m_inScheduler = true;
}

// Blocks its worker until release() clears m_holding; the wait gives up the mutex meanwhile, so
// release() can get in.
TMReturnStatus Snatch::run()
{
    QMutexLocker lock(&m_mutex);
    while (m_holding)
        m_cond.wait(&m_mutex);
    return TMReturnStatus(TMReturnStatus::Done, nullptr);
}

void Snatch::dequeued()
{
    QMutexLocker lock(&m_mutex);
    m_inScheduler = false;
    m_cond.wakeAll();
}

// ---------------------------------------------------------------- TaskCount

bool TaskCount::reset(int n, bool wait)
{
    QMutexLocker lock(&m_mutex);
    // A new round is refused while finishes of the last one are outstanding.
    if (m_count != 0)
        return false;
    m_count = n;
    m_wait = wait;
    return true;
}

// Returns true only to the caller that brings the count from 1 to 0: with a count of 3, the first
// two get false. If the round was set to wait, those two block here until release() is called,
// while the last one returns at once.
bool TaskCount::finish()
{
    QMutexLocker lock(&m_mutex);
    int old = m_count--;
    if (old != 1 && m_wait)
        m_cond.wait(&m_mutex);
    if (m_count < 0)
        qFatal("TaskCount corrupted");
    return old == 1;
}

void TaskCount::release()
{
    QMutexLocker lock(&m_mutex);
    m_cond.wakeAll();
}

int TaskCount::count()
{
    QMutexLocker lock(&m_mutex);
    return m_count;
}
