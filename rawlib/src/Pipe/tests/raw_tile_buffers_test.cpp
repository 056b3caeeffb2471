// The raw data step writes a mosaic tile's samples and nothing beyond: no word past any buffer
// it allocates (every block of this program carries a check word after its end), and no row
// past the tile's padded image (the image keeps its row table right behind its pixels).
#include "RawDevelopmentFixture.h"

#include "CameraReader/CameraReader.h"
#include "Pipe/UncompressedRawDataFilter.h"
#include "Utilities/Image/BImage.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// Every block handed out by operator new here has its size in front and a check word behind; a
// block whose check word changed is counted when it is given back.
namespace {
constexpr size_t kHead = 16;
constexpr uint64_t kCheck = 0x5AFEC0DE5AFEC0DEull;
std::atomic<long> g_damagedBlocks{0};

void* checkedAlloc(size_t n)
{
    auto* p = static_cast<unsigned char*>(std::malloc(kHead + n + sizeof kCheck));
    if (!p)
        return nullptr;
    std::memcpy(p, &n, sizeof n);
    std::memcpy(p + kHead + n, &kCheck, sizeof kCheck);
    return p + kHead;
}

void checkedFree(void* q)
{
    if (!q)
        return;
    auto* p = static_cast<unsigned char*>(q) - kHead;
    size_t n = 0;
    std::memcpy(&n, p, sizeof n);
    uint64_t check = 0;
    std::memcpy(&check, p + kHead + n, sizeof check);
    if (check != kCheck)
        g_damagedBlocks.fetch_add(1);
    std::free(p);
}
} // namespace

void* operator new(size_t n)
{
    if (void* p = checkedAlloc(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return checkedAlloc(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return checkedAlloc(n); }
void operator delete(void* p) noexcept { checkedFree(p); }
void operator delete[](void* p) noexcept { checkedFree(p); }
void operator delete(void* p, size_t) noexcept { checkedFree(p); }
void operator delete[](void* p, size_t) noexcept { checkedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { checkedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { checkedFree(p); }

namespace {

using rawdevelopment::samplesOf;
using rawdevelopment::stepOf;

class RawTileBuffers : public rawdevelopment::Fixture
{
protected:
    // Renders every mosaic tile of a DNG of `o`; its tiles in grid order.
    QList<AssetPtr<StackTile>> mosaicsOf(const QString& name, const DngFixture::Options& o, AssetPtr<TileStack>& s)
    {
        DngFixture::Result r;
        AssetPtr<VersionAsset> v = versionOf(writeDng(name, o, r), "DngReader", QSize(o.cropWidth, o.cropHeight));
        QList<AssetPtr<StackTile>> tiles;
        if (v.isNull())
            return tiles;
        s = v->tileStack(0, true);
        if (s.isNull())
            return tiles;
        for (int e : render(s, stepOf("RawData"), tiles))
            EXPECT_EQ(e, 0);
        return tiles;
    }
};

struct Layout
{
    const char* name;
    int width, height, cropX, cropY, cropWidth, cropHeight;
    int marginRight, marginBottom; // raw samples beyond the active area
};

// Clips inside the raw, one reaching the raw's own right and bottom edges (no samples beyond
// it), and one narrower than a tile.
const Layout kLayouts[] = {
    {"inside", 160, 120, 3, 1, 150, 110, 2, 4},
    {"to the raw's edges", 160, 120, 4, 2, 156, 118, 0, 0},
    {"narrow", 64, 48, 2, 2, 37, 21, 2, 4},
};

DngFixture::Options optionsOf(const Layout& l)
{
    DngFixture::Options o;
    o.width = l.width;
    o.height = l.height;
    o.cropX = l.cropX;
    o.cropY = l.cropY;
    o.cropWidth = l.cropWidth;
    o.cropHeight = l.cropHeight;
    o.marginRight = l.marginRight;
    o.marginBottom = l.marginBottom;
    return o;
}

TEST_F(RawTileBuffers, MosaicTilesWriteNothingPastAnyBlock)
{
    int n = 0;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.name);
        const long before = g_damagedBlocks.load();
        AssetPtr<TileStack> s;
        const QList<AssetPtr<StackTile>> tiles = mosaicsOf(QStringLiteral("b%1.dng").arg(n++), optionsOf(l), s);
        ASSERT_FALSE(tiles.isEmpty());
        EXPECT_EQ(g_damagedBlocks.load(), before);
    }
}

// Every row of a mosaic tile, read the way the later steps read it (through the image's rows),
// is the clip's row mirrored; the image's own row table survives the step.
TEST_F(RawTileBuffers, MosaicTileRowsReadThroughTheImageAreTheMirroredClip)
{
    int n = 0;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.name);
        AssetPtr<TileStack> s;
        const QList<AssetPtr<StackTile>> tiles = mosaicsOf(QStringLiteral("r%1.dng").arg(n++), optionsOf(l), s);
        ASSERT_FALSE(tiles.isEmpty());
        AssetPtr<UnCompressedRawDataAsset> u = master->unCompressedRawDataAsset();
        AutoUser users;
        ASSERT_EQ(u->waitBlock(users), 0);
        const std::vector<uint16_t> raw = samplesOf(*u);
        CameraReader* reader = master->cameraReaderAsset()->cameraReader();
        const QRect clip = reader->rawClipRect();
        const int W = reader->rawWidth();
        for (const AssetPtr<StackTile>& t : tiles) {
            BImage* img = t->image();
            ASSERT_NE(img, nullptr);
            for (int y = 0; y < img->height; ++y) {
                // Where the row table says row y lies: a damaged table would send the read anywhere.
                ASSERT_EQ(img->row8(y), img->origin + size_t(y) * size_t(img->rowBytes))
                    << "tile " << t->column() << "," << t->row() << " row " << y;
                const uint16_t* row = img->row16(y);
                for (int x = -img->padWidth; x < img->width + img->padWidth; ++x) {
                    const int rx = clip.left() + t->x() + x, ry = clip.top() + t->y() + y;
                    const int mx = clip.left() + UncompressedRawDataFilter::mirrorEven(rx - clip.left(), clip.width());
                    const int my = clip.top() + UncompressedRawDataFilter::mirrorEven(ry - clip.top(), clip.height());
                    ASSERT_EQ(row[x], raw[size_t(my) * size_t(W) + size_t(mx)])
                        << "tile " << t->column() << "," << t->row() << " at " << x << "," << y;
                }
            }
        }
    }
}

} // namespace
