// The correction-engine statistics: the mip choice, the variables and tint options, the scales the
// filter derives, the tile copies, and a tile-by-tile correction against a whole-image one.
#include "Asset/LumivantAsset.h"
#include "Options/OptionIds.h"
#include "Pipe/LumivantFilter.h"
#include "Utilities/BError.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Utilities/Image/TileProcessingRect.h"

#include "../../Pipe/tests/PipeTestFilters.h"
#include "QtApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pipetest;

namespace {

TEST(LumivantStatistics, CoarsestMipWithHalfAMillionPixels)
{
    // The choice is the highest level that still has 500,000 pixels, or 0 when none has. For 16000
    // x 12000, level 4 is 1000 x 750, or 750,000 pixels, and is also the last level there is.
    struct Case {
        QSize zero;
        int expected;
    } cases[] = {
        {QSize(4000, 3000), 2}, // 1000 x 750 at mip 2; 500 x 375 at mip 3 is too small
        {QSize(600, 400), 0},   // below the minimum even at mip 0
        {QSize(2000, 1000), 1}, // 1000 x 500 = 500,000 exactly at mip 1
        {QSize(16000, 12000), 4},
    };
    for (const Case& c : cases) {
        QSize sizes[5];
        for (int level = 0; level < 5; ++level)
            sizes[level] = QSize(c.zero.width() >> level, c.zero.height() >> level);
        EXPECT_EQ(LumivantAsset::chooseMip(sizes), c.expected) << c.zero.width();
    }
    // These sizes don't halve from level to level, so the limit can be tested to the pixel. Level
    // 1 misses it by one and level 0, with 2,000,000 pixels, is taken; one pixel more and level 1
    // wins.
    QSize edge[5] = {QSize(2000, 1000), QSize(499999, 1), QSize(1, 1), QSize(1, 1), QSize(1, 1)};
    EXPECT_EQ(LumivantAsset::chooseMip(edge), 0) << "499,999 pixels do not qualify";
    edge[1] = QSize(500000, 1);
    EXPECT_EQ(LumivantAsset::chooseMip(edge), 1);
    // A level whose area passes 2^31 still qualifies.
    const QSize wide[5] = {QSize(800000, 800000), QSize(400000, 400000), QSize(200000, 200000),
                           QSize(100000, 100000), QSize(50000, 50000)};
    // 50000 x 50000 is 2,500,000,000, more than a signed 32-bit integer holds. Multiplied in 32
    // bits the area would come out negative and the level would be passed over, so the product has
    // to be wider.
    EXPECT_EQ(LumivantAsset::chooseMip(wide), 4);
}

TEST(LumivantStatistics, TintOptionsAndVariables)
{
    // Options 0, 1 and 2 become modes 0, 2 and 3; the option number is not the mode number. Mode 3
    // switches the tint off, and an option out of range falls back to it.
    struct Case {
        int option, mode;
        bool on;
    } cases[] = {{0, 0, true}, {1, 2, true}, {2, 3, false}, {-1, 3, false}, {7, 3, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(LumivantData::mapTintOption(c.option), c.mode) << c.option;
        LumivantData d;
        d.setTintOption(c.option);
        EXPECT_EQ(d.variables.tintType, c.mode);
        EXPECT_EQ(d.variables.tintOn, c.on) << c.option;
    }
    LumivantVariables a, b;
    EXPECT_FALSE(a != b);
    EXPECT_EQ(a.tintType, 3);
    EXPECT_EQ(a.vibrancyLevel, 5);
    EXPECT_EQ(a.autoStrengthCeiling, 65);
    EXPECT_FLOAT_EQ(a.contrastDegree, 0.95f);
    EXPECT_EQ(a.blackEnhance, 12);
    EXPECT_FLOAT_EQ(a.skinToneScale, 0.75f);
    // A field left out of the comparison would let a changed record pass as the same one, so even
    // the reserved field counts.
    b.reserved = 1;
    EXPECT_TRUE(a != b) << "the reserved field is compared too";
    b = a;
    // The comparison goes by value and not by bytes: a record holding a NaN differs even from its
    // own copy, and code that compares records to detect a change will see one each time.
    b.sharpenScale = std::numeric_limits<float>::quiet_NaN();
    LumivantVariables c = b;
    EXPECT_TRUE(b != c) << "a NaN is never equal";
    LumivantData d;
    d.setLumivantVariables(a);
    EXPECT_FALSE(d.variables != a);
    a.dcfMode = 2;
    d.setLumivantVariables(a);
    EXPECT_EQ(d.variables.dcfMode, 2);
    d.setDefaults();
    EXPECT_EQ(d.variables.dcfMode, 0);
}

TEST(LumivantStatistics, ScalesOfTheMapAndTheSharpening)
{
    // The scale is two to the power of the first level minus the second: levels 2 and 0 give 4,
    // levels 0 and 2 give a quarter. The detail scale halves with each level, so level 3 gives an
    // eighth.
    EXPECT_FLOAT_EQ(LumivantFilter::mapScale(2, 0), 4.0f);
    EXPECT_FLOAT_EQ(LumivantFilter::mapScale(2, 1), 2.0f);
    EXPECT_FLOAT_EQ(LumivantFilter::mapScale(0, 2), 0.25f);
    EXPECT_FLOAT_EQ(LumivantFilter::detailScale(0), 1.0f);
    EXPECT_FLOAT_EQ(LumivantFilter::detailScale(1), 0.5f);
    EXPECT_FLOAT_EQ(LumivantFilter::detailScale(3), 0.125f);
}

TEST(LumivantFilterLayers, TheStepRunsOnlyWhereEnabled)
{
    testApp();
    OptionList::buildFactoryDefaults();
    ProcessingSettings ps;
    PipeSettings pipe(0, true, QSize(256, 256), 8, AssetPtr<VersionAsset>(), BString(), nullptr);
    LumivantFilter filter;
    EXPECT_EQ(filter.name(), QStringLiteral("Lumivant"));
    // Turns a thrown BError into its type number, and a call that returns normally into 0, so both
    // kinds of unusable layer can be checked by value. A missing layer gives 1001, a layer without
    // options 1002.
    auto codeOf = [&](SettingsLayer* layer) {
        try {
            filter.needsToRunLayer(ps, pipe, layer);
        } catch (const BError& e) {
            return int(e.type());
        }
        return 0;
    };
    EXPECT_EQ(codeOf(nullptr), 1001);
    SettingsLayer bare(nullptr, {});
    EXPECT_EQ(codeOf(&bare), 1002);
    SettingsLayer layer(new OptionList(true), {});
    EXPECT_FALSE(filter.needsToRunLayer(ps, pipe, &layer)) << "without \"lvenabled\" the step does not run";
    ASSERT_TRUE(layer.options->setBool(OptionId::kLvenabled, 0, true, false));
    EXPECT_TRUE(filter.needsToRunLayer(ps, pipe, &layer));
    ASSERT_TRUE(layer.options->setBool(OptionId::kLvenabled, 0, false, false));
    EXPECT_FALSE(filter.needsToRunLayer(ps, pipe, &layer));
}

TEST(LumivantStatistics, ProgressCallbackAndRecordComparison)
{
    // The callback has to cope with no caller data and with caller data that has no cancel flag;
    // both mean go on. A non-zero result asks the engine to stop. The flag is read anew at each
    // call, so clearing it lets the work continue.
    EXPECT_EQ(lumivantProgress(1, 6, nullptr), 0);
    LVCallerData_tag caller;
    EXPECT_EQ(lumivantProgress(1, 6, &caller), 0);
    char cancel = 1;
    caller.cancelFlag = &cancel;
    EXPECT_EQ(lumivantProgress(1, 6, &caller), 1);
    cancel = 0;
    EXPECT_EQ(lumivantProgress(1, 6, &caller), 0);

    // Both records start zeroed, and each check changes one field of a fresh copy, so a difference
    // can come from that field alone. Since the map pointer is ignored, two records can be equal
    // while each has a map of its own.
    lvclassic::LVIMAGEPARAM a{}, b{};
    EXPECT_TRUE(isEqual(&a, &b));
    b.contrastLow = 3;
    EXPECT_FALSE(isEqual(&a, &b));
    b = a;
    b.iTCC[4][49] = 1;
    EXPECT_FALSE(isEqual(&a, &b));
    b = a;
    float map = 1;
    b.contrastMap = &map;
    EXPECT_TRUE(isEqual(&a, &b)) << "the map itself is not compared";
}

TEST(LumivantStatistics, AllocatorStepAndMipWithoutAVersion)
{
    testApp();
    ensurePipeEnvironment(4);
    Allocator* allocator = MemoryManager::instance()->getAllocatorByName(QStringLiteral("Lumivant"));
    ASSERT_NE(allocator, nullptr);
    EXPECT_EQ(allocator, LumivantAsset::s_allocator);
    AssetPtr<LumivantAsset> a(new LumivantAsset(AssetPtr<VersionAsset>(), -1, true));
    AssetPtr<LumivantAsset> b(new LumivantAsset(AssetPtr<VersionAsset>(), 100000, false));
    EXPECT_EQ(a->step(), b->step()) << "out-of-range steps measure the last step";
    EXPECT_EQ(a->mip(), 0);
    a->setMip(3);
    EXPECT_EQ(a->mip(), 3);
    // Levels run from 0 to 4. A value outside that range is ignored and not clamped, so the mip
    // stays at 3 after both calls.
    a->setMip(5);
    a->setMip(-1);
    EXPECT_EQ(a->mip(), 3);
    AutoUser u;
    EXPECT_EQ(a->waitBlock(u), 1024) << "no version: the run fails";
    EXPECT_FALSE(a->valid());
}

// Tiles of a known source through a stack over a test pipe.
struct SourceStack {
    ImagePipeline* pipe = new ImagePipeline; // outlives the stack's last tiles
    AssetPtr<TileStack> stack;
    QList<AssetPtr<StackTile>> tiles;
    explicit SourceStack(QSize size)
    {
        pipe->addFilter(new SourceFilter(size), ImagePipeline::Last);
        pipe->numberSteps();
        stack = AssetPtr<TileStack>(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
        AutoUser u;
        EXPECT_EQ(stack->waitBlock(u), 0);
        tiles = stack->tilesIn(QRect(QPoint(0, 0), size), 0);
        for (const AssetPtr<StackTile>& t : tiles)
            EXPECT_EQ(t->waitBlock(u), 0);
    }
};

TEST(LumivantFilterCopies, RegionOfTilesIntoABlobAndPlanes)
{
    testApp();
    ensurePipeEnvironment(4);
    // The tile size is static and shared by the whole process, so it is saved here and put back at
    // the end. At 256 the 600 x 300 image needs several tiles, and the copied region crosses from
    // one into another.
    const int savedW = TileSize::s_width, savedH = TileSize::s_height;
    TileSize::s_width = TileSize::s_height = 256;
    const QSize size(600, 300);
    SourceStack s(size);
    TileProcessingRect rect(s.tiles, s.stack->tileSize(), s.stack->tilePad());
    LVCallerData_tag caller;
    caller.rect = &rect;
    // Both corners are inclusive: 200 to 599 makes 400 columns and 100 to 299 makes 200 rows. With
    // three 16-bit samples per pixel a row takes 400 x 3 x 2 = 2400 bytes.
    caller.x1 = 200;
    caller.y1 = 100;
    caller.x2 = 599;
    caller.y2 = 299;
    lvclassic::LUMIVANTIMAGEBLOB blob{};
    ASSERT_EQ(LumivantFilter::copyToLmvImage(&blob, caller), 0);
    EXPECT_EQ(blob.iWidth, 400);
    EXPECT_EQ(blob.iHeight, 200);
    EXPECT_EQ(blob.iStride, 2400);
    EXPECT_EQ(blob.iFormat, 1);
    lvclassic::LumivantImageTransfer planes{};
    ASSERT_EQ(LumivantFilter::copyToLmvImage(&planes, caller), 0);
    for (int y = 100; y <= 299; ++y)
        for (int x = 200; x <= 599; ++x) {
            // The stride of 2400 bytes is 1200 samples for this pointer type. The blob stores
            // channel 2 first and channel 0 last, while the separate planes need no such reversal.
            const uint16_t* px = static_cast<uint16_t*>(blob.pData) + (y - 100) * 1200 + (x - 200) * 3;
            ASSERT_EQ(px[0], sourceValue(x, y, 2)) << x << "," << y;
            ASSERT_EQ(px[1], sourceValue(x, y, 1));
            ASSERT_EQ(px[2], sourceValue(x, y, 0));
            ASSERT_EQ(reinterpret_cast<uint16_t*>(planes.pRed)[(y - 100) * 400 + x - 200], sourceValue(x, y, 0));
            ASSERT_EQ(reinterpret_cast<uint16_t*>(planes.pBlue)[(y - 100) * 400 + x - 200], sourceValue(x, y, 2));
        }
    // Both copies belong to the caller. The blob's pixels are released with free(), the planes
    // with their own function.
    free(blob.pData);
    LumivantFilter::freePlanes(&planes);

    // The statistics of the whole image.
    LumivantData data;
    QSize whole = size;
    ASSERT_TRUE(data.gatherStatistics(&rect, whole));
    ASSERT_NE(data.statistics, nullptr);
    EXPECT_EQ(data.statistics->mapWidth, 600);
    EXPECT_EQ(data.statistics->contrastReady, 1);
    TileSize::s_width = savedW;
    TileSize::s_height = savedH;
}

TEST(LumivantFilterCopies, TileByTileCorrectionEqualsTheWholeImage)
{
    testApp();
    ensurePipeEnvironment(4);
    const int savedW = TileSize::s_width, savedH = TileSize::s_height;
    TileSize::s_width = TileSize::s_height = 256;
    const QSize size(520, 300);
    SourceStack s(size);
    TileProcessingRect rect(s.tiles, s.stack->tileSize(), s.stack->tilePad());
    LumivantData data;
    QSize whole = size;
    ASSERT_TRUE(data.gatherStatistics(&rect, whole));

    // The whole image corrected at once, with the statistics' own variables.
    const LumivantVariables v = data.variables;
    // The transfer is both the source of the interleaved blob and the target of the correction, so
    // its planes are overwritten. The offsets tell the routine where the piece lies in the whole
    // image; this routine returns 0 for success. The same settings serve both runs, so a
    // difference can come only from cutting the image into tiles.
    auto correct = [&](lvclassic::LumivantImageTransfer* t, int ox, int oy) {
        lvclassic::LUMIVANTIMAGEBLOB* blob = lvclassic::AllocImageBlob(t);
        int strength = 0;
        const int r = lvclassic::ApplyImageBlobParam(
            t, blob, data.statistics, ox, oy, 1.0f, 1.0f, 1, 3, v.tintScale, v.vibrancyOn, v.vibrancyLevel,
            v.autoStrengthOn, v.autoStrengthTarget, v.autoStrengthCeiling, &strength, v.contrastOn, v.contrastDegree,
            lvclassic::CONTRASTMODE(v.contrastMode), v.blackEnhance, lvclassic::kBiasNone, 1.0f, 0, 0.5f, 0,
            lvclassic::kSkinTone0, 0.75f, 0, lvclassic::kDcfMode0, 0, nullptr, nullptr);
        lvclassic::FreeImageBlob(blob);
        return r;
    };
    LVCallerData_tag caller;
    caller.rect = &rect;
    caller.x2 = size.width() - 1;
    caller.y2 = size.height() - 1;
    lvclassic::LumivantImageTransfer all{};
    ASSERT_EQ(LumivantFilter::copyToLmvImage(&all, caller), 0);
    ASSERT_EQ(correct(&all, 0, 0), 0);

    const int pad = s.stack->tilePad();
    int worst = 0;
    for (const AssetPtr<StackTile>& tile : s.tiles) {
        // The correction is written back into the image, so it works on a copy and leaves the
        // stack's tile as it was. The copy is deleted at the end of each round.
        BImage* image = BImage::createCopy(tile->image());
        lvclassic::LumivantImageTransfer t{};
        ASSERT_EQ(LumivantFilter::copyToLmvImage(&t, image, tile->activeSize(), pad), 0);
        // The transfer includes the pad around the tile, so its first pixel lies one pad left of
        // and above the active area. For a tile at 0,0 the offset is therefore negative. Passing
        // the tile's own corner would shift the contrast map against the pixels.
        ASSERT_EQ(correct(&t, tile->x() - pad, tile->y() - pad), 0);
        ASSERT_EQ(LumivantFilter::copyFromLmvImage(&t, image), 0);
        LumivantFilter::freePlanes(&t);
        const QSize a = tile->activeSize();
        for (int k = 0; k < 3; ++k) {
            const uint8_t* whole = k == 0 ? all.pRed : k == 1 ? all.pGreen : all.pBlue;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const int got = px(image, x, y, k);
                    // The whole-image planes have no pad, so a tile pixel is found at its image
                    // position: row times 520 plus column, in 16-bit samples.
                    const int want =
                        reinterpret_cast<const uint16_t*>(whole)[(tile->y() + y) * size.width() + tile->x() + x];
                    worst = std::max(worst, std::abs(got - want));
                }
        }
        delete image;
    }
    EXPECT_LE(worst, 256) << "tiles and the whole image agree within one 8-bit level";
    LumivantFilter::freePlanes(&all);
    TileSize::s_width = savedW;
    TileSize::s_height = savedH;
}

} // namespace
