// Raw noise on mosaic tiles, local contrast and sharpening: their arithmetic on small fixtures,
// their option conditions, and whole images rendered at tile sizes 256 and 512.
#include "FilterTestSupport.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "ICCManager/CGammaLut.h"
#include "Asset/CSelectiveColorData.h"
#include "Pipe/ColorFilter.h"
#include "Pipe/CurvesFilter.h"
#include "Options/OptionArrays.h"
#include "Pipe/RawNoiseFilter.h"
#include "Pipe/SelectiveColorFilter.h"
#include "Pipe/SharpenFilter.h"
#include "Pipe/USMFilter.h"
#include "Pipe/Zizevadi.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace filtertest;

namespace {

// Tiles can outlive the test that made them, and their pipe must outlive them: kept, and
// reachable, to the end of the program.
ImagePipeline* keptPipe()
{
    // The vector is allocated once and never deleted, so no static destructor can take the pipes
    // away from tiles that are still alive at exit. Each call adds a new, empty pipe.
    static auto* s_pipes = new std::vector<ImagePipeline*>;
    s_pipes->push_back(new ImagePipeline);
    return s_pipes->back();
}

class DetailTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureEnvironment(); }
};

// A version without stacks of its own: the filters fall back to the tile's stack.
class StacklessVersion : public TestVersion
{
public:
    // The null stack and the empty tileStack below leave the filters nothing to find through the
    // version.
    explicit StacklessVersion(ProcessingSettings* ps) : TestVersion("GenericTiff", ps, nullptr) {}
    AssetPtr<TileStack> tileStack(int, bool) override { return {}; }
};

// Renders every tile of the stack's last step; false on an error.
bool renderTiles(TileStack& stack, QList<AssetPtr<StackTile>>& tiles)
{
    // Step -1 stands for the last step. The caller's list keeps the tiles alive after the return,
    // so their images can be read then.
    tiles = stack.tilesIn(QRect(QPoint(0, 0), stack.size()), -1);
    for (const AssetPtr<StackTile>& t : tiles)
        t->validate();
    AutoUser users;
    for (const AssetPtr<StackTile>& t : tiles)
        if (t->waitBlock(users) != 0)
            return false;
    return true;
}

// Renders the plane through a two-step pipe, the source and then the filter. The filter is handed
// to a pipe that is never freed, so callers pass a new one each time. The static tile size stays
// changed afterwards; code that depends on it sets it again.
Render renderRgb(const Plane3& plane, PipeFilter* filter, int tileSize, ProcessingSettings* ps, int mip = 0)
{
    TileSize::s_width = TileSize::s_height = tileSize;
    auto* pipe = keptPipe();
    pipe->addFilter(new PlaneSource(plane), ImagePipeline::Last);
    pipe->addFilter(filter, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(new StacklessVersion(ps)), mip, true));
    Render r;
    // The output takes its size from the stack, not from the input plane.
    r.out = Plane3(stack->size().width(), stack->size().height());
    // A render that fails without a code is given -1, because the callers look only at error and
    // would take 0 for success.
    if (!pipetest::renderAll(*stack, r.out, &r.error) && r.error == 0)
        r.error = -1;
    return r;
}

// The coffee photograph as 16-bit linear-ish planes (8-bit values times 257).
const Plane3& photo()
{
    static const Plane3 s_photo = [] {
        QImage img(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
        img = img.convertToFormat(QImage::Format_RGB888);
        Plane3 p(img.width(), img.height());
        for (int y = 0; y < img.height(); ++y) {
            const uchar* row = img.constScanLine(y);
            // Multiplying by 257 spreads 0..255 over the full 16-bit range: 0 stays 0, 128 becomes
            // 32896 and 255 becomes 65535.
            for (int x = 0; x < img.width(); ++x)
                for (int c = 0; c < 3; ++c)
                    p.at(x, y, c) = uint16_t(row[3 * x + c] * 257);
        }
        return p;
    }();
    return s_photo;
}

int maxDifference(const Plane3& a, const Plane3& b)
{
    // Runs over a's samples, so b must hold at least as many; the callers pass planes of equal
    // size.
    int d = 0;
    for (size_t i = 0; i < a.v.size(); ++i)
        d = std::max(d, std::abs(int(a.v[i]) - int(b.v[i])));
    return d;
}

// ---------------------------------------------------------------- raw noise

// A mosaic buffer as the raw data filter makes it: one channel, border 8.
struct MosaicTile
{
    // 32 photosites and a border of 8 on both sides make 48 a side. at() counts from the padded
    // corner, so the indices run from 0 to 47 and the tile proper covers 8 to 39.
    BImage image{1, 32, 32, 1, 2, true, 8};
    explicit MosaicTile(uint16_t fill) { std::fill(data(), data() + size(), fill); }
    uint16_t* data() { return image.data16; }
    size_t size() const { return size_t(image.rowBytes / 2) * size_t(image.paddedHeight()); }
    // rowBytes is halved because the row stride is in bytes and the index in 16-bit values.
    uint16_t& at(int r, int c) { return image.data16[size_t(r) * (image.rowBytes / 2) + size_t(c)]; }
};

// Green lies where row plus column has the same parity as grx ^ gry. With grx 1 and gry 0 that
// parity is odd, so (20, 20) is red or blue and (20, 21) is green.
bool isGreen(int r, int c, int grx, int gry) { return ((r + c) & 1) == ((grx ^ gry) & 1); }

TEST_F(DetailTest, RawNoiseSpanFromIso)
{
    struct Case
    {
        int iso, threshold, T;
    };
    // The expected spans are half the ISO value, doubled for every 50 of threshold: 400 gives 200,
    // +50 makes it 400 and -100 makes it 50. The odd half is lost, so ISO 401 gives 200 and ISO 1
    // gives 0.
    const Case cases[] = {{400, 0, 200}, {400, 50, 400}, {400, -100, 50}, {0, 0, 0}, {1, 0, 0}, {401, 0, 200}};
    for (const Case& c : cases)
        EXPECT_EQ(RawNoiseFilter::smoothingSpan(c.iso, c.threshold), c.T) << c.iso << " " << c.threshold;
}

TEST_F(DetailTest, RawNoiseClampsHotAndDeadSitesInEveryPhase)
{
    // The two bits of phase run through the four combinations of grx and gry, so both defects are
    // tried in each layout of the mosaic.
    for (int phase = 0; phase < 4; ++phase) {
        const int grx = phase & 1, gry = phase >> 1;
        MosaicTile m(1000);
        // A ramp: every site lies within its neighbours' range, so only the defects move.
        for (int r = 0; r < 48; ++r)
            for (int c = 0; c < 48; ++c)
                m.at(r, c) = uint16_t(1000 + r + c);
        const int gr = 20, gc = isGreen(20, 20, grx, gry) ? 20 : 21; // a green site
        const int orow = 24, oc = isGreen(24, 24, grx, gry) ? 25 : 24; // a red or blue site
        // A same-colour neighbour two rows below each defect is set by hand, so the value the
        // defect must be pulled to is known exactly: 1200 as the upper end for the hot site, 1000
        // as the lower end for the dead one.
        m.at(gr + 2, gc) = 1200; // the neighbours' range is 1000..1200
        m.at(orow + 2, oc) = 1000;
        m.at(gr, gc) = 65535;
        m.at(orow, oc) = 0;
        std::vector<uint16_t> before(m.data(), m.data() + m.size());
        RawNoiseFilter::clampPass(&m.image, grx, gry);
        EXPECT_EQ(m.at(gr, gc), 1200) << "phase " << phase;
        EXPECT_EQ(m.at(orow, oc), 1000) << "phase " << phase;
        size_t changed = 0;
        for (size_t i = 0; i < m.size(); ++i)
            changed += m.data()[i] != before[i];
        // Only the two defects may move. The neighbours set by hand stay too, since their own
        // range takes in the defect, whether that still has its extreme value or has already been
        // pulled in.
        EXPECT_EQ(changed, 2u) << "phase " << phase;
    }
}

TEST_F(DetailTest, RawNoiseLeavesTheOuterTwoPhotositesAlone)
{
    MosaicTile m(1000);
    for (int i = 0; i < 48; ++i) {
        // Rows and columns 0, 1, 46 and 47 are the two outermost on each side of the 48.
        m.at(0, i) = m.at(1, i) = m.at(46, i) = m.at(47, i) = 9000;
        m.at(i, 0) = m.at(i, 1) = m.at(i, 46) = m.at(i, 47) = 9000;
    }
    RawNoiseFilter::clampPass(&m.image, 0, 0);
    RawNoiseFilter::smoothPass(&m.image, 0, 0, 200, 100);
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(m.at(1, i), 9000) << i;
        EXPECT_EQ(m.at(i, 46), 9000) << i;
    }
    // The first site inside the margin has 9000 among its neighbours and still keeps 1000: it lies
    // within their range, so it isn't clamped, and a difference of 8000 is far beyond the span of
    // 200, so it isn't smoothed.
    EXPECT_EQ(m.at(2, 10), 1000);
}

TEST_F(DetailTest, RawNoiseSmoothing)
{
    struct Case
    {
        const char* what;
        int site, neighbour; // the green site and one green neighbour; all else 1000
        int partner;         // the pair's other site
        int T, L;
        int siteOut, partnerOut;
    };
    // The expected values keep max(span, L) / T of a site's distance from 1000, where span is the
    // range of the site and its neighbours. Site 1100 with neighbour 950 has span 150: 1000 + 100
    // x 150 / 200 = 1075. Site 1030 with 990 has span 40, so L counts: 1000 + 30 x 100 / 200 =
    // 1015. With L equal to T the whole distance is kept. A green span above T, here 300, leaves
    // both sites of the pair alone.
    const Case cases[] = {
        {"span 150 of 200", 1100, 950, 1000, 200, 100, 1075, 1000},
        {"span 40 uses the limit", 1030, 990, 1000, 200, 100, 1015, 1000},
        {"limit 0: the full fraction", 1100, 950, 1080, 200, 0, 1075, 1000 + 80 * 80 / 200},
        {"limit T: nothing moves", 1100, 950, 1080, 200, 200, 1100, 1080},
        {"a wide green span keeps the pair", 1250, 950, 1080, 200, 100, 1250, 1080},
        {"T 0", 1100, 950, 1080, 0, 0, 1100, 1080},
    };
    for (int phase = 0; phase < 4; ++phase)
        for (const Case& c : cases) {
            const int grx = phase & 1, gry = phase >> 1;
            MosaicTile m(1000);
            const int r = 20, col = 20; // pairs start at even columns
            // One column of the pair is green and the other red or blue, and which is which
            // depends on the phase. g and o sort that out so that the same table serves all four
            // phases.
            const int g = isGreen(r, col, grx, gry) ? col : col + 1, o = g == col ? col + 1 : col;
            m.at(r, g) = uint16_t(c.site);
            m.at(r - 2, g) = uint16_t(c.neighbour);
            m.at(r, o) = uint16_t(c.partner);
            RawNoiseFilter::smoothPass(&m.image, grx, gry, c.T, c.L);
            EXPECT_EQ(m.at(r, g), c.siteOut) << c.what << " phase " << phase;
            EXPECT_EQ(m.at(r, o), c.partnerOut) << c.what << " phase " << phase;
        }
}

TEST_F(DetailTest, RawNoiseRunsOnHeldOptionsAtFullSizeOnly)
{
    struct Case
    {
        int enabled; // -1 not held
        int mip;
        bool runs;
    };
    const Case cases[] = {{-1, 0, false}, {1, 0, true}, {1, 1, false}, {0, 0, false}};
    RawNoiseFilter f;
    // An option that isn't held counts as off, and a reduced size (mip 1) stops the filter even
    // when it is switched on.
    for (const Case& c : cases) {
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        if (c.enabled >= 0)
            main->options->setBool(OptionId::kRnEnabled, 0, c.enabled == 1, false);
        const PipeSettings pipe(c.mip, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString("NIKON"),
                                nullptr);
        EXPECT_EQ(f.needsToRun(ps, pipe), c.runs) << c.enabled << " mip " << c.mip;
    }
    const PipeSettings pipe(0, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString("NIKON"), nullptr);
    ProcessingSettings empty;
    try {
        f.needsToRun(empty, pipe);
        // Reached only if needsToRun returns instead of throwing.
        ADD_FAILURE() << "no main layer";
    } catch (const BError& e) {
        EXPECT_EQ(e.type(), 1001);
    }
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    // The list is deleted and the pointer cleared to get a main layer that exists but has no
    // options, which must give its own error, 1002 and not 1001.
    delete main->options;
    main->options = nullptr;
    try {
        f.needsToRun(ps, pipe);
        ADD_FAILURE() << "no option list";
    } catch (const BError& e) {
        EXPECT_EQ(e.type(), 1002);
    }
}

// Draws a mosaic of the photograph as the raw data filter would: one channel, border 8, the
// phase values on the tile; the last step turns it back into three equal planes.
class MosaicSource : public pipetest::TestFilter
{
public:
    MosaicSource(const std::vector<uint16_t>& mosaic, int w, int h, int grx, int gry)
        : m_mosaic(mosaic), m_w(w), m_h(h), m_grx(grx), m_gry(gry)
    {
    }
    QString name() const override { return QStringLiteral("MosaicSource"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override { return QSize(m_w, m_h); }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        // One plane of 16-bit values with a border of 8, the same layout as MosaicTile.
        tile.ensureImageValid(1, pipe.tileSize(), 1, 2, true, 8);
        BImage* img = tile.image();
        // The source position of the padded corner: -8 for the first tile, so its border reaches
        // outside the mosaic and is filled by mirroring.
        const int x0 = tile.x() - 8, y0 = tile.y() - 8;
        for (int j = 0; j < img->paddedHeight(); ++j)
            for (int k = 0; k < img->paddedWidth(); ++k) {
                const int X = mirrorEven(x0 + k, m_w), Y = mirrorEven(y0 + j, m_h);
                img->data16[size_t(j) * (img->rowBytes / 2) + size_t(k)] = m_mosaic[size_t(Y) * m_w + X];
            }
        tile.setValue(QStringLiteral("dataFormat"), 0);
        // The phase is given relative to the padded corner, not to the whole mosaic. A corner at
        // an odd position would swap it; at -8 or 248 it stays as it was.
        tile.setValue(QStringLiteral("grx"), (m_grx - x0) & 1);
        tile.setValue(QStringLiteral("gry"), (m_gry - y0) & 1);
    }
    // Reflects about the edge photosite without repeating it: -1 gives 1, and n gives n - 2. Both
    // reflections keep the parity of i, so a border photosite gets a value of its own colour. The
    // loop handles positions more than one width outside. n must be at least 2, as with 1 the
    // index would swing between 1 and -1.
    static int mirrorEven(int i, int n)
    {
        while (i < 0 || i >= n)
            i = i < 0 ? -i : 2 * (n - 1) - i;
        return i;
    }

private:
    // A reference, not a copy: the caller's mosaic has to outlive the rendering.
    const std::vector<uint16_t>& m_mosaic;
    int m_w, m_h, m_grx, m_gry;
};

std::vector<uint16_t> renderMosaic(const std::vector<uint16_t>& mosaic, int w, int h, int grx, int gry, int tileSize,
                                   ProcessingSettings* ps)
{
    TileSize::s_width = TileSize::s_height = tileSize;
    auto* pipe = keptPipe();
    pipe->addFilter(new MosaicSource(mosaic, w, h, grx, gry), ImagePipeline::Last);
    pipe->addFilter(new RawNoiseFilter, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(new StacklessVersion(ps)), 0, true));
    QList<AssetPtr<StackTile>> tiles;
    std::vector<uint16_t> out(mosaic.size());
    // An empty result stands for a failed render; the caller notices it by comparing sizes.
    if (!renderTiles(*stack, tiles))
        return {};
    for (const AssetPtr<StackTile>& t : tiles) {
        BImage* img = t->image();
        const QSize a = t->activeSize();
        // The tile's image starts with its border, so 8 is added to row and column to reach the
        // active area.
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                out[size_t(t->y() + y) * w + t->x() + x] = img->data16[size_t(y + 8) * (img->rowBytes / 2) + x + 8];
    }
    return out;
}

TEST_F(DetailTest, RawNoiseOnPhotographMosaicsInEveryPhase)
{
    const Plane3& p = photo();
    const int w = p.w, h = p.h;
    for (int phase = 0; phase < 4; ++phase) {
        const int grx = phase & 1, gry = phase >> 1;
        // Red where the row and column differ from green's by (0, 1) in a row without green at grx.
        std::vector<uint16_t> mosaic(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool green = ((x + y) & 1) == ((grx + gry) & 1);
                // For grx 0 and gry 0, (0, 0) is green, the other sites of row 0 are blue and
                // those of row 1 are red.
                const bool redRow = ((y - gry) & 1) == 1;
                const int c = green ? 1 : (redRow ? 0 : 2);
                mosaic[size_t(y) * w + x] = uint16_t(p.at(x, y, c) / 4); // 14-bit
            }
        struct Defect
        {
            int x, y;
            uint16_t v;
        };
        // Two defects sit at 255 and 256, on either side of a seam between tiles of 256, one at
        // column 511 just before the seam at 512, and one close to the image corner where the
        // borders are mirrored. The rest lie away from the seams.
        const Defect defects[] = {{100, 101, 65535}, {300, 77, 0}, {255, 255, 65535}, {256, 300, 65535},
                                  {511, 200, 0},     {2, 2, 65535}};
        for (const Defect& d : defects)
            mosaic[size_t(d.y) * w + d.x] = d.v;
        ProcessingSettings ps;
        SettingsLayer* main = addLayer(ps, 0, 0);
        main->options->setBool(OptionId::kRnEnabled, 0, true, false);
        main->options->setBool(OptionId::kRnSmoothEnabled, 0, true, false);
        main->options->setInt(OptionId::kRnLimit, 0, 50, false);
        const std::vector<uint16_t> a = renderMosaic(mosaic, w, h, grx, gry, 256, &ps);
        const std::vector<uint16_t> b = renderMosaic(mosaic, w, h, grx, gry, 512, &ps);
        ASSERT_EQ(a.size(), mosaic.size()) << "phase " << phase;
        // The match must be exact. A photosite next to a seam sees the same neighbours through the
        // border as it would inside a larger tile.
        EXPECT_TRUE(a == b) << "phase " << phase << ": tile sizes disagree";
        for (const Defect& d : defects) {
            const int v = a[size_t(d.y) * w + d.x];
            // Now inside the range of its same-colour neighbours (smoothing may pull it a little).
            const bool green = ((d.x + d.y) & 1) == ((grx + gry) & 1);
            // Offsets are row first, then column. Green has neighbours of its colour on the
            // diagonals, one step away; red and blue find theirs only two steps away.
            static const int kGreenN[8][2] = {{-2, 0}, {-1, -1}, {-1, 1}, {0, -2}, {0, 2}, {1, -1}, {1, 1}, {2, 0}};
            static const int kOtherN[8][2] = {{-2, -2}, {-2, 0}, {-2, 2}, {0, -2}, {0, 2}, {2, -2}, {2, 0}, {2, 2}};
            int lo = 65535, hi = 0;
            for (const auto& n : green ? kGreenN : kOtherN) {
                const int X = MosaicSource::mirrorEven(d.x + n[1], w), Y = MosaicSource::mirrorEven(d.y + n[0], h);
                // The range is taken from the unfiltered mosaic. The 200 allowed on both sides
                // below is for the smoothing that follows the clamp.
                lo = std::min(lo, int(mosaic[size_t(Y) * w + X]));
                hi = std::max(hi, int(mosaic[size_t(Y) * w + X]));
            }
            EXPECT_GE(v, lo - 200) << "phase " << phase << " at " << d.x << "," << d.y;
            EXPECT_LE(v, hi + 200) << "phase " << phase << " at " << d.x << "," << d.y;
        }
    }
}

// ---------------------------------------------------------------- local contrast

TEST_F(DetailTest, LocalContrastRadius)
{
    struct Case
    {
        int radius, width, tile, R;
    };
    // The radius is ((radius x width) >> 10) + 2, rounded down to a multiple of 4. For 20 and 6000
    // that is 117 + 2 = 119, so 116. It is capped at the tile size less 8, 248 or 504, and zero or
    // negative settings give 0.
    const Case cases[] = {
        {20, 6000, 256, 116}, {20, 1500, 256, 28}, {20, 100000, 256, 248}, {20, 100000, 512, 504},
        {50, 1024, 256, 52},  {0, 6000, 256, 0},   {-20, 6000, 256, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(USMFilter::radiusFor(c.radius, c.width, QSize(c.tile, c.tile), 4), c.R)
            << c.radius << " " << c.width << " " << c.tile;
}

TEST_F(DetailTest, LocalContrastMirror)
{
    struct Case
    {
        int a, n, m;
    };
    // The two ends differ. On the left the edge isn't repeated, so -1 gives 1; on the right it is,
    // so 10 gives 9 and 12 gives 7. A position too far out for one reflection is held at the other
    // end: -12 gives 9 and 25 gives 0.
    const Case cases[] = {{-1, 10, 1}, {-3, 10, 3}, {-12, 10, 9}, {10, 10, 9}, {12, 10, 7}, {25, 10, 0}, {4, 10, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(USMFilter::mirror(c.a, c.n), c.m) << c.a;
}

// The filter's result from a direct double-precision tent blur of the mirrored luminance.
Plane3 referenceLocalContrast(const Plane3& in, int R, float c)
{
    const int w = in.w, h = in.h;
    auto lum = [&](int x, int y) {
        x = USMFilter::mirror(x, w);
        y = USMFilter::mirror(y, h);
        return double(in.at(x, y, 2)) * 0.0722 + double(in.at(x, y, 1)) * 0.7152 + double(in.at(x, y, 0)) * 0.2126;
    };
    // The horizontal pass also covers R rows above and below the image, because the vertical pass
    // needs them; row y is stored at y + R.
    std::vector<double> horiz(size_t(w) * (h + 2 * R));
    for (int y = -R; y < h + R; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            // The weights rise by one to R + 1 in the middle and add up to (R + 1) squared, the
            // divisor below. For R = 1 they are 1, 2, 1 with the sum 4.
            for (int i = -R; i <= R; ++i)
                s += (R + 1 - std::abs(i)) * lum(x + i, y);
            horiz[size_t(y + R) * w + x] = s / ((R + 1.0) * (R + 1.0));
        }
    Plane3 out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double B = 0;
            for (int j = -R; j <= R; ++j)
                B += (R + 1 - std::abs(j)) * horiz[size_t(y + j + R) * w + x];
            B /= (R + 1.0) * (R + 1.0);
            const double Y = lum(x, y);
            // The three channels share one gain, which keeps their ratios. With Y 20000, blur
            // 18000 and c 0.3 it is 20600 / 20000 = 1.03. Black gets a gain of 0, which avoids a
            // division by zero and leaves it black.
            const double gain = Y == 0 ? 0 : ((Y - B) * c + Y) / Y;
            for (int ch = 0; ch < 3; ++ch) {
                const double v = in.at(x, y, ch) * gain;
                out.at(x, y, ch) = uint16_t(v < 0 ? 0 : (v > 65535 ? 65535 : v));
            }
        }
    return out;
}

TEST_F(DetailTest, LocalContrastFollowsADirectTentBlur)
{
    // Width 300: lc_radius 200 gives ((200 x 300) >> 10) + 2 = 60.
    const Plane3 plane = [] {
        Plane3 p(300, 200);
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < p.h; ++y)
                for (int x = 0; x < p.w; ++x)
                    p.at(x, y, c) = uint16_t((x < 150 ? 12000 : 30000) + (y * 40) + c * 3000 + ((x * y) % 97) * 20);
        return p;
    }();
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setBool(QStringLiteral("lc_enabled"), 0, true);
    main->options->setInt(QStringLiteral("lc_radius"), 0, 200);
    main->options->setInt(QStringLiteral("lc_strength"), 0, 100);
    const Render a = renderRgb(plane, new USMFilter, 256, &ps);
    ASSERT_EQ(a.error, 0);
    // Strength 100 corresponds to a factor of 0.3 in the reference.
    const Plane3 expected = referenceLocalContrast(plane, 60, 0.3f);
    EXPECT_LE(maxDifference(a.out, expected), 2);
    // The step's dark side darkens and its bright side brightens next to the edge.
    EXPECT_LT(a.out.at(145, 100, 1), plane.at(145, 100, 1));
    EXPECT_GT(a.out.at(155, 100, 1), plane.at(155, 100, 1));

    const Render b = renderRgb(plane, new USMFilter, 512, &ps);
    ASSERT_EQ(b.error, 0);
    EXPECT_LE(maxDifference(a.out, b.out), 1); // the running sums restart per tile
}

TEST_F(DetailTest, LocalContrastStrengthZeroAndFlatAreasChangeNothing)
{
    const Plane3& p = photo();
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setBool(QStringLiteral("lc_enabled"), 0, true);
    main->options->setInt(QStringLiteral("lc_strength"), 0, 0);
    const Render a = renderRgb(p, new USMFilter, 256, &ps);
    ASSERT_EQ(a.error, 0);
    // With strength 0 the photograph must come back sample for sample, not just within a
    // tolerance.
    EXPECT_TRUE(a.out.v == p.v);

    Plane3 flat(300, 280);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < flat.h; ++y)
            for (int x = 0; x < flat.w; ++x)
                flat.at(x, y, c) = uint16_t(c == 1 ? 20000 : 9000);
    flat.at(5, 5, 0) = flat.at(5, 5, 1) = flat.at(5, 5, 2) = 0; // black stays black
    main->options->setInt(QStringLiteral("lc_strength"), 0, 60);
    const Render b = renderRgb(flat, new USMFilter, 256, &ps);
    ASSERT_EQ(b.error, 0);
    // Far from the dark spot the blur equals the pixel itself, so the gain is 1.
    EXPECT_EQ(b.out.at(200, 200, 1), 20000);
    EXPECT_EQ(b.out.at(5, 5, 1), 0);
    EXPECT_GT(b.out.at(7, 7, 1), 20000); // brighter than its surroundings, which hold the dark spot
    ProcessingSettings off;
    addLayer(off, 0, 0);
    EXPECT_FALSE(USMFilter().needsToRun(off, PipeSettings(0, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(),
                                                          BString("GenericTiff"), nullptr)));
}

// ---------------------------------------------------------------- sharpen

TEST_F(DetailTest, SharpenLuminanceForms)
{
    // The exact form is (2r + 5g + b + 4) >> 3, so red 1 alone gives 6 >> 3 = 0, while the
    // averaging form rounds the same colour up to 1. Full white stays at 65535 in both.
    EXPECT_EQ(SharpenFilter::exactLuminance(1, 0, 0), 0);
    EXPECT_EQ(SharpenFilter::averagedLuminance(1, 0, 0), 1);
    EXPECT_EQ(SharpenFilter::exactLuminance(65535, 65535, 65535), 65535);
    EXPECT_EQ(SharpenFilter::averagedLuminance(65535, 65535, 65535), 65535);
    EXPECT_EQ(SharpenFilter::exactLuminance(800, 1600, 8000), (1600 + 8000 + 8000 + 4) >> 3);
}

TEST_F(DetailTest, SharpenDetailThresholds)
{
    const float kInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int diff, sense, amount, mip, expected;
    };
    const Case cases[] = {
        {300, 6, 100, 0, 0},     {500, 6, 100, 0, 151},  {-500, 6, 100, 0, -151}, {1000, 6, 100, 0, 1000},
        {1000, 6, 100, 1, 750},  {1000, 6, 100, 2, 375}, {3, 0, 100, 0, 3},        {-3, 0, 100, 0, -3},
        {400, 6, 200, 0, 800},   {384, 6, 100, 0, 0},
    };
    for (const Case& c : cases) {
        // The difference is multiplied by the amount first: 400 at 200 becomes 800, which is above
        // hi and passes whole. Up to lo nothing is left, and in between the detail is scaled by (d
        // - lo) / lo. With sense 6, lo is 384 and hi 768, so 500 gives 500 x 116 / 384 = 151. Mip
        // 1 keeps three quarters of the detail and mip 2 three eighths.
        const int lo = 64 * c.sense, hi = 128 * c.sense;
        // With sense 0, lo is 0 and r becomes infinity; the cases with a difference of 3 check
        // that the detail still comes out whole.
        const float a = float(c.amount / 100.0), r = float(1.0 / lo);
        // S is a weighted sum whose weights total 100, so this S stands for a blurred luminance of
        // exactly Y - diff.
        const int Y = 20000, S = (Y - c.diff) * 100;
        EXPECT_EQ(SharpenFilter::blockDetail(Y, S, a, lo, hi, r, c.mip), c.expected)
            << c.diff << " sense " << c.sense << " mip " << c.mip << " (block)";
        EXPECT_EQ(SharpenFilter::tailDetail(Y, S, a, lo, hi, r, c.mip), c.expected)
            << c.diff << " sense " << c.sense << " mip " << c.mip << " (tail)";
    }
    // A blur sum off the hundreds: the tail drops the remainder (999), the block keeps it and
    // rounds 998.5 to even.
    EXPECT_EQ(SharpenFilter::tailDetail(2000, 100150, 1.0f, 0, 0, kInf, 0), 999);
    EXPECT_EQ(SharpenFilter::blockDetail(2000, 100150, 1.0f, 0, 0, kInf, 0), 998);
}

// Holds one tile of the sharpening step whose image is filled by hand, so the filter can be called
// on it directly. The 8 x 8 plane only gives the pipe a source.
struct SharpenTile
{
    AssetPtr<TileStack> stack;
    AssetPtr<StackTile> tile;
    Plane3 plane{8, 8};
    SharpenTile(ProcessingSettings* ps, uint16_t fill)
    {
        TileSize::s_width = TileSize::s_height = 256;
        auto* pipe = keptPipe();
        pipe->addFilter(new PlaneSource(plane), ImagePipeline::Last);
        pipe->addFilter(new SharpenFilter, ImagePipeline::Last);
        pipe->numberSteps();
        stack = AssetPtr<TileStack>(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(new StacklessVersion(ps)), 0, true));
        tile = stack->tileAt(0, 0, 1);
        tile->ensureImageValid(1, stack->pipeSettings(), 3, 2, true);
        tile->image()->clear(fill, fill, fill);
    }
    // Coordinates start at the padded corner, so x runs from 0 to 263. Without an image argument
    // it addresses the tile's own image.
    uint16_t& at(int x, int y, int c, BImage* img = nullptr)
    {
        img = img ? img : tile->image();
        return img->data16[size_t(c) * img->planeWords() + size_t(y) * img->rowWords() + size_t(x)];
    }
    // The same value on all channels makes a neutral dot, whose luminance is that value in either
    // form.
    void dot(int x, int y, uint16_t v)
    {
        for (int c = 0; c < 3; ++c)
            at(x, y, c) = v;
    }
};

TEST_F(DetailTest, SharpenOnHeldOptionsOnly)
{
    SharpenFilter f;
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    SharpenTile t(&ps, 30000);
    const PipeSettings& pipe = t.stack->pipeSettings();
    EXPECT_FALSE(f.needsToRunLayer(ps, pipe, main));
    main->options->setBool(OptionId::kSharpenon, 0, true, false);
    EXPECT_TRUE(f.needsToRunLayer(ps, pipe, main)); // the default amount 100 is not 0
    t.dot(100, 100, 50000);
    f.runLayer(ps, pipe, *t.tile, main);            // but an amount not held counts as 0
    EXPECT_EQ(t.at(101, 100, 0), 30000);
    main->options->setInt(OptionId::kNewsharpen, 0, 100, false);
    f.runLayer(ps, pipe, *t.tile, main);
    EXPECT_LT(t.at(101, 100, 0), 30000); // the dot's halo darkens
    EXPECT_GT(t.at(100, 100, 0), 50000);
    main->options->setInt(OptionId::kNewsharpen, 0, 0, false);
    EXPECT_FALSE(f.needsToRunLayer(ps, pipe, main));
}

TEST_F(DetailTest, SharpenFlatTilesAndLimits)
{
    SharpenFilter f;
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    {
        SharpenTile t(&ps, 23456);
        f.rgbSharpenSIMD(*t.tile, 0, 300, 6, true);
        // The columns lie on both sides of the places where the luminance form changes, 5 to 6 and
        // 261 to 262, and at both kinds of column away from them.
        for (int x : {0, 5, 6, 100, 261, 262, 263})
            EXPECT_EQ(t.at(x, 131, 1), 23456) << x;
    }
    {   // a white dot on black: the dot stays at white, the dark ring at black
        SharpenTile t(&ps, 0);
        t.dot(50, 50, 65535);
        // Sense 0 turns the threshold off, so the full detail reaches the clamps at 65535 and 0.
        f.rgbSharpenSIMD(*t.tile, 0, 500, 0, true);
        EXPECT_EQ(t.at(50, 50, 0), 65535);
        EXPECT_EQ(t.at(51, 50, 0), 0);
        EXPECT_EQ(t.at(52, 52, 2), 0);
    }
    {   // below the last padded row (Hp = 264) the blur repeats the row four above
        SharpenTile t(&ps, 10000);
        for (int x = 0; x < 264; ++x)
            t.dot(x, 260, 30000);
        f.rgbSharpenSIMD(*t.tile, 0, 100, 0, true);
        // Rows 262 and 263 see row 260 twice (once more as the copy below): detail -4000, where a
        // mirror about the last row would give -2000. Row 258 sees it once at weight 1.
        EXPECT_EQ(t.at(100, 262, 1), 6000);
        EXPECT_EQ(t.at(7, 263, 0), 6000);
        // A row next to the line gets two tenths of it and a row two away gets one tenth: 10000 -
        // 20000 x 2 / 10 = 6000 at row 261, and 10000 - 20000 x 1 / 10 = 8000 at row 258.
        EXPECT_EQ(t.at(100, 261, 1), 6000);
        EXPECT_EQ(t.at(263, 258, 2), 8000);
        EXPECT_EQ(t.at(100, 100, 1), 10000);
    }
}

// The luminance form is the column's: the exact one on columns 0 to 5 and after the last whole block
// of eight, the averaging one in the blocks from column 6 (6 to 261 of a padded width of 264). On a
// flat colour whose two forms differ by one (30000 and 30001), the luminance steps up between
// columns 5 and 6 and down between 261 and 262: the detail darkens the lower side of each step and
// brightens the upper, and leaves the columns away from the steps as they were.
TEST_F(DetailTest, SharpenLuminanceFormChangesAtColumnsSixAndTheLastBlocksEnd)
{
    SharpenFilter f;
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    // The colour must really split the two forms, or the pattern expected below would mean
    // nothing.
    ASSERT_EQ(SharpenFilter::exactLuminance(30001, 30000, 30000), 30000);
    ASSERT_EQ(SharpenFilter::averagedLuminance(30001, 30000, 30000), 30001);
    SharpenTile t(&ps, 0);
    t.tile->image()->clear(30001, 30000, 30000);
    ASSERT_EQ(t.tile->image()->paddedWidth(), 264);
    f.rgbSharpenSIMD(*t.tile, 0, 500, 0, true);
    // Collects the changed columns with their signs, so a mismatch shows the whole pattern in one
    // message.
    std::string changed;
    for (int x = 0; x < 264; ++x) {
        const int d = int(t.at(x, 131, 1)) - 30000;
        if (d != 0)
            changed += " " + std::to_string(x) + (d < 0 ? "-" : "+");
        EXPECT_EQ(int(t.at(x, 131, 0)) - 30001, d) << x;  // the same detail on every channel
        EXPECT_EQ(int(t.at(x, 131, 2)) - 30000, d) << x;
    }
    EXPECT_EQ(changed, " 5- 6+ 7+ 260+ 261+ 262- 263-");
}

TEST_F(DetailTest, SharpenAnAdjustmentLayerThroughTheTempImage)
{
    SharpenFilter f;
    ProcessingSettings ps;
    addLayer(ps, 0, 0);
    SettingsLayer* layer = addLayer(ps, 2, 1);
    layer->options->setBool(OptionId::kSharpenon, 0, true, false);
    layer->options->setInt(OptionId::kNewsharpen, 0, 200, false);
    SharpenTile t(&ps, 30000);
    t.dot(40, 40, 60000);
    // An adjustment layer sharpens this copy and writes its result to the temp image. The tile's
    // own image has to stay as it is, which is why the two are given different dots.
    t.tile->copyIntoMainLayerImage(t.tile->image());
    t.dot(40, 40, 30000); // the tile itself changed since: the copy is what sharpens
    f.runLayer(ps, t.stack->pipeSettings(), *t.tile, layer);
    EXPECT_TRUE(t.tile->usesTempImage);
    EXPECT_EQ(t.at(40, 40, 0), 30000);
    EXPECT_GT(t.at(40, 40, 0, t.tile->tempImage()), 60000);
    EXPECT_LT(t.at(41, 40, 0, t.tile->tempImage()), 30000);
}

TEST_F(DetailTest, SharpenTileSizesAgreeWithinTheLuminanceFormBound)
{
    // A column's luminance form depends on its place in the tile: the forms differ by at most 1,
    // so a blur sum by at most 100 and the detail (before the threshold ramp, whose slope is at
    // most 3) by at most 2 x amount/100; with the final rounding, 3 x 2 x 3 + 1 = 19 at amount 300.
    const Plane3& p = photo();
    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    main->options->setBool(OptionId::kSharpenon, 0, true, false);
    main->options->setInt(OptionId::kNewsharpen, 0, 300, false);
    // Sense 2 sets the ramp from 128 to 256. The ramp d x (d - lo) / lo has the slope (2d - lo) /
    // lo, which reaches 3 at d = 2 x lo; that is the 3 used in the bound above.
    main->options->setInt(OptionId::kSharpensense, 0, 2, false);
    const Render a = renderRgb(p, new SharpenFilter, 256, &ps);
    const Render b = renderRgb(p, new SharpenFilter, 512, &ps);
    ASSERT_EQ(a.error, 0);
    ASSERT_EQ(b.error, 0);
    const int d = maxDifference(a.out, b.out);
    EXPECT_LE(d, 19);
    EXPECT_NE(a.out.v, p.v); // it did sharpen
}

// ---------------------------------------------------------------- a photograph through the chain

double spread(const Plane3& p, int c)
{
    // Standard deviation of one channel, as the root of the mean square less the squared mean. The
    // planes lie one after another in v, so channel c starts at c x n.
    double sum = 0, sum2 = 0;
    const size_t n = size_t(p.w) * p.h;
    for (size_t i = 0; i < n; ++i) {
        const double v = p.v[size_t(c) * n + i];
        sum += v;
        sum2 += v * v;
    }
    return std::sqrt(sum2 / n - (sum / n) * (sum / n));
}

// Takes linear values and stores them sRGB-encoded, through the inverse table indexed by the
// 16-bit sample. The planes are interleaved into one row buffer, as the contiguous layout
// requires.
bool writeTiff16(const QString& path, const Plane3& p)
{
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(p.w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(p.h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    std::vector<uint16_t> line(size_t(p.w) * 3);
    const uint16_t* encode = Zizevadi::sRgbLut()->m_inverseLut;
    bool ok = true;
    for (int y = 0; y < p.h && ok; ++y) {
        for (int x = 0; x < p.w; ++x)
            for (int c = 0; c < 3; ++c)
                line[size_t(x) * 3 + c] = encode[p.at(x, y, c)];
        ok = TIFFWriteScanline(t, line.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(t);
    return ok;
}

// The photograph in linear light through local contrast, sharpening, colour, selective colour
// and an S curve, in the main pipe's order; written as a TIFF (into LMV_LOOK_DIR when set, to
// look at it).
TEST_F(DetailTest, PhotographThroughTheChainIsWrittenAsATiff)
{
    const Plane3& encoded = photo();
    Plane3 linear(encoded.w, encoded.h);
    // The photograph's samples are sRGB-encoded; this table takes them to linear light, and
    // writeTiff16 uses its inverse on the way out.
    const uint16_t* F = Zizevadi::sRgbLut()->m_lut;
    for (size_t i = 0; i < linear.v.size(); ++i)
        linear.v[i] = F[encoded.v[i]];

    ProcessingSettings ps;
    SettingsLayer* main = addLayer(ps, 0, 0);
    OptionList* o = main->options;
    o->setBool(QStringLiteral("lc_enabled"), 0, true);
    o->setBool(OptionId::kSharpenon, 0, true, false);
    o->setInt(OptionId::kNewsharpen, 0, 150, false);
    o->setInt(QStringLiteral("sat"), 0, 30);
    CSelectiveColorData sc;
    sc.range(4).hue = -25; // the blue range towards cyan
    sc.range(4).saturation = 20;
    o->setString(QStringLiteral("selective_color"), 0, sc.data());
    o->setBool(QStringLiteral("curveson"), 0, true);
    // The arrays are values taken out of the option list, so changing them has no effect until
    // setVariant puts them back.
    int2Array n = o->getVariant(QStringLiteral("curves_m_cn")).value<int2Array>();
    int2Array cx = o->getVariant(QStringLiteral("curves_m_cx")).value<int2Array>();
    int2Array cy = o->getVariant(QStringLiteral("curves_m_cy")).value<int2Array>();
    n.set(0, 0, 4);
    // 16384 is lowered to 11000 and 49152 raised to 54500 with the ends fixed, which darkens
    // shadows and brightens highlights. The count set above must match these four points.
    const int xs[4] = {0, 16384, 49152, 65535}, ys[4] = {0, 11000, 54500, 65535};
    for (int k = 0; k < 4; ++k) {
        cx.set(k, 0, uint16_t(xs[k]));
        cy.set(k, 0, uint16_t(ys[k]));
    }
    o->setVariant(QStringLiteral("curves_m_cn"), 0, QVariant::fromValue(n));
    o->setVariant(QStringLiteral("curves_m_cx"), 0, QVariant::fromValue(cx));
    o->setVariant(QStringLiteral("curves_m_cy"), 0, QVariant::fromValue(cy));

    TileSize::s_width = TileSize::s_height = 256;
    auto* pipe = keptPipe();
    pipe->addFilter(new PlaneSource(linear), ImagePipeline::Last);
    for (PipeFilter* f : {static_cast<PipeFilter*>(new USMFilter), static_cast<PipeFilter*>(new SharpenFilter),
                          static_cast<PipeFilter*>(new ColorFilter), static_cast<PipeFilter*>(new SelectiveColorFilter),
                          static_cast<PipeFilter*>(new CurvesFilter)})
        pipe->addFilter(f, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(new StacklessVersion(&ps)), 0, true));
    Plane3 out(linear.w, linear.h);
    int error = 0;
    ASSERT_TRUE(pipetest::renderAll(*stack, out, &error)) << error;
    // Compares standard deviations per channel; a chain that passed the image through unchanged
    // would fail here.
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(spread(out, c), spread(linear, c)) << c; // the S curve and local contrast widen it

    const QByteArray look = qgetenv("LMV_LOOK_DIR");
    // Removed with its contents when the test ends, so the files stay only if LMV_LOOK_DIR is set.
    // It must live until the file has been opened again below.
    QTemporaryDir dir;
    const QString folder = look.isEmpty() ? dir.path() : QFile::decodeName(look);
    const QString path = folder + QStringLiteral("/coffee_developed.tif");
    ASSERT_TRUE(writeTiff16(path, out));
    ASSERT_TRUE(writeTiff16(folder + QStringLiteral("/coffee_source.tif"), linear));
    if (!look.isEmpty()) // 8-bit copies for an image viewer
        for (const Plane3* p : {&linear, &out}) {
            QImage view(p->w, p->h, QImage::Format_RGB888);
            const uint16_t* encode = Zizevadi::sRgbLut()->m_inverseLut;
            for (int y = 0; y < p->h; ++y)
                for (int x = 0; x < p->w; ++x)
                    view.setPixel(x, y, qRgb(encode[p->at(x, y, 0)] >> 8, encode[p->at(x, y, 1)] >> 8,
                                             encode[p->at(x, y, 2)] >> 8));
            view.save(folder + (p == &out ? QStringLiteral("/coffee_developed.png") : QStringLiteral("/coffee_source.png")));
        }
    // Reading the file back shows that it was closed properly and carries the right size; the
    // pixels aren't compared.
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
    ASSERT_NE(t, nullptr);
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFClose(t);
    EXPECT_EQ(int(w), out.w);
    EXPECT_EQ(int(h), out.h);
}

} // namespace
