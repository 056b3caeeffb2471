// Camera modules: the manifest's rules, a data-only module that adds a model to the DNG family
// (a fixture DNG of that model then opens and decodes), a binary module whose factory reads,
// and the failures of loading.
#include "../../../testsupport/DngFixture.h" // first: it has a function named like a Qt macro

#include "Utilities/Image/BufferedPointer.h"
#include "Plugins/CameraFileData.h"
#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Utilities/Image/CancellationSource.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Pipe/ICameraImage.h"
#include "Plugins/PluginManager.h"

#include "../../Globals/tests/XdgSandbox.h"

#include <QDir>
#include <quazip5/quazip.h>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

void describe(CameraFileData& m, const QString& model)
{
    m.setModelNameProperty(model);
    m.setBlackProperty(QStringLiteral("100,512"));
    m.setWhiteProperty(QStringLiteral("100,16000"));
    m.setThresholdProperty(QStringLiteral("100,0"));
    m.setExposureBiasValuesProperty(QStringLiteral("100,0"));
    m.setCameraProfilesProperty(QStringLiteral("100,Kit.icc"));
    m.setQualNameProperty(QStringLiteral("DngReader"));
    m.setExtensionProperty(QStringLiteral(".DNG"));
    m.setExtension1Property(QStringLiteral("NONE"));
}

QString bundle(const QString& parent, const QString& name, CameraFileData& m)
{
    const QString path = parent + QLatin1Char('/') + name;
    QDir().mkpath(path);
    EXPECT_TRUE(m.save(path));
    return path;
}

class CameraModules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        globals = new Globals;
        globals->systemHome = sandboxPath("system");
        globals->userHome = sandboxPath("user");
    }
    void TearDown() override
    {
        delete globals;
        globals = nullptr;
    }
    QTemporaryDir dir;
};

TEST(CameraFileDataRules, ValidationMessagesInOrder)
{
    CameraFileData empty;
    QStringList errors;
    EXPECT_FALSE(empty.isValid(errors));
    ASSERT_EQ(errors.size(), 7);
    EXPECT_EQ(errors.at(0), QStringLiteral("Model name is empty."));
    EXPECT_EQ(errors.at(1), QStringLiteral("Invalid 'black' attribute format."));
    EXPECT_EQ(errors.at(5), QStringLiteral("Invalid 'cameraProfiles' attribute format."));
    EXPECT_TRUE(errors.at(6).startsWith(QStringLiteral("'binaryUid' attribute value must be nonempty")));

    struct Case
    {
        const char* text;
        bool (*check)(const QString&);
        bool valid;
    };
    auto nonNegative = [](const QString& t) {
        bool ok;
        return t.toInt(&ok) >= 0 && ok;
    };
    auto number = [](const QString& t) {
        bool ok;
        t.toDouble(&ok);
        return ok;
    };
    const Case cases[] = {
        {"100,512 800,520", nonNegative, true}, {"  100,512   800,520 ", nonNegative, true},
        {"100,512,0", nonNegative, false},      {"100", nonNegative, false},
        {"100;512", nonNegative, false},        {"-100,512", nonNegative, false},
        {"100,-1", nonNegative, false},         {"100,-0.5", number, true},
        {"", nonNegative, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(empty.isPairListValid(QString::fromLatin1(c.text), c.check), c.valid) << c.text;

    CameraFileData m;
    describe(m, QStringLiteral("KitCam"));
    m.setHasBinaryProperty(false);
    errors.clear();
    EXPECT_TRUE(m.isValid(errors)) << errors.join(QLatin1Char('|')).toStdString();
    m.setCameraProfilesProperty(QStringLiteral("100,Std.ICC"));
    m.setCropLeftProperty(5);
    m.setCropTopProperty(-5);
    m.setGrxProperty(2);
    m.setWhiteRProperty(-0.5f);
    errors.clear();
    EXPECT_FALSE(m.isValid(errors));
    EXPECT_EQ(errors, (QStringList{QStringLiteral("Invalid 'cameraProfiles' attribute format."),
                                   QStringLiteral("Invalid crop values: all 4 attributes must be non-negative or non-positive."),
                                   QStringLiteral("'whiteR' attribute value must be non-negative."),
                                   QStringLiteral("'grx' attribute value must be equal to 0 or 1.")}));
    EXPECT_TRUE(m.currentPlatformSupportError().isEmpty()); // data only
    m.setHasBinaryProperty(true);
    EXPECT_FALSE(m.currentPlatformSupportError().isEmpty());
    EXPECT_EQ(CameraFileData::alreadyBuiltInBinaryUids(), QStringList{QStringLiteral(" ")});
}

TEST(CameraFileDataRules, ManifestRoundTripAndRefusals)
{
    QTemporaryDir dir;
    CameraFileData m;
    describe(m, QStringLiteral("KitCam"));
    m.setAbiVersionProperty(1);
    const QString path = bundle(dir.path(), QStringLiteral("Kit.kvcamera"), m);
    CameraFileData loaded;
    ASSERT_TRUE(loaded.loadBundle(path));
    EXPECT_EQ(loaded.modelName(), QStringLiteral("KitCam"));
    EXPECT_EQ(loaded.abiVersionProperty(), 1);
    EXPECT_EQ(loaded.cropLeft(), -1);
    EXPECT_EQ(loaded.bundlePath, path);

    CameraFileData newer;
    describe(newer, QStringLiteral("Newer"));
    newer.info.dataVersion = 4;
    const QString newerPath = bundle(dir.path(), QStringLiteral("Newer.kvcamera"), newer);
    EXPECT_FALSE(loaded.loadBundle(newerPath));
    EXPECT_EQ(loaded.modelName(), QStringLiteral("KitCam"));
    CameraFileData none;
    EXPECT_FALSE(none.deleteBundle());
}

TEST_F(CameraModules, ADataOnlyModuleAddsAModelToTheDngFamily)
{
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults(); // the file's make and model are read through the tag table
    CameraReaderFactory::initialize();
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
    ASSERT_FALSE(o.photo.isNull());
    o.model = QStringLiteral("KitCam X1");
    o.make = QStringLiteral("Kitmaker");
    DngFixture::Result r;
    const QString dng = dir.path() + QStringLiteral("/kit.dng");
    ASSERT_TRUE(DngFixture::write(dng, o, r));

    const QString cameras = dir.path() + QStringLiteral("/cameras");
    CameraFileData m;
    describe(m, QStringLiteral("KitCam X1"));
    m.setHasBinaryProperty(false);
    m.setMakerProperty(QStringLiteral("Kitmaker"));
    bundle(cameras, QStringLiteral("KitCam.kvcamera"), m);
    CameraFileData clash;
    describe(clash, QStringLiteral("KitCam X1")); // the same model again: refused
    clash.setHasBinaryProperty(false);
    bundle(cameras, QStringLiteral("KitCam2.kvcamera"), clash);

    CameraReaderFactory* family = nullptr;
    for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next())
        if (e->qualName() == QLatin1String("DngReader"))
            family = e;
    ASSERT_NE(family, nullptr);
    // Unknown to the library's own tables until the module is there (the file itself still develops
    // from its own tags through the family's generic row).
    EXPECT_EQ(family->getDescriptor(QStringLiteral("KitCam X1")), nullptr);
    PluginManager manager;
    manager.loadCamerasInFolder(cameras);
    EXPECT_EQ(manager.cameraModuleCount(), 1);

    CameraDescriptor* added = family->getDescriptor(QStringLiteral("KitCam X1"));
    ASSERT_NE(added, nullptr);
    std::unique_ptr<CameraReader> direct(family->factoryForFile(dng, QString(), QStringLiteral("KITCAM X1")));
    EXPECT_TRUE(direct) << "direct";
    std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(dng)));
    ASSERT_TRUE(reader);
    ExifList list;
    CameraImageExifList wrap(&list, false);
    EXPECT_TRUE(reader->readExif(wrap));
    reader->setupFromExif(&wrap);
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    ASSERT_TRUE(reader->extractRawData(*raw));
    CancellationSource never;
    EXPECT_TRUE(reader->decompressRawData(*out, *raw, nullptr, never));
}

TEST_F(CameraModules, ABinaryModuleReadsThroughItsFactoryAndFailuresAreRefused)
{
    CameraReaderFactory::initialize();
    const QString cameras = dir.path() + QStringLiteral("/cameras");
    auto binary = [&](const QString& folder, const QString& model, int abi, const QString& uid, bool withLibrary) {
        CameraFileData m;
        describe(m, model);
        m.setQualNameProperty(QStringLiteral("KitFamily"));
        m.setMakerProperty(QStringLiteral("Kitbinary"));
        m.setAbiVersionProperty(abi);
        m.setBinaryUidProperty(uid);
        const QString path = cameras + QLatin1Char('/') + folder;
        QDir().mkpath(path + QStringLiteral("/lib"));
        const QString library = withLibrary ? QStringLiteral(KIT_CAMERA_MODULE) : QStringLiteral(KIT_TABLE_PLUGIN);
        QFile::copy(library, path + QStringLiteral("/lib/module.so"));
        m.setLinuxLibFileProperty(QStringLiteral("lib/module.so"));
        EXPECT_TRUE(m.save(path));
    };
    binary(QStringLiteral("A.kvcamera"), QStringLiteral("Bin A"), 1, QStringLiteral("uid-a"), true);
    binary(QStringLiteral("B.kvcamera"), QStringLiteral("Bin B"), 0, QStringLiteral("uid-b"), true); // ABI 0
    binary(QStringLiteral("C.kvcamera"), QStringLiteral("Bin C"), 1, QStringLiteral("uid-c"), false); // no get_factory
    binary(QStringLiteral("D.kvcamera"), QStringLiteral("Bin D"), 7, QStringLiteral(" "), false); // built in: data only

    PluginManager manager;
    manager.loadCamerasInFolder(cameras);
    EXPECT_EQ(manager.cameraModuleCount(), 2); // A and D

    CameraReaderFactory* family = nullptr;
    for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next())
        if (e->qualName() == QLatin1String("KitFamily"))
            family = e;
    ASSERT_NE(family, nullptr);
    CameraDescriptor* a = family->getDescriptor(QStringLiteral("Bin A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(family->getDescriptor(QStringLiteral("Bin B")), nullptr);
    CameraDescriptor* d = family->getDescriptor(QStringLiteral("Bin D"));
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->hasBinary());

    QLibrary code(cameras + QStringLiteral("/A.kvcamera/lib/module.so"));
    auto created = reinterpret_cast<int (*)()>(code.resolve("kitCameraCreated"));
    ASSERT_NE(created, nullptr);
    const int before = created();
    EXPECT_EQ(a->createPlugin(nullptr, QStringLiteral("KITBINARY"), QString()), nullptr);
    std::unique_ptr<CameraDescriptor> copy(a->clone()); // clones share the factory
    copy->createPlugin(nullptr, QString(), QString());
    EXPECT_EQ(created() - before, 2);
}

} // namespace

namespace {
TEST(CameraFileDataRules, PackingAFolderTakesItsFilesOnly)
{
    QTemporaryDir dir;
    QDir folder(dir.path() + QStringLiteral("/module"));
    QDir().mkpath(folder.filePath(QStringLiteral("sub")));
    for (const char* name : {"a.txt", "b.txt", "sub/c.txt"}) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
    }
    CameraFileData m;
    const QString archive = dir.path() + QStringLiteral("/m.zip");
    ASSERT_TRUE(m.createBundle(folder, archive));
    QuaZip zip(archive);
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    QStringList names = zip.getFileNameList();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
}
} // namespace

// Settings and installation folders live in a sandbox of the program's own.
LMV_XDG_SANDBOX_MAIN
