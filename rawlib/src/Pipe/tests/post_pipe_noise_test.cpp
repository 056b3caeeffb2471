// A photograph with Gaussian noise (sigma 8) as a catalogue version, rendered through the post
// pipe with noise removal on: the step measures the automatic profile itself and filters tile by
// tile, and the result is closer to the clean photograph than the noisy one, no worse at the
// tile borders than inside the tiles. In sRGB, the working space the suite asks for, the post
// pipe holds the photograph itself; in the default working space it holds it re-encoded.
#include "Asset/AssetManager.h"
#include "Asset/AutoNoiseProfileAsset.h"
#include "Options/OptionIds.h"
#include "Utilities/Image/BImage.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/NoiseLibrary.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/PostPipe.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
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
                while (a && a->isActive())
                    QThread::msleep(1);
        masters.clear();
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
        Catalogue::TearDown();
    }

    // `workingSpace` -1 keeps the new version's own.
    AssetPtr<VersionAsset> versionOf(const QString& name, QSize size, bool noiseRemoval, int workingSpace)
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
        if (workingSpace >= 0) {
            EXPECT_TRUE(settings.layerByID(0)->options->setInt(OptionId::kWorkingspace, 0, workingSpace, false));
        }
        if (noiseRemoval) {
            OptionList* o = settings.layerByID(0)->options;
            EXPECT_TRUE(o->setBool(OptionId::kLVNOn, 0, true, false));
            // The sensitive detector's preset finds noise of this size in a photograph.
            EXPECT_TRUE(o->setInt(OptionId::kLVNPreset, 0, 4, false));
            EXPECT_TRUE(o->setInt(OptionId::kLVNStrength, 0, 40, false));
            EXPECT_TRUE(o->setInt(OptionId::kLVNDetail, 0, 20, false));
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

// The photograph at 16 bits, and the same with Gaussian noise of sigma 8 on its 8-bit scale.
struct Photo {
    Rgb16 clean, noisy;
    Photo()
    {
        QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/camera.png"));
        EXPECT_FALSE(photo.isNull());
        photo = photo.convertToFormat(QImage::Format_RGB888);
        clean = Rgb16{photo.width(), photo.height(), {}};
        clean.v.resize(size_t(clean.w) * clean.h * 3);
        for (int y = 0; y < clean.h; ++y)
            for (int x = 0; x < clean.w * 3; ++x)
                clean.v[size_t(y) * clean.w * 3 + x] = uint16_t(photo.constScanLine(y)[x] << 8);
        noisy = clean;
        std::mt19937 gen(8);
        std::normal_distribution<double> n(0.0, 8.0 * 256);
        for (uint16_t& s : noisy.v)
            s = uint16_t(std::max(0.0, std::min(65280.0, std::round(s + n(gen)))));
    }
    QSize size() const { return QSize(clean.w, clean.h); }
};

// The photograph itself in the planar form of the pipe's output.
Image3 planar(const Rgb16& in)
{
    Image3 out{in.w, in.h, std::vector<uint16_t>(in.v.size())};
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = in.v[(size_t(y) * in.w + x) * 3 + c];
    return out;
}

double greenMean(const Image3& image)
{
    double sum = 0;
    for (int y = 0; y < image.h; ++y)
        for (int x = 0; x < image.w; ++x)
            sum += image.at(x, y, 1);
    return sum / (double(image.w) * image.h);
}

TEST_F(PostPipeNoise, GaussianNoiseIsRemovedEvenlyAcrossTiles)
{
    TileSize::s_width = TileSize::s_height = 128;
    const Photo photo;
    ASSERT_TRUE(writeTiff(folderPath + QStringLiteral("/clean.tif"), photo.clean));
    ASSERT_TRUE(writeTiff(folderPath + QStringLiteral("/noisy.tif"), photo.noisy));
    ASSERT_TRUE(writeTiff(folderPath + QStringLiteral("/denoised.tif"), photo.noisy));
    const QSize size = photo.size();

    // sRGB, as the suite asks for every image it has the library develop: the main pipe hands the
    // post pipe the photograph unchanged, so the comparison is with the clean original itself.
    const int srgb = 1;
    Image3 reference, plain, denoised;
    ASSERT_TRUE(render(versionOf(QStringLiteral("clean.tif"), size, false, srgb), reference));
    ASSERT_TRUE(render(versionOf(QStringLiteral("noisy.tif"), size, false, srgb), plain));
    const AssetPtr<VersionAsset> version = versionOf(QStringLiteral("denoised.tif"), size, true, srgb);
    ASSERT_TRUE(render(version, denoised));
    ASSERT_EQ(reference.w, photo.clean.w);
    ASSERT_EQ(plain.v.size(), reference.v.size());
    ASSERT_EQ(denoised.v.size(), reference.v.size());
    const Image3 original = planar(photo.clean);
    EXPECT_GE(psnr(reference, original), 60.0) << "the clean version leaves the pipe as it went in";

    const double before = psnr(plain, original), after = psnr(denoised, original);
    std::printf("PSNR against the clean original: noisy %.2f dB, denoised %.2f dB\n", before, after);
    EXPECT_GE(after, before + 3.0) << "noisy " << before << " dB, denoised " << after << " dB";
    // The engine run once over the whole of the same input, its profile measured on the image's
    // 2 x 2 means, gives the step's pixels but for the tile seams: the step loses nothing of its
    // own through its tiles, borders or parameters.
    const Image3 whole = engineOnWholeImage(plain, 4, 40, 20);
    std::printf("the engine on the whole image: %.2f dB; the step against it: %.2f dB\n", psnr(whole, original),
                psnr(denoised, whole));
    EXPECT_GE(psnr(denoised, whole), 42.0);
    EXPECT_LT(std::fabs(after - psnr(whole, original)), 0.2);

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
            (nearEdge ? edge : inside) += squaredError(denoised, original, x, y);
            ++(nearEdge ? edgeCount : insideCount);
        }
    ASSERT_GT(edgeCount, 0);
    std::printf("mean squared error near tile edges %.2f, inside tiles %.2f\n", edge / edgeCount, inside / insideCount);
    EXPECT_LE(edge / edgeCount, 1.25 * inside / insideCount)
        << "edges " << edge / edgeCount << ", inside " << inside / insideCount;
}

// A new version's own working space (ProPhoto RGB, gamma 1.8) re-encodes the sRGB photograph
// before the post pipe: the green mean falls from 33 040 to about 29 950, the noise shrinks with
// the shadows and the engine gains less against the clean version developed the same way.
TEST_F(PostPipeNoise, TheDefaultWorkingSpaceReencodesThePhotographAndItsNoise)
{
    TileSize::s_width = TileSize::s_height = 128;
    const Photo photo;
    ASSERT_TRUE(writeTiff(folderPath + QStringLiteral("/clean.tif"), photo.clean));
    ASSERT_TRUE(writeTiff(folderPath + QStringLiteral("/noisy.tif"), photo.noisy));
    ASSERT_TRUE(writeTiff(folderPath + QStringLiteral("/denoised.tif"), photo.noisy));
    const QSize size = photo.size();
    Image3 reference, plain, denoised;
    ASSERT_TRUE(render(versionOf(QStringLiteral("clean.tif"), size, false, -1), reference));
    ASSERT_TRUE(render(versionOf(QStringLiteral("noisy.tif"), size, false, -1), plain));
    ASSERT_TRUE(render(versionOf(QStringLiteral("denoised.tif"), size, true, -1), denoised));
    const Image3 original = planar(photo.clean);
    EXPECT_NEAR(greenMean(original), 33040, 1);
    EXPECT_NEAR(greenMean(reference), 29954, 30);
    const double before = psnr(plain, reference), after = psnr(denoised, reference);
    std::printf("PSNR in the default working space: noisy %.2f dB, denoised %.2f dB\n", before, after);
    EXPECT_GT(before, psnr(planar(photo.noisy), original) + 1.0) << "the re-encoding shrinks the noise";
    EXPECT_GE(after, before + 2.0) << "noisy " << before << " dB, denoised " << after << " dB";
}

} // namespace
