// The renaming engine: templates over real masters of a test catalogue (JPEG and TIFF files whose
// EXIF exiv2 wrote), widths and case marks, counters and sessions (also from eight threads), the
// counters file, the rename formats store and the shipped default templates.
#include <exiv2/exiv2.hpp>
#include <memory>

#include "Metadata/BModulator.h"
#include "Batch/BatchItem.h"
#include "Catalogue/ContainerTable.h"
#include "Catalogue/MasterTable.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Settings/ProcessingSettings.h"
#include "Utilities/Product.h"
#include "Rename/Rename.h"
#include "Rename/RenameFormats.h"
#include "Settings/SettingsLayer.h"
#include "Rename/TextFileCommit.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include "../../Asset/tests/TestAssets.h"
#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Globals/tests/XdgSandbox.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace {
// A missing file and an empty one both give an empty array, so a test that must tell them apart
// has to check for the file itself.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder is made first, since QFile creates no folders. A failing ASSERT returns from this
// helper but does not stop the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The counters file is written in the order of a QHash, which is not fixed, so its lines are
// compared as a set. Empty lines are dropped, and a line written twice would count once.
QSet<QString> lines(const QByteArray& bytes)
{
    QSet<QString> set;
    for (const QString& l : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        set.insert(l);
    return set;
}

// The library globals of this program, with the user data folder in a temporary folder.
class RenameEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApp();
        // The globals outlive a single test and are made when the first one needs them. What
        // changes from test to test is userHome, which points at this fixture's own temporary
        // folder, so no counters or templates carry over.
        if (!globals)
            globals = new Globals;
        globals->userHome = BString(home.path());
    }
    // The hook is one variable for the whole program. Clearing it here, even after a failed
    // ASSERT, keeps the writes of later tests from being stopped.
    void TearDown() override { TextFileCommit::failBeforeCommit = nullptr; }

    QString sequences() const { return home.path() + QStringLiteral("/sequences.txt"); }

    QTemporaryDir home;
};

// A snapshot whose base layer holds the given options (id → text).
ProcessingSettings* snapshot(const QMap<int, QString>& values)
{
    Settings settings(true);
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.layerByID(0)->options->setString(it.key(), 0, it.value(), false);
    // The caller owns the result; the tests hold it in a unique_ptr. The Settings it was built
    // from ends with this function.
    return new ProcessingSettings(&settings);
}

// One call is one whole session, so two tokens of a template share a number while two calls in a
// row count on. It must not be called while a session is open on the same engine: the lock is not
// recursive and the thread would wait for itself.
QString expand(Rename& r, const QString& tmpl, const AssetPtr<ImageMasterAsset>& master = AssetPtr<ImageMasterAsset>(),
               ProcessingSettings* settings = nullptr, bool dryRun = false)
{
    // tokenize takes the template through a non-const pointer, so it is given a copy.
    QString t = tmpl;
    r.sessionStart(false, dryRun);
    const QString result = r.tokenize(master, settings, false, nullptr, 0, nullptr, &t, nullptr);
    r.sessionEnd();
    return result;
}
} // namespace

// ---- templates over real masters ----

class RenameMasters : public Catalogue
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because dir, db and assets, used from here on, belong to
        // it.
        Catalogue::SetUp();
        if (!globals)
            globals = new Globals;
        globals->userHome = BString(dir.path() + QStringLiteral("/user"));
        OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        // The ":" in the folder name is deliberate: the [opath] tokens are expected to give
        // "Pictures" without it.
        folderPath = dir.path() + QStringLiteral("/Pic:tures/2014");
        QDir().mkpath(folderPath);
        // The four names cover the ways a number can sit in a name: digits with leading zeros at
        // the end, a single digit, no digit, and digits only. The ".NEF" file holds JPEG data,
        // because the format is passed to QImage::save and not taken from the suffix.
        photo(QStringLiteral("IMG_0042.NEF"), "JPG");
        photo(QStringLiteral("IMG_7.JPG"), "JPG");
        photo(QStringLiteral("scan.tif"), "TIFF");
        photo(QStringLiteral("0001.jpg"), "JPG");
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
        ASSERT_TRUE(folder->valid());
    }

    // A small photograph; the JPEGs get EXIF whose make and software hold a "/".
    void photo(const QString& name, const char* format)
    {
        const QString path = folderPath + QLatin1Char('/') + name;
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(qRgb(90, 120, 150));
        ASSERT_TRUE(image.save(path, format));
        // The TIFF leaves here, so no EXIF is added to it.
        if (QLatin1String(format) != QLatin1String("JPG"))
            return;
        auto file = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        file->readMetadata();
        Exiv2::ExifData& exif = file->exifData();
        // The "/" would start a new folder if it reached a file name as it is; the [make] case
        // expects "Lumi_vant".
        exif["Exif.Image.Make"] = "Lumi/vant";
        exif["Exif.Image.Model"] = "Bench Body";
        exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
        file->writeMetadata();
    }

    AssetPtr<ImageMasterAsset> master(const QString& name)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        // A function that returns a value cannot use ASSERT, so a missing master is recorded as a
        // failure and handed back null. Callers test for null before they use it.
        EXPECT_FALSE(m.isNull());
        if (m.isNull())
            return m;
        // The steps build on each other: the master first, then its camera reader, then the
        // master's properties, and its EXIF last. The token test relies on the EXIF being readable
        // when this returns.
        EXPECT_EQ(m->runInline(), 0);
        AssetPtr<CameraReaderAsset> reader = m->cameraReaderAsset();
        reader->runInline();
        m->updateProperties();
        m->exifAsset()->runInline();
        return m;
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
};

TEST_F(RenameMasters, TokensOfFileMetadataAndDate)
{
    Rename r;
    AssetPtr<ImageMasterAsset> nef = master(QStringLiteral("IMG_0042.NEF"));
    AssetPtr<ImageMasterAsset> jpg = master(QStringLiteral("IMG_7.JPG"));
    AssetPtr<ImageMasterAsset> tif = master(QStringLiteral("scan.tif"));
    AssetPtr<ImageMasterAsset> digits = master(QStringLiteral("0001.jpg"));
    ASSERT_FALSE(nef.isNull() || jpg.isNull() || tif.isNull() || digits.isNull());
    ASSERT_TRUE(jpg->exifAsset()->valid()) << "the JPEG's EXIF is read";

    // The two snapshots differ in option 126 alone, which gives the date tokens their value.
    // Option 136 is the one [caption] reads, and its "/" must come out as "-".
    std::unique_ptr<ProcessingSettings> dated(
        snapshot({{126, QStringLiteral("2014-05-03T14:07:09.250")}, {136, QStringLiteral("a/b")}}));
    std::unique_ptr<ProcessingSettings> undated(snapshot({{136, QStringLiteral("a/b")}}));
    // The expected [opath] is the real folder without its colons, so "Pic:tures" becomes
    // "Pictures". dir.path() returns a string of its own, and removing from it leaves the folder's
    // path alone.
    const QString parent = dir.path().remove(QLatin1Char(':')) + QStringLiteral("/Pictures/2014");

    // A width before the name fills or cuts at one end, a width after it at the other: for 0042,
    // [6onum] gives 000042 and [onum6] gives 004200, while [3oname] keeps the first three
    // characters and [oname4] the last four. Names are cut but not filled, so [12oname] stays at
    // eight characters. An unknown token such as [foo] keeps its brackets when there are no
    // settings or no date, and loses them when there is a date. Empty brackets vanish, and a
    // backslash becomes "/".
    const struct {
        const char* tmpl;
        AssetPtr<ImageMasterAsset>* master;
        ProcessingSettings* settings;
        QString expected;
    } cases[] = {
        {"[oname][oext]", &nef, nullptr, QStringLiteral("IMG_0042.NEF")},
        {"[ofullname]", &nef, nullptr, QStringLiteral("IMG_0042.NEF")},
        {"[onum]", &nef, nullptr, QStringLiteral("0042")},
        {"[4onum]", &nef, nullptr, QStringLiteral("0042")},
        {"[6onum]", &nef, nullptr, QStringLiteral("000042")},
        {"[onum6]", &nef, nullptr, QStringLiteral("004200")},
        {"[onum]", &tif, nullptr, QStringLiteral("scan")},
        // A name of digits only is its own number, every digit of it.
        {"[onum]", &digits, nullptr, QStringLiteral("0001")},
        {"[6onum]", &digits, nullptr, QStringLiteral("000001")},
        {"[onum2]", &digits, nullptr, QStringLiteral("01")},
        {"[3oname]", &nef, nullptr, QStringLiteral("IMG")},
        {"[oname4]", &nef, nullptr, QStringLiteral("0042")},
        {"[12oname]", &nef, nullptr, QStringLiteral("IMG_0042")},
        {"[<oext]", &nef, nullptr, QStringLiteral(".nef")},
        {"[>oname]_[<OName]", &tif, nullptr, QStringLiteral("SCAN_scan")},
        {"a[]b[<]c[4]d", &nef, nullptr, QStringLiteral("abcd")},
        {"photo]_[oname", &nef, nullptr, QStringLiteral("photo_IMG_0042")},
        {"x\\[oname]", &nef, nullptr, QStringLiteral("x/IMG_0042")},
        {"[opath]", &nef, nullptr, parent},
        {"[opath-1]", &nef, nullptr, QStringLiteral("2014")},
        {"[opath-2]", &nef, nullptr, QStringLiteral("Pictures")},
        {"[opath-x]", &nef, nullptr, parent},
        {"[make]_[model]", &jpg, nullptr, QStringLiteral("Lumi_vant_Bench Body")},
        {"[iso]", &jpg, nullptr, QStringLiteral("400")},
        {"[caption]", &nef, dated.get(), QStringLiteral("a-b")},
        {"[datetime]", &nef, dated.get(), QStringLiteral("2014-05-03 14-07-09.250")},
        {"[date]_[oname]", &nef, dated.get(), QStringLiteral("2014-05-03_IMG_0042")},
        {"[year][month][day]-[hour][minute][second]", &nef, dated.get(), QStringLiteral("20140503-140709")},
        {"[SUBSEC4]", &nef, dated.get(), QStringLiteral("2500")},
        {"[subsec4]", &nef, dated.get(), QStringLiteral("250")},
        {"[foo]", &nef, dated.get(), QStringLiteral("foo")},
        {"[date]_[oname]", &nef, undated.get(), QStringLiteral("[date]_IMG_0042")},
        {"[foo]", &nef, undated.get(), QStringLiteral("[foo]")},
        {"[foo]", &nef, nullptr, QStringLiteral("[foo]")},
        {"[caption]", &nef, nullptr, QStringLiteral("[caption]")},
        {"vname_[vname]", &nef, nullptr, QStringLiteral("oname_IMG_0042")},
        {"[0seq]", &nef, nullptr, QStringLiteral("seq")},
        {"   ", &nef, nullptr, QString()},
    };
    // Each case runs in a session of its own, on one engine, so a case that read a counter would
    // change what a later one sees.
    for (const auto& c : cases)
        EXPECT_EQ(expand(r, QLatin1String(c.tmpl), *c.master, c.settings), c.expected) << c.tmpl;
    // [0seq] is the one template of the table that names a counter. Had it been read, the end of
    // that session would have raised it to 2.
    EXPECT_EQ(r.m_hash.value(QStringLiteral("seq")), 1) << "a zero width does not read the counter";
}

TEST_F(RenameMasters, VersionNamesAndFolderTemplates)
{
    Rename r;
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0042.NEF"));
    ASSERT_FALSE(m.isNull());
    Settings settings(true);
    // These two values are the dangerous names of a path. [caption] takes the description and
    // [title] the title, so the folder template below puts each of them where a whole folder name
    // is expected.
    settings.layerByID(0)->options->setString(OptionId::kDescription, 0, QStringLiteral(".."), false);
    settings.layerByID(0)->options->setString(OptionId::kTitle, 0, QStringLiteral("."), false);
    // The version's name has a folder part, "holiday/", which must not show in any result: [vname]
    // gives the last part.
    const DbID id = m->addVersion(DbID(db, 77), DbID(db, 78), QStringLiteral("holiday/IMG_0042.NEF"), settings,
                                  QStringLiteral("2014-05-03T14:07:09"));
    ASSERT_TRUE(id.isValid());
    QMultiMap<int, NewSettingsItem> rows;
    settings.toSettingsItems(rows, id, true, nullptr);
    // The settings rows are stored before the version is looked up, so that the version can supply
    // the ".." that [caption] shows below.
    ASSERT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
    AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(id)));
    ASSERT_FALSE(v.isNull());

    BatchItem item;
    auto* out = new OutputFormat;
    // The last part, [caption]x, expands to "..x" and is expected as "_x", which shows that
    // leading dots are replaced even when text follows them.
    out->subdir = BString("[caption]/[title]/[opath-1]/[caption]x");
    // The ":" is literal text of the template, and it is made safe like a token's value:
    // "IMG_0042.NEF:.." becomes "IMG_0042.NEF_..".
    out->rename = BString("[vname]:[caption]");
    item.outputs << out;
    r.sessionStart(false, false);
    const QString folderName = r.generateDirname(m, v, &item, 0, nullptr);
    const QString fileName = r.generateFilename(m, v, &item, 0, nullptr);
    QString tmpl = QStringLiteral("[vname]");
    const QString plain = r.generateFilename(m, v, &tmpl, nullptr, false);
    r.sessionEnd();
    // In a folder name a "/" from the template separates parts, and each part is checked by
    // itself: ".." and "." become "_", 2014 stays.
    EXPECT_EQ(folderName, QStringLiteral("_/_/2014/_x")) << "a '.' or '..' value cannot climb out";
    EXPECT_EQ(fileName, QStringLiteral("IMG_0042.NEF_..")) << "a file name is one component";
    EXPECT_EQ(plain, QStringLiteral("IMG_0042.NEF")) << "the version name's last part, uncut";

    // As the master's primary version (its container entry names it) the name loses its suffix.
    ContainerItem holder;
    holder.id = DbID(db, 9);
    ContainerChildItem entry;
    entry.childID = id;
    ASSERT_TRUE(assets->containerTable.addChildItem(holder, entry, false));
    MasterTableItem row = m->row();
    // The master's row refers to its primary version through the container entry's hid, not
    // through the version's id, so the entry has to exist first.
    row.masterVersionHID = entry.hid;
    ASSERT_TRUE(assets->masterTable.updateItem(row));
    // m was loaded before the row changed. Letting go of it and fetching the master again makes
    // the new row count.
    m->dissociate();
    AssetPtr<ImageMasterAsset> primary = master(QStringLiteral("IMG_0042.NEF"));
    ASSERT_FALSE(primary.isNull());
    r.sessionStart(false, false);
    // The version is the same as before; what differs is that the master now names it as primary,
    // so ".NEF" is cut and the caption follows "IMG_0042" directly.
    EXPECT_EQ(r.generateFilename(primary, v, &item, 0, nullptr), QStringLiteral("IMG_0042_.."));
    EXPECT_EQ(r.generateFilename(primary, v, &tmpl, nullptr, false), QStringLiteral("IMG_0042"));
    EXPECT_EQ(r.tokenize(primary, v, false, nullptr, 0, nullptr, &tmpl), QStringLiteral("IMG_0042.NEF"))
        << "tokenize keeps the whole name";
    r.sessionEnd();
}

// Every metadata token reads its own option: each option holds a value of its own.
TEST_F(RenameEngine, MetadataTokensReadTheirOptions)
{
    Rename r;
    // The option lists take their types and names from the factory defaults, and both are asked
    // for below, so the defaults are built before any list is used.
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    BModulator modulator;
    ExifList exif;
    int n = 0;
    // The loop fills the options by the engine's own map, in a form that fits each option's type:
    // 1 is set as an integer, 2 as a double and 4 as text. The running number makes the values
    // differ, so a token that read its neighbour's option would show the wrong one.
    for (auto it = r.m_exifTokens.begin(); it != r.m_exifTokens.end(); ++it, ++n) {
        bool found = false;
        const int type = exif.getType(it.value(), 0, found);
        ASSERT_TRUE(found) << it.key().toStdString();
        if (type == 1)
            exif.setInt(it.value(), 0, 100 + n, false);
        else if (type == 2)
            exif.setDouble(it.value(), 0, 100.5 + n, false);
        else if (type == 4)
            exif.setString(it.value(), 0, QStringLiteral("exif %1").arg(n), false);
    }
    std::unique_ptr<ProcessingSettings> settings(snapshot({}));
    // This points into the snapshot, so settings has to live as long as the pointer is used.
    OptionList* options = settings->layerByID(0)->options;
    n = 0;
    // Here the value comes from the option's id and not from the running number, because tokens
    // can share an option: title and imagename both read 128, tag and flag both read 2. Integers
    // stay between 1 and 5, for example 171 % 5 + 1 = 2.
    for (auto it = r.m_iptcTokens.begin(); it != r.m_iptcTokens.end(); ++it, ++n) {
        bool found = false;
        const int type = options->getType(it.value(), 0, found);
        if (type == 4)
            options->setString(it.value(), 0, QStringLiteral("iptc %1").arg(it.value()), false);
        else if (type == 1)
            options->setInt(it.value(), 0, it.value() % 5 + 1, false);
    }
    // The table states token and option id by hand, apart from the engine's maps, so a wrong id in
    // a map makes a case fail.
    const struct {
        const char* token;
        int id;
        bool exifList;
    } cases[] = {{"iso", 48, true},          {"lens", 49, true},         {"make", 0, true},
                 {"model", 1, true},         {"width", 2, true},         {"length", 3, true},
                 {"fnumber", 17, true},      {"software", 9, true},      {"exposure", 15, true},
                 {"maxaperture", 19, true},  {"focallength", 21, true},  {"exposurebias", 20, true},
                 {"meteringmode", 38, true}, {"exposureprogram", 35, true},
                 {"copyright", 134, false},  {"imagename", 128, false},  {"priority", 129, false},
                 {"category", 130, false},   {"byline", 132, false},     {"bylinetitle", 133, false},
                 {"title", 128, false},      {"jobid", 144, false},      {"caption", 136, false},
                 {"captionwriter", 137, false}, {"city", 138, false},    {"location", 338, false},
                 {"state", 139, false},      {"country", 140, false},    {"source", 145, false},
                 {"headline", 142, false},   {"label", 226, false},      {"rating", 171, false},
                 {"tag", 2, false},          {"flag", 2, false},         {"keywords", 170, false},
                 {"creatorcity", 229, false}, {"creatorcountry", 230, false}, {"creatoraddress", 231, false},
                 {"creatorpostalcode", 232, false}, {"creatorregion", 233, false}, {"creatoremail", 334, false},
                 {"creatorphone", 335, false}, {"creatorwww", 336, false}, {"usageterms", 337, false}};
    // The sizes are pinned so that a token added to or dropped from either map shows here, whether
    // or not the table has a case for it.
    EXPECT_EQ(r.m_exifTokens.size(), 15);
    EXPECT_EQ(r.m_iptcTokens.size(), 31);
    for (const auto& c : cases) {
        // The two branches have different pointer types, so one is cast to the common base before
        // the choice compiles.
        BaseOptionList* list = c.exifList ? static_cast<BaseOptionList*>(&exif) : options;
        bool found = false;
        QVariant value;
        // The value is read with the getter of the option's own type, because displayString works
        // on the variant it is given. Types without a case of their own are read as text.
        switch (list->getType(c.id, 0, found)) {
        case 1: value = list->getInt(c.id, 0, found); break;
        case 2: value = list->getDouble(c.id, 0, found); break;
        case 3: value = list->getBool(c.id, 0, found); break;
        default: value = QString(list->getString(c.id, 0, found));
        }
        QString expected = modulator.displayString(value, list->getName(c.id, 0));
        // At this step EXIF values are already made fit for a file name, while the values of the
        // settings come out as they are displayed.
        if (c.exifList)
            expected = modulator.quoteForFileName(BString(expected));
        // The token goes in as capitals, which shows that the lookup does not depend on case.
        // replaceWithSetting writes the value over the token itself.
        QString token = QString::fromLatin1(c.token).toUpper();
        ASSERT_TRUE(r.replaceWithSetting(&token, AssetPtr<ImageMasterAsset>(), settings.get(), &exif)) << c.token;
        EXPECT_EQ(token.toStdString(), expected.toStdString()) << c.token;
    }
    // False tells the caller that the token was not a setting, which leaves it free for the date
    // step.
    for (const char* token : {"subsec", "date"}) {
        QString t = QLatin1String(token);
        EXPECT_FALSE(r.replaceWithSetting(&t, AssetPtr<ImageMasterAsset>(), settings.get(), &exif))
            << token << " is a date token";
    }

    // The capture starts before the call whose message it must catch. Settings built with false
    // have no layer 0, so even a known token such as caption is refused, and the reason is logged.
    LogCapture log;
    Settings bare(false);
    ProcessingSettings noLayer(&bare);
    QString t = QStringLiteral("caption");
    EXPECT_FALSE(r.replaceWithSetting(&t, AssetPtr<ImageMasterAsset>(), &noLayer, nullptr));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Rename::replaceWithSetting() - no layer 0 in the settings")));
}

// ---- widths, case marks and counters without a master ----

TEST_F(RenameEngine, WidthsCutAndFill)
{
    Rename r;
    // A width in front keeps the leading digits and fills with zeros on the left; a width behind
    // keeps the last digits and fills on the right. So 12345 gives 1234 for [4seq] and 45 for
    // [seq2], and 7 gives 0007 and 7000. With both, the front one goes first: 42 already fits two
    // digits, and the 4 then fills it to 4200.
    const struct {
        int counter;
        const char* tmpl;
        const char* expected;
    } cases[] = {
        {7, "[4seq]", "0007"},      {7, "[seq4]", "7000"},   {12345, "[4seq]", "1234"}, {12345, "[seq2]", "45"},
        {12345, "[5seq]", "12345"}, {42, "[2seq4]", "4200"}, {42, "[>SEQ]", "42"},      {42, "[99999999999seq]", nullptr},
    };
    for (const auto& c : cases) {
        // The counter is written without a session because no other thread uses this engine. The
        // dry run then reads it and leaves it as it was set.
        r.m_hash[QStringLiteral("seq")] = c.counter;
        const QString got = expand(r, QLatin1String(c.tmpl), AssetPtr<ImageMasterAsset>(), nullptr, true);
        // A null expectation marks the huge width; its result is checked by length alone.
        if (c.expected)
            EXPECT_EQ(got, QLatin1String(c.expected)) << c.tmpl;
        else
            EXPECT_EQ(got.size(), 4096) << "a huge width is held at a bound";
    }
}

TEST_F(RenameEngine, OutputsOfOneItemShareTheirNumbers)
{
    Rename r;
    BatchItem item;
    item.jobName = BString("Wedding");
    item.queueName = BString("Web");
    const int formats[] = {0, 2, 3, 9};
    for (int f : formats) {
        auto* out = new OutputFormat;
        // [queseq] here and [queueseq] in the folder template read the same counter, "queue:Web".
        out->rename = BString("[jobname]-[queuename]-[jobseq]-[queseq]-[seq][ext]");
        out->subdir = BString("[queueseq]");
        out->fileformat = f;
        item.outputs << out;
    }
    // The engine takes a plain char*, to which a string literal does not convert, so the suffix is
    // kept in an array. The first three formats bring their own suffix and ignore this one.
    char ext[] = ".dng";
    for (int round = 1; round <= 2; ++round) {
        // Four outputs with two names each are expanded in one session. The counters move when it
        // ends, so the first round shows 1 in every place and the second shows 2, however often a
        // counter was read.
        r.sessionStart(false, false);
        QStringList names;
        for (int i = 0; i < item.outputs.size(); ++i) {
            EXPECT_EQ(r.generateDirname(AssetPtr<ImageMasterAsset>(), AssetPtr<VersionAsset>(), &item, i, ext),
                      QString::number(round));
            names << r.generateFilename(AssetPtr<ImageMasterAsset>(), AssetPtr<VersionAsset>(), &item, i, ext);
        }
        r.sessionEnd();
        const QString n = QString::number(round);
        EXPECT_EQ(names, QStringList({"Wedding-Web-" + n + "-" + n + "-" + n + ".jpg",
                                      "Wedding-Web-" + n + "-" + n + "-" + n + ".tif",
                                      "Wedding-Web-" + n + "-" + n + "-" + n + ".png",
                                      "Wedding-Web-" + n + "-" + n + "-" + n + ".dng"}));
    }
    // Two sessions raise each counter that was read from 1 to 3. No template uses [cseq], so cseq
    // stays at 1.
    EXPECT_EQ(r.m_hash.value(QStringLiteral("job:Wedding")), 3);
    EXPECT_EQ(r.m_hash.value(QStringLiteral("queue:Web")), 3);
    EXPECT_EQ(r.m_hash.value(QStringLiteral("seq")), 3);
    EXPECT_EQ(r.m_hash.value(QStringLiteral("cseq")), 1);
}

// An index that names no output of the item (before the first, past the last, or the place of an
// output taken off the item) gives no name and reads no output.
TEST_F(RenameEngine, AnIndexPastTheItemsOutputsNamesNothing)
{
    Rename r;
    BatchItem item;
    item.jobName = BString("Job");
    for (const char* name : {"[jobname]-first", "[jobname]-dropped"}) {
        auto* out = new OutputFormat;
        out->rename = BString(name);
        out->subdir = BString(name);
        item.outputs << out;
    }
    // Taking the output off the list makes its old place, index 1, lie past the end. The item no
    // longer holds it, so the unique_ptr deletes it.
    std::unique_ptr<OutputFormat> dropped(item.outputs.takeLast());
    const AssetPtr<ImageMasterAsset> noMaster;
    const AssetPtr<VersionAsset> noVersion;
    r.sessionStart(false, false);
    // Index 0 still works, which shows that the empty names below come from the index and not from
    // the item or the session.
    EXPECT_EQ(r.generateFilename(noMaster, noVersion, &item, 0, nullptr), QStringLiteral("Job-first"));
    EXPECT_EQ(r.generateDirname(noMaster, noVersion, &item, 0, nullptr), QStringLiteral("Job-first"));
    // In turn: before the first output, the place of the one taken off, and past both.
    for (int index : {-1, 1, 2}) {
        EXPECT_EQ(r.generateFilename(noMaster, noVersion, &item, index, nullptr), QString()) << index;
        EXPECT_EQ(r.generateDirname(noMaster, noVersion, &item, index, nullptr), QString()) << index;
    }
    r.sessionEnd();
}

TEST_F(RenameEngine, SessionsAdvanceWhatTheyReadUnlessDry)
{
    Rename r;
    EXPECT_EQ(expand(r, QStringLiteral("[seq]-[cseq]-[rseq]")), QStringLiteral("1-1-1"));
    // The session keeps a flag for seq, not a count of reads. Reading it twice shows 2 both times
    // and moves it once, from 2 to 3.
    EXPECT_EQ(expand(r, QStringLiteral("[seq]-[seq]-[cseq]")), QStringLiteral("2-2-2"));
    EXPECT_EQ(expand(r, QStringLiteral("no counters")), QStringLiteral("no counters"));
    // seq and cseq were read in two sessions and stand at 3; rseq was read in one and stands at 2.
    // The session without tokens moved nothing.
    EXPECT_EQ(r.m_hash.value(QStringLiteral("seq")), 3);
    EXPECT_EQ(r.m_hash.value(QStringLiteral("cseq")), 3);
    EXPECT_EQ(r.m_hash.value(QStringLiteral("rseq")), 2);

    // A preview shows the current values and changes nothing; a new job leaves no counter.
    r.m_jobName = QStringLiteral("Preview job");
    // The first [jobseq] finds no counter and creates it at 1, and because the session is dry it
    // is lowered at once, which removes it. The second [jobseq] goes the same way, so both show 1
    // and nothing stays in the table.
    EXPECT_EQ(expand(r, QStringLiteral("[seq]-[jobseq]-[jobseq]"), AssetPtr<ImageMasterAsset>(), nullptr, true),
              QStringLiteral("3-1-1"));
    EXPECT_FALSE(r.m_hash.contains(QStringLiteral("job:Preview job")));
    EXPECT_EQ(r.m_hash.value(QStringLiteral("seq")), 3);

    // Jobs keep their own counters; a job counter read in a real session advances.
    r.m_jobName = QStringLiteral("A");
    // The key is "job:" plus the job's name, so A and B count apart: A shows 1 and then 2, B
    // starts at 1.
    EXPECT_EQ(expand(r, QStringLiteral("[jobname][jobseq]")), QStringLiteral("A1"));
    EXPECT_EQ(expand(r, QStringLiteral("[jobname][jobseq]")), QStringLiteral("A2"));
    r.m_jobName = QStringLiteral("B");
    EXPECT_EQ(expand(r, QStringLiteral("[jobname][jobseq]")), QStringLiteral("B1"));
    // This preview reads a counter that exists. It is not new, so it is not lowered, and the dry
    // session does not raise it either: it shows 2 and stays at 2.
    EXPECT_EQ(expand(r, QStringLiteral("[jobseq]"), AssetPtr<ImageMasterAsset>(), nullptr, true), QStringLiteral("2"));
    EXPECT_EQ(r.m_hash.value(QStringLiteral("job:A")), 3);
    EXPECT_EQ(r.m_hash.value(QStringLiteral("job:B")), 2);

    // From 2 to 1 the counter is kept; the next step, from 1, removes it and still returns 0.
    EXPECT_EQ(r.decreaseSequence(QStringLiteral("job:B")), 1);
    EXPECT_EQ(r.decreaseSequence(QStringLiteral("job:B")), 0);
    EXPECT_FALSE(r.m_hash.contains(QStringLiteral("job:B"))) << "a job counter that falls from 1 goes";
    EXPECT_EQ(r.decreaseSequence(QStringLiteral("cseq")), 2);
    // An absent key starts from the hash's default of 0, so the first increase gives 1.
    EXPECT_EQ(r.increaseSequence(QStringLiteral("new")), 1);
    // A counter never counted stands at 0: lowered it gives -1; a job's is not kept.
    EXPECT_EQ(r.decreaseSequence(QStringLiteral("job:never")), -1);
    EXPECT_FALSE(r.m_hash.contains(QStringLiteral("job:never")));
    // Without the "job:" prefix the lowered value is stored, so -1 stays in the table and the
    // increase that follows gives 0.
    EXPECT_EQ(r.decreaseSequence(QStringLiteral("never")), -1);
    EXPECT_EQ(r.increaseSequence(QStringLiteral("never")), 0);
}

TEST_F(RenameEngine, EightThreadsNeverShareANumber)
{
    // The set stands outside the inner block because the engine must be gone before the counters
    // file is read: its destruction writes the file.
    QSet<QString> values;
    {
        Rename r;
        // The lists are all there before a thread starts, and each thread appends to its own, so
        // they need no lock. The engine is what the threads share.
        std::vector<QStringList> seen(8);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&r, &seen, t] {
                // Every call holds the engine's lock from sessionStart to sessionEnd, so reading a
                // number and raising the counter cannot be split by another thread.
                for (int i = 0; i < 1000; ++i)
                    seen[t] << expand(r, QStringLiteral("[seq]"));
            });
        // The lists may be read only after every thread has ended.
        for (auto& t : threads)
            t.join();
        for (const QStringList& list : seen)
            for (const QString& v : list)
                values.insert(v);
    }
    // Eight times 1000 sessions must give 8000 different values; a number handed out twice would
    // make the set smaller. Counting from 1, the last one is 8000, and the file holds the next,
    // 8001.
    EXPECT_EQ(values.size(), 8000);
    EXPECT_TRUE(values.contains(QStringLiteral("1")) && values.contains(QStringLiteral("8000")));
    EXPECT_TRUE(lines(readAll(sequences())).contains(QStringLiteral("seq|||8001")));
}

// ---- the counters file ----

TEST_F(RenameEngine, CountersFileLines)
{
    {
        // The inner block ends the engine's life, and with it the counters are written. The file
        // keeps the next number to give, 3, after 1 and 2 were used.
        Rename first;
        EXPECT_EQ(expand(first, QStringLiteral("[seq]")), QStringLiteral("1"));
        EXPECT_EQ(expand(first, QStringLiteral("[seq]")), QStringLiteral("2"));
    }
    EXPECT_EQ(lines(readAll(sequences())),
              QSet<QString>({QStringLiteral("seq|||3"), QStringLiteral("cseq|||1"), QStringLiteral("rseq|||1")}));

    // The lines cover a value that is no number, a line without a separator, a key with a leading
    // space, a repeated key, a negative value, a zero, and a value that begins with separator
    // characters.
    writeFile(sequences(), "x|||abc\ny\n seq|||5\njob:A|||3\njob:A|||4\nq|||-2\nc|||0\nk|||||7\n");
    {
        Rename r;
        // The default of -9 tells a counter stored as 0 from one that is absent.
        EXPECT_EQ(r.m_hash.value(QStringLiteral("x"), -9), 0);
        EXPECT_FALSE(r.m_hash.contains(QStringLiteral("y")));
        // Keys are not trimmed, so " seq" is a counter of its own, and the global seq, absent from
        // the file, starts at 1.
        EXPECT_EQ(r.m_hash.value(QStringLiteral(" seq")), 5);
        EXPECT_EQ(r.m_hash.value(QStringLiteral("seq")), 1);
        EXPECT_EQ(r.m_hash.value(QStringLiteral("job:A")), 4) << "the last line of a key wins";
        // What follows the first separator of "k|||||7" is "||7", which is no number and reads as
        // 0.
        EXPECT_EQ(r.m_hash.value(QStringLiteral("k"), -9), 0) << "the key ends at the first separator";
    }
    // Only counters above 0 are written, so x, q, c and k are gone. q came in as -2 and was raised
    // to 0 when it was loaded.
    EXPECT_EQ(lines(readAll(sequences())),
              QSet<QString>({QStringLiteral(" seq|||5"), QStringLiteral("seq|||1"), QStringLiteral("cseq|||1"),
                             QStringLiteral("rseq|||1"), QStringLiteral("job:A|||4")}));
}

// A counter from the file is held to what the Sequences page offers, so that the names that
// count on from it never overflow.
TEST_F(RenameEngine, CountersFromTheFileAreHeldToTheSequencesRange)
{
    // Values below the range become 0, values above it kMostSequence, and text that is no number
    // 0.
    const struct {
        const char* stored;
        int expected;
    } cases[] = {
        {"-1", 0},        {"0", 0},         {"42", 42},  {"1e30", Rename::kMostSequence},
        {"2147483647", Rename::kMostSequence}, {"99999999999", Rename::kMostSequence}, {"nan", 0}, {"many", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The file is written anew for each case, since the engine of the case before wrote its
        // counters back when it ended. A global and a job counter get the same text, to show that
        // the bound holds for both.
        writeFile(sequences(), QByteArray("seq|||") + c.stored + "\njob:A|||" + c.stored + "\n");
        Rename r;
        EXPECT_EQ(r.m_hash.value(QStringLiteral("seq"), -9), c.expected);
        EXPECT_EQ(r.m_hash.value(QStringLiteral("job:A"), -9), c.expected);
        EXPECT_EQ(expand(r, QStringLiteral("[seq]")), QString::number(c.expected));
        // The bound applies to loading, not to counting: a counter loaded at 10000000 goes on to
        // 10000001.
        EXPECT_EQ(expand(r, QStringLiteral("[seq]")), QString::number(c.expected + 1));
    }
}

TEST_F(RenameEngine, FailedWritesKeepTheOldFiles)
{
    const QByteArray old = "seq|||41\ncseq|||7\nrseq|||1\njob:X|||9\n";
    writeFile(sequences(), old);
    // The hook stops a write after its bytes are in the temporary file but before they take the
    // target's name.
    TextFileCommit::failBeforeCommit = [](const QString&) { return true; };
    {
        Rename r;
        EXPECT_EQ(expand(r, QStringLiteral("[seq]")), QStringLiteral("41"));
        // With the table emptied, a write that got through would leave an empty file, so the
        // comparison below cannot pass by chance. The seq in memory had also moved on to 42, while
        // the file must still say 41.
        r.m_hash.clear();
    }
    EXPECT_EQ(readAll(sequences()), old);

    const QString formats = home.path() + QStringLiteral("/locale/en/rename.txt");
    const QByteArray templates = "Keep|||[oname]\n";
    writeFile(formats, templates);
    RenameFormats store;
    // The entry leaves memory although the write fails, so store and file differ from here until
    // the next save that succeeds.
    store.remove(QStringLiteral("Keep"), true);
    EXPECT_EQ(readAll(formats), templates);
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/locale/en")).entryList(QDir::Files), QStringList({"rename.txt"}))
        << "no temporary file is left";

    TextFileCommit::failBeforeCommit = nullptr;
    store.save();
    // With the hook gone, the save writes what memory holds. The file comes out empty, which shows
    // that the removal was kept.
    EXPECT_EQ(readAll(formats), QByteArray());
}

// The writer under both stores: a write that cannot be finished says so and leaves the file that
// was there; one that can replaces it.
TEST_F(RenameEngine, AWriteThatCannotFinishIsReportedAndKeepsTheOldFile)
{
    const QString path = home.path() + QStringLiteral("/written.txt");
    writeFile(path, "old\n");
    TextFileCommit::failBeforeCommit = [](const QString&) { return true; };
    EXPECT_FALSE(TextFileCommit::write(path, "new\n")) << "a cancelled write reported as done";
    EXPECT_EQ(readAll(path), QByteArray("old\n"));
    TextFileCommit::failBeforeCommit = nullptr;

    // The writer makes no folders, so a path in a missing one fails when the temporary is opened.
    EXPECT_FALSE(TextFileCommit::write(home.path() + QStringLiteral("/no such folder/x.txt"), "new\n"));
    // QSaveFile names its temporary after the target with an added suffix, so the pattern would
    // find one left behind.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("written.txt*")}, QDir::Files), QStringList({"written.txt"}))
        << "no temporary file is left";

    EXPECT_TRUE(TextFileCommit::write(path, "new\n"));
    EXPECT_EQ(readAll(path), QByteArray("new\n"));
}

// ---- the rename formats store ----

TEST_F(RenameEngine, FormatsFileLines)
{
    const QString path = home.path() + QStringLiteral("/locale/en/rename.txt");
    {
        // The constructor loads and logs at once, so the capture has to start before it.
        LogCapture log;
        RenameFormats missing;
        EXPECT_TRUE(missing.m_templates.isEmpty()) << "no built-in entries";
        ASSERT_FALSE(log.lines().isEmpty());
        // The two spaces are right: the message ends with one, and qDebug puts another between its
        // items, and quotes around a QString.
        EXPECT_EQ(log.lines().last(), QStringLiteral("Failed to open rename formats file:  \"%1\"").arg(path));
    }
    // The lines come unsorted and include one without a separator, one with a blank name, one with
    // spaces round both halves and a second separator, an empty template, two names that differ in
    // case, and a name outside ASCII that must be read as UTF-8.
    writeFile(path, QStringLiteral("Sort by date|||[date]_[oname]\nno separator\n   |||[blank]\n  Spaced  |||  "
                                   "[a]|||b  \nEmpty|||\nzeta|||[z]\nZeta|||[Z]\nÄrger|||[ä]\n")
                        .toUtf8());
    RenameFormats store;
    // The map sorts by character code, which puts capitals before small letters, so "Zeta" comes
    // before "zeta" and the umlaut last. The line without a separator and the one with a blank
    // name left no entry.
    EXPECT_EQ(store.m_templates.keys(),
              QStringList({"Empty", "Sort by date", "Spaced", "Zeta", "zeta", QStringLiteral("Ärger")}));
    EXPECT_EQ(store.format(QStringLiteral("Sort by date")), QStringLiteral("[date]_[oname]"));
    // Lookups trim their argument just as the stored names were trimmed, and the template keeps
    // its own "|||".
    EXPECT_EQ(store.format(QStringLiteral(" Spaced ")), QStringLiteral("[a]|||b"));
    EXPECT_EQ(store.name(QStringLiteral(" [Z] ")), QStringLiteral("Zeta"));
    EXPECT_EQ(store.format(QStringLiteral("Ärger")), QStringLiteral("[ä]"));

    store.remove(QStringLiteral("Empty"), false);
    EXPECT_TRUE(store.m_templates.contains(QStringLiteral("Empty"))) << "an empty template cannot be removed";
    store.remove(QStringLiteral("  Spaced "), false);
    EXPECT_FALSE(store.m_templates.contains(QStringLiteral("Spaced")));
    // A blank name is refused before the save, so the file is not rewritten here even though
    // saving is asked for.
    store.add(QStringLiteral("  "), QStringLiteral("[x]"), true);
    EXPECT_FALSE(store.m_templates.contains(QString()));
    // The second add replaces the first template under the same trimmed name, and "[first]" never
    // reaches the file because it was added without saving.
    store.add(QStringLiteral("zeta"), QStringLiteral("[first]"), false);
    store.add(QStringLiteral(" zeta "), QStringLiteral(" [second] "), true);
    // The save writes the whole map, so the earlier removal of "Spaced", made without saving,
    // shows in the file now too. Lines that gave no entry when the file was loaded are not written
    // back.
    EXPECT_EQ(QString::fromUtf8(readAll(path)),
              QStringLiteral("Empty|||\nSort by date|||[date]_[oname]\nZeta|||[Z]\nzeta|||[second]\nÄrger|||[ä]\n"));

    // A missing language folder: the save fails, the entries stay.
    Globals* held = globals;
    // The globals are taken away while the language changes, so the change runs without them. They
    // must be back before save(), because filePath() takes the user folder from them.
    globals = nullptr;
    CurrentLanguage::set(Language(1), true);
    globals = held;
    LogCapture log;
    store.save();
    // The language holds for the whole program, so it is set back for the checks and tests that
    // follow.
    globals = nullptr;
    CurrentLanguage::set(Language(0), true);
    globals = held;
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("Failed to open rename formats file:  \"%1/locale/de/rename.txt\"").arg(home.path())));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/locale/de")));
    // A failed save leaves memory alone: Empty, Sort by date, Zeta, zeta and the umlaut name
    // remain.
    EXPECT_EQ(store.m_templates.size(), 5);
}

// Loading again takes the file as it is now: an entry gone from the file (another language's file,
// or an edit outside) is gone from the store, by its name and by its template.
TEST_F(RenameEngine, ALoadAgainForgetsWhatTheFileNoLongerHolds)
{
    const QString path = home.path() + QStringLiteral("/locale/en/rename.txt");
    writeFile(path, "Keep|||[oname]\nGone|||[date]\n");
    RenameFormats store;
    ASSERT_EQ(store.m_templates.keys(), QStringList({"Gone", "Keep"}));
    // The file is changed behind the store's back, which the store notices only when it loads
    // again.
    writeFile(path, "Keep|||[oname]\nNew|||[x]\n");
    store.load();
    EXPECT_EQ(store.m_templates.keys(), QStringList({"Keep", "New"}));
    EXPECT_TRUE(store.format(QStringLiteral("Gone")).isEmpty());
    // The lookup by template uses a second map, so it is checked apart from the first: a load that
    // cleared only one would still find "Gone" here.
    EXPECT_TRUE(store.name(QStringLiteral("[date]")).isEmpty());
}

TEST_F(RenameEngine, ShippedDefaultTemplatesParse)
{
    Globals* held = globals;
    for (int i = 0; i < Language::count; ++i) {
        const QString code = Language(i).name();
        const QString source = QStringLiteral(LMV_DEFAULT_FILES_DIR "/locale/") + code + QStringLiteral("/rename.txt");
        const QByteArray bytes = readAll(source);
        // readAll gives nothing for a missing file, so this also catches a language without
        // shipped templates.
        ASSERT_FALSE(bytes.isEmpty()) << code.toStdString();
        // The store reads below userHome, so the shipped file is copied there, and the save
        // further down rewrites the copy and not the source.
        writeFile(home.path() + QStringLiteral("/locale/") + code + QStringLiteral("/rename.txt"), bytes);
        // As above, the language changes without the globals, which are back before the store
        // works out its path.
        globals = nullptr;
        CurrentLanguage::set(Language(i), true);
        globals = held;
        RenameFormats store;
        EXPECT_GE(store.m_templates.size(), 3) << code.toStdString();
        // A repeated name, a blank one or a missing separator would make fewer entries than lines.
        // Counting line breaks also requires the last line to end with one.
        EXPECT_EQ(store.m_templates.size(), bytes.count('\n')) << "every line is one entry";
        for (auto it = store.m_templates.begin(); it != store.m_templates.end(); ++it)
            EXPECT_TRUE(it.value().startsWith(QLatin1Char('[')) && it.value().endsWith(QLatin1Char(']')))
                << it.key().toStdString();
        store.save();
        // Saving trims and sorts by name, so equal bytes mean that the shipped file was already in
        // that form and that a first save by the user changes nothing in it.
        EXPECT_EQ(readAll(home.path() + QStringLiteral("/locale/") + code + QStringLiteral("/rename.txt")), bytes)
            << "trimmed and in the store's own order";
    }
    // The loop ends on the last language, so the first is set again for later tests.
    globals = nullptr;
    CurrentLanguage::set(Language(0), true);
    globals = held;
}

LMV_XDG_SANDBOX_MAIN
