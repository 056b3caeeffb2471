// A photograph with Gaussian noise through the post pipe with noise removal on: it comes out
// closer to the clean photograph than the noisy one, and no worse at the tile borders.
#include "AssetManager.h"
#include "CameraReaderFactory.h"
#include "BImage.h"
#include "CameraReaderAsset.h"
#include "ExifAsset.h"
#include "ExifList.h"
#include "Globals.h"
#include "ImageMasterAsset.h"
#include "MemoryManager.h"
#include "OptionList.h"
#include "PathAsset.h"
#include "PostPipe.h"
#include "Settings.h"
#include "SettingsLayer.h"
#include "StackTile.h"
#include "TileSize.h"
#include "TileStack.h"
#include "VersionAllocator.h"
#include "VersionAsset.h"

#include "../../Asset/tests/TestAssets.h"
#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"

#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

struct Image3 {
    int w = 0, h = 0;
    std::vector<uint16_t> v;
    uint16_t& at(int x, int y, int c) { return v[(size_t(c) * h + y) * w + x]; }
    uint16_t at(int x, int y, int c) const { return v[(size_t(c) * h + y) * w + x]; }
};

class PhotoNoise : public Catalogue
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
        if (!globals)
            globals = new Globals;
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
    }

    void TearDown() override
    {
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            for (Asset* a : {static_cast<Asset*>(m.get()), static_cast<Asset*>(m->exifAsset().get()),
                             static_cast<Asset*>(m->cameraReaderAsset().get())})
                for (int i = 0; a && i < 500 && a->isActive(); ++i)
                    QThread::msleep(10);
        Catalogue::TearDown();
    }

    AssetPtr<VersionAsset> versionOf(const QString& name, QSize size, bool noiseRemoval)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        row.camera = BString("GenericTiff");
        row.fileWidth = size.width();
        row.fileHeight = size.height();
        assets->masterTable.updateItem(row);
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        masters.append(m);
        const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        if (noiseRemoval) {
            EXPECT_TRUE(settings.layerByID(0)->options->setBool(220, 0, true, false));
            // The sensitive detector's preset: noise of this size in a photograph is found.
            EXPECT_TRUE(settings.layerByID(0)->options->setInt(221, 0, 4, false));
        }
        settings.toSettingsItems(rows, id, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
    }

    // The post pipe's output of a version at full size.
    static bool render(const AssetPtr<VersionAsset>& v, Image3& out)
    {
        AssetPtr<TileStack> s(new TileStack(*PostPipe::instance(), nullptr, v, 0, true));
        AutoUser users;
        if (s->waitBlock(users) != 0)
            return false;
        const QSize size = s->size();
        out.w = size.width();
        out.h = size.height();
        out.v.assign(size_t(out.w) * out.h * 3, 0);
        QList<AssetPtr<StackTile>> tiles = s->tilesIn(QRect(QPoint(0, 0), size), -1);
        for (const AssetPtr<StackTile>& t : tiles)
            t->validate();
        for (const AssetPtr<StackTile>& t : tiles) {
            const int e = t->waitBlock(users);
            EXPECT_EQ(e, 0);
            if (e != 0)
                return false;
            BImage* img = t->image();
            const QSize a = t->activeSize();
            for (int c = 0; c < 3; ++c)
                for (int y = 0; y < a.height(); ++y)
                    for (int x = 0; x < a.width(); ++x)
                        out.at(t->x() + x, t->y() + y, c) =
                            reinterpret_cast<const uint16_t*>(img->row8(y) + ptrdiff_t(c) * img->planeBytes)[x];
        }
        return true;
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    QList<AssetPtr<ImageMasterAsset>> masters;
};

double squaredError(const Image3& a, const Image3& b, int x, int y)
{
    double s = 0;
    for (int c = 0; c < 3; ++c) {
        const double d = (a.at(x, y, c) - b.at(x, y, c)) / 257.0;
        s += d * d;
    }
    return s / 3;
}

double psnr(const Image3& a, const Image3& b)
{
    double sum = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            sum += squaredError(a, b, x, y);
    return 10 * std::log10(255.0 * 255.0 / (sum / (double(a.w) * a.h)));
}

TEST_F(PhotoNoise, GaussianNoiseIsRemovedEvenlyAcrossTiles)
{
    const int savedW = TileSize::s_width, savedH = TileSize::s_height;
    TileSize::s_width = TileSize::s_height = 128;
    QImage clean(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket_sky.png"));
    ASSERT_FALSE(clean.isNull());
    clean = clean.convertToFormat(QImage::Format_RGB888);
    QImage noisy = clean.copy();
    std::mt19937 gen(8);
    std::normal_distribution<double> n(0.0, 8.0);
    for (int y = 0; y < noisy.height(); ++y) {
        uchar* row = noisy.scanLine(y);
        for (int x = 0; x < noisy.width() * 3; ++x)
            row[x] = uchar(std::max(0.0, std::min(255.0, std::round(row[x] + n(gen)))));
    }
    ASSERT_TRUE(clean.save(folderPath + QStringLiteral("/clean.tif"), "TIFF"));
    ASSERT_TRUE(noisy.save(folderPath + QStringLiteral("/noisy.tif"), "TIFF"));
    ASSERT_TRUE(noisy.save(folderPath + QStringLiteral("/denoised.tif"), "TIFF"));

    Image3 reference, plain, denoised;
    ASSERT_TRUE(render(versionOf(QStringLiteral("clean.tif"), clean.size(), false), reference));
    ASSERT_TRUE(render(versionOf(QStringLiteral("noisy.tif"), clean.size(), false), plain));
    ASSERT_TRUE(render(versionOf(QStringLiteral("denoised.tif"), clean.size(), true), denoised));
    ASSERT_EQ(reference.w, 320);
    ASSERT_EQ(plain.v.size(), reference.v.size());
    ASSERT_EQ(denoised.v.size(), reference.v.size());

    const double before = psnr(plain, reference), after = psnr(denoised, reference);
    EXPECT_GE(after, before + 3.0) << "noisy " << before << " dB, denoised " << after << " dB";

    // Error within 3 pixels of an inner tile edge against the rest of the image.
    double edge = 0, inside = 0;
    long edgeCount = 0, insideCount = 0;
    for (int y = 0; y < denoised.h; ++y)
        for (int x = 0; x < denoised.w; ++x) {
            const int dx = std::min(x % 128, 128 - x % 128), dy = std::min(y % 128, 128 - y % 128);
            const bool nearEdge = (x >= 3 && dx < 3) || (y >= 3 && dy < 3 && y < denoised.h - 3);
            (nearEdge ? edge : inside) += squaredError(denoised, reference, x, y);
            ++(nearEdge ? edgeCount : insideCount);
        }
    ASSERT_GT(edgeCount, 0);
    EXPECT_LE(edge / edgeCount, 1.25 * inside / insideCount) << "edges " << edge / edgeCount << ", inside "
                                                             << inside / insideCount;
    TileSize::s_width = savedW;
    TileSize::s_height = savedH;
}

} // namespace
