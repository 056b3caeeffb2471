// A correction one of whose host buffers is refused gives every host buffer it did get back, on
// whichever way it leaves (failed, or done without the one refused): a host lends its buffers from
// a budget of its own, and one kept would be lost to it until the plug-in is unloaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Apply.h"
#include "Apply16.h"
#include "Calculate.h"
#include "Core.h"
#include "VibDrCVX.h"
#include "apply_test_support.h"
#include "calc_test_photo.h"

namespace {

using calctest::Rgb8;

// Host buffers that refuse one request (or every one from it on) and count what is still out.
struct Host : applytest::HostBlocks {
    // The counter and refusal point are static because the host takes plain function pointers with
    // no object behind them. Requests are numbered from zero since the last reset of asked, and a
    // negative refuseAt refuses none.
    static long asked, refuseAt;
    static bool onlyOne;
    static int16_t Allocate(int32_t size, int64_t* id)
    {
        // The number is taken before the decision, so refused requests count too. With refuseAt 2,
        // onlyOne refuses request 2 and grants 3 and 4; without it 2, 3, 4 and all later ones are
        // refused.
        const long n = asked++;
        if (refuseAt >= 0 && (onlyOne ? n == refuseAt : n >= refuseAt))
            return -108;
        *id = next++;
        // Indexing creates the map entry, even for a size of zero, and the test counts these
        // entries to find buffers still out. A refused request returns earlier and adds none.
        blocks()[*id].resize(size_t(size));
        return 0;
    }
};
long Host::asked = 0, Host::refuseAt = -1;
bool Host::onlyOne = false;

using applytest::analyse;
using applytest::Record;

struct Settings {
    const char* name;
    int tint, percentile, contrast, sharpen, biasMode, skin, dcf;
    bool progress;
};

// Corrects bytes in place, so a caller needs fresh samples for each run. Settings not in the table
// are fixed here, alike for both depths.
int correct(bool sixteen, std::vector<uint8_t>& bytes, const Rgb8& img, LVIMAGEPARAM* p, const Settings& s)
{
    auto never = [](int, int, void*) { return 0; };
    int strength = 60;
    if (!sixteen) {
        LumivantImageTransfer v{0, img.width, img.height, img.width * 3, 3, &bytes[0], &bytes[1], &bytes[2]};
        return ApplyImageUnifiedParam8(&v, nullptr, p, 0, 0, 1.0f, 1, s.tint, 3, 1.0f, 1, s.percentile, 12, 0, 2, 100,
                                       &strength, s.contrast, 0.87f, s.sharpen, 1.0f, s.skin, 0, 1.0f, s.dcf, 0, 1.0f,
                                       0, 1.0f, 18, s.biasMode, 1.0f, 50, 0, 1, 2, s.progress ? +never : nullptr,
                                       nullptr);
    }
    // Strides and plane offsets are in bytes: at width 10 a row is 60 bytes here against 30 in
    // 8-bit, and the second channel starts at byte 2, not 1.
    LumivantImageTransfer v{1, img.width, img.height, img.width * 6, 6, &bytes[0], &bytes[2], &bytes[4]};
    return ApplyImageUnifiedParam16(&v, nullptr, p, 0, 0, 1.0f, 1, s.tint, 3, 1.0f, 1, s.percentile, 12, 0, 2, 100,
                                    &strength, s.contrast, 0.87f, s.sharpen, 1.0f, s.skin, 0, 1.0f, s.dcf, 0, 1.0f, 0,
                                    1.0f, 18, s.biasMode, 1.0f, 50, 0, 1, s.progress ? +never : nullptr, nullptr);
}

std::vector<uint8_t> samples(bool sixteen, const Rgb8& img)
{
    if (!sixteen)
        return img.rgb;
    std::vector<uint8_t> out(img.rgb.size() * 2);
    for (size_t i = 0; i < img.rgb.size(); ++i) {
        // Multiplying by 257 maps 0..255 onto the full 0..65535: 128 becomes 32896, or 0x8080.
        // Both bytes equal the source value.
        const int v = img.rgb[i] * 257;
        out[2 * i] = uint8_t(v & 0xFF);
        out[2 * i + 1] = uint8_t(v >> 8);
    }
    return out;
}

TEST(ApplyRefusedHostBuffers, EveryHostBufferGotIsGivenBackOnEveryWayOut)
{
    const Rgb8 photo = calctest::photo("chelsea.png");
    ASSERT_GT(photo.width, 0);
    Record p = analyse(photo);
    ASSERT_TRUE(p);
    LmvBufferProcs procs{Host::Allocate, Host::Lock, Host::Unlock, Host::Free};
    LmvFilterRecord host{&procs};
    SetFilterRecord(&host);
    // Declared after procs and host, so it is destroyed before them and the global record never
    // points at a dead local, even when an ASSERT returns early.
    struct Restore {
        ~Restore()
        {
            Host::refuseAt = -1;
            SetFilterRecord(nullptr);
        }
    } restore;
    const Settings table[] = {
        {"strip by strip", 0, 0, 1, 1, 3, 1, 1, false},
        {"tinted, percentile, skin", 1, 2, 1, 1, 2, 1, 0, false},
        {"bias mode one, whole plane", 1, 2, 1, 0, 1, 0, 1, true},
        {"no contrast", 1, 2, 0, 0, 3, 1, 1, false},
    };
    for (bool sixteen : {false, true})
        for (const Settings& s : table)
            for (bool onlyOne : {true, false}) {
                SCOPED_TRACE(testing::Message() << (sixteen ? "16-bit, " : "8-bit, ") << s.name
                                                << (onlyOne ? ", one refused" : ", all from one on refused"));
                // Taken afresh for each case, so that only buffers left by this case's runs show
                // as a difference.
                const size_t held = Host::blocks().size();  // the record's own, if any
                Host::refuseAt = -1;
                Host::asked = 0;
                std::vector<uint8_t> whole = samples(sixteen, photo);
                ASSERT_EQ(correct(sixteen, whole, photo, p.get(), s), 1);
                // The unrefused run sets the range: if it asked 4 times, k runs 0 to 3 and each
                // request is refused in turn.
                const long requests = Host::asked;
                ASSERT_GT(requests, 0) << "no host buffer asked for";
                EXPECT_EQ(Host::blocks().size(), held);
                for (long k = 0; k < requests; ++k) {
                    Host::asked = 0;
                    Host::refuseAt = k;
                    Host::onlyOne = onlyOne;
                    std::vector<uint8_t> bytes = samples(sixteen, photo);
                    const int status = correct(sixteen, bytes, photo, p.get(), s);
                    Host::refuseAt = -1;
                    EXPECT_EQ(Host::blocks().size(), held) << "request " << k << " refused, status " << status;
                    // Success despite a refusal must give exactly the unrefused result; any other
                    // status must be 0.
                    if (status == 1)
                        EXPECT_EQ(bytes, whole) << "request " << k << " refused";
                    else
                        EXPECT_EQ(status, 0) << "request " << k << " refused";
                }
            }
}

}  // namespace
