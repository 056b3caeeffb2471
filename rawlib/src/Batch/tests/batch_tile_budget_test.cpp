// Batches of JPEG and of TIFF masters whose source step alone needs more tiles than the tile cache
// keeps, as a 24-megapixel photograph does under the default budget: at flight 1 and at flight 3
// (three such stacks rendering at once) every output is written, whole, at full size and with the
// photograph's pixels in place. Small tiles, small photographs and a small budget keep the
// proportions.
#include "Asset/AnonAllocator.h"
#include "Asset/AssetHub.h"
#include "Batch/BatchControllerAsset.h"
#include "Batch/BatchItem.h"
#include "Batch/BatchQueue.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/OutputFormat.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include "../../Asset/tests/ImportJobFixture.h"

#include <QDirIterator>

#include <cmath>
#include <cstdio>
#include <jpeglib.h>
#include <setjmp.h>

using namespace importfixture;

namespace {

const int kTile = 64;
const int kWidth = 768; // 12 tile columns
const int kHeight = 512; // 8 tile rows: 96 tiles a step
const int kBudget = 64; // tiles the cache keeps, all stacks together
const int kPhotos = 6;

QImage pattern(int seed)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, qRgb((x * 255) / kWidth, (y * 255) / kHeight, (x + y) * 100 / (kWidth + kHeight) + seed * 30));
    return image;
}

Allocator* budgetAllocator()
{
    // The limit asked for is scaled by the memory figures; ask for what comes out as the budget.
    const double scale = MemoryManager::s_size * MemoryManager::s_sizePreference;
    return new StackTileAllocator(&TileStack::s_tileAllocator, unsigned(std::lround(kBudget / scale)), false,
                                  QStringLiteral("StackTile"), 100000);
}

// Before anything makes the memory manager: small tiles, and a tile cache of the budget that
// replaces the library's own under its name.
class BudgetEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        TileSize::s_width = TileSize::s_height = kTile;
        MemoryManager::registerAllocator(&budgetAllocator);
        MemoryManager::instance();
    }
};
::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new BudgetEnvironment);

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void jpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// libjpeg's decode of a file as RGB rows; empty when it does not decode whole.
QImage decodeJpeg(const QString& path)
{
    FILE* f = fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return QImage();
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    QImage image;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        fclose(f);
        return QImage();
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    fclose(f);
    return image;
}

// The largest mean step across a tile seam, over the seams and channels. The version's rendering
// changes the colours but keeps the pattern smooth: a tile left empty, stale, from another
// photograph or cut from the wrong rows makes a step far above the gradient's and the encoder's.
double worstSeam(const QImage& image)
{
    double worst = 0;
    auto step = [](QRgb a, QRgb b, int c) {
        const int shift = 16 - 8 * c;
        return std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
    };
    for (int c = 0; c < 3; ++c) {
        for (int x = kTile; x < image.width(); x += kTile)
            for (int by = 0; by < image.height(); by += kTile) {
                double sum = 0;
                for (int y = by; y < std::min(by + kTile, image.height()); ++y)
                    sum += step(image.pixel(x - 1, y), image.pixel(x, y), c);
                worst = std::max(worst, sum / kTile);
            }
        for (int y = kTile; y < image.height(); y += kTile)
            for (int bx = 0; bx < image.width(); bx += kTile) {
                double sum = 0;
                for (int x = bx; x < std::min(bx + kTile, image.width()); ++x)
                    sum += step(image.pixel(x, y - 1), image.pixel(x, y), c);
                worst = std::max(worst, sum / kTile);
            }
    }
    return worst;
}

// The photographs' format: "jpg" (the JPEG renderer) or "tif" (the TIFF renderer).
class BatchTileBudget : public ImportJob, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        AssetHub::instance(); // completion notices come to this thread
        ensureResources(4);
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        savedHome = globals->userHome;
        globals->userHome = BString(dir.path() + QStringLiteral("/user"));
        if (!globals->batchQueues)
            globals->batchQueues = new QList<BatchQueue*>;
        globals->batchQueues->clear();
        container = containerFor(library, db);
        ASSERT_NE(container, 0u);
    }

    void TearDown() override
    {
        AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
        spinUntil([&] { return controller->snapshot().staged == 0; });
        for (BatchQueue* q : *globals->batchQueues)
            if (!BatchQueue::isExcluded(q))
                delete q;
        globals->batchQueues->clear();
        globals->userHome = savedHome;
        ImportJob::TearDown();
    }

    unsigned long long container = 0;
    BString savedHome;
};

TEST_P(BatchTileBudget, FullSizeOutputsComeOutAtFlightOneAndThree)
{
    const QString suffix = QString::fromLatin1(GetParam());
    auto* tiles = dynamic_cast<StackTileAllocator*>(TileStack::s_tileAllocator);
    ASSERT_NE(tiles, nullptr);
    ASSERT_EQ(tiles->purgeLimit(), kBudget) << "the budget is set before the memory manager is made";
    ASSERT_EQ(MemoryManager::instance()->getAllocatorByName(QStringLiteral("StackTile")), tiles);
    ASSERT_LT(kBudget, (kWidth / kTile) * (kHeight / kTile)) << "one source step does not fit";

    QList<QImage> sources;
    for (int i = 0; i < kPhotos; ++i) {
        sources << pattern(i);
        const QString path = QStringLiteral("%1/p%2.%3").arg(source).arg(i).arg(suffix);
        ASSERT_TRUE(suffix == QLatin1String("jpg") ? sources.last().save(path, "JPG", 95) : sources.last().save(path, "TIFF"));
    }
    ASSERT_EQ(runJob(newJob(settings(2, container))), 0);
    QList<DbID> versions;
    {
        // Holds the catalogue's connection while it lives: gone before the batch runs.
        BSqlQuery q(db, false);
        ASSERT_TRUE(q.exec(QStringLiteral("select id from Version where coalesce(remove, 0) = 0")));
        while (q.next())
            versions << DbID{quint64(db), q.value(0).toULongLong()};
    }
    ASSERT_EQ(versions.size(), kPhotos);
    if (suffix == QLatin1String("tif"))
        for (const DbID& id : versions) {
            // The folder import does not record a TIFF master's size, which its pipe needs.
            AssetPtr<VersionAsset> version(assets->getAsset(id, "", false));
            AutoUser user;
            ASSERT_EQ(version->waitBlock(user), 0);
            AssetPtr<ImageMasterAsset> master = version->imageMaster();
            ASSERT_EQ(master->waitBlock(user), 0);
            AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
            ASSERT_EQ(reader->waitBlock(user), 0);
            ASSERT_TRUE(reader->cameraReader());
            if (master->mipSize(0).isEmpty()) {
                reader->cameraReader()->rawClipRect() = QRect(0, 0, kWidth, kHeight);
                master->updateProperties();
            }
            ASSERT_EQ(master->mipSize(0), QSize(kWidth, kHeight));
        }

    auto* queue = new BatchQueue(BString("Budget"));
    auto* jpeg = new FileOutputFormat;
    jpeg->rename = BString("[oname]");
    jpeg->fileformat = 0;
    jpeg->quality = 95;
    queue->outputs.append(jpeg);
    globals->addBatchQueue(queue);

    AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
    for (int flight : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "flight " << flight);
        controller->setActiveCount(flight);
        controller->setInflight(flight + 2);
        const QString out = dir.path() + QStringLiteral("/out%1").arg(flight);
        for (const DbID& id : versions) {
            auto* item = new BatchItem;
            item->versionId = id;
            item->destination = BString(out);
            item->queueName = BString(queue->name());
            item->queue = queue;
            ASSERT_TRUE(queue->queueItem(item));
        }
        int mostActive = 0;
        // A watchdog only: a stalled batch fails here instead of hanging the suite.
        const bool done = spinUntil(
            [&] {
                const BatchControllerAsset::Snapshot s = controller->snapshot();
                mostActive = std::max(mostActive, s.active);
                return queue->totalCount() + queue->activeCount() == 0 && s.staged == 0;
            });
        ASSERT_TRUE(done) << "the batch stalled; written: " << QDir(out).entryList(QDir::Files).join(' ').toStdString();
        EXPECT_LE(mostActive, flight);
        EXPECT_GE(mostActive, std::min(flight, 2)) << "stacks rendered side by side";
        for (int i = 0; i < kPhotos; ++i) {
            const QString path = QStringLiteral("%1/p%2.jpg").arg(out).arg(i);
            const QImage got = decodeJpeg(path);
            ASSERT_EQ(got.size(), QSize(kWidth, kHeight)) << path.toStdString();
            EXPECT_LT(worstSeam(got), 8.0) << path.toStdString();
        }
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), kPhotos) << "no temporary left";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, BatchTileBudget, ::testing::Values("jpg", "tif"));

} // namespace
