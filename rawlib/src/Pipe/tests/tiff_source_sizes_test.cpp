// A TIFF catalogue version whose full-size and half-size main stacks render at the same time:
// the half size reads the full size's source tiles while the full size renders them, and every
// tile of both must come out as it does when the sizes render one after the other.
#include "AssetManager.h"
#include "CameraReaderAsset.h"
#include "ExifAsset.h"
#include "BImage.h"
#include "CameraReaderFactory.h"
#include "ExifList.h"
#include "Globals.h"
#include "ICCManager.h"
#include "ImageMasterAsset.h"
#include "MemoryManager.h"
#include "PathAsset.h"
#include "Settings.h"
#include "StackTile.h"
#include "TileSize.h"
#include "TileStack.h"
#include "VersionAllocator.h"
#include "VersionAsset.h"

#include "../../Asset/tests/TestAssets.h"
#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"

#include <QFile>
#include <QThread>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The last step's pixels of a stack, three planes of 16-bit samples.
struct Planes {
    int w = 0, h = 0;
    std::vector<uint16_t> v;
    bool operator==(const Planes& o) const { return w == o.w && h == o.h && v == o.v; }
};

bool writeTiff(const QString& path, int w, int h)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    std::vector<uint16_t> row(size_t(w) * 3);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
        // Smooth and distinct everywhere, so a tile out of place or unwritten shows.
        for (int x = 0; x < w; ++x) {
            row[size_t(x) * 3] = uint16_t(8000 + x * 90 + y * 7);
            row[size_t(x) * 3 + 1] = uint16_t(9000 + y * 95 + x * 5);
            row[size_t(x) * 3 + 2] = uint16_t(20000 + ((x * y) % 4000) * 5);
        }
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

class TiffSourceSizes : public Catalogue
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

    AssetPtr<VersionAsset> versionOf(const QString& name, QSize size)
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
        settings.toSettingsItems(rows, id, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
    }

    // Renders the stacks' last steps, all tiles asked before any is waited on; 1018 (a tile the
    // source's ring passed by) asks again.
    static bool renderTogether(const QList<AssetPtr<TileStack>>& stacks, QList<Planes>& out)
    {
        QList<QList<AssetPtr<StackTile>>> tiles;
        for (const AssetPtr<TileStack>& s : stacks) {
            AutoUser users;
            if (s->waitBlock(users) != 0)
                return false;
            tiles.append(s->tilesIn(QRect(QPoint(0, 0), s->size()), -1));
        }
        // Interleaved, so the sizes' tiles are in flight together.
        for (int i = 0;; ++i) {
            bool any = false;
            for (const QList<AssetPtr<StackTile>>& list : tiles)
                if (i < list.size()) {
                    list[i]->validate();
                    any = true;
                }
            if (!any)
                break;
        }
        out.clear();
        for (int k = 0; k < stacks.size(); ++k) {
            Planes p;
            const QSize size = stacks[k]->size();
            p.w = size.width();
            p.h = size.height();
            p.v.assign(size_t(p.w) * p.h * 3, 0);
            for (const AssetPtr<StackTile>& t : tiles[k]) {
                // Used while it is read, or the allocator may purge it first.
                AutoUser user;
                int e = 1018;
                for (int i = 0; i < 20 && e == 1018; ++i)
                    e = t->waitBlock(user);
                EXPECT_EQ(e, 0);
                BImage* img = t->image();
                if (e != 0 || !img || img->bytesPerChannel != 2)
                    return false;
                const QSize a = t->activeSize();
                for (int c = 0; c < 3; ++c)
                    for (int y = 0; y < a.height(); ++y)
                        for (int x = 0; x < a.width(); ++x)
                            p.v[(size_t(c) * p.h + t->y() + y) * p.w + t->x() + x] =
                                reinterpret_cast<const uint16_t*>(img->row8(y) + ptrdiff_t(c) * img->planeBytes)[x];
            }
            out.append(p);
        }
        return true;
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    QList<AssetPtr<ImageMasterAsset>> masters;
    int savedW = 256, savedH = 256;
};

TEST_F(TiffSourceSizes, BothSizesAtOnceEqualOneAfterTheOther)
{
        // Small tiles, so the two versions' tiles outnumber the tile allocator's limit and the
    // allocator purges the least used ones while the sizes render.
    TileSize::s_width = TileSize::s_height = 32;
    const QSize size(320, 256);
    ASSERT_TRUE(writeTiff(folderPath + QStringLiteral("/reference.tif"), size.width(), size.height()));
    ASSERT_TRUE(writeTiff(folderPath + QStringLiteral("/together.tif"), size.width(), size.height()));

    const AssetPtr<VersionAsset> one = versionOf(QStringLiteral("reference.tif"), size);
    ASSERT_FALSE(one.isNull());
    QList<Planes> reference, single;
    for (int mip : {0, 1}) {
        ASSERT_TRUE(renderTogether({one->tileStack(mip, true)}, single));
        reference.append(single.first());
    }
    ASSERT_EQ(reference[0].w, size.width());
    ASSERT_EQ(reference[1].w, size.width() / 2);

    const AssetPtr<VersionAsset> version = versionOf(QStringLiteral("together.tif"), size);
    ASSERT_FALSE(version.isNull());
    const AssetPtr<TileStack> full = version->tileStack(0, true), half = version->tileStack(1, true);
    ASSERT_FALSE(full.isNull());
    ASSERT_FALSE(half.isNull());
    for (int round = 0; round < 30; ++round) {
        // A settings change renders every step of both again, the source's ring from the top.
        if (round > 0) {
            full->versionSettingsChanged(0);
            half->versionSettingsChanged(0);
        }
        QList<Planes> both;
        ASSERT_TRUE(renderTogether(round % 2 ? QList<AssetPtr<TileStack>>{half, full}
                                             : QList<AssetPtr<TileStack>>{full, half},
                                   both))
            << "round " << round;
        ASSERT_TRUE(both[round % 2 ? 1 : 0] == reference[0]) << "full size differs in round " << round;
        ASSERT_TRUE(both[round % 2 ? 0 : 1] == reference[1]) << "half size differs in round " << round;
    }
}

} // namespace
