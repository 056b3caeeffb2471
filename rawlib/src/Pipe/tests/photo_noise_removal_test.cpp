// A photograph with Gaussian noise (sigma 8) removed tile by tile the way the noise step does it:
// the profile measured on the half-size image gathered from its tiles, each tile filtered with a
// 16-pixel border read from its neighbours and only its own pixels written back. The result is
// closer to the clean photograph than the noisy one, and no worse at the tile borders.
#include "PipeTestFilters.h"

#include "Asset/AutoNoiseProfileAsset.h"
#include "Globals/Globals.h"
#include "Pipe/LmvNoiseFilter.h"
#include "Asset/NoiseEngineAsset.h"
#include "Asset/NoiseLibrary.h"
#include "Utilities/Image/TileProcessingRect.h"

#include "../../Asset/tests/QtApp.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

using namespace pipetest;

namespace {

// An RGB image of 16-bit samples.
struct Rgb16 {
    int w = 0, h = 0;
    // Samples are interleaved, three to a pixel, in rows without padding. The vector is not sized
    // with w and h, so it must be resized to w * h * 3 before at() is used.
    std::vector<uint16_t> v;
    // No bounds are checked. In an image 10 pixels wide, at(2, 1, 1) is sample (10 + 2) * 3 + 1 =
    // 37.
    uint16_t& at(int x, int y, int c) { return v[(size_t(y) * w + x) * 3 + c]; }
    uint16_t at(int x, int y, int c) const { return v[(size_t(y) * w + x) * 3 + c]; }
};

// Feeds an Rgb16 into a pipe as its pixel source, one tile's rectangle at a time. Only a reference
// is kept, so the image must outlive every run of the filter.
class ImageSource : public TestFilter
{
public:
    explicit ImageSource(const Rgb16& image) : m_image(image) {}
    QString name() const override { return QStringLiteral("Source"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override
    {
        return QSize(m_image.w, m_image.h);
    }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        // The tile's buffer must exist in this format before image() is written through. The loops
        // fill the active area only, shifting tile coordinates by the tile's origin to reach the
        // image's.
        tile.ensureImageValid(1, pipe, 3, 2, true);
        BImage* img = tile.image();
        const QSize a = tile.activeSize();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    px(img, x, y, c) = m_image.at(tile.x() + x, tile.y() + y, c);
    }

private:
    const Rgb16& m_image;
};

// Runs an image through a pipe whose one step is the source. The constructor waits for the stack
// and then for each tile, so the pixels can be read as soon as it returns.
struct Stack {
    ImagePipeline* pipe = pipetest::newKeptPipe();
    AssetPtr<TileStack> stack;
    QList<AssetPtr<StackTile>> tiles;
    explicit Stack(const Rgb16& image)
    {
        pipe->addFilter(new ImageSource(image), ImagePipeline::Last);
        pipe->numberSteps();
        stack = AssetPtr<TileStack>(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
        AutoUser u;
        EXPECT_EQ(stack->waitBlock(u), 0);
        tiles = stack->tilesIn(QRect(QPoint(0, 0), QSize(image.w, image.h)), 0);
        for (const AssetPtr<StackTile>& t : tiles)
            EXPECT_EQ(t->waitBlock(u), 0);
    }
};

// Mean over the three channels of the squared difference, in 8-bit units: a difference of 512 in
// one channel alone counts 2 * 2 / 3 = 1.33.
double squaredError(const Rgb16& a, const Rgb16& b, int x, int y)
{
    double s = 0;
    for (int c = 0; c < 3; ++c) {
        const double d = (a.at(x, y, c) - b.at(x, y, c)) / 256.0;
        s += d * d;
    }
    return s / 3;
}

// Both images must have the same size. Noise of sigma 8 has a mean squared error near 64, which
// gives about 30 dB.
double psnr(const Rgb16& a, const Rgb16& b)
{
    double sum = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            sum += squaredError(a, b, x, y);
    return 10 * std::log10(255.0 * 255.0 / (sum / (double(a.w) * a.h)));
}

TEST(PhotoNoise, GaussianNoiseIsRemovedEvenlyAcrossTiles)
{
    testApp();
    ensurePipeEnvironment(4);
    if (!globals)
        globals = new Globals;
    const int savedW = TileSize::s_width, savedH = TileSize::s_height;
    // The tile size is static state, so it is set before either stack is built; assemble() and the
    // output images below use the same 128.
    TileSize::s_width = TileSize::s_height = 128;

    QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/camera.png"));
    ASSERT_FALSE(photo.isNull());
    photo = photo.convertToFormat(QImage::Format_RGB888);
    Rgb16 clean{photo.width(), photo.height(), {}};
    clean.v.resize(size_t(clean.w) * clean.h * 3);
    // RGB888 stores three bytes per pixel, so x runs over samples rather than pixels. The shift
    // makes 255 into 65280, the upper limit the noisy samples are clamped to.
    for (int y = 0; y < clean.h; ++y)
        for (int x = 0; x < clean.w * 3; ++x)
            clean.v[size_t(y) * clean.w * 3 + x] = uint16_t(photo.constScanLine(y)[x] << 8);
    Rgb16 noisy = clean;
    std::mt19937 gen(8);
    std::normal_distribution<double> n(0.0, 8.0 * 256);
    // Clamping comes before the cast, because converting a double outside the range of uint16_t is
    // undefined.
    for (uint16_t& s : noisy.v)
        s = uint16_t(std::max(0.0, std::min(65280.0, std::round(s + n(gen)))));
    // The half-size image the profile is measured on (mip 1: means of 2 x 2).
    Rgb16 half{noisy.w / 2, noisy.h / 2, {}};
    half.v.resize(size_t(half.w) * half.h * 3);
    for (int y = 0; y < half.h; ++y)
        for (int x = 0; x < half.w; ++x)
            for (int c = 0; c < 3; ++c)
                half.at(x, y, c) = uint16_t((noisy.at(2 * x, 2 * y, c) + noisy.at(2 * x + 1, 2 * y, c) +
                                             noisy.at(2 * x, 2 * y + 1, c) + noisy.at(2 * x + 1, 2 * y + 1, c)) / 4);

    // With one tile only, gathering would cross no tile border and the comparison below would
    // prove little.
    Stack full(noisy), small(half);
    ASSERT_GT(small.tiles.size(), 1) << "the measured image is gathered from several tiles";
    std::vector<LmvNPixel> gathered(size_t(half.w) * half.h);
    AutoNoiseProfileAsset::assemble(small.tiles, half.w, half.h, 128, 128, gathered.data());
    // The strides share no factor with 128, so the probes fall on changing positions within the
    // tiles.
    for (int y = 0; y < half.h; y += 37)
        for (int x = 0; x < half.w; x += 29)
            ASSERT_EQ(gathered[size_t(y) * half.w + x].green, half.at(x, y, 1)) << x << "," << y;

    LMVNParams params{};
    params.iISO = -1;
    NoiseLibraryEntries::setDefaults()(&params, 4);
    // One profile serves all tiles; a profile measured per tile could make neighbours differ along
    // their common edge.
    LMVNProfile profile{};
    ASSERT_EQ(NoiseLibraryEntries::measureProfile()(&params, reinterpret_cast<unsigned char*>(gathered.data()),
                                                    kNoiseFlags16, half.w, half.h, 6 * half.w, nullptr, nullptr,
                                                    &profile),
              0);

    Rgb16 denoised = noisy;
    const QSize size(noisy.w, noisy.h);
    // Gives readTiledBuf the neighbouring tiles from which a tile's border is read.
    TileProcessingRect rect(full.tiles, full.stack->tileSize(), full.stack->tilePad());
    for (const AssetPtr<StackTile>& tile : full.tiles) {
        const QRect own(QPoint(tile->x(), tile->y()), tile->activeSize());
        const QRect R = LmvNoiseFilter::processingRect(own, size);
        EXPECT_EQ(R.height() % 32, 0);
        // The result goes to a separate image. Writing into the tile itself would let later tiles
        // read filtered pixels in their borders.
        std::unique_ptr<BImage> out(new BImage(1, 128, 128, 3, 2, true, full.stack->tilePad()));
        // The corners are inclusive, as QRect counts them: a tile of 128 columns starting at 128
        // ends at 255.
        LmvNoiseWork work{tile->image(), out.get(), int(kNoiseFlags16), &rect,    R.left(),   R.top(), R.right(),
                          R.bottom(),    own.left(), own.top(),          own.right(), own.bottom(), false};
        std::vector<LmvNPixel> buffer(size_t(R.width()) * R.height());
        LmvNoiseFilter::readTiledBuf(&work, buffer.data());
        // The user's strength and detail (options 222 and 223) replace the preset's, as the step does.
        LMVNParams p = params;
        p.iStrength = 40;
        p.iDetail = 20;
        // Filters in place: the buffer read above is the one written back below.
        ASSERT_EQ(NoiseLibraryEntries::filterImage()(&p, 0, reinterpret_cast<unsigned char*>(buffer.data()),
                                                     kNoiseFlags16, R.width(), R.height(),
                                                     R.width() * R.height() * 3 / 1e6, 6 * R.width(), nullptr,
                                                     nullptr, &profile),
                  0);
        LmvNoiseFilter::writeTiledBuf(&work, buffer.data());
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < own.height(); ++y)
                for (int x = 0; x < own.width(); ++x)
                    denoised.at(own.x() + x, own.y() + y, c) = px(out.get(), x, y, c);
    }

    // A gain of 3 dB means the mean squared error has about halved.
    const double before = psnr(noisy, clean), after = psnr(denoised, clean);
    EXPECT_GE(after, before + 3.0) << "noisy " << before << " dB, denoised " << after << " dB";
    std::printf("PSNR against the clean photograph: noisy %.2f dB, denoised %.2f dB\n", before, after);

    // Error within 3 pixels of an inner tile edge against the rest of the image.
    double edge = 0, inside = 0;
    long edgeCount = 0, insideCount = 0;
    for (int y = 0; y < clean.h; ++y)
        for (int x = 0; x < clean.w; ++x) {
            // Distance to the nearest multiple of 128: columns 126 to 130 give 2, 1, 0, 1, 2 and
            // count as near. Columns 0 to 2 are left out by x >= 3, since no tile lies before
            // them; rows work alike.
            const int dx = std::min(x % 128, 128 - x % 128), dy = std::min(y % 128, 128 - y % 128);
            const bool nearEdge = (x >= 3 && dx < 3) || (y >= 3 && dy < 3);
            (nearEdge ? edge : inside) += squaredError(denoised, clean, x, y);
            ++(nearEdge ? edgeCount : insideCount);
        }
    ASSERT_GT(edgeCount, 0);
    std::printf("mean squared error near tile edges %.2f, inside tiles %.2f\n", edge / edgeCount, inside / insideCount);
    EXPECT_LE(edge / edgeCount, 1.25 * inside / insideCount)
        << "edges " << edge / edgeCount << ", inside " << inside / insideCount;
    TileSize::s_width = savedW;
    TileSize::s_height = savedH;
}

} // namespace
