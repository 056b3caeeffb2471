// Image masters: masters opened per second with their EXIF list decoded from the catalogue (the
// file is not read again), and a 24-megapixel DNG decoded through the master's raw data and
// decoded sample assets, in megapixels per second.
// The DNG generator comes before any Qt header, which would take "emit" for a keyword.
#include "../rawlib/testsupport/DngFixture.h"

#include <benchmark/benchmark.h>

#include "../rawlib/testsupport/CatalogueSupport.h"

#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Asset/RawDataAsset.h"
#include "Tasks/ResourceManager.h"
#include "Asset/UnCompressedRawDataAsset.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <vector>

namespace {
const int kMasters = 200;
const int kDngWidth = 6000, kDngHeight = 4000;

// Members are destroyed in reverse order, so the folder reference is released before the temporary
// directory is deleted from disk.
struct Fixture {
    QTemporaryDir dir;
    DbIndex db = 0;
    AssetPtr<PathAsset> folder;
};

// Builds the shared state on the first call and hands the same object to both benchmarks. The
// application object is constructed before the Fixture, so at exit the Fixture goes first. argc,
// name and argv are static because QCoreApplication keeps referring to them for as long as it
// lives.
Fixture& fixture()
{
    static int argc = 1;
    static char name[] = "master-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Fixture f;
    static bool ready = false;
    if (!ready) {
        ready = true;
        qputenv("CORES", "2");
        new ResourceManager(0, 2);
        OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        CameraReaderFactory::initialize();
        MemoryManager::instance();
        f.db = registerTestCatalogue(f.dir.path() + QStringLiteral("/cat"));
        const QString photos = f.dir.path() + QStringLiteral("/photos");
        QDir().mkpath(photos);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        f.folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(photos), f.db)));
        // Blocks until the folder asset is ready, because openMaster looks up masters by this
        // folder's dbId.
        AutoUser user;
        user.record(f.folder.get());
        f.folder->waitBlock(user);
    }
    return f;
}

// Finds the master called name in the fixture's folder and runs it on the calling thread. A failed
// lookup or a nonzero result both come back as a null pointer. The null test stands first so that
// runInline is not called through a null pointer.
AssetPtr<ImageMasterAsset> openMaster(Fixture& f, const QString& name)
{
    AssetPtr<ImageMasterAsset> m(AssetManager::instance()->getAsset(BString(name), "Master", f.folder->dbId()));
    if (m.isNull() || m->runInline() != 0)
        return AssetPtr<ImageMasterAsset>();
    return m;
}

// The first loop is preparation and is not timed: it writes the pictures and stores their EXIF
// lists in the catalogue. The timed loop then opens the same names again, so both loops must use
// the same folder and naming.
void BM_OpenMastersWithStoredExif(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString photos = f.dir.path() + QStringLiteral("/photos");
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(qRgb(90, 120, 150));
    QStringList names;
    for (int i = 0; i < kMasters; ++i) {
        // The number is padded to four digits, so i = 7 gives open0007.tif and the last file is
        // open0199.tif.
        const QString name = QStringLiteral("open%1.tif").arg(i, 4, 10, QLatin1Char('0'));
        image.save(photos + QLatin1Char('/') + name);
        names << name;
        // The first open reads the file and stores the list in the catalogue.
        AssetPtr<ImageMasterAsset> m = openMaster(f, name);
        // The two assets report success differently: the camera reader returns 0, while the EXIF
        // asset returns a true value.
        if (m.isNull() || m->cameraReaderAsset()->runInline() != 0 || !m->exifAsset()->runInline()) {
            state.SkipWithError("the TIFF reader gives no EXIF list");
            return;
        }
        m->updateProperties();
        m->write(BaseAssetPtr());
        m->dissociate();
    }
    int64_t opened = 0;
    for (auto _ : state) {
        for (const QString& name : names) {
            AssetPtr<ImageMasterAsset> m = openMaster(f, name);
            // The reader runs before the EXIF list, in the same order as in the preparation.
            m->cameraReaderAsset()->runInline();
            benchmark::DoNotOptimize(m->exifAsset()->runInline());
            m->dissociate(); // the next open makes a new master
            ++opened;
        }
    }
    // opened counts single masters, not iterations: 3 iterations give 600, which kIsRate divides
    // by the elapsed time.
    state.counters["masters/s"] = benchmark::Counter(double(opened), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenMastersWithStoredExif)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 24-megapixel DNG of the tree's generator, lossless JPEG tiles as cameras write them.
bool writeDng(const QString& path)
{
    DngFixture::Options o;
    // QImage::scaled ignores the aspect ratio by default, so the result is exactly 6,000 x 4,000
    // whatever the shape of the sample.
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"))
                  .scaled(kDngWidth, kDngHeight)
                  .convertToFormat(QImage::Format_RGB888);
    o.width = kDngWidth;
    o.height = kDngHeight;
    // With no margins and a crop as large as the frame, the picture area equals the 24 megapixels
    // used for the rate.
    o.marginLeft = o.marginTop = o.marginRight = o.marginBottom = 0;
    o.cropX = o.cropY = 0;
    o.cropWidth = kDngWidth;
    o.cropHeight = kDngHeight;
    o.storage = DngFixture::Storage::LosslessJpeg;
    o.tiled = true;
    // The frame needs 24 x 16 = 384 tiles, since 6000 / 256 and 4000 / 256 both round up.
    o.tileWidth = o.tileHeight = 256;
    o.preview = false;
    DngFixture::Result r;
    return DngFixture::write(path, o, r);
}

void BM_DecodeDngThroughAssets(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString name = QStringLiteral("bench24.dng");
    if (!writeDng(f.dir.path() + QStringLiteral("/photos/") + name)) {
        state.SkipWithError("the DNG file could not be written");
        return;
    }
    AssetPtr<ImageMasterAsset> m = openMaster(f, name);
    // When the reader fails at the first attempt, the catalogue row gets a camera name and the
    // master is opened again. The old object is dissociated first, so that the second open makes a
    // new master from the changed row.
    if (!m.isNull() && m->cameraReaderAsset()->runInline() != 0) {
        // The generated camera is in no table: name the family as a master read before would.
        MasterTableItem row = m->row();
        row.camera = BString("DngReader");
        CATALOGUE_SET_UP(AssetManager::instance()->masterTable.updateItem(row));
        m->dissociate();
        m = openMaster(f, name);
    }
    // A reader that is already valid is not run a second time; only one that is not gets another
    // attempt here.
    if (m.isNull() || (!m->cameraReaderAsset()->valid() && m->cameraReaderAsset()->runInline() != 0)) {
        state.SkipWithError("no reader for the DNG file");
        return;
    }
    for (auto _ : state) {
        AssetPtr<UnCompressedRawDataAsset> samples = m->unCompressedRawDataAsset();
        // Both stages are invalidated in each iteration. Otherwise the samples of the previous
        // pass would still be valid and the wait would measure no decoding.
        samples->invalidate();
        m->rawDataAsset()->invalidate();
        AutoUser user;
        user.record(samples.get());
        if (samples->waitBlock(user) != 0 || !samples->valid()) {
            state.SkipWithError("the DNG file was not decoded");
            return;
        }
        benchmark::DoNotOptimize(samples->samples.size());
    }
    // Three iterations count as 3 x 24 = 72 megapixels, divided by wall-clock time because of
    // UseRealTime.
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * kDngWidth * kDngHeight / 1e6,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeDngThroughAssets)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
