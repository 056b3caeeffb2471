// The output profile's conversion a save prepares on a work thread is waited for before the save
// returns: nothing of the save still runs after it (the preparation reads the save's own state).
#include <gtest/gtest.h>

#include "BitmapUtils.h"
#include "ImageIO.h"
#include "LMVPlatformImpl.h"
#include "ParametersLVStack.h"
#include "SaveSettings.h"

#include <QDir>
#include <QTemporaryDir>

#include <lcms2.h>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::atomic<bool> g_hold{false};          // set by the test for the one save it watches
std::atomic<bool> g_saveReturned{false};
std::atomic<int> g_asideMade{0}, g_asideRunning{0};
std::mutex g_destinationLock;
std::string g_destination;
const pid_t g_main = getpid();

pid_t threadId() { return pid_t(syscall(SYS_gettid)); }

// The test's thread is blocked (in the save's wait for its work threads, once its file is written).
bool mainThreadBlocked()
{
    std::ifstream stat("/proc/self/task/" + std::to_string(g_main) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}

bool destinationWritten()
{
    std::lock_guard<std::mutex> guard(g_destinationLock);
    return !g_destination.empty() && access(g_destination.c_str(), F_OK) == 0;
}

}  // namespace

// A transform made on a work thread during the watched save is held until the save's file is in
// place and the save is waiting for it, or until the save has returned without waiting.
extern "C" cmsHTRANSFORM cmsCreateTransform(cmsHPROFILE in, cmsUInt32Number inFormat, cmsHPROFILE out,
                                            cmsUInt32Number outFormat, cmsUInt32Number intent, cmsUInt32Number flags)
{
    using Make = cmsHTRANSFORM (*)(cmsHPROFILE, cmsUInt32Number, cmsHPROFILE, cmsUInt32Number, cmsUInt32Number,
                                   cmsUInt32Number);
    static const Make lcms = reinterpret_cast<Make>(dlsym(RTLD_NEXT, "cmsCreateTransform"));
    if (!g_hold || threadId() == g_main)
        return lcms(in, inFormat, out, outFormat, intent, flags);
    ++g_asideMade;
    ++g_asideRunning;
    while (!g_saveReturned && !(destinationWritten() && mainThreadBlocked()))
        std::this_thread::yield();
    cmsHTRANSFORM t = lcms(in, inFormat, out, outFormat, intent, flags);
    --g_asideRunning;
    return t;
}

namespace io = lmv::imageio;

namespace {

const std::string kStageLib = std::string(LMV_STAGE_DIR) + "/lib/lumivant";
std::string Photo(const char* name) { return std::string(LMV_TESTDATA_DIR) + "/photos/" + name; }

TEST(PreparedOutputSpace, TheSaveReturnsOnlyOnceItsPreparedConversionHasEnded)
{
    QTemporaryDir home, dir;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("HOME", home.path().toUtf8());
    auto* platform =
        static_cast<LMVPlatformImpl*>(LmvPlatformCreate("test", kStageLib.c_str(), nullptr, nullptr, false, false));
    ASSERT_NE(platform, nullptr);
    LMVParams off;
    std::memset(&off, 0, sizeof off);
    off.lvOpacity = 100;
    ParametersLVStack stack{1};
    stack.layers[0].FromLMVParams(&off);
    stack.masks[0] = LMVMask{};
    stack.skip = false;
    SaveSettings settings;
    settings.setIColorSpace(2);  // Adobe RGB: a conversion the save prepares
    const std::string destination = dir.filePath("adobe.tif").toStdString();
    {
        std::lock_guard<std::mutex> guard(g_destinationLock);
        g_destination = destination;
    }
    g_hold = true;
    const int saved = BitmapUtils::processImageFromPath(Photo("coffee.png"), destination, &stack, nullptr, settings,
                                                        nullptr, false, "Lumivant test", 0, 1, platform, nullptr,
                                                        nullptr, nullptr);
    const int stillRunning = g_asideRunning.load();
    g_saveReturned = true;
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(g_asideMade.load(), 1);  // the preparation was made beside the save
    EXPECT_EQ(stillRunning, 0);
    // Whatever the save left running ends before the test does.
    while (g_asideRunning.load() != 0)
        std::this_thread::yield();
    g_hold = false;
    io::Image out;
    io::SourceInfo info;
    std::string error;
    EXPECT_TRUE(io::readImage(destination, out, info, error)) << error;
    EXPECT_FALSE(info.iccProfile.empty());
    platform->Release();
}

}  // namespace
