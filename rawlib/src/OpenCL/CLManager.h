#pragma once
// The process-wide OpenCL manager: chooses a platform and a GPU device at start-up from the
// "/Preferences/OpenCL" settings, keeps the context, lends fixed-size buffers and command
// queues, and turns OpenCL off for the next start after a fatal device error. OpenCL is off by
// default; while it is off the buffers are plain host memory, so callers need no second path.

#include "OpenCL/CLPlatformSource.h"

#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TmTask;
class CLBuffer;

// A command queue lent by the manager; `zeroCopy` tells whether its device shares host memory.
struct CommandQueue {
    cl_command_queue queue = nullptr;
    bool zeroCopy = false;
};

class CLManager
{
public:
    enum BufferLocation { Host = 0, Device = 1 };

    // Made on first call; lives to the end of the process.
    static CLManager* instance();
    // A manager over the given source (tests feed made-up lists); takes ownership.
    explicit CLManager(CLPlatformSource* source);
    ~CLManager();
    CLManager(const CLManager&) = delete;
    CLManager& operator=(const CLManager&) = delete;

    bool enabled() const { return m_enabled; }
    cl_context context() const { return m_context; }
    bool lowMem() const { return m_lowMem; }
    int utilization() const { return m_utilization; }
    QString platformName() const { return m_platform.vendor; }
    QString deviceName() const { return m_device.name; }
    // The reason OpenCL could not start, empty when it did or was never asked to.
    QString initializationError() const { return m_error; }

    // The size of every buffer the manager makes (a padded tile of four float channels).
    static unsigned bufferSize();

    // Never null: a failed allocation ends the process.
    CLBuffer* getBufferPrivate(BufferLocation location, unsigned size);
    void freeBufferPrivate(CLBuffer* buffer);

    CommandQueue* aquireQueuePrivate(TmTask* task, bool wait);
    void releaseQueue(CommandQueue* queue, TmTask* task);

    // A device error the library cannot recover from: OpenCL is switched off in the settings
    // and the main window is told, so that the next start runs without it.
    static void clFatal(int status, const QString& text);

private:
    void initializeCL();
    void fail(const QString& text, bool enabledWanted);
    CLBuffer* makeBuffer(BufferLocation location, unsigned size);
    void destroyBuffer(CLBuffer* buffer);
    CommandQueue* makeQueue();

    std::unique_ptr<CLPlatformSource> m_source;
    bool m_enabled = false;
    bool m_lowMem = true;
    int m_utilization = 0;
    cl_context m_context = nullptr;
    CLPlatformEntry m_platform;
    CLDeviceEntry m_device;
    QString m_error;

    std::mutex m_lock;
    std::map<CLBuffer*, bool> m_buffers;       // every buffer made, and whether it is free
    std::vector<CLBuffer*> m_free[2];          // free buffers per location, last freed first
    std::vector<CommandQueue*> m_queues;       // every queue made
    std::vector<CommandQueue*> m_idleQueues;
};

class CLBuffer
{
public:
    unsigned size = 0;
    cl_mem memory = nullptr;
    void* hostPointer = nullptr;
    CLManager::BufferLocation location = CLManager::Host;
    bool mapped = false;
};
