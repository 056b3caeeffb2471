// The histogram asset's allocator and its step and mip-level rules; a master whose file is gone
// gives no histogram and no error; the auto level of a developed DNG at its 14-bit scale.
#include "../../../testsupport/DngFixture.h"

#include "Asset/HistogramAsset.h"

#include "Asset/AssetManager.h"
#include "Options/OptionIds.h"
#include "Utilities/Image/BImage.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Options/OptionList.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Pipe/Pipe.h"
#include "Settings/Settings.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"

#include <QFile>
#include <QThread>

#include "QtApp.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

namespace {

// Checks histograms at three depths: a bare asset without a version, a master whose file has been
// deleted, and a DNG developed through the pipe. The last test is the widest: it stores settings
// for a new version, waits for its auto-level histogram, then compares the tiles before and after
// that step sample by sample. Both catalogue tests share a fixture that supplies the folder asset,
// and they write the settings rows before they look up the version asset.
TEST(HistogramAsset, AllocatorAndSteps)
{
    testApp();
    ensureResources();
    MemoryManager::instance();
    Allocator* allocator = MemoryManager::instance()->getAllocatorByName(QStringLiteral("Histogram"));
    ASSERT_NE(allocator, nullptr);
    EXPECT_EQ(allocator, HistogramAsset::s_allocator);

    const int last = HistogramAsset::lastPipeStep();
    ASSERT_GT(last, 0);
    // In the constructor, step -1 selects the last pipe step, and mip level 9 is brought down to
    // 4.
    AssetPtr<HistogramAsset> h(new HistogramAsset(AssetPtr<VersionAsset>(), -1, 9));
    EXPECT_EQ(h->step(), last);
    EXPECT_EQ(h->mipLevel(), 4);
    EXPECT_FALSE(h->valid());
    // 14 bits with a shift of 6 give 16384 / 64 = 256 levels, each 64 values wide.
    EXPECT_EQ(h->data().bits, 14);
    EXPECT_EQ(h->data().shift, 6);
    // The green weight of Rec. 709 luminance.
    EXPECT_DOUBLE_EQ(h->data().weights[1], 0.7152);
    // Here -1 is clamped to the first step, unlike in the constructor, where it stands for the
    // last.
    h->setStep(-1);
    EXPECT_EQ(h->step(), 0);
    // A step past the end is clamped to the last one, while mip level 2 is within range and is
    // kept.
    AssetPtr<HistogramAsset> big(new HistogramAsset(AssetPtr<VersionAsset>(), last + 5, 2));
    EXPECT_EQ(big->step(), last);
    EXPECT_EQ(big->mipLevel(), 2);
    const int autoLevel = HistogramAsset::pipeStep(QStringLiteral("AutoLevel"));
    // pipeStep gives a negative number for a name it does not find; the lookup by name is checked
    // only when the step exists.
    if (autoLevel >= 0) {
        AssetPtr<HistogramAsset> named(new HistogramAsset(AssetPtr<VersionAsset>(), QStringLiteral("AutoLevel"), 4));
        EXPECT_EQ(named->step(), autoLevel);
    }
    // Without a version there is nothing to count: the run fails instead of waiting.
    AutoUser u;
    EXPECT_EQ(h->waitBlock(u), 1);
    EXPECT_FALSE(h->valid());
}

// A catalogue with a photos folder whose PathAsset has been run, so that tests can look up masters
// by file name under folder->dbId().
class HistogramOfAMaster : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        folder->waitBlock(user);
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
};

TEST_F(HistogramOfAMaster, MissingFileCompletesWithoutCounting)
{
    const QString path = folderPath + QStringLiteral("/coffee.tif");
    // The test deletes this file later, so it works on a copy and leaves the shared test data
    // alone.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee_rgb16.tif"), path));
    AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(QStringLiteral("coffee.tif")), "Master", folder->dbId()));
    ASSERT_EQ(m->runInline(), 0);
    const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
    QMultiMap<int, NewSettingsItem> rows;
    Settings settings(true);
    // The default settings are stored under the new version's id.
    settings.toSettingsItems(rows, id, true, nullptr);
    ASSERT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
    AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(id)));
    ASSERT_FALSE(v.isNull());

    ASSERT_TRUE(QFile::remove(path));
    m->fileExistsHint(false);
    // The hint need not show at once, so the test polls until the master itself reports the file
    // as gone. Asking for the histogram earlier could still find the file present.
    while (m->fileExists())
        QThread::msleep(1);
    ASSERT_FALSE(m->fileExists());

    AssetPtr<HistogramAsset> h(new HistogramAsset(v, -1, 4));
    AutoUser u;
    // No error, yet not valid: callers have to check valid() as well as the return value before
    // they use the counts.
    EXPECT_EQ(h->waitBlock(u), 0);
    EXPECT_FALSE(h->valid());
}

// A DNG the tests write, developed with the auto level: the histogram before the step counts raw
// camera values at 14 bits, the same scale as the tiles it stretches, so a 0 % clip changes no
// sample and the default clips take the luminance clip level to 16383, not to four times that.
TEST_F(HistogramOfAMaster, AutoLevelOfARawImageWorksAtTheFourteenBitScale)
{
    // The factory list is static and outlives a single test, so the descriptor is registered once
    // per process, even if the test is repeated.
    static bool added = false;
    if (!added) {
        added = true;
        for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next())
            if (e->qualName() == QLatin1String("DngReader")) {
                CameraDescriptor* d = e->getAnyCameraDescriptor();
                ASSERT_NE(d, nullptr);
                d->setModelName(QStringLiteral("Test Camera"));
                // When add() refuses the descriptor it still belongs to this code and is deleted
                // here.
                if (!e->add(d))
                    delete d;
            }
    }
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    ASSERT_FALSE(o.photo.isNull());
    o.width = 440;
    o.height = 292;
    // The crop covers the whole frame, so the sizes written to the master row below equal the full
    // image.
    o.cropX = o.cropY = 0;
    o.cropWidth = 440;
    o.cropHeight = 292;
    o.exposure = 0.6; // a photograph that does not reach white: the stretch has room
    DngFixture::Result r;
    ASSERT_TRUE(DngFixture::write(folderPath + QStringLiteral("/chelsea.dng"), o, r));

    const int autoLevelStep = HistogramAsset::pipeStep(QStringLiteral("AutoLevel"));
    // Must be above 0, since the test also reads the step before it.
    ASSERT_GT(autoLevelStep, 0);
    // The levels start at -1, so a run that returns early cannot match the expected 0 or 16383.
    struct Developed {
        int bits = 0, shift = 0, low0 = -1, high0 = -1, low = -1, high = -1;
        bool linear = false;
        int inMax = 0, outMax = 0;
        long changed = 0, samples = 0;
        double predictedMax = 0;
        // The mode of histograms just before, at and just after the "AutoLevel" step.
        bool linearAround[3] = {false, false, false};
    };
    // Develops the DNG as a new version with the given clip percentages and returns the
    // histogram's levels together with a comparison of the tiles around the auto-level step.
    auto develop = [&](double shadow, double highlight, int versionNumber) {
        Developed d;
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(QStringLiteral("chelsea.dng")), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        row.camera = BString("DngReader");
        row.fileWidth = o.cropWidth;
        row.fileHeight = o.cropHeight;
        assets->masterTable.updateItem(row);
        // Each run gets its own pair of ids: 79 and 80 for version 1, 81 and 82 for version 2.
        const DbID id = m->createVersion(DbID(db, 77 + 2 * versionNumber), DbID(db, 78 + 2 * versionNumber));
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        OptionList* main = settings.layerByID(0)->options;
        // The options must be set before toSettingsItems turns them into rows, because those rows
        // are what the version is developed from.
        main->setBool(OptionId::kAutolevel, 0, true, false);       // autolevel
        main->setDouble(OptionId::kShadowval, 0, shadow, false);    // shadowval, percent
        main->setDouble(OptionId::kHighlightval, 0, highlight, false); // highlightval
        main->setBool(OptionId::kRnEnabled, 0, false, false);      // no raw noise step
        settings.toSettingsItems(rows, id, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(id)));
        if (v.isNull()) {
            ADD_FAILURE() << "no version";
            return d;
        }
        AutoUser users;
        BaseAssetPtr histogramRef = v->autoLevelHistogram();
        auto* h = dynamic_cast<HistogramAsset*>(histogramRef.asset());
        if (!h) {
            ADD_FAILURE() << "no auto-level histogram";
            return d;
        }
        EXPECT_EQ(h->waitBlock(users), 0);
        EXPECT_TRUE(h->valid());
        const HistogramAssetData& data = h->data();
        // Only the first run's results are checked for this. i = 0, 1, 2 gives the step before,
        // the auto level itself and the step after.
        if (versionNumber == 1)
            for (int i = 0; i < 3; ++i) {
                AssetPtr<HistogramAsset> around(new HistogramAsset(v, autoLevelStep - 1 + i, 4));
                EXPECT_EQ(around->waitBlock(users), 0);
                d.linearAround[i] = around->data().linear;
            }
        d.bits = data.bits;
        d.shift = data.shift;
        d.linear = data.linear;
        // The levels at a clip of 0 are kept apart from those at the requested clips; in the first
        // run the two pairs agree.
        d.low0 = data.calculatedInLow(0);
        d.high0 = data.calculatedInHigh(0);
        d.low = data.calculatedInLow(float(shadow));
        d.high = data.calculatedInHigh(float(highlight));
        // The tiles the step reads and the tiles it writes, at full size.
        AssetPtr<TileStack> stack = v->tileStack(0, true);
        const QRect all(QPoint(0, 0), stack->sizeAt(autoLevelStep));
        // Both lists cover the same rectangle, so tiles with the same index show the same area and
        // can be compared directly.
        const QList<AssetPtr<StackTile>> in = stack->tilesIn(all, autoLevelStep - 1);
        const QList<AssetPtr<StackTile>> out = stack->tilesIn(all, autoLevelStep);
        EXPECT_EQ(in.size(), out.size());
        for (int i = 0; i < in.size() && i < out.size(); ++i) {
            EXPECT_EQ(in[i]->waitBlock(users), 0);
            EXPECT_EQ(out[i]->waitBlock(users), 0);
            const BImage* a = in[i]->image();
            const BImage* b = out[i]->image();
            if (!a || !b)
                continue;
            const QSize size = in[i]->activeSize();
            for (int c = 0; c < 3; ++c)
                for (int y = 0; y < size.height(); ++y) {
                    // The colour planes lie one after another. planeBytes is a byte count, so the
                    // offset is added to the 8-bit row pointer before the cast to 16-bit samples.
                    const auto* ra = reinterpret_cast<const uint16_t*>(a->row8(y) + ptrdiff_t(c) * a->planeBytes);
                    const auto* rb = reinterpret_cast<const uint16_t*>(b->row8(y) + ptrdiff_t(c) * b->planeBytes);
                    for (int x = 0; x < size.width(); ++x) {
                        d.inMax = std::max<int>(d.inMax, ra[x]);
                        d.outMax = std::max<int>(d.outMax, rb[x]);
                        d.changed += ra[x] != rb[x];
                        ++d.samples;
                    }
                }
        }
        // Guards the division; without a usable range predictedMax stays 0. For example, low 64,
        // high 8191 and an input maximum of 8191 give 8127 * 16383 / 8127 = 16383.
        if (d.high > d.low)
            d.predictedMax = (d.inMax - d.low) * 16383.0 / (d.high - d.low);
        return d;
    };

    const Developed none = develop(0, 0, 1);
    std::printf("0 %% clip: bits %d shift %d linear %d, levels %d..%d; input max %d, output max %d, %ld of %ld samples changed\n",
                none.bits, none.shift, int(none.linear), none.low, none.high, none.inMax, none.outMax, none.changed,
                none.samples);
    EXPECT_EQ(none.bits, 14) << "raw camera values before the camera-to-working-space step";
    EXPECT_EQ(none.shift, 6);
    EXPECT_TRUE(none.linear);
    EXPECT_EQ(none.low0, 0);
    EXPECT_EQ(none.high0, 16383);
    EXPECT_EQ(none.low, 0);
    EXPECT_EQ(none.high, 16383);
    EXPECT_LE(none.inMax, 16383) << "the tiles carry the same 14-bit scale as the histogram";
    ASSERT_GT(none.samples, 0);
    // With levels 0 to 16383 the factor is 16383 / 16383, so even rounding may not alter a sample.
    EXPECT_EQ(none.changed, 0) << "a 0 % clip stretches by exactly 1";
    EXPECT_TRUE(none.linearAround[0]);
    EXPECT_TRUE(none.linearAround[1]) << "a histogram at the auto level's own step counts linear values";
    EXPECT_FALSE(none.linearAround[2]) << "after the auto level the values are sRGB-encoded";

    const Developed clipped = develop(0.2, 0.2, 2);
    std::printf("0.2 %% clips: levels %d..%d (steps of %d); input max %d, output max %d (predicted %.0f), %.3f of full 14-bit scale\n",
                clipped.low, clipped.high, 1 << clipped.shift, clipped.inMax, clipped.outMax, clipped.predictedMax,
                clipped.outMax / 16383.0);
    // A low level is the first value of its 64-wide step and a high level the last, hence the + 1:
    // 8191 + 1 = 128 * 64.
    EXPECT_EQ(clipped.low % 64, 0) << "14-bit levels come in steps of 64";
    EXPECT_EQ((clipped.high + 1) % 64, 0);
    EXPECT_LT(clipped.high, 16383) << "the photograph does not reach white";
    EXPECT_GT(clipped.outMax, clipped.inMax) << "the stretch lifts the brightest level";
    // The clip level of the luminance lands on 14-bit white (a scale of 16383 / (high - low), not
    // 65535 / ...): a channel brighter than the luminance level may pass it, but nothing nears 65535.
    EXPECT_NEAR(clipped.outMax, clipped.predictedMax, 2.0);
    // The bound is about 24574, far below the roughly fourfold result that a scale to 65535 would
    // give.
    EXPECT_LT(clipped.outMax, 16383 * 1.5);
}

} // namespace
