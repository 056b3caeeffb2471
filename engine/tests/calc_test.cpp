// The statistics pass: record lifecycle, descriptors, verdicts, rejections, restored samples,
// band independence, and the tint verdicts on photographs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "Calculate.h"
#include "SimpleThread.h"
#include "calc_test_photo.h"

namespace {

using calctest::Blob8;
using calctest::Rgb8;

// The engine allocates the record, so it is released through FreeImageParam and not with delete. A
// unique_ptr skips its deleter when it is null, so a rejected picture needs no special care.
struct RecordDeleter {
    void operator()(LVIMAGEPARAM* p) const { FreeImageParam(p); }
};
using Record = std::unique_ptr<LVIMAGEPARAM, RecordDeleter>;

// Runs the pass; a code (1, 2, 3) comes back in `code` and the record is then null.
Record analyse(Blob8& b, int options, int tint, int threads, intptr_t* code = nullptr)
{
    // The pass returns either a small code or the address of a record in the same pointer, so the
    // value is tested as an integer before it is used as an address.
    void* r = CalcImageBlobParam(&b.blob, options, tint, nullptr, nullptr, threads);
    const intptr_t value = reinterpret_cast<intptr_t>(r);
    // Here -1 means that a record came back, which keeps that case apart from the codes.
    if (code)
        *code = value >= 0 && value <= 3 ? value : -1;
    if (value >= 0 && value <= 3)
        return Record();
    return Record(static_cast<LVIMAGEPARAM*>(r));
}

// Red rises along x, green along y and blue along the diagonal. The lowest sample is the red 20 of
// the first column, since green starts at 30 and blue at 25; the size test expects it as the
// static white.
Blob8 gradient(int w, int h)
{
    Blob8 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.set(x, y, 20 + (x * 200) / w, 30 + (y * 180) / h, 25 + ((x + y) * 150) / (w + h));
    return b;
}

// A photograph without any cast but with real texture: all three samples of a pixel become its
// luma. The weights add up to 1000, so white stays 255.
Rgb8 greyPhoto(const char* name)
{
    Rgb8 img = calctest::photo(name);
    for (size_t i = 0; i + 2 < img.rgb.size(); i += 3) {
        const uint8_t l = (uint8_t)((img.rgb[i] * 299 + img.rgb[i + 1] * 587 + img.rgb[i + 2] * 114) / 1000);
        img.rgb[i] = img.rgb[i + 1] = img.rgb[i + 2] = l;
    }
    return img;
}

TEST(StatisticsPass, SixteenBitBlobGetsTheInitialRecordOnly)
{
    // Every sample is equal. An 8-bit picture like that is rejected with code 2, so getting a
    // record here shows that the samples were not judged.
    std::vector<uint16_t> data(64 * 64 * 3, 1000);
    LUMIVANTIMAGEBLOB blob{data.data(), 1, 64, 64, 64 * 6};
    Record p(static_cast<LVIMAGEPARAM*>(CalcImageBlobParam(&blob, 0x80, 1, nullptr, nullptr, 4)));
    ASSERT_TRUE(p);
    EXPECT_EQ(-1.0f, p->fAutoSharpness);
    EXPECT_EQ(0, p->iWidth);
    EXPECT_EQ(0, p->bContrastMapReady);
    EXPECT_EQ(nullptr, p->pContrastMap);
    EXPECT_EQ(0.0, p->dBrightShare);
    EXPECT_EQ(0.0, p->dPeakShare);
    EXPECT_EQ(0.0f, p->fTintGain[0][0]);
}

TEST(StatisticsPass, SizeAndInitialFields)
{
    // The width of 99 is chosen so that the aligned width, 100, differs from it.
    Blob8 b = gradient(99, 50);
    Record p = analyse(b, 0, 1, 4);
    ASSERT_TRUE(p);
    EXPECT_EQ(99, p->iWidth);
    EXPECT_EQ(50, p->iHeight);
    EXPECT_EQ(100, p->iWidthAligned);
    EXPECT_EQ(-1.0f, p->fAutoSharpness);
    EXPECT_EQ(nullptr, p->pFAEFaces);
    EXPECT_EQ(20, p->iStaticWhite);
}

TEST(StatisticsPass, ColourDescriptorsOfKnownPixels)
{
    // Half the pixels (200, 50, 100): m 100, d 100, s 127, c 1, h 0, L 3, bin 31. Half (0, 0, 0): bin 1.
    Blob8 b(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (y < 8)
                b.set(x, y, 200, 50, 100);
    Record p = analyse(b, 0x80, 1, 2);
    ASSERT_TRUE(p);
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(i == 1 || i == 31 ? 0.5 : 0.0, p->dColourHistogram[i]) << i;
    // 128 of the 256 pixels have saturation 127 and the black ones add nothing, so the mean on a
    // scale of 0 to 1 is about 0.249.
    EXPECT_DOUBLE_EQ(127.0 * 128 / (256 * 255.0), p->dMeanSaturation);
    EXPECT_DOUBLE_EQ(0.5, p->dBrightShare);  // brightest sample above 51 in half the pixels
    // Brightness bins: 128 pixels at level 0 (bin 0), 128 at 200 (bin 40): the five fullest hold all.
    EXPECT_DOUBLE_EQ(100.0, p->dPeakShare);
}

TEST(StatisticsPass, DescriptorsOnlyWhenAsked)
{
    // The same picture runs twice, and only the option 0x80 differs. Without it the descriptors
    // keep the zeros of the initial record.
    Blob8 b = gradient(64, 64);
    Record p = analyse(b, 0, 1, 1);
    ASSERT_TRUE(p);
    EXPECT_EQ(0.0, p->dBrightShare);
    EXPECT_EQ(0.0, p->dMeanSaturation);
    Record q = analyse(b, 0x80, 1, 1);
    ASSERT_TRUE(q);
    EXPECT_GT(q->dBrightShare, 0.0);
    EXPECT_GT(q->dMeanSaturation, 0.0);
}

TEST(StatisticsPass, BrightestSamplesAbove250FillNoBrightnessBin)
{
    Blob8 b(32, 32);
    // The brightest sample is always red, from 250 to 255, since green stays at 240 and blue ends
    // at 131. The value 250 itself must therefore already fall outside the bins.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            b.set(x, y, 250 + (x % 6), 240, 100 + y);
    Record p = analyse(b, 0x80, 1, 1);
    ASSERT_TRUE(p);
    EXPECT_EQ(0.0, p->dPeakShare);
    EXPECT_DOUBLE_EQ(1.0, p->dBrightShare);
}

TEST(StatisticsPass, RejectionsAndTheirCodes)
{
    // A flat picture is rejected whatever the options, while a narrow one is rejected only with
    // option 0x01. Without that option it gets a record whose bNarrowHistogram is set.
    struct Case {
        const char* what;
        int options;
        bool narrow;  // fewer than 9 well-filled brightest levels
        bool flat;
        intptr_t code;
    };
    const Case cases[] = {
        {"flat, no options", 0, true, true, 2},
        {"flat, narrow option", 0x01, true, true, 2},
        {"narrow, narrow option", 0x01, true, false, 2},
        {"narrow, no options", 0, true, false, -1},
        {"wide, narrow option", 0x01, false, false, -1},
    };
    for (const Case& c : cases) {
        Blob8 b(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Flat is the single level 90, narrow the four levels 90 to 93, and wide covers
                // the 200 levels from 10 to 209. All pixels are grey, so v is also the brightest
                // sample.
                const int v = c.flat ? 90 : (c.narrow ? 90 + (x % 4) : 10 + (x * 3 + y) % 200);
                b.set(x, y, v, v, v);
            }
        const std::vector<uint8_t> before = b.data;
        intptr_t code = 0;
        Record p = analyse(b, c.options, 1, 4, &code);
        EXPECT_EQ(c.code, code) << c.what;
        if (p) {
            EXPECT_EQ(c.narrow, p->bNarrowHistogram) << c.what;
        }
        // Checked for rejected pictures as well: a pass that ends early still has to leave the
        // samples as it found them.
        EXPECT_EQ(before, b.data) << c.what << ": samples not restored";
    }
}

TEST(StatisticsPass, NoTintAnalysisMeansUnitGains)
{
    Blob8 b(calctest::photo("coffee.png"));
    Record p = analyse(b, 0, 0, 4);
    ASSERT_TRUE(p);
    // The gains must be exactly 1, which leaves a sample unchanged, and not the 0 that the initial
    // record holds.
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(0, p->bTintFound[m]);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(1.0f, p->fTintGain[m][c]);
    }
}

// The static-white workers shift every sample of a band's rows and nothing else, packed pixels
// (one run per row) as well as other layouts, wrapping as the sample type does.
template <typename Sample>
void checkStaticWhiteShift(void* (*down)(void*), void* (*up)(void*), int top)
{
    const struct {
        const char* what;
        int samplesPerPixel;
        int order[3];  // offsets of red, green, blue in a pixel
    } layouts[] = {{"packed, blue first", 3, {2, 1, 0}}, {"packed, red first", 3, {0, 1, 2}}, {"four samples", 4, {2, 1, 0}}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.what);
        // The stride counts samples here, not bytes. Seven spare samples end each row and one more
        // row follows the band, so a worker that writes too far changes a value that is checked.
        const int width = 37, rows = 5, stride = width * l.samplesPerPixel + 7;
        std::vector<Sample> data(size_t(stride) * (rows + 1));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = Sample((i * 7919) % size_t(top + 1));
        const std::vector<Sample> before = data;
        int result = -1;
        // The result starts at -1, so the 0 expected below can only come from the worker. The
        // three pointers aim at the first red, green and blue sample, and 30 is the static white
        // to take off.
        StaticWhiteBand<Sample> b{data.data() + l.order[0], data.data() + l.order[1], data.data() + l.order[2], 30,
                                  l.samplesPerPixel, stride, rows, width, &result};
        down(&b);
        EXPECT_EQ(0, result);
        for (size_t i = 0; i < data.size(); ++i) {
            const size_t y = i / size_t(stride), x = i % size_t(stride);
            // Only samples inside the band's rows and width may change, and with four samples per
            // pixel the fourth must stay as it was.
            const bool sample = y < size_t(rows) && x < size_t(width * l.samplesPerPixel) &&
                                (l.samplesPerPixel == 3 || x % 4 != 3);
            // The cast wraps as the worker must: an 8-bit sample of 10 becomes 236.
            const Sample expected = sample ? Sample(before[i] - 30) : before[i];
            ASSERT_EQ(expected, data[i]) << "row " << y << " sample " << x;
        }
        // Adding 30 wraps back in the same way, so even the samples below 30 return to their old
        // values.
        up(&b);
        EXPECT_EQ(before, data);
    }
}

TEST(StatisticsPass, StaticWhiteWorkersShiftEverySampleOfTheirRowsAlone)
{
    checkStaticWhiteShift<uint8_t>(CalcSubtractStaticWhite8, CalcAddStaticWhite8, 255);
    checkStaticWhiteShift<uint16_t>(CalcSubtractStaticWhite16, CalcAddStaticWhite16, 65535);
}

TEST(StatisticsPass, SamplesAreRestored)
{
    Blob8 b(calctest::photo("coffee.png"), 1.0f, 0.9f, 0.8f);
    for (uint8_t& v : b.data)
        v = v < 12 ? 12 : v;  // a static white of 12 to take off and put back
    const std::vector<uint8_t> before = b.data;
    Record p = analyse(b, 0x80, 1, 4);
    ASSERT_TRUE(p);
    EXPECT_EQ(12, p->iStaticWhite);
    EXPECT_EQ(before, b.data);
}

TEST(StatisticsPass, OneAndFourThreadsAgree)
{
    Blob8 b(calctest::photo("chelsea.png"));
    Record one = analyse(b, 0x80, 1, 1);
    Record four = analyse(b, 0x80, 1, 4);
    ASSERT_TRUE(one && four);
    // Every field but the float-summed saturation (and its pointer fields, both null) is identical.
    LVIMAGEPARAM a = *one, c = *four;
    EXPECT_NEAR(a.dMeanSaturation, c.dMeanSaturation, 1e-6);
    // The saturation depends on how the rows were split into bands, so it is compared with a
    // tolerance and then cleared in both copies, or the byte comparison below would fail on it.
    a.dMeanSaturation = c.dMeanSaturation = 0.0;
    // The cached local-contrast maps are equal sample for sample; only their addresses differ.
    ASSERT_TRUE(a.pContrastMap && c.pContrastMap);
    EXPECT_EQ(0, memcmp(a.pContrastMap, c.pContrastMap, sizeof(int16_t) * a.iWidthAligned * a.iHeight));
    // Only the local copies lose their pointers. The records still hold theirs, so FreeImageParam
    // gets them unchanged.
    a.pContrastMap = c.pContrastMap = nullptr;
    // Compares the records byte for byte. A new field that holds an address has to be cleared
    // first, as pContrastMap is.
    EXPECT_EQ(0, memcmp(&a, &c, sizeof a));
}

// A neutral photograph (a grey copy of a real one), that photograph with a strong warm cast, a
// very dark version, and a colour photograph.
TEST(StatisticsPass, TintVerdictsOnPhotographs)
{
    const Rgb8 neutral = greyPhoto("chelsea.png");
    // Each case multiplies the red, green and blue of its picture by kr, kg and kb, and found
    // lists the expected verdict of each of the four modes.
    struct Case {
        const char* what;
        Rgb8 image;
        float kr, kg, kb;
        int found[4];
    };
    const Case cases[] = {
        {"neutral photograph", neutral, 1.0f, 1.0f, 1.0f, {0, 0, 0, 0}},
        {"warm cast", neutral, 1.0f, 0.85f, 0.7f, {1, 1, 0, 1}},  // mode 2 takes its warm-image exit
        {"very dark", calctest::photo("chelsea.png"), 0.1f, 0.1f, 0.1f, {0, 0, 0, 0}},
        {"grey photograph", calctest::photo("camera.png"), 1.0f, 1.0f, 1.0f, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The verdicts must not depend on the number of threads, so each case runs with one and
        // with four on a freshly built picture.
        for (int threads : {1, 4}) {
            Blob8 b(c.image, c.kr, c.kg, c.kb);
            Record p = analyse(b, 0x80, 1, threads);
            ASSERT_TRUE(p) << c.what;
            for (int m = 0; m < 4; ++m) {
                EXPECT_EQ(c.found[m], p->bTintFound[m]) << c.what << ", mode " << m;
                // A mode that finds no tint must report gains of exactly 1, so applying them
                // changes nothing.
                if (!c.found[m]) {
                    for (int k = 0; k < 3; ++k)
                        EXPECT_EQ(1.0f, p->fTintGain[m][k]) << c.what << ", mode " << m;
                }
            }
        }
    }
}

TEST(StatisticsPass, WarmCastGainsPointBackToNeutral)
{
    Blob8 b(greyPhoto("chelsea.png"), 1.0f, 0.85f, 0.7f);
    Record p = analyse(b, 0x80, 1, 4);
    ASSERT_TRUE(p);
    // Red is the reference and keeps a gain of 1; green and blue must come out near the inverse of
    // the factors that made the cast, about 1.176 and 1.429. Mode 2 finds no tint on this picture,
    // so it is left out.
    for (int m : {0, 1, 3}) {
        EXPECT_EQ(1.0f, p->fTintGain[m][0]);
        EXPECT_NEAR(1.0f / 0.85f, p->fTintGain[m][1], 0.05f) << m;
        EXPECT_NEAR(1.0f / 0.7f, p->fTintGain[m][2], 0.08f) << m;
    }
    // The deep analysis measured each corrected variant on its own.
    EXPECT_NE(0, memcmp(p->iPercentileLevel[0], p->iPercentileLevel[1], sizeof p->iPercentileLevel[0]));
    // Modes 0 and 3 are expected to agree in every level, while mode 1 must differ from mode 0.
    EXPECT_EQ(0, memcmp(p->iPercentileLevel[0], p->iPercentileLevel[3], sizeof p->iPercentileLevel[0]));
}

TEST(StatisticsPass, SixteenBitPassOfTheSameImage)
{
    Rgb8 img = greyPhoto("chelsea.png");
    std::vector<uint16_t> data((size_t)img.width * img.height * 3);
    for (size_t i = 0; i < data.size(); i += 3) {
        // The same warm cast as in the 8-bit test, on samples scaled by 256: a grey of 200 becomes
        // 35840 in blue, 43520 in green and 51200 in red, give or take float rounding.
        data[i] = (uint16_t)(img.rgb[i + 2] * 0.7f * 256);  // blue
        data[i + 1] = (uint16_t)(img.rgb[i + 1] * 0.85f * 256);
        data[i + 2] = (uint16_t)(img.rgb[i] * 256);  // red
    }
    const std::vector<uint16_t> before = data;
    LUMIVANTIMAGEBLOB blob{data.data(), 1, img.height, img.width, img.width * 6};
    // This entry point fills a record that the caller owns and returns 1 or 0, unlike
    // CalcImageBlobParam, which returns the record itself.
    auto p = std::make_unique<LVIMAGEPARAM>();
    ASSERT_EQ(1, CalcImageBlobParamOrig16(&blob, p.get(), 4));
    EXPECT_EQ(before, data);
    EXPECT_EQ(img.width, p->iWidth);
    EXPECT_EQ(1, p->bTintFound[0]);
    EXPECT_EQ(1, p->bTintFound[3]);
    // A level above 255 shows that it is measured on the 16-bit scale.
    EXPECT_GT(p->iWhiteLevel[0], 255);

    std::vector<uint16_t> flat(64 * 64 * 3, 5000);
    LUMIVANTIMAGEBLOB flatBlob{flat.data(), 1, 64, 64, 64 * 6};
    auto q = std::make_unique<LVIMAGEPARAM>();
    // A flat picture is refused with 0 here, not with the code 2 of the 8-bit pass.
    EXPECT_EQ(0, CalcImageBlobParamOrig16(&flatBlob, q.get(), 1));
}

TEST(Clock, TickIsWallClockMilliseconds)
{
    const int64_t t = tick();
    // The bound is a count of milliseconds since the Unix epoch; a clock in seconds or one that
    // starts at boot would stay far below it.
    EXPECT_GT(t, 1600000000000LL);
    EXPECT_LE(t, tick());
}

}  // namespace

namespace {

// The done field counts runs and is not a flag, so a band that runs twice is caught as well as one
// that is skipped.
struct Band {
    int index;
    int done;
};

void* markDone(void* record)
{
    static_cast<Band*>(record)->done += 1;
    return nullptr;
}

// Starts no thread for odd bands, as when the system refuses a thread.
int launchEvenOnly(void* (*worker)(void*), void* record, void* thread, bool threaded)
{
    // The refusal is decided before anything is started, so the band has not run when -2 goes back
    // to runBands, which then has to run it itself.
    if (static_cast<Band*>(record)->index % 2)
        return -2;
    return launchWorker(worker, record, thread, threaded);
}

TEST(Bands, ABandWhoseThreadCannotStartRunsOnTheCallingThread)
{
    Band bands[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    // The bands are passed as plain memory with the size of one element, so that size must match
    // the array's type. The counters are read without a lock right afterwards, which relies on
    // runBands returning only when every band is done.
    runBands(markDone, bands, sizeof(Band), 4, true, launchEvenOnly);
    for (const Band& b : bands)
        EXPECT_EQ(1, b.done) << b.index;
    runBands(markDone, bands, sizeof(Band), 4, false, launchEvenOnly);  // inline: nothing is launched
    // The counters carry over from the first run, so one more run of each band makes 2.
    for (const Band& b : bands)
        EXPECT_EQ(2, b.done) << b.index;
}

}  // namespace

namespace {

struct Ran {
    std::thread::id on;
};

void* noteThread(void* record)
{
    static_cast<Ran*>(record)->on = std::this_thread::get_id();
    return nullptr;
}

// A threaded run hands its bands to work threads and the calling thread only waits; unthreaded,
// the caller runs them all.
TEST(Bands, AThreadedRunPutsEveryBandOnAWorkThread)
{
    const std::thread::id caller = std::this_thread::get_id();
    for (bool threaded : {true, false}) {
        SCOPED_TRACE(threaded ? "threaded" : "unthreaded");
        // Declared inside the loop so that each round starts with empty ids; otherwise the second
        // round could pass on ids left by the first.
        Ran bands[4];
        runBands(noteThread, bands, sizeof(Ran), 4, threaded);
        for (const Ran& b : bands) {
            // A default-constructed id belongs to no thread, so finding it here means that the
            // worker was not called for this band.
            ASSERT_NE(std::thread::id(), b.on) << "a band never ran";
            if (threaded)
                EXPECT_NE(caller, b.on);
            else
                EXPECT_EQ(caller, b.on);
        }
    }
}

}  // namespace
