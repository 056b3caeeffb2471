// A camera raw whose memory runs out part way through its load (the developed picture copied out
// of the raw library's delivery, the upright picture, the preview) fails to load, with a reason, or
// is loaded whole; it is never reported loaded without its picture. This program replaces the
// global allocator so that the picture-sized requests can be refused one at a time.
#include "PlatformObjectFixture.h"

#include "LMVPlatformObject.h"
#include "LMVRawEngine.h"
#include "fakeraw/FakeDorrin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <thread>

#include "RefusedPictureAllocation.h"
#include "ShownPicture.h"

using namespace fixture;
using namespace refusal;

TEST(RawLoadMemory, ARefusedPictureBufferFailsTheRawLoadOrItIsLoadedWhole)
{
    void* self = dlopen(FAKE_DORRIN_PATH, RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(self, nullptr);
    auto* config = static_cast<FakeDorrinConfig*>(dlsym(self, FAKE_DORRIN_CONFIG));
    auto reset = reinterpret_cast<FakeDorrinResetFn>(dlsym(self, FAKE_DORRIN_RESET));
    ASSERT_TRUE(config && reset);
    const std::wstring support = L"/support", cache = L"/cache";
    LMVLIBHANDLE raw = LmvPlatformRawInit(FAKE_DORRIN_PATH, reinterpret_cast<const uint16_t*>(support.c_str()),
                                          reinterpret_cast<const uint16_t*>(cache.c_str()), nullptr);
    ASSERT_NE(raw, nullptr);
    reset();
    // Not a picture: the stand-in develops its gradient at this size, well above the requests refused.
    config->exifCount = 3;
    config->width = config->finalWidth = 320;
    config->height = config->finalHeight = 240;

    LibraryFolder libs;
    QTemporaryDir dir;
    const std::string path = dir.filePath("shot.raw").toStdString();
    writeText(path, "not a picture");
    auto load = [&](LMVPlatformImpl* p) {
        float scaling = 0;
        return p->LoadImageFromPath(path.c_str(), nullptr, 160, &scaling, raw, nullptr, nullptr);
    };
    caller = std::this_thread::get_id();
    {
        Owned p{create(libs.path())};
        ASSERT_EQ(load(p.p), LMVSTATUS_OK) << p->lastFailure();
        const Picture reference = shownOf(p.p);
        ASSERT_EQ(reference.width, 160);
        ASSERT_EQ(reference.height, 120);

        const int refused = refusingEachRequest(100, [&] { return load(p.p); }, [&](long n, int rc) {
            SCOPED_TRACE(n);
            expectLoadedWholeOrNothingShown(p.p, rc, reference);
            if (rc == LMVSTATUS_OK) {
                LMVImageTransfer full{};
                EXPECT_EQ(p->GetImage(&full, true, true), LMVSTATUS_OK) << "a loaded raw has its full picture";
            }
        });
        EXPECT_GE(refused, 2) << "the developed picture and the preview";
    }
    LmvPlatformRawTerminate(raw);
    reset();
    dlclose(self);
}
