// lmv-develop: develops a raw file through its image master, a version and the main pipe into a
// 16-bit RGB TIFF, written to a temporary file beside the target and renamed when complete.
//   lmv-develop generate <file.dng>            writes a DNG of a gradient for trying it out
//   lmv-develop <raw file> <out.tif> [mip [step]]   develops at a mip level (default 0) up to a
//                                                   step of the main pipe (default the last)
// Exit status 0 on success, 1 on a usage error, 2 when the file cannot be developed.
#include "lmv/FileSizeSignal.h"
#include "../../rawlib/testsupport/DngFixture.h"

#include "AssetManager.h"
#include "BImage.h"
#include "CameraReaderFactory.h"
#include "DbManager.h"
#include "ExifList.h"
#include "ImageMasterAsset.h"
#include "MemoryManager.h"
#include "OptionList.h"
#include "Pipe.h"
#include "PipeFilter.h"
#include "PathAsset.h"
#include "ResourceManager.h"
#include "Settings.h"
#include "StackTile.h"
#include "TileStack.h"
#include "VersionAllocator.h"
#include "VersionAsset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QUuid>

#include <tiffio.h>

#include <cstdio>
#include <vector>

namespace {

int generate(const QString& path)
{
    DngFixture::Options o;
    o.width = 640;
    o.height = 480;
    o.cropX = o.cropY = 0;
    o.cropWidth = 640;
    o.cropHeight = 480;
    o.photo = QImage(o.width, o.height, QImage::Format_RGB888);
    for (int y = 0; y < o.height; ++y)
        for (int x = 0; x < o.width; ++x)
            o.photo.setPixel(x, y, qRgb(x * 255 / o.width, y * 255 / o.height, 255 - (x + y) * 255 / (o.width + o.height)));
    o.model = QStringLiteral("M (Typ 240)"); // a model the built-in DNG table knows
    DngFixture::Result r;
    return DngFixture::write(path, o, r) ? 0 : 2;
}

int fail(const char* message)
{
    std::fprintf(stderr, "lmv-develop: %s\n", message);
    return 2;
}

bool writeTiff(const QString& path, int w, int h, const std::vector<uint16_t>& rgb)
{
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16u);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y)
        ok = TIFFWriteScanline(t, const_cast<uint16_t*>(rgb.data() + size_t(y) * size_t(w) * 3), uint32_t(y), 0) == 1;
    TIFFClose(t);
    return ok;
}

int develop(const QString& file, const QString& target, int mip, const QString& stepName)
{
    int step = -1;
    if (!stepName.isEmpty()) {
        PipeFilter* f = Pipe::instance()->filter(stepName);
        if (!f)
            return fail("no step of that name in the main pipe");
        step = f->step();
    }
    const QFileInfo info(file);
    if (!info.isFile())
        return fail("the raw file does not exist");
    QTemporaryDir catalogueDir;
    const DbIndex db = DbManager::instance()->open(BString("develop"), BString("develop"), QUuid::createUuid(),
                                                   BString(catalogueDir.path()), true, false, true);
    if (db == 0)
        return fail("the working catalogue could not be opened");
    DbManager::instance()->mount(db);
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    AssetPtr<PathAsset> folder(AssetRef(paths->findAsset(BString(info.absolutePath()), db)));
    if (folder.isNull())
        return fail("the folder could not be opened");
    AutoUser users;
    folder->waitBlock(users);
    AssetPtr<ImageMasterAsset> master(AssetManager::instance()->getAsset(BString(info.fileName()), "Master", folder->dbId()));
    if (master.isNull() || master->runInline() != 0)
        return fail("the file could not be opened as an image master");
    const DbID id = master->createVersion(DbID(db, 1), DbID(db, 2));
    QMultiMap<int, NewSettingsItem> rows;
    Settings settings(true);
    settings.toSettingsItems(rows, id, true, nullptr);
    AssetManager::instance()->newSettingsTable.addOrUpdate(rows, db, false, false);
    AssetPtr<VersionAsset> version(AssetRef(VersionAllocator::instance()->findAsset(id)));
    if (version.isNull())
        return fail("no version of the image");
    AssetPtr<TileStack> stack = version->tileStack(mip, true);
    const QSize size = step < 0 ? stack->size() : stack->sizeAt(step), ts = stack->tileSize();
    if (size.isEmpty())
        return fail("the image has no size (an unsupported camera?)");
    std::vector<uint16_t> rgb(size_t(size.width()) * size_t(size.height()) * 3);
    for (int row = 0; row * ts.height() < size.height(); ++row)
        for (int c = 0; c * ts.width() < size.width(); ++c) {
            AssetPtr<StackTile> t = stack->tileAt(c, row, step);
            if (t.isNull() || t->waitBlock(users) != 0)
                return fail("a tile could not be rendered");
            const BImage* img = t->image();
            if (!img || img->numChannels < 3 || img->bytesPerChannel != 2)
                return fail("the pipe gave no 16-bit RGB tile");
            const QSize a = t->activeSize();
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    for (int p = 0; p < 3; ++p)
                        rgb[(size_t(t->y() + y) * size_t(size.width()) + size_t(t->x() + x)) * 3 + p] =
                            reinterpret_cast<const uint16_t*>(img->row8(y) + ptrdiff_t(p) * img->planeBytes)[x];
        }
    // Never a half-written target: a temporary file beside it, renamed when complete.
    const QString temp = target + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!writeTiff(temp, size.width(), size.height(), rgb)) {
        QFile::remove(temp);
        return fail("the TIFF could not be written");
    }
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temp);
        return fail("the TIFF could not be put in place");
    }
    std::printf("%s: %dx%d at mip %d\n", QFile::encodeName(target).constData(), size.width(), size.height(), mip);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    lmv::ignoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("generate"))
        return generate(args[1]);
    bool ok = true;
    const int mip = args.size() >= 3 ? args[2].toInt(&ok) : 0;
    if (args.size() < 2 || args.size() > 4 || !ok || mip < 0 || mip >= VersionAsset::kMips) {
        std::fprintf(stderr, "usage: lmv-develop generate <file.dng> | <raw file> <out.tif> [mip 0..4 [step]]\n");
        return 1;
    }
    qputenv("CORES", "2");
    new ResourceManager(0, 2);
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    CameraReaderFactory::initialize();
    MemoryManager::instance();
    const int code = develop(args[0], args[1], mip, args.value(3));
    DbManager::instance()->unlockAllCatalogs();
    return code;
}
