#pragma once
// A fresh test catalogue with a folder of photos whose versions develop through the raw steps:
// the generated DNGs' camera is known to the DNG family, a version's raw noise step is off (the
// tests compare the steps' tiles with the decoded samples), and the tiles of one step render in
// grid order.
#include "../../../testsupport/DngFixture.h"
#include "../../../testsupport/DngTestCamera.h"

#include "Asset/AssetManager.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Asset/UnCompressedRawDataAsset.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifList.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Settings/ProcessingSettings.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"
#include "../../Asset/tests/TestAssets.h"

#include <QDir>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace rawdevelopment {

// The decoded samples of a raw, row after row of the whole raw.
inline std::vector<uint16_t> samplesOf(UnCompressedRawDataAsset& u)
{
    std::vector<uint16_t> v(size_t(u.samples.size()));
    TBufferedPointer<unsigned short> cursor(u.samples);
    cursor.seek(0);
    cursor.copyTo(v.data(), (unsigned long)v.size());
    return v;
}

inline int stepOf(const char* name) { return Pipe::instance()->filter(QString::fromLatin1(name))->step(); }

class Fixture : public Catalogue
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
        ASSERT_TRUE(dngtestcamera::registerOnce());
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
    }

    // A master whose reader failed runs again on its own; the catalogue must outlive that run.
    void TearDown() override
    {
        if (!master.isNull())
            for (Asset* a : {static_cast<Asset*>(master.get()), static_cast<Asset*>(master->exifAsset().get()),
                             static_cast<Asset*>(master->cameraReaderAsset().get()),
                             static_cast<Asset*>(master->unCompressedRawDataAsset().get())})
                while (a && a->isActive())
                    QThread::msleep(1);
        Catalogue::TearDown();
    }

    AssetPtr<VersionAsset> versionOf(const QString& name, const char* camera, QSize size)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        row.camera = BString(camera);
        row.fileWidth = size.width();
        row.fileHeight = size.height();
        assets->masterTable.updateItem(row);
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        master = m;
        const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        settings.layerByID(0)->options->setBool(OptionId::kRnEnabled, 0, false, false);
        settings.toSettingsItems(rows, id, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
    }

    // Writes a DNG of `o` into the folder (of the test photo unless `o` has its own); its name.
    QString writeDng(const QString& name, DngFixture::Options o, DngFixture::Result& r)
    {
        static const QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
        if (o.photo.isNull())
            o.photo = photo;
        const QString path = folderPath + QLatin1Char('/') + name;
        EXPECT_TRUE(DngFixture::write(path, o, r));
        return name;
    }

    // Renders every tile of `step` and waits for it; the errors, and the tiles in grid order.
    static std::vector<int> render(const AssetPtr<TileStack>& s, int step, QList<AssetPtr<StackTile>>& tiles)
    {
        const QSize size = s->sizeAt(step), ts = s->tileSize();
        for (int row = 0; row * ts.height() < size.height(); ++row)
            for (int c = 0; c * ts.width() < size.width(); ++c)
                tiles.append(s->tileAt(c, row, step));
        std::vector<int> errors;
        AutoUser users;
        for (const AssetPtr<StackTile>& t : tiles)
            errors.push_back(t.isNull() ? -1 : t->waitBlock(users));
        return errors;
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    AssetPtr<ImageMasterAsset> master;
};

} // namespace rawdevelopment
