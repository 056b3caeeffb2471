#pragma once
// The raw library's two worker pools (CPU and I/O), sized from the processor count, the
// thread preferences and the environment variable "CORES"; halting at shutdown; slot
// snatching for painting threads; and a counter of outstanding subtasks.

#include "Tasks/TMMangler.h"

#include <QMutex>
#include <QObject>
#include <QTime>
#include <QTimer>
#include <QWaitCondition>

class CpuResource : public TMResource
{
public:
    using TMResource::TMResource;
    ~CpuResource() override = default;
};

class IoResource : public TMResource
{
public:
    using TMResource::TMResource;
    ~IoResource() override = default;
};

class ResourceManager
{
public:
    // maxCpu and maxIo are the "/Preferences/Devel/maxCPU" and "maxIO" settings, 0 = automatic.
    explicit ResourceManager(int maxCpu = 0, int maxIo = 0);
    ~ResourceManager();

    static TMResource* cpu() { return s_cpu; }
    static TMResource* io(const QString& device = QString());
    static TMResource* gui() { return s_gui; }
    static void snatch();

    static int defaultCpuThreads();
    static int maxCpuThreads();
    static int defaultIoThreads() { return 1; }
    static int maxIoThreads();
    static int defaultBatchItems();
    static int maxBatchItems();

    // The thread counts for given settings and processor count (the constructor's rules).
    static int cpuThreadsFor(int maxCpuSetting, int processors);
    static int ioThreadsFor(int maxIoSetting, int processors);
    static int maxIoThreadsFor(int processors);
    static int defaultBatchItemsFor(int processors);
    static int maxBatchItemsFor(int processors);

    static CpuResource* s_cpu;
    static IoResource* s_io;
    static TMResource* s_gui;
};

class ResourceManagerStopper
{
public:
    static ResourceManagerStopper& instance();
    // True once every resource is halted: all its slots taken, so no further task starts.
    static bool haltAll();

private:
    bool m_cpuHalted = false;
    bool m_ioHalted = false;
    bool m_guiHalted = false;
};

class Snatch : public QObject, public TmTask
{
    Q_OBJECT
public:
    explicit Snatch(TMResource* r);
    ~Snatch() override;

    TMResource* resource() const override { return m_resource; }
    int waitListPriority() override { return 2147483647; }
    TMReturnStatus run() override;
    void queued() override;
    void dequeued() override;
    QList<TMWaitList*> waitLists() override { return {}; }

    void setDisabled(bool d);
    bool isHolding();

public Q_SLOTS:
    void snatch();
    void release();

private:
    TMResource* m_resource;
    bool m_disabled;
    bool m_holding = false;
    bool m_inScheduler = false;
    QMutex m_mutex;
    QWaitCondition m_cond;
    QTime m_lastQueued;
    QTimer* m_timer;
};

class TaskCount
{
public:
    bool reset(int n, bool wait);
    bool finish();
    void release();
    int count();

private:
    QMutex m_mutex;
    QWaitCondition m_cond;
    int m_count = 0;
    bool m_wait = false;
};
