/*
 * Sets up a catalogue with a photo folder, turns TIFF files in it into versions, and reads
 * rendered stacks back as plain sample arrays. A test writes a file with writeTiff under
 * folderPath, passes its name to versionOf, builds a stack on the version and compares the Planes
 * that render returns. The file has to exist before versionOf, which runs the master at once. The
 * fixture keeps those masters until TearDown, which waits for their work to end before the base
 * class is torn down.
 */
#pragma once
// 16-bit RGB TIFF files in a folder of a fresh test catalogue, imported as masters read by the
// TIFF source, each with one version whose stored settings the test gives; and the pixels of a
// stack's last step. The real region classes are made from the stored rows (the settings tests'
// support, which stands in for them, is not included).
#include "Asset/AssetManager.h"
#include "Utilities/Image/BImage.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Settings/Settings.h"
#include "Pipe/StackTile.h"
#include "Tasks/TMMangler.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include "../../Asset/tests/TestAssets.h"
#include "../../Catalogue/tests/CatalogueFixture.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace catalogueTiff {

// Three planes of 16-bit samples.
struct Planes {
    // Samples lie plane after plane, row after row: with w = 4 and h = 3, at(1, 2, 1) is element
    // (1 * 3 + 2) * 4 + 1 = 21.
    int w = 0, h = 0;
    std::vector<uint16_t> v;
    uint16_t& at(int x, int y, int c) { return v[(size_t(c) * h + y) * w + x]; }
    uint16_t at(int x, int y, int c) const { return v[(size_t(c) * h + y) * w + x]; }
    // The sizes are compared too, so a 2 x 3 and a 3 x 2 image holding the same samples differ.
    bool operator==(const Planes& o) const { return w == o.w && h == o.h && v == o.v; }
};

// Interleaved RGB rows, 16 rows to a strip.
inline bool writeTiff(const QString& path, const Planes& p)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(p.w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(p.h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    // One row is reused for the whole file; it gathers the three planes into the R, G, B order
    // that the contiguous layout set above requires.
    std::vector<uint16_t> row(size_t(p.w) * 3);
    bool ok = true;
    for (int y = 0; y < p.h && ok; ++y) {
        for (int x = 0; x < p.w; ++x)
            for (int c = 0; c < 3; ++c)
                row[size_t(x) * 3 + c] = p.at(x, y, c);
        // libtiff returns 1 for a written row. The first failure ends the loop, and the file is
        // still closed below.
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

class Fixture : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        // Created when none exists yet, so later tests in the same program share the first one.
        if (!globals)
            globals = new Globals;
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        // The cast gives null if the allocator is absent or of another type; the assertion then
        // leaves SetUp before the pointer is used.
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
        // TileSize is global, so a test may change it freely and TearDown puts these values back
        // for the next test.
        savedW = TileSize::s_width;
        savedH = TileSize::s_height;
    }

    void TearDown() override
    {
        // Polls the master, its EXIF asset and its camera reader asset until none is active,
        // before the references are dropped and the catalogue goes away under them. A null asset
        // counts as finished.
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

    // A version of the file `name` in the folder, with the settings stored as its rows.
    AssetPtr<VersionAsset> versionOf(const QString& name, QSize size, Settings& settings)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        // EXPECT is used because a fatal googletest assertion can't stand in a function that
        // returns a value; a failure is recorded and the code goes on.
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        row.camera = BString("GenericTiff");
        row.fileWidth = size.width();
        row.fileHeight = size.height();
        // The changed row goes to the table first; the master is then let go, fetched again and
        // run again, so that the version is created from one that ran after the change.
        assets->masterTable.updateItem(row);
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        // Keeps the second master, the one the version belongs to, and puts it among those
        // TearDown waits for.
        masters.append(m);
        const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
        // The settings are stored under the new version's id before the version asset is looked
        // up, so its rows are already in the table by then.
        QMultiMap<int, NewSettingsItem> rows;
        settings.toSettingsItems(rows, id, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
    }

    AssetPtr<VersionAsset> versionOf(const QString& name, QSize size)
    {
        Settings settings(true);
        return versionOf(name, size, settings);
    }

    // Renders the stacks' last steps, every tile asked before any is waited on; 1018 (a tile the
    // source's ring passed by) asks again.
    static bool renderTogether(const QList<AssetPtr<TileStack>>& stacks, QList<Planes>& out)
    {
        QList<QList<AssetPtr<StackTile>>> tiles;
        for (const AssetPtr<TileStack>& s : stacks) {
            AutoUser users;
            if (s.isNull() || s->waitBlock(users) != 0)
                return false;
            tiles.append(s->tilesIn(QRect(QPoint(0, 0), s->size()), -1));
        }
        // Interleaved, so the stacks' tiles are in flight together.
        for (int i = 0;; ++i) {
            // Lists may differ in length: with three tiles in A and one in B the order is A0, B0,
            // A1, A2, and the round that finds no tile ends the loop.
            bool any = false;
            for (const QList<AssetPtr<StackTile>>& list : tiles)
                if (i < list.size()) {
                    list[i]->validate();
                    any = true;
                }
            if (!any)
                break;
        }
        // Cleared this late, so a stack that fails above leaves the caller's list as it was; a
        // tile that fails below leaves the images finished so far.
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
                // Starting at 1018 gets the loop going; any other result ends it, and after 20
                // waits a lasting 1018 counts as an error.
                int e = 1018;
                for (int i = 0; i < 20 && e == 1018; ++i)
                    e = t->waitBlock(user);
                EXPECT_EQ(e, 0);
                BImage* img = t->image();
                if (e != 0 || !img || img->bytesPerChannel != 2)
                    return false;
                // Copies the active area alone, placed by the tile's position in the whole image.
                // The plane offset is in bytes, so it is added to the byte pointer before the cast
                // to 16-bit samples.
                const QSize a = t->activeSize();
                for (int c = 0; c < 3; ++c)
                    for (int y = 0; y < a.height(); ++y)
                        for (int x = 0; x < a.width(); ++x)
                            p.at(t->x() + x, t->y() + y, c) =
                                reinterpret_cast<const uint16_t*>(img->row8(y) + ptrdiff_t(c) * img->planeBytes)[x];
            }
            out.append(p);
        }
        return true;
    }

    static bool render(const AssetPtr<TileStack>& stack, Planes& out)
    {
        // A local list keeps the caller's image untouched when rendering fails.
        QList<Planes> one;
        if (!renderTogether({stack}, one))
            return false;
        out = one.first();
        return true;
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    QList<AssetPtr<ImageMasterAsset>> masters;
    // googletest runs TearDown even after a fatal failure in SetUp, so these are the sizes it
    // restores if SetUp stopped before saving the real ones.
    int savedW = 256, savedH = 256;
};

} // namespace catalogueTiff
