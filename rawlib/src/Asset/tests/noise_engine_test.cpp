// The noise library binding, the noise engines and their allocator, the automatic profile's
// failures, and the noise filter's rectangles and tile buffers (8-bit tiles widened and narrowed).
#include "Asset/AutoNoiseProfileAsset.h"
#include "Metadata/ExifIds.h"
#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Pipe/LmvNoiseFilter.h"
#include "Asset/MemoryManager.h"
#include "Asset/NoiseEngineAsset.h"
#include "Asset/NoiseLibrary.h"
#include "Options/OptionList.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Utilities/Image/TileProcessingRect.h"

#include "../../Pipe/tests/PipeTestFilters.h"
#include "QtApp.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <random>

using namespace pipetest;

namespace {

// Function-local statics delay construction until the first call, so these settings come into
// being after a test has run its environment setup, not during static initialisation. The tests
// share the one const object.
const ProcessingSettings& kPs()
{
    static ProcessingSettings ps;
    return ps;
}

const PipeSettings& kPipe()
{
    static PipeSettings pipe(0, true, QSize(256, 256), 8, AssetPtr<VersionAsset>(), BString(), nullptr);
    return pipe;
}

// Tests that call this can run alone or in any order. The globals object is made only when none
// exists yet and is kept for later tests, so a test that changes a field of it must put the old
// value back.
void ensureGlobals()
{
    testApp();
    OptionList::buildFactoryDefaults();
    ensureResources();
    MemoryManager::instance();
    if (!globals)
        globals = new Globals;
}

// The store sits outside CapturedLog because a Qt message handler is a plain function pointer and
// can carry no object state.
QStringList& debugLines()
{
    static QStringList lines;
    return lines;
}

// Messages are stored and not passed on, so nothing reaches the previous handler while a capture
// is active.
void collect(QtMsgType, const QMessageLogContext&, const QString& text) { debugLines().append(text); }

// Captures Qt messages for the lifetime of a scope. The list is cleared before the handler is
// installed, so a test sees just its own messages. Captures share that list and must not be
// nested: an inner one would wipe the lines of the outer. The destructor restores the handler even
// when an ASSERT leaves the test early.
struct CapturedLog {
    QtMessageHandler previous;
    CapturedLog()
    {
        debugLines().clear();
        previous = qInstallMessageHandler(collect);
    }
    ~CapturedLog() { qInstallMessageHandler(previous); }
    // Matches a substring, so callers can look for a fragment without knowing what surrounds it in
    // the message.
    bool has(const QString& text) const
    {
        for (const QString& l : debugLines())
            if (l.contains(text))
                return true;
        return false;
    }
};

// A photograph (sky and a rocket: smooth areas where noise shows) as 16-bit RGB pixels.
void photoImage(std::vector<LmvNPixel>& clean, int& w, int& h)
{
    // A file that cannot be read gives a null image, which stays null through the conversion and
    // yields a width of 0. The caller has to check for that before using the pixels.
    QImage img(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket_sky.png"));
    // Fixes the layout to three bytes per pixel in red, green, blue order, which the 3 * x
    // indexing below relies on.
    img = img.convertToFormat(QImage::Format_RGB888);
    w = img.width();
    h = img.height();
    clean.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        // Rows are fetched one by one because QImage pads scan lines to a multiple of four bytes,
        // while the output vector is packed. Samples go into the high byte, so 255 becomes 65280.
        const uchar* row = img.constScanLine(y);
        for (int x = 0; x < w; ++x)
            clean[size_t(y) * w + x] =
                LmvNPixel{uint16_t(row[3 * x] << 8), uint16_t(row[3 * x + 1] << 8), uint16_t(row[3 * x + 2] << 8)};
    }
}

// Adds Gaussian noise with a standard deviation of 8 levels on the 8-bit scale, that is 2048 on
// the 16-bit one. The fixed seed makes runs repeatable with one standard library, but
// normal_distribution may give other values with another, so checks should use thresholds and not
// exact pixels.
std::vector<LmvNPixel> noisy(const std::vector<LmvNPixel>& clean, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> n(0.0, 8.0 * 256);
    std::vector<LmvNPixel> out = clean;
    // The clamp has to come before the cast: converting a double outside the range of uint16_t is
    // undefined behaviour.
    auto add = [&](uint16_t v) { return uint16_t(std::max(0.0, std::min(65535.0, v + n(gen)))); };
    for (LmvNPixel& p : out)
        p = LmvNPixel{add(p.red), add(p.green), add(p.blue)};
    return out;
}

// Peak signal-to-noise ratio in decibels; higher means closer to the reference. Differences are
// scaled to 8-bit levels to match the peak of 255. Noise of 8 levels gives a mean square error
// near 64 and so about 30 dB. The first vector sets the loop length, so the second must be at
// least as long. Identical images divide by zero and give infinity.
double psnr(const std::vector<LmvNPixel>& a, const std::vector<LmvNPixel>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d[3] = {(a[i].red - b[i].red) / 256.0, (a[i].green - b[i].green) / 256.0,
                             (a[i].blue - b[i].blue) / 256.0};
        sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
    const double mse = sum / (a.size() * 3.0);
    return 10 * std::log10(255.0 * 255.0 / mse);
}

// Runs the library's whole sequence through the bound entry points: defaults fill the parameters,
// measuring fills the profile, and filtering uses both. The pointers are asserted first because a
// null one would crash when called.
TEST(NoiseLibrary, BindingIsFilledAtStartUpAndRemovesNoise)
{
    ensureGlobals();
    ASSERT_NE(NoiseLibraryEntries::handle(), nullptr);
    ASSERT_NE(NoiseLibraryEntries::setDefaults(), nullptr);
    ASSERT_NE(NoiseLibraryEntries::measureProfile(), nullptr);
    ASSERT_NE(NoiseLibraryEntries::filterImage(), nullptr);

    int w = 0, h = 0;
    std::vector<LmvNPixel> clean;
    photoImage(clean, w, h);
    ASSERT_GT(w, 0);
    std::vector<LmvNPixel> image = noisy(clean, 1);
    // Taken now because the filter call further down overwrites the image in place.
    const double before = psnr(image, clean);

    LMVNParams params{};
    // The same value that exifParameters reports when no ISO is known.
    params.iISO = -1;
    // Preset 4 measures with the sensitive detector, which finds noise of this size in a photograph.
    NoiseLibraryEntries::setDefaults()(&params, 4);
    EXPECT_EQ(params.iSensitivity, 5);
    LMVNProfile profile{};
    // The stride of 6 * w is three 16-bit samples per pixel with no padding, which matches the
    // packed vector.
    ASSERT_EQ(NoiseLibraryEntries::measureProfile()(&params, reinterpret_cast<unsigned char*>(image.data()),
                                                    kNoiseFlags16, w, h, 6 * w, nullptr, nullptr, &profile),
              0);
    // A return code of 0 alone would not show that something was measured, so the profile must
    // also differ from the invalid one in at least one byte.
    EXPECT_NE(memcmp(profile.bytes, AutoNoiseProfileAsset::m_InvalidLMVProfile.bytes, sizeof(LMVNProfile)), 0);
    ASSERT_EQ(NoiseLibraryEntries::filterImage()(&params, 0, reinterpret_cast<unsigned char*>(image.data()),
                                                 kNoiseFlags16, w, h, w * h * 3 / 1e6, 6 * w, nullptr, nullptr,
                                                 &profile),
              0);
    // A gain of 3 dB means that the mean square error has roughly halved.
    EXPECT_GE(psnr(image, clean), before + 3.0) << "before " << before;
}

// With the handle gone the filter must throw and the profile asset must fail and log. The handle
// is then restored, and the same profile request has to get as far as its next check.
TEST(NoiseLibrary, AnEmptyBindingStopsTheFilterAndTheProfile)
{
    ensureGlobals();
    MemoryManager::instance();
    // The handle is shared with the other tests and is put back further down. Checks in between
    // should stay EXPECT: a failing ASSERT would return first and leave later tests without the
    // library.
    void* saved = globals->noiseLibrary;
    globals->noiseLibrary = nullptr;
    SettingsLayer layer(new OptionList(true), {});
    LmvNoiseFilter filter;
    // Stays 0 if nothing is thrown, which then fails the comparison with 1045.
    int code = 0;
    try {
        // This layer lacks the option that switches the step on. FilterLayerChecks gets a plain
        // false for such a layer, so the 1045 here shows that the library is checked before the
        // option.
        filter.needsToRunLayer(kPs(), kPipe(),
                               &layer);
    } catch (const BError& e) {
        code = e.type();
    }
    EXPECT_EQ(code, 1045);
    {
        CapturedLog log;
        AssetPtr<AutoNoiseProfileAsset> profile(new AutoNoiseProfileAsset(AssetPtr<ImageMasterAsset>(), 0, 0));
        AutoUser u;
        // Waiting comes before the log is searched, since the message is written by run(). A
        // result of 1 reports failure; successful waits in these tests return 0.
        EXPECT_EQ(profile->waitBlock(u), 1);
        EXPECT_FALSE(profile->valid());
        EXPECT_TRUE(log.has(QStringLiteral("AutoNoiseProfileAsset::run() - Lumivant Noise library not loaded")));
    }
    globals->noiseLibrary = saved;
    {
        CapturedLog log;
        // Again built without a master, as above, but now the log names the missing master. The
        // library check therefore comes first in run().
        AssetPtr<AutoNoiseProfileAsset> profile(new AutoNoiseProfileAsset(AssetPtr<ImageMasterAsset>(), 0, 0));
        AutoUser u;
        EXPECT_EQ(profile->waitBlock(u), 1);
        EXPECT_TRUE(log.has(QStringLiteral("AutoNoiseProfileAsset::run() - no image master")));
    }
}

TEST(NoiseLibrary, FilterLayerChecks)
{
    ensureGlobals();
    LmvNoiseFilter filter;
    // Turns a thrown BError into its code and a normal return into 0, so that the layer failures
    // can be compared as plain numbers.
    auto codeOf = [&](SettingsLayer* layer) {
        try {
            filter.needsToRunLayer(kPs(), kPipe(),
                                   layer);
        } catch (const BError& e) {
            return int(e.type());
        }
        return 0;
    };
    EXPECT_EQ(codeOf(nullptr), 1001);
    SettingsLayer bare(nullptr, {});
    EXPECT_EQ(codeOf(&bare), 1002);
    SettingsLayer layer(new OptionList(true), {});
    EXPECT_FALSE(filter.needsToRunLayer(kPs(),
                                        kPipe(), &layer))
        << "without option 220 the step does not run";
    // Switching this option on is the sole change between the false above and the true below.
    ASSERT_TRUE(layer.options->setBool(OptionId::kLVNOn, 0, true, false));
    EXPECT_TRUE(filter.needsToRunLayer(kPs(),
                                       kPipe(), &layer));
    EXPECT_EQ(filter.name(), QStringLiteral("OrvalisLMVNoise"));
}

// Follows the engine names through parsing and caching. The cache is searched with the text as
// given, but an engine is stored under its rebuilt name, so "Studio:007" is stored as "Studio:7".
// The engines stay referenced throughout, so differing addresses prove distinct objects and not
// reused memory.
TEST(NoiseEngines, NamesAreParsedAndCached)
{
    ensureGlobals();
    NoiseEngineAllocator* allocator = NoiseEngineAllocator::instance();
    ASSERT_NE(allocator, nullptr);
    EXPECT_EQ(MemoryManager::instance()->getAllocatorByName(QStringLiteral("NoiseEngine")), allocator);

    // The allocator is a shared instance whose count may already include engines from other tests,
    // so the checks are relative to this value.
    const int created = allocator->createCount();
    AssetPtr<NoiseEngineAsset> a(AssetRef(allocator->findAsset(QStringLiteral("Studio:007"))));
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a->name(), QStringLiteral("Studio:7"));
    EXPECT_EQ(a->profileName(), QStringLiteral("Studio"));
    EXPECT_EQ(a->mip(), 7);
    AssetPtr<NoiseEngineAsset> same(AssetRef(allocator->findAsset(QStringLiteral("Studio:7"))));
    EXPECT_EQ(same.get(), a.get());
    EXPECT_EQ(allocator->createCount(), created + 1) << "the rebuilt name is found without creating";
    // The text "Studio:007" is not a stored key, so a second engine is created. It also rebuilds
    // its name to "Studio:7" and takes over the entry of the first, which lives on through its own
    // reference.
    AssetPtr<NoiseEngineAsset> again(AssetRef(allocator->findAsset(QStringLiteral("Studio:007"))));
    EXPECT_NE(again.get(), a.get()) << "the leading zeros miss the cache";
    EXPECT_EQ(allocator->createCount(), created + 2);
    AssetPtr<NoiseEngineAsset> replaced(AssetRef(allocator->findAsset(QStringLiteral("Studio:7"))));
    EXPECT_EQ(replaced.get(), again.get()) << "the second engine replaced the map entry";
    // Nothing after the colon counts as number 0 and is not an error, unlike the text "7x" below.
    AssetPtr<NoiseEngineAsset> empty(AssetRef(allocator->findAsset(QStringLiteral("Plain:"))));
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(empty->name(), QStringLiteral("Plain:0"));

    for (const char* bad : {"no number", "Studio:7x", "auto:1:2:3:0"}) {
        // "auto:1:2:3:0" is a named engine "auto:1:2:3" with number 0.
        BaseAssetPtr p = allocator->findAsset(QString::fromLatin1(bad));
        // The third entry is expected to succeed although it sits in this list. It has four fields
        // after "auto", whereas the automatic name tested below has five.
        if (QString::fromLatin1(bad).startsWith(QLatin1String("auto")))
            EXPECT_FALSE(p.isNull());
        else
            EXPECT_TRUE(p.isNull()) << bad;
    }
    // An automatic name whose master cannot be had gives no engine.
    EXPECT_TRUE(allocator->findAsset(QStringLiteral("auto:9:99999:0:0:0")).isNull());

    // Named engines never become valid, and remove nothing.
    AutoUser u;
    EXPECT_EQ(a->waitBlock(u), 1);
    EXPECT_FALSE(a->valid());
    EXPECT_FALSE(a->usable());
    LmvNoiseWork work{};
    // Right and bottom are inclusive, so 0 to 3 in both directions covers 4 x 4 pixels, the 16
    // allocated below.
    work.right = 3;
    work.bottom = 3;
    work.flags = int(kNoiseFlags16);
    std::vector<LmvNPixel> pixels(16, LmvNPixel{1000, 2000, 3000});
    const std::vector<LmvNPixel> before = pixels;
    LMVNParams params{};
    // The return value alone would not prove that the buffer was left untouched, hence the byte
    // comparison with the copy.
    EXPECT_EQ(a->removeNoise(&work, &params, reinterpret_cast<unsigned char*>(pixels.data())), 4);
    EXPECT_EQ(memcmp(pixels.data(), before.data(), pixels.size() * sizeof(LmvNPixel)), 0);
}

// The rectangle is the tile grown by 16 pixels per side, clipped to the image, then extended
// downwards to a multiple of 32 rows. Tile (0, 0) of 256 x 256 grows to 272 x 272 after clipping
// at the top left, and its height becomes 288, so the bottom is 287. Rounding follows clipping, so
// the result may reach below the image: 34 rows become 64. The width is not rounded.
TEST(NoiseFilterRect, BorderClippingAndRowRounding)
{
    struct Case {
        QRect tile;
        QSize image;
        QRect expected;
    } cases[] = {
        {QRect(256, 256, 256, 256), QSize(1000, 800), QRect(QPoint(240, 240), QPoint(527, 527))},
        {QRect(0, 0, 256, 256), QSize(1000, 800), QRect(QPoint(0, 0), QPoint(271, 287))},
        {QRect(0, 0, 100, 34), QSize(100, 34), QRect(QPoint(0, 0), QPoint(99, 63))},
        {QRect(512, 0, 256, 18), QSize(1000, 18), QRect(QPoint(496, 0), QPoint(783, 31))},
        {QRect(768, 512, 232, 288), QSize(1000, 800), QRect(QPoint(752, 496), QPoint(999, 815))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LmvNoiseFilter::processingRect(c.tile, c.image), c.expected) << c.tile.x() << "," << c.tile.y();
}

// An 8-bit planar source for the tile buffers.
class Source8 : public TestFilter
{
public:
    explicit Source8(QSize size) : m_size(size) {}
    QString name() const override { return QStringLiteral("Source8"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override { return m_size; }
    // A pattern computed from image coordinates, so a test can work out the expected sample
    // without keeping a copy. The offset of 50 per channel makes swapped planes show.
    static uint8_t value(int x, int y, int c) { return uint8_t((x * 7 + y * 13 + c * 50) & 0xFF); }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        tile.ensureImageValid(1, pipe, 3, 1, true);
        BImage* img = tile.image();
        // Tiles at the right and bottom edges hold fewer pixels than the tile size; filling stops
        // at the active part.
        const QSize a = tile.activeSize();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    img->origin[size_t(c) * img->planeBytes + size_t(y) * img->rowBytes + x] =
                        value(tile.x() + x, tile.y() + y, c);
    }

private:
    QSize m_size;
};

// The same with 16-bit planes, each channel of its own range so that a plane read for another
// shows.
class Source16 : public TestFilter
{
public:
    explicit Source16(QSize size) : m_size(size) {}
    QString name() const override { return QStringLiteral("Source16"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override { return m_size; }
    // The remainder stays below 19997, which gives the channels the separate ranges 0 to 19996,
    // 20000 to 39996 and 40000 to 59996, all within 16 bits. At (299, 149) the sum 77542 leaves
    // 17551, so channel 2 holds 57551.
    static uint16_t value(int x, int y, int c) { return uint16_t(c * 20000 + ((x * 211 + y * 97) % 19997)); }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        tile.ensureImageValid(1, pipe, 3, 2, true);
        BImage* img = tile.image();
        const QSize a = tile.activeSize();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const uint16_t v = value(tile.x() + x, tile.y() + y, c);
                    // The offsets count bytes, hence 2 * x. Copying the two bytes avoids writing
                    // through a cast pointer, which would depend on alignment.
                    std::memcpy(img->origin + size_t(c) * img->planeBytes + size_t(y) * img->rowBytes + 2 * size_t(x),
                                &v, 2);
                }
    }

private:
    QSize m_size;
};

// Reads a rectangle that spans several tiles into a 16-bit buffer, changes it, and writes back
// just the part belonging to one tile. The destination starts at zero so that stray writes can be
// seen.
TEST(NoiseFilterBuffers, EightBitTilesAreWidenedAndNarrowedWithinTheirPlanes)
{
    ensurePipeEnvironment(4);
    // The tile size is static and shared, so it is saved here and restored at the end. It must be
    // set before the stack is built, since the expected four tiles follow from it.
    const int savedW = TileSize::s_width, savedH = TileSize::s_height;
    TileSize::s_width = TileSize::s_height = 256;
    const QSize size(300, 270);
    auto* pipe = new ImagePipeline; // outlives the stacks' last tiles
    pipe->addFilter(new Source8(size), ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
    AutoUser u;
    ASSERT_EQ(stack->waitBlock(u), 0);
    QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(QPoint(0, 0), size), 0);
    ASSERT_EQ(tiles.size(), 4);
    for (const AssetPtr<StackTile>& t : tiles)
        ASSERT_EQ(t->waitBlock(u), 0);

    // The bottom-right tile: T = (256, 256)-(299, 269); R reaches 16 back and rounds to 32 rows.
    const QRect own(QPoint(256, 256), QSize(44, 14));
    const QRect R = LmvNoiseFilter::processingRect(own, size);
    // Clipped to the image, the rows run from 240 to 269, which is 30. Rounding to 32 moves the
    // bottom to 271, two rows below the last image row.
    ASSERT_EQ(R, QRect(QPoint(240, 240), QPoint(299, 271)));
    // All four tiles are needed, because the 16 pixels of border to the left and above lie in the
    // neighbours.
    TileProcessingRect rect(tiles, stack->tileSize(), stack->tilePad());
    BImage destination(1, 256, 256, 3, 1, true, stack->tilePad());
    destination.clear(0, 0, 0);
    // The corners of the larger rectangle R come first and those of the tile's own area T second,
    // both inclusive. Reading covers R and writing is confined to T.
    LmvNoiseWork work{nullptr, &destination, int(kNoiseFlags16), &rect, R.left(), R.top(), R.right(), R.bottom(),
                      own.left(), own.top(), own.right(), own.bottom(), true};
    std::vector<LmvNPixel> buffer(size_t(R.width()) * R.height());
    LmvNoiseFilter::readTiledBuf(&work, buffer.data());
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x) {
            // The buffer is packed to the width of R and starts at its top-left corner, so image
            // coordinates have to be shifted by that corner.
            const LmvNPixel& p = buffer[size_t(y - R.top()) * R.width() + (x - R.left())];
            if (y >= size.height()) {
                EXPECT_EQ(p.red, 0) << "rows below the image read as zero";
                continue;
            }
            // Widening puts the 8-bit sample into the high byte: at (240, 240) red is 192 and
            // reads as 49152.
            ASSERT_EQ(p.red, Source8::value(x, y, 0) << 8) << x << "," << y;
            ASSERT_EQ(p.blue, Source8::value(x, y, 2) << 8);
        }
    // Adding 0x0100 is one step after narrowing, which shows that the written value came from the
    // buffer. A sample of 255 wraps to 0 here, and the uint8_t cast in the expectation below wraps
    // the same way.
    for (LmvNPixel& p : buffer)
        p = LmvNPixel{uint16_t(p.red + 0x0100), p.green, p.blue};
    LmvNoiseFilter::writeTiledBuf(&work, buffer.data());
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // The destination is indexed from the tile's own corner, so its pixel (0, 0) is image
            // pixel (256, 256). This offset reads the first plane, red.
            const uint8_t got = destination.origin[size_t(y) * destination.rowBytes + x];
            if (x < 44 && y < 14)
                ASSERT_EQ(got, uint8_t(Source8::value(256 + x, 256 + y, 0) + 1)) << x << "," << y;
            else
                ASSERT_EQ(got, 0) << "outside T nothing is written: " << x << "," << y;
        }
    TileSize::s_width = savedW;
    TileSize::s_height = savedH;
}

// An ISO above 3200 is lowered to 3200, as 6400 shows, while lower values pass through. A missing
// ISO gives -1, and a missing model is reported through the flag.
TEST(NoiseProfileParts, ExifIsoAndModel)
{
    ensureGlobals();
    ExifList::buildFactoryDefaults();
    struct Case {
        int iso;          // -1: not in the list
        const char* model; // null: not in the list
        int expectedIso;
    } cases[] = {
        {6400, "Test Camera", 3200}, {3200, nullptr, 3200}, {400, "X", 400}, {-1, "X", -1}, {-1, nullptr, -1},
    };
    for (const Case& c : cases) {
        // Braces are needed: with parentheses this line would declare a function instead of an
        // object.
        ExifAsset exif{AssetPtr<ImageMasterAsset>()};
        exif.exifList = new ExifList;
        if (c.iso >= 0) {
            ASSERT_TRUE(exif.exifList->setInt(ExifId::kIso, 0, c.iso, false));
        }
        if (c.model) {
            ASSERT_TRUE(exif.exifList->setString(ExifId::kModel, 0, QString::fromLatin1(c.model), false));
        }
        int iso = 0;
        QByteArray model;
        // Starts as true so that the cases without a model prove that the function clears it.
        bool hasModel = true;
        AutoNoiseProfileAsset::exifParameters(&exif, iso, model, hasModel);
        EXPECT_EQ(iso, c.expectedIso) << c.iso;
        EXPECT_EQ(hasModel, c.model != nullptr) << c.iso;
        if (c.model) {
            EXPECT_EQ(model, QByteArray(c.model));
        }
    }
    int iso = 0;
    // All three outputs start with stale values, to show that a null asset resets them and does
    // not merely return.
    QByteArray model("old");
    bool hasModel = true;
    AutoNoiseProfileAsset::exifParameters(nullptr, iso, model, hasModel);
    EXPECT_EQ(iso, -1);
    EXPECT_FALSE(hasModel);
    EXPECT_TRUE(model.isEmpty());
}

// The set holds one heap block and one size per mip. Storing a profile frees the block already in
// the slot and puts a new one there, and a mip with no slot is refused.
TEST(NoiseProfileParts, StoringIntoAFilledSlotReplacesItAndMipsPastFourHaveNone)
{
    ensureGlobals();
    NNProfile_tag set;
    set.name = QStringLiteral("Cam");
    // Allocated with new[] because the set's blocks are released with delete[], both on
    // replacement and in the loop at the end.
    set.data[2] = new unsigned char[4]{1, 2, 3, 4};
    set.size[2] = 4;
    {
        CapturedLog log;
        AutoNoiseProfileAsset profile(AssetPtr<ImageMasterAsset>(), 2, 0);
        ASSERT_TRUE(profile.getProfile(set));
        EXPECT_TRUE(log.has(QStringLiteral("Deleting old Cam data for mip 2")));
    }
    EXPECT_NE(set.data[2], nullptr);
    // The pointer is set although the size is 0, so code reading a set must judge by the size and
    // not by the pointer.
    EXPECT_EQ(set.size[2], 0) << "an unmeasured asset stores its empty profile";
    {
        CapturedLog log;
        AutoNoiseProfileAsset empty(AssetPtr<ImageMasterAsset>(), 3, 0);
        ASSERT_TRUE(empty.getProfile(set));
        EXPECT_FALSE(log.has(QStringLiteral("Deleting old"))) << "an empty slot is simply filled";
    }
    AutoNoiseProfileAsset beyond(AssetPtr<ImageMasterAsset>(), 5, 0);
    EXPECT_FALSE(beyond.getProfile(set));
    // Frees what getProfile left behind in slots 2 and 3; for unfilled slots delete[] on null does
    // nothing.
    for (unsigned char*& d : set.data)
        delete[] d;
}

// Gathers tiles of both sample depths into one packed image. With 300 x 150 pixels and tiles of
// 128, the last column is 300 - 256 = 44 wide and the last row 150 - 128 = 22 high, so copying
// full tiles would spill into following rows or past the end.
TEST(NoiseProfileParts, TilesOfAWidthThatIsNoMultipleOfTheTileFillTheBufferExactly)
{
    ensurePipeEnvironment(4);
    const int savedW = TileSize::s_width, savedH = TileSize::s_height;
    TileSize::s_width = TileSize::s_height = 128;
    const QSize size(300, 150); // 3 x 2 tiles; the last column holds 44 pixels
    // 8-bit planes are widened into the high byte; 16-bit planes are taken as they are.
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        auto expected = [bits](int x, int y, int c) {
            return bits == 8 ? uint16_t(Source8::value(x, y, c) << 8) : Source16::value(x, y, c);
        };
        auto* pipe = new ImagePipeline; // outlives the stacks' last tiles
        if (bits == 8)
            pipe->addFilter(new Source8(size), ImagePipeline::Last);
        else
            pipe->addFilter(new Source16(size), ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
        AutoUser u;
        ASSERT_EQ(stack->waitBlock(u), 0);
        QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(QPoint(0, 0), size), 0);
        ASSERT_EQ(tiles.size(), 6);
        for (const AssetPtr<StackTile>& t : tiles)
            ASSERT_EQ(t->waitBlock(u), 0);
        // Makes sure that the source really delivered the depth this round is about; otherwise one
        // of the two conversions would go untested.
        ASSERT_EQ(tiles.first()->image()->bytesPerChannel, bits / 8);
        // One pixel past the image's end shows what the gathering wrote beyond W x H.
        std::vector<LmvNPixel> buffer(size_t(size.width()) * size.height() + 1, LmvNPixel{7, 7, 7});
        AutoNoiseProfileAsset::assemble(tiles, size.width(), size.height(), 128, 128, buffer.data());
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // The assembled rows follow each other at the image width, with no padding to
                // whole tiles.
                const LmvNPixel& p = buffer[size_t(y) * size.width() + x];
                ASSERT_EQ(p.red, expected(x, y, 0)) << x << "," << y;
                ASSERT_EQ(p.green, expected(x, y, 1)) << x << "," << y;
                ASSERT_EQ(p.blue, expected(x, y, 2)) << x << "," << y;
            }
        // The extra pixel must still hold its starting value, which shows that the pixel right
        // after the image was not overwritten.
        EXPECT_EQ(buffer.back().red, 7);
    }
    TileSize::s_width = savedW;
    TileSize::s_height = savedH;
}

} // namespace
