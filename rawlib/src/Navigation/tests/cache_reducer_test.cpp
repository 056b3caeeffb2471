// The cache reducer on the library's own cache catalogue ("cachedb" in the user folder's "cache"):
// folders of versions with aged viewed dates, their preview files, and the schedule settings.
#include "Navigation/CacheReducer.h"

#include "Catalogue/AssetDB.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"

#include "../../Asset/tests/QtApp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One user folder for the program: the catalogue manager opens its cache catalogue once.
QTemporaryDir& home()
{
    // The initializer runs once, at the first call, so XDG_CONFIG_HOME is in place before home()
    // first returns. SetUpTestSuite calls home() ahead of testApp(), so the application starts
    // with the variable already pointing into the temporary folder.
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        qputenv("XDG_CONFIG_HOME", (d->path() + QStringLiteral("/config")).toLocal8Bit());
        return d;
    }();
    return *dir;
}

// SetUp empties these tables and countAll() sums them. A table that addFolder() fills has to be
// listed here, or its rows leak into the next test. Paths is among them, so path ids do not carry
// over and root() makes its row anew.
const char* const kTables[] = {"Container", "ContainerInfo", "Paths", "Version", "Master", "MasterFile",
                               "Exif", "Thumb", "NewSettings", "NewSettingsMulti", "Browse"};

// All tests share one catalogue and one Globals; SetUp brings rows, files and settings back to
// empty. A test then builds folders of a known age with addFolder(), writes the schedule with
// set(), runs the reducer and counts what is left in the tables and on disk.
class Reducer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        home();
        testApp();
        globals = new Globals;
        globals->userHome = home().path() + QStringLiteral("/user");
        globals->settings.clear();
        // The counter has to be 0 before the manager is first created, so that the value read
        // right after it is the effect of that start alone.
        globals->settings.setValue(QStringLiteral("/Preferences/Cache/runsSinceClean"), 0);
        DbManager::instance();
        s_runsAfterStart = globals->settings.value(QStringLiteral("/Preferences/Cache/runsSinceClean")).toInt();
    }
    // Kept in a static because SetUp removes the setting before the first test body can read it;
    // -1 would mean that the suite set-up never got that far.
    static inline int s_runsAfterStart = -1;
    void SetUp() override
    {
        db = DbManager::s_tmpDb;
        ASSERT_NE(db, 0u);
        spec = DbManager::instance()->spec(db);
        BSqlQuery q(db, true);
        // The trigger goes first: AFailingStatementLeavesEveryRow leaves it in the shared
        // catalogue, where it would make the delete from MasterFile below fail.
        ASSERT_TRUE(q.exec(QStringLiteral("drop trigger if exists failing")));
        for (const char* table : kTables)
            ASSERT_TRUE(q.exec(QStringLiteral("delete from %1").arg(QLatin1String(table)))) << table;
        // Files do not go with the rows, so both folders the tests fill are removed as well.
        // Anything a test writes elsewhere it has to clean up itself.
        QDir(cacheFolder() + QStringLiteral("/assets")).removeRecursively();
        QDir(cacheFolder() + QStringLiteral("/Pictures")).removeRecursively();
        // The keys are removed, not set to 0, so a test that leaves one out runs with the
        // reducer's default for it.
        for (const char* key : {"runsSinceClean", "sessions", "sizeLimit", "time", "timeUnits"})
            globals->settings.remove(QStringLiteral("/Preferences/Cache/") + QLatin1String(key));
    }

    // A failing statement marks the test as failed but does not stop it. The returned id has a
    // meaning after an insert only; root() and pathOf() use it as the id of their new row.
    qlonglong exec(const QString& sql, const QVariantList& values = {})
    {
        BSqlQuery q(db, true);
        EXPECT_TRUE(AssetDB::run(q, sql, values)) << sql.toStdString();
        return q.lastInsertId().toLongLong();
    }
    // Gives -1 when the query fails, so an error cannot pass for an empty table.
    int count(const char* table)
    {
        BSqlQuery q(db, false);
        if (!q.exec(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    int countAll()
    {
        int n = 0;
        for (const char* table : kTables)
            n += count(table);
        return n;
    }

    // A browsed folder "Pictures/<name>" viewed `days` ago, with `versions` versions and a preview
    // file for each in its ".cache.noindex" folder. Its container id.
    qlonglong addFolder(const QString& name, double days, int versions)
    {
        // Static, so ids go on rising through the whole program and no two folders or versions
        // share one. The first folder made gets container 1001 and its versions 1002, 1003 and so
        // on.
        static qlonglong next = 1000;
        const qlonglong pictures = pathOf(QStringLiteral("Pictures"), root());
        const qlonglong path = pathOf(name, pictures);
        const qlonglong container = ++next;
        // Days may be a fraction: 14.5 becomes 1252800 seconds back from now. With the year first
        // and every field padded with zeros, these texts sort in the same order as the times they
        // stand for.
        const QString viewed =
            QDateTime::currentDateTime().addSecs(qint64(-days * 86400)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        exec(QStringLiteral("insert into ContainerInfo (id, pathID, open, topItemID, parentID, remove, description, "
                            "reference, viewed) values (?, ?, 0, 0, 0, 0, '', 0, ?)"),
             {container, path, viewed});
        const QString previews = cacheFolder() + QStringLiteral("/Pictures/") + name + QStringLiteral("/.cache.noindex");
        QDir().mkpath(previews);
        for (int i = 0; i < versions; ++i) {
            // A master's rows carry the master's own id, never its version's, and the version's
            // thumbnail, each of its two settings rows and its browse entry are rows of their own.
            const qlonglong v = ++next;
            // For version 1002 the master is 101002 and the import settings are 501002. A delete
            // that used the version's id in place of the master's would leave rows behind, and the
            // counts would show it.
            const qlonglong m = v + 100000;
            exec(QStringLiteral("insert into Exif (id, remove, exif) values (?, 0, x'00')"), {m});
            // Two thumbnails per version, one under its own id and one under its master's, so two
            // surviving versions mean four Thumb rows.
            exec(QStringLiteral("insert into Thumb (id, remove, thumb) values (?, 0, x'00')"), {v});
            exec(QStringLiteral("insert into Thumb (id, remove, thumb) values (?, 0, x'00')"), {m});
            exec(QStringLiteral("insert into Master (id, exifID, thumbID, remove) values (?, ?, ?, 0)"), {m, m, m});
            exec(QStringLiteral("insert into MasterFile (id, filename, pathId, fileDate, xmpDate, remove) values (?, ?, ?, "
                                "'', '', 0)"),
                 {m, QStringLiteral("IMG_%1.JPG").arg(v), path});
            exec(QStringLiteral("insert into Version (id, masterID, thumbID, settingID, importSettingID, remove) values "
                                "(?, ?, ?, ?, ?, 0)"),
                 {v, m, v, v, v + 500000});
            exec(QStringLiteral("insert into Browse (id, childID, value, master, private, implied, remove) values (1, ?, "
                                "'Pictures', 0, 0, 0, 0)"),
                 {v});
            // Both settings tables get a row for the version's current settings and one for its
            // import settings: two rows per version in each table.
            for (qlonglong settings : {v, v + 500000}) {
                exec(QStringLiteral("insert into NewSettings (settingsID, layer, name, value) values (?, 0, 'rating', '3')"),
                     {settings});
                exec(QStringLiteral("insert into NewSettingsMulti (settingsID, layer, name, value) values (?, 0, 'x', '1')"),
                     {settings});
            }
            exec(QStringLiteral("insert into Container (id, childID, userOrder, name, type, master, isStack, remove) "
                                "values (?, ?, 0, '', 2, ?, 0, 0)"),
                 {container, v, m});
            // Version 1002 gets the file "1002prv.noindex". The file closes at the end of each
            // turn of the loop, which also writes its bytes out.
            QFile preview(previews + QStringLiteral("/%1prv.noindex").arg(v));
            EXPECT_TRUE(preview.open(QIODevice::WriteOnly));
            preview.write("preview");
        }
        return container;
    }
    // The root is the row whose parent is 0. It is made on demand, because SetUp has emptied
    // Paths.
    qlonglong root()
    {
        BSqlQuery q(db, false);
        if (q.exec(QStringLiteral("select id from Paths where parentID = 0")) && q.next())
            return q.value(0).toLongLong();
        return exec(QStringLiteral("insert into Paths (nodeName, parentID, remove) values ('__CATALOG_ROOT__', 0, 0)"));
    }
    // Finds the node or inserts it, so asking twice for the same name and parent gives the same
    // id. That is how several calls of addFolder() share one "Pictures" node.
    qlonglong pathOf(const QString& name, qlonglong parent)
    {
        BSqlQuery q(db, false);
        if (AssetDB::run(q, QStringLiteral("select id from Paths where nodeName = ? and parentID = ?"), {name, parent}) &&
            q.next())
            return q.value(0).toLongLong();
        return exec(QStringLiteral("insert into Paths (nodeName, parentID, remove) values (?, ?, 0)"), {name, parent});
    }
    // Counts the folder's child rows, not the Version table; -1 stands for a failed query.
    int versionsOf(qlonglong container)
    {
        BSqlQuery q(db, false);
        AssetDB::run(q, QStringLiteral("select count(*) from Container where id = ?"), {container});
        return q.next() ? q.value(0).toInt() : -1;
    }
    // A missing folder lists no files, so the result is 0 whether the reducer removed the files
    // alone or the folder too.
    int previewsOf(const QString& name)
    {
        return QDir(cacheFolder() + QStringLiteral("/Pictures/") + name + QStringLiteral("/.cache.noindex"))
            .entryList(QDir::Files)
            .size();
    }
    void set(const char* key, int value) { globals->settings.setValue(QStringLiteral("/Preferences/Cache/") + key, value); }
    // The ASSERT macros return from the enclosing function, which therefore has to be void; a
    // failure ends this helper but not the test that called it.
    static void makeFile(const QString& path, qint64 size, const QDateTime& modified)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
        // The time is set last, since resizing the file would move its modification time to now.
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    DbIndex db = 0;
    DbSpec spec;
};

TEST_F(Reducer, EachStartCountsOneRunBeforeTheCacheOpens)
{
    // The catalogue manager started with the counter at 0; the cache catalogue's own open then
    // found nothing to clean, so the run stays counted.
    EXPECT_EQ(s_runsAfterStart, 1);
    // SetUp removed the counter, so counting starts from an absent value, which is taken as 0.
    countCacheRun();
    EXPECT_EQ(globals->settings.value(QStringLiteral("/Preferences/Cache/runsSinceClean")).toInt(), 1);
    countCacheRun();
    EXPECT_EQ(globals->settings.value(QStringLiteral("/Preferences/Cache/runsSinceClean")).toInt(), 2);
}

TEST_F(Reducer, NothingDueTouchesNothing)
{
    // At 100 days the folder is far past the default age of fourteen days, so the schedule alone
    // can keep it.
    const qlonglong old = addFolder(QStringLiteral("old"), 100, 2);
    set("sessions", 0);
    set("runsSinceClean", 5);
    // With "sessions" at 0 no number of counted runs makes a cleaning due, not even five.
    EXPECT_FALSE(reduceCache(spec));
    set("sessions", 3);
    set("runsSinceClean", 2);
    // Two runs out of three: not due yet, and the counter has to stay at 2 for the next start to
    // build on.
    EXPECT_FALSE(reduceCache(spec));
    EXPECT_EQ(versionsOf(old), 2);
    EXPECT_EQ(globals->settings.value(QStringLiteral("/Preferences/Cache/runsSinceClean")).toInt(), 2);
    // No run counted yet: nothing is due, even cleaning every run.
    globals->settings.remove(QStringLiteral("/Preferences/Cache/runsSinceClean"));
    // Without the key "sessions" counts as 1, so what holds the cleaning back now is the run count
    // of 0.
    globals->settings.remove(QStringLiteral("/Preferences/Cache/sessions"));
    EXPECT_FALSE(reduceCache(spec));
    EXPECT_EQ(versionsOf(old), 2);
}

TEST_F(Reducer, AgeLimitInWeeksRemovesFoldersViewedBeforeIt)
{
    // Two weeks are 14 days, so 15 and 13 days lie one day on either side of the limit.
    const qlonglong old = addFolder(QStringLiteral("old"), 15, 3);
    const qlonglong recent = addFolder(QStringLiteral("recent"), 13, 2);
    const QDateTime now = QDateTime::currentDateTime();
    // These four files part the two conditions: a file goes when it is old and its name ends in
    // "prv.noindex". The recent preview and the old picture each meet just one of them, and folder
    // "b" holds nothing but a file that goes.
    makeFile(cacheFolder() + QStringLiteral("/assets/a/oldprv.noindex"), 10, now.addDays(-30));
    makeFile(cacheFolder() + QStringLiteral("/assets/a/newprv.noindex"), 10, now.addDays(-1));
    makeFile(cacheFolder() + QStringLiteral("/assets/a/old.jpg"), 10, now.addDays(-30));
    makeFile(cacheFolder() + QStringLiteral("/assets/b/olderprv.noindex"), 10, now.addDays(-40));
    set("runsSinceClean", 1);
    set("time", 2);
    set("timeUnits", 1);
    EXPECT_TRUE(reduceCache(spec));
    EXPECT_EQ(versionsOf(old), 0);
    EXPECT_EQ(versionsOf(recent), 2);
    // What is left belongs to the two versions of "recent": one row each in Version, Master,
    // MasterFile, Exif and Browse, two each in Thumb and the settings tables.
    EXPECT_EQ(count("Version"), 2);
    EXPECT_EQ(count("Master"), 2);
    EXPECT_EQ(count("MasterFile"), 2);
    EXPECT_EQ(count("Thumb"), 4);
    EXPECT_EQ(count("Exif"), 2);
    EXPECT_EQ(count("NewSettings"), 4);
    EXPECT_EQ(count("NewSettingsMulti"), 4);
    EXPECT_EQ(count("Browse"), 2);
    // The container's own row goes along with its versions.
    EXPECT_EQ(count("ContainerInfo"), 1);
    EXPECT_EQ(globals->settings.value(QStringLiteral("/Preferences/Cache/runsSinceClean")).toInt(), 0);
    EXPECT_FALSE(QFile::exists(cacheFolder() + QStringLiteral("/assets/a/oldprv.noindex")));
    EXPECT_TRUE(QFile::exists(cacheFolder() + QStringLiteral("/assets/a/newprv.noindex")));
    EXPECT_TRUE(QFile::exists(cacheFolder() + QStringLiteral("/assets/a/old.jpg")));
    EXPECT_FALSE(QDir(cacheFolder() + QStringLiteral("/assets/b")).exists()); // emptied, then removed
}

TEST_F(Reducer, AgeOffOrNothingOldEnoughRemovesNothing)
{
    const qlonglong recent = addFolder(QStringLiteral("recent"), 1, 2);
    set("runsSinceClean", 1);
    set("time", 0);
    // An age of 0 switches the age rule off. The call returns false, so the run counter keeps its
    // 1 and the calls below are still due without setting it again.
    EXPECT_FALSE(reduceCache(spec));
    set("time", 14);
    set("timeUnits", 0);
    EXPECT_FALSE(reduceCache(spec));
    EXPECT_EQ(versionsOf(recent), 2);
    EXPECT_EQ(globals->settings.value(QStringLiteral("/Preferences/Cache/runsSinceClean")).toInt(), 1);
    // Months count thirty days.
    set("time", 1);
    set("timeUnits", 2);
    // Half a day on either side of thirty days, so a month counted as 29 or 31 days would fail one
    // of the two expectations.
    const qlonglong older = addFolder(QStringLiteral("older"), 30.5, 1);
    const qlonglong month = addFolder(QStringLiteral("month"), 29.5, 1);
    EXPECT_TRUE(reduceCache(spec));
    EXPECT_EQ(versionsOf(older), 0);
    EXPECT_EQ(versionsOf(month), 1);
    EXPECT_EQ(versionsOf(recent), 2);
}

TEST_F(Reducer, DefaultsCleanEveryRunByFourteenDays)
{
    // Neither "time" nor "timeUnits" is set here, and the two ages lie half a day on either side
    // of the default fourteen days.
    const qlonglong old = addFolder(QStringLiteral("old"), 14.5, 1);
    const qlonglong recent = addFolder(QStringLiteral("recent"), 13.5, 1);
    set("runsSinceClean", 1); // one run counted; "sessions" is 1 when absent
    EXPECT_TRUE(reduceCache(spec));
    EXPECT_EQ(versionsOf(old), 0);
    EXPECT_EQ(versionsOf(recent), 1);
}

TEST_F(Reducer, SizeLimitTakesWholeLeastRecentlyViewedFolders)
{
    // Five, then one, then one version: six per MB asked for takes exactly the first two.
    const qlonglong a = addFolder(QStringLiteral("a"), 5, 5);
    const qlonglong b = addFolder(QStringLiteral("b"), 4, 1);
    const qlonglong c = addFolder(QStringLiteral("c"), 3, 1);
    // 3 << 20 bytes are 3 MB, which lifts the cache to a size that whole-megabyte limits can be
    // set around.
    makeFile(cacheFolder() + QStringLiteral("/assets/big.bin"), 3 << 20, QDateTime::currentDateTime());
    set("runsSinceClean", 1);
    set("time", 0);
    // The empty path stands for the cache folder itself. The shift rounds down, so a cache of 3.2
    // MB measures 3 and a limit of 3 is not exceeded.
    const int megabytes = int(folderSize(QString(), 0) >> 20);
    ASSERT_GE(megabytes, 3);
    // Exactly at the limit: nothing.
    set("sizeLimit", megabytes);
    EXPECT_FALSE(reduceCache(spec));
    EXPECT_EQ(count("Version"), 7);
    // One MB above: six versions asked for, so whole folders until at least six are counted.
    set("sizeLimit", megabytes - 1);
    // One MB over asks for six versions. Folder "a" brings five, which is short, so "b" is taken
    // too and makes six; "c" is viewed last and stays with its preview.
    EXPECT_TRUE(reduceCache(spec));
    EXPECT_EQ(versionsOf(a), 0);
    EXPECT_EQ(versionsOf(b), 0);
    EXPECT_EQ(versionsOf(c), 1);
    EXPECT_EQ(previewsOf(QStringLiteral("a")), 0);
    EXPECT_EQ(previewsOf(QStringLiteral("b")), 0);
    EXPECT_EQ(previewsOf(QStringLiteral("c")), 1);
}

TEST_F(Reducer, SizeLimitTakesALoneFolderOfOneVersion)
{
    // Six versions are asked for and the catalogue holds one. Running out of folders has to end
    // the search with that one taken, not with nothing done.
    const qlonglong lone = addFolder(QStringLiteral("lone"), 2, 1);
    makeFile(cacheFolder() + QStringLiteral("/assets/big.bin"), 3 << 20, QDateTime::currentDateTime());
    set("runsSinceClean", 1);
    set("time", 0);
    set("sizeLimit", int(folderSize(QString(), 0) >> 20) - 1);
    EXPECT_TRUE(reduceCache(spec));
    EXPECT_EQ(versionsOf(lone), 0);
    EXPECT_EQ(count("Version"), 0);
    EXPECT_EQ(previewsOf(QStringLiteral("lone")), 0);
    EXPECT_EQ(globals->settings.value(QStringLiteral("/Preferences/Cache/runsSinceClean")).toInt(), 0);
}

TEST_F(Reducer, SizeLimitZeroEmptiesTheCache)
{
    addFolder(QStringLiteral("a"), 5, 3);
    addFolder(QStringLiteral("b"), 1, 2);
    // A few MB: twice that is asked for, six versions a MB, so every folder goes.
    makeFile(cacheFolder() + QStringLiteral("/assets/big.bin"), 3 << 20, QDateTime::currentDateTime());
    set("runsSinceClean", 1);
    set("time", 0);
    set("sizeLimit", 0);
    // Even the 3 MB of the big file alone, at six versions a MB, ask for 18, and five exist.
    EXPECT_TRUE(reduceCache(spec));
    EXPECT_EQ(count("Version"), 0);
    EXPECT_EQ(count("Container"), 0);
}

TEST_F(Reducer, AFailingStatementLeavesEveryRow)
{
    addFolder(QStringLiteral("old"), 30, 3);
    const int before = countAll();
    // The master files cannot go; the statements after it (the masters) would succeed.
    exec(QStringLiteral("create trigger failing before delete on MasterFile begin select raise(FAIL, 'kept'); end"));
    QStringList ids;
    {
        // The block ends the query before deleteVersions() starts its transaction on the same
        // catalogue.
        BSqlQuery q(db, false);
        ASSERT_TRUE(q.exec(QStringLiteral("select id from Version")));
        while (q.next())
            ids << QStringLiteral("'%1'").arg(q.value(0).toString());
    }
    // In SQLite, raise(FAIL) stops the statement but neither undoes earlier changes nor ends the
    // transaction. The rows come back only if deleteVersions() rolls back itself and runs nothing
    // further after the failure.
    EXPECT_FALSE(deleteVersions(ids.join(QLatin1Char(',')), spec));
    EXPECT_EQ(countAll(), before);
    // The folder is 30 days old, so the age rule picks it and meets the same trigger. Its three
    // preview files have to stay, because the rows that refer to them do.
    EXPECT_FALSE(reduceCacheByAge(14, spec));
    EXPECT_EQ(countAll(), before);
    EXPECT_EQ(previewsOf(QStringLiteral("old")), 3);
}

TEST_F(Reducer, LinksAreNotFollowed)
{
    QTemporaryDir outside;
    const QString assets = cacheFolder() + QStringLiteral("/assets");
    const QDateTime old = QDateTime::currentDateTime().addDays(-60);
    makeFile(assets + QStringLiteral("/x/oldprv.noindex"), 10, old);
    makeFile(outside.path() + QStringLiteral("/keepprv.noindex"), 10, old);
    // "loop" points back at the folder being walked, so following it would never end; "out" leads
    // to a folder that is not part of the cache.
    ASSERT_TRUE(QFile::link(assets, assets + QStringLiteral("/x/loop")));
    ASSERT_TRUE(QFile::link(outside.path(), assets + QStringLiteral("/out")));
    EXPECT_GT(folderSize(assets, 0), 0u); // ends
    // With now as the cutoff both 60-day-old previews are old enough, so the outer one survives
    // only because its link is not followed.
    EXPECT_TRUE(killOldFiles(QString(), QDateTime::currentDateTime()));
    EXPECT_FALSE(QFile::exists(assets + QStringLiteral("/x/oldprv.noindex")));
    EXPECT_TRUE(QFile::exists(outside.path() + QStringLiteral("/keepprv.noindex")));
}

TEST_F(Reducer, DamagedNodeNamesCannotLeadOutOfTheCache)
{
    const qlonglong up = pathOf(QStringLiteral(".."), root());
    const qlonglong upUp = pathOf(QStringLiteral(".."), up);
    // The path is put together from node names just as they are stored, so ".." does come through
    // here. Keeping out of such places is left to killPreviews(), checked below.
    EXPECT_EQ(getPreviewsAt(QString::number(upUp), QString(), spec), QStringLiteral("/../.."));
    EXPECT_EQ(getPreviewsAt(QString::number(root()), QString(), spec), QString());
    // The cache folder lies in the user folder, so one step up is the user folder and two steps up
    // the temporary folder. Each gets a preview folder that a path with ".." would reach.
    const QString victim = QFileInfo(cacheFolder() + QStringLiteral("/../.cache.noindex")).absoluteFilePath();
    makeFile(victim + QStringLiteral("/precious.jpg"), 10, QDateTime::currentDateTime());
    const QString victim2 = QFileInfo(cacheFolder() + QStringLiteral("/../../.cache.noindex")).absoluteFilePath();
    makeFile(victim2 + QStringLiteral("/precious.jpg"), 10, QDateTime::currentDateTime());
    killPreviews(QStringLiteral("'%1','%2'").arg(up).arg(upUp), spec);
    EXPECT_TRUE(QFile::exists(victim + QStringLiteral("/precious.jpg")));
    EXPECT_TRUE(QFile::exists(victim2 + QStringLiteral("/precious.jpg")));
    // SetUp does not reach these two folders, so they are removed here.
    QDir(victim).removeRecursively();
    QDir(victim2).removeRecursively();
    // A root node cleans the cache folder's own previews.
    makeFile(cacheFolder() + QStringLiteral("/.cache.noindex/p.jpg"), 10, QDateTime::currentDateTime());
    // The root's path is empty, which leaves the cache folder with "/.cache.noindex" appended.
    EXPECT_TRUE(killPreviews(QStringLiteral("'%1'").arg(root()), spec));
    EXPECT_FALSE(QFile::exists(cacheFolder() + QStringLiteral("/.cache.noindex/p.jpg")));
}

// A damaged parent link that loops (a folder its own parent) ends: the walk up follows at most
// 4096 folders, as deep as any tree it reads.
TEST_F(Reducer, APreviewsPathOverALoopingParentLinkEnds)
{
    const qlonglong loop = pathOf(QStringLiteral("L"), root());
    exec(QStringLiteral("update Paths set parentID = id where id = ?"), {loop});
    const QString path = getPreviewsAt(QString::number(loop), QString(), spec);
    EXPECT_EQ(path.count(QStringLiteral("/L")), 4096);
    // Each step adds the two characters "/L", so 4096 steps give 8192 and nothing else is in the
    // path.
    EXPECT_EQ(path.size(), 2 * 4096);
    // A sound chain is followed to its root.
    const qlonglong a = pathOf(QStringLiteral("a"), root());
    const qlonglong b = pathOf(QStringLiteral("b"), a);
    // The root ends the walk and adds no name of its own: the path starts at "/a".
    EXPECT_EQ(getPreviewsAt(QString::number(pathOf(QStringLiteral("c"), b)), QString(), spec), QStringLiteral("/a/b/c"));
}

TEST_F(Reducer, FolderSizeCountsFilesAndFolders)
{
    QTemporaryDir d;
    // The second argument is a running total that the result is added to. An empty folder adds
    // nothing, so the folder asked about does not count itself.
    EXPECT_EQ(folderSize(d.path(), 7), 7u);
    QDir(d.path()).mkdir(QStringLiteral("empty"));
    // Each folder inside counts as 4096 bytes, whatever it holds.
    EXPECT_EQ(folderSize(d.path(), 7), 7u + 4096u);
    makeFile(d.path() + QStringLiteral("/empty/f"), 100, QDateTime::currentDateTime());
    EXPECT_EQ(folderSize(d.path(), 0), 4096u + 100u);
    // A missing folder gives the total back unchanged, here 3.
    EXPECT_EQ(folderSize(d.path() + QStringLiteral("/missing"), 3), 3u);
    EXPECT_GT(availableDiskSpace(d.path()), 0u);
    EXPECT_EQ(availableDiskSpace(d.path() + QStringLiteral("/missing")), 0u);
}

// The free space is the file system's own figure for an unprivileged user, in whole megabytes
// (read twice around ours: other writers on the disk move it a little).
TEST_F(Reducer, FreeSpaceIsTheFileSystemsAvailableBytesInMegabytes)
{
    QTemporaryDir d;
    QStorageInfo disk(d.path());
    const qint64 before = disk.bytesAvailable() >> 20;
    const qint64 ours = qint64(availableDiskSpace(d.path()));
    // QStorageInfo keeps the figures it read when it was made, so without this the second reading
    // would repeat the first.
    disk.refresh();
    const qint64 after = disk.bytesAvailable() >> 20;
    // At a steady 9 MB the slack below is 4, so a result of 0 still falls outside the range. On a
    // nearly full disk the comparison would prove little.
    ASSERT_GT(before, 8);
    // Four MB plus one percent: with 50000 MB free, 504 MB either way.
    const qint64 slack = 4 + qMax(before, after) / 100;
    EXPECT_GE(ours, qMin(before, after) - slack);
    EXPECT_LE(ours, qMax(before, after) + slack);
}

} // namespace
