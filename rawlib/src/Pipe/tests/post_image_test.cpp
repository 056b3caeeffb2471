// The post pipe's resampling step: output sizes, crop by offset, up- and down-sampling that give
// the same samples at either tile size, clamping, output sharpening's threshold and profiles.
#include "FilterTestSupport.h"

#include "Options/OptionIds.h"
#include "Pipe/CropFilter.h"
#include "Pipe/MirrorFilter.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/SpatialDistortionFilter.h"
#include "Pipe/PostImageExtraPipeSettings.h"
#include "Pipe/PostImageFilter.h"
#include "Pipe/TileStack.h"

#include <QDir>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

using namespace filtertest;

namespace {
class PostImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureEnvironment();
        addLayer(ps, 0, 0);
    }
    // The stack owns `extra`.
    Render render(const Plane3& src, PostImageExtraPipeSettings* extra, int tileSize)
    {
        TileSize::s_width = TileSize::s_height = tileSize;
        auto* pipe = pipetest::newKeptPipe();
        pipe->addFilter(new PlaneSource(src), ImagePipeline::Last);
        pipe->addFilter(new PostImageFilter, ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<VersionAsset> version(new TestVersion("GenericTiff", &ps, nullptr));
        AssetPtr<TileStack> stack(new TileStack(*pipe, extra, version, 0, true));
        Render r;
        r.out = Plane3(stack->size().width(), stack->size().height());
        if (!pipetest::renderAll(*stack, r.out, &r.error) && r.error == 0)
            r.error = -1;
        return r;
    }
    Render renderBoth(const Plane3& src, const PostImageExtraPipeSettings& e)
    {
        const Render a = render(src, new PostImageExtraPipeSettings(e), 256);
        const Render b = render(src, new PostImageExtraPipeSettings(e), 512);
        EXPECT_EQ(a.error, 0);
        EXPECT_EQ(b.error, 0);
        EXPECT_TRUE(a.out.w == b.out.w && a.out.h == b.out.h && a.out.v == b.out.v) << "tiles differ";
        return a;
    }
    ProcessingSettings ps;
};

PipeSettings pipeWith(ExtraPipeSettings* extra)
{
    return PipeSettings(0, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString("GenericTiff"), extra);
}

TEST_F(PostImage, SizesAndTransform)
{
    PostImageFilter f;
    PostImageExtraPipeSettings e;
    EXPECT_FALSE(f.needsToRun(ps, pipeWith(nullptr)));
    EXPECT_TRUE(f.needsToRun(ps, pipeWith(&e)));
    e.scale = 0.5;
    EXPECT_EQ(f.size(ps, pipeWith(&e), QSize(1001, 667)), QSize(501, 334));
    e.scale = 1;
    e.region = QRect(QPoint(10, 20), QPoint(109, 69));
    EXPECT_EQ(f.size(ps, pipeWith(&e), QSize(1001, 667)), QSize(100, 50));
    e.scale = 2;
    EXPECT_EQ(f.transform(ps, pipeWith(&e), QSize()).map(QPointF(1, 1)), QPointF(12, 22));
    std::unique_ptr<PipeFilter> made(PipeFilterFactories::createPostImageFilter());
    EXPECT_EQ(made->name(), "PostImage");
}

TEST_F(PostImage, CropAtScaleOneCopiesByOffset)
{
    const Plane3 src = gradient(700, 500);
    PostImageExtraPipeSettings e;
    e.region = QRect(QPoint(10, 20), QPoint(409, 319));
    const Render r = renderBoth(src, e);
    ASSERT_EQ(r.out.w, 400);
    ASSERT_EQ(r.out.h, 300);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < r.out.h; ++y)
            for (int x = 0; x < r.out.w; ++x)
                ASSERT_EQ(r.out.at(x, y, c), src.at(x + 10, y + 20, c)) << x << "," << y;
    // Scale 1 without crop or sharpening passes the input.
    const Render same = renderBoth(src, PostImageExtraPipeSettings());
    EXPECT_EQ(same.out.v, src.v);
}

TEST_F(PostImage, UpsamplingCopiesWholePositionsAndNeverWraps)
{
    // Hard black and white stripes: the cubic overshoots past both ends.
    Plane3 src(300, 200);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                src.at(x, y, c) = ((x / 3 + y / 3) & 1) ? 65535 : 0;
    PostImageExtraPipeSettings e;
    e.scale = 2;
    const Render r = renderBoth(src, e);
    ASSERT_EQ(r.out.w, 600);
    ASSERT_EQ(r.out.h, 400);
    // Even output positions fall on whole source pixels (fraction 0).
    for (int y = 0; y < r.out.h; y += 2)
        for (int x = 0; x < r.out.w; x += 2)
            ASSERT_EQ(r.out.at(x, y, 1), src.at(x / 2, y / 2, 1)) << x << "," << y;
    // Between a black and a white pixel the value lies between them: no wrap to the other end.
    for (int x = 1; x < r.out.w - 1; x += 2) {
        const uint16_t a = src.at(x / 2, 30, 0), b = src.at(x / 2 + 1, 30, 0);
        if (a == 0 && b == 65535) {
            EXPECT_LT(r.out.at(x, 60, 0), 65535 / 2 + 20000) << x;
        }
    }
}

TEST_F(PostImage, HalfSizeMatchesAtEitherTileSizeAndKeepsFlatAreas)
{
    Plane3 src = gradient(1001, 667);
    // A flat block: the stretched kernel (not renormalised) keeps it within a few levels.
    for (int c = 0; c < 3; ++c)
        for (int y = 100; y < 300; ++y)
            for (int x = 100; x < 300; ++x)
                src.at(x, y, c) = 30000;
    PostImageExtraPipeSettings e;
    e.scale = 0.5;
    const Render r = renderBoth(src, e);
    ASSERT_EQ(r.out.w, 501);
    ASSERT_EQ(r.out.h, 334);
    EXPECT_NEAR(r.out.at(100, 100, 0), 30000, 300);
}

// The three planes of a grey photograph are resampled alike in every sample of a tile, its
// padding too (later steps read it): no plane takes samples of another, nor of another row.
TEST_F(PostImage, AGreyPhotographsPlanesAreResampledAlikePaddingIncluded)
{
    Plane3 src(600, 400);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                src.at(x, y, c) = uint16_t(100 * y + x);  // darker at the top
    for (const double scale : {0.5, 0.3}) {
        SCOPED_TRACE(scale);
        TileSize::s_width = TileSize::s_height = 256;
        auto* pipe = pipetest::newKeptPipe();
        pipe->addFilter(new PlaneSource(src), ImagePipeline::Last);
        pipe->addFilter(new PostImageFilter, ImagePipeline::Last);
        pipe->numberSteps();
        auto* e = new PostImageExtraPipeSettings;
        e->scale = scale;
        AssetPtr<VersionAsset> version(new TestVersion("GenericTiff", &ps, nullptr));
        AssetPtr<TileStack> stack(new TileStack(*pipe, e, version, 0, true));
        QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(QPoint(0, 0), stack->size()), -1);
        ASSERT_FALSE(tiles.isEmpty());
        for (const AssetPtr<StackTile>& t : tiles)
            t->validate();
        AutoUser users;
        for (const AssetPtr<StackTile>& t : tiles) {
            ASSERT_EQ(t->waitBlock(users), 0);
            const BImage* img = t->image();
            ASSERT_GT(img->padLines, 0);
            int differing = 0;
            for (int c = 1; c < 3; ++c)
                for (int i = 0; i < img->paddedHeight(); ++i)
                    for (int j = 0; j < img->paddedWidth(); ++j) {
                        const size_t at = size_t(i) * img->rowWords() + size_t(j);
                        differing += img->data16[size_t(c) * img->planeWords() + at] != img->data16[at];
                    }
            EXPECT_EQ(differing, 0) << "tile " << t->column() << "," << t->row();
        }
    }
}

TEST_F(PostImage, SharpenThresholdTable)
{
    struct Case { int d, t, expected; };
    const Case cases[] = {
        {63, 1, 0}, {-63, 1, 0}, {64, 1, 0}, {100, 1, 100 * 36 / 64}, {-100, 1, -(100 * 36 / 64)},
        {127, 1, 127 * 63 / 64}, {128, 1, 128}, {-5000, 1, -5000}, {10, 0, 10}, {100, 2, 0}, {200, 2, 112}, {256, 2, 256},
        // At 128 T itself, with thresholds whose middle formula would not fit an int there.
        {65536, 512, 65536}, {-65536, 512, -65536}, {128000, 1000, 128000}, {-128000, 1000, -128000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PostImageFilter::thresholdDifference(c.d, c.t), c.expected) << c.d << " " << c.t;
    EXPECT_FLOAT_EQ(PostImageFilter::cubic(0), 1);
    EXPECT_FLOAT_EQ(PostImageFilter::cubic(1), 0);
    EXPECT_FLOAT_EQ(PostImageFilter::cubic(2), 0);
    EXPECT_FLOAT_EQ(PostImageFilter::cubic(1.5f), 5 * 2.25f - 3.375f - 12 + 4);
}

TEST_F(PostImage, SharpeningLeavesSmallDifferencesAndRaisesAnEdge)
{
    // Low-amplitude noise (below 64 levels from the blur) is left alone; a strong edge gains contrast.
    Plane3 src(300, 300);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                src.at(x, y, c) = uint16_t((x < 150 ? 20000 : 40000) + ((x * 7 + y * 13) % 5) * 10);
    PostImageExtraPipeSettings e;
    e.sharpen = true;
    e.sharpenRadius = 0.8;
    e.sharpenAmount = 100;
    e.sharpenThreshold = 1;
    const Render r = renderBoth(src, e);
    for (int y = 10; y < 290; y += 17)
        for (int x : {20, 60, 200, 280})
            ASSERT_EQ(r.out.at(x, y, 0), src.at(x, y, 0)) << x << "," << y;
    EXPECT_LT(r.out.at(149, 100, 0), src.at(149, 100, 0));
    EXPECT_GT(r.out.at(150, 100, 0), src.at(150, 100, 0));
}

// Sharpening near the picture's bottom and right edges reads the rows and columns beyond them,
// which the crop's copy takes from the picture's own: a band along the bottom edge that changes
// only along it (a ramp, flat across the edge), and one along the right edge alike, stay as they
// are, with tiles that end exactly at those edges (512 at 256 and 512) and tiles that do not.
TEST_F(PostImage, SharpeningKeepsBandsFlatAcrossTheBottomAndRightEdges)
{
    for (const QSize size : {QSize(512, 512), QSize(700, 500)}) {
        Plane3 src(size.width(), size.height());
        const int band = 12;
        auto bottom = [&](int x, int y) { return y >= src.h - band && x < src.w - 2 * band; };
        auto right = [&](int x, int y) { return x >= src.w - band && y < src.h - 2 * band; };
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < src.h; ++y)
                for (int x = 0; x < src.w; ++x)
                    src.at(x, y, c) = bottom(x, y) ? uint16_t(9000 + 40 * x + 500 * c)
                                      : right(x, y) ? uint16_t(9000 + 40 * y + 500 * c)
                                                    : uint16_t(((x / 4 + y / 4) & 1) ? 60000 : 5000);
        for (const QRect region : {QRect(), QRect(QPoint(3, 5), QPoint(size.width() - 1, size.height() - 1))}) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << (region.isNull() ? "" : ", cropped"));
            PostImageExtraPipeSettings e;
            e.region = region;
            e.sharpen = true;
            e.sharpenRadius = 1.5;
            e.sharpenAmount = 200;
            e.sharpenThreshold = 0;
            const Render r = renderBoth(src, e);
            const int left = region.isNull() ? 0 : region.left(), top = region.isNull() ? 0 : region.top();
            ASSERT_EQ(r.out.w, src.w - left);
            ASSERT_EQ(r.out.h, src.h - top);
            // Away from where a band meets the pattern: a ramp blurs to itself.
            for (int c = 0; c < 3; ++c)
                for (int y = 0; y < r.out.h; ++y)
                    for (int x = 0; x < r.out.w; ++x) {
                        const int sx = x + left, sy = y + top;
                        const bool inside = (sy >= src.h - band + 5 && sx >= 10 && sx < src.w - 2 * band - 5) ||
                                            (sx >= src.w - band + 5 && sy >= 10 && sy < src.h - 2 * band - 5);
                        // A few levels of the blur's rounding; rows or columns beyond the edge
                        // taken from elsewhere move the band by a hundred and more.
                        if (inside) {
                            ASSERT_NEAR(r.out.at(x, y, c), src.at(sx, sy, c), 8) << x << "," << y << " of " << c;
                        }
                    }
        }
    }
}

// A conversion needs two different profiles: the same name twice, or a name on one side only,
// leaves the pixels as they are.
TEST_F(PostImage, EqualProfileNamesConvertNothing)
{
    const Plane3 src = gradient(300, 200);
    const QString linear = QStringLiteral("Kestravon Linear RGB.icc");
    const struct {
        QString in, out;
    } cases[] = {{linear, linear}, {linear, QString()}, {QString(), linear}};
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.in + " -> " + c.out));
        PostImageExtraPipeSettings e;
        e.region = QRect(QPoint(1, 1), QPoint(250, 150)); // forces the copy
        e.inputProfile = BString(c.in);
        e.outputProfile = BString(c.out);
        EXPECT_FALSE(e.converts());
        const Render r = renderBoth(src, e);
        for (int ch = 0; ch < 3; ++ch)
            for (int y = 0; y < r.out.h; ++y)
                for (int x = 0; x < r.out.w; ++x)
                    ASSERT_EQ(r.out.at(x, y, ch), src.at(x + 1, y + 1, ch));
    }
}

TEST_F(PostImage, PhotographThroughTheGeometryStepsAndHalfSizeOutput)
{
    QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    ASSERT_FALSE(photo.isNull());
    photo = photo.convertToFormat(QImage::Format_RGB32);
    Plane3 src(photo.width(), photo.height());
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            const QRgb c = photo.pixel(x, y);
            src.at(x, y, 0) = uint16_t(qRed(c) * 257);
            src.at(x, y, 1) = uint16_t(qGreen(c) * 257);
            src.at(x, y, 2) = uint16_t(qBlue(c) * 257);
        }
    OptionList* o = ps.layers.value(0)->options;
    o->setDouble(OptionId::kRotateangle, 0, 3.0, false);  // turned 3 degrees
    o->setBool(OptionId::kWarpon, 0, true, false);  // lens-corrected
    o->setDouble(OptionId::kWarpa, 0, -0.03, false);
    o->setBool(OptionId::kWarpresize, 0, true, false);
    o->setBool(OptionId::kBMirrorOn, 0, true, false);  // mirrored
    o->setBool(OptionId::kCropon, 0, true, false);   // the default crop: 3:2, centred
    auto* e = new PostImageExtraPipeSettings;
    e->scale = 0.5;
    e->sharpen = true;
    e->sharpenRadius = 0.8;
    e->sharpenAmount = 100;
    e->sharpenThreshold = 1;
    TileSize::s_width = TileSize::s_height = 256;
    auto* pipe = pipetest::newKeptPipe();
    pipe->addFilter(new PlaneSource(src), ImagePipeline::Last);
    pipe->addFilter(new SpatialDistortionFilter, ImagePipeline::Last);
    pipe->addFilter(new MirrorFilter, ImagePipeline::Last);
    pipe->addFilter(new CropFilter, ImagePipeline::Last);
    pipe->addFilter(new PostImageFilter, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<VersionAsset> version(new TestVersion("GenericTiff", &ps, nullptr));
    AssetPtr<TileStack> stack(new TileStack(*pipe, e, version, 0, true));
    const QSize cropped = stack->sizeAt(3);
    EXPECT_NEAR(double(cropped.width()) / cropped.height(), 1.5, 0.01);
    Plane3 out(stack->size().width(), stack->size().height());
    int error = 0;
    ASSERT_TRUE(pipetest::renderAll(*stack, out, &error)) << error;
    EXPECT_EQ(out.w, int(cropped.width() * 0.5 + 0.5));
    QImage img(out.w, out.h, QImage::Format_RGBX64);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            img.setPixelColor(x, y, QColor::fromRgba64(out.at(x, y, 0), out.at(x, y, 1), out.at(x, y, 2)));
    // TIFF when the installation has the writer, else PNG; both keep 16 bits.
    const bool tiff = QImageWriter::supportedImageFormats().contains("tiff");
    const QString path = QDir::tempPath() + (tiff ? QStringLiteral("/geometry_chain_chelsea.tif")
                                                  : QStringLiteral("/geometry_chain_chelsea.png"));
    EXPECT_TRUE(img.save(path)) << path.toStdString();
    // An 8-bit preview beside it for viewers without 16-bit TIFF.
    EXPECT_TRUE(img.convertToFormat(QImage::Format_RGB32).save(QDir::tempPath() + QStringLiteral("/geometry_chain_chelsea_preview.png")));
    // The mirrored, turned photograph: its middle is still the cat, not fill.
    EXPECT_NE(out.at(out.w / 2, out.h / 2, 0), 32768);
}
} // namespace
