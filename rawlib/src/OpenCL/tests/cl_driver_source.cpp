// The driver source over a stand-in for the ICD loader (FakeOpenCL), linked into this program in
// place of the loader, so the lists and the context request are checked without any driver.
// Its file name keeps it out of the library's own test programs, which link the real loader.

#include "OpenCL/CLPlatformSource.h"
#include "OpenCL/tests/FakeOpenCL.h"

#include <gtest/gtest.h>

namespace {

// Each test fills the fake table, then asks a real CLDriverSource and compares its answers with
// the table's own ids.
class CLDriverSourceTest : public ::testing::Test
{
protected:
    // The table is global to the process, so it is emptied on both sides of a test; the second
    // reset also frees contexts a test left behind.
    void SetUp() override { FakeOpenCL::reset(); }
    void TearDown() override { FakeOpenCL::reset(); }

    // The reference points into the table's vector. Another addPlatform may move the entries, so
    // finish with one platform before adding the next.
    static FakeOpenCL::Platform& addPlatform(const std::string& vendor, const std::string& version)
    {
        FakeOpenCL::table().platforms.push_back({vendor, version, {}, CL_SUCCESS});
        return FakeOpenCL::table().platforms.back();
    }

    // Returns a copy to be pushed into a platform. The type is already GPU by default, and tests
    // that need a processor overwrite it.
    static FakeOpenCL::Device gpu(const std::string& name, cl_bool unified)
    {
        FakeOpenCL::Device device;
        device.name = name;
        device.hostUnifiedMemory = unified;
        return device;
    }

    CLDriverSource source;
};

TEST_F(CLDriverSourceTest, WithoutADriverThereAreNoPlatforms)
{
    // The table is empty after SetUp, so the fake answers CL_PLATFORM_NOT_FOUND_KHR and the source
    // must turn that error into an empty list.
    EXPECT_TRUE(source.platforms().isEmpty());
}

TEST_F(CLDriverSourceTest, PlatformsComeInTheLoadersOrderWithTheirVendorAndVersion)
{
    addPlatform("Northwind Graphics", "OpenCL 1.2 nw-21.4");
    // Two bytes of UTF-8 make one letter here, so reading the text as Latin-1 would show. The
    // trailing space of the version must survive as well.
    addPlatform("Grafikwerk M\xc3\xbcnchen", "OpenCL 3.0 ");
    // An empty vendor is reported with length 1, for the null alone, so it takes the normal path
    // and not the failure path.
    addPlatform("", "OpenCL 2.1");

    const QList<CLPlatformEntry> platforms = source.platforms();
    ASSERT_EQ(platforms.size(), 3);
    EXPECT_EQ(platforms[0].vendor, QStringLiteral("Northwind Graphics"));
    EXPECT_EQ(platforms[0].version, QStringLiteral("OpenCL 1.2 nw-21.4"));
    EXPECT_EQ(platforms[0].id, FakeOpenCL::platformId(0));
    EXPECT_EQ(platforms[1].vendor, QString::fromUtf8("Grafikwerk M\xc3\xbcnchen"));
    EXPECT_EQ(platforms[1].version, QStringLiteral("OpenCL 3.0 "));
    EXPECT_EQ(platforms[1].id, FakeOpenCL::platformId(1));
    EXPECT_TRUE(platforms[2].vendor.isEmpty());
    EXPECT_EQ(platforms[2].version, QStringLiteral("OpenCL 2.1"));
    EXPECT_EQ(platforms[2].id, FakeOpenCL::platformId(2));
}

TEST_F(CLDriverSourceTest, OnlyThePlatformsGpusAreListedWithNameAndSharedMemoryFlag)
{
    FakeOpenCL::Platform& first = addPlatform("Northwind Graphics", "OpenCL 1.2");
    first.devices.push_back(gpu("NW Vantage 580", CL_TRUE));
    // Shares host memory like the first GPU, so only its type can keep it out of the list.
    FakeOpenCL::Device processor = gpu("NW Host Processor", CL_TRUE);
    processor.type = CL_DEVICE_TYPE_CPU;
    first.devices.push_back(processor);
    // Longer than any fixed name buffer would hold.
    const std::string longName = "NW Vantage Pro " + std::string(300, 'x');
    // The name has 15 + 300 = 315 characters, so the length query reports 316 bytes.
    first.devices.push_back(gpu(longName, CL_FALSE));
    // Added only after the last use of the reference to the first platform, which this call may
    // invalidate.
    addPlatform("Grafikwerk", "OpenCL 1.2").devices.push_back(gpu("GW Other", CL_TRUE));

    const QList<CLPlatformEntry> platforms = source.platforms();
    ASSERT_EQ(platforms.size(), 2);
    const QList<CLDeviceEntry> devices = source.gpuDevices(platforms[0]);
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].name, QStringLiteral("NW Vantage 580"));
    EXPECT_EQ(devices[0].id, FakeOpenCL::deviceId(0, 0));
    EXPECT_TRUE(devices[0].hostUnifiedMemory);
    EXPECT_EQ(devices[1].name, QString::fromStdString(longName));
    // The index counts the table's devices, not the listed ones: the processor at index 1 is
    // skipped, so the second GPU listed is device 2.
    EXPECT_EQ(devices[1].id, FakeOpenCL::deviceId(0, 2));
    EXPECT_FALSE(devices[1].hostUnifiedMemory);

    // The other platform's GPU shows up only here, which proves the query is limited to the
    // platform handed in.
    const QList<CLDeviceEntry> others = source.gpuDevices(platforms[1]);
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(others[0].name, QStringLiteral("GW Other"));
    EXPECT_TRUE(others[0].hostUnifiedMemory);
}

TEST_F(CLDriverSourceTest, APlatformWithoutGpusOrWhoseDeviceListFailsHasNone)
{
    // With a processor alone the fake finds no match and answers CL_DEVICE_NOT_FOUND.
    FakeOpenCL::Device processor = gpu("Host Processor", CL_TRUE);
    processor.type = CL_DEVICE_TYPE_CPU;
    addPlatform("Processors Only", "OpenCL 1.2").devices.push_back(processor);
    FakeOpenCL::Platform& failing = addPlatform("Failing", "OpenCL 1.2");
    // A GPU is present on purpose: the empty list must come from the error set next, not from a
    // lack of devices.
    failing.devices.push_back(gpu("Unreachable", CL_TRUE));
    failing.deviceIdsError = CL_OUT_OF_HOST_MEMORY;

    // Both platforms are still listed; trouble with the devices shows only in gpuDevices.
    const QList<CLPlatformEntry> platforms = source.platforms();
    ASSERT_EQ(platforms.size(), 2);
    EXPECT_TRUE(source.gpuDevices(platforms[0]).isEmpty());
    EXPECT_TRUE(source.gpuDevices(platforms[1]).isEmpty());
}

// A device that cannot tell its name or its memory is still a device: it stays in the list with an
// empty name, and is taken for one with memory of its own (no zero copy) when the flag is unknown.
TEST_F(CLDriverSourceTest, AFailedQueryOfADeviceLeavesItListedWithAnEmptyNameOrNoSharedMemory)
{
    struct Case {
        const char* what;
        cl_int nameLengthError, nameError, unifiedError;
        QString name;
        bool unified;
    };
    // Each row fails one query and leaves the other two working, so the expected name and flag
    // show that a failure touches just its own field.
    const Case cases[] = {
        {"the name's length", CL_OUT_OF_RESOURCES, CL_SUCCESS, CL_SUCCESS, QString(), true},
        {"the name's text", CL_SUCCESS, CL_OUT_OF_RESOURCES, CL_SUCCESS, QString(), true},
        {"the memory flag", CL_SUCCESS, CL_SUCCESS, CL_INVALID_VALUE, QStringLiteral("Quiet GPU"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test and not once per row, so the devices and errors of the previous
        // row are cleared here.
        FakeOpenCL::reset();
        FakeOpenCL::Platform& platform = addPlatform("Northwind Graphics", "OpenCL 1.2");
        FakeOpenCL::Device device = gpu("Quiet GPU", CL_TRUE);
        device.nameLengthError = c.nameLengthError;
        device.nameError = c.nameError;
        device.unifiedMemoryError = c.unifiedError;
        platform.devices.push_back(device);
        // A healthy device behind the failing one shows that the loop goes on and that nothing
        // carries over from one device to the next.
        platform.devices.push_back(gpu("Talkative GPU", CL_TRUE));

        // value(0) gives an empty entry when the list is empty. Its null id is then refused by the
        // fake, and the size check below reports the failure without an index out of range.
        const QList<CLDeviceEntry> devices = source.gpuDevices(source.platforms().value(0));
        ASSERT_EQ(devices.size(), 2);
        EXPECT_EQ(devices[0].name, c.name);
        EXPECT_EQ(devices[0].id, FakeOpenCL::deviceId(0, 0));
        EXPECT_EQ(devices[0].hostUnifiedMemory, c.unified);
        EXPECT_EQ(devices[1].name, QStringLiteral("Talkative GPU"));
        EXPECT_TRUE(devices[1].hostUnifiedMemory);
    }
}

TEST_F(CLDriverSourceTest, AContextIsAskedForOnTheChosenDeviceAloneOnItsPlatform)
{
    // Neither this platform nor the first device of the next one is chosen below, so a source that
    // took the first of either list would be caught.
    addPlatform("Northwind Graphics", "OpenCL 1.2").devices.push_back(gpu("NW Vantage 580", CL_FALSE));
    FakeOpenCL::Platform& second = addPlatform("Grafikwerk", "OpenCL 1.2");
    second.devices.push_back(gpu("GW First", CL_FALSE));
    second.devices.push_back(gpu("GW Second", CL_TRUE));

    const QList<CLPlatformEntry> platforms = source.platforms();
    ASSERT_EQ(platforms.size(), 2);
    const QList<CLDeviceEntry> devices = source.gpuDevices(platforms[1]);
    ASSERT_EQ(devices.size(), 2);

    const cl_context context = source.createContext(platforms[1], devices[1]);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(FakeOpenCL::table().contextRequests.size(), 1u);
    const FakeOpenCL::ContextRequest& request = FakeOpenCL::table().contextRequests[0];
    EXPECT_EQ(request.numDevices, 1u);
    // Platform 1, device 1: the second entry of both lists, and nothing beside it.
    EXPECT_EQ(request.devices, std::vector<cl_device_id>{FakeOpenCL::deviceId(1, 1)});
    // The exact list expected: one pair naming the platform and the closing 0, with no further
    // property.
    const std::vector<cl_context_properties> properties{
        CL_CONTEXT_PLATFORM, reinterpret_cast<cl_context_properties>(FakeOpenCL::platformId(1)), 0};
    EXPECT_EQ(request.properties, properties);
    EXPECT_EQ(FakeOpenCL::table().contextsMade, 1);
    // The caller owns the context.
    EXPECT_EQ(clReleaseContext(context), CL_SUCCESS);
}

TEST_F(CLDriverSourceTest, AContextTheDriverRefusesIsNull)
{
    addPlatform("Northwind Graphics", "OpenCL 1.2").devices.push_back(gpu("NW Vantage 580", CL_FALSE));
    addPlatform("Grafikwerk", "OpenCL 1.2").devices.push_back(gpu("GW First", CL_FALSE));
    const QList<CLPlatformEntry> platforms = source.platforms();
    ASSERT_EQ(platforms.size(), 2);
    const CLDeviceEntry device = source.gpuDevices(platforms[0]).value(0);
    ASSERT_EQ(device.id, FakeOpenCL::deviceId(0, 0));

    // The error is read when a context is requested, so it can be planted after the lists were
    // fetched.
    FakeOpenCL::table().contextError = CL_OUT_OF_HOST_MEMORY;
    EXPECT_EQ(source.createContext(platforms[0], device), nullptr);
    // Cleared so that the next null can only come from the mismatch of platform and device, which
    // the fake answers with CL_INVALID_DEVICE.
    FakeOpenCL::table().contextError = CL_SUCCESS;
    // A device of another platform than the one named.
    EXPECT_EQ(source.createContext(platforms[1], device), nullptr);
    // Both refused requests were recorded, so the source did ask the driver each time and did not
    // decide by itself.
    EXPECT_EQ(FakeOpenCL::table().contextRequests.size(), 2u);
    EXPECT_EQ(FakeOpenCL::table().contextsMade, 0);
}

} // namespace
