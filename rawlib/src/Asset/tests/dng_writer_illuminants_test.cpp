// The DNG writer's calibration illuminants: the one the source holds is written, and an
// illuminant the source does not hold is not written at all (no tag with 0 in it).
#include "../../../testsupport/DngFixture.h"
#include "Asset/AssetManager.h"
#include "Utilities/Image/BufferedPointer.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Utilities/Image/CancellationSource.h"
#include "Asset/DNGWriter.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Asset/UnCompressedRawDataAsset.h"
#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"
#include "TestAssets.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <libraw/libraw.h>
#include <tiffio.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Generates a DNG that declares one calibration illuminant, passes it through the DNG writer and
// checks with libtiff which illuminant tags the output carries. SetUp needs the catalogue, the
// allocators and the camera factories in place before it can register the test model and look up
// the photos folder as an asset. The test then runs fixture(), masterOf() and write() in that
// order, because the master is found by the file name that fixture() has just put in that folder.
// Sources lie in the photos subfolder and outputs in its parent, so both can be called one.dng.
const QString kModel = QStringLiteral("Test Camera");

class DngIlluminantsTest : public Catalogue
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
        addTestModel();
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        ASSERT_FALSE(folder.isNull());
        AutoUser user;
        // Looking up the folder only yields the asset; waitBlock() lets its run finish, and
        // valid() is meaningful after that.
        folder->waitBlock(user);
        ASSERT_TRUE(folder->valid());
    }

    // A model of our own in the DNG family, as a camera module would add it.
    static void addTestModel()
    {
        // The factory list is static and outlives a single test while SetUp runs before each one,
        // so this flag keeps the model from being added again.
        static bool added = false;
        if (added)
            return;
        added = true;
        for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next()) {
            if (e->qualName() != QStringLiteral("DngReader"))
                continue;
            CameraDescriptor* d = e->getAnyCameraDescriptor();
            ASSERT_NE(d, nullptr);
            d->setModelName(kModel);
            // When add() returns false the descriptor is still ours and has to be deleted here;
            // otherwise the factory holds it and it must not be touched.
            if (!e->add(d))
                delete d;
        }
    }

    static DngFixture::Options options()
    {
        DngFixture::Options o;
        // Static, so the PNG is decoded on the first call only; later calls share the same pixels
        // through QImage's implicit sharing.
        static const QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
        o.photo = photo;
        o.model = kModel;
        return o;
    }

    AssetPtr<ImageMasterAsset> masterOf(const QString& name)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        return m;
    }

    QString fixture(const QString& name, const DngFixture::Options& o)
    {
        DngFixture::Result r;
        const QString path = folderPath + QLatin1Char('/') + name;
        EXPECT_TRUE(DngFixture::write(path, o, r));
        return path;
    }

    int write(const AssetPtr<ImageMasterAsset>& m, const QString& target, QString* written = nullptr)
    {
        AssetPtr<DNGWriter> writer(new DNGWriter(m, BString(target)));
        AutoUser user;
        const int code = writer->waitBlock(user);
        if (written)
            *written = writer->writtenName();
        return code;
    }

    QString outDir() const { return dir.path(); }

    QString folderPath;
    AssetPtr<PathAsset> folder;
};

TEST_F(DngIlluminantsTest, OnlyTheHeldIlluminantIsWritten)
{
    DngFixture::Options o = options();
    o.illuminant = 17; // standard light A
    fixture(QStringLiteral("one.dng"), o);
    AssetPtr<ImageMasterAsset> m = masterOf(QStringLiteral("one.dng"));
    const QString target = outDir() + QStringLiteral("/one.dng");
    ASSERT_EQ(write(m, target), 0);

    TIFF* tif = TIFFOpen(QFile::encodeName(target).constData(), "r");
    ASSERT_NE(tif, nullptr);
    // TIFFGetField returns 1 when the tag is present and 0 when it is absent, leaving the variable
    // alone. The return value is therefore what tells a missing second illuminant from one stored
    // as 0; the value of second would be 0 in both cases.
    uint16_t first = 0, second = 0;
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, &first), 1);
    EXPECT_EQ(first, 17);
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_CALIBRATIONILLUMINANT2, &second), 0) << "written as " << second;
    TIFFClose(tif);
}

} // namespace
