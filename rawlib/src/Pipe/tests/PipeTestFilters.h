/*
 * Provides a small pipe whose result can be worked out independently, to check tiled rendering
 * sample by sample. TestPipe chains source, gain, a skipped step, blur, half-size and inversion;
 * renderAll asks for the last step's tiles and stitches them together, and referenceImage does the
 * same arithmetic without tiles. The two must stay in step: a changed formula, rounding or order
 * in a filter needs the same change in the reference. The filters count their runs, so tests can
 * also see how often a step was executed.
 */
#pragma once
// Filters of the pipe tests: a source drawing a known function, an in-place gain, a step that
// never runs, a 5 x 5 blur reading its neighbours through TileMapper, a half-size step and one
// that yields once per render; and the same operations on a whole image.

#include "../../Asset/tests/TestAssets.h"

#include "Utilities/Image/BImage.h"
#include "Utilities/Image/BImagePool.h"
#include "Pipe/ImagePipeline.h"
#include "Asset/MemoryManager.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/PipeSettings.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileMapper.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"

#include <QRect>

#include <atomic>
#include <memory>
#include <vector>

namespace pipetest {

// A new empty pipe that is never deleted but stays reachable to the end of the program: tiles
// the allocators keep can outlive the test that made them, and their pipe must outlive them.
inline ImagePipeline* newKeptPipe()
{
    // The vector is allocated and never deleted, so no destructor frees the pipes at program exit.
    // Growing it moves the owning pointers but not the pipes, so pointers handed out earlier stay
    // valid.
    static auto* s_pipes = new std::vector<std::unique_ptr<ImagePipeline>>;
    s_pipes->emplace_back(new ImagePipeline);
    return s_pipes->back().get();
}

inline void ensurePipeEnvironment(int workers = 8)
{
    ensureResources(workers);
    MemoryManager::instance();
    BImagePool::instance();
}

// A whole planar 3-channel image for the reference results.
struct Plane3
{
    int w = 0, h = 0;
    std::vector<uint16_t> v;
    // All samples start at zero. The first factor is widened to size_t so that the product is not
    // computed in int.
    Plane3(int width, int height) : w(width), h(height), v(size_t(width) * height * 3) {}
    uint16_t& at(int x, int y, int c) { return v[(size_t(c) * h + y) * w + x]; }
    uint16_t at(int x, int y, int c) const { return v[(size_t(c) * h + y) * w + x]; }
};

// Depends on image coordinates alone, so a pixel gets the same value however the image is tiled.
// The product term breaks up the plain ramp, which helps a misplaced tile show. For (10, 20, 1):
// 370 + 1820 + 7001 + 200 = 9391.
inline uint16_t sourceValue(int x, int y, int c) { return uint16_t((x * 37 + y * 91 + c * 7001 + (x * y) % 251) & 0xFFFF); }

// Steps from the row in the first plane to plane c by whole planes, counted in 16-bit words rather
// than bytes.
inline uint16_t& px(BImage* img, int x, int y, int c) { return img->row16(y)[size_t(c) * img->planeWords() + x]; }

// Filters that take their tile allocator from a test when one is set.
struct AllocatorChoice
{
    // Returns a reference to the pointer, so a test assigns its allocator through the call and has
    // to assign null afterwards to give later tests the normal one.
    static Allocator*& tiny()
    {
        static Allocator* s_tiny = nullptr;
        return s_tiny;
    }
};

class TestFilter : public PipeFilter
{
public:
    // Atomic because several workers can be rendering tiles with the same filter object at once.
    std::atomic<int> runs{0};
    Allocator* tileAllocator(TileStack& stack) override
    {
        return AllocatorChoice::tiny() ? AllocatorChoice::tiny() : PipeFilter::tileAllocator(stack);
    }
};

class SourceFilter : public TestFilter
{
public:
    explicit SourceFilter(QSize size) : m_size(size) {}
    QString name() const override { return QStringLiteral("Source"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override { return m_size; }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        ++runs;
        tile.ensureImageValid(1, pipe, 3, 2, true);
        BImage* img = tile.image();
        // Fills the active area and leaves the border alone, so a later step that needs neighbours
        // has to read them from the neighbouring tiles.
        const QSize a = tile.activeSize();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    px(img, x, y, c) = sourceValue(tile.x() + x, tile.y() + y, c);
    }

private:
    QSize m_size;
};

// Integer arithmetic: 1000 with gain 50 gives 750 + 100 + 50 = 900. The largest input gives 49251
// plus the gain, so the upper clamp takes effect for gains above 16284. There is no lower clamp,
// so gains should not go below -100.
inline uint16_t gainOf(uint16_t v, int gain) { return uint16_t(qMin(65535, v * 3 / 4 + 100 + gain)); }

class GainFilter : public TestFilter
{
public:
    std::atomic<int> gain{0};
    // When set, the first run changes the settings while it renders (with the gain it read).
    std::atomic<int> changeTo{-1};
    QString name() const override { return QStringLiteral("Gain"); }
    void run(const ProcessingSettings&, const PipeSettings&, StackTile& tile) override
    {
        ++runs;
        // Read before any change is made, so this run finishes with the old gain and its result is
        // out of date once the settings change is announced.
        const int g = gain.load();
        // The exchange takes the value and resets it in one step, so just one of several
        // concurrent runs makes the change.
        const int next = changeTo.exchange(-1);
        if (next >= 0) {
            // Stored before the stack is told, so that a render started by the notice already
            // reads the new gain.
            gain.store(next);
            tile.stackPointer()->versionSettingsChanged(0);
        }
        // Works in place on the input's pixels, so a repeated run needs fresh input: 1000 at gain
        // 0 becomes 850, and a second pass would make it 737.
        BImage* img = tile.image();
        const QSize a = tile.activeSize();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    px(img, x, y, c) = gainOf(px(img, x, y, c), g);
    }
};

// Sits between gain and blur so that the blur's input step has to be resolved past it. Its run
// count should stay at zero.
class SkippedFilter : public TestFilter
{
public:
    QString name() const override { return QStringLiteral("Skipped"); }
    bool needsToRun(const ProcessingSettings&, const PipeSettings&) override { return false; }
    void run(const ProcessingSettings&, const PipeSettings&, StackTile&) override { ++runs; }
};

// Tiles of `step` - 1 (as it resolves) meeting a rectangle, as prerequisites.
inline QList<BaseAssetPtr> inputTiles(StackTile& tile, int step, const QRect& r)
{
    // Copied one by one because the tiles come as StackTile pointers while prerequisites are
    // BaseAssetPtr.
    QList<BaseAssetPtr> out;
    for (const AssetPtr<StackTile>& t : tile.stackPointer()->tilesIn(r, step - 1))
        out.append(t);
    return out;
}

class BlurFilter : public TestFilter
{
public:
    QString name() const override { return QStringLiteral("Blur"); }
    bool isLargeRadius(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings&, const PipeSettings&, StackTile& tile) override
    {
        const QSize a = tile.activeSize();
        // Two pixels more on each side, the blur's radius. A 64 x 64 tile at the origin asks for
        // the rectangle from (-2, -2) of size 68 x 68, which reaches outside the image; run()
        // clamps its reads to match.
        return inputTiles(tile, step(), QRect(tile.x() - 2, tile.y() - 2, a.width() + 4, a.height() + 4));
    }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        ++runs;
        TileStack* s = tile.stackPointer();
        // The step just before may be one that doesn't run, so the lookup below needs the number
        // of the step that really made the input.
        const int inStep = s->runningStep(step() - 1);
        const QSize in = s->sizeAt(inStep);
        const QSize ts = pipe.tileSize();
        TileMapper mapper(tile.prerequisites(), pipe.mip());
        // The 3 x 3 neighbourhood of input images, looked up once.
        BImage* near[3][3] = {};
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                const int c = tile.column() + dc, r = tile.row() + dr;
                // A neighbour exists if its first pixel lies inside the input: at width 100 and
                // tile width 64, column 1 starts at 64 and exists, column 2 would start at 128 and
                // stays null.
                if (c >= 0 && r >= 0 && c * ts.width() < in.width() && r * ts.height() < in.height())
                    near[dr + 1][dc + 1] = mapper.imageAt(c, r, inStep);
            }
        tile.ensureImageValid(1, pipe, 3, 2, true);
        BImage* out = tile.image();
        const QSize a = tile.activeSize();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    int sum = 0;
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int dx = -2; dx <= 2; ++dx) {
                            // Coordinates outside the image repeat the nearest edge pixel, as the
                            // reference does.
                            const int X = qBound(0, tile.x() + x + dx, in.width() - 1);
                            const int Y = qBound(0, tile.y() + y + dy, in.height() - 1);
                            // Turns the pixel's tile position into an index from 0 to 2 around
                            // this tile. In column 1 with 64-pixel tiles, X = 63 gives 0 - 1 + 1 =
                            // 0, the left neighbour, read at its pixel 63. Clamped coordinates
                            // never pick an entry skipped above. Tiles must be at least 2 pixels
                            // wide and high, or the radius would reach past the nine images.
                            BImage* img = near[Y / ts.height() - tile.row() + 1][X / ts.width() - tile.column() + 1];
                            sum += px(img, X % ts.width(), Y % ts.height(), c);
                        }
                    // Adding half the divisor rounds to nearest: a sum of 37 gives 1 and 38 gives
                    // 2. The sum of 25 samples fits an int easily.
                    px(out, x, y, c) = uint16_t((sum + 12) / 25);
                }
    }
};

class HalfFilter : public TestFilter
{
public:
    QString name() const override { return QStringLiteral("Half"); }
    bool isLargeRadius(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize& in) override { return in / 2; }
    // Has to agree with size() and with the factor of two used in prerequisites() and run().
    QTransform transform(const ProcessingSettings&, const PipeSettings&, const QSize&) override
    {
        return QTransform::fromScale(0.5, 0.5);
    }
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings&, const PipeSettings&, StackTile& tile) override
    {
        const QSize a = tile.activeSize();
        // Output pixels cover 2 x 2 input pixels each, so a tile at x = 32, 32 wide, needs input
        // columns 64 to 127.
        return inputTiles(tile, step(), QRect(2 * tile.x(), 2 * tile.y(), 2 * a.width(), 2 * a.height()));
    }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        ++runs;
        TileStack* s = tile.stackPointer();
        const int inStep = s->runningStep(step() - 1);
        const QSize ts = pipe.tileSize();
        TileMapper mapper(tile.prerequisites(), pipe.mip());
        tile.ensureImageValid(1, pipe, 3, 2, true);
        BImage* out = tile.image();
        const QSize a = tile.activeSize();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    int sum = 0;
                    for (int k = 0; k < 4; ++k) {
                        // The low bit of k picks the column and the high bit the row of the 2 x 2
                        // block, so k = 2 is the lower left pixel.
                        const int X = 2 * (tile.x() + x) + (k & 1), Y = 2 * (tile.y() + y) + (k >> 1);
                        // Looked up for each pixel, since the input of one output tile can spread
                        // over several input tiles.
                        BImage* img = mapper.imageAt(X / ts.width(), Y / ts.height(), inStep);
                        sum += px(img, X % ts.width(), Y % ts.height(), c);
                    }
                    px(out, x, y, c) = uint16_t((sum + 2) / 4);
                }
    }
};

class YieldOnceFilter : public TestFilter
{
public:
    std::atomic<int> yields{0};
    QString name() const override { return QStringLiteral("YieldOnce"); }
    void run(const ProcessingSettings&, const PipeSettings&, StackTile& tile) override
    {
        ++runs;
        // The mark is kept on the tile, not in the filter, so each tile yields for itself and a
        // run that finds the mark goes on to the pixels.
        if (!tile.hasValue(QStringLiteral("yielded"))) {
            tile.setValue(QStringLiteral("yielded"), true);
            ++yields;
            // Thrown before the image is touched. Inverting in place twice would bring the old
            // values back, so the first pass must leave no trace in the pixels.
            throw TMReturnStatus(TMReturnStatus::Yield, nullptr);
        }
        BImage* img = tile.image();
        const QSize a = tile.activeSize();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    px(img, x, y, c) = uint16_t(65535 - px(img, x, y, c));
    }
};

// The same operations on a whole image.
inline Plane3 referenceImage(QSize size, int gain)
{
    // Gain is applied while the source is drawn, since it needs no neighbours; the skipped step
    // has no counterpart here.
    Plane3 src(size.width(), size.height());
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                src.at(x, y, c) = gainOf(sourceValue(x, y, c), gain);
    // Goes into a second image because the blur must read unblurred neighbours.
    Plane3 blur(src.w, src.h);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                int sum = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        sum += src.at(qBound(0, x + dx, src.w - 1), qBound(0, y + dy, src.h - 1), c);
                blur.at(x, y, c) = uint16_t((sum + 12) / 25);
            }
    Plane3 half(src.w / 2, src.h / 2);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < half.h; ++y)
            for (int x = 0; x < half.w; ++x) {
                const int sum = blur.at(2 * x, 2 * y, c) + blur.at(2 * x + 1, 2 * y, c) + blur.at(2 * x, 2 * y + 1, c) +
                                blur.at(2 * x + 1, 2 * y + 1, c);
                // Half-size and inversion in one go, rounding first as the two filters do: a sum
                // of 10 gives 12 / 4 = 3, then 65532.
                half.at(x, y, c) = uint16_t(65535 - (sum + 2) / 4);
            }
    return half;
}

struct TestPipe
{
    ImagePipeline* pipe = new ImagePipeline; // outlives the stacks' last tiles: never deleted
    // Left without an initialiser because it needs the size passed to the constructor. The filter
    // pointers are kept so that tests can read the counters and set the gain.
    SourceFilter* source;
    GainFilter* gain = new GainFilter;
    SkippedFilter* skipped = new SkippedFilter;
    BlurFilter* blur = new BlurFilter;
    HalfFilter* half = new HalfFilter;
    YieldOnceFilter* yield = new YieldOnceFilter;
    explicit TestPipe(QSize size) : source(new SourceFilter(size))
    {
        // The order of this list is the order of the steps, and referenceImage relies on it. The
        // casts give the list a single element type.
        for (PipeFilter* f : {static_cast<PipeFilter*>(source), static_cast<PipeFilter*>(gain),
                              static_cast<PipeFilter*>(skipped), static_cast<PipeFilter*>(blur),
                              static_cast<PipeFilter*>(half), static_cast<PipeFilter*>(yield)})
            pipe->addFilter(f, ImagePipeline::Last);
        // Comes after the last filter is added, since blur and half-size find their input from
        // their own step number.
        pipe->numberSteps();
    }
};

// Renders every tile of the last step and stitches the active areas; false on an error.
inline bool renderAll(TileStack& stack, Plane3& out, int* error = nullptr)
{
    const QSize size = stack.size();
    QList<AssetPtr<StackTile>> tiles = stack.tilesIn(QRect(QPoint(0, 0), size), -1);
    // Asks for all tiles before waiting for the first, so that they can render side by side.
    for (const AssetPtr<StackTile>& t : tiles)
        t->validate();
    // Declared outside the loop, so the tiles stay in use until the function returns.
    AutoUser users;
    for (const AssetPtr<StackTile>& t : tiles) {
        const int e = t->waitBlock(users);
        if (e != 0) {
            if (error)
                *error = e;
            return false;
        }
        BImage* img = t->image();
        const QSize a = t->activeSize();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    out.at(t->x() + x, t->y() + y, c) = px(img, x, y, c);
    }
    return true;
}

} // namespace pipetest
