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
#include "../../cameras/tests/RawToDecode.h"

#include <QBuffer>
#include <QDir>
#include <quazip5/quazip.h>
#include <QFile>
#include <QLibrary>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fills in what the validation rules ask of every record: a model name and the lists written as
// "ISO,value" pairs. It sets neither the binary flag nor the binary uid, and a record without a
// uid fails validation while it counts as having a binary part. Tests that need a valid record
// therefore call setHasBinaryProperty(false) after it.
void describe(CameraFileData& m, const QString& model)
{
    m.setModelNameProperty(model);
    m.setBlackProperty(QStringLiteral("100,512"));
    m.setWhiteProperty(QStringLiteral("100,16000"));
    m.setThresholdProperty(QStringLiteral("100,0"));
    m.setExposureBiasValuesProperty(QStringLiteral("100,0"));
    m.setCameraProfilesProperty(QStringLiteral("100,Kit.icc"));
    // The family a described module joins; the data-only test looks up the reader factory by this
    // same name. The binary test overrides it with a family of its own.
    m.setQualNameProperty(QStringLiteral("DngReader"));
    m.setExtensionProperty(QStringLiteral(".DNG"));
    m.setExtension1Property(QStringLiteral("NONE"));
}

// Saves the record as a module folder and returns its path. mkpath also creates missing parents,
// so callers may pass a "cameras" folder that does not exist yet. A failed save marks the test as
// failed but the path is still returned.
QString bundle(const QString& parent, const QString& name, CameraFileData& m)
{
    const QString path = parent + QLatin1Char('/') + name;
    QDir().mkpath(path);
    EXPECT_TRUE(m.save(path));
    return path;
}

// Gives each test a new Globals whose two home folders lie in the sandbox, so that loading modules
// does not touch the real settings. The temporary folder is a member and outlives TearDown; it is
// removed when the fixture is destroyed.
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
        // Globals is reached through a plain global pointer; clearing it keeps the next test from
        // seeing the deleted object.
        globals = nullptr;
    }
    QTemporaryDir dir;
};

// Pins both the texts and the order of the messages. An empty record yields seven: the model name
// first, then the five pair lists from black (1) to cameraProfiles (5), and the binary uid last
// (6).
TEST(CameraFileDataRules, ValidationMessagesInOrder)
{
    CameraFileData empty;
    QStringList errors;
    EXPECT_FALSE(empty.isValid(errors));
    // Fatal on purpose: the at() calls below need all seven entries.
    ASSERT_EQ(errors.size(), 7);
    EXPECT_EQ(errors.at(0), QStringLiteral("Model name is empty."));
    EXPECT_EQ(errors.at(1), QStringLiteral("Invalid 'black' attribute format."));
    EXPECT_EQ(errors.at(5), QStringLiteral("Invalid 'cameraProfiles' attribute format."));
    EXPECT_TRUE(errors.at(6).startsWith(QStringLiteral("'binaryUid' attribute value must be nonempty")));

    // One pair list, the check applied to the value after the comma, and the expected verdict.
    struct Case
    {
        const char* text;
        bool (*check)(const QString&);
        bool valid;
    };
    const auto nonNegative = &CameraFileData::validateNonNegativeInt;
    const auto number = &CameraFileData::validateDouble;
    const auto icc = &CameraFileData::validateICC;
    // Pairs are separated by blanks, and extra blanks around them do no harm. A pair has exactly
    // two parts: "100" and "100,512,0" both fail. The value check decides the rest: "100,-0.5"
    // passes as a double, while "100,1.5" and "100,-1" fail as non-negative integers. The profile
    // suffix is case-sensitive and must end the name, so "Std.ICC" and "Std.icc.bak" fail. A list
    // without a single pair is invalid, whether empty or blank.
    const Case cases[] = {
        {"100,512 800,520", nonNegative, true}, {"  100,512   800,520 ", nonNegative, true},
        {"100,512,0", nonNegative, false},      {"100", nonNegative, false},
        {"100;512", nonNegative, false},        {"-100,512", nonNegative, false},
        {"100,-1", nonNegative, false},         {"100,0", nonNegative, true},
        {"100,12a", nonNegative, false},        {"100,1.5", nonNegative, false},
        {"100,-0.5", number, true},             {"100,abc", number, false},
        {"100,", number, false},                {"100,Std.icc", icc, true},
        {"100,Std.ICC", icc, false},            {"100,Std.icc.bak", icc, false},
        {"", nonNegative, false},               {"   ", number, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(empty.isPairListValid(QString::fromLatin1(c.text), c.check), c.valid) << c.text;

    CameraFileData m;
    describe(m, QStringLiteral("KitCam"));
    // Without a binary part the uid is not required, which leaves the described record with
    // nothing to complain about.
    m.setHasBinaryProperty(false);
    errors.clear();
    EXPECT_TRUE(m.isValid(errors)) << errors.join(QLatin1Char('|')).toStdString();
    // Spoils four independent rules at once. The messages come in the order of the checks, not of
    // these calls: profiles, crop, whiteR, grx. The crop values 5 and -5 disagree in sign whatever
    // right and bottom hold.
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
    // Platform support is judged apart from validity: the record still has its four faults here,
    // yet no platform error is reported. Only the binary flag changes before the next check, and
    // that alone brings an error.
    EXPECT_TRUE(m.currentPlatformSupportError().isEmpty()); // data only
    m.setHasBinaryProperty(true);
    EXPECT_FALSE(m.currentPlatformSupportError().isEmpty());
    // A uid of one blank marks a module whose code is already built in. The binary module test
    // relies on this for its module D.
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
    // The crop was not set before saving, so this is the default of -1 carried through the file.
    EXPECT_EQ(loaded.cropLeft(), -1);
    EXPECT_EQ(loaded.bundlePath, path);

    CameraFileData newer;
    describe(newer, QStringLiteral("Newer"));
    // Saving accepts data version 4, but loading refuses it. The refusal must leave the target
    // record as it was, so it still describes KitCam afterwards.
    newer.info.dataVersion = 4;
    const QString newerPath = bundle(dir.path(), QStringLiteral("Newer.kvcamera"), newer);
    EXPECT_FALSE(loaded.loadBundle(newerPath));
    EXPECT_EQ(loaded.modelName(), QStringLiteral("KitCam"));
    // This record was neither loaded nor saved, so it has no folder to delete and the call reports
    // failure.
    CameraFileData none;
    EXPECT_FALSE(none.deleteBundle());
    // A loaded bundle deletes its folder and says so.
    EXPECT_TRUE(loaded.deleteBundle());
    // The last load attempted was the refused one. That the first folder goes and the other stays
    // shows that a refused load does not redirect the record to the new path.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(newerPath));
}

// The four crop values lie on one side of zero: all at least 0 (zeros among positives too) or
// all at most 0.
TEST(CameraFileDataRules, CropValuesLieOnOneSideOfZero)
{
    // Zero belongs to both sides: {0,0,0,-1} passes as all non-positive and {3,0,0,0} as all
    // non-negative. {0,1,0,-1} fails because 1 and -1 meet in one record.
    const struct
    {
        int left, top, right, bottom;
        bool valid;
    } cases[] = {
        {0, 0, 0, 0, true},    {2, 4, 2, 4, true},   {0, 4, 0, 4, true},     {3, 0, 0, 0, true},
        {-1, -1, -1, -1, true}, {-2, 0, -2, 0, true}, {0, 0, 0, -1, true},   {5, -5, 0, 0, false},
        {0, 1, 0, -1, false},  {-3, 0, 0, 2, false},
    };
    const QString message = QStringLiteral("Invalid crop values: all 4 attributes must be non-negative or non-positive.");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
        // All else in the record is valid, so the overall verdict depends on the crop values
        // alone. The message must be present exactly when the case is invalid.
        CameraFileData m;
        describe(m, QStringLiteral("KitCam"));
        m.setHasBinaryProperty(false);
        m.setCropLeftProperty(c.left);
        m.setCropTopProperty(c.top);
        m.setCropRightProperty(c.right);
        m.setCropBottomProperty(c.bottom);
        QStringList errors;
        EXPECT_EQ(m.isValid(errors), c.valid);
        EXPECT_EQ(errors.contains(message), !c.valid) << errors.join(QLatin1Char('|')).toStdString();
    }
}

// Each check gives its own verdict: a list that already holds its message does not make it pass,
// and the message is not listed twice.
TEST(CameraFileDataRules, AFailingCheckFailsWhateverTheListHeld)
{
    // Each case breaks one rule of an otherwise valid record. The lambdas capture nothing, so they
    // convert to the plain function pointer.
    struct Case
    {
        const char* what;
        void (*spoil)(CameraFileData&);
        const char* message;
    };
    const Case cases[] = {
        {"model", [](CameraFileData& m) { m.setModelNameProperty(QString()); }, "Model name is empty."},
        {"black", [](CameraFileData& m) { m.setBlackProperty(QStringLiteral("100,-1")); },
         "Invalid 'black' attribute format."},
        {"bias", [](CameraFileData& m) { m.setExposureBiasValuesProperty(QStringLiteral("100,x")); },
         "Invalid 'exposureBiasValues' attribute format."},
        {"profiles", [](CameraFileData& m) { m.setCameraProfilesProperty(QStringLiteral("100,Std.ICC")); },
         "Invalid 'cameraProfiles' attribute format."},
        {"crop",
         [](CameraFileData& m) {
             m.setCropLeftProperty(5);
             m.setCropTopProperty(-5);
         },
         "Invalid crop values: all 4 attributes must be non-negative or non-positive."},
        {"baseISO", [](CameraFileData& m) { m.setBaseISOProperty(-1); }, "'baseISO' attribute value must be non-negative."},
        {"whiteB", [](CameraFileData& m) { m.setWhiteBProperty(-0.5f); }, "'whiteB' attribute value must be non-negative."},
        {"gry", [](CameraFileData& m) { m.setGryProperty(2); }, "'gry' attribute value must be equal to 0 or 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CameraFileData m;
        describe(m, QStringLiteral("KitCam"));
        m.setHasBinaryProperty(false);
        c.spoil(m);
        // The list holds the expected message before the check runs. A verdict taken from whether
        // the list grew would come out as valid here, since it has one entry before and after;
        // both functions must still return false.
        const QStringList held{QString::fromLatin1(c.message)};
        QStringList errors = held;
        EXPECT_FALSE(m.validateDescriptor(errors));
        EXPECT_EQ(errors, held);
        // Starts again from the same list, so that isValid is tested on its own and not on what
        // validateDescriptor left behind.
        errors = held;
        EXPECT_FALSE(m.isValid(errors));
        EXPECT_EQ(errors, held);
    }

    // The binary flag keeps its default here, so the binary part is checked. With a uid given, the
    // absent library file is the only complaint, and two calls on one list must leave it at one
    // entry.
    CameraFileData libraries;
    describe(libraries, QStringLiteral("KitCam"));
    libraries.setBinaryUidProperty(QStringLiteral("kit"));
    libraries.info.linuxLibFile = QStringLiteral("/nonexistent/libkit.so");
    QStringList errors{QStringLiteral("file missing: /nonexistent/libkit.so")};
    EXPECT_FALSE(libraries.validatePluginInfo(errors));
    EXPECT_FALSE(libraries.isValid(errors));
    EXPECT_EQ(errors.size(), 1);

    // No uid is set. The first call adds the message; the second finds it there, still fails and
    // adds nothing.
    CameraFileData binary;
    describe(binary, QStringLiteral("KitCam"));
    errors.clear();
    EXPECT_FALSE(binary.validateBinaryPart(errors));
    EXPECT_FALSE(binary.validateBinaryPart(errors));
    EXPECT_EQ(errors.size(), 1);

    // Messages of other records do not count against a sound one.
    CameraFileData sound;
    describe(sound, QStringLiteral("KitCam"));
    sound.setHasBinaryProperty(false);
    // The reverse case: a message left by another record stays in the list, but does not turn a
    // valid record's verdict to false.
    errors = QStringList{QStringLiteral("Model name is empty.")};
    EXPECT_TRUE(sound.isValid(errors));
    EXPECT_EQ(errors.size(), 1);
}

namespace {
// A Qt message handler is a plain function and cannot carry state, so the lines it collects are
// kept in this static list.
QStringList& logLines()
{
    static QStringList lines;
    return lines;
}
// Keeps messages of every type; readers of the list pick out what they need by text.
void keepLog(QtMsgType, const QMessageLogContext&, const QString& text) { logLines() << text; }
} // namespace

// The manifest of a saved module with one attribute changed: what loads and what is refused.
TEST(CameraFileDataRules, ManifestAttributesThatDoNotConvertOrAreMissing)
{
    QTemporaryDir dir;
    CameraFileData m;
    describe(m, QStringLiteral("KitCam"));
    m.setMakerProperty(QStringLiteral("Kit"));
    m.setBaseISOProperty(100);
    const QString path = bundle(dir.path(), QStringLiteral("Kit.kvcamera"), m);
    QFile file(path + QStringLiteral("/Info.kvpxml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString manifest = QString::fromUtf8(file.readAll());
    // The cases below edit the manifest by text replacement, which silently does nothing when the
    // text is absent. These checks make sure each attribute is there in the expected form. The
    // leading blank ties the match to the whole attribute name.
    ASSERT_TRUE(manifest.contains(QStringLiteral(" baseISO=\"100\"")));
    ASSERT_TRUE(manifest.contains(QStringLiteral(" maker=\"Kit\"")));
    ASSERT_TRUE(manifest.contains(QStringLiteral(" cropLeft=\"-1\"")));

    // Reads a manifest from memory and records what is logged meanwhile. The list is emptied
    // first, so lastWarning speaks of the latest load only, and the previous handler is put back
    // before returning.
    auto load = [](CameraFileData& record, const QString& text) {
        QByteArray bytes = text.toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        logLines().clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepLog);
        const bool loaded = record.loadPrivate(&buffer);
        qInstallMessageHandler(previous);
        return loaded;
    };
    auto lastWarning = [] {
        const QStringList found = logLines().filter(QStringLiteral("Missing property"));
        return found.isEmpty() ? QString() : found.last();
    };

    // Baseline: the unedited manifest loads without a warning, so any later difference comes from
    // the edit.
    CameraFileData loaded;
    ASSERT_TRUE(load(loaded, manifest));
    EXPECT_EQ(loaded.baseISO(), 100);
    EXPECT_TRUE(lastWarning().isEmpty());

    struct Refused
    {
        const char* what;
        QString text;
    };
    // Renames both the opening and the closing tag, so the XML stays well-formed and the refusal
    // is due to the element name alone.
    QString child = manifest;
    child.replace(QStringLiteral("<CameraFileData "), QStringLiteral("<PluginFileData "));
    child.replace(QStringLiteral("</CameraFileData>"), QStringLiteral("</PluginFileData>"));
    ASSERT_NE(child, manifest);
    // QString::replace changes its object in place, hence a copy of the manifest for each case.
    // The first value is a 1 followed by two letters O.
    const Refused refused[] = {
        {"letters in an integer", QString(manifest).replace(QStringLiteral(" baseISO=\"100\""), QStringLiteral(" baseISO=\"1OO\""))},
        {"letters after digits", QString(manifest).replace(QStringLiteral(" baseISO=\"100\""), QStringLiteral(" baseISO=\"100a\""))},
        {"a plug-in's manifest", child},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        ASSERT_NE(r.text, manifest);
        CameraFileData record;
        // Marks the record with a name that is not in the manifest, and leaves baseISO at 0. Any
        // value taken over before the refusal would show in the checks below.
        describe(record, QStringLiteral("Before"));
        EXPECT_FALSE(load(record, r.text));
        EXPECT_EQ(record.modelName(), QStringLiteral("Before")) << "a refused manifest leaves the record as it was";
        EXPECT_EQ(record.baseISO(), 0);
    }

    // A missing maker does not stop the load, but it leaves the field empty and logs a warning
    // that names the attribute.
    CameraFileData noMaker;
    ASSERT_TRUE(load(noMaker, QString(manifest).remove(QStringLiteral(" maker=\"Kit\""))));
    EXPECT_TRUE(noMaker.maker().isEmpty());
    EXPECT_EQ(noMaker.modelName(), QStringLiteral("KitCam"));
    EXPECT_TRUE(lastWarning().contains(QStringLiteral("maker"))) << lastWarning().toStdString();

    // A missing crop value falls back to -1, the same value the manifest held, so the difference
    // from the maker case is the absent warning.
    CameraFileData noCrop;
    ASSERT_TRUE(load(noCrop, QString(manifest).remove(QStringLiteral(" cropLeft=\"-1\""))));
    EXPECT_EQ(noCrop.cropLeft(), -1);
    EXPECT_TRUE(lastWarning().isEmpty()) << "an optional attribute is missed silently";
}

// A profile name per ISO: the bundle's own file in its "icc" folder when it is there, else the bare name.
TEST(CameraFileDataRules, CameraProfilesComeFromTheBundlesIccFolder)
{
    QTemporaryDir dir;
    CameraFileData m;
    describe(m, QStringLiteral("KitCam"));
    m.setCameraProfilesProperty(QStringLiteral("100,A.icc 800,B.icc"));
    // A marker value: a failed lookup must leave the caller's string alone.
    QString profile = QStringLiteral("unchanged");
    EXPECT_FALSE(m.getCameraProfileNew(400, profile)) << "no tables before the loader builds them";
    EXPECT_EQ(profile, QStringLiteral("unchanged"));
    // The lookup works on tables built from the pair list, so this has to follow the setting of
    // the profiles.
    m.updateIsoMaps();
    m.setAbsoluteBundlePath(dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("icc")));
    // Only A.icc is created. B.icc stays absent, so that both forms of the result occur.
    QFile a(dir.path() + QStringLiteral("/icc/A.icc"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("profile");
    a.close();

    struct Case
    {
        int iso;
        QString expected;
    };
    // ISO 400 lies between the entries 100 and 800 and takes A; 50 is below the lowest entry and
    // also takes A. 3200 is above the highest and takes B, whose file is absent, so the bare name
    // comes back instead of a path.
    const Case cases[] = {{400, dir.path() + QStringLiteral("/icc/A.icc")},
                          {50, dir.path() + QStringLiteral("/icc/A.icc")},
                          {3200, QStringLiteral("B.icc")}};
    for (const Case& c : cases) {
        QString name;
        EXPECT_TRUE(m.getCameraProfileNew(c.iso, name)) << c.iso;
        EXPECT_EQ(name, c.expected) << c.iso;
    }
}

TEST_F(CameraModules, ADataOnlyModuleAddsAModelToTheDngFamily)
{
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults(); // the file's make and model are read through the tag table
    CameraReaderFactory::initialize();
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
    ASSERT_FALSE(o.photo.isNull());
    // Must equal the module's model name below, as that is how the file and the descriptor find
    // each other.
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
    // Reader factories form a linked list that starts at s_list. The loop does not stop at a
    // match, so the last factory of that name would win.
    for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next())
        if (e->qualName() == QLatin1String("DngReader"))
            family = e;
    ASSERT_NE(family, nullptr);
    // Unknown to the library's own tables until the module is there (the file itself still develops
    // from its own tags through the family's generic row).
    EXPECT_EQ(family->getDescriptor(QStringLiteral("KitCam X1")), nullptr);
    PluginManager manager;
    manager.loadCamerasInFolder(cameras);
    // Two folders are offered, but the second names a model already taken, so one module counts.
    EXPECT_EQ(manager.cameraModuleCount(), 1);

    CameraDescriptor* added = family->getDescriptor(QStringLiteral("KitCam X1"));
    ASSERT_NE(added, nullptr);
    // The model is passed in upper case although the module declares "KitCam X1"; a reader must be
    // found all the same.
    std::unique_ptr<CameraReader> direct(family->factoryForFile(dng, QString(), QStringLiteral("KITCAM X1")));
    EXPECT_TRUE(direct) << "direct";
    RawToDecode d;
    // A fatal assertion inside the helper only leaves the helper. The wrapper ends this test too,
    // before d is used half filled.
    ASSERT_NO_FATAL_FAILURE(openToDecode(dng, d));
    CancellationSource never;
    EXPECT_TRUE(d.reader->decompressRawData(*d.out, *d.raw, nullptr, never));
}

TEST_F(CameraModules, ABinaryModuleReadsThroughItsFactoryAndFailuresAreRefused)
{
    CameraReaderFactory::initialize();
    const QString cameras = dir.path() + QStringLiteral("/cameras");
    // Writes one module folder with a library in it. Without withLibrary the copied file is still
    // a real library, but one that lacks the camera factory function, so loading gets as far as
    // looking for the symbol.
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
        // The path is relative to the module folder, unlike the absolute one in the validation
        // test.
        m.setLinuxLibFileProperty(QStringLiteral("lib/module.so"));
        EXPECT_TRUE(m.save(path));
    };
    // A has a matching ABI number and a factory, and loads. B uses the same library and differs in
    // the ABI number 0, which is enough to refuse it. C fails on the missing factory function. D
    // would fail on both counts, but its blank uid means the library is not consulted.
    binary(QStringLiteral("A.kvcamera"), QStringLiteral("Bin A"), 1, QStringLiteral("uid-a"), true);
    binary(QStringLiteral("B.kvcamera"), QStringLiteral("Bin B"), 0, QStringLiteral("uid-b"), true); // ABI 0
    binary(QStringLiteral("C.kvcamera"), QStringLiteral("Bin C"), 1, QStringLiteral("uid-c"), false); // no get_factory
    binary(QStringLiteral("D.kvcamera"), QStringLiteral("Bin D"), 7, QStringLiteral(" "), false); // built in: data only

    PluginManager manager;
    // Static because the handler lambda must convert to a function pointer and so cannot capture a
    // local. It is cleared since a static keeps its content if the test is repeated in one
    // process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            warnings << text;
    });
    manager.loadCamerasInFolder(cameras);
    qInstallMessageHandler(previous);
    EXPECT_EQ(manager.cameraModuleCount(), 2); // A and D
    // A refused module says why, as a warning naming it.
    EXPECT_EQ(warnings.filter(QStringLiteral("Error loading camera module \"B\" - ")).size(), 1) << warnings.join('\n').toStdString();
    EXPECT_EQ(warnings.filter(QStringLiteral("Error loading camera module \"A\"")).size(), 0);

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
    // D was saved with a library file beside it, yet its descriptor reports no binary part.
    EXPECT_FALSE(d->hasBinary());

    // Opening the same file again gives the copy already loaded in this process, so the counter
    // read here is the one the module's factory changes. resolve() loads the library itself when
    // needed.
    QLibrary code(cameras + QStringLiteral("/A.kvcamera/lib/module.so"));
    auto created = reinterpret_cast<int (*)()>(code.resolve("kitCameraCreated"));
    ASSERT_NE(created, nullptr);
    // Loading may already have moved the counter, so only the difference from here on is compared.
    const int before = created();
    // The module's factory returns null, so the result alone does not show that it ran; the
    // counter does. One call through the original and one through the clone make the difference 2.
    EXPECT_EQ(a->createPlugin(nullptr, QStringLiteral("KITBINARY"), QString()), nullptr);
    std::unique_ptr<CameraDescriptor> copy(a->clone()); // clones share the factory
    copy->createPlugin(nullptr, QString(), QString());
    EXPECT_EQ(created() - before, 2);
}

} // namespace

namespace {
// Packing does not descend into subfolders: sub/c.txt is written but must not appear in the
// archive, neither by its path nor as a bare name.
TEST(CameraFileDataRules, PackingAFolderTakesItsFilesOnly)
{
    QTemporaryDir dir;
    QDir folder(dir.path() + QStringLiteral("/module"));
    QDir().mkpath(folder.filePath(QStringLiteral("sub")));
    for (const char* name : {"a.txt", "b.txt", "sub/c.txt"}) {
        // The file is closed at the end of each pass, so its content is on disk before packing
        // starts.
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
    }
    CameraFileData m;
    // The archive lies beside the packed folder, not in it, so it cannot become one of its own
    // entries.
    const QString archive = dir.path() + QStringLiteral("/m.zip");
    ASSERT_TRUE(m.createBundle(folder, archive));
    QuaZip zip(archive);
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    QStringList names = zip.getFileNameList();
    // Sorted so that the comparison does not depend on the order in which the files were packed.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
}
} // namespace

// Settings and installation folders live in a sandbox of the program's own.
LMV_XDG_SANDBOX_MAIN
