// The correction step registered in the main pipe the way a plug-in registers its steps: a
// photograph as a catalogue version, corrected tile by tile through the pipe, equals one
// whole-image correction with the same statistics; the tint control picks the tint mode.
#include "Asset/AssetManager.h"
#include "Options/OptionIds.h"
#include "Utilities/Image/BImage.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/LumivantAsset.h"
#include "Pipe/LumivantFilter.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilterFactories.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileProcessingRect.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include "../../Asset/tests/TestAssets.h"
#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"

#include <QFile>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>

// The step as a plug-in would add it: last in the main pipe.
namespace PipeFilterFactories {
void insertPluginFilters(ImagePipeline* pipe)
{
    PipeFilter* f = LumivantFilter::create();
    // addFilter reports whether the pipe took the filter. One that was taken is left to the pipe;
    // a refused one has no other owner and is deleted here.
    if (!pipe->addFilter(f, ImagePipeline::Last))
        delete f;
}
} // namespace PipeFilterFactories

namespace {

// Expects three bytes per pixel, since the tags below promise 8-bit interleaved RGB; the callers
// convert to Format_RGB888 first. Returns false if the file can't be opened or a row can't be
// written.
bool writeTiff(const QString& path, const QImage& image)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(image.height()));
    bool ok = true;
    // Rows go in one at a time because QImage may pad its scan lines to a 4-byte boundary, while a
    // TIFF row here is exactly 3 x width bytes. A failed row ends the loop, and the file is still
    // closed below.
    for (int y = 0; y < image.height() && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<uchar*>(image.constScanLine(y)), uint32_t(y), 0) == 1;
    TIFFClose(tif);
    return ok;
}

// A tile's code, asked again while a source ring releases it with 1018 ("ask again").
int waitFor(const AssetPtr<StackTile>& t)
{
    // Starting at 1018 lets the loop run at least once. After 20 tries the last code is returned
    // as it is, so a tile that keeps answering 1018 fails the caller's comparison with 0 instead
    // of hanging the test.
    int code = 1018;
    for (int i = 0; i < 20 && code == 1018; ++i) {
        AutoUser user;
        code = t->waitBlock(user);
    }
    return code;
}

uint16_t sample(const BImage* image, int plane, int x, int y)
{
    // planeBytes and rowBytes count bytes, so both offsets are added before the cast, and only x
    // counts 16-bit samples. The coordinates start at origin, the tile's first active pixel, not
    // at its padding.
    return reinterpret_cast<const uint16_t*>(image->origin + ptrdiff_t(plane) * image->planeBytes +
                                             ptrdiff_t(y) * image->rowBytes)[x];
}

// Adds a photo folder to the catalogue fixture, and versions made from TIFF files that the tests
// write into it. The tile size is static and shared by the whole program, so it is saved, set to
// 256 for the test and put back afterwards.
class CorrectionStep : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        CameraReaderFactory::initialize();
        // Created by the first test that gets here and left in place, so later tests find it set.
        if (!globals)
            globals = new Globals;
        folderPath = dir.path() + QStringLiteral("/photos");
        // TIFFOpen creates no directories, so the folder must exist before a test writes its
        // photograph.
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
        savedW = TileSize::s_width;
        savedH = TileSize::s_height;
        TileSize::s_width = TileSize::s_height = 256;
    }

    void TearDown() override
    {
        // A master, its EXIF asset and its camera reader may still be at work when the test body
        // ends. They are polled until idle before the handles are dropped and the catalogue under
        // them is torn down; a null one is skipped.
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            for (Asset* a : {static_cast<Asset*>(m.get()), static_cast<Asset*>(m->exifAsset().get()),
                             static_cast<Asset*>(m->cameraReaderAsset().get())})
                while (a && a->isActive())
                    QThread::msleep(1);
        masters.clear();
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
        Catalogue::TearDown();
    }

    // Makes a version of a TIFF already written to the folder. A negative enabled or tint leaves
    // that option unset, which differs from storing 0. The id is used for two records, id and id +
    // 1, so calls within a test must keep their ids at least 2 apart.
    AssetPtr<VersionAsset> versionOf(const QString& name, QSize size, int enabled, int tint, quint64 id)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        // The camera name and file size are written straight to the master table. The asset in
        // hand loaded its row before that, so it is dissociated and the master is fetched and run
        // a second time to work from the changed row.
        row.camera = BString("GenericTiff");
        row.fileWidth = size.width();
        row.fileHeight = size.height();
        assets->masterTable.updateItem(row);
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        // Kept so that TearDown can wait for this master's work to end.
        masters.append(m);
        const DbID vid = m->createVersion(DbID(db, id), DbID(db, id + 1));
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        OptionList* o = settings.layerByID(0)->options;
        if (enabled >= 0) {
            EXPECT_TRUE(o->setBool(OptionId::kLvenabled, 0, enabled == 1, false));
        }
        if (tint >= 0) {
            EXPECT_TRUE(o->setInt(OptionId::kLvtintmeta, 0, tint, false));
        }
        // The settings must be in the table before the version asset is looked up below, so that
        // the version can find the switch and the tint control there.
        settings.toSettingsItems(rows, vid, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(vid)));
    }

    // Every tile of one step of the version's full-size stack, rendered.
    static QList<AssetPtr<StackTile>> tilesOf(const AssetPtr<TileStack>& s, int step)
    {
        QList<AssetPtr<StackTile>> tiles = s->tilesIn(QRect(QPoint(0, 0), s->sizeAt(step)), step);
        // All tiles are validated before the first wait, so that no tile's request has to wait for
        // another tile to finish.
        for (const AssetPtr<StackTile>& t : tiles)
            t->validate();
        // A failed tile is reported with its column and row, and the list is still returned whole.
        for (const AssetPtr<StackTile>& t : tiles)
            EXPECT_EQ(waitFor(t), 0) << t->column() << "," << t->row();
        return tiles;
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    QList<AssetPtr<ImageMasterAsset>> masters;
    // The defaults count when SetUp stops at its ASSERT before reading the sizes: GoogleTest still
    // calls TearDown, which writes these values back.
    int savedW = 256, savedH = 256;
};

// For each tint setting the version is rendered through the pipe, then the tiles of the step
// before are joined into one image and corrected in a single call. Both results come from the same
// input and statistics, so a difference points at the tiling or at the parameters the step passed
// on.
TEST_F(CorrectionStep, TileByTileThroughThePipeEqualsOneWholeImageCorrection)
{
    ImagePipeline* pipe = Pipe::instance();
    ASSERT_TRUE(pipe->hasFilter(QStringLiteral("Lumivant")));
    const int step = pipe->filter(QStringLiteral("Lumivant"))->step();

    QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
    ASSERT_FALSE(photo.isNull());
    photo = photo.convertToFormat(QImage::Format_RGB888);
    const QSize size = photo.size();
    // With tiles of 256 the photograph must be larger than that both ways, or there would be no
    // tile seams to test.
    ASSERT_GT(size.width(), 256) << "several tiles in each direction";
    ASSERT_GT(size.height(), 256);

    struct Case {
        int tint;     // "lvtintmeta"
        int mode;     // the tint mode it selects
        int tintOn;
    } cases[] = {{1, 2, 1}, {2, 3, 0}, {0, 0, 1}};
    quint64 id = 100;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("coffee%1.tif").arg(c.tint);
        ASSERT_TRUE(writeTiff(folderPath + QLatin1Char('/') + name, photo));
        const AssetPtr<VersionAsset> v = versionOf(name, size, 1, c.tint, id);
        // versionOf uses id and id + 1, so steps of 10 keep the cases' records apart.
        id += 10;
        ASSERT_FALSE(v.isNull());
        AssetPtr<TileStack> s = v->tileStack(0, true);
        ASSERT_FALSE(s.isNull());
        {
            AutoUser u;
            ASSERT_EQ(s->waitBlock(u), 0);
        }
        const QList<AssetPtr<StackTile>> out = tilesOf(s, step);
        // The tiles of the step before are the correction's input; they feed the whole-image run
        // and also show which samples the step changed.
        QList<AssetPtr<StackTile>> in = tilesOf(s, step - 1);
        ASSERT_FALSE(out.isEmpty());

        // The statistics the step used, and one correction of the whole image before the step.
        AssetPtr<LumivantAsset> statistics(AssetRef(v->lumivant(true)));
        ASSERT_FALSE(statistics.isNull());
        ASSERT_TRUE(statistics->valid());
        EXPECT_EQ(statistics->mip(), 0) << "under 500,000 pixels the analysis is at full size";
        statistics->setMip(statistics->mip());
        EXPECT_TRUE(statistics->valid()) << "the same level keeps the statistics";
        LumivantData& data = statistics->data();
        ASSERT_NE(data.statistics, nullptr);
        TileProcessingRect rect(in, s->tileSize(), s->tilePad());
        LVCallerData_tag caller;
        caller.rect = &rect;
        // x2 and y2 name the last pixel inside the area, hence the - 1.
        caller.x2 = size.width() - 1;
        caller.y2 = size.height() - 1;
        lvclassic::LumivantImageTransfer whole{};
        ASSERT_EQ(LumivantFilter::copyToLmvImage(&whole, caller), 0);
        lvclassic::LUMIVANTIMAGEBLOB* blob = lvclassic::AllocImageBlob(&whole);
        ASSERT_NE(blob, nullptr);
        const LumivantVariables& var = data.variables;
        int strength = 0;
        // The tint switch and mode come from the case table, not from var, so the step's own
        // mapping of the control is checked against values written by hand. The other parameters
        // are the ones held with the statistics.
        ASSERT_EQ(lvclassic::ApplyImageBlobParam(
                      &whole, blob, data.statistics, 0, 0, LumivantFilter::mapScale(0, 0),
                      LumivantFilter::detailScale(0), c.tintOn, c.mode, var.tintScale, var.vibrancyOn,
                      var.vibrancyLevel, var.autoStrengthOn, var.autoStrengthTarget, var.autoStrengthCeiling,
                      &strength, var.contrastOn, var.contrastDegree, lvclassic::CONTRASTMODE(var.contrastMode),
                      var.blackEnhance, lvclassic::BIASCURVE(var.skinToneBias), var.skinToneBiasScale,
                      var.sharpenOn, var.sharpenScale, var.skinToneOn, lvclassic::kSkinTone0, var.skinToneScale,
                      var.dcfOn, lvclassic::DCFMODE(var.dcfMode), var.dcfDiffusion, nullptr, nullptr),
                  0);
        lvclassic::FreeImageBlob(blob);

        int worst = 0;
        long changed = 0;
        for (const AssetPtr<StackTile>& t : out) {
            const BImage* image = t->image();
            ASSERT_NE(image, nullptr);
            const QSize a = t->activeSize();
            const AssetPtr<StackTile> before = s->tileAt(t->column(), t->row(), step - 1);
            for (int k = 0; k < 3; ++k) {
                const uint8_t* plane = k == 0 ? whole.pRed : k == 1 ? whole.pGreen : whole.pBlue;
                for (int y = 0; y < a.height(); ++y)
                    for (int x = 0; x < a.width(); ++x) {
                        const int got = sample(image, k, x, y);
                        // The whole image's planes hold 16-bit samples without row padding, so the
                        // tile's position is added to x and y. In an image 600 wide, pixel (3, 2)
                        // of a tile at (256, 256) is sample 258 x 600 + 259 = 155059.
                        const int want = reinterpret_cast<const uint16_t*>(
                            plane)[size_t(t->y() + y) * size.width() + size_t(t->x() + x)];
                        worst = std::max(worst, std::abs(got - want));
                        changed += got != sample(before->image(), k, x, y);
                    }
            }
        }
        LumivantFilter::freePlanes(&whole);
        std::printf("tint control %d: largest difference %d, %ld samples changed\n", c.tint, worst, changed);
        EXPECT_LE(worst, 1) << "tint control " << c.tint << ": tiles and the whole image agree";
        // changed counts samples over three planes and the bound is a quarter of the pixels, so
        // one sample in twelve has to change. Without this check a step that did nothing could
        // pass unnoticed if the whole-image run did nothing too.
        EXPECT_GT(changed, size.width() * size.height() / 4) << "the step corrected the photograph";
    }
}

// The tiles of one step against those of the step before, on a sparse grid of samples.
void expectUnchanged(const AssetPtr<TileStack>& s, const QList<AssetPtr<StackTile>>& out, int step, const char* what)
{
    for (const AssetPtr<StackTile>& t : out) {
        const AssetPtr<StackTile> before = s->tileAt(t->column(), t->row(), step - 1);
        const QSize a = t->activeSize();
        // Steps of 7 rows and 5 columns take 37 x 52 samples per plane from a full 256 x 256 tile.
        // The ASSERT leaves this helper at the first difference.
        for (int k = 0; k < 3; ++k)
            for (int y = 0; y < a.height(); y += 7)
                for (int x = 0; x < a.width(); x += 5)
                    ASSERT_EQ(sample(t->image(), k, x, y), sample(before->image(), k, x, y)) << what;
    }
}

TEST_F(CorrectionStep, StatisticsWithoutARecordLeaveTheTiles)
{
    const int step = Pipe::instance()->filter(QStringLiteral("Lumivant"))->step();
    QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    photo = photo.convertToFormat(QImage::Format_RGB888);
    ASSERT_TRUE(writeTiff(folderPath + QStringLiteral("/norecord.tif"), photo));
    const AssetPtr<VersionAsset> v = versionOf(QStringLiteral("norecord.tif"), photo.size(), 1, -1, 400);
    AssetPtr<LumivantAsset> statistics(AssetRef(v->lumivant(true)));
    ASSERT_FALSE(statistics.isNull());
    // A tile the measurement waited on may come back with 1018 ("ask again"), which the
    // asset passes on as its own error.
    int code = 1018;
    for (int i = 0; i < 20 && code == 1018; ++i) {
        AutoUser u;
        code = statistics->waitBlock(u);
    }
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(statistics->valid());
    // As a measurement that a settings change overtook leaves it: valid, with nothing measured.
    lvclassic::FreeImageParam(statistics->data().statistics);
    // The pointer is cleared because its memory has just been freed; null is also how the step is
    // told that nothing was measured.
    statistics->data().statistics = nullptr;
    // The measurement rendered the steps before the correction only; its own tiles render now.
    AssetPtr<TileStack> s = v->tileStack(0, true);
    ASSERT_FALSE(s.isNull());
    {
        AutoUser u;
        ASSERT_EQ(s->waitBlock(u), 0);
    }
    expectUnchanged(s, tilesOf(s, step), step, "no record");
}

TEST_F(CorrectionStep, WithoutTheSwitchTheStepLeavesTheTiles)
{
    const int step = Pipe::instance()->filter(QStringLiteral("Lumivant"))->step();
    QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    photo = photo.convertToFormat(QImage::Format_RGB888);
    // -1 stores no switch and 0 stores it as off; both must leave the tiles alone. Adding 1 gives
    // the files off0.tif and off1.tif, and ids 300 and 310.
    for (int enabled : {-1, 0}) {
        const QString name = QStringLiteral("off%1.tif").arg(enabled + 1);
        ASSERT_TRUE(writeTiff(folderPath + QLatin1Char('/') + name, photo));
        const AssetPtr<VersionAsset> v = versionOf(name, photo.size(), enabled, -1, 300 + 10 * quint64(enabled + 1));
        AssetPtr<TileStack> s = v->tileStack(0, true);
        {
            AutoUser u;
            ASSERT_EQ(s->waitBlock(u), 0);
        }
        expectUnchanged(s, tilesOf(s, step), step, enabled < 0 ? "switch not held" : "switch off");
    }
}

} // namespace
