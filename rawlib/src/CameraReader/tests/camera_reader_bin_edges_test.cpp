// Binning at the picture's edges: every pixel of a reduced picture, its last row and column
// included, is developed from samples of its own colour near its place, on any size, phase and
// mip level, and a tile's padding inside the picture holds its neighbours' pixels.

#include "Utilities/Image/BufferedPointer.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "cameras/CameraTableRow.h"
#include "Metadata/ExifList.h"
#include "Pipe/ICameraImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <cstdlib>
#include <vector>

#include "BinningDoubles.h"

namespace {

class ExifTables : public ::testing::Environment
{
public:
    void SetUp() override { ExifList::buildFactoryDefaults(); }
};
const ::testing::Environment* const kExifTables = ::testing::AddGlobalTestEnvironment(new ExifTables);

class FakePlugin : public CameraReaderPlugin
{
public:
    const CameraTableRow* cameras() const override { return nullptr; }
    int parseMaker(ICameraImageExifList*) override { return 1; }
};

struct Engine
{
    std::unique_ptr<CameraReader> reader;
    explicit Engine(CameraDescriptor* d)
    {
        reader.reset(new CameraReader(nullptr, d, BString(QStringLiteral("/nonexistent/file.raw"))));
        reader->setPlugin(new FakePlugin, false);
    }
};

using namespace binning;

// Colour of raw site (x, y) for the phase (grx, gry): 0 red, 1 green, 2 blue.
int colourAt(int x, int y, int grx, int gry)
{
    const bool redRow = (y & 1) == gry;
    const bool green = redRow ? (x & 1) == grx : (x & 1) != grx;
    return green ? 1 : (redRow ? 0 : 2);
}

// Each colour a plane of its own that rises gently to the right and down, the three far apart:
// a sample of the wrong colour, or none, is plain in any output pixel.
int field(int c, int x, int y)
{
    static const int base[3] = {30000, 8000, 18000};
    return base[c] + 3 * x + 5 * y;
}

std::vector<uint16_t> mosaic(int w, int h, int grx, int gry)
{
    std::vector<uint16_t> m(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m[size_t(y) * size_t(w) + size_t(x)] = uint16_t(field(colourAt(x, y, grx, gry), x, y));
    return m;
}

// The cells of the picture, by size, phase, clip and mip: those of the last raw row or column
// with nothing after them, the last row whose kernels would reach past the data, the padding
// around the picture.
struct Case
{
    int w, h, grx, gry, mip, margin;
};
const Case kCases[] = {
    {64, 40, 1, 0, 1, 0}, // even sizes, the last raw row green and blue
    {64, 40, 0, 1, 1, 0}, // the other phase: the last raw row and column red
    {65, 41, 1, 0, 1, 0}, // odd sizes: the last output row and column have a red site and no partner
    {65, 41, 0, 1, 1, 0}, // odd sizes, the first raw row green and blue: the last row past the trim
    {66, 42, 0, 0, 2, 0}, // mip 2
    {67, 43, 1, 1, 2, 0},
    {70, 46, 1, 0, 3, 0}, // mip 3
    {72, 48, 1, 0, 4, 0}, // mip 4: a cell taller than the kernels' reach
    {72, 48, 1, 0, 1, 3}, // a clip inside masked margins of black
    {75, 49, 0, 1, 2, 5},
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.w << "x" << c.h << " phase " << c.grx << c.gry << " mip " << c.mip << " margin " << c.margin;
}

// A mosaic of the case, its masked margins black.
std::vector<uint16_t> mosaicOf(const Case& c)
{
    std::vector<uint16_t> m = mosaic(c.w, c.h, c.grx, c.gry);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (x < c.margin || y < c.margin || x >= c.w - c.margin || y >= c.h - c.margin)
                m[size_t(y) * size_t(c.w) + size_t(x)] = 0;
    return m;
}

// A reader of the case with one tile of tileW x tileH at (tx, ty) of the level.
struct Binned
{
    binning::BinSetupOf<Engine> s;
    Binned(const Case& c, int tileW, int tileH, int pad, int tx, int ty, bool spans)
        : s(c.w, c.h, tileW, tileH, pad, c.mip, 100, c.grx, c.gry)
    {
        s.e.reader->rawClipRect() = QRect(c.margin, c.margin, c.w - 2 * c.margin, c.h - 2 * c.margin);
        s.tile.tx = tx;
        s.tile.ty = ty;
        const std::vector<uint16_t> m = mosaicOf(c);
        RawData raw(m, c.w, spans);
        ok = s.e.reader->runBin(raw, &s.tile);
    }
    bool ok = false;
    QSize size() const { return s.e.reader->getMipSize(s.tile.settings->mipLevel); }
};

} // namespace

TEST(CameraReaderBinEdges, EveryPixelComesFromItsOwnColourNearItsPlace)
{
    for (const Case& c : kCases) {
        for (bool spans : {true, false}) {
            SCOPED_TRACE(testing::Message() << c << (spans ? " spans" : " copied rows"));
            const int scale = 1 << c.mip, pad = 4;
            const QSize size = Binned(c, 1, 1, 0, 0, 0, spans).size();
            Binned b(c, size.width(), size.height(), pad, 0, 0, spans);
            ASSERT_TRUE(b.ok);
            const int left = c.margin, top = c.margin, right = c.w - 1 - c.margin, bottom = c.h - 1 - c.margin;
            for (int j = 0; j < size.height(); ++j)
                for (int i = 0; i < size.width(); ++i) {
                    const int pi = i, pj = j;
                    // The pixel stands for the raw rows and columns of its cell and a few samples
                    // around it (the kernels' reach), inside the clip: its value lies in the field
                    // there.
                    const int x0 = std::max(left, left + pi * scale - 3);
                    const int x1 = std::min(right, left + pi * scale + scale + 4);
                    const int y0 = std::max(top, top + pj * scale - 3);
                    const int y1 = std::min(bottom, top + pj * scale + scale + 4);
                    for (int ch = 0; ch < 3; ++ch) {
                        const int lo = field(ch, x0, y0), hi = field(ch, x1, y1);
                        const int v = b.s.img->at(ch, i, j);
                        EXPECT_TRUE(v >= lo && v <= hi) << "pixel " << i << "," << j << " plane " << ch << ": " << v
                                                        << " outside " << lo << ".." << hi;
                    }
                }
        }
    }
}

// A picture binned in tiles gives each tile, its padding included, the pixels of the picture
// binned whole: a tile's edge is no edge of the picture, and a tile at the picture's edge has
// the whole picture's last rows and columns.
TEST(CameraReaderBinEdges, TilesAndTheirPaddingMatchThePictureBinnedWhole)
{
    const int tileW = 12, tileH = 8, pad = 4;
    for (const Case& c : kCases) {
        for (bool spans : {true, false}) {
            SCOPED_TRACE(testing::Message() << c << (spans ? " spans" : " copied rows"));
            const QSize size = Binned(c, 1, 1, 0, 0, 0, spans).size();
            Binned whole(c, size.width(), size.height(), pad, 0, 0, spans);
            ASSERT_TRUE(whole.ok);
            for (int ty = 0; ty < size.height(); ty += tileH)
                for (int tx = 0; tx < size.width(); tx += tileW) {
                    // The tile's visible part, as the pipe gives it: the last ones are cut short.
                    Binned t(c, std::min(tileW, size.width() - tx), std::min(tileH, size.height() - ty), pad, tx,
                             ty, spans);
                    ASSERT_TRUE(t.ok);
                    const int w = t.s.img->width(), h = t.s.img->height();
                    for (int j = -pad; j < h + pad; ++j)
                        for (int i = -pad; i < w + pad; ++i) {
                            // Beyond the picture the padding is the tile's own.
                            const int X = tx + i, Y = ty + j;
                            if (X < 0 || Y < 0 || X >= size.width() || Y >= size.height())
                                continue;
                            for (int ch = 0; ch < 3; ++ch)
                                ASSERT_EQ(t.s.img->at(ch, i, j), whole.s.img->at(ch, X, Y))
                                    << "tile " << tx << "," << ty << " pixel " << i << "," << j << " plane " << ch;
                        }
                }
        }
    }
}
