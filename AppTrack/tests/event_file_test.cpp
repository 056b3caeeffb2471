// The event file: its name, "SysInfo" keys and JSON types, "Events" and the removal of the
// written sessions; the machine description read from the system's text files.
#include "ATApp.h"
#include "ATConfig.h"
#include "StoreFixture.h"
#include "TrackerFixture.h"

#include <QGuiApplication>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <csignal>

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace {

Json::Value readJson(const std::string& path)
{
    std::ifstream in(path);
    Json::Value v;
    Json::Reader().parse(in, v);
    return v;
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

ATConfig config(const std::string& folder) { return ATConfig("", folder, "Lumivant Omnis", "9.0.2", "alpha"); }

}  // namespace

TEST(EventFile, AnEmptyStoreWritesNullEventsAndTheTypedSystemDescription)
{
    TempFolder dir, out;
    ATApp app(dir.file("metrics.db"));
    ATConfig cfg = config(out.path);
    cfg.WriteJsonFile(&app, true);

    const auto names = filesIn(out.path);
    ASSERT_EQ(names.size(), 1u);  // no ".tmp" left behind
    const Json::Value doc = readJson(out.file(names[0]));
    EXPECT_TRUE(doc["Events"].isNull());
    const Json::Value& sys = doc["SysInfo"];
    EXPECT_EQ(names[0], app.GetClientID() + "_" + sys["ts"].asString() + ".json");
    EXPECT_EQ(cfg.lastFilePath(), out.path + "/" + names[0]);

    EXPECT_EQ(sys["AppBuild"].asString(), "alpha");
    EXPECT_EQ(sys["AppName"].asString(), "Lumivant Omnis");
    EXPECT_EQ(sys["AppVersion"].asString(), "9.0.2");
    EXPECT_EQ(sys["ClientID"].asString(), app.GetClientID());
    EXPECT_EQ(sys["OsName"].asString(), "Linux");
    EXPECT_EQ(sys["OsBits"].asUInt(), 64u);
    EXPECT_TRUE(sys["DisplayGeometries"].isNull());  // no GUI application in this test
    for (const char* key : {"CpuBits", "CpuCount", "OsBits", "RamTotal"})
        EXPECT_TRUE(sys[key].isUInt64() && sys[key].asUInt64() > 0) << key;
    for (const char* key : {"AppBuild", "AppName", "AppVersion", "ClientID", "CpuName", "CpuVendor",
                            "LocaleCountry", "LocaleLanguage", "OsName", "OsVersion", "ts"})
        EXPECT_TRUE(sys[key].isString()) << key;
    EXPECT_TRUE(isDigits(sys["ts"].asString()));
    EXPECT_EQ(sys.getMemberNames().size(), 16u);
}

TEST(EventFile, WrittenSessionsAreRemovedOnlyWhenAsked)
{
    TempFolder dir, out;
    const std::string db = dir.file("metrics.db");
    std::string crashed;
    {
        ATApp earlier(db);  // a run that ended without writing its file
        earlier.Start();
        crashed = earlier.GetSessionID();
    }
    ATApp app(db);
    app.Start();
    app.EventTrackTxt("export", "image_saved", "file|0|");
    app.Stop();
    ATConfig cfg = config(out.path);

    cfg.WriteJsonFile(&app, false);
    EXPECT_EQ(app.GetPersister().countEvents(), 4);
    const Json::Value events = readJson(cfg.lastFilePath())["Events"];
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0]["sessionID"].asString(), crashed);
    EXPECT_EQ(events[2]["text"].asString(), "file|0|");
    EXPECT_EQ(events[3]["name"].asString(), "session_stop");

    cfg.WriteJsonFile(&app, true);
    EXPECT_EQ(app.GetPersister().countEvents(), 0);
    EXPECT_EQ(readJson(cfg.lastFilePath())["Events"].size(), 4u);
}

TEST(EventFile, AnUnwritableFolderWritesNothingAndKeepsEveryEvent)
{
    TempFolder dir;
    ATApp app(dir.file("metrics.db"));
    app.Start();
    app.Stop();
    ATConfig cfg = config(dir.file("missing"));
    cfg.WriteJsonFile(&app, true);
    EXPECT_EQ(cfg.lastFilePath(), "");
    EXPECT_EQ(app.GetPersister().countEvents(), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

// A file cut short (the process may write no more than 64 bytes to a file) is no event file: none
// is left, under either name, and every event stays in the store for the next one.
TEST(EventFile, AFileCutShortIsNotWrittenAndKeepsEveryEvent)
{
    TempFolder dir, out;
    ATApp app(dir.file("metrics.db"));
    app.Start();
    app.EventTrackTxt("export", "image_saved", "file|0|");
    app.Stop();
    ATConfig cfg = config(out.path);
    ASSERT_EQ(app.GetPersister().countEvents(), 3);

    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 64;
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    cfg.WriteJsonFile(&app, true);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(cfg.lastFilePath(), "");
    EXPECT_EQ(app.GetPersister().countEvents(), 3);
    EXPECT_TRUE(std::filesystem::is_empty(out.path));
}

TEST(EventFile, ScreensOfAGuiApplication)
{
    int argc = 1;
    char name[] = "event_file_test";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication gui(argc, argv);
    TempFolder dir, out;
    ATApp app(dir.file("metrics.db"));
    ATConfig cfg = config(out.path);
    cfg.WriteJsonFile(&app, false);
    const Json::Value displays = readJson(cfg.lastFilePath())["SysInfo"]["DisplayGeometries"];
    ASSERT_TRUE(displays.isArray());
    ASSERT_GE(displays.size(), 1u);
    EXPECT_TRUE(displays[0]["Width"].isUInt() && displays[0]["Width"].asUInt() > 0);
    EXPECT_TRUE(displays[0]["Height"].isUInt() && displays[0]["Height"].asUInt() > 0);
}

TEST(SysInfo, ProcessorFromCpuInfo)
{
    const std::string twoCoresFourThreads =
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Test CPU @ 2.00GHz\nphysical id\t: 0\n"
        "core id\t\t: 0\nflags\t\t: fpu lm sse\n\n"
        "processor\t: 1\nphysical id\t: 0\ncore id\t\t: 1\n\n"
        "processor\t: 2\nphysical id\t: 0\ncore id\t\t: 0\n\n"
        "processor\t: 3\nphysical id\t: 0\ncore id\t\t: 1\n";
    ATSysInfo info;
    info.readCpuInfo(twoCoresFourThreads);
    EXPECT_EQ(info.GetCpuCount(), 2u);
    EXPECT_EQ(info.GetCpuName(), "Test CPU @ 2.00GHz");
    EXPECT_EQ(info.GetCpuVendor(), "GenuineIntel");
    EXPECT_EQ(info.GetCpuBits(), 64);

    ATSysInfo noTopology;  // no core ids (virtual machines, other architectures)
    noTopology.readCpuInfo("processor : 0\nprocessor : 1\nprocessor : 2\n");
    EXPECT_EQ(noTopology.GetCpuCount(), 3u);
}

TEST(SysInfo, OperatingSystemVersion)
{
    struct Case {
        const char* kernel;
        const char* osRelease;
        const char* version;
    } cases[] = {
        {"6.1.0-18-amd64", "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64)"},
        {"6.1.0", "", "6.1.0"},
        {"", "PRETTY_NAME=Plain\n", "Plain"},
        {"", "", "Unknown Linux Version"},
        // A name given as an empty quoted text is no name; single quotes are taken off too.
        {"6.1.0", "PRETTY_NAME=\"\"\n", "6.1.0"},
        {"", "PRETTY_NAME=''\n", "Unknown Linux Version"},
        {"", "PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
        {"", "PRETTY_NAME=\"x\"\n", "x"},
    };
    for (const Case& c : cases) {
        ATSysInfo info;
        info.readOsRelease(c.kernel, c.osRelease);
        EXPECT_EQ(info.GetOsName(), "Linux");
        EXPECT_EQ(info.GetOsVersion(), c.version) << c.kernel;
    }
}

// What the machine itself says: the kernel's release beside the distribution's name, and the
// memory the kernel counts, in MiB.
TEST(SysInfo, TheMachinesOwnKernelAndMemory)
{
    ATSysInfo info;
    info.GetSysInfo();
    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    ATSysInfo expected;
    std::ifstream osRelease("/etc/os-release");
    const std::string text((std::istreambuf_iterator<char>(osRelease)), std::istreambuf_iterator<char>());
    expected.readOsRelease(names.release, text);
    EXPECT_EQ(info.GetOsVersion(), expected.GetOsVersion());
    EXPECT_NE(info.GetOsVersion().find(names.release), std::string::npos) << info.GetOsVersion();
    struct sysinfo memory {};
    ASSERT_EQ(sysinfo(&memory), 0);
    EXPECT_EQ(info.GetRamTotal(), uint64_t(memory.totalram) * memory.mem_unit / 1048576);
    EXPECT_GT(info.GetRamTotal(), 0u);
}
