// A tile converted to its step's pixel format: 16-bit samples become floats of the white point
// (the step's own, or else the nearest earlier step's that sets one; 65535 when none does), and
// floats go back to 16 bits by the same white.
#include "PipeTestFilters.h"

#include "Asset/VersionAsset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace pipetest;

namespace {

// A step of a chosen white point and pixel format, under a name of its own.
class FormatStep : public TestFilter
{
public:
    FormatStep(const QString& name, int white, int format) : m_name(name), m_white(white), m_format(format) {}
    QString name() const override { return m_name; }
    int whitePoint(const ProcessingSettings&, const PipeSettings&) override { return m_white; }
    int pixelFormat() override { return m_format; }
    void run(const ProcessingSettings&, const PipeSettings&, StackTile&) override {}

private:
    QString m_name;
    int m_white;
    int m_format;
};

const int kFloat = 2;

size_t offsetOf(const BImage* img, int x, int c)
{
    const size_t plane = img->planar ? size_t(c) * img->planeBytes : size_t(c) * img->bytesPerChannel;
    return plane + size_t(x) * img->nextPixel * img->bytesPerChannel;
}

uint16_t sampleOf(int x, int y, int c) { return uint16_t(100 + x * 53 + y * 211 + c * 1709); }

struct PixelFormatTest : ::testing::Test
{
    int savedW = TileSize::s_width, savedH = TileSize::s_height;
    void SetUp() override
    {
        ensurePipeEnvironment(8);
        TileSize::s_width = TileSize::s_height = 256;
    }
    void TearDown() override
    {
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
    }

    // A stack of the source and one step for each white point given (the last of float format).
    AssetPtr<TileStack> stackOf(const std::vector<int>& whites, int& lastStep)
    {
        auto* pipe = newKeptPipe();
        pipe->addFilter(new SourceFilter(QSize(40, 30)), ImagePipeline::Last);
        FormatStep* last = nullptr;
        for (size_t i = 0; i < whites.size(); ++i) {
            last = new FormatStep(QStringLiteral("Step%1").arg(QString::number(i)), whites[i],
                                  i + 1 == whites.size() ? kFloat : 1);
            pipe->addFilter(last, ImagePipeline::Last);
        }
        pipe->numberSteps();
        lastStep = last->step();
        return AssetPtr<TileStack>(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
    }
};

TEST_F(PixelFormatTest, SixteenBitSamplesBecomeFloatsOfTheNearestWhitePointAtOrBeforeTheStep)
{
    const struct
    {
        const char* what;
        std::vector<int> whites; // of the steps after the source; the last is the float step
        float scale;
    } cases[] = {
        {"the step's own white", {16383, 4095, 1000}, 1000.0f},
        {"the nearest earlier white", {16383, 4095, 0}, 4095.0f},
        {"passing over steps without one", {4095, 0, 0, 0}, 4095.0f},
        {"the white right before", {0, 16383, 0}, 16383.0f},
        {"no step sets one", {0, 0, 0}, 65535.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int step = -1;
        AssetPtr<TileStack> s = stackOf(c.whites, step);
        AssetPtr<StackTile> tile = s->tileAt(0, 0, step);
        ASSERT_FALSE(tile.isNull());
        tile->ensureImageValid(1, QSize(256, 256), 3, 2, true, s->tilePad());
        BImage* in = tile->image();
        for (int y = 0; y < 4; ++y)
            for (int ch = 0; ch < 3; ++ch)
                for (int x = 0; x < 4; ++x) {
                    const uint16_t v = sampleOf(x, y, ch);
                    std::memcpy(in->row8(y) + offsetOf(in, x, ch), &v, 2);
                }
        tile->checkPixelFormat();
        BImage* out = tile->image();
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->bytesPerChannel, 4);
        for (int y = 0; y < 4; ++y)
            for (int ch = 0; ch < 3; ++ch)
                for (int x = 0; x < 4; ++x) {
                    float f = 0;
                    std::memcpy(&f, out->row8(y) + offsetOf(out, x, ch), 4);
                    EXPECT_FLOAT_EQ(f, float(sampleOf(x, y, ch)) / c.scale) << x << "," << y << "," << ch;
                }
    }
}

TEST_F(PixelFormatTest, FloatsGoBackToSixteenBitsByTheSameWhitePointRoundedAndClamped)
{
    // The float step first, then a 16-bit step without a white of its own: the earlier white scales.
    const struct
    {
        int white;
        uint16_t want[5];
    } cases[] = {
        {4095, {2048, 0, 4095, 8190, 0}},
        {0, {32768, 0, 65535, 65535, 7}}, // no white: 65535, clamped above
    };
    const float values[] = {0.5f, -0.25f, 1.0f, 2.0f, 0.0001f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.white);
        auto* pipe = newKeptPipe();
        pipe->addFilter(new SourceFilter(QSize(40, 30)), ImagePipeline::Last);
        pipe->addFilter(new FormatStep(QStringLiteral("Float"), c.white, kFloat), ImagePipeline::Last);
        auto* back = new FormatStep(QStringLiteral("Back"), 0, 1);
        pipe->addFilter(back, ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
        AssetPtr<StackTile> tile = s->tileAt(0, 0, back->step());
        ASSERT_FALSE(tile.isNull());
        tile->ensureImageValid(1, QSize(256, 256), 3, 4, true, s->tilePad());
        BImage* in = tile->image();
        for (int x = 0; x < 5; ++x)
            std::memcpy(in->row8(0) + offsetOf(in, x, 1), &values[x], 4);
        tile->checkPixelFormat();
        BImage* out = tile->image();
        ASSERT_EQ(out->bytesPerChannel, 2);
        for (int x = 0; x < 5; ++x) {
            uint16_t v = 0;
            std::memcpy(&v, out->row8(0) + offsetOf(out, x, 1), 2);
            EXPECT_EQ(v, c.want[x]) << values[x];
        }
    }
}

} // namespace
