// Start-up of OpenCL from the settings, and the manager's buffers and queues.

#include "OpenCL/CLManager.h"

#include "Utilities/Image/BImagePool.h"
#include "Utilities/Image/TileSize.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "lmv/BoundedSetting.h"

#include <QApplication>
#include <QDebug>
#include <QMap>
#include <QMessageBox>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace {
const QString kGroup = QStringLiteral("/Preferences/OpenCL");
// The full path, because clFatal() writes the flag without opening the group; it has to name the
// same setting that initializeCL() reads as "Enabled" inside kGroup.
const QString kEnabledKey = QStringLiteral("/Preferences/OpenCL/Enabled");

std::mutex s_instanceLock;
std::atomic<CLManager*> s_instance{nullptr};

[[noreturn]] void allocationFailed()
{
    // The abort after qFatal keeps the [[noreturn]] promise without relying on how qFatal is
    // declared.
    qFatal("Could not allocate a buffer");
    std::abort();
}

// A dialog needs a widget application and its thread; elsewhere the log line has to do.
bool canShowDialogs()
{
    QCoreApplication* app = QCoreApplication::instance();
    // The cast gives null both for no application and for one without widgets, so app->thread() is
    // reached only with a valid pointer.
    return qobject_cast<QApplication*>(app) && QThread::currentThread() == app->thread();
}
} // namespace

CLManager* CLManager::instance()
{
    // The usual path takes no lock. The acquire pairs with the release store below, so a thread
    // that sees the pointer also sees the finished manager.
    CLManager* manager = s_instance.load(std::memory_order_acquire);
    if (manager)
        return manager;
    std::lock_guard<std::mutex> hold(s_instanceLock);
    // Looked up again under the lock, since another thread may have made the manager in between.
    // The mutex already orders the threads here, so a relaxed load is enough.
    manager = s_instance.load(std::memory_order_relaxed);
    if (!manager) {
        manager = new CLManager(new CLDriverSource);
        s_instance.store(manager, std::memory_order_release);
    }
    return manager;
}

CLManager::CLManager(CLPlatformSource* source) : m_source(source)
{
    initializeCL();
}

CLManager::~CLManager()
{
    // Buffers go first: unmapping one needs a live queue. The queues follow, and the context they
    // were made in goes last.
    for (auto& entry : m_buffers)
        destroyBuffer(entry.first);
    for (CommandQueue* queue : m_queues) {
        if (queue->queue)
            clReleaseCommandQueue(queue->queue);
        delete queue;
    }
    if (m_context)
        clReleaseContext(m_context);
}

// Goes through settings, platform, device and context in that order, and each failure leaves early
// through fail(). m_enabled becomes true only at the very end, so a partly started manager works
// with host memory.
void CLManager::initializeCL()
{
    BSettings2 settings(Product::LibraryType);
    settings.beginGroup(kGroup);
    const bool wanted = lmv::readFlag(settings, QStringLiteral("Enabled"), false);
    m_lowMem = lmv::readFlag(settings, QStringLiteral("LowMem"), true);
    m_utilization = lmv::readWhole(settings, QStringLiteral("CLUtilization"), 0, 0, 3);
    const QString preferredPlatform =
        lmv::readText(settings, QStringLiteral("PreferredPlatform"), QStringLiteral("no_platform"));
    const QString preferredDevice = lmv::readText(settings, QStringLiteral("DeviceEnabled"));
    settings.endGroup();

    const QList<CLPlatformEntry> listed = m_source->platforms();
    if (listed.isEmpty()) {
        fail(QStringLiteral("No OpenCL platforms available"), wanted);
        return;
    }
    // Keyed by vendor text, so "first" means first in vendor order.
    QMap<QString, CLPlatformEntry> platforms;
    for (const CLPlatformEntry& platform : listed) {
        if (platform.version.contains(QLatin1String("OpenCL 1.0"))) {
            qDebug("\tOpenCL 1.0 is not supported");
            continue;
        }
        // Two platforms with the same vendor text share one key, and the one listed later stays.
        platforms.insert(platform.vendor, platform);
    }
    // With vendors "B" and "A" listed and a preference that matches neither, "A" is taken. In an
    // empty map begin() equals end(), which the second check catches.
    auto platform = platforms.find(preferredPlatform);
    if (platform == platforms.end())
        platform = platforms.begin();
    if (platform == platforms.end()) {
        fail(QStringLiteral("Could not select an OpenCL platform"), wanted);
        return;
    }
    m_platform = platform.value();

    QMap<QString, CLDeviceEntry> devices;
    // Devices are keyed by name, so of two cards with the same name the later one is kept.
    for (const CLDeviceEntry& device : m_source->gpuDevices(m_platform))
        devices.insert(device.name, device);
    if (devices.isEmpty()) {
        fail(QStringLiteral("Could not locate any OpenCL devices"), wanted);
        return;
    }
    auto device = devices.find(preferredDevice);
    if (device == devices.end())
        device = devices.begin();
    m_device = device.value();
    qDebug() << "OpenCL platform:" << m_platform.vendor << "device:" << m_device.name;

    // Stopping only here means that platformName() and deviceName() have answers while OpenCL is
    // off; no context is made.
    if (!wanted)
        return;
    m_context = m_source->createContext(m_platform, m_device);
    if (!m_context) {
        fail(QStringLiteral("Could not create an OpenCL context"), wanted);
        return;
    }
    m_enabled = true;
}

// Stores and logs the reason in either case. The flag decides about the dialog alone, so a user
// who did not ask for OpenCL is not bothered with its absence.
void CLManager::fail(const QString& text, bool enabledWanted)
{
    m_error = text;
    m_enabled = false;
    qWarning().noquote() << text;
    if (enabledWanted && canShowDialogs()) {
        QWidget* parent = globals ? GlobalsServices::mainWindowWidget(globals->mainWindow) : nullptr;
        QMessageBox::critical(parent, QStringLiteral("OpenCL Initialization Failed"), text);
    }
}

// Padding counts on both sides and a pixel takes 16 bytes: a tile of 256 by 256 with a pad of 16
// would give 288 * 288 * 16 = 1327104 bytes.
unsigned CLManager::bufferSize()
{
    const unsigned width = unsigned(TileSize::s_width + 2 * TileSize::s_pad);
    const unsigned height = unsigned(TileSize::s_height + 2 * TileSize::s_pad);
    return width * height * 4 * sizeof(float);
}

CLBuffer* CLManager::getBufferPrivate(BufferLocation location, unsigned size)
{
    // Every buffer has the manager's fixed size; a larger request still gets room for itself.
    const unsigned needed = std::max(bufferSize(), size);
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<CLBuffer*>& free = m_free[location == Device ? 1 : 0];
    // Searched from the back, so the buffer freed last is lent first. A buffer made for a larger
    // request also serves ordinary ones, while one that is too small is passed over.
    for (auto it = free.rbegin(); it != free.rend(); ++it) {
        CLBuffer* buffer = *it;
        if (buffer->size >= needed) {
            // base() of a reverse iterator points one element further on, so the iterator is
            // advanced first to erase the buffer just found.
            free.erase(std::next(it).base());
            m_buffers[buffer] = false;
            return buffer;
        }
    }
    // Made with m_lock still held, because makeBuffer() and makeQueue() change the queue lists
    // without locking themselves.
    CLBuffer* buffer = makeBuffer(location, needed);
    m_buffers.emplace(buffer, false);
    return buffer;
}

void CLManager::freeBufferPrivate(CLBuffer* buffer)
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto known = m_buffers.find(buffer);
    // Null, unknown and already free buffers are ignored. Listing a buffer twice would lend it to
    // two callers at once.
    if (known == m_buffers.end() || known->second)
        return;
    known->second = true;
    m_free[buffer->location == Device ? 1 : 0].push_back(buffer);
}

CLBuffer* CLManager::makeBuffer(BufferLocation location, unsigned size)
{
    auto* buffer = new CLBuffer;
    buffer->size = size;
    buffer->location = location;
    if (!m_enabled) {
        // Without OpenCL every location is host memory.
        void* memory = nullptr;
        // Aligned to 64 bytes. destroyBuffer() gives this memory back with std::free, so the two
        // calls have to be changed together.
        if (posix_memalign(&memory, 64, size) != 0)
            allocationFailed();
        buffer->hostPointer = memory;
        return buffer;
    }
    cl_int status = CL_SUCCESS;
    const cl_mem_flags flags = location == Host ? CL_MEM_READ_WRITE | CL_MEM_ALLOC_HOST_PTR : CL_MEM_READ_WRITE;
    buffer->memory = clCreateBuffer(m_context, flags, size, nullptr, &status);
    if (status != CL_SUCCESS || !buffer->memory)
        allocationFailed();
    if (location == Host) {
        CommandQueue* queue = nullptr;
        if (!m_idleQueues.empty()) {
            queue = m_idleQueues.back();
            m_idleQueues.pop_back();
        } else {
            queue = makeQueue();
        }
        // The blocking map makes the pointer usable on return, and the buffer stays mapped until
        // destroyBuffer(). Mapping needs a queue only for this call, so the queue goes straight to
        // the idle list. Device buffers skip this and keep a null hostPointer.
        buffer->hostPointer = clEnqueueMapBuffer(queue->queue, buffer->memory, CL_TRUE, CL_MAP_READ | CL_MAP_WRITE,
                                                 0, size, 0, nullptr, nullptr, &status);
        m_idleQueues.push_back(queue);
        if (status != CL_SUCCESS || !buffer->hostPointer)
            allocationFailed();
        buffer->mapped = true;
    }
    return buffer;
}

void CLManager::destroyBuffer(CLBuffer* buffer)
{
    // A memory object marks an OpenCL buffer; without one the buffer is plain host memory.
    if (buffer->memory) {
        if (buffer->mapped && !m_idleQueues.empty())
            clEnqueueUnmapMemObject(m_idleQueues.back()->queue, buffer->memory, buffer->hostPointer, 0, nullptr,
                                    nullptr);
        clReleaseMemObject(buffer->memory);
    } else {
        std::free(buffer->hostPointer);
    }
    delete buffer;
}

// The caller holds m_lock. With OpenCL off the result is still an object, with a null queue
// inside, so callers get something to hold and give back.
CommandQueue* CLManager::makeQueue()
{
    auto* queue = new CommandQueue;
    queue->zeroCopy = m_enabled && m_device.hostUnifiedMemory;
    if (m_enabled) {
        cl_int status = CL_SUCCESS;
        queue->queue = clCreateCommandQueue(m_context, m_device.id, 0, &status);
        if (status != CL_SUCCESS) {
            delete queue;
            // clFatal() comes before qFatal because qFatal ends the process, and the setting has
            // to be stored by then.
            clFatal(status, QStringLiteral("Could not create a command queue"));
            qFatal("Could not create a command queue");
        }
    }
    m_queues.push_back(queue);
    return queue;
}

// Both arguments are unused and the call does not wait: with no idle queue it makes another, so
// the number of queues grows to the most in use at one time.
CommandQueue* CLManager::aquireQueuePrivate(TmTask*, bool)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_idleQueues.empty()) {
        CommandQueue* queue = m_idleQueues.back();
        m_idleQueues.pop_back();
        return queue;
    }
    return makeQueue();
}

void CLManager::releaseQueue(CommandQueue* queue, TmTask*)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Queues the manager did not make are ignored, and so is a second release, which would
    // otherwise lend one queue to two callers.
    if (std::find(m_queues.begin(), m_queues.end(), queue) == m_queues.end())
        return;
    if (std::find(m_idleQueues.begin(), m_idleQueues.end(), queue) == m_idleQueues.end())
        m_idleQueues.push_back(queue);
}

void CLManager::clFatal(int status, const QString& text)
{
    qWarning().nospace() << "clFatal: status = " << status << " " << text;
    {
        BSettings2 settings(Product::LibraryType);
        settings.setValue(kEnabledKey, false);
        // Written out at once, since the process may end right after this call. The running
        // manager keeps its own m_enabled; the stored flag counts at the next start.
        settings.sync();
    }
    if (!globals || !globals->mainWindow)
        return;
    // Called by name through the meta-object, so this code needs no window class. From another
    // thread the call is queued to the window's own thread.
    if (QWidget* window = GlobalsServices::mainWindowWidget(globals->mainWindow))
        QMetaObject::invokeMethod(window, "shutdownCLSignal");
}

// The start-up reads the manager's flag to choose the tile size.
namespace GlobalsServices {
bool openClEnabled()
{
    // The first call creates the manager, so asking for the flag may run the whole OpenCL
    // start-up.
    return CLManager::instance()->enabled();
}
}
