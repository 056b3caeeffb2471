// The built plug-in run by the simulated host program on real photographs, from an install
// layout of its own: the plug-in file with lib/lumivant beside it holding the staged engine and,
// when a case wants one, the fake UI library under the UI library's name.
#include "HostDescriptor.h"
#include "HostHandles.h"
#include "ImageIO.h"
#include "SimulatedHost.h"
#include "LmvLibraryNames.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

using namespace pshost::sim;

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Output {
    int status = -1;
    std::string out, err;

    std::vector<std::string> lines(const std::string& prefix) const
    {
        std::vector<std::string> found;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line.substr(prefix.size()));
        return found;
    }
    int result() const
    {
        const auto r = lines("result ");
        return r.empty() ? 99999 : std::stoi(r.back());
    }
    bool changed() const
    {
        const auto d = lines("document ");
        return d.size() == 2 && d[0] != d[1];
    }
    std::string after() const
    {
        const auto d = lines("document ");
        return d.size() == 2 ? d[1] : std::string();
    }
};

class PluginRun : public ::testing::Test {
protected:
    std::string root;

    void SetUp() override
    {
        char pattern[] = "/tmp/lmv-psrun-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char* d : {"/lib", "/lib/lumivant", "/xdg", "/xdg/config", "/xdg/data", "/xdg/cache"})
            ASSERT_EQ(mkdir((root + d).c_str(), 0755), 0);
        ASSERT_EQ(symlink(PLUGIN_PATH, (root + "/LumivantOmnisPS.so").c_str()), 0);
        const std::string staged = std::string(LMV_STAGE_DIR) + "/lib/lumivant";
        DIR* dir = opendir(staged.c_str());
        ASSERT_NE(dir, nullptr);
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || name == LMV_UI_LIB_NAME)
                continue;
            ASSERT_EQ(symlink((staged + "/" + name).c_str(), (root + "/lib/lumivant/" + name).c_str()), 0);
        }
        closedir(dir);
    }

    void TearDown() override
    {
        const std::vector<std::string> argv = {"/bin/rm", "-rf", root};
        spawn(argv, {});
    }

    void installFakeUI()
    {
        ASSERT_EQ(symlink(FAKE_UI_PATH, (root + "/lib/lumivant/" LMV_UI_LIB_NAME).c_str()), 0);
    }

    static int spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                     const std::string& outPath = "/dev/null", const std::string& errPath = "/dev/null")
    {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> envStore;
        for (char** e = environ; *e; ++e)
            envStore.emplace_back(*e);
        for (const std::string& e : extraEnv)
            envStore.push_back(e);
        std::vector<char*> env;
        for (std::string& e : envStore)
            env.push_back(e.data());
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The staged UI library itself in place of the fake.
    void installRealUI()
    {
        const std::string staged = std::string(LMV_STAGE_DIR) + "/lib/lumivant/" LMV_UI_LIB_NAME;
        ASSERT_EQ(symlink(staged.c_str(), (root + "/lib/lumivant/" LMV_UI_LIB_NAME).c_str()), 0);
    }

    // Runs the host program on the plug-in of this layout; answer tells the fake window.
    Output host(std::vector<std::string> args, const std::string& answer = "apply",
                std::vector<std::string> extraEnv = {})
    {
        std::vector<std::string> argv = {PSHOST_PATH, "--plugin", root + "/LumivantOmnisPS.so"};
        argv.insert(argv.end(), args.begin(), args.end());
        Output o;
        std::vector<std::string> env = {"LMV_FAKE_UI_ANSWER=" + answer, "LMV_FAKE_UI_LOG=" + root + "/ui.log",
                                        "XDG_CONFIG_HOME=" + root + "/xdg/config",
                                        "XDG_DATA_HOME=" + root + "/xdg/data", "XDG_CACHE_HOME=" + root + "/xdg/cache"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        o.status = spawn(argv, env, root + "/stdout", root + "/stderr");
        o.out = slurp(root + "/stdout");
        o.err = slurp(root + "/stderr");
        return o;
    }

    std::string photo(const char* name) const { return std::string(LMV_TESTDATA_DIR) + "/photos/" + name; }
    std::string file(const char* name) const { return root + "/" + name; }
    std::string uiLog() const { return slurp(root + "/ui.log"); }

    static void expectSameSize(const std::string& a, const std::string& b, int bits)
    {
        lmv::imageio::Image ia, ib;
        std::string error;
        ASSERT_TRUE(lmv::imageio::readImage(a, ia, error)) << error;
        ASSERT_TRUE(lmv::imageio::readImage(b, ib, error)) << error;
        EXPECT_EQ(ia.width, ib.width);
        EXPECT_EQ(ia.height, ib.height);
        EXPECT_EQ(ib.bitsPerSample, bits);
    }

    static std::optional<Descriptor> recorded(const std::string& path) { return Descriptor::fromText(slurp(path)); }
};

int32_t itemOf(const Descriptor& d, const char (&key)[5], size_t i)
{
    const DescEntry* e = d.find(pshost::fourCharCode(key));
    if (!e || e->items.size() <= i)
        return INT32_MIN;
    const DescValue& v = e->items[i];
    return v.type == pshost::typeBoolean ? int32_t(v.boolean) : v.integer;
}

}  // namespace

TEST_F(PluginRun, WindowlessRunsCorrectTheDocumentAndTheirReplayGivesTheSameOutput)
{
    struct Case {
        const char* photo;
        const char* output;
        int bits;
    } cases[] = {{"rocket.jpg", "rocket.png", 8}, {"coffee_rgb16.tif", "coffee.tif", 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo);
        // Play-info 0 with an empty descriptor: no window, default parameters.
        const Output first = host({"--play-info", "0", "--record", file("rec.txt"), photo(c.photo), file(c.output)});
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(first.err, "");  // a run that went well says nothing there
        EXPECT_EQ(first.result(), 0);
        EXPECT_TRUE(first.changed());
        expectSameSize(photo(c.photo), file(c.output), c.bits);
        const std::optional<Descriptor> d = recorded(file("rec.txt"));
        ASSERT_TRUE(d);
        EXPECT_GE(d->entries.size(), 154u);
        EXPECT_EQ(itemOf(*d, "iSt0", 0), 100);

        const Output replay =
            host({"--skip-parameters", "--replay", file("rec.txt"), "--play-info", "0", photo(c.photo), file("again.tif")});
        ASSERT_EQ(replay.status, 0) << replay.err;
        EXPECT_EQ(replay.result(), 0);
        EXPECT_EQ(replay.after(), first.after());
        EXPECT_EQ(replay.lines("selector 1").size(), 0u);
    }
    EXPECT_EQ(uiLog(), "");  // no window was asked for
}

TEST_F(PluginRun, TheWindowAppliesWhatTheUserChose)
{
    installFakeUI();
    const Output o = host({"--record", file("rec.txt"), photo("rocket.jpg"), file("out.png")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.result(), 0);
    EXPECT_TRUE(o.changed());
    EXPECT_EQ(o.err, "");
    // The platform object held the document when the window opened; nothing was replayed.
    EXPECT_EQ(uiLog(), "DoUI product=Lumivant Omnis v3 readBack=0 reserved=clear image=640x427 status=0 layers=4 "
                       "opacity0=100\n");
    const std::optional<Descriptor> d = recorded(file("rec.txt"));
    ASSERT_TRUE(d);
    EXPECT_EQ(itemOf(*d, "iSt0", 0), 140);
    EXPECT_EQ(itemOf(*d, "bTc0", 0), 1);
    EXPECT_EQ(itemOf(*d, "iTc0", 0), 70);

    // Replayed with the dialog, the window is told the parameters came back.
    const Output replay = host({"--replay", file("rec.txt"), photo("rocket.jpg"), file("again.png")});
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.result(), 0);
    EXPECT_NE(uiLog().find("readBack=1"), std::string::npos);

    // 16 bits through the window.
    const Output deep = host({photo("coffee_rgb16.tif"), file("coffee.tif")});
    EXPECT_EQ(deep.status, 0) << deep.err;
    EXPECT_EQ(deep.result(), 0);
    EXPECT_TRUE(deep.changed());
    expectSameSize(photo("coffee_rgb16.tif"), file("coffee.tif"), 16);
}

// What the user applied in the window, played back later without it, corrects the document the
// same way, at either depth (a 16-bit document is measured on its own samples both times).
TEST_F(PluginRun, AWindowedRunPlayedBackWithoutTheWindowGivesTheSameDocument)
{
    installFakeUI();
    struct Case {
        const char* photo;
        const char* output;
    } cases[] = {{"rocket.jpg", "rocket.png"}, {"coffee_rgb16.tif", "coffee.tif"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo);
        const Output windowed = host({"--record", file("rec.txt"), photo(c.photo), file(c.output)});
        ASSERT_EQ(windowed.status, 0) << windowed.err;
        ASSERT_TRUE(windowed.changed());
        const Output replay = host({"--skip-parameters", "--replay", file("rec.txt"), "--play-info", "0",
                                    photo(c.photo), file("again.tif")});
        ASSERT_EQ(replay.status, 0) << replay.err;
        EXPECT_EQ(replay.result(), 0);
        EXPECT_EQ(replay.after(), windowed.after());
    }
    const std::string log = uiLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "a window for the recorded runs only";
}

// A cancelled filter leaves the document: the host says so, exits 1 and writes nothing, neither
// the output (an earlier file of that name stays as it was) nor the descriptor.
TEST_F(PluginRun, CancelLeavesTheDocumentAndWritesNothing)
{
    installFakeUI();
    {
        std::ofstream earlier(file("out.png"), std::ios::binary);
        earlier << "an earlier result";
    }
    const Output o = host({"--record", file("rec.txt"), photo("rocket.jpg"), file("out.png")}, "cancel");
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.result(), -128);
    EXPECT_FALSE(o.changed());
    // Only what went wrong: the trace of the run is off.
    EXPECT_EQ(o.err, "lmv-pshost: the filter was cancelled; " + file("out.png") + " was not written\n");
    // The host stops at the failed start: no finish.
    EXPECT_EQ(o.lines("selector 5").size(), 0u);
    EXPECT_EQ(slurp(file("out.png")), "an earlier result");
    EXPECT_EQ(access(file("rec.txt").c_str(), F_OK), -1);
    EXPECT_EQ(access(file("out.png.tmp").c_str(), F_OK), -1);
}

// The run's trace is there for whoever asks for it through the logging rules: the window's answer
// before the start selector's result, and each selector's result.
TEST_F(PluginRun, TheTraceOfARunComesWithTheLoggingRule)
{
    installFakeUI();
    const std::vector<std::string> traced = {"QT_LOGGING_RULES=lmv.psplugin.debug=true"};
    const Output applied = host({photo("rocket.jpg"), file("out.png")}, "apply", traced);
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_NE(applied.err.find("lmv.psplugin: wasNotCanceled\nlmv.psplugin: Exiting PluginMain with result = 0\n"),
              std::string::npos)
        << applied.err;
    EXPECT_EQ(applied.err.find("wasCanceled"), std::string::npos) << applied.err;
    const Output cancelled = host({photo("rocket.jpg"), file("out2.png")}, "cancel", traced);
    EXPECT_EQ(cancelled.status, 1) << cancelled.err;
    EXPECT_NE(cancelled.err.find("lmv.psplugin: wasCanceled\nlmv.psplugin: Exiting PluginMain with result = -128\n"),
              std::string::npos)
        << cancelled.err;
    EXPECT_EQ(cancelled.err.find("wasNotCanceled"), std::string::npos) << cancelled.err;
}

// The window's parameters are still handed back on a cancel (the host may keep them for the next
// run); the plug-in's side of the cancel, in process.
TEST_F(PluginRun, CancelHandsBackTheWindowsParameters)
{
    installFakeUI();
    setenv("LMV_FAKE_UI_LOG", (root + "/ui.log").c_str(), 1);
    setenv("LMV_FAKE_UI_ANSWER", "cancel", 1);
    void* lib = dlopen((root + "/LumivantOmnisPS.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto entry = reinterpret_cast<PluginEntry>(dlsym(lib, "PluginMain"));
    ASSERT_NE(entry, nullptr);
    {
        Document doc;
        std::string error;
        ASSERT_TRUE(readDocument(photo("rocket.jpg"), doc, error)) << error;
        SimulatedHost host(std::move(doc));
        const std::string before = documentDigest(host.document());
        const RunResult run = host.run(entry, RunOptions());
        EXPECT_EQ(run.result, -128);
        EXPECT_EQ(documentDigest(host.document()), before);
        ASSERT_TRUE(run.recorded);
        EXPECT_EQ(itemOf(*run.recorded, "iSt0", 0), 140);
        EXPECT_EQ(itemOf(*run.recorded, "iOp0", 0), -1);  // the window's not-replayed marker stays
    }
    dlclose(lib);
    disposeAllHandles();
    unsetenv("LMV_FAKE_UI_LOG");
    unsetenv("LMV_FAKE_UI_ANSWER");
}

TEST_F(PluginRun, WithoutTheUILibraryTheDocumentIsLeftAndTheHostHearsAFailure)
{
    const Output o = host({photo("rocket.jpg"), file("out.png")});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.result(), 0);
    EXPECT_FALSE(o.changed());
    EXPECT_NE(o.err.find("lmv-pshost: the filter failed with result"), std::string::npos) << o.err;
    EXPECT_EQ(access(file("out.png").c_str(), F_OK), -1);
    EXPECT_NE(o.err.find("failed to load " + root + "/lib/lumivant/" LMV_UI_LIB_NAME), std::string::npos) << o.err;

    // The about box: nothing to show, nothing fails.
    const Output about = host({"--about"});
    EXPECT_EQ(about.status, 0);
    EXPECT_NE(about.err.find("failed to load"), std::string::npos);
}

TEST_F(PluginRun, TheRealWindowAppliesOrIsLeftWithEscape)
{
    installRealUI();
    const char* captures = getenv("LMV_CAPTURE_DIR");
    const std::string shot = captures ? std::string(captures) + "/plugin-host-window.png" : std::string();
    const Output applied = host({photo("rocket.jpg"), file("out.png")}, "apply",
                                {"LMV_UI_DRIVER=apply", "LMV_UI_DRIVER_CAPTURE=" + shot,
                                 std::string("LD_PRELOAD=") + UI_DRIVER_PATH});
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.result(), 0) << applied.err;
    EXPECT_TRUE(applied.changed());
    expectSameSize(photo("rocket.jpg"), file("out.png"), 8);

    const Output escaped = host({photo("rocket.jpg"), file("left.png")}, "apply",
                                {"LMV_UI_DRIVER=escape", std::string("LD_PRELOAD=") + UI_DRIVER_PATH});
    EXPECT_EQ(escaped.status, 1) << escaped.err;
    EXPECT_EQ(escaped.result(), -128);
    EXPECT_FALSE(escaped.changed());
    EXPECT_EQ(access(file("left.png").c_str(), F_OK), -1);
}

// The real window opens on every run: a run whose window did not appear would end as a silent
// Cancel (-128) with the document left. Five runs in a row, each applying.
TEST_F(PluginRun, TheRealWindowOpensOnEveryRunInARow)
{
    installRealUI();
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        const std::string out = file(("run" + std::to_string(run) + ".png").c_str());
        const Output o = host({photo("coffee.png"), out}, "apply",
                              {"LMV_UI_DRIVER=apply", std::string("LD_PRELOAD=") + UI_DRIVER_PATH});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.result(), 0) << o.err;
        EXPECT_TRUE(o.changed()) << o.err;
        EXPECT_EQ(o.err.find("cannot open"), std::string::npos) << o.err;
    }
}

TEST_F(PluginRun, AboutShowsTheBoxWithTheVersion)
{
    installFakeUI();
    const Output o = host({"--about"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(uiLog(), "DoAbout product=Lumivant Omnis v3 version=" LMV_VERSION_TEXT "\n");
}

TEST_F(PluginRun, UnsupportedModesLeaveTheDocument)
{
    for (const char* mode : {"1", "4", "9"}) {
        SCOPED_TRACE(mode);
        const Output o = host({"--play-info", "0", "--image-mode", mode, photo("rocket.jpg"), file("out.png")});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.result(), 0);
        EXPECT_FALSE(o.changed());
    }
}

// Two runs in one host: the second, started at prepare with no descriptor, finds the show-window
// flag cleared by the first and runs without the window on the defaults.
TEST_F(PluginRun, ARepeatedRunWithoutParametersSkipsTheWindow)
{
    installFakeUI();
    setenv("LMV_FAKE_UI_LOG", (root + "/ui.log").c_str(), 1);
    setenv("LMV_FAKE_UI_ANSWER", "apply", 1);
    void* lib = dlopen((root + "/LumivantOmnisPS.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto entry = reinterpret_cast<PluginEntry>(dlsym(lib, "PluginMain"));
    ASSERT_NE(entry, nullptr);
    {
        Document doc;
        std::string error;
        ASSERT_TRUE(readDocument(photo("rocket.jpg"), doc, error)) << error;
        SimulatedHost host(std::move(doc));
        const std::string before = documentDigest(host.document());
        const RunResult first = host.run(entry, RunOptions());
        EXPECT_EQ(first.result, 0);
        ASSERT_TRUE(first.recorded);
        EXPECT_EQ(itemOf(*first.recorded, "iSt0", 0), 140);
        const std::string once = documentDigest(host.document());
        EXPECT_NE(once, before);

        RunOptions again;
        again.callParameters = false;
        const RunResult second = host.run(entry, again);
        EXPECT_EQ(second.result, 0);
        ASSERT_TRUE(second.recorded);
        EXPECT_EQ(itemOf(*second.recorded, "iSt0", 0), 100);  // the defaults, not the window's
        EXPECT_NE(documentDigest(host.document()), once);
    }
    EXPECT_EQ(uiLog().find("DoUI"), uiLog().rfind("DoUI"));  // one window only
    dlclose(lib);
    disposeAllHandles();
    unsetenv("LMV_FAKE_UI_LOG");
    unsetenv("LMV_FAKE_UI_ANSWER");
}

// A host that hands out the document once and then fails every further request for pixels.
namespace {

PluginEntry g_plugin = nullptr;
pshost::OSErr (*g_hostAdvance)(pshost::FilterRecord*) = nullptr;
int g_advances = 0;

pshost::OSErr advanceOnceThenFail(pshost::FilterRecord* record)
{
    return ++g_advances > 1 ? pshost::OSErr(-108) : g_hostAdvance(record);
}

void entryWithFailingHost(int16_t selector, void* record, intptr_t* data, int16_t* result)
{
    auto* fr = static_cast<pshost::FilterRecord*>(record);
    const bool start = selector == 3 && fr;
    if (start) {
        g_hostAdvance = fr->advanceState;
        fr->advanceState = &advanceOnceThenFail;
        g_advances = 0;
    }
    g_plugin(selector, record, data, result);
    if (start)
        fr->advanceState = g_hostAdvance;
}

}  // namespace

// Without a window, an 8-bit document is loaded before it is corrected and a deep one is corrected
// by a platform object of its own: when the host cannot hand the pixels again, the 8-bit run fails
// in its load (it cannot run), the deep one in its correction (-128); neither touches the document.
TEST_F(PluginRun, AHostThatFailsToHandThePixelsAgainEndsTheWindowlessRun)
{
    void* lib = dlopen((root + "/LumivantOmnisPS.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    g_plugin = reinterpret_cast<PluginEntry>(dlsym(lib, "PluginMain"));
    ASSERT_NE(g_plugin, nullptr);
    struct Case {
        const char* photo;
        int16_t result;
    } cases[] = {{"rocket.jpg", -1}, {"coffee_rgb16.tif", -128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo);
        Document doc;
        std::string error;
        ASSERT_TRUE(readDocument(photo(c.photo), doc, error)) << error;
        SimulatedHost host(std::move(doc));
        const std::string before = documentDigest(host.document());
        RunOptions windowless;
        windowless.playInfo = pshost::playDontDisplay;
        const RunResult run = host.run(&entryWithFailingHost, windowless);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(g_advances, 2) << "one more request, then the run ends";
        EXPECT_EQ(documentDigest(host.document()), before);

        // The same host, serving again: the next run starts afresh and corrects.
        EXPECT_EQ(host.run(g_plugin, windowless).result, 0);
        EXPECT_NE(documentDigest(host.document()), before);
    }
    dlclose(lib);
    disposeAllHandles();
}

// A start whose correction fails ends the run there (the host calls no finish); the next run
// starts afresh and corrects.
TEST_F(PluginRun, ARunAfterAFailedCorrectionStartsAfresh)
{
    void* lib = dlopen((root + "/LumivantOmnisPS.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto entry = reinterpret_cast<PluginEntry>(dlsym(lib, "PluginMain"));
    ASSERT_NE(entry, nullptr);
    {
        Document doc;
        std::string error;
        ASSERT_TRUE(readDocument(photo("rocket.jpg"), doc, error)) << error;
        SimulatedHost host(std::move(doc));
        const std::string before = documentDigest(host.document());
        // 32-bit samples are accepted by the plug-in and refused by the platform layer.
        host.record().depth = 32;
        RunOptions deep;
        deep.imageMode = pshost::modeRGB96;
        deep.playInfo = pshost::playDontDisplay;
        const RunResult failed = host.run(entry, deep);
        EXPECT_EQ(failed.result, -128);
        EXPECT_EQ(documentDigest(host.document()), before);

        host.record().depth = 8;
        RunOptions plain;
        plain.playInfo = pshost::playDontDisplay;
        const RunResult second = host.run(entry, plain);
        EXPECT_EQ(second.result, 0);
        EXPECT_NE(documentDigest(host.document()), before);
    }
    dlclose(lib);
    disposeAllHandles();
}
