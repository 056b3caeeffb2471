// The TIFF and JPEG source renderers over masters of a test catalogue: every tile of the source
// step, padding included, equals the decoder's own output with the edge reflections; refused
// TIFFs, missing files and corrupt JPEGs release their tiles with their codes.
#include "Asset/AnonAllocator.h"
#include "Asset/AssetManager.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/JpegRenderer.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Asset/RawDataAsset.h"
#include "Pipe/ImagePipeline.h"
#include "Asset/IoAsset.h"
#include "Pipe/JpegSrcFilter.h"
#include "PipeTestFilters.h"
#include "Pipe/TiffSrcFilter.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/RingSourceRenderer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TiffRenderer.h"
#include "Pipe/TiffRows.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Settings/SettingsLayer.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"
#include "../../Asset/tests/TestAssets.h"
#include "../../../../shims/imageio/tests/DamagedPhotos.h"
#include "../../cameras/tests/TiffLayouts.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QtEndian>

#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <limits>
#include <cstdio>
#include <vector>

namespace {

// Allocations without exceptions of exactly this many bytes fail while it is not 0 (counted in
// s_refusedAllocations): a renderer's memory for a whole decoded picture can be refused alone.
std::atomic<size_t> s_refuseAllocationOf{0};
std::atomic<int> s_refusedAllocations{0};

} // namespace

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    if (n != 0 && n == s_refuseAllocationOf.load()) {
        s_refusedAllocations.fetch_add(1);
        return nullptr;
    }
    try {
        return ::operator new[](n);
    } catch (...) {
        return nullptr;
    }
}

namespace {

// Pixels as the file holds them: rows of width × samples values.
struct Pixels
{
    int w = 0, h = 0, spp = 3;
    std::vector<uint16_t> v;
    uint16_t at(int x, int y, int c) const { return v[(size_t(y) * w + x) * spp + c]; }
};

Pixels pattern(int w, int h, int spp, int bits)
{
    Pixels p{w, h, spp, {}};
    p.v.resize(size_t(w) * h * spp);
    const int max = bits == 16 ? 65535 : 255;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < spp; ++c)
                p.v[(size_t(y) * w + x) * spp + c] = uint16_t((x * 37 + y * 101 + c * 71 + x * y * 3) % (max + 1));
    return p;
}

void writeTiff(const QString& path, const Pixels& p, int bits, bool tiled = false)
{
    TIFF* t = TIFFOpen(path.toLocal8Bit().constData(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(p.w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(p.h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(p.spp));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    if (p.spp == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const int bps = bits / 8;
    std::vector<uint8_t> row(size_t(p.w) * p.spp * bps);
    auto fillRow = [&](int y) {
        for (int i = 0; i < p.w * p.spp; ++i) {
            const uint16_t s = p.v[size_t(y) * p.w * p.spp + i];
            if (bps == 2)
                std::memcpy(&row[size_t(i) * 2], &s, 2);
            else
                row[size_t(i)] = uint8_t(s);
        }
    };
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16u);
        std::vector<uint8_t> tile(size_t(TIFFTileSize(t)), 0);
        for (int y = 0; y < p.h; y += 16)
            for (int x = 0; x < p.w; x += 16)
                TIFFWriteTile(t, tile.data(), uint32_t(x), uint32_t(y), 0, 0);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 7u);
        for (int y = 0; y < p.h; ++y) {
            fillRow(y);
            TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
        }
    }
    TIFFClose(t);
}

QByteArray jpegOf(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 5) & 255, (y * 9) & 255, ((x + y) * 3) & 255));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
    return out;
}

// libjpeg's own RGB decode of the bytes.
Pixels decodeJpeg(const QByteArray& bytes)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    Pixels p{int(d.output_width), int(d.output_height), 3, {}};
    std::vector<uint8_t> row(size_t(p.w) * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&d, &r, 1);
        for (uint8_t s : row)
            p.v.push_back(s);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return p;
}

// The reflection as stated for images of at least 4 pixels: -1-k reads k, n+k reads n-1-k.
int mirror(int i, int n) { return i < 0 ? -1 - i : (i >= n ? 2 * n - 1 - i : i); }

// A version whose image master can no longer be had.
class MasterlessVersion : public VersionAsset
{
public:
    using VersionAsset::VersionAsset;
    AssetPtr<ImageMasterAsset> imageMaster() override { return AssetPtr<ImageMasterAsset>(); }
};

class SourceRenderers : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        pipetest::ensurePipeEnvironment(8);
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
    }

    AssetPtr<TileStack> stackFor(const QString& name, const char* camera, QSize size,
                                 const QByteArray* jpegBytes = nullptr, bool withRenderer = true)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        m->runInline();
        MasterTableItem row = m->row();
        row.camera = BString(camera);
        row.fileWidth = size.width();
        row.fileHeight = size.height();
        assets->masterTable.updateItem(row);
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        m->runInline();
        masterAsset = m;
        masters.append(m);
        const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        settings.toSettingsItems(rows, id, true, nullptr);
        assets->newSettingsTable.addOrUpdate(rows, db, false, false);
        version = AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
        if (version.isNull())
            return AssetPtr<TileStack>();
        // A pipe of a sized source and the renderer-fed step, so the grid is the file's.
        const bool tiff = QByteArray(camera) == "GenericTiff";
        // Kept to the end of the program: the allocators keep the stack and its renderer past
        // the test, and a later purge of the renderer walks the stack's pipe.
        auto* pipe = pipetest::newKeptPipe();
        pipe->addFilter(new pipetest::SourceFilter(size), ImagePipeline::Last);
        RendererSrcFilter* src = tiff ? static_cast<RendererSrcFilter*>(new TiffSrcFilter)
                                      : static_cast<RendererSrcFilter*>(new JpegSrcFilter);
        pipe->addFilter(src, ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, version, 0, true));
        AutoUser u;
        EXPECT_EQ(s->waitBlock(u), 0);
        step = src->step();
        if (!withRenderer)
            return s;
        if (tiff)
            s->addChildAsset(src->rendererName(), AssetPtr<TiffRenderer>(new TiffRenderer(s)));
        else if (jpegBytes) {
            // The bytes in a data asset of their own, as thumbnail and preview stacks have them.
            AssetPtr<IoDataAsset> data(new IoDataAsset(BaseAssetPtr(), Asset::s_allocator));
            data->data().allocate(static_cast<unsigned long>(jpegBytes->size()), -1);
            data->data().copy(reinterpret_cast<const unsigned char*>(jpegBytes->constData()),
                              static_cast<unsigned long>(jpegBytes->size()));
            data->setValid(true);
            s->addChildAsset(src->rendererName(), AssetPtr<JpegRenderer>(new JpegRenderer(s, step, data)));
        } else
            s->addChildAsset(src->rendererName(), AssetPtr<JpegRenderer>(new JpegRenderer(s)));
        return s;
    }

    // Asks for every tile of the source step through the pipe, as a version's stack does, and
    // waits for each; the errors in grid order. (The storage tiles the renderer fills are not
    // waited on directly: one already released with an error has no task that would complete a
    // later wait, which would block until the wait times out.)
    std::vector<int> renderAll(const AssetPtr<TileStack>& s, const QString& rendererName, int step,
                               QList<AssetPtr<StackTile>>& tiles)
    {
        EXPECT_NE(dynamic_cast<Renderer*>(s->childAsset(rendererName).asset()), nullptr);
        std::vector<int> errors;
        const QSize size = s->sizeAt(step), ts = s->tileSize();
        for (int row = 0; row * ts.height() < size.height(); ++row)
            for (int c = 0; c * ts.width() < size.width(); ++c)
                tiles.append(s->tileAt(c, row, step));
        EXPECT_FALSE(tiles.isEmpty());
        for (const AssetPtr<StackTile>& t : tiles)
            errors.push_back(waitFor(t));
        return errors;
    }

    // A tile's code, asked again while it comes back aborted: a tile queued in the moment before
    // its waiter lends it priority can be released with the abort code (TIFF 1018, JPEG 1015),
    // which only means "ask again" (as the output asset does).
    static int waitFor(const AssetPtr<StackTile>& t)
    {
        int code = 1018;
        for (int i = 0; i < 20 && (code == 1018 || code == 1015); ++i) {
            AutoUser user;
            code = t->waitBlock(user);
        }
        return code;
    }

    // Queues every storage tile of the step on the renderer with nobody waiting and returns their
    // codes once all are settled (0 rendered, else the release code; -1 never settled). Their
    // state is read, not waited for: a released storage tile has no task that would complete a
    // later wait.
    std::vector<int> queueUnwaited(const AssetPtr<TileStack>& s, Renderer* r, int columns, int rows,
                                   QList<AssetPtr<StackTile>>& tiles)
    {
        tiles.clear();
        std::vector<quint64> releases;
        {
            // A run looks the master up through the version before its first band: with the
            // version held, the run that the first tile starts sees them all queued, instead of
            // cutting the first band while the rest are still coming.
            QMutexLocker hold(s->version()->dataLock());
            for (int row = 0; row < rows; ++row)
                for (int c = 0; c < columns; ++c) {
                    tiles.append(s->getCachedBuffer(step, c, row));
                    QMutexLocker lock(tiles.last()->waitList()->lock());
                    releases.push_back(tiles.last()->waitList()->releaseCount());
                    lock.unlock();
                    r->queueTile(c, row);
                }
        }
        // A tile keeps the code of its last release, a purged one too: only a release after it
        // was queued settles it.
        auto state = [&](int i) {
            StackTile& t = *tiles[i];
            if (t.valid())
                return 0;
            QMutexLocker lock(t.waitList()->lock());
            return t.waitList()->releaseCount() != releases[size_t(i)] ? t.waitList()->error() : -1;
        };
        std::vector<int> codes;
        for (;;) {
            codes.clear();
            for (int k = 0; k < tiles.size(); ++k)
                codes.push_back(state(k));
            if (std::find(codes.begin(), codes.end(), -1) == codes.end())
                break;
            QThread::msleep(1);
        }
        return codes;
    }

    // Masters told that their file is gone run again on their own; the catalogue must outlive
    // that run.
    void TearDown() override
    {
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            for (Asset* a : {static_cast<Asset*>(m.get()), static_cast<Asset*>(m->exifAsset().get()),
                             static_cast<Asset*>(m->cameraReaderAsset().get())})
                while (a->isActive())
                    QThread::msleep(1);
        Catalogue::TearDown();
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    AssetPtr<ImageMasterAsset> masterAsset;
    QList<AssetPtr<ImageMasterAsset>> masters;
    AssetPtr<VersionAsset> version;
    int step = -1;
};


// Compares the padded tiles with the source pixels read through `ix`/`iy` (index mirrors).
template <class MirrorX, class MirrorY>
void expectTilesEqual(const QList<AssetPtr<StackTile>>& tiles, const TileStack& s, const Pixels& src, int bps,
                      MirrorX mx, MirrorY my)
{
    const int tw = s.tileSize().width(), th = s.tileSize().height(), p = s.tilePad();
    int wrong = 0;
    for (const AssetPtr<StackTile>& t : tiles) {
        BImage* img = t->image();
        ASSERT_NE(img, nullptr);
        const int c = t->column(), r = t->row();
        const int cols = std::min(tw, src.w - c * tw) + 2 * p, rows = std::min(th, src.h - r * th) + 2 * p;
        for (int ty = 0; ty < rows; ++ty)
            for (int k = 0; k < cols; ++k)
                for (int plane = 0; plane < 3; ++plane) {
                    const uint8_t* base = img->row8(0) + ptrdiff_t(ty - p) * img->rowBytes + ptrdiff_t(plane) * img->planeBytes;
                    uint16_t got;
                    if (img->bytesPerChannel == 2)
                        std::memcpy(&got, base + ptrdiff_t(k - p) * 2, 2);
                    else
                        got = base[k - p];
                    uint16_t want = src.at(mx(c * tw - p + k), my(r * th - p + ty), plane);
                    // The pipe's own tiles hold an 8-bit file widened to 16 bits.
                    if (bps == 1 && img->bytesPerChannel == 2)
                        want = uint16_t(want << 8);
                    if (got != want && ++wrong < 5)
                        ADD_FAILURE() << "tile " << c << "," << r << " at " << k << "," << ty << " plane " << plane
                                      << ": " << got << " != " << want;
                }
    }
    EXPECT_EQ(wrong, 0);
}

// Points strip `strip`'s data of a classic little-endian TIFF past the file's end.
bool moveStripPastTheEnd(const QString& path, uint32_t strip)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    const int ifd = int(qFromLittleEndian<quint32>(bytes.constData() + 4));
    const quint32 past = quint32(bytes.size()) + 4096;
    for (int n = 0, count = qFromLittleEndian<quint16>(bytes.constData() + ifd); n < count; ++n) {
        const int e = ifd + 2 + 12 * n;
        if (qFromLittleEndian<quint16>(bytes.constData() + e) != TIFFTAG_STRIPOFFSETS)
            continue;
        const quint16 type = qFromLittleEndian<quint16>(bytes.constData() + e + 2);
        const quint32 values = qFromLittleEndian<quint32>(bytes.constData() + e + 4);
        const int size = type == TIFF_SHORT ? 2 : 4;
        if (strip >= values || (type == TIFF_SHORT && past > 0xffff))
            return false;
        const int at = size * int(values) <= 4 ? e + 8 : int(qFromLittleEndian<quint32>(bytes.constData() + e + 8));
        if (size == 2)
            qToLittleEndian<quint16>(quint16(past), bytes.data() + at + 2 * int(strip));
        else
            qToLittleEndian<quint32>(past, bytes.data() + at + 4 * int(strip));
        return f.seek(0) && f.write(bytes) == bytes.size();
    }
    return false;
}

// A strip whose data is not in the file ends the rows there, in every layout the renderer takes:
// the rows before it read, none from it on (also when it is the last strip and holds one row, or
// the only one), and the reason is kept.
TEST(TiffRowsRead, AStripMissingFromTheFileEndsTheRowsAtItsFirstRow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (tifflayouts::Layout l : tifflayouts::rendered()) {
        if (l.tiled || l.oldJpeg || l.big)
            continue;
        const bool jpegYcc = l.compression == COMPRESSION_JPEG && l.photometric == PHOTOMETRIC_YCBCR;
        const uint32_t perStrip = jpegYcc ? 16 : l.rowsPerStrip;
        // Two whole strips and a last one of a single row (or one strip of it all).
        const uint32_t height = perStrip >= 1000 ? 17 : 2 * perStrip + 1;
        const uint32_t strips = (height + perStrip - 1) / perStrip;
        for (const uint32_t damaged : {strips - 1, 0u}) {
            SCOPED_TRACE(testing::Message() << l.name << ", strip " << damaged << " of " << strips);
            const QString path = dir.filePath(QStringLiteral("missing%1.tif").arg(QString::number(++n)));
            ASSERT_TRUE(tifflayouts::write(QFile::encodeName(path).toStdString(), l, 20, int(height)));
            ASSERT_TRUE(moveStripPastTheEnd(path, damaged));
            QString errors;
            TIFFOpenOptions* options = TiffRows::openOptions(&errors);
            TIFF* tif = TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options);
            TIFFOpenOptionsFree(options);
            ASSERT_NE(tif, nullptr);
            TiffRows rows;
            const QString refused = rows.begin(tif, &errors);
            if (!refused.isEmpty()) {
                // The JPEG codec reads its first strip to learn the subsampling: damage found at once.
                EXPECT_TRUE(jpegYcc && damaged == 0) << refused.toStdString();
                EXPECT_TRUE(rows.damagedLayout());
                rows.end();
                TIFFClose(tif);
                continue;
            }
            std::vector<uint8_t> row(size_t(rows.rowBytes()));
            uint32_t read = 0;
            while (read <= height && rows.next(row.data()))
                ++read;
            EXPECT_EQ(read, std::min(height, damaged * perStrip));
            EXPECT_EQ(rows.row(), read);
            EXPECT_EQ(rows.strip(), damaged);
            EXPECT_FALSE(rows.next(row.data())) << "a row after the failure";
            EXPECT_FALSE(errors.isEmpty());
            rows.end();
            TIFFClose(tif);
        }
    }
}

// A plane's strip that decodes whole but with damage said on the way (a PackBits run longer than
// the strip's rows, whose excess the codec drops with a warning) ends the rows at that strip's
// first row, as a strip that gives too few bytes does: no row of a damaged band comes out.
TEST(TiffRowsRead, APlaneDecodedWholeWithDamageSaidEndsTheRowsAtItsBand)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const uint32_t w = 8, h = 4, perStrip = 2;  // two bands, each a strip in each of three planes
    const uint32_t plane = w * perStrip;
    struct Case {
        uint32_t damaged;  // the strip (plane * 2 + band) written with an overlong run
        uint32_t rows;     // the rows read before the rows end
    };
    for (const Case& c : {Case{5, 2}, Case{1, 2}, Case{4, 0}, Case{2, 0}, Case{0, 0}, Case{99, 4}}) {
        SCOPED_TRACE(c.damaged);
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("run%1.tif").arg(QString::number(c.damaged))));
        {
            TIFF* out = TIFFOpen(path.constData(), "w");
            ASSERT_NE(out, nullptr);
            TIFFSetField(out, TIFFTAG_IMAGEWIDTH, w);
            TIFFSetField(out, TIFFTAG_IMAGELENGTH, h);
            TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
            TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
            TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, perStrip);
            for (uint32_t strip = 0; strip < 6; ++strip) {
                // A literal run of the band's bytes, or of 64 more than it holds.
                const uint32_t n = strip == c.damaged ? plane + 64 : plane;
                std::vector<uint8_t> raw(1 + n, uint8_t(10 + strip));
                raw[0] = uint8_t(n - 1);
                ASSERT_EQ(TIFFWriteRawStrip(out, strip, raw.data(), tmsize_t(raw.size())), tmsize_t(raw.size()));
            }
            TIFFClose(out);
        }
        QString errors;
        TIFFOpenOptions* options = TiffRows::openOptions(&errors);
        TIFF* tif = TIFFOpenExt(path.constData(), "rm", options);
        TIFFOpenOptionsFree(options);
        ASSERT_NE(tif, nullptr);
        TiffRows rows;
        ASSERT_EQ(rows.begin(tif, &errors).toStdString(), std::string());
        std::vector<uint8_t> row(size_t(rows.rowBytes()));
        uint32_t read = 0;
        while (read <= h && rows.next(row.data())) {
            // Pixel samples interleaved from the three planes' strips of the row's band.
            const uint32_t band = read / perStrip;
            EXPECT_EQ(row[0], 10 + band);
            EXPECT_EQ(row[1], 10 + 2 + band);
            EXPECT_EQ(row[3 * w - 1], 10 + 4 + band);
            ++read;
        }
        EXPECT_EQ(read, c.rows);
        EXPECT_FALSE(rows.next(row.data())) << "a row after the end";
        EXPECT_EQ(errors.contains(QLatin1String("overrun")), c.damaged < 6) << errors.toStdString();
        rows.end();
        TIFFClose(tif);
    }
}

// What the rows give of each layout the renderer takes (the row's samples and bytes, every row
// once, then none), and what they say of each one it does not take, which is no damage.
TEST(TiffRowsRead, EachLayoutGivesItsRowsOrSaysWhyNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int w = 21;
    int h = 19;
    int n = 0;
    auto open = [&](const tifflayouts::Layout& l, QString* errors) -> TIFF* {
        const QString path = dir.filePath(QStringLiteral("rows%1.tif").arg(QString::number(++n)));
        if (!tifflayouts::write(QFile::encodeName(path).toStdString(), l, w, h))
            return nullptr;
        TIFFOpenOptions* options = TiffRows::openOptions(errors);
        TIFF* tif = TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options);
        TIFFOpenOptionsFree(options);
        errors->clear(); // what the directory gave rise to is not about the rows, as the renderer has it
        return tif;
    };
    // A last strip of fewer rows, and whole strips to the last row.
    for (const int height : {19, 32})
    for (const tifflayouts::Layout& l : tifflayouts::rendered()) {
        h = height;
        SCOPED_TRACE(testing::Message() << l.name << ", " << h << " rows");
        QString errors;
        TIFF* tif = open(l, &errors);
        ASSERT_NE(tif, nullptr);
        TiffRows rows;
        ASSERT_EQ(rows.begin(tif, &errors).toStdString(), std::string());
        // CMYK and old-style JPEG come as 8-bit RGBA; floating point as 16 bits.
        const bool rgba = l.photometric == PHOTOMETRIC_SEPARATED || l.oldJpeg;
        const int samples = rgba ? 4 : l.samples;
        const int bytes = l.bits == 16 || l.isFloat ? 2 : 1;
        EXPECT_EQ(rows.width(), uint32_t(w));
        EXPECT_EQ(rows.height(), uint32_t(h));
        EXPECT_EQ(rows.samples(), samples);
        EXPECT_EQ(rows.bytesPerSample(), bytes);
        EXPECT_EQ(rows.rowBytes(), w * samples * bytes);
        std::vector<uint8_t> row(size_t(rows.rowBytes()) + 16, 0xAB);
        int read = 0;
        while (read <= h && rows.next(row.data()))
            ++read;
        EXPECT_EQ(read, h);
        EXPECT_EQ(rows.row(), uint32_t(h));
        EXPECT_EQ(row[size_t(rows.rowBytes())], 0xAB) << "nothing past the row";
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        EXPECT_EQ(rows.strip(), TIFFNumberOfStrips(tif) / (l.planar ? uint32_t(l.samples) : 1u) - 1);
        rows.end();
        TIFFClose(tif);
    }
    std::vector<tifflayouts::Refused> refused = tifflayouts::notRendered();
    refused.push_back({{"five samples", COMPRESSION_NONE, 8, false, false, false, PHOTOMETRIC_RGB, 5},
                       "it has 5 samples a pixel (colour images of 3 or 4 samples are rendered)"});
    refused.push_back({{"grey floating point", COMPRESSION_NONE, 32, true, false, false, PHOTOMETRIC_MINISBLACK, 3},
                       "its floating-point samples are not RGB"});
    refused.push_back({{"three inks", COMPRESSION_NONE, 8, false, false, false, PHOTOMETRIC_SEPARATED, 3},
                       "its colour layout cannot be read (Sorry, can not handle separated image"});
    for (const tifflayouts::Refused& r : refused) {
        SCOPED_TRACE(r.layout.name);
        QString errors;
        TIFF* tif = open(r.layout, &errors);
        ASSERT_NE(tif, nullptr);
        TiffRows rows;
        const QString why = rows.begin(tif, &errors);
        EXPECT_TRUE(why.startsWith(QLatin1String(r.says))) << why.toStdString();
        EXPECT_FALSE(rows.damagedLayout());
        TIFFClose(tif);
    }
}

TEST(ReflectIndex, StaysInsideTheImageAndMirrorsAtTheEdges)
{
    for (int n : {1, 2, 3, 4, 5, 300})
        for (int i = -4; i < n + 4; ++i) {
            const int m = reflectIndex(i, n);
            ASSERT_GE(m, 0) << i << " of " << n;
            ASSERT_LT(m, n) << i << " of " << n;
            if (n >= 4) {
                EXPECT_EQ(m, mirror(i, n)) << i << " of " << n;
            }
        }
    // Tiny images mirror again at the far edge.
    EXPECT_EQ(reflectIndex(-4, 2), 0);
    EXPECT_EQ(reflectIndex(-3, 2), 1);
    EXPECT_EQ(reflectIndex(4, 3), 1);
}

TEST_F(SourceRenderers, TiffTilesEqualTheFileWithReflectedPadding)
{
    const struct {
        int w, h, spp, bits;
    } cases[] = {{300, 40, 3, 8}, {300, 40, 3, 16}, {300, 30, 4, 8}, {3, 9, 3, 8}, {3, 9, 4, 16}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " spp " << c.spp << " bits " << c.bits);
        const QString name = QStringLiteral("t%1.tif").arg(++n);
        const Pixels src = pattern(c.w, c.h, c.spp, c.bits);
        writeTiff(folderPath + QLatin1Char('/') + name, src, c.bits);
        AssetPtr<TileStack> s = stackFor(name, "GenericTiff", QSize(c.w, c.h));
        ASSERT_FALSE(s.isNull());
        ASSERT_EQ(s->sizeAt(step), QSize(c.w, c.h));
        QList<AssetPtr<StackTile>> tiles;
        for (int e : renderAll(s, QStringLiteral("TiffRenderer"), step, tiles))
            EXPECT_EQ(e, 0);
        expectTilesEqual(tiles, *s, src, c.bits / 8, [&](int i) { return reflectIndex(i, c.w); },
                         [&](int i) { return mirror(i, c.h); });
        if (c.w >= 4)
            expectTilesEqual(tiles, *s, src, c.bits / 8, [&](int i) { return mirror(i, c.w); },
                             [&](int i) { return mirror(i, c.h); });
    }
}

// Tiles of the source step asked for through the pipe, as a version's stack asks: the filter
// queues each on the renderer and waits, which lends the renderer the waiter's priority, so every
// band is rendered.
TEST_F(SourceRenderers, TallTiffRendersEveryBandThroughTheFilter)
{
    const Pixels src = pattern(300, 600, 3, 16);
    writeTiff(folderPath + QStringLiteral("/tall.tif"), src, 16);
    AssetPtr<TileStack> s = stackFor(QStringLiteral("tall.tif"), "GenericTiff", QSize(300, 600));
    ASSERT_FALSE(s.isNull());
    const QSize ts = s->tileSize();
    ASSERT_GT((600 + ts.height() - 1) / ts.height(), 1) << "more than one band";
    QList<AssetPtr<StackTile>> tiles;
    for (int r = 0; r * ts.height() < 600; ++r)
        for (int c = 0; c * ts.width() < 300; ++c)
            tiles.append(s->tileAt(c, r, step));
    for (const AssetPtr<StackTile>& t : tiles)
        EXPECT_EQ(waitFor(t), 0) << t->column() << "," << t->row();
    expectTilesEqual(tiles, *s, src, 2, [](int i) { return mirror(i, 300); }, [](int i) { return mirror(i, 600); });
}

// Tiles queued with nobody waiting lend the renderer too little priority: it stops after the
// first band and releases the rest with the abort code.
TEST_F(SourceRenderers, UnwantedBandsAreReleasedWithTheAbortCode)
{
    const Pixels src = pattern(300, 600, 3, 8);
    writeTiff(folderPath + QStringLiteral("/low.tif"), src, 8);
    AssetPtr<TileStack> s = stackFor(QStringLiteral("low.tif"), "GenericTiff", QSize(300, 600));
    ASSERT_FALSE(s.isNull());
    auto* r = dynamic_cast<Renderer*>(s->childAsset(QStringLiteral("TiffRenderer")).asset());
    ASSERT_NE(r, nullptr);
    const QSize ts = s->tileSize();
    const int columns = (300 + ts.width() - 1) / ts.width(), rows = (600 + ts.height() - 1) / ts.height();
    ASSERT_GT(rows, 1);
    QList<AssetPtr<StackTile>> tiles;
    const std::vector<int> codes = queueUnwaited(s, r, columns, rows, tiles);
    ASSERT_EQ(codes.size(), size_t(tiles.size()));
    for (int i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(codes[size_t(i)], tiles[i]->row() == 0 ? 0 : 1018) << tiles[i]->column() << "," << tiles[i]->row();
}

TEST_F(SourceRenderers, RefusedAndMissingTiffsReleaseTheirTilesWithTheirCode)
{
    const Pixels rgb = pattern(40, 20, 3, 8), grey2 = pattern(40, 20, 2, 8);
    writeTiff(folderPath + QStringLiteral("/tiled.tif"), rgb, 8, true);
    writeTiff(folderPath + QStringLiteral("/two.tif"), grey2, 8);
    writeTiff(folderPath + QStringLiteral("/gone.tif"), rgb, 8);
    const struct {
        const char* name;
        int error;
    } cases[] = {{"tiled.tif", 1019}, {"two.tif", 1019}, {"gone.tif", 1020}, {"junk.tif", 1}};
    {
        QFile junk(folderPath + QStringLiteral("/junk.tif"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4000, 'x'));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssetPtr<TileStack> s = stackFor(QString::fromLatin1(c.name), "GenericTiff", QSize(40, 20));
        ASSERT_FALSE(s.isNull());
        if (c.error == 1020) {
            // Reader and EXIF are read while the file is there.
            AutoUser u;
            ASSERT_EQ(masterAsset->cameraReaderAsset()->waitBlock(u), 0);
            ASSERT_EQ(masterAsset->exifAsset()->waitBlock(u), 0);
            ASSERT_TRUE(QFile::remove(folderPath + QStringLiteral("/gone.tif")));
        }
        QList<AssetPtr<StackTile>> tiles;
        for (int e : renderAll(s, QStringLiteral("TiffRenderer"), step, tiles))
            EXPECT_EQ(e, c.error);
        if (c.error == 1020) {
            // The hint has the master look again, on its own task.
            while (masterAsset->fileExists())
                QThread::msleep(1);
            EXPECT_FALSE(masterAsset->fileExists());
        }
    }
}

// Descriptors of this process open on the file at `path`.
int handlesOn(const QString& path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    int n = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == file)
            ++n;
    return n;
}

// A TIFF the renderer has read to its end, or refused after opening it, is closed once the
// renderer is done: a user's photograph is not held open by a stack that has its tiles.
TEST_F(SourceRenderers, ARenderedOrRefusedTiffIsClosedWhenTheRendererIsDone)
{
    writeTiff(folderPath + QStringLiteral("/done.tif"), pattern(40, 20, 3, 8), 8);
    writeTiff(folderPath + QStringLiteral("/grey.tif"), pattern(40, 20, 2, 8), 8);
    for (const auto& c : {std::make_pair("done.tif", 0), std::make_pair("grey.tif", 1019)}) {
        SCOPED_TRACE(c.first);
        const QString path = folderPath + QLatin1Char('/') + QString::fromLatin1(c.first);
        AssetPtr<TileStack> s = stackFor(QString::fromLatin1(c.first), "GenericTiff", QSize(40, 20));
        ASSERT_FALSE(s.isNull());
        QList<AssetPtr<StackTile>> tiles;
        for (int e : renderAll(s, QStringLiteral("TiffRenderer"), step, tiles))
            EXPECT_EQ(e, c.second);
        Asset* r = s->childAsset(QStringLiteral("TiffRenderer")).asset();
        ASSERT_NE(r, nullptr);
        while (r->isActive())
            QThread::msleep(1);
        ASSERT_FALSE(r->isActive());
        EXPECT_EQ(handlesOn(path), 0);
    }
}

// Without a master there is neither camera reader nor EXIF to read the file by: the tiles queued
// on the renderer are released with code 1, none is left waiting.
TEST_F(SourceRenderers, ATiffStackWithoutItsMasterReleasesItsTiles)
{
    writeTiff(folderPath + QStringLiteral("/lost.tif"), pattern(40, 20, 3, 8), 8);
    ASSERT_FALSE(stackFor(QStringLiteral("lost.tif"), "GenericTiff", QSize(40, 20)).isNull());
    AssetPtr<VersionAsset> lost(new MasterlessVersion(masterAsset, Asset::s_allocator));
    lost->setRow(version->row());
    lost->setValid(true);
    auto* pipe = pipetest::newKeptPipe();
    pipe->addFilter(new pipetest::SourceFilter(QSize(40, 20)), ImagePipeline::Last);
    auto* src = new TiffSrcFilter;
    pipe->addFilter(src, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, lost, 0, true));
    AutoUser u;
    ASSERT_EQ(s->waitBlock(u), 0);
    s->addChildAsset(src->rendererName(), AssetPtr<TiffRenderer>(new TiffRenderer(s)));
    auto* r = dynamic_cast<Renderer*>(s->childAsset(QStringLiteral("TiffRenderer")).asset());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(src->step(), step);
    QList<AssetPtr<StackTile>> tiles;
    const std::vector<int> codes = queueUnwaited(s, r, 1, 1, tiles);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0], 1);
}

TEST_F(SourceRenderers, JpegTilesEqualTheDecodeWithReflectedPadding)
{
    const QSize sizes[] = {QSize(300, 40), QSize(300, 3), QSize(3, 2)};
    int n = 0;
    for (QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QString name = QStringLiteral("j%1.jpg").arg(++n);
        const QByteArray bytes = jpegOf(size.width(), size.height());
        QFile f(folderPath + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const Pixels src = decodeJpeg(bytes);
        AssetPtr<TileStack> s = stackFor(name, "GenericJpeg", size, &bytes);
        ASSERT_FALSE(s.isNull());
        QList<AssetPtr<StackTile>> tiles;
        for (int e : renderAll(s, QStringLiteral("JpegRenderer"), step, tiles))
            EXPECT_EQ(e, 0);
        expectTilesEqual(tiles, *s, src, 1, [&](int i) { return reflectIndex(i, src.w); },
                         [&](int i) { return reflectIndex(i, src.h); });
    }
}

// A JPEG master's own route: the renderer takes the file's bytes from the master's raw data
// asset, which holds the whole file.
TEST_F(SourceRenderers, JpegMasterTilesComeFromItsRawData)
{
    const QByteArray bytes = jpegOf(300, 40);
    QFile f(folderPath + QStringLiteral("/master.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const Pixels src = decodeJpeg(bytes);
    AssetPtr<TileStack> s = stackFor(QStringLiteral("master.jpg"), "GenericJpeg", QSize(300, 40));
    ASSERT_FALSE(s.isNull());
    AutoUser u;
    AssetPtr<RawDataAsset> raw = masterAsset->rawDataAsset();
    ASSERT_EQ(raw->waitBlock(u), 0);
    auto& held = raw->data();
    ASSERT_EQ(held.size(), uint64_t(bytes.size()));
    QByteArray copy(bytes.size(), '\0');
    held.seek(0);
    held.copyTo(reinterpret_cast<unsigned char*>(copy.data()), static_cast<unsigned long>(copy.size()));
    EXPECT_EQ(copy, bytes) << "the raw data is the file's bytes";
    QList<AssetPtr<StackTile>> tiles;
    for (int e : renderAll(s, QStringLiteral("JpegRenderer"), step, tiles))
        EXPECT_EQ(e, 0);
    expectTilesEqual(tiles, *s, src, 1, [](int i) { return mirror(i, 300); }, [](int i) { return mirror(i, 40); });
}

// The file gone once the master's reader has opened it: the raw data asset fails, and the
// renderer releases its tiles with the data code instead of waiting on it again.
TEST_F(SourceRenderers, JpegMasterWithoutItsFileReleasesTilesWithTheDataCode)
{
    const QString path = folderPath + QStringLiteral("/gone.jpg");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(jpegOf(64, 40));
    f.close();
    AssetPtr<TileStack> s = stackFor(QStringLiteral("gone.jpg"), "GenericJpeg", QSize(64, 40));
    ASSERT_FALSE(s.isNull());
    for (Asset* a : {static_cast<Asset*>(masterAsset->cameraReaderAsset().get()),
                     static_cast<Asset*>(masterAsset->exifAsset().get())}) {
        AutoUser u;
        ASSERT_EQ(a->waitBlock(u), 0);
    }
    ASSERT_TRUE(QFile::remove(path));
    AutoUser u;
    EXPECT_NE(masterAsset->rawDataAsset()->waitBlock(u), 0);
    QList<AssetPtr<StackTile>> tiles;
    for (int e : renderAll(s, QStringLiteral("JpegRenderer"), step, tiles))
        EXPECT_EQ(e, 1017);
}

// A master's JPEG renderer pins half its step's tiles in the tile allocator once it decodes, once
// only; purging gives them back and lets the step's tiles go.
TEST_F(SourceRenderers, PurgingReturnsThePinnedSlots)
{
    const QByteArray bytes = jpegOf(600, 300);
    QFile f(folderPath + QStringLiteral("/pin.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    AssetPtr<TileStack> s = stackFor(QStringLiteral("pin.jpg"), "GenericJpeg", QSize(600, 300));
    ASSERT_FALSE(s.isNull());
    auto* r = dynamic_cast<JpegRenderer*>(s->childAsset(QStringLiteral("JpegRenderer")).asset());
    ASSERT_NE(r, nullptr);
    auto* tiles = dynamic_cast<StackTileAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("StackTile")));
    ASSERT_NE(tiles, nullptr);
    // Renderers that earlier tests left in the allocator's cache are purged (and give back their
    // own slots) when this one first moves to the front: that happens before the count is read.
    r->touch();
    const int before = tiles->pinned();
    const int count = s->tilesIn(QRect(QPoint(0, 0), s->sizeAt(step)), step).size();
    ASSERT_GT(count, 1);
    r->touched();
    r->touched();
    EXPECT_TRUE(r->pinned());
    EXPECT_EQ(r->pinnedCount(), (count + 1) / 2);
    EXPECT_EQ(tiles->pinned(), before + (count + 1) / 2) << "pinned once";
    r->purge();
    EXPECT_FALSE(r->pinned());
    EXPECT_EQ(tiles->pinned(), before);
    r->purge();
    EXPECT_EQ(tiles->pinned(), before) << "nothing given back twice";
}

// Without the memory for the whole decoded picture the decoder streams its rows into the ring:
// every tile still equals the decode, and tiles asked again after a purge decode it again.
TEST_F(SourceRenderers, AJpegWithoutMemoryForItsPictureStreamsItsRows)
{
    const QSize size(300, 41);
    const QByteArray bytes = jpegOf(size.width(), size.height());
    QFile f(folderPath + QStringLiteral("/tight.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const Pixels src = decodeJpeg(bytes);
    AssetPtr<TileStack> s = stackFor(QStringLiteral("tight.jpg"), "GenericJpeg", size);
    ASSERT_FALSE(s.isNull());
    auto* r = dynamic_cast<JpegRenderer*>(s->childAsset(QStringLiteral("JpegRenderer")).asset());
    ASSERT_NE(r, nullptr);
    s_refusedAllocations = 0;
    s_refuseAllocationOf = size_t(size.width()) * 3 * size_t(size.height());
    struct Allow
    {
        ~Allow() { s_refuseAllocationOf = 0; }
    } allow;
    const int before = JpegRenderer::decodesStarted();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first render" : "after a purge");
        QList<AssetPtr<StackTile>> tiles;
        for (int e : renderAll(s, QStringLiteral("JpegRenderer"), step, tiles))
            EXPECT_EQ(e, 0);
        expectTilesEqual(tiles, *s, src, 1, [&](int i) { return mirror(i, size.width()); },
                         [&](int i) { return mirror(i, size.height()); });
        EXPECT_EQ(JpegRenderer::decodesStarted() - before, round + 1);
        while (r->isActive())
            QThread::msleep(1);
        for (const AssetPtr<StackTile>& t : tiles) {
            t->doPurge();
            s->getCachedBuffer(step, t->column(), t->row())->doPurge();
        }
    }
    EXPECT_GE(s_refusedAllocations.load(), 2) << "the picture's memory was asked for and refused";
}

// A source step whose stack holds no renderer fails its tiles at once instead of waiting for
// good, and leaves the buffers' wait lists free for the next waiter.
TEST_F(SourceRenderers, ASourceStepWithoutItsRendererFailsItsTilesAndFreesTheirBuffers)
{
    const QSize size(64, 40);
    QImage img(size, QImage::Format_RGB888);
    img.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(img.save(folderPath + QStringLiteral("/alone.tif"), "TIFF"));
    QFile f(folderPath + QStringLiteral("/alone.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(jpegOf(size.width(), size.height()));
    f.close();
    const struct
    {
        const char* name;
        const char* camera;
    } cases[] = {{"alone.tif", "GenericTiff"}, {"alone.jpg", "GenericJpeg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssetPtr<TileStack> s = stackFor(QLatin1String(c.name), c.camera, size, nullptr, false);
        ASSERT_FALSE(s.isNull());
        for (int round = 0; round < 2; ++round) {
            AssetPtr<StackTile> t = s->tileAt(0, 0, step);
            ASSERT_FALSE(t.isNull());
            EXPECT_EQ(waitFor(t), int(IBError::NullTile)) << "round " << round;
            EXPECT_FALSE(t->valid());
            QMutex* lock = s->getCachedBuffer(step, 0, 0)->waitList()->lock();
            ASSERT_TRUE(lock->tryLock()) << "the buffer's wait list is left locked";
            lock->unlock();
        }
    }
}

// A master's renderer keeps the decoded picture while it is cached, not the master's data: once
// purged it holds no reference to the raw data asset, which can then be let go.
TEST_F(SourceRenderers, APurgedMasterRendererHoldsNothingOfItsData)
{
    const QByteArray bytes = jpegOf(600, 300);
    QFile f(folderPath + QStringLiteral("/letgo.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    AssetPtr<TileStack> s = stackFor(QStringLiteral("letgo.jpg"), "GenericJpeg", QSize(600, 300));
    ASSERT_FALSE(s.isNull());
    auto* r = dynamic_cast<JpegRenderer*>(s->childAsset(QStringLiteral("JpegRenderer")).asset());
    ASSERT_NE(r, nullptr);
    AssetPtr<RawDataAsset> raw = masterAsset->rawDataAsset();
    {
        AutoUser u;
        ASSERT_EQ(raw->waitBlock(u), 0);
    }
    // The extraction's worker may still hold the data for a moment after it is done.
    while (raw->isActive())
        QThread::msleep(1);
    const int before = raw->refs();
    {
        QList<AssetPtr<StackTile>> tiles;
        for (int e : renderAll(s, QStringLiteral("JpegRenderer"), step, tiles))
            EXPECT_EQ(e, 0);
    }
    while (r->isActive())
        QThread::msleep(1);
    ASSERT_FALSE(r->isActive());
    r->purge();
    // Never more than before the render: a worker's passing hold may only have gone since.
    EXPECT_LE(raw->refs(), before) << "the purged renderer still holds the master's data";
    EXPECT_EQ(raw->uses(), 0);
}

// Tiles asked one at a time and each waited alone, as a page or a zoomed view asks them: every
// wait starts a render from the top that stops after the waited band. The JPEG is decoded once
// for all of them. A master's renderer keeps the decoded image while it is cached, so tiles
// purged and asked again bottom row first come from it; purging the renderer lets it go. A
// thumbnail's or preview's renderer lets it go once a render has gone through the whole image.
TEST_F(SourceRenderers, JpegIsDecodedOnceForTilesAskedOutOfOrder)
{
    const QSize size(600, 900);
    const QByteArray bytes = jpegOf(size.width(), size.height());
    const Pixels src = decodeJpeg(bytes);
    for (bool ownData : {false, true}) {
        SCOPED_TRACE(ownData ? "own data" : "master");
        const QString name = ownData ? QStringLiteral("once-own.jpg") : QStringLiteral("once.jpg");
        QFile f(folderPath + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        AssetPtr<TileStack> s = stackFor(name, "GenericJpeg", size, ownData ? &bytes : nullptr);
        ASSERT_FALSE(s.isNull());
        auto* r = dynamic_cast<JpegRenderer*>(s->childAsset(QStringLiteral("JpegRenderer")).asset());
        ASSERT_NE(r, nullptr);
        const QSize ts = s->tileSize();
        const int columns = (size.width() + ts.width() - 1) / ts.width();
        const int rows = (size.height() + ts.height() - 1) / ts.height();
        ASSERT_GT(rows, 2);
        auto ask = [&](bool downwards) {
            QList<AssetPtr<StackTile>> tiles;
            for (int i = 0; i < rows * columns; ++i) {
                const int k = downwards ? i : rows * columns - 1 - i;
                const int row = k / columns, c = k % columns;
                AssetPtr<StackTile> t = s->tileAt(c, row, step);
                EXPECT_EQ(waitFor(t), 0) << c << "," << row;
                tiles.append(t);
            }
            expectTilesEqual(tiles, *s, src, 1, [&](int i) { return mirror(i, size.width()); },
                             [&](int i) { return mirror(i, size.height()); });
        };
        auto purgeTiles = [&]() {
            // The render that cut the last tile waited for holds its band's tiles until it
            // returns (a thumbnail's goes on through the rest), and a tile in use is not purged.
            while (r->isActive())
                QThread::msleep(1);
            for (int row = 0; row < rows; ++row)
                for (int c = 0; c < columns; ++c) {
                    s->tileAt(c, row, step)->doPurge();
                    s->getCachedBuffer(step, c, row)->doPurge();
                    EXPECT_FALSE(s->getCachedBuffer(step, c, row)->valid());
                }
        };
        const int before = JpegRenderer::decodesStarted();
        ask(true);
        EXPECT_EQ(JpegRenderer::decodesStarted() - before, 1);
        purgeTiles();
        ask(false);
        const int again = ownData ? 2 : 1;
        EXPECT_EQ(JpegRenderer::decodesStarted() - before, again) << "purged tiles asked again";
        r->purge();
        purgeTiles();
        ask(false);
        EXPECT_EQ(JpegRenderer::decodesStarted() - before, again + 1) << "a purged renderer decodes again";
    }
}

// Unwanted bands stop a JPEG render as they stop a TIFF one while they would need decoding; once
// the rows are decoded, tiles asked again with nobody waiting are all cut from them.
TEST_F(SourceRenderers, UnwantedJpegBandsAbortOnlyWhereTheyNeedDecoding)
{
    const QSize size(300, 600);
    const QByteArray bytes = jpegOf(size.width(), size.height());
    QFile f(folderPath + QStringLiteral("/low.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    AssetPtr<TileStack> s = stackFor(QStringLiteral("low.jpg"), "GenericJpeg", size);
    ASSERT_FALSE(s.isNull());
    auto* r = dynamic_cast<JpegRenderer*>(s->childAsset(QStringLiteral("JpegRenderer")).asset());
    ASSERT_NE(r, nullptr);
    const QSize ts = s->tileSize();
    const int columns = (size.width() + ts.width() - 1) / ts.width();
    const int rows = (size.height() + ts.height() - 1) / ts.height();
    ASSERT_GT(rows, 2);
    const int before = JpegRenderer::decodesStarted();
    QList<AssetPtr<StackTile>> tiles;
    std::vector<int> codes = queueUnwaited(s, r, columns, rows, tiles);
    for (int i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(codes[size_t(i)], tiles[i]->row() == 0 ? 0 : 1015) << tiles[i]->column() << "," << tiles[i]->row();

    // The last row waited for decodes the rest; the rows above, never waited for, are purged and
    // queued again with nobody waiting.
    for (int c = 0; c < columns; ++c)
        EXPECT_EQ(waitFor(s->tileAt(c, rows - 1, step)), 0);
    for (int row = 0; row < rows - 1; ++row)
        for (int c = 0; c < columns; ++c) {
            AssetPtr<StackTile> t = s->getCachedBuffer(step, c, row);
            t->doPurge();
            ASSERT_FALSE(t->valid());
        }
    codes = queueUnwaited(s, r, columns, rows - 1, tiles);
    for (int i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(codes[size_t(i)], 0) << tiles[i]->column() << "," << tiles[i]->row();
    EXPECT_EQ(JpegRenderer::decodesStarted() - before, 1);
    expectTilesEqual(tiles, *s, decodeJpeg(bytes), 1, [&](int i) { return mirror(i, size.width()); },
                     [&](int i) { return mirror(i, size.height()); });
}

// A master's renderer keeps what it decodes, so a render cuts only the tiles asked for and passes
// over the rows before them: the tiles nobody asked for would only crowd the tile cache. A
// thumbnail's or preview's renderer, whose image goes once a render is through, still cuts every
// band it passes.
TEST_F(SourceRenderers, JpegMasterRendersCutOnlyTheTilesAskedFor)
{
    const QSize size(600, 900);
    const QByteArray bytes = jpegOf(size.width(), size.height());
    const Pixels src = decodeJpeg(bytes);
    for (bool ownData : {false, true}) {
        SCOPED_TRACE(ownData ? "own data" : "master");
        const QString name = ownData ? QStringLiteral("asked-own.jpg") : QStringLiteral("asked.jpg");
        QFile f(folderPath + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        AssetPtr<TileStack> s = stackFor(name, "GenericJpeg", size, ownData ? &bytes : nullptr);
        ASSERT_FALSE(s.isNull());
        const QSize ts = s->tileSize();
        const int columns = (size.width() + ts.width() - 1) / ts.width();
        const int rows = (size.height() + ts.height() - 1) / ts.height();
        ASSERT_GT(columns, 1);
        ASSERT_GT(rows, 2);
        auto cut = [&] {
            QList<QPoint> valid;
            for (int row = 0; row < rows; ++row)
                for (int c = 0; c < columns; ++c)
                    if (s->getCachedBuffer(step, c, row)->valid())
                        valid << QPoint(c, row);
            return valid;
        };
        const int before = JpegRenderer::decodesStarted();
        QList<AssetPtr<StackTile>> asked;
        for (QPoint at : {QPoint(1, rows - 1), QPoint(0, 1), QPoint(columns - 1, 0)}) {
            asked << s->tileAt(at.x(), at.y(), step);
            EXPECT_EQ(waitFor(asked.last()), 0) << at.x() << "," << at.y();
        }
        if (ownData) {
            // The render goes on through the last band after the asked tiles are out.
            while (cut().size() < rows * columns)
                QThread::msleep(1);
            EXPECT_EQ(cut().size(), rows * columns) << "the first render went through every band";
        } else {
            EXPECT_EQ(cut(), (QList<QPoint>{QPoint(columns - 1, 0), QPoint(0, 1), QPoint(1, rows - 1)}));
            EXPECT_EQ(JpegRenderer::decodesStarted() - before, 1);
        }
        expectTilesEqual(asked, *s, src, 1, [&](int i) { return mirror(i, size.width()); },
                         [&](int i) { return mirror(i, size.height()); });
    }
}

// A TIFF is read from the top for every render, but only the tiles asked for are cut: a
// full-size master's step may be larger than the tile cache.
TEST_F(SourceRenderers, TiffRendersCutOnlyTheTilesAskedFor)
{
    const Pixels src = pattern(600, 900, 3, 16);
    writeTiff(folderPath + QStringLiteral("/asked.tif"), src, 16);
    AssetPtr<TileStack> s = stackFor(QStringLiteral("asked.tif"), "GenericTiff", QSize(600, 900));
    ASSERT_FALSE(s.isNull());
    const QSize ts = s->tileSize();
    const int columns = (600 + ts.width() - 1) / ts.width(), rows = (900 + ts.height() - 1) / ts.height();
    ASSERT_GT(columns, 1);
    ASSERT_GT(rows, 2);
    QList<AssetPtr<StackTile>> asked;
    for (QPoint at : {QPoint(1, rows - 1), QPoint(0, 1)}) {
        asked << s->tileAt(at.x(), at.y(), step);
        EXPECT_EQ(waitFor(asked.last()), 0) << at.x() << "," << at.y();
    }
    QList<QPoint> cut;
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < columns; ++c)
            if (s->getCachedBuffer(step, c, row)->valid())
                cut << QPoint(c, row);
    EXPECT_EQ(cut, (QList<QPoint>{QPoint(0, 1), QPoint(1, rows - 1)}));
    expectTilesEqual(asked, *s, src, 2, [](int i) { return mirror(i, 600); }, [](int i) { return mirror(i, 900); });
}

TEST_F(SourceRenderers, CorruptJpegReleasesItsTilesWithTheDecoderCode)
{
    QByteArray bytes = jpegOf(64, 40);
    bytes.truncate(bytes.size() / 3);
    bytes.append(QByteArray(64, '\x07'));
    QFile f(folderPath + QStringLiteral("/bad.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    AssetPtr<TileStack> s = stackFor(QStringLiteral("bad.jpg"), "GenericJpeg", QSize(64, 40), &bytes);
    ASSERT_FALSE(s.isNull());
    QList<AssetPtr<StackTile>> tiles;
    for (int e : renderAll(s, QStringLiteral("JpegRenderer"), step, tiles))
        EXPECT_TRUE(e == 1016 || e == 1017) << e;
}

// The photograph as broken copies come: rows past the data are never handed out as made-up
// pixels. Every tile whose rows lie where the data has ended is released with the decoder's code;
// a progressive file is read whole at the start, so none of its tiles is rendered. Whole files of
// the same layouts render as libjpeg decodes them.
TEST_F(SourceRenderers, JpegsWhoseDataEndsEarlyReleaseTheRestWithTheDecoderCode)
{
    const damaged::Bytes baseline = damaged::rocket(), progressive = damaged::transcoded(baseline, true);
    const damaged::Bytes restarts = damaged::transcoded(baseline, false, 1);
    const struct
    {
        const char* name;
        damaged::Bytes bytes;
        int height;   // as the frame header says
        int goodRows; // rows of data before the damage (0: none is rendered)
    } cases[] = {
        {"whole-progressive.jpg", progressive, 427, 427},
        {"whole-restarts.jpg", restarts, 427, 427},
        {"tall.jpg", damaged::claimingRows(baseline, 30000), 30000, 427},
        {"half.jpg", damaged::cutInHalf(baseline), 427, 100},
        {"half-restarts.jpg", damaged::cutInHalf(restarts), 427, 100},
        {"lost-interval.jpg", damaged::withoutRestartInterval(restarts, 20), 427, 100},
        {"half-progressive.jpg", damaged::cutInHalf(progressive), 427, 0},
        {"scans-missing.jpg", damaged::cutBeforeScan(progressive, 3), 427, 0},
    };
    const Pixels want = decodeJpeg(QByteArray(reinterpret_cast<const char*>(baseline.data()), int(baseline.size())));
    // Both with the memory for the whole picture and streamed without it.
    struct Allow
    {
        ~Allow() { s_refuseAllocationOf = 0; }
    } allow;
    for (const bool tight : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (tight ? ", streamed" : ""));
        const QByteArray bytes(reinterpret_cast<const char*>(c.bytes.data()), int(c.bytes.size()));
        const QString name = (tight ? QStringLiteral("tight-") : QString()) + QLatin1String(c.name);
        QFile f(folderPath + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        s_refuseAllocationOf = tight ? size_t(640) * 3 * size_t(c.height) : 0;
        AssetPtr<TileStack> s = stackFor(name, "GenericJpeg", QSize(640, c.height), &bytes);
        ASSERT_FALSE(s.isNull());
        QList<AssetPtr<StackTile>> tiles;
        const std::vector<int> codes = renderAll(s, QStringLiteral("JpegRenderer"), step, tiles);
        const int th = s->tileSize().height(), p = s->tilePad();
        int rendered = 0;
        for (int i = 0; i < tiles.size(); ++i) {
            const int top = tiles[i]->row() * th - p, bottom = (tiles[i]->row() + 1) * th + p;
            if (c.goodRows == c.height || bottom <= c.goodRows) {
                EXPECT_EQ(codes[size_t(i)], 0) << "tile row " << tiles[i]->row();
            } else if (top >= c.goodRows || c.goodRows == 0) {
                EXPECT_EQ(codes[size_t(i)], 1016) << "tile row " << tiles[i]->row();
            }
            rendered += codes[size_t(i)] == 0;
        }
        if (c.goodRows == c.height) {
            expectTilesEqual(tiles, *s, want, 1, [](int i) { return mirror(i, 640); },
                             [](int i) { return mirror(i, 427); });
        } else {
            EXPECT_EQ(codes.back(), 1016);
            EXPECT_LT(rendered, int(tiles.size()));
        }
    }
}

// The log says which way a JPEG's data failed, in words of its own for each: the data ends before
// its end marker, its end marker comes before the picture's last row, or the data are corrupt
// (with what the decoder found).
TEST_F(SourceRenderers, AJpegsDamageIsLoggedForWhatItIs)
{
    const damaged::Bytes baseline = damaged::rocket(), restarts = damaged::transcoded(baseline, false, 1);
    const struct
    {
        const char* name;
        damaged::Bytes bytes;
        int height;
        const char* says;
    } cases[] = {
        {"cut.jpg", damaged::Bytes(baseline.begin(), baseline.begin() + ptrdiff_t(baseline.size() / 2)), 427,
         "the JPEG data end before the end marker; the rest of the picture is not rendered"},
        {"half.jpg", damaged::cutInHalf(baseline), 427,
         "the JPEG data end before the picture does; the rest of the picture is not rendered"},
        {"claims.jpg", damaged::claimingRows(baseline, 30000), 30000,
         "the JPEG data end before the picture does; the rest of the picture is not rendered"},
        {"lost.jpg", damaged::withoutRestartInterval(restarts, 20), 427, "the JPEG data are corrupt: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes(reinterpret_cast<const char*>(c.bytes.data()), int(c.bytes.size()));
        QFile f(folderPath + QLatin1Char('/') + QLatin1String(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        AssetPtr<TileStack> s = stackFor(QLatin1String(c.name), "GenericJpeg", QSize(640, c.height), &bytes);
        ASSERT_FALSE(s.isNull());
        QList<AssetPtr<StackTile>> tiles;
        QStringList told;
        {
            LogCapture log;
            renderAll(s, QStringLiteral("JpegRenderer"), step, tiles);
            for (const QString& line : log.lines())
                if (line.startsWith(QLatin1String("JpegRenderer: ")))
                    told << line.mid(14);
        }
        ASSERT_FALSE(told.isEmpty());
        const QString says = QLatin1String(c.says);
        for (const QString& line : told) {
            if (says.endsWith(QLatin1String(": "))) { // what the decoder found follows
                EXPECT_TRUE(line.startsWith(says)) << line.toStdString();
                EXPECT_GT(line.size(), says.size() + 20) << line.toStdString();
            } else {
                EXPECT_EQ(line, says);
            }
        }
    }
}

// The TIFF renderer reads strips in order: the tiles from an unreadable strip on are released
// with its code, none with made-up rows; a tiled TIFF (damaged or not) is not rendered at all.
TEST_F(SourceRenderers, TiffsWithUnreadablePiecesReleaseTheirTilesWithTheReadCode)
{
    const damaged::Rgb rgb = damaged::decode(damaged::rocket());
    for (const bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiles" : "strips");
        const QString name = QLatin1String(tiled ? "tiles.tif" : "strips.tif");
        // Strips of 16 rows: strip 12 holds rows 192 to 207.
        ASSERT_TRUE(damaged::writeTiff(QFile::encodeName(folderPath + QLatin1Char('/') + name).toStdString(), rgb,
                                       tiled, {12, 13, 20}));
        AssetPtr<TileStack> s = stackFor(name, "GenericTiff", QSize(640, 427));
        ASSERT_FALSE(s.isNull());
        QList<AssetPtr<StackTile>> tiles;
        const std::vector<int> codes = renderAll(s, QStringLiteral("TiffRenderer"), step, tiles);
        const int th = s->tileSize().height(), p = s->tilePad();
        for (int i = 0; i < tiles.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "tile row " << tiles[i]->row());
            if (tiled || (tiles[i]->row() + 1) * th + p > 192)
                EXPECT_EQ(codes[size_t(i)], 1019);
            else
                EXPECT_EQ(codes[size_t(i)], 0);
        }
    }
}

// The TIFF renderer's source steps, run on the test's own thread: open as a run does, read rows
// until one fails, and say why.
class SteppedTiffRenderer : public TiffRenderer
{
public:
    using TiffRenderer::TiffRenderer;
    bool open()
    {
        m_held = stack();
        TMReturnStatus status;
        return !openSource(status) && m_state == 2;
    }
    int rowsBeforeAFailure(int most)
    {
        std::vector<uint8_t> row(size_t(640) * 4 * 2);
        int n = 0;
        while (n < most && readScanline(row.data()))
            ++n;
        return n;
    }
    using TiffRenderer::logError;
};

// The log says which strip could not be read and what libtiff said of it (the codec's own words):
// the unreadable strip's number, not the row the rows stopped at.
TEST_F(SourceRenderers, AnUnreadableTiffStripIsLoggedWithItsNumberAndLibtiffsReason)
{
    const damaged::Rgb rgb = damaged::decode(damaged::rocket());
    // Strips of 16 rows: strip 12 holds rows 192 to 207.
    for (const uint32_t strip : {12u, 0u, 26u}) {
        SCOPED_TRACE(strip);
        const QString name = QStringLiteral("unreadable%1.tif").arg(QString::number(strip));
        ASSERT_TRUE(damaged::writeTiff(QFile::encodeName(folderPath + QLatin1Char('/') + name).toStdString(), rgb, false,
                                       {strip}));
        AssetPtr<TileStack> s = stackFor(name, "GenericTiff", QSize(640, 427));
        ASSERT_FALSE(s.isNull());
        {
            AutoUser u;
            ASSERT_EQ(masterAsset->cameraReaderAsset()->waitBlock(u), 0);
            ASSERT_EQ(masterAsset->exifAsset()->waitBlock(u), 0);
        }
        AssetPtr<SteppedTiffRenderer> r(new SteppedTiffRenderer(s));
        ASSERT_TRUE(r->open());
        EXPECT_EQ(r->rowsBeforeAFailure(1000), int(strip) * 16);
        QStringList told;
        {
            LogCapture log;
            r->logError();
            told = log.lines();
        }
        ASSERT_EQ(told.size(), 1);
        const QString says = QStringLiteral("TiffRenderer: error: strip %1: LZWDecode: ").arg(QString::number(strip));
        EXPECT_TRUE(told.first().startsWith(says)) << told.first().toStdString();
        EXPECT_GT(told.first().size(), says.size() + 10) << told.first().toStdString();
    }
}

// Every layout the import takes renders, to the file's pixels (JPEG within a few levels); the
// layouts it refuses as not supported release their tiles with the read code.
TEST_F(SourceRenderers, EveryTiffLayoutTheImportTakesRendersItsPixels)
{
    const int w = 70, h = 45;
    int n = 0;
    for (const tifflayouts::Layout& l : tifflayouts::rendered()) {
        SCOPED_TRACE(l.name);
        const QString name = QStringLiteral("layout%1.tif").arg(++n);
        ASSERT_TRUE(tifflayouts::write(QFile::encodeName(folderPath + QLatin1Char('/') + name).toStdString(), l, w, h));
        AssetPtr<TileStack> s = stackFor(name, "GenericTiff", QSize(w, h));
        ASSERT_FALSE(s.isNull());
        QList<AssetPtr<StackTile>> tiles;
        for (int e : renderAll(s, QStringLiteral("TiffRenderer"), step, tiles))
            EXPECT_EQ(e, 0);
        const bool lossy = l.oldJpeg || l.compression == COMPRESSION_JPEG;
        const int tolerance = lossy ? 8 << 8 : (l.isFloat ? 1 : 0);
        const int tw = s->tileSize().width(), th = s->tileSize().height();
        int wrong = 0;
        for (const AssetPtr<StackTile>& t : tiles) {
            const BImage* img = t->image();
            ASSERT_NE(img, nullptr);
            for (int y = 0; y < std::min(th, h - t->row() * th); ++y)
                for (int x = 0; x < std::min(tw, w - t->column() * tw); ++x)
                    for (int plane = 0; plane < 3; ++plane) {
                        const uint8_t* at = img->row8(y) + ptrdiff_t(plane) * img->planeBytes;
                        uint16_t got;
                        if (img->bytesPerChannel == 2)
                            std::memcpy(&got, at + ptrdiff_t(x) * 2, 2);
                        else
                            got = uint16_t(at[x] << 8);
                        const int want = tifflayouts::expected16(l, t->column() * tw + x, t->row() * th + y, plane);
                        if (std::abs(int(got) - want) > tolerance && ++wrong < 5)
                            ADD_FAILURE() << "at " << t->column() * tw + x << "," << t->row() * th + y << " plane "
                                          << plane << ": " << got << " != " << want;
                    }
        }
        EXPECT_EQ(wrong, 0);
    }
    for (const tifflayouts::Refused& r : tifflayouts::notRendered()) {
        SCOPED_TRACE(r.layout.name);
        const QString name = QStringLiteral("layout%1.tif").arg(++n);
        ASSERT_TRUE(
            tifflayouts::write(QFile::encodeName(folderPath + QLatin1Char('/') + name).toStdString(), r.layout, w, h));
        AssetPtr<TileStack> s = stackFor(name, "GenericTiff", QSize(w, h));
        ASSERT_FALSE(s.isNull());
        QList<AssetPtr<StackTile>> tiles;
        for (int e : renderAll(s, QStringLiteral("TiffRenderer"), step, tiles))
            EXPECT_EQ(e, 1019);
    }
}

// Damage libjpeg reports in a JPEG strip while libtiff's call still returns its rows ends the
// render there: the tiles from that strip on are released with the read code, none with made-up
// rows.
TEST_F(SourceRenderers, ATiffStripDamagedWhileItStillReadsReleasesItsTilesWithTheReadCode)
{
    tifflayouts::Layout jpeg{"JPEG", COMPRESSION_JPEG, 8, false, false, false, PHOTOMETRIC_YCBCR};
    const QString path = folderPath + QStringLiteral("/jpeg.tif");
    ASSERT_TRUE(tifflayouts::write(QFile::encodeName(path).toStdString(), jpeg, 64, 160));
    // Strips of 16 rows: strip 6 holds rows 96 to 111.
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
    ASSERT_NE(t, nullptr);
    const qint64 at = qint64(TIFFGetStrileOffset(t, 6)), length = qint64(TIFFGetStrileByteCount(t, 6));
    TIFFClose(t);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(at + length / 2));
    ASSERT_EQ(f.write(QByteArray("\xff\xff\xff\xff\xff\xfe\x12\x34\xff\xff\xff\xff", 12)), 12);
    f.close();
    AssetPtr<TileStack> s = stackFor(QStringLiteral("jpeg.tif"), "GenericTiff", QSize(64, 160));
    ASSERT_FALSE(s.isNull());
    QList<AssetPtr<StackTile>> tiles;
    const std::vector<int> codes = renderAll(s, QStringLiteral("TiffRenderer"), step, tiles);
    const int th = s->tileSize().height(), p = s->tilePad();
    for (int i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "tile row " << tiles[i]->row());
        EXPECT_EQ(codes[size_t(i)], (tiles[i]->row() + 1) * th + p > 96 ? 1019 : 0);
    }
}

// Padding before a JPEG strip's end marker is judged by the one JPEG rule of the image layer: what
// libjpeg counts as at most 16 bytes is a writer's padding and the strip reads; more is a scan that
// lost its place, and the tiles from that strip on carry the read code.
TEST_F(SourceRenderers, PaddingBeforeAJpegStripsEndFollowsTheOneJpegRule)
{
    tifflayouts::Layout jpeg{"JPEG", COMPRESSION_JPEG, 8, false, false, false, PHOTOMETRIC_YCBCR};
    int readCases = 0, refusedCases = 0;
    for (int inserted : {6, 10, 14, 20, 24, 32, 48, 80}) {
        SCOPED_TRACE(testing::Message() << inserted << " bytes inserted");
        const QString name = QStringLiteral("padded%1.tif").arg(inserted);
        const QByteArray path = QFile::encodeName(folderPath + QLatin1Char('/') + name);
        ASSERT_TRUE(tifflayouts::write(path.toStdString(), jpeg, 64, 160));
        // Strip 6 (rows 96 to 111) written again with zeros before its end marker.
        TIFF* t = TIFFOpen(path.constData(), "r+");
        ASSERT_NE(t, nullptr);
        std::vector<uint8_t> strip(size_t(TIFFGetStrileByteCount(t, 6)));
        ASSERT_EQ(TIFFReadRawStrip(t, 6, strip.data(), tmsize_t(strip.size())), tmsize_t(strip.size()));
        uint32_t tablesSize = 0;
        const uint8_t* tables = nullptr;
        ASSERT_TRUE(TIFFGetField(t, TIFFTAG_JPEGTABLES, &tablesSize, &tables));
        ASSERT_GE(tablesSize, 4u);
        // The strip as a whole JPEG (the tables, then the strip's own segments) tells what libjpeg counts.
        std::vector<uint8_t> whole(tables, tables + tablesSize - 2);
        ASSERT_EQ(strip[strip.size() - 2], 0xFF);
        ASSERT_EQ(strip[strip.size() - 1], 0xD9);
        strip.insert(strip.end() - 2, size_t(inserted), 0);
        whole.insert(whole.end(), strip.begin() + 2, strip.end());
        ASSERT_EQ(TIFFWriteRawStrip(t, 6, strip.data(), tmsize_t(strip.size())), tmsize_t(strip.size()));
        ASSERT_TRUE(TIFFRewriteDirectory(t));
        TIFFClose(t);
        const int counted = damaged::extraneousBeforeEnd(whole);
        SCOPED_TRACE(testing::Message() << "libjpeg counts " << counted);
        // Near the limit the count may differ by the reading's buffering: only clear cases are judged.
        if (counted >= 13 && counted <= 20)
            continue;
        const bool harmless = counted <= 12;
        (harmless ? readCases : refusedCases) += 1;

        AssetPtr<TileStack> s = stackFor(name, "GenericTiff", QSize(64, 160));
        ASSERT_FALSE(s.isNull());
        QList<AssetPtr<StackTile>> tiles;
        const std::vector<int> codes = renderAll(s, QStringLiteral("TiffRenderer"), step, tiles);
        const int th = s->tileSize().height(), p = s->tilePad();
        for (int i = 0; i < tiles.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "tile row " << tiles[i]->row());
            EXPECT_EQ(codes[size_t(i)], !harmless && (tiles[i]->row() + 1) * th + p > 96 ? 1019 : 0);
        }
    }
    // Both sides of the rule were met.
    EXPECT_GT(readCases, 0);
    EXPECT_GT(refusedCases, 0);
}

// What libtiff says on a handle opened with the rows' options: the first error is kept, with the
// codec's name before it but never the file's name (the reason is told with the file's own name);
// a warning is kept only when it tells of damage, and never over an error.
TEST(TiffRowsRead, TheFirstErrorAndDamageWarningsAreKeptWithTheirCodecsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("said.tif"));
    ASSERT_TRUE(tifflayouts::write(QFile::encodeName(path).toStdString(), tifflayouts::Layout{"said"}, 8, 8));
    struct Said {
        bool error;
        const char* module;  // nullptr: the file's own name
        const char* text;
    };
    const struct {
        const char* what;
        std::vector<Said> said;
        const char* kept;
    } cases[] = {
        {"an error under the file's name", {{true, nullptr, "Read error at row %d"}}, "Read error at row 3"},
        {"an error under a codec's name", {{true, "LZWDecode", "Corrupted LZW table at scanline %d"}},
         "LZWDecode: Corrupted LZW table at scanline 3"},
        {"an error under no name", {{true, "", "Seek error at row %d"}}, "Seek error at row 3"},
        {"only the first error", {{true, "ZIPDecode", "Decoding error %d"}, {true, "LZWDecode", "Other %d"}},
         "ZIPDecode: Decoding error 3"},
        // A writer's private tag (32768 and up) libtiff does not know is no damage; below that range,
        // an unknown tag is a damaged entry.
        {"a harmless warning", {{false, "TIFFReadDirectory", "Unknown field with tag 5000%d encountered"}}, ""},
        {"an unknown public tag", {{false, "TIFFReadDirectory", "Unknown field with tag %d encountered"}},
         "TIFFReadDirectory: Unknown field with tag 3 encountered"},
        {"a damage warning", {{false, "Fax3Decode1D", "Premature EOL at line %d"}}, "Fax3Decode1D: Premature EOL at line 3"},
        {"a damage warning under the file's name", {{false, nullptr, "Premature EOF at row %d"}}, "Premature EOF at row 3"},
        {"a warning after an error", {{true, "PackBitsDecode", "Not enough data for row %d"}, {false, "Fax3Decode1D", "Premature EOL %d"}},
         "PackBitsDecode: Not enough data for row 3"},
        {"an error that says nothing", {{true, "", ""}}, "libtiff reported an error"},
        {"an error that says nothing under the file's name", {{true, nullptr, ""}}, "libtiff reported an error"},
        {"an error of a codec that says nothing", {{true, "LZWDecode", ""}}, "LZWDecode: "},
        {"a warning that says nothing", {{false, "", ""}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString errors;
        TIFFOpenOptions* options = TiffRows::openOptions(&errors);
        TIFF* tif = TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options);
        TIFFOpenOptionsFree(options);
        ASSERT_NE(tif, nullptr);
        ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
        for (const Said& s : c.said) {
            const char* module = s.module ? s.module : TIFFFileName(tif);
            if (s.error)
                TIFFErrorExtR(tif, module, s.text, 3);
            else
                TIFFWarningExtR(tif, module, s.text, 3);
        }
        EXPECT_EQ(errors.toStdString(), std::string(c.kept));
        TIFFClose(tif);
    }
}

// The widest header a file's data can hold, by its compression: at most 4 decoded bytes a byte of
// data uncompressed (YCbCr held subsampled), 128 in PackBits, 2048 in LZW, Deflate and JPEG; a
// width of one pixel more is damage, refused before a row is allocated, and says so with the sizes.
TEST(TiffRowsRead, AHeaderIsHeldToWhatItsDataCanHoldByCompression)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        uint16_t compression;
        uint64_t most;
    } cases[] = {
        {COMPRESSION_NONE, 4},   {COMPRESSION_PACKBITS, 128},      {COMPRESSION_LZW, 2048},
        {COMPRESSION_DEFLATE, 2048}, {COMPRESSION_ADOBE_DEFLATE, 2048}, {COMPRESSION_JPEG, 2048},
        {COMPRESSION_ZSTD, 65536},   {COMPRESSION_LZMA, 65536},
    };
    const int h = 19;
    int tried = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.compression);
        // Codecs of other sizes (any codec this libtiff has) are held to 65,536 bytes a byte.
        if (!TIFFIsCODECConfigured(c.compression))
            continue;
        ++tried;
        tifflayouts::Layout l{"sizes", c.compression};
        const QString path = dir.filePath(QStringLiteral("sizes%1.tif").arg(QString::number(c.compression)));
        ASSERT_TRUE(tifflayouts::write(QFile::encodeName(path).toStdString(), l, 21, h));
        uint64_t data = 0;
        {
            TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "rm");
            ASSERT_NE(tif, nullptr);
            for (uint32_t i = 0, n = TIFFNumberOfStrips(tif); i < n; ++i)
                data += TIFFGetStrileByteCount(tif, i);
            TIFFClose(tif);
        }
        ASSERT_GT(data, 0u);
        const uint32_t widest = uint32_t(data * c.most / (uint64_t(h) * 3));
        for (const uint32_t width : {widest, widest + 1}) {
            SCOPED_TRACE(width);
            QString errors;
            TIFFOpenOptions* options = TiffRows::openOptions(&errors);
            TIFF* tif = TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options);
            TIFFOpenOptionsFree(options);
            ASSERT_NE(tif, nullptr);
            ASSERT_EQ(TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width), 1);
            TiffRows rows;
            const QString why = rows.begin(tif, &errors);
            const QString outgrown = QStringLiteral("its header gives %1 x %2 pixels, more than its %3 bytes of image data can hold")
                                         .arg(QString::number(width), QString::number(h), QString::number(data));
            if (width == widest) {
                EXPECT_NE(why, outgrown);
                EXPECT_FALSE(rows.damagedLayout()) << why.toStdString();
            } else {
                EXPECT_EQ(why, outgrown);
                EXPECT_TRUE(rows.damagedLayout());
            }
            rows.end();
            TIFFClose(tif);
        }
    }
    EXPECT_GT(tried, 6) << "no codec of the default size in this libtiff";
}

// A master whose width a flipped bit made 268,435,712 (taken in by an earlier build) is refused
// from its header: its tiles are released with the read code, and no row is allocated for it.
// The bound is the data's own: an uncompressed strip holds at most four decoded bytes a byte
// (YCbCr held subsampled), so the widest width it can hold is read and the next one is refused.
TEST_F(SourceRenderers, ATiffWhoseSizesOutgrowItsDataReleasesItsTilesWithTheReadCode)
{
    const QString says = QStringLiteral("TiffRenderer: error: its header gives ");
    for (const uint16_t compression : {uint16_t(COMPRESSION_LZW), uint16_t(COMPRESSION_NONE)}) {
        SCOPED_TRACE(compression);
        tifflayouts::Layout l{"one strip", compression};
        l.rowsPerStrip = 0xffffffffu;
        const QString path = folderPath + QStringLiteral("/flipped.tif");
        ASSERT_TRUE(tifflayouts::write(QFile::encodeName(path).toStdString(), l, 256, 200));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        f.close();
        // Uncompressed strips are chopped into rows on reading, whose counts outgrow the file: the
        // file's size is then the data.
        const quint32 widest = quint32(4 * whole.size() / (200 * 3));
        const struct {
            quint32 width;
            bool refused; // from the header
        } cases[] = {
            {256u | 1u << 28, true},
            {widest, false},
            {widest + 1, true},
        };
        for (const auto& c : cases) {
            if (compression != COMPRESSION_NONE && c.width != (256u | 1u << 28))
                continue;
            SCOPED_TRACE(c.width);
            QByteArray bytes = whole;
            const int at = int(qFromLittleEndian<quint32>(bytes.constData() + 4));
            bool set = false;
            for (int n = 0, count = qFromLittleEndian<quint16>(bytes.constData() + at); n < count; ++n) {
                const int e = at + 2 + 12 * n;
                if (qFromLittleEndian<quint16>(bytes.constData() + e) == TIFFTAG_IMAGEWIDTH) {
                    qToLittleEndian<quint16>(TIFF_LONG, bytes.data() + e + 2);
                    qToLittleEndian<quint32>(c.width, bytes.data() + e + 8);
                    set = true;
                }
            }
            ASSERT_TRUE(set);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(bytes), bytes.size());
            f.close();
            AssetPtr<TileStack> s = stackFor(QStringLiteral("flipped.tif"), "GenericTiff", QSize(256, 200));
            ASSERT_FALSE(s.isNull());
            QList<AssetPtr<StackTile>> tiles;
            QStringList told;
            {
                LogCapture log;
                for (int e : renderAll(s, QStringLiteral("TiffRenderer"), step, tiles)) {
                    if (c.refused) {
                        EXPECT_EQ(e, 1019);
                    }
                }
                for (const QString& line : log.lines())
                    if (line.startsWith(QLatin1String("TiffRenderer: error")))
                        told << line;
            }
            // Data the header does not outgrow are read as far as they go, or whole.
            if (c.refused) {
                ASSERT_FALSE(told.isEmpty());
            }
            for (const QString& line : told)
                EXPECT_EQ(line.startsWith(says + QString::number(c.width) + QStringLiteral(" x 200 pixels, more than its ")),
                          c.refused)
                    << line.toStdString();
        }
    }
}

// Opens `path` with the rows' handlers, as the renderer does.
TIFF* openForRows(const QString& path, QString* errors)
{
    TIFFOpenOptions* options = TiffRows::openOptions(errors);
    TIFF* tif = TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options);
    TIFFOpenOptionsFree(options);
    return tif;
}

// 32-bit floating-point samples come as 16 bits: v * 65535 rounded to the nearest, everything at
// or below 0 (NaN and minus zero too) as 0, everything from 1 on as 65535, in both sample layouts.
TEST(TiffRowsRead, FloatingPointSamplesAreRoundedAndClampedToSixteenBits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        uint16_t want;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0}, {-inf, 0}, {-1.0f, 0}, {-0.0f, 0}, {0.0f, 0},
        {0.4f / 65535.0f, 0}, {0.6f / 65535.0f, 1}, {0.25f, 16384}, {0.5f, 32768}, {1.0f, 65535},
        {1.5f, 65535}, {inf, 65535},
    };
    const uint32_t w = 4, h = 2; // a row of pixels holds the cases, the second row too
    for (const bool planar : {false, true}) {
        SCOPED_TRACE(planar ? "separate planes" : "contiguous");
        const QString path = dir.filePath(planar ? QStringLiteral("planes.tif") : QStringLiteral("contiguous.tif"));
        {
            TIFF* out = TIFFOpen(QFile::encodeName(path).constData(), "w");
            ASSERT_NE(out, nullptr);
            TIFFSetField(out, TIFFTAG_IMAGEWIDTH, w);
            TIFFSetField(out, TIFFTAG_IMAGELENGTH, h);
            TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 32);
            TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(out, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
            TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(out, TIFFTAG_PLANARCONFIG, planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
            TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1u);
            for (uint16_t plane = 0; plane < (planar ? 3 : 1); ++plane)
                for (uint32_t y = 0; y < h; ++y) {
                    std::vector<float> row;
                    for (uint32_t x = 0; x < w; ++x)
                        for (int c = 0; c < 3; ++c)
                            if (!planar || c == plane)
                                row.push_back(cases[x * 3 + uint32_t(c)].value);
                    ASSERT_EQ(TIFFWriteScanline(out, row.data(), y, plane), 1);
                }
            TIFFClose(out);
        }
        QString errors;
        TIFF* tif = openForRows(path, &errors);
        ASSERT_NE(tif, nullptr);
        TiffRows rows;
        ASSERT_EQ(rows.begin(tif, &errors).toStdString(), std::string());
        ASSERT_EQ(rows.bytesPerSample(), 2);
        ASSERT_EQ(rows.samples(), 3);
        std::vector<uint16_t> row(w * 3);
        for (uint32_t y = 0; y < h; ++y) {
            ASSERT_TRUE(rows.next(reinterpret_cast<uint8_t*>(row.data()))) << y;
            for (size_t i = 0; i < row.size(); ++i)
                EXPECT_EQ(row[i], cases[i].want) << "row " << y << ", " << cases[i].value;
        }
        EXPECT_FALSE(rows.next(reinterpret_cast<uint8_t*>(row.data())));
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        rows.end();
        TIFFClose(tif);
    }
}

// A header without a width or a length is damage, said so; floating-point samples of a width
// other than 32 bits are a layout that is not rendered, said with their width.
TEST(TiffRowsRead, AHeaderWithoutSizesIsDamageAndOtherFloatWidthsAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sizes.tif"));
    ASSERT_TRUE(tifflayouts::write(QFile::encodeName(path).toStdString(), tifflayouts::Layout{"float", COMPRESSION_NONE, 32, true}, 8, 8));
    const struct {
        const char* what;
        ttag_t tag;
        uint32_t value;
        const char* says;
        bool damage;
    } cases[] = {
        {"no width", TIFFTAG_IMAGEWIDTH, 0, "it gives no image width or length", true},
        {"no length", TIFFTAG_IMAGELENGTH, 0, "it gives no image width or length", true},
        {"16-bit floating point", TIFFTAG_BITSPERSAMPLE, 16, "its samples are 16-bit floating point (32-bit ones are rendered)", false},
        {"24-bit floating point", TIFFTAG_BITSPERSAMPLE, 24, "its samples are 24-bit floating point (32-bit ones are rendered)", false},
        {"32-bit floating point", TIFFTAG_BITSPERSAMPLE, 32, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString errors;
        TIFF* tif = openForRows(path, &errors);
        ASSERT_NE(tif, nullptr);
        if (c.tag == TIFFTAG_BITSPERSAMPLE)
            ASSERT_EQ(TIFFSetField(tif, c.tag, uint16_t(c.value)), 1);
        else
            ASSERT_EQ(TIFFSetField(tif, c.tag, c.value), 1);
        TiffRows rows;
        EXPECT_EQ(rows.begin(tif, &errors).toStdString(), std::string(c.says));
        EXPECT_EQ(rows.damagedLayout(), c.damage);
        rows.end();
        TIFFClose(tif);
    }
}

// A strip that decodes whole with damage said on the way (a PackBits run longer than its row,
// whose excess the codec drops with a warning) ends the rows at that strip's first row in every
// sample layout: rows read a scanline at a time (8 and 16 bits, floating point, with alpha) and
// CMYK read as RGBA a strip at a time. The last strip of a single row and the first one too.
TEST(TiffRowsRead, AContiguousStripDecodedWithDamageSaidEndsTheRowsThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const uint32_t w = 4, h = 5, perStrip = 2; // strips of rows 0-1, 2-3 and 4
    const struct {
        const char* name;
        uint16_t samples, bits, photometric, format;
    } layouts[] = {
        {"RGB", 3, 8, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT},
        {"RGB 16-bit", 3, 16, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT},
        {"RGBA", 4, 8, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT},
        {"floating point", 3, 32, PHOTOMETRIC_RGB, SAMPLEFORMAT_IEEEFP},
        {"CMYK", 4, 8, PHOTOMETRIC_SEPARATED, SAMPLEFORMAT_UINT},
    };
    int n = 0;
    for (const auto& l : layouts)
        for (const uint32_t damaged : {0u, 1u, 2u, 99u}) {
            SCOPED_TRACE(testing::Message() << l.name << ", strip " << damaged);
            const uint32_t rowBytes = w * l.samples * l.bits / 8;
            const QString path = dir.filePath(QStringLiteral("run%1.tif").arg(QString::number(++n)));
            {
                TIFF* out = TIFFOpen(QFile::encodeName(path).constData(), "w");
                ASSERT_NE(out, nullptr);
                TIFFSetField(out, TIFFTAG_IMAGEWIDTH, w);
                TIFFSetField(out, TIFFTAG_IMAGELENGTH, h);
                TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, l.bits);
                TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, l.samples);
                TIFFSetField(out, TIFFTAG_SAMPLEFORMAT, l.format);
                TIFFSetField(out, TIFFTAG_PHOTOMETRIC, l.photometric);
                if (l.photometric == PHOTOMETRIC_SEPARATED)
                    TIFFSetField(out, TIFFTAG_INKSET, INKSET_CMYK);
                else if (l.samples == 4) {
                    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
                    TIFFSetField(out, TIFFTAG_EXTRASAMPLES, 1, &extra);
                }
                TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
                TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
                TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, perStrip);
                for (uint32_t strip = 0; strip * perStrip < h; ++strip) {
                    // A literal run a row, the first row's 64 bytes longer in the damaged strip.
                    std::vector<uint8_t> raw;
                    for (uint32_t y = strip * perStrip; y < std::min(h, (strip + 1) * perStrip); ++y) {
                        const uint32_t length = rowBytes + (strip == damaged && y == strip * perStrip ? 64 : 0);
                        raw.push_back(uint8_t(length - 1));
                        raw.insert(raw.end(), length, uint8_t(10 + y));
                    }
                    ASSERT_EQ(TIFFWriteRawStrip(out, strip, raw.data(), tmsize_t(raw.size())), tmsize_t(raw.size()));
                }
                TIFFClose(out);
            }
            QString errors;
            TIFF* tif = openForRows(path, &errors);
            ASSERT_NE(tif, nullptr);
            TiffRows rows;
            ASSERT_EQ(rows.begin(tif, &errors).toStdString(), std::string());
            std::vector<uint8_t> row(size_t(rows.rowBytes()));
            uint32_t read = 0;
            while (read <= h && rows.next(row.data())) {
                if (l.format == SAMPLEFORMAT_UINT && l.photometric == PHOTOMETRIC_RGB) {
                    EXPECT_EQ(row[size_t(rows.rowBytes()) - 1], 10 + read) << "row " << read;
                }
                ++read;
            }
            EXPECT_EQ(read, std::min(h, damaged * perStrip));
            EXPECT_FALSE(rows.next(row.data())) << "a row after the end";
            EXPECT_EQ(errors.contains(QLatin1String("overrun")), damaged < 3) << errors.toStdString();
            rows.end();
            TIFFClose(tif);
        }
}

// Layouts read as RGBA come in the file's own row order, whatever orientation the file states:
// the rows are the same as those of the file without the tag.
TEST(TiffRowsRead, RowsReadAsRgbaKeepTheFilesOwnOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int w = 5, h = 7; // strips of 3, 3 and 1 rows
    tifflayouts::Layout cmyk{"CMYK", COMPRESSION_LZW, 8, false, false, false, PHOTOMETRIC_SEPARATED, 4, 3};
    auto rowsOf = [&](const QString& name, uint16_t orientation) {
        std::vector<std::vector<uint8_t>> out;
        const QString path = dir.filePath(name);
        if (!tifflayouts::write(QFile::encodeName(path).toStdString(), cmyk, w, h))
            return out;
        if (orientation != 0) {
            TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r+");
            if (!t)
                return out;
            TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
            TIFFRewriteDirectory(t);
            TIFFClose(t);
        }
        QString errors;
        TIFF* tif = openForRows(path, &errors);
        if (!tif)
            return out;
        uint16_t stated = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &stated);
        EXPECT_EQ(stated, orientation ? orientation : uint16_t(ORIENTATION_TOPLEFT)) << name.toStdString();
        TiffRows rows;
        EXPECT_EQ(rows.begin(tif, &errors).toStdString(), std::string());
        std::vector<uint8_t> row(size_t(rows.rowBytes()));
        while (out.size() <= size_t(h) && rows.next(row.data()))
            out.push_back(row);
        rows.end();
        TIFFClose(tif);
        return out;
    };
    const std::vector<std::vector<uint8_t>> plain = rowsOf(QStringLiteral("plain.tif"), 0);
    ASSERT_EQ(plain.size(), size_t(h));
    // Row y's first pixel: C = 255 - (20 + 0), M = 255 - (30 + 4y), so R = 20 and G = 30 + 4y.
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(plain[size_t(y)][1], 30 + 4 * y) << y;
    for (const uint16_t orientation : {uint16_t(ORIENTATION_BOTLEFT), uint16_t(ORIENTATION_TOPRIGHT), uint16_t(ORIENTATION_BOTRIGHT)}) {
        SCOPED_TRACE(orientation);
        EXPECT_EQ(rowsOf(QStringLiteral("turned%1.tif").arg(QString::number(orientation)), orientation), plain);
    }
}

} // namespace
