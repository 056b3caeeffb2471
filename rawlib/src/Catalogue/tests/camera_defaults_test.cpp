// Camera default settings files: the camera token, naming versions through the catalogue (by
// their own make and model rows), the reset-all chains, and loading and saving files.
#include "../../../testsupport/DngFixture.h"

#include "Catalogue/CameraDefaults.h"
#include "Globals/Globals.h"
#include "Settings/Settings.h"

#include "../../../testsupport/DngTestCamera.h"
#include "../../Asset/tests/TestAssets.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "CameraReader/CameraReader.h"
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"

#include "CatalogueFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// Points the process-wide defaults folder at an empty folder inside the test's temporary
// directory, and offers helpers that build the rows and files from which a settings file name is
// chosen.
class Defaults : public Catalogue
{
protected:
    void SetUp() override
    {
        // Runs first because the defaults folder below is made inside the directory where the base
        // registers its catalogue.
        Catalogue::SetUp();
        if (!globals)
            globals = new Globals;
        savedFolder = globals->defaultsFolder;
        // The trailing slash is needed: put() and the tests append a file name directly to this
        // string.
        folder = dir.path() + QStringLiteral("/defaults/");
        ASSERT_TRUE(QDir().mkpath(folder));
        globals->defaultsFolder = BString(folder);
    }
    // globals outlives the test, so without this a later test would look for its settings files in
    // a folder that has gone.
    void TearDown() override { globals->defaultsFolder = savedFolder; }

    // A failed ASSERT in a void helper returns from the helper only: the test is marked failed but
    // carries on with its next line.
    void exec(const QString& sql)
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    // The default content is one byte, enough for tests that only ask whether a file exists. A
    // test that needs an empty file must pass an empty QByteArray.
    void put(const QString& name, const QByteArray& bytes = "x")
    {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A version of a master with that camera, and its make and model rows when given.
    DbID version(int id, const QString& camera, const QString& make, const QString& model)
    {
        // Master and version share one id, so version(12, ...) makes master 12 and version 12 that
        // points to it.
        exec(QStringLiteral("insert into Master (id, camera) values (%1, '%2')").arg(id).arg(camera));
        exec(QStringLiteral("insert into Version (id, masterID) values (%1, %1)").arg(id));
        // A null QString means no row at all, which is how a test makes a version that lacks its
        // make or model; an empty but non-null string would still insert a row.
        if (!make.isNull())
            exec(QStringLiteral("insert into Browse (id, childID, value) values (1, %1, '%2')").arg(id).arg(make));
        if (!model.isNull())
            exec(QStringLiteral("insert into Browse (id, childID, value) values (2, %1, '%2')").arg(id).arg(model));
        return DbID(db, id);
    }

    // Gives meaning to the ids that version() writes into Browse: 1 is the make and 2 the model.
    // The ids are free because Catalogue::SetUp has emptied MetaData, keepFixedRows being false
    // here.
    void metadataPaths()
    {
        exec(QStringLiteral("insert into MetaData (id, path) values (1, 'Root of All Meta;EXIF;Camera Make')"));
        exec(QStringLiteral("insert into MetaData (id, path) values (2, 'Root of All Meta;EXIF;Camera Make;Camera "
                            "Model')"));
        // A path that only a LIKE pattern would take for the make.
        exec(QStringLiteral("insert into MetaData (id, path) values (3, 'Root of All Meta_EXIF;Camera Make')"));
    }

    QString folder;
    BString savedFolder;
};

TEST(CameraToken, SimplifiedAndNonWordRunsBecomeOneUnderscore)
{
    // The double underscore has two sources: the dot of "Co." becomes one, and the other joins
    // make and model. The hyphen and the space in "X-100 II" give one each.
    EXPECT_EQ(cameraToken(QStringLiteral("Acme Co."), QStringLiteral("X-100 II")), QStringLiteral("Acme_Co__X_100_II"));
    EXPECT_EQ(QStringLiteral("DefaultRaw") + cameraToken(QStringLiteral("Acme Co."), QStringLiteral("X-100 II")) +
                  QStringLiteral(".xmp"),
              QStringLiteral("DefaultRawAcme_Co__X_100_II.xmp"));
    // Outer blanks are trimmed before the replacement, or the token would begin with an
    // underscore. The run "--" gives a single one, so "A/B--C" becomes "A_B_C".
    EXPECT_EQ(cameraToken(QStringLiteral("  Big   Lens\tCo "), QStringLiteral("A/B--C")), QStringLiteral("Big_Lens_Co_A_B_C"));
}

TEST_F(Defaults, CatalogueNamesPairMakeAndModelByVersion)
{
    metadataPaths();
    // Written in lower case here and as GenericJpeg in other tests; both must give the rendered
    // name, so the case of the camera does not count.
    const DbID jpeg = version(10, QStringLiteral("genericjpeg"), QString(), QString());
    const DbID tiff = version(11, QStringLiteral("GenericTiff"), QString(), QString());
    const DbID own = version(12, QStringLiteral("CR2"), QStringLiteral("Acme Co."), QStringLiteral("X-100 II"));
    const DbID lacksModel = version(13, QStringLiteral("CR2"), QStringLiteral("Acme Co."), QString());
    // A complete make and model, but no file exists for that camera, so the name falls back to the
    // general raw one.
    const DbID generic = version(14, QStringLiteral("NEF"), QStringLiteral("Zeta"), QStringLiteral("Z 9"));
    const DbID none = version(15, QStringLiteral("NEF"), QString(), QString());
    // Version 15 has a value only under path 3, which resembles the make's path. Had that path
    // been taken for the make, this row would supply the make 'Wrong'; the version must instead
    // stay unnamed.
    exec(QStringLiteral("insert into Browse (id, childID, value) values (3, 15, 'Wrong')"));
    put(QStringLiteral("DefaultRawAcme_Co__X_100_II.xmp"));

    QMap<DbID, BString> names;
    // An entry already in the map, for a version not asked about, must survive the call: results
    // are added and the map is not cleared.
    const DbID kept(db, 99);
    names.insert(kept, BString("Kept.xmp"));
    ASSERT_TRUE(defaultsNames({jpeg, tiff, own, lacksModel, generic, none}, names));
    EXPECT_EQ(QString(names.value(jpeg)), QStringLiteral("DefaultRendered.xmp"));
    EXPECT_EQ(QString(names.value(tiff)), QStringLiteral("DefaultRendered.xmp"));
    EXPECT_EQ(QString(names.value(own)), QStringLiteral("DefaultRawAcme_Co__X_100_II.xmp"));
    EXPECT_FALSE(names.contains(lacksModel)) << "a missing model row names nothing";
    EXPECT_EQ(QString(names.value(generic)), QStringLiteral("DefaultRaw.xmp")) << "missing even so";
    EXPECT_FALSE(names.contains(none));
    EXPECT_EQ(QString(names.value(kept)), QStringLiteral("Kept.xmp"));

    // An empty list of versions answers false, the same answer as a failed statement, and adds
    // nothing.
    QMap<DbID, BString> empty;
    EXPECT_FALSE(defaultsNames({}, empty));
    EXPECT_TRUE(empty.isEmpty());
}

// A catalogue statement that fails stops the naming with false, logs the statement and the
// database's error text, and keeps the names already given.
TEST_F(Defaults, AStatementThatFailsIsLoggedAndStopsTheNaming)
{
    metadataPaths();
    const DbID jpeg = version(10, QStringLiteral("GenericJpeg"), QString(), QString());
    const DbID raw = version(12, QStringLiteral("CR2"), QStringLiteral("Acme Co."), QStringLiteral("X-100 II"));
    // Naming takes two statements. The first covers both versions, hence "(10,12)", and settles
    // the JPEG by its camera; the second looks up make and model for what is left, hence "(12)".
    // So a failure in Master names nothing, while one in Browse leaves the JPEG named.
    const struct {
        const char* table;
        const char* statement; // a piece of the failed statement's text
        const char* error;     // what the database said (Qt's own text for a statement it prepared)
        bool renderedNamed;    // the first statement ran
    } cases[] = {{"Master", "Version.id in (10,12)", "no such table: Master", false},
                 {"Browse", "Browse.childid in (12)", "Parameter count mismatch", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Renaming the table makes just the statement that reads it fail, and can be undone
        // without losing rows.
        exec(QStringLiteral("alter table %1 rename to Elsewhere").arg(QLatin1String(c.table)));
        QMap<DbID, BString> names;
        bool named;
        QString text;
        {
            // The capture lives only around the call, so the usual message handler is back before
            // the checks; the text is copied out while the capture still exists.
            LogCapture log;
            named = defaultsNames({jpeg, raw}, names);
            text = log.lines().join(QLatin1Char('\n'));
        }
        // Put back before the next case, which needs the other table whole: the Browse case relies
        // on a working Master.
        exec(QStringLiteral("alter table Elsewhere rename to %1").arg(QLatin1String(c.table)));
        EXPECT_FALSE(named);
        EXPECT_TRUE(text.contains(QLatin1String(c.statement))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.error))) << text.toStdString();
        EXPECT_EQ(names.contains(jpeg), c.renderedNamed);
        EXPECT_FALSE(names.contains(raw));
    }
}

TEST_F(Defaults, ResetAllChainsTakeTheFirstFileThatExists)
{
    metadataPaths();
    const DbID jpeg = version(10, QStringLiteral("GenericJpeg"), QString(), QString());
    const DbID raw = version(12, QStringLiteral("CR2"), QStringLiteral("Acme Co."), QStringLiteral("X-100 II"));
    // The files present, then the name expected for the JPEG and for the raw version. For raw the
    // order is the camera's own reset file, ResetAllSettingsRaw, ResetAllSettings, then
    // DefaultRaw; for rendered it is ResetAllSettingsRendered, ResetAllSettings, then
    // DefaultRendered. The second case shows that a camera's DefaultRaw file plays no part in the
    // chain, and the last that raw reset files do not affect a rendered version.
    const struct {
        QStringList files;
        const char* rendered;
        const char* raw;
    } cases[] = {
        {{}, "DefaultRendered.xmp", "DefaultRaw.xmp"},
        {{"DefaultRawAcme_Co__X_100_II.xmp"}, "DefaultRendered.xmp", "DefaultRaw.xmp"},
        {{"ResetAllSettings.xmp"}, "ResetAllSettings.xmp", "ResetAllSettings.xmp"},
        {{"ResetAllSettings.xmp", "ResetAllSettingsRaw.xmp", "ResetAllSettingsRendered.xmp"},
         "ResetAllSettingsRendered.xmp", "ResetAllSettingsRaw.xmp"},
        {{"ResetAllSettingsRaw.xmp", "ResetAllSettingsRawAcme_Co__X_100_II.xmp"}, "DefaultRendered.xmp",
         "ResetAllSettingsRawAcme_Co__X_100_II.xmp"},
    };
    for (const auto& c : cases) {
        // Files left from the case before would win over later links of the chain, so each case
        // starts with an empty folder.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const QString& f : c.files)
            put(f);
        QMap<DbID, BString> names;
        ASSERT_TRUE(ResetAllSettingsNames({jpeg, raw}, names));
        EXPECT_EQ(QString(names.value(jpeg)), QLatin1String(c.rendered)) << c.files.join(' ').toStdString();
        EXPECT_EQ(QString(names.value(raw)), QLatin1String(c.raw)) << c.files.join(' ').toStdString();
    }
}

TEST_F(Defaults, LoadFailuresAndSettingsFreeFiles)
{
    Settings settings(true);
    EXPECT_EQ(loadDefaults(nullptr, BString("DefaultRaw.xmp")), -1);
    EXPECT_EQ(loadDefaults(&settings, BString("Missing.xmp")), -1);
    // A file without a single byte counts as a plain failure (-1), not as a parse error with the
    // toolkit's number.
    put(QStringLiteral("Empty.xmp"), QByteArray());
    EXPECT_EQ(loadDefaults(&settings, BString("Empty.xmp")), -1);
    // A file the toolkit cannot parse fails with the toolkit's own error number, which tells it
    // from a file that is not there (-1).
    const struct {
        const char* name;
        QByteArray bytes;
        int code;
    } broken[] = {
        {"Broken.xmp", "<x:xmpmeta><unclosed", kXMPErr_BadXML},
        {"NotXml.xmp", "settings=1", kXMPErr_BadXML},
        {"BadRdf.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                       "rdf:about=\"\"><rdf:li>x</rdf:li></rdf:Description></rdf:RDF></x:xmpmeta>",
         kXMPErr_BadRDF},
    };
    // The first two fail while the XML is parsed. The third is well-formed XML, but its rdf:li
    // stands where a property is expected, so it fails only when the RDF is read and gives the
    // other code.
    for (const auto& b : broken) {
        put(QString::fromLatin1(b.name), b.bytes);
        EXPECT_EQ(loadDefaults(&settings, BString(b.name)), b.code) << b.name;
    }
    put(QStringLiteral("Plain.xmp"), "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
                                     "xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                     "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>"
                                     "<?xpacket end=\"w\"?>");
    EXPECT_EQ(loadDefaults(&settings, BString("Plain.xmp")), 0) << "no settings property is no failure";
}

TEST_F(Defaults, SaveThenLoadAndAFailedSaveKeepsTheOldFile)
{
    Settings settings(true);
    settings.mergeWithDefaults();
    ASSERT_EQ(saveDefaults(&settings, BString("DefaultRaw.xmp")), 0);
    Settings loaded(true);
    EXPECT_EQ(loadDefaults(&loaded, BString("DefaultRaw.xmp")), 0);
    EXPECT_EQ(saveDefaults(nullptr, BString("DefaultRaw.xmp")), -1);

    // A target that cannot be replaced: the save fails, what was there stays, no temporary is left.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("DefaultRendered.xmp/inside")));
    // A directory that is not empty stands under the target's name, and a file cannot be renamed
    // over it.
    EXPECT_EQ(saveDefaults(&settings, BString("DefaultRendered.xmp")), -1);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("DefaultRendered.xmp/inside")).isDir());
    // Hidden is in the filter so that a temporary with a leading dot would show up too. The
    // directory DefaultRendered.xmp is not listed, as only files are asked for.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("DefaultRaw.xmp")}));

    // Settings that give no text (no layer at all), or none, are refused with the reason logged,
    // and leave the file that was there as it was.
    {
        LogCapture log;
        Settings empty(false);
        EXPECT_EQ(saveDefaults(&empty, BString("DefaultRaw.xmp")), -1);
        EXPECT_EQ(saveDefaults(nullptr, BString("DefaultRaw.xmp")), -1);
        // The whole log is compared, so the order of the two calls matters and one more message
        // from saveDefaults would fail the test.
        EXPECT_EQ(log.lines(), QStringList({QStringLiteral("saveDefaults couldn't write the settings to a string"),
                                            QStringLiteral("NULL settings passed into saveDefaults")}));
        // Loading proves that the file saved at the start of the test is still readable after both
        // refusals.
        Settings again(true);
        EXPECT_EQ(loadDefaults(&again, BString("DefaultRaw.xmp")), 0);
    }

    // Saving over an existing file replaces it.
    put(QStringLiteral("DefaultRawX.xmp"), "old");
    ASSERT_EQ(saveDefaults(&settings, BString("DefaultRawX.xmp")), 0);
    QFile replaced(folder + QStringLiteral("DefaultRawX.xmp"));
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_NE(replaced.readAll(), QByteArray("old"));
}

} // namespace

namespace {

// Masters of a folder on disk: a generated DNG of the test camera and a JPEG.
class DefaultsOfAFile : public Defaults
{
protected:
    void SetUp() override
    {
        Defaults::SetUp();
        // The option table is static and outlives a test, so it is built only when no earlier test
        // has done so.
        if (!OptionList::s_table)
            OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        ASSERT_TRUE(dngtestcamera::registerOnce());
        const QString photos = dir.path() + QStringLiteral("/photos");
        ASSERT_TRUE(QDir().mkpath(photos));
        DngFixture::Options o;
        o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
        DngFixture::Result written;
        ASSERT_TRUE(DngFixture::write(photos + QStringLiteral("/shot.dng"), o, written));
        ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"), photos + QStringLiteral("/shot.jpg")));
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(photos), db)));
        ASSERT_FALSE(folder.isNull());
        // reader() looks its masters up by this folder's database id, so the folder is waited for
        // before any test body runs.
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
    }
    void TearDown() override
    {
        // Polls each master, its camera reader and its EXIF asset until none is active, skipping
        // those that are null, so that no work still reads the photos when their folder is
        // removed.
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            for (Asset* a : {static_cast<Asset*>(m.get()), static_cast<Asset*>(m->cameraReaderAsset().get()),
                             static_cast<Asset*>(m->exifAsset().get())})
                while (a && a->isActive())
                    QThread::msleep(1);
        // The references are dropped while the temporary directory still exists; it goes only when
        // the fixture itself is destroyed.
        masters.clear();
        folder = AssetPtr<PathAsset>();
        Defaults::TearDown();
    }

    // Runs a master of the photos folder and gives its camera reader once that and the EXIF are
    // complete. It checks with EXPECT because ASSERT cannot be used in a function that returns a
    // value, so callers test the result for null themselves.
    AssetPtr<CameraReaderAsset> reader(const QString& name)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        // Kept so that TearDown can wait for this master's assets; one left out could still be at
        // work when the folder goes.
        masters.append(m);
        // The make and model come with the file's EXIF.
        AutoUser user;
        EXPECT_EQ(m->cameraReaderAsset()->waitBlock(user), 0);
        EXPECT_EQ(m->exifAsset()->waitBlock(user), 0);
        return m->cameraReaderAsset();
    }

    // Hides the string of the same name in Defaults: in this class and its tests, folder is the
    // photos folder's asset, while put() still writes to the settings folder.
    AssetPtr<PathAsset> folder;
    QList<AssetPtr<ImageMasterAsset>> masters;
};

} // namespace

// A raw file's camera-specific name carries its make and model and the general one does not; a
// rendered file has the one rendered name either way.
TEST_F(DefaultsOfAFile, ARawFileNamesItsCamerasFileOnlyWhenAskedForIt)
{
    const AssetPtr<CameraReaderAsset> raw = reader(QStringLiteral("shot.dng"));
    ASSERT_FALSE(raw.isNull());
    // No settings file exists in this test, yet the camera's name is expected: defaultsName goes
    // by the camera alone, whereas defaultsNames falls back to DefaultRaw.xmp when the camera's
    // file is missing.
    const QString own = defaultsName(raw, true);
    ASSERT_NE(raw->cameraReader(), nullptr);
    const QString makeAndModel = raw->cameraReader()->makeAndModel();
    // Guards the next check: with an empty make and model, the plain DefaultRaw.xmp would pass as
    // the camera's own name.
    EXPECT_TRUE(makeAndModel.contains(QStringLiteral("Test"))) << qPrintable(makeAndModel);
    EXPECT_EQ(own, QStringLiteral("DefaultRaw") + makeAndModel + QStringLiteral(".xmp"));
    EXPECT_EQ(QString(defaultsName(raw, false)), QStringLiteral("DefaultRaw.xmp"));

    const AssetPtr<CameraReaderAsset> rendered = reader(QStringLiteral("shot.jpg"));
    ASSERT_FALSE(rendered.isNull());
    for (bool cameraSpecific : {true, false})
        EXPECT_EQ(QString(defaultsName(rendered, cameraSpecific)), QStringLiteral("DefaultRendered.xmp"));
}

#include <csignal>
#include <sys/resource.h>

namespace {

// A save the file system cuts short (here a file size limit, as a full disk would) is a failed
// save: the file that was there stays as it was, and no temporary is left beside it.
TEST_F(Defaults, ASaveTheDiskCutsShortFailsAndKeepsTheOldFile)
{
    Settings settings(true);
    settings.mergeWithDefaults();
    put(QStringLiteral("DefaultRaw.xmp"), "the user's defaults");
    struct rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error that saveDefaults can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays as it was, so the process may raise the
    // soft limit again afterwards.
    struct rlimit small = was;
    small.rlim_cur = 64;  // fewer bytes than any settings text, more than the old file
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for every file the process writes, so just this call runs under it and the
    // checks wait until it is lifted.
    const int result = saveDefaults(&settings, BString("DefaultRaw.xmp"));
    ::setrlimit(RLIMIT_FSIZE, &was);
    // Restored after the limit is lifted, so that no write can meet the default action while the
    // limit is still small.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, -1);
    QFile kept(folder + QStringLiteral("DefaultRaw.xmp"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's defaults"));
    // The partly written temporary must be gone as well, or each failed save would leave one more
    // file in the user's folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("DefaultRaw.xmp")}));
    // With room again the same save goes through.
    EXPECT_EQ(saveDefaults(&settings, BString("DefaultRaw.xmp")), 0);
}

} // namespace
