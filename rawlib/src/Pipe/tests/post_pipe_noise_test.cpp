// A photograph with Gaussian noise (sigma 8) as a catalogue version, rendered through the post
// pipe with noise removal on: the step measures the automatic profile itself and filters tile by
// tile, and the result is closer to the clean photograph than the noisy one, no worse at the
// tile borders than inside the tiles.
#include "AssetManager.h"
#include "AutoNoiseProfileAsset.h"
#include "BImage.h"
#include "CameraReaderAsset.h"
#include "CameraReaderFactory.h"
#include "ExifAsset.h"
#include "ExifList.h"
#include "Globals.h"
#include "ICCManager.h"
#include "ImageMasterAsset.h"
#include "MemoryManager.h"
#include "NoiseLibrary.h"
#include "OptionList.h"
#include "PathAsset.h"
#include "PipeFilter.h"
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

#include <QFile>
#include <QImage>
#include <QThread>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

struct Image3 {
    int w = 0, h = 0;
    std::vector<uint16_t> v;
    uint16_t& at(int x, int y, int c) { return v[(size_t(c) * h + y) * w + x]; }
    uint16_t at(int x, int y, int c) const { return v[(size_t(c) * h + y) * w + x]; }
};

class PostPipeNoise : public Catalogue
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
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
        savedW = TileSize::s_width;
        savedH = TileSize::s_height;
    }

    void TearDown() override
    {
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            for (Asset* a : {static_cast<Asset*>(m.get()), static_cast<Asset*>(m->exifAsset().get()),
                             static_cast<Asset*>(m->cameraReaderAsset().get())})
                for (int i = 0; a && i < 500 && a->isActive(); ++i)
                    QThread::msleep(10);
        masters.clear();
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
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
            OptionList* o = settings.layerByID(0)->options;
            EXPECT_TRUE(o->setBool(220, 0, true, false));
            // The sensitive detector's preset finds noise of this size in a photograph.
            EXPECT_TRUE(o->setInt(221, 0, 4, false));
            EXPECT_TRUE(o->setInt(222, 0, 40, false));
            EXPECT_TRUE(o->setInt(223, 0, 20, false));
        }
        settings.toSettingsItems(rows, id, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
    }

    // The post pipe's output of a version at full size.
    static bool render(const AssetPtr<VersionAsset>& v, Image3& out)
    {
        if (v.isNull())
            return false;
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
            // 1018 releases a tile the source's ring passed by: it only means "ask again". The
            // tile stays used while it is read, or the allocator may purge it first.
            AutoUser user;
            int e = 1018;
            for (int i = 0; i < 20 && e == 1018; ++i)
                e = t->waitBlock(user);
            EXPECT_EQ(e, 0);
            if (e != 0)
                return false;
            BImage* img = t->image();
            if (!img || img->bytesPerChannel != 2)
                return false;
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
    int savedW = 256, savedH = 256;
};

// Interleaved 16-bit RGB samples, written as a TIFF in one strip the way the TIFF source reads it.
struct Rgb16 {
    int w = 0, h = 0;
    std::vector<uint16_t> v;
};

bool writeTiff(const QString& path, const Rgb16& image)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(image.h));
    std::vector<uint16_t> row(size_t(image.w) * 3);
    bool ok = true;
    for (int y = 0; y < image.h && ok; ++y) {
        std::copy(image.v.begin() + ptrdiff_t(y) * image.w * 3, image.v.begin() + ptrdiff_t(y + 1) * image.w * 3,
                  row.begin());
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

double squaredError(const Image3& a, const Image3& b, int x, int y)
{
    double s = 0;
    for (int c = 0; c < 3; ++c) {
        const double d = (a.at(x, y, c) - b.at(x, y, c)) / 257.0;
        s += d * d;
    }
    return s / 3;
}

// The engine alone on a whole image: the profile measured on its 2 x 2 means, then one filter call
// over every pixel with the step's preset, strength and detail.
Image3 engineOnWholeImage(const Image3& in, int preset, int strength, int detail)
{
    const int W = in.w, H = in.h;
    std::vector<LmvNPixel> half(size_t(W / 2) * (H / 2)), full(size_t(W) * H);
    for (int y = 0; y < H / 2; ++y)
        for (int x = 0; x < W / 2; ++x) {
            uint16_t v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = uint16_t((in.at(2 * x, 2 * y, c) + in.at(2 * x + 1, 2 * y, c) + in.at(2 * x, 2 * y + 1, c) +
                                 in.at(2 * x + 1, 2 * y + 1, c)) / 4);
            half[size_t(y) * (W / 2) + x] = LmvNPixel{v[0], v[1], v[2]};
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            full[size_t(y) * W + x] = LmvNPixel{in.at(x, y, 0), in.at(x, y, 1), in.at(x, y, 2)};
    LMVNParams params{};
    params.iISO = -1;
    NoiseLibraryEntries::setDefaults()(&params, preset);
    LMVNProfile profile{};
    EXPECT_EQ(NoiseLibraryEntries::measureProfile()(&params, reinterpret_cast<unsigned char*>(half.data()),
                                                    kNoiseFlags16, W / 2, H / 2, 6 * (W / 2), nullptr, nullptr, &profile),
              0);
    params.iStrength = strength;
    params.iDetail = detail;
    EXPECT_EQ(NoiseLibraryEntries::filterImage()(&params, 0, reinterpret_cast<unsigned char*>(full.data()),
                                                 kNoiseFlags16, W, H, W * H * 3 / 1e6, 6 * W, nullptr, nullptr, &profile),
              0);
    Image3 out = in;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const LmvNPixel& p = full[size_t(y) * W + x];
            out.at(x, y, 0) = p.red;
            out.at(x, y, 1) = p.green;
            out.at(x, y, 2) = p.blue;
        }
    return out;
}

double psnr(const Image3& a, const Image3& b)
{
    double sum = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            sum += squaredError(a, b, x, y);
    return 10 * std::log10(255.0 * 255.0 / (sum / (double(a.w) * a.h)));
}

TEST_F(PostPipeNoise, GaussianNoiseIsRemovedEvenlyAcrossTiles)
{
    TileSize::s_width = TileSize::s_height = 128;
    QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/camera.png"));
    ASSERT_FALSE(photo.isNull());
    photo = photo.convertToFormat(QImage::Format_RGB888);
    Rgb16 clean{photo.width(), photo.height(), {}};
    clean.v.resize(size_t(clean.w) * clean.h * 3);
    for (int y = 0; y < clean.h; ++y)
        for (int x = 0; x < clean.w * 3; ++x)
            clean.v[size_t(y) * clean.w * 3 + x] = uint16_t(photo.constScanLine(y)[x] << 8);
    Rgb16 noisy = clean;
    std::mt19937 gen(8);
    std::normal_distribution<double> n(0.0, 8.0 * 256);
    for (uint16_t& s : noisy.v)
        s = uint16_t(std::max(0.0, std::min(65280.0, std::round(s + n(gen)))));
    ASSERT_TRUE(writeTiff(folderPath + QStringLiteral("/clean.tif"), clean));
    ASSERT_TRUE(writeTiff(folderPath + QStringLiteral("/noisy.tif"), noisy));
    ASSERT_TRUE(writeTiff(folderPath + QStringLiteral("/denoised.tif"), noisy));
    const QSize size(clean.w, clean.h);

    Image3 reference, plain, denoised;
    ASSERT_TRUE(render(versionOf(QStringLiteral("clean.tif"), size, false), reference));
    ASSERT_TRUE(render(versionOf(QStringLiteral("noisy.tif"), size, false), plain));
    const AssetPtr<VersionAsset> version = versionOf(QStringLiteral("denoised.tif"), size, true);
    ASSERT_TRUE(render(version, denoised));
    ASSERT_EQ(reference.w, clean.w);
    ASSERT_EQ(plain.v.size(), reference.v.size());
    ASSERT_EQ(denoised.v.size(), reference.v.size());

    const double before = psnr(plain, reference), after = psnr(denoised, reference);
    std::printf("PSNR through the post pipe: noisy %.2f dB, denoised %.2f dB\n", before, after);
    // The pipe's output space holds the noise at about 0.8 of its input size (31.96 dB before
    // removal, against 30.1 dB in the input); the removal gains 2.26 dB there.
    EXPECT_GE(after, before + 2.0) << "noisy " << before << " dB, denoised " << after << " dB";
    // That gain is the engine's own on this image: run once over the whole of the same input, its
    // profile measured on the image's 2 x 2 means, the engine gives the step's pixels but for the
    // tile seams (the step loses nothing of its own through its tiles, borders or parameters).
    const Image3 whole = engineOnWholeImage(plain, 4, 40, 20);
    std::printf("the engine on the whole image: %.2f dB; the step against it: %.2f dB\n", psnr(whole, reference),
                psnr(denoised, whole));
    EXPECT_GE(psnr(denoised, whole), 42.0);
    EXPECT_LT(std::fabs(after - psnr(whole, reference)), 0.2);

    // The step measured its own profile at mip 1 with the preset of the version's options.
    AssetPtr<AutoNoiseProfileAsset> profile(AssetRef(masters.last()->autoNoiseProfileAsset(0, 4)));
    ASSERT_FALSE(profile.isNull());
    EXPECT_TRUE(profile->valid());
    EXPECT_EQ(profile->profileLength(), int(sizeof(LMVNProfile)));

    // Error within 3 pixels of an inner tile edge against the rest of the image.
    double edge = 0, inside = 0;
    long edgeCount = 0, insideCount = 0;
    for (int y = 0; y < denoised.h; ++y)
        for (int x = 0; x < denoised.w; ++x) {
            const int dx = std::min(x % 128, 128 - x % 128), dy = std::min(y % 128, 128 - y % 128);
            const bool nearEdge = (x >= 3 && x < denoised.w - 3 && dx < 3) || (y >= 3 && y < denoised.h - 3 && dy < 3);
            (nearEdge ? edge : inside) += squaredError(denoised, reference, x, y);
            ++(nearEdge ? edgeCount : insideCount);
        }
    ASSERT_GT(edgeCount, 0);
    std::printf("mean squared error near tile edges %.2f, inside tiles %.2f\n", edge / edgeCount, inside / insideCount);
    EXPECT_LE(edge / edgeCount, 1.25 * inside / insideCount)
        << "edges " << edge / edgeCount << ", inside " << inside / insideCount;
}

} // namespace
