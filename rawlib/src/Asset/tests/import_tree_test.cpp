// A folder tree of a few hundred JPEG and TIFF files, with sidecars, a name clash and odd names,
// imported by copy, move and in place into a catalogue on disk by one run of this program; a
// second run, which never saw the import, reopens the catalogue and finds every file imported once
// into its folder's container, with the settings and metadata its sources give and its bytes whole.
#include "Asset/AssetRequestor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "Metadata/ExifList.h"
#include "Asset/FolderImportAsset.h"
#include "Globals/Globals.h"
#include "Asset/ImportFilePlacement.h"
#include "Catalogue/ImportJobTable.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Catalogue/PathTable.h"

#include "QtApp.h"
#include "TestAssets.h"

#include <QDirIterator>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ImportJobFixture.h"

using namespace importfixture;

namespace {

// Import and check run in processes of their own, and the check rebuilds the expected tree from
// this count and treeFile(), so neither may depend on anything that changes between runs.
const int kFiles = 300;
// The parent test hands its child processes their task through these variables. With the step
// unset, as in a normal run, the two child tests skip and only the parent does work.
const char* const kDirVar = "LMV_IMPORT_TREE_DIR";
const char* const kModeVar = "LMV_IMPORT_TREE_MODE"; // 0 move, 1 copy, 2 in place
const char* const kGuidVar = "LMV_IMPORT_TREE_GUID";
const char* const kStepVar = "LMV_IMPORT_TREE_STEP"; // "import" or "check"

// What the tree's file `i` is: its folder under the import root, its name and what its sources say.
struct TreeFile
{
    QString folder; // relative to the import root
    QString name;
    bool tiff = false;
    QString make, model;
    int orientation = 1;
    QString date;
    bool sidecar = false;
    int rating = 0;
    QStringList keywords;
};

// A pure function of i, so the process that writes the tree and the one that checks it agree
// without passing a list on. For i = 9: folder d4 (9 % 5), then the odd name at 9 % 4 = 1, giving
// "d4/[draft]"; the odd word at 9 / 4 = 2 goes before "img009", which ends in .jpg; model X-100,
// orientation 3, date 2020:10:10, no sidecar. The number in the stem keeps names unique.
TreeFile treeFile(int i)
{
    static const QStringList odd = {QStringLiteral("a, b"), QStringLiteral("[draft]"), QStringLiteral("l'\u00e9t\u00e9"),
                                    QStringLiteral("\u65e5\u672c")};
    static const int orientations[] = {1, 3, 6, 8};
    TreeFile f;
    f.folder = i % 7 == 0 ? QString() : QStringLiteral("d%1").arg(i % 5);
    if (i % 3 == 0)
        f.folder += (f.folder.isEmpty() ? QString() : QStringLiteral("/")) + odd.at(i % odd.size());
    f.tiff = i % 6 == 5;
    const QString stem = (i % 4 == 1 ? odd.at((i / 4) % odd.size()) + QLatin1Char(' ') : QString()) +
                         QStringLiteral("img%1").arg(i, 3, 10, QLatin1Char('0'));
    f.name = stem + (f.tiff ? QStringLiteral(".tif") : QStringLiteral(".jpg"));
    f.make = i % 2 ? QStringLiteral("Acme Co.") : QStringLiteral("Borealis");
    f.model = QStringLiteral("X-%1").arg(100 + i % 3);
    f.orientation = orientations[i % 4];
    // The day never passes 28, so it exists in each month.
    f.date = QStringLiteral("2020:%1:%2 10:20:30").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10,
                                                                                               QLatin1Char('0'));
    f.sidecar = i % 5 == 2;
    if (f.sidecar) {
        // i % 5 is 2 for a file with a sidecar, so the rating is 3 there and stays 0 elsewhere.
        // The keywords stand in sorted order because the check reads them back ordered by value.
        f.rating = 1 + i % 5;
        f.keywords = QStringList({QStringLiteral("kw%1").arg(i % 4), QStringLiteral("tree")});
    }
    return f;
}

// completeBaseName drops the last suffix only, so the sidecar takes the image's name with .xmp in
// its place: img007.jpg has img007.xmp.
QString sidecarName(const QString& name) { return QFileInfo(name).completeBaseName() + QStringLiteral(".xmp"); }

QString sidecarKey(const TreeFile& f)
{
    return f.folder.isEmpty() ? sidecarName(f.name) : f.folder + QLatin1Char('/') + sidecarName(f.name);
}

// The file that already lies where file 0 goes under the library.
const int kClash = 0;

// The autorotate value the import gives an EXIF orientation.
int autorotate(int orientation)
{
    // EXIF 3, 6 and 8 are the plain rotations. The mirrored orientations would fall to 0 together
    // with 1, but treeFile() gives none of them.
    switch (orientation) {
    case 3:
        return 2;
    case 6:
        return 3;
    case 8:
        return 1;
    default:
        return 0;
    }
}

// Run by both children with the same folder and guid, so the second opens what the first left on
// disk; create is true for the import only. Callers take a result of 0 as failure.
DbIndex openCatalogue(const QString& shared, const QUuid& guid, bool create)
{
    testApp();
    if (!globals)
        globals = new Globals;
    // The home lies in the shared temporary folder and the file-type preference is fixed, so that
    // neither is taken from the account that runs the test.
    globals->userHome = BString(shared + QStringLiteral("/home"));
    globals->importFileTypes = 0;
    ExifList::buildFactoryDefaults();
    if (!OptionList::s_table)
        OptionList::buildFactoryDefaults();
    ensureResources();
    MemoryManager::instance();
    CameraReaderFactory::initialize();
    const QString folder = shared + QStringLiteral("/cat");
    if (create)
        QDir().mkpath(folder);
    return DbManager::instance()->open(BString("tree"), BString("tree"), guid, BString(folder), true, false, create);
}

// Digests go to a tab-separated text file; in hex they can hold neither a tab nor a newline.
QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

struct Child
{
    QString shared;
    int mode;
    QUuid guid;
};

Child childFromEnvironment()
{
    return {qEnvironmentVariable(kDirVar), qEnvironmentVariable(kModeVar).toInt(), QUuid(qEnvironmentVariable(kGuidVar))};
}

TEST(ImportTreeChild, Import)
{
    // A plain run of the whole program reaches this test too; without the step it has to stop
    // here, since there is no shared folder to work in.
    if (qEnvironmentVariable(kStepVar) != QLatin1String("import"))
        GTEST_SKIP() << "started by EveryFileOnceAsANewProcessSeesIt";
    const Child c = childFromEnvironment();
    const DbIndex db = openCatalogue(c.shared, c.guid, true);
    ASSERT_NE(db, 0u);
    const unsigned long long container = libraryContainer(c.shared + QStringLiteral("/library"), db);
    ASSERT_NE(container, 0u);
    ImportSettings s;
    s.importPath = c.shared + QStringLiteral("/in");
    s.moveCopy = c.mode;
    s.recurse = true;
    s.libraryID = container;
    s.libraryUuid = DbManager::instance()->spec(db).guid.toString();
    s.queueType = 3;
    // The job asset gets nothing but the uid: the settings reach it as text through this row, so
    // they must be complete before createJob.
    ImportJobTable::ImportJob row;
    row.db = DbManager::instance()->spec(db).guid;
    row.data = BString(s.toString());
    const QUuid uid = AssetManager::instance()->importJobTable.createJob(row, QUuid::createUuid()).uid;
    AssetPtr<FolderImportAsset> job(new FolderImportAsset(uid));
    // Declared after job, so it is destroyed before it. The job is added before it is started, and
    // taken off only once it is valid.
    AssetRequestor requestor;
    requestor.setBasePriority(1000);
    requestor.addAsset(job, 0);
    requestor.startAsset(job);
    ASSERT_TRUE(spinUntil([&] { return job->valid(); }));
    requestor.removeAsset(job);
    EXPECT_EQ(job->waitList()->error(), 0);
}

TEST(ImportTreeChild, Check)
{
    if (qEnvironmentVariable(kStepVar) != QLatin1String("check"))
        GTEST_SKIP() << "started by EveryFileOnceAsANewProcessSeesIt";
    const Child c = childFromEnvironment();
    const DbIndex db = openCatalogue(c.shared, c.guid, false);
    ASSERT_NE(db, 0u);
    const QString in = c.shared + QStringLiteral("/in");
    const QString library = c.shared + QStringLiteral("/library");

    // The sources' digests, taken before the import.
    QHash<QString, QString> digests;
    {
        QFile f(c.shared + QStringLiteral("/digests"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Each line is the digest, a tab and the key. The key is all that follows the first tab,
        // so spaces and commas in it do no harm.
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            digests.insert(line.section(QLatin1Char('\t'), 1), line.section(QLatin1Char('\t'), 0, 0));
    }
    // 0 stands for a path the catalogue does not know.
    auto pathId = [&](const QString& path) -> unsigned long long {
        PathTableItem node;
        return AssetManager::instance()->pathTable.doesPathExist(node, db, BString(path)) ? node.id.id : 0;
    };
    // A statement that cannot be prepared or run gives an empty list, like one with no rows, so a
    // caller that expects one row fails on it.
    auto rows = [&](const QString& sql, const QVariantList& values) {
        BSqlQuery q(db, false);
        QList<QVariantList> out;
        if (!q.prepare(sql))
            return out;
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            return out;
        while (q.next()) {
            QVariantList r;
            for (int k = 0; k < q.record().count(); ++k)
                r << q.value(k);
            out << r;
        }
        return out;
    };

    for (int i = 0; i < kFiles; ++i) {
        const TreeFile f = treeFile(i);
        SCOPED_TRACE(QStringLiteral("file %1 (%2/%3)").arg(i).arg(f.folder, f.name).toStdString());
        const QString rel = f.folder.isEmpty() ? f.name : f.folder + QLatin1Char('/') + f.name;
        const QString source = in + QLatin1Char('/') + rel;
        const QString sourceFolder = QFileInfo(source).path();
        // Where the file is now: in place it stays; otherwise under the library's "in" folder,
        // numbered where a file of its name was already there.
        QString name = f.name;
        // File 0 goes to "in/a, b/img000.jpg" in the library, where the clashing file already
        // lies, so it must arrive as img000_1.jpg. An import in place moves nothing and meets no
        // clash.
        if (i == kClash && c.mode != 2)
            name = QFileInfo(f.name).completeBaseName() + QStringLiteral("_1.") + QFileInfo(f.name).suffix();
        const QString folder = c.mode == 2 ? sourceFolder : QFileInfo(library + QStringLiteral("/in/") + rel).path();
        const QString placed = folder + QLatin1Char('/') + name;
        EXPECT_EQ(hex(digest(placed)), digests.value(rel));
        // Only a move (mode 0) may take the source away; copy and in place leave it.
        EXPECT_EQ(QFileInfo::exists(source), c.mode != 0);
        if (f.sidecar) {
            EXPECT_EQ(hex(digest(folder + QLatin1Char('/') + sidecarName(name))), digests.value(sidecarKey(f)));
            EXPECT_EQ(QFileInfo::exists(sourceFolder + QLatin1Char('/') + sidecarName(f.name)), c.mode != 0);
        }

        // One live master file row for it, in its folder, with one live version.
        const unsigned long long folderId = pathId(folder);
        ASSERT_NE(folderId, 0u);
        const auto masters = rows(QStringLiteral("select m.id from MasterFile m where m.filename = ? and m.pathId = ? "
                                                 "and coalesce(m.remove, 0) = 0"),
                                  {name, folderId});
        ASSERT_EQ(masters.size(), 1);
        const auto versions = rows(QStringLiteral("select v.id, v.settingID from Version v where v.masterID = ? and "
                                                  "coalesce(v.remove, 0) = 0"),
                                   {masters[0][0]});
        ASSERT_EQ(versions.size(), 1);
        // The version sits in the container of its folder (in place: the library's mirror of it).
        const QString containerFolder = c.mode == 2 ? library + sourceFolder : folder;
        const auto containers = rows(QStringLiteral("select i.pathID from Container c join ContainerInfo i on i.id = c.id "
                                                    "where c.childID = ? and coalesce(c.remove, 0) = 0"),
                                     {versions[0][0]});
        ASSERT_EQ(containers.size(), 1);
        EXPECT_EQ(containers[0][0].toULongLong(), pathId(containerFolder));

        // A missing option gives an empty string, which differs from "0": a rating of 0 must
        // therefore be stored, not merely absent.
        auto setting = [&](const QString& option) {
            const auto r = rows(QStringLiteral("select value from settingsDb.NewSettings where settingsID = ? and name = ?"),
                                {versions[0][1], option});
            return r.isEmpty() ? QString() : r[0][0].toString();
        };
        // writeTiff() is given no make, orientation or date, so these are compared for JPEG files
        // only.
        if (!f.tiff) {
            EXPECT_EQ(setting(QStringLiteral("autorotate")), QString::number(autorotate(f.orientation)));
            EXPECT_EQ(setting(QStringLiteral("profilemake")), f.make);
        }
        EXPECT_EQ(setting(QStringLiteral("rating")), QString::number(f.rating));
        // The metadata index rows of the version under `path`.
        auto meta = [&](const QString& path) {
            QStringList values;
            for (const auto& r : rows(QStringLiteral("select b.value from metaDb.Browse b join metaDb.MetaData m on "
                                                     "b.id = m.id where b.childID = ? and m.path = ? order by b.value"),
                                      {versions[0][0], QStringLiteral("Root of All Meta;") + path}))
                values << r[0].toString();
            return values;
        };
        EXPECT_EQ(meta(QStringLiteral("Keywords")), f.keywords);
        EXPECT_EQ(meta(QStringLiteral("Rating")), QStringList(QString::number(f.rating)));
        if (!f.tiff) {
            // The index is a tree: the make is a value under Camera Make and the model a value
            // under that make. Dates nest likewise, so file 16, of 2020:05:17, has 2020 at the
            // top, 05 under 2020 and 17 under 2020;05.
            EXPECT_EQ(meta(QStringLiteral("EXIF;Camera Make")), QStringList(f.make));
            EXPECT_EQ(meta(QStringLiteral("EXIF;Camera Make;") + f.make), QStringList(f.model));
            const QStringList ymd = f.date.left(10).split(QLatin1Char(':'));
            EXPECT_EQ(meta(QStringLiteral("EXIF;Date/Time")), QStringList(ymd[0]));
            EXPECT_EQ(meta(QStringLiteral("EXIF;Date/Time;") + ymd[0]), QStringList(ymd[1]));
            EXPECT_EQ(meta(QStringLiteral("EXIF;Date/Time;%1;%2").arg(ymd[0], ymd[1])), QStringList(ymd[2]));
        }
    }

    // Nothing more than the tree in the catalogue, no temporary left, and the clashing file untouched.
    const auto totals = rows(QStringLiteral("select (select count(*) from MasterFile where coalesce(remove, 0) = 0), "
                                            "(select count(*) from Version where coalesce(remove, 0) = 0)"),
                             {});
    ASSERT_EQ(totals.size(), 1);
    // The loop shows that each file is there once; equal totals show that there is no live row
    // beyond those.
    EXPECT_EQ(totals[0][0].toInt(), kFiles);
    EXPECT_EQ(totals[0][1].toInt(), kFiles);
    // Hidden files are included so that a temporary left under a dotted name is found as well.
    QDirIterator it(library, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_FALSE(ImportFilePlacement::isTemporaryName(QFileInfo(it.next()).fileName())) << it.filePath().toStdString();
    const TreeFile clash = treeFile(kClash);
    const QString clashPath = library + QStringLiteral("/in/") +
                              (clash.folder.isEmpty() ? clash.name : clash.folder + QLatin1Char('/') + clash.name);
    EXPECT_EQ(hex(digest(clashPath)), digests.value(QStringLiteral("clash")));
}

// Starts this same program again with one test selected. A skipped test exits with 0 too, so step
// must be exactly "import" or "check"; any other word would select Check, which skips, and be
// taken for success.
bool runChild(const QString& step, const Child& c)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kStepVar), step);
    env.insert(QString::fromLatin1(kDirVar), c.shared);
    env.insert(QString::fromLatin1(kModeVar), QString::number(c.mode));
    env.insert(QString::fromLatin1(kGuidVar), c.guid.toString());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {step == QLatin1String("import") ? QStringLiteral("--gtest_filter=ImportTreeChild.Import")
                                                 : QStringLiteral("--gtest_filter=ImportTreeChild.Check")});
    if (!child.waitForStarted() || !child.waitForFinished(-1))
        return false;
    // The exit code means nothing after a crash, so a normal exit is required as well.
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

TEST(ImportTree, EveryFileOnceAsANewProcessSeesIt)
{
    if (!qEnvironmentVariable(kStepVar).isEmpty())
        GTEST_SKIP();
    testApp();
    const struct
    {
        int mode;
        const char* what;
    } modes[] = {{1, "copy"}, {0, "move"}, {2, "in place"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.what);
        // In memory where it can be: every placed file and commit is synced.
        QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/lmv-tree-XXXXXX")
                                                                    : QDir::tempPath() + QStringLiteral("/lmv-tree-XXXXXX"));
        ASSERT_TRUE(dir.isValid());
        // A new folder and guid for each mode keep the three catalogues apart. The folder is
        // removed at the end of the round, after both children have finished.
        const Child c{dir.path(), m.mode, QUuid::createUuid()};
        const QString in = c.shared + QStringLiteral("/in");
        QByteArray digests;
        // A move leaves no source to read afterwards, so each digest is noted as soon as its file
        // is written.
        auto note = [&](const QString& key, const QString& path) {
            digests += (hex(digest(path)) + QLatin1Char('\t') + key + QLatin1Char('\n')).toUtf8();
        };
        for (int i = 0; i < kFiles; ++i) {
            const TreeFile f = treeFile(i);
            const QString rel = f.folder.isEmpty() ? f.name : f.folder + QLatin1Char('/') + f.name;
            const QString path = in + QLatin1Char('/') + rel;
            ASSERT_TRUE(f.tiff ? writeTiff(path, i) : writeJpeg(path, f.make, f.model, f.orientation, f.date, i));
            note(rel, path);
            if (f.sidecar) {
                const QString side = QFileInfo(path).path() + QLatin1Char('/') + sidecarName(f.name);
                ASSERT_TRUE(writeSidecar(side, f.rating, f.keywords));
                note(sidecarKey(f), side);
            }
        }
        const TreeFile clash = treeFile(kClash);
        const QString clashPath = c.shared + QStringLiteral("/library/in/") +
                                  (clash.folder.isEmpty() ? clash.name : clash.folder + QLatin1Char('/') + clash.name);
        // Make and model differ from file 0's, so the bytes differ and an overwrite would show in
        // the digest.
        ASSERT_TRUE(writeJpeg(clashPath, QStringLiteral("Other"), QStringLiteral("Cam"), 1, clash.date, 9999));
        note(QStringLiteral("clash"), clashPath);
        QFile list(c.shared + QStringLiteral("/digests"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(digests);
        // Closing writes out what is still buffered, before the check child opens the file.
        list.close();

        // Without an import there is nothing to check, so a failure here ends the test, later
        // modes included; a failed check lets the next mode run.
        ASSERT_TRUE(runChild(QStringLiteral("import"), c));
        EXPECT_TRUE(runChild(QStringLiteral("check"), c));
    }
}

} // namespace
