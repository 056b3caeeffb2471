// The OpenCL manager over made-up driver lists, under temporary XDG folders: the start-up
// choices and failures, the fatal-error path, and the lending of buffers and queues.

#include "OpenCL/CLManager.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include <CL/cl_icd.h>
#include "../../Globals/tests/XdgSandbox.h"

#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <malloc.h>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

// ---- a main window that records the shutdown signal ----

class FakeMainWindow : public QWidget
{
    Q_OBJECT
signals:
    // Has to be a real signal of a Q_OBJECT class, which is why the moc output is included at the
    // end.
    void shutdownCLSignal();
};

namespace {
// Null unless a test puts a window here; that test must clear it before its window goes out of
// scope.
FakeMainWindow* g_window = nullptr;
}

namespace GlobalsServices {
// Defines the function for this program. It ignores its argument, so a test may pass a main window
// pointer that points to no real window.
QWidget* mainWindowWidget(DorrinMainWindow*) { return g_window; }
}

namespace {

// ---- the log and message boxes ----

std::mutex g_logLock;
// Messages may arrive from any thread, so the list is touched only while g_logLock is held.
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

// The lock covers just the append and is released before the message is passed on, so a previous
// handler that logs something itself cannot deadlock here.
void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        std::lock_guard<std::mutex> hold(g_logLock);
        g_log.append(text);
    }
    g_previousHandler(type, context, text);
}

// Initialised before main runs, so messages from early start-up are recorded too. The comma
// expression keeps the previous handler for forwarding and gives the constant its value. It must
// stay below the definitions of the lock and the list, which have to exist first.
const bool g_logRecorded = (g_previousHandler = qInstallMessageHandler(recordMessage), true);

// Matches a whole message, not a part of one, so tabs and quotes in the expected line count.
bool logged(const QString& line)
{
    std::lock_guard<std::mutex> hold(g_logLock);
    return g_log.contains(line);
}

struct ShownBox {
    QString title;
    QString text;
};

// Closes every modal box shown while it lives, recording what it said.
class BoxCloser
{
public:
    // A modal message box runs its own event loop, and this timer fires inside it. That lets a
    // test get past a box opened in the middle of a constructor call. The object must live on the
    // thread that shows the boxes.
    BoxCloser()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Other modal widgets are left alone; a box still open at the next tick is handled
            // then.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The texts are read before the box is closed, since the box may be gone once its
                // own loop has ended.
                shown.push_back({box->windowTitle(), box->text()});
                box->done(0);
            }
        });
        timer.start(5);
    }
    QTimer timer;
    std::vector<ShownBox> shown;
};

// ---- made-up drivers ----

class FakeSource : public CLPlatformSource
{
public:
    QList<CLPlatformEntry> platformList;
    // A vendor without an entry gives an empty list, which stands for a platform without GPUs.
    QMap<QString, QList<CLDeviceEntry>> devices;  // by platform vendor
    // Counts every request, refused ones included, so a test can prove that none was made.
    int contexts = 0;

    QList<CLPlatformEntry> platforms() override { return platformList; }
    QList<CLDeviceEntry> gpuDevices(const CLPlatformEntry& platform) override { return devices.value(platform.vendor); }
    // Null by default, so a request fails unless a test puts a context here before it builds the
    // manager.
    cl_context context = nullptr;  // what a context request gives
    cl_context createContext(const CLPlatformEntry&, const CLDeviceEntry&) override
    {
        ++contexts;
        return context;
    }
};

// ---- a made-up device behind the loader ----
// The loader hands every call to the dispatch table at the start of the object it is given, so a
// context of these objects answers the manager's buffer and queue calls here and counts them.
struct DriverCounts {
    int buffersMade = 0, buffersReleased = 0, maps = 0, queuesMade = 0, queuesReleased = 0, contextsReleased = 0;
    std::vector<cl_mem> unmapped;  // in call order
};
// Plain counters without a lock. The test that uses them resets them first and drives its manager
// from one thread.
DriverCounts g_driver;

struct FakeObject {
    // Must stay the first member: the loader reads the dispatch pointer from the very start of the
    // object behind a handle.
    const cl_icd_dispatch* dispatch;
    std::vector<char> host;  // a buffer's host memory while mapped
};

// Declared ahead of its body because of a circle: the dispatch table needs this address, and the
// body needs the table for the objects it makes.
cl_mem CL_API_CALL fakeCreateBuffer(cl_context, cl_mem_flags, size_t size, void*, cl_int* status);
void* CL_API_CALL fakeMap(cl_command_queue, cl_mem memory, cl_bool, cl_map_flags, size_t, size_t size, cl_uint,
                          const cl_event*, cl_event*, cl_int* status)
{
    auto* object = reinterpret_cast<FakeObject*>(memory);
    // The host memory is made at the first mapping and belongs to the object, so the pointer
    // returned holds until the buffer is mapped with another size or released.
    object->host.resize(size);
    ++g_driver.maps;
    *status = CL_SUCCESS;
    return object->host.data();
}
cl_int CL_API_CALL fakeUnmap(cl_command_queue, cl_mem memory, void*, cl_uint, const cl_event*, cl_event*)
{
    // Only the handle is noted. The host memory stays, and the order of the calls can be checked
    // later.
    g_driver.unmapped.push_back(memory);
    return CL_SUCCESS;
}
cl_int CL_API_CALL fakeReleaseMemory(cl_mem memory)
{
    // Also frees the host memory, so the handle must come from fakeCreateBuffer and is released
    // once.
    delete reinterpret_cast<FakeObject*>(memory);
    ++g_driver.buffersReleased;
    return CL_SUCCESS;
}
cl_command_queue CL_API_CALL fakeCreateQueue(cl_context, cl_device_id, cl_command_queue_properties, cl_int* status);
cl_int CL_API_CALL fakeReleaseQueue(cl_command_queue queue)
{
    // Takes only handles made by fakeCreateQueue, since it deletes the object behind them.
    delete reinterpret_cast<FakeObject*>(queue);
    ++g_driver.queuesReleased;
    return CL_SUCCESS;
}
// Counts without deleting: the context is a local object of the test, not one made with new.
cl_int CL_API_CALL fakeReleaseContext(cl_context)
{
    ++g_driver.contextsReleased;
    return CL_SUCCESS;
}

// Built once on first use and constant from then on, so every fake object can hold its address for
// the whole run.
const cl_icd_dispatch& fakeDispatch()
{
    static const cl_icd_dispatch table = [] {
        // Starts with all entries null. If the manager comes to use a further OpenCL call on these
        // objects, an entry for it has to be added here.
        cl_icd_dispatch t{};
        t.clCreateBuffer = &fakeCreateBuffer;
        t.clEnqueueMapBuffer = &fakeMap;
        t.clEnqueueUnmapMemObject = &fakeUnmap;
        t.clReleaseMemObject = &fakeReleaseMemory;
        t.clCreateCommandQueue = &fakeCreateQueue;
        t.clReleaseCommandQueue = &fakeReleaseQueue;
        t.clReleaseContext = &fakeReleaseContext;
        return t;
    }();
    return table;
}

// The size is not kept; fakeMap gets it again and makes the storage only then. A buffer that is
// never mapped therefore has no host memory.
cl_mem CL_API_CALL fakeCreateBuffer(cl_context, cl_mem_flags, size_t, void*, cl_int* status)
{
    ++g_driver.buffersMade;
    *status = CL_SUCCESS;
    return reinterpret_cast<cl_mem>(new FakeObject{&fakeDispatch(), {}});
}
cl_command_queue CL_API_CALL fakeCreateQueue(cl_context, cl_device_id, cl_command_queue_properties, cl_int* status)
{
    ++g_driver.queuesMade;
    *status = CL_SUCCESS;
    return reinterpret_cast<cl_command_queue>(new FakeObject{&fakeDispatch(), {}});
}

// The id stays null because FakeSource finds the devices by vendor. The default version is one the
// manager accepts.
CLPlatformEntry platform(const char* vendor, const char* version = "OpenCL 1.2 test")
{
    return {QString::fromLatin1(vendor), QString::fromLatin1(version), nullptr};
}

// No id and no shared host memory; the tests tell devices apart by name alone.
CLDeviceEntry gpu(const char* name)
{
    return {QString::fromLatin1(name), nullptr, false};
}

struct CLManagerTest : ::testing::Test {
    // Stored settings outlive a test, so the choices of an earlier one would steer the next
    // manager. The log is emptied for the same reason, as logged() searches all of it.
    void SetUp() override
    {
        BSettings2 store(Product::LibraryType);
        store.clear();
        store.sync();
        std::lock_guard<std::mutex> hold(g_logLock);
        g_log.clear();
    }
    // Call it before building the manager that should see the value. The settings object is closed
    // again after the sync, so no pending change stays behind.
    static void store(const QString& key, const QVariant& value)
    {
        BSettings2 settings(Product::LibraryType);
        settings.setValue(QStringLiteral("/Preferences/OpenCL/") + key, value);
        settings.sync();
    }
    // Reads through a new settings object, so it sees what was stored and not what some other
    // object remembers. A missing key gives an invalid QVariant.
    static QVariant stored(const QString& key)
    {
        BSettings2 settings(Product::LibraryType);
        return settings.value(QStringLiteral("/Preferences/OpenCL/") + key);
    }
};

} // namespace

TEST_F(CLManagerTest, StartUpFailuresLogAndShowTheBoxOnlyWhenOpenCLWasWanted)
{
    struct Case {
        const char* name;
        QList<CLPlatformEntry> platforms;
        QList<CLDeviceEntry> devices;  // of every platform
        const char* message;
    };
    // Each row stops the start-up at a different stage: no platform at all, none with an accepted
    // version, and a usable platform without devices.
    const std::vector<Case> cases = {
        {"no platform", {}, {}, "No OpenCL platforms available"},
        {"only OpenCL 1.0", {platform("Old Vendor", "OpenCL 1.0 legacy")}, {gpu("Old GPU")},
         "Could not select an OpenCL platform"},
        {"no GPU", {platform("Cpu Vendor")}, {}, "Could not locate any OpenCL devices"},
    };
    for (const Case& c : cases) {
        // Three rows, each with OpenCL off and on, make six starts.
        for (bool wanted : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (wanted ? " wanted" : " not wanted"));
            // Run again for every start, otherwise a message logged by an earlier pass would
            // satisfy logged() in this one.
            SetUp();
            store(QStringLiteral("Enabled"), wanted);
            // The pointer is kept to read the number of context requests while the manager is
            // alive.
            auto* source = new FakeSource;
            source->platformList = c.platforms;
            for (const CLPlatformEntry& p : c.platforms)
                source->devices[p.vendor] = c.devices;
            // Must exist before the manager: the box opens during construction and would otherwise
            // block the test.
            BoxCloser closer;
            CLManager manager(source);
            EXPECT_FALSE(manager.enabled());
            EXPECT_EQ(manager.context(), nullptr);
            EXPECT_EQ(manager.initializationError(), QString::fromLatin1(c.message));
            EXPECT_TRUE(logged(QString::fromLatin1(c.message)));
            EXPECT_EQ(source->contexts, 0);
            // Only the OpenCL 1.0 row lists devices, so a non-empty device list picks out the one
            // row in which this line must appear.
            EXPECT_EQ(logged(QStringLiteral("\tOpenCL 1.0 is not supported")), !c.devices.isEmpty());
            if (wanted) {
                // Stops the test unless there is exactly one box, as the next lines read the first
                // entry.
                ASSERT_EQ(closer.shown.size(), 1u);
                EXPECT_EQ(closer.shown[0].title, QString("OpenCL Initialization Failed"));
                EXPECT_EQ(closer.shown[0].text, QString::fromLatin1(c.message));
            } else {
                EXPECT_TRUE(closer.shown.empty());
            }
        }
    }
}

TEST_F(CLManagerTest, AStartUpFailureOffTheMainThreadOnlyLogs)
{
    store(QStringLiteral("Enabled"), true);
    // Lives on the main thread. It closes a box if one does appear, so a wrong behaviour ends as a
    // failed check and not as a hang.
    BoxCloser closer;
    std::atomic<bool> done{false};
    // A plain string shared between the threads: the worker writes it before setting done, and the
    // main thread reads it after the join.
    QString error;
    std::thread worker([&] {
        // Made and destroyed on the worker, with a source that lists no platform, so the start-up
        // fails at its first stage.
        CLManager manager(new FakeSource);
        error = manager.initializationError();
        done = true;
    });
    // A worker that waits on a message box is let go by the closer, and the box is seen.
    while (!done) {
        // Events must go on being handled here, since the closer's timer runs on this thread; a
        // bare join would keep it from firing.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done.load()) << "the worker thread waits on a message box";
    worker.join();
    EXPECT_EQ(error, QStringLiteral("No OpenCL platforms available"));
    EXPECT_TRUE(logged(error));
    EXPECT_TRUE(closer.shown.empty());
}

TEST_F(CLManagerTest, OffByDefaultEvenWithAGpu)
{
    // Nothing is stored after SetUp, so the checks below describe the defaults.
    auto* source = new FakeSource;
    source->platformList = {platform("Vendor")};
    source->devices[QStringLiteral("Vendor")] = {gpu("GPU")};
    BoxCloser closer;
    CLManager manager(source);
    EXPECT_FALSE(manager.enabled());
    // Being switched off is not a failure, so there is no error text either.
    EXPECT_TRUE(manager.initializationError().isEmpty());
    // The device is chosen even while OpenCL is off, so its name can be shown.
    EXPECT_EQ(manager.deviceName(), QString("GPU"));
    EXPECT_EQ(source->contexts, 0);  // no driver context while off
    EXPECT_TRUE(closer.shown.empty());
    EXPECT_TRUE(manager.lowMem());
    EXPECT_EQ(manager.utilization(), 0);
}

TEST_F(CLManagerTest, StoredPlatformAndDeviceAreChosenElseTheFirstByName)
{
    // Every manager gets a new source. The lists are out of alphabetical order on purpose: the
    // first by name, "Alpha Works" and "Render One", are each second in their list, so taking the
    // first listed would fail.
    auto makeSource = [] {
        auto* source = new FakeSource;
        source->platformList = {platform("Zeta Labs"), platform("Alpha Works"), platform("Mid Corp")};
        for (const CLPlatformEntry& p : source->platformList)
            source->devices[p.vendor] = {gpu("Render Two"), gpu("Render One"), gpu("Render Three")};
        return source;
    };
    {
        CLManager manager(makeSource());
        EXPECT_EQ(manager.platformName(), QString("Alpha Works"));
        EXPECT_EQ(manager.deviceName(), QString("Render One"));
    }
    // Both stored names differ from the fallback just seen, and so do the two values after them,
    // so each check shows that the stored setting was read.
    store(QStringLiteral("PreferredPlatform"), QStringLiteral("Zeta Labs"));
    store(QStringLiteral("DeviceEnabled"), QStringLiteral("Render Two"));
    store(QStringLiteral("LowMem"), false);
    store(QStringLiteral("CLUtilization"), 2);
    {
        CLManager manager(makeSource());
        EXPECT_EQ(manager.platformName(), QString("Zeta Labs"));
        EXPECT_EQ(manager.deviceName(), QString("Render Two"));
        EXPECT_FALSE(manager.lowMem());
        EXPECT_EQ(manager.utilization(), 2);
    }
    // A stored choice that is no longer listed falls back to the first.
    store(QStringLiteral("PreferredPlatform"), QStringLiteral("Gone Inc"));
    // Both names are missing from the lists now, so platform and device must each fall back on
    // their own.
    store(QStringLiteral("DeviceEnabled"), QStringLiteral("Gone GPU"));
    {
        CLManager manager(makeSource());
        EXPECT_EQ(manager.platformName(), QString("Alpha Works"));
        EXPECT_EQ(manager.deviceName(), QString("Render One"));
    }
}

TEST_F(CLManagerTest, FatalErrorSwitchesOpenCLOffForTheNextStart)
{
    store(QStringLiteral("Enabled"), true);
    // Checks the starting point: the call below has neither globals nor a manager of this test to
    // lean on.
    ASSERT_EQ(globals, nullptr);
    CLManager::clFatal(-5, QStringLiteral("out of resources"));
    EXPECT_EQ(stored(QStringLiteral("Enabled")).toBool(), false);
    // A missing key would also read as false, so this shows that the value was really written.
    EXPECT_TRUE(stored(QStringLiteral("Enabled")).isValid());
    EXPECT_TRUE(logged(QStringLiteral("clFatal: status = -5 \"out of resources\"")));
}

TEST_F(CLManagerTest, FatalErrorSignalsTheMainWindowOnlyWhenThereIsOne)
{
    FakeMainWindow window;
    int emitted = 0;
    // A direct connection on one thread, so the count is up to date as soon as clFatal returns.
    QObject::connect(&window, &FakeMainWindow::shutdownCLSignal, [&] { ++emitted; });
    // The window can be reached from the start, so the first two calls must stay silent because of
    // the missing globals and the missing main window.
    g_window = &window;

    CLManager::clFatal(-36, QStringLiteral("no globals"));
    EXPECT_EQ(emitted, 0);

    globals = new Globals;
    CLManager::clFatal(-36, QStringLiteral("no main window"));
    EXPECT_EQ(emitted, 0);

    // Only a pointer that is not null is needed. The address of an int will do because
    // mainWindowWidget above ignores it; nothing may read through it.
    int fakeWindow = 0;
    globals->mainWindow = reinterpret_cast<DorrinMainWindow*>(&fakeWindow);
    CLManager::clFatal(-36, QStringLiteral("with main window"));
    EXPECT_EQ(emitted, 1);

    // Taken out before the delete, so the destructor of Globals never meets the made-up pointer.
    globals->mainWindow = nullptr;
    delete globals;
    globals = nullptr;
    // The window is destroyed at the end of this test, and the pointer must not outlive it.
    g_window = nullptr;
}

TEST_F(CLManagerTest, FreedBuffersAreReusedAtTheirOwnLocation)
{
    CLManager manager(new FakeSource);
    // Asks for 100 bytes and gets a buffer of the full fixed size, which is what makes it reusable
    // for other requests.
    CLBuffer* host = manager.getBufferPrivate(CLManager::Host, 100);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->location, CLManager::Host);
    EXPECT_EQ(host->size, CLManager::bufferSize());
    ASSERT_NE(host->hostPointer, nullptr);
    std::memset(host->hostPointer, 0x5A, host->size);  // the whole buffer is usable
    // OpenCL is off without a platform, so there is plain host memory and no cl_mem behind it.
    EXPECT_EQ(host->memory, nullptr);

    manager.freeBufferPrivate(host);
    // A free host buffer is at hand, yet a device request must not be given it.
    CLBuffer* device = manager.getBufferPrivate(CLManager::Device, 100);
    EXPECT_NE(device, host);
    EXPECT_EQ(device->location, CLManager::Device);
    EXPECT_NE(device->hostPointer, nullptr);  // plain memory while OpenCL is off
    // The freed buffer comes back although this request has another size, since both fit the fixed
    // size.
    EXPECT_EQ(manager.getBufferPrivate(CLManager::Host, 7), host);

    // Unknown buffers and second frees change nothing.
    CLBuffer stranger;
    manager.freeBufferPrivate(&stranger);
    manager.freeBufferPrivate(nullptr);
    manager.freeBufferPrivate(host);
    // If the second free listed the buffer twice, the next two requests would both receive it; the
    // checks on first and second rule that out.
    manager.freeBufferPrivate(host);
    CLBuffer* first = manager.getBufferPrivate(CLManager::Host, 1);
    CLBuffer* second = manager.getBufferPrivate(CLManager::Host, 1);
    EXPECT_EQ(first, host);
    EXPECT_NE(second, host);
    EXPECT_NE(second, &stranger);
}

TEST_F(CLManagerTest, BufferSizeIsAPaddedTileOfFourFloatChannels)
{
    // 256-pixel tiles with a border of 4.
    EXPECT_EQ(CLManager::bufferSize(), 264u * 264u * 16u);
    CLManager manager(new FakeSource);
    // A request beyond the fixed size still gets room for all its bytes.
    const unsigned large = CLManager::bufferSize() + 1;
    // One byte above the fixed size, so the usual buffer would not do.
    CLBuffer* big = manager.getBufferPrivate(CLManager::Host, large);
    EXPECT_GE(big->size, large);
    std::memset(big->hostPointer, 0, large);
    manager.freeBufferPrivate(big);
    CLBuffer* small = manager.getBufferPrivate(CLManager::Host, 10);
    EXPECT_EQ(small, big);  // a larger free buffer serves a smaller request
    manager.freeBufferPrivate(small);
    // The free buffer was made for a smaller request, so a new one is expected and the old one is
    // left alone.
    CLBuffer* again = manager.getBufferPrivate(CLManager::Host, large + 100);
    EXPECT_NE(again, big);
    EXPECT_GE(again->size, large + 100);
}

// A manager that goes gives back the memory of every buffer it made, lent or free: the heap
// holds no more than before it (counted by the allocator).
TEST_F(CLManagerTest, AManagerThatGoesGivesBackItsBuffersMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own counts (and reports leaks itself)";
#endif
    // Adds the bytes in use on the heap and the bytes in blocks mapped directly from the system.
    // The allocator may serve a buffer of over a megabyte either way, so one figure alone could
    // miss it.
    auto heldBytes = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const size_t size = CLManager::bufferSize();
    // Taken after the size is known and before the manager exists, so the difference belongs to
    // the manager.
    const size_t before = heldBytes();
    {
        CLManager manager(new FakeSource);
        // Never given back, so the destructor has to free a buffer that is still lent as well as
        // the free one.
        CLBuffer* lent = manager.getBufferPrivate(CLManager::Host, 1);
        CLBuffer* freed = manager.getBufferPrivate(CLManager::Device, 1);
        CLBuffer* large = manager.getBufferPrivate(CLManager::Host, unsigned(2 * size));
        ASSERT_TRUE(lent && freed && large);
        manager.freeBufferPrivate(freed);
        // One size each for lent and freed and two for the large one make at least 4. Without this
        // check the final one could pass with buffers that were never counted.
        EXPECT_GE(heldBytes(), before + 4 * size) << "the buffers are counted";
    }
    // Half a buffer, 264 * 264 * 16 / 2 = 557568 bytes, leaves room for small allocations made
    // elsewhere, while one buffer kept would exceed it.
    EXPECT_LT(heldBytes(), before + size / 2);
}

// With OpenCL on, a host buffer is device memory mapped through a queue and a device buffer is
// not mapped; a manager that goes unmaps only what it mapped and releases every buffer, queue
// and its context.
TEST_F(CLManagerTest, AnEnabledManagerUnmapsWhatItMappedAndReleasesAllItMade)
{
    g_driver = DriverCounts();
    store(QStringLiteral("Enabled"), true);
    // Declared outside the block so that it outlives the manager, which releases it at the end
    // through the dispatch pointer.
    FakeObject context{&fakeDispatch(), {}};
    // The handle is copied out because the CLBuffer it comes from belongs to the manager and must
    // not be read once that is gone.
    cl_mem hostMemory = nullptr;
    {
        auto* source = new FakeSource;
        source->platformList = {platform("P")};
        source->devices.insert(QStringLiteral("P"), {gpu("G")});
        source->context = reinterpret_cast<cl_context>(&context);
        CLManager manager(source);
        ASSERT_TRUE(manager.enabled()) << manager.initializationError().toStdString();
        CLBuffer* host = manager.getBufferPrivate(CLManager::Host, 1);
        ASSERT_NE(host->memory, nullptr);
        EXPECT_TRUE(host->mapped);
        ASSERT_NE(host->hostPointer, nullptr);
        // Writes to every byte of the mapping, so the mapped size must cover the whole buffer.
        std::memset(host->hostPointer, 0x5A, host->size);
        hostMemory = host->memory;
        CLBuffer* device = manager.getBufferPrivate(CLManager::Device, 1);
        ASSERT_NE(device->memory, nullptr);
        EXPECT_FALSE(device->mapped);
        // Leaves one buffer free and one lent when the manager goes, and both must be released.
        manager.freeBufferPrivate(device);
        // The queue the mapping used is lent again, and one more is made beside it.
        CommandQueue* first = manager.aquireQueuePrivate(nullptr, false);
        CommandQueue* second = manager.aquireQueuePrivate(nullptr, false);
        ASSERT_TRUE(first && second && first != second);
        manager.releaseQueue(first, nullptr);
        manager.releaseQueue(second, nullptr);
        // Two buffers, of which only the host one is mapped. Of the two queues, one was made for
        // the mapping and lent again as first, and the other was made for second.
        EXPECT_EQ(g_driver.buffersMade, 2);
        EXPECT_EQ(g_driver.maps, 1);
        EXPECT_EQ(g_driver.queuesMade, 2);
        // Giving a buffer or queue back to the manager only makes it free for reuse; the driver
        // sees no release while the manager lives.
        EXPECT_EQ(g_driver.buffersReleased + g_driver.queuesReleased + g_driver.contextsReleased, 0);
    }
    // Exactly one unmap, for the host buffer. The handle is only compared as a value, as its
    // object is already deleted.
    EXPECT_EQ(g_driver.unmapped, std::vector<cl_mem>{hostMemory});
    EXPECT_EQ(g_driver.buffersReleased, 2);
    EXPECT_EQ(g_driver.queuesReleased, 2);
    EXPECT_EQ(g_driver.contextsReleased, 1);
}

TEST_F(CLManagerTest, ConcurrentGetAndFreeNeverLendOneBufferTwice)
{
    CLManager manager(new FakeSource);
    // Atomic because any worker may set it; the workers use no gtest checks and report through
    // this flag.
    std::atomic<bool> clash{false};
    std::vector<std::thread> threads;
    // Eight threads with 400 rounds each make 3200 pairs of get and free.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 400; ++i) {
                // Alternates by round and starts shifted by thread: in round 0 thread 0 asks for a
                // device buffer and thread 1 for a host one, so both kinds are in demand at once.
                const auto location = (i + t) % 2 ? CLManager::Host : CLManager::Device;
                CLBuffer* buffer = manager.getBufferPrivate(location, 64);
                if (buffer->location != location)
                    clash = true;
                // Volatile makes the compiler read the memory again below and not reuse the value
                // just written.
                auto* mark = static_cast<volatile int*>(buffer->hostPointer);
                *mark = t;
                // Gives other threads a chance to run between write and check; one that held the
                // same buffer would put its own number there.
                std::this_thread::yield();
                if (*mark != t)
                    clash = true;
                manager.freeBufferPrivate(buffer);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(clash);
    // At most one buffer per thread and location was ever needed.
    std::set<CLBuffer*> lent;
    // At most 8 host buffers can be free, one per thread, so 16 requests without a free empty the
    // list and then make new ones. A buffer listed twice would turn up as a repeat.
    for (int i = 0; i < 16; ++i) {
        CLBuffer* buffer = manager.getBufferPrivate(CLManager::Host, 1);
        if (!lent.insert(buffer).second)
            ADD_FAILURE() << "a lent buffer was lent again";
    }
}

TEST_F(CLManagerTest, QueuesAreLentAndGivenBack)
{
    CLManager manager(new FakeSource);
    CommandQueue* a = manager.aquireQueuePrivate(nullptr, false);
    CommandQueue* b = manager.aquireQueuePrivate(nullptr, false);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a->zeroCopy);  // no device, so nothing shares host memory
    // Only b goes back while a stays lent, so b is the one queue the next request can reuse.
    manager.releaseQueue(b, nullptr);
    // A queue the manager never made; giving it back must not add it to those that can be lent.
    CommandQueue stranger;
    manager.releaseQueue(&stranger, nullptr);
    manager.releaseQueue(b, nullptr);
    // Comes after b was given back twice and must still find it as the free queue.
    EXPECT_EQ(manager.aquireQueuePrivate(nullptr, false), b);
    EXPECT_NE(manager.aquireQueuePrivate(nullptr, false), &stranger);
}

TEST_F(CLManagerTest, LibraryStartUpWithoutAGpuUsesSmallTiles)
{
    // This machine's drivers (if any) offer no GPU to a fresh store, so OpenCL stays off.
    EXPECT_FALSE(GlobalsServices::openClEnabled());
    EXPECT_FALSE(CLManager::instance()->enabled());
    // Both calls must give the same object, so the settings are read by one shared manager.
    EXPECT_EQ(CLManager::instance(), CLManager::instance());

    globals = new Globals;
    // All folders are pointed into the sandbox before setupPaths and lateInit run, which keeps the
    // start-up away from the user's real files.
    globals->systemHome = sandboxPath("system");
    globals->settings.setValue(globals->userFolderKey, sandboxPath("user"));
    globals->setDBHome(sandboxPath("catalogue"));
    globals->setupPaths(false);
    globals->lateInit();
    // With OpenCL off the tile size logged is 256, the same tile that the fixed buffer size is
    // built on.
    EXPECT_TRUE(logged(QStringLiteral("tileSize: 256")));
    delete globals;
    // The fatal-error test expects globals to be null when it begins, so a test that creates them
    // has to clear the pointer too.
    globals = nullptr;
}

LMV_XDG_SANDBOX_MAIN

#include "cl_manager_test.moc"
