// What filters write into a tile's border and what they read next to the image's edges: a
// mirror of an image narrower than the border, warps that sample the last row, an exposure
// layer over the whole padded tile, and the red-eye mask's column blur at the last row.
#include "FilterTestSupport.h"

#include "CameraReader/CameraReader.h"
#include "Options/OptionIds.h"
#include "Pipe/CMask08.h"
#include "Pipe/ExposureFilter.h"
#include "Pipe/LayerFilter.h"
#include "Pipe/MirrorFilter.h"
#include "Pipe/Pipe.h"
#include "Pipe/SpatialDistortionFilter.h"
#include "Pipe/TileStack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace filtertest;

namespace {
enum Id { WarpOn = 107, WarpA = 197, MirrorOn = 208 };

class FilterBordersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureEnvironment();
        main = addLayer(ps, 0, 0);
    }
    ProcessingSettings ps;
    SettingsLayer* main = nullptr;
};

struct KeptRender
{
    AssetPtr<TileStack> stack;
    Plane3 out{0, 0};
    int error = 0;
};

KeptRender renderKept(PipeFilter* source, PipeFilter* step, int tileSize, ProcessingSettings* ps)
{
    TileSize::s_width = TileSize::s_height = tileSize;
    auto* pipe = pipetest::newKeptPipe();
    pipe->addFilter(source, ImagePipeline::Last);
    pipe->addFilter(step, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<VersionAsset> version(new TestVersion("GenericTiff", ps, nullptr));
    KeptRender r;
    r.stack = AssetPtr<TileStack>(new TileStack(*pipe, nullptr, version, 0, true));
    const QSize size = r.stack->size();
    r.out = Plane3(size.width(), size.height());
    if (!pipetest::renderAll(*r.stack, r.out, &r.error) && r.error == 0)
        r.error = -1;
    return r;
}

uint16_t padded(const AssetPtr<StackTile>& t, int x, int y, int c)
{
    BImage* img = t->image();
    return img->data16[size_t(c) * img->planeWords() + size_t(y + img->padLines) * img->rowWords() +
                       size_t(x + img->padWidth)];
}

// One value inside the image and black in every border sample beyond it, so that a step which
// reads past the image's edge shows it.
class BlackBeyondSource : public pipetest::TestFilter
{
public:
    BlackBeyondSource(QSize size, uint16_t value) : m_size(size), m_value(value) {}
    QString name() const override { return QStringLiteral("BlackBeyondSource"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override { return m_size; }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        tile.ensureImageValid(1, pipe, 3, 2, true);
        BImage* img = tile.image();
        const int b = img->padWidth;
        for (int c = 0; c < 3; ++c)
            for (int y = -b; y < img->height + b; ++y)
                for (int x = -b; x < img->width + b; ++x) {
                    const int X = tile.x() + x, Y = tile.y() + y;
                    const bool inside = X >= 0 && Y >= 0 && X < m_size.width() && Y < m_size.height();
                    img->data16[size_t(c) * img->planeWords() + size_t(y + b) * img->rowWords() + size_t(x + b)] =
                        inside ? m_value : 0;
                }
    }

private:
    QSize m_size;
    uint16_t m_value;
};

TEST_F(FilterBordersTest, MirrorOfAnImageNarrowerThanTheBorderReflectsEveryColumn)
{
    ASSERT_TRUE(main->options->setBool(MirrorOn, 0, true, false));
    for (int w : {1, 2, 3}) {
        SCOPED_TRACE(w);
        const Plane3 src = gradient(w, 20);
        KeptRender r = renderKept(new PlaneSource(src), new MirrorFilter, 256, &ps);
        ASSERT_EQ(r.error, 0);
        const int b = r.stack->tilePad();
        ASSERT_GE(b, w);
        const AssetPtr<StackTile> tile = r.stack->tileAt(0, 0);
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < 20; y += 7)
                for (int k = 0; k < w; ++k) {
                    EXPECT_EQ(r.out.at(k, y, c), src.at(w - 1 - k, y, c));
                    // Both borders reflect the mirrored row about the image's edges.
                    EXPECT_EQ(padded(tile, -1 - k, y, c), r.out.at(k, y, c)) << "left, k " << k;
                    EXPECT_EQ(padded(tile, w + k, y, c), r.out.at(w - 1 - k, y, c)) << "right, k " << k;
                }
    }
}

TEST_F(FilterBordersTest, WarpWithoutAberrationMovesEveryChannelAlike)
{
    // A linear image whose channels differ by a constant: sampled at one position each, they
    // keep that difference wherever the warp moves the pixel.
    const int w = 300, h = 200;
    Plane3 src(w, h);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                src.at(x, y, c) = uint16_t(1000 + x * 40 + y * 25 + c * 3000);
    ASSERT_TRUE(main->options->setBool(WarpOn, 0, true, false));
    ASSERT_TRUE(main->options->setDouble(WarpA, 0, 0.05, false));
    const Render r = renderThrough(src, {new SpatialDistortionFilter}, 256, "GenericTiff", &ps, nullptr);
    ASSERT_EQ(r.error, 0);
    int moved = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (std::abs(int(r.out.at(x, y, 0)) - int(src.at(x, y, 0))) > 100)
                ++moved;
            for (int c = 1; c < 3; ++c)
                ASSERT_NEAR(int(r.out.at(x, y, c)) - int(r.out.at(x, y, 0)), 3000 * c, 1)
                    << x << "," << y << " channel " << c;
        }
    EXPECT_GT(moved, 1000) << "the warp moved too few pixels to tell";
}

TEST_F(FilterBordersTest, WarpSamplesNothingBeyondTheLastRowOrColumn)
{
    // Inside the image every sample is 40000, beyond it black: whatever the warp reads inside
    // the image (the edge repeated where it maps outside) stays 40000.
    const QSize size(300, 200);
    ASSERT_TRUE(main->options->setBool(WarpOn, 0, true, false));
    for (double a : {0.05, -0.05}) {
        SCOPED_TRACE(a);
        ASSERT_TRUE(main->options->setDouble(WarpA, 0, a, false));
        KeptRender r = renderKept(new BlackBeyondSource(size, 40000), new SpatialDistortionFilter, 256, &ps);
        ASSERT_EQ(r.error, 0);
        int wrong = 0;
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    if (r.out.at(x, y, c) != 40000 && wrong++ < 5)
                        ADD_FAILURE() << x << "," << y << " channel " << c << ": " << r.out.at(x, y, c);
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(FilterBordersTest, ExposureLayerChangesEveryPaddedSampleOnce)
{
    // Tile 256 with its border: 264 columns, eight-column blocks with no tail and rows that
    // follow each other without a gap; every sample, the border's too, is doubled once.
    const bool simd = CameraReader::m_sbHasSIMD;
    CameraReader::m_sbHasSIMD = true;
    {
        ProcessingSettings settings;
        addLayer(settings, 0, 0);
        SettingsLayer* layer = addLayer(settings, 1, 1);
        layer->options->setDouble(OptionId::kExposureval, 0, 1.0, false);
        auto* f = new ExposureFilter;
        TileSize::s_width = TileSize::s_height = 256;
        static Plane3 s_plane(8, 8);
        auto* pipe = pipetest::newKeptPipe();
        pipe->addFilter(new PlaneSource(s_plane), ImagePipeline::Last);
        pipe->addFilter(f, ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<TileStack> stack(new TileStack(
            *pipe, nullptr, AssetPtr<VersionAsset>(new TestVersion("GenericTiff", &settings, nullptr)), 0, true));
        AssetPtr<StackTile> tile = stack->tileAt(0, 0, 1);
        tile->ensureImageValid(1, stack->pipeSettings(), 3, 2, true);
        BImage* img = tile->image();
        img->clear(10000, 10000, 10000);
        tile->setAlphaImage(1, LayerFilter::newAlphaImage(stack->pipeSettings(), 65535));
        f->runLayer(settings, stack->pipeSettings(), *tile, layer);
        int wrong = 0;
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < img->paddedHeight(); ++y)
                for (int x = 0; x < img->paddedWidth(); ++x) {
                    const uint16_t v =
                        img->data16[size_t(c) * img->planeWords() + size_t(y) * img->rowWords() + size_t(x)];
                    if (v != 20000 && wrong++ < 5)
                        ADD_FAILURE() << "padded " << x << "," << y << " channel " << c << ": " << v;
                }
        EXPECT_EQ(wrong, 0);
    }
    CameraReader::m_sbHasSIMD = simd;
}

TEST_F(FilterBordersTest, MaskColumnBlurEndsOnTheRowAboveTheLast)
{
    // Two columns, three rows: the last row's sum takes the row above it (0), not the first
    // row (200, already blurred to 150).
    CMask08 m(2, 3);
    const int in[3] = {200, 0, 0};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            m.setValue(x, y, (unsigned char)in[y]);
    m.blur(2);
    const int out[3] = {150, 50, 0};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(m.getValue(x, y), out[y]) << x << "," << y;
}

} // namespace
