// Catalogues across processes: a writer imports a folder of generated JPEG and TIFF files through
// the tables and exits, a second process reopens the catalogue by its row id and reads it back;
// a writer killed mid-import leaves its committed batches only; another station is kept out.
// The start-up of the catalogue manager under temporary XDG folders: root database and cache
// catalogue made, reopened, and made anew on the reset flags.
#include "Commands/BUndoData.h"
#include "../../../testsupport/TestWaitLimit.h"
#include "Utilities/FileUtilities.h"
#include "Globals/Globals.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportMasterTable.h"
#include "Catalogue/MetaVersionList.h"
#include "UI/Kit/BSplashScreen.h"

#include "CatalogueFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QAbstractButton>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

namespace {
// The parent puts the child's job into this variable as "mode:flags:row", for example
// "query:ask-hidden:7". main() runs as a child when it is set and as the test program when it is
// empty.
const char* const kMode = "LMV_CATALOGUE_RUN";
// With batches of ten, 25 files make three rounds of 10, 10 and 5. The kill test needs a full
// first batch and a second one to be stopped in.
const int kFiles = 25;
const int kBatch = 10;

// ---------------------------------------------------------------- child side

QTextStream& out()
{
    // Made at the first call, so every part of the child writes through one buffer and the lines
    // keep their order.
    static QTextStream s(stdout);
    return s;
}
void say(const QString& line)
{
    out() << line << "\n";
    // Each line goes out at once: the parent waits for "inside" while this process sleeps in
    // pause(), and text still in the buffer would be lost when it is killed.
    out().flush();
}

// Answers boxes with their first button and reports their titles.
void reportBoxes()
{
    // A modal box runs its own event loop and blocks the code that opened it. A timer still fires
    // in that loop, so it can answer the box from inside.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        // QMessageBox is itself a QDialog, so it has to be tried first; otherwise message boxes
        // would be reported as "question" and rejected.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            say("box=" + box->windowTitle());
            box->buttons().value(0)->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            say("box=question");
            // Read while the question is still open, since the test wants to know what the
            // start-up screen did at that moment.
            if (globals->splashScreen)
                say(QString("splash=") + (globals->splashScreen->isVisible() ? "shown" : "hidden"));
            dialog->reject(); // Cancel: the last work is not resumed
        }
    });
    timer->start(5);
}

// Flags are looked up as substrings, so "ask-hidden" turns on both "ask" and "hidden". A new flag
// must not contain the text of another one.
void startLibrary(const QString& flags)
{
    globals = new Globals;
    globals->systemHome = qEnvironmentVariable("HOME") + "/system";
    // The user data folder the library chooses under the XDG folders, kept by the path set-up.
    globals->settings.setValue(globals->userFolderKey, QString(globals->userHome));
    globals->setupPaths(false);
    globals->freshRootDatabase = flags.contains("resetroot");
    globals->clearCatalogueCache = flags.contains("resetcache");
    if (flags.contains("installed"))
        globals->settings.setValue("camera/install/justInstalled", true);
    globals->recoverImportsAtStart = flags.contains("ask");
    globals->checkImportsAtStart = flags.contains("check");
    // The user once chose to hide warnings of the recovery question's id.
    if (flags.contains("hidden"))
        globals->settings.setValue("WarningDialog/crash.continueImport/ShowWarning", false);
    if (flags.contains("ask")) { // the start-up screen stands while the catalogues open
        globals->splashScreen = new BSplashScreen;
        globals->splashScreen->show();
    }
    // The switches and settings above are in place before this call. The timer of reportBoxes()
    // starts after it, so a box opened inside lateInit() itself would find nobody to answer it.
    globals->lateInit();
    reportBoxes();
}

// File i is 40 + i pixels wide and is a TIFF when i is odd: i = 3 gives photo03.tif, 43 pixels
// wide. importFile() and childQuery() rely on this naming and on these widths.
QStringList makePhotos(const QString& folder)
{
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
        QImage image(40 + i, 30, QImage::Format_RGB32);
        image.fill(qRgb(10 * i % 255, 100, 200 - i));
        // The number is padded to two digits, so the text after "photo" always starts at the same
        // place and childCreate() can turn it back into i.
        const QString path =
            QString("%1/photo%2.%3").arg(folder).arg(i, 2, 10, QChar('0')).arg(i % 2 ? "tif" : "jpg");
        image.save(path);
        paths << path;
    }
    return paths;
}

QByteArray fileBytes(const QString& path)
{
    // A file that can't be opened gives an empty array, the same result as an empty file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One file's master, version with settings, container link, EXIF text and thumbnail, in the
// caller's level; the master's id, or 0.
quint64 importFile(DbIndex db, const QString& path, int n)
{
    AssetManager* a = AssetManager::instance();
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // The rows are made from the outside in: the folder, its path node, the master that points to
    // the node, then the version that points to the master. Each step needs the id from the one
    // before.
    if (!FileUtilitiesServices::registerFolder(db, QString(), folder))
        return 0;
    PathTableItem node;
    if (!a->pathTable.getItemOrAdd(node, db, DbManager::instance()->compressFilesystemPath(db, folder)))
        return 0;
    MasterTableItem master = a->masterTable.getItemOrAdd(info.fileName(), folder, BString(""), node.id, HID());
    if (master.id.isNull())
        return 0;
    ThumbTable::ThumbTableData thumb;
    // The thumbnail is the whole image file and not a scaled picture, which lets childQuery()
    // compare it byte for byte with the file on disk. The array has to live until addThumb()
    // returns, because thumb.data points into it.
    QByteArray bytes = fileBytes(path);
    thumb.data = reinterpret_cast<unsigned char*>(bytes.data());
    thumb.size = quint32(bytes.size());
    master.thumbID = a->thumbTable.addThumb(thumb, db);
    // The width written here repeats the one makePhotos() used: n = 3 gives 43, the value the
    // parent looks for in the EXIF text.
    master.exifID = a->exifTable.addExif(
        XQString(QString("<rdf:Description tiff:Make='Generated' tiff:ImageWidth='%1'/>").arg(40 + n)), db);
    master.camera = BString(n % 2 ? "GenericTiff" : "GenericJpeg");
    // The master row was made before its thumbnail and EXIF ids were known, so they are set on the
    // item and written with a second call.
    a->masterTable.updateItem(master);

    SettingsTableItem settings;
    // Each version gets two settings rows, one for its present settings and one for those of the
    // import. The loop further down fills both with the same items.
    const DbID settingsId = a->settingsTable.addSettings(settings, db);
    SettingsTableItem importSettings;
    const DbID importId = a->settingsTable.addSettings(importSettings, db);
    VersionTableItem version;
    version.masterID = master.id;
    version.settingID = settingsId;
    version.importSettingID = importId;
    version.name = BString(info.completeBaseName());
    // The rating runs from 0 to 4 and is stored twice, here and as a settings item. For photo03
    // both are 3; childQuery() reads the settings item.
    version.rating = n % 5;
    if (!a->versionTable.addItem(version, db))
        return 0;
    QMultiMap<int, NewSettingsItem> items;
    NewSettingsItem rating;
    rating.name = "rating";
    rating.value = QString::number(n % 5);
    items.insert(0, rating);
    // Both words go in under the same key and the same name, which is why the map is a QMultiMap
    // and the items are marked as multi-valued. For photo03 they come back as "n3,photo".
    for (const QString& word : {QString("photo"), QString("n%1").arg(n)}) {
        NewSettingsItem kw;
        kw.name = "keywordlist";
        kw.value = word;
        kw.isMultiValued = true;
        items.insert(0, kw);
    }
    for (DbID id : {settingsId, importId}) {
        // The same items serve both settings rows, so their owner id has to be overwritten before
        // each store; otherwise the second pass would write to the first row again.
        for (auto it = items.begin(); it != items.end(); ++it)
            it->settingsID = id.id;
        a->newSettingsTable.addOrUpdate(items, db, true, true);
    }
    ContainerItem container;
    container.pathID = node.id;
    a->containerInfoTable.getForLibPath(container, db);
    a->containerTable.getItem(container);
    ContainerChildItem child;
    // The child of the container is the version, with its master's id carried beside it. One such
    // row per file gives the 25 "children" the parent expects.
    child.childID = version.id;
    child.type = IDTable::Version;
    child.master = master.id;
    child.name = BString(info.fileName());
    a->containerTable.addChildItem(container, child, true);
    return master.id.id;
}

// The node of a path, with the levels it lacks, as the folder import makes them (lookups and
// inserts on the importer's own connection: no asset runs while it holds the connection).
DbID ensureNode(DbIndex db, const QString& path, const QString& type)
{
    MetaDataTable& meta = AssetManager::instance()->metaDataTable;
    const DbID found = meta.getIDForPath(BString(path), db);
    // A path without ';' is the top of the tree and is looked up but not made. If it is missing,
    // the invalid id travels back up and no level below it is added.
    if (found.isValid() || !path.contains(';'))
        return found;
    MetaTableItem item;
    item.path = BString(path);
    item.type = BString(type);
    // The recursion drops the last part of the path until a known level is found, then adds nodes
    // on the way back. For "Root of All Meta;Keywords;Photos" with just the root present,
    // "Keywords" is added first and "Photos" below it. Added levels take the type of the path
    // asked for.
    item.parent = ensureNode(db, path.left(path.lastIndexOf(';')), type);
    // The parent is tested first, so no node is inserted without a valid parent. The id returned
    // is the one addItem() leaves in the item.
    return item.parent.isValid() && meta.addItem(item, db) ? item.id : DbID();
}

// The keyword links of the versions of the given masters, below "Keywords;Photos".
bool indexKeywords(DbIndex db, const QList<ImportMasterTable::ImportMaster>& files)
{
    AssetManager* a = AssetManager::instance();
    // Links are gathered by node path for the whole batch, so a node shared by many versions is
    // looked up once and gets its links in one call.
    QHash<QString, MetaVersionList> index;
    for (const auto& f : files) {
        for (const DbID& v : a->versionTable.versionsForMaster(DbID(db, f.id))) {
            BString text;
            a->browseTable.getKeywordsForVersion(text, v, BString("keywordlist"));
            for (const QString& word : QString(text).split(',', Qt::SkipEmptyParts)) {
                QList<BrowseTableItem> items{BrowseTableItem()};
                items[0].childID = v;
                MetaVersionList::recursiveMetaInsert("Root of All Meta;Keywords;Photos;" + word, "KW", index, items);
            }
        }
    }
    // The hash has no fixed order, so a child path may come before its parent. That does no harm,
    // because ensureNode() makes the missing levels itself. A path without links still gets its
    // node.
    for (auto it = index.begin(); it != index.end(); ++it) {
        const DbID node = ensureNode(db, it.key(), it->metaItem.type);
        if (node.isNull() || (!it->browseItems.isEmpty() && !a->browseTable.addVersions(node, it->browseItems, true)))
            return false;
    }
    return true;
}

// The result becomes the exit code of the child: 2 when the catalogue did not open, 3 when the
// keywords were not indexed, 4 when a batch did not commit.
int childCreate(const QString& folder, bool pauseInSecondBatch)
{
    DbManager* manager = DbManager::instance();
    const QString catalogue = folder + "/cat";
    QDir().mkpath(catalogue);
    const DbIndex db = manager->open(BString("run"), BString("run"), QUuid::createUuid(), BString(catalogue), true,
                                     false, true);
    if (db == 0)
        return 2;
    manager->mount(db);
    // Said before the import starts, so that the parent knows the row even when this process is
    // killed later.
    say(QString("row=%1").arg(manager->spec(db).id));
    const QStringList photos = makePhotos(folder + "/photos");
    AssetManager* a = AssetManager::instance();
    ImportJobTable::ImportJob job;
    job.db = manager->spec(db).guid;
    job.data = BString("<dorp:ImportPath>'photos'</dorp:ImportPath>");
    job = a->importJobTable.createJob(job, QUuid::createUuid());
    // Every file is listed before the first one is imported. An import that stops halfway thus
    // leaves a row for each file, including those it had not reached.
    QList<ImportMasterTable::ImportMaster> listed;
    for (const QString& p : photos) {
        ImportMasterTable::ImportMaster m;
        m.jobUid = job.uid;
        m.path = BString(p);
        listed.append(m);
    }
    a->importMasterTable.addMasters(listed);
    a->importJobTable.updateJobState(job, 1);
    int batch = 0;
    for (;;) {
        // Asks for files still in the Listed state. Finished batches have moved on to another
        // state, so the loop gets 10, 10, 5 and then an empty list, which ends it.
        QList<ImportMasterTable::ImportMaster> files = a->importMasterTable.getMasters(job.uid, ImportMasterTable::Listed,
                                                                                       kBatch);
        if (files.isEmpty())
            break;
        ++batch;
        BSqlQuery query(db, true);
        // Everything written for the batch up to commit() belongs to this level: masters,
        // versions, links and the states of the file rows. They are kept together or lost
        // together.
        TransactionLevel level(query);
        for (auto& f : files) {
            // Cuts off the five letters of "photo": "photo03" leaves "03", which gives 3.
            const int n = QFileInfo(QString(f.path)).completeBaseName().mid(5).toInt();
            f.id = importFile(db, f.path, n);
            f.state = ImportMasterTable::MasterMade;
            // Comparing addresses finds the last element itself. By then all ten files of the
            // batch are written but not committed, which is the moment the kill test wants.
            if (batch == 2 && pauseInSecondBatch && &f == &files.last()) {
                say("inside");
                // pause() returns after a handled signal, so the loop keeps the process from going
                // on to the commit.
                for (;;)
                    pause(); // killed here, inside the batch's transaction
            }
        }
        a->importMasterTable.updateMaster(files);
        if (!indexKeywords(db, files))
            return 3;
        for (auto& f : files)
            f.state = ImportMasterTable::MetadataAdded;
        a->importMasterTable.updateMaster(files);
        if (!level.commit())
            return 4;
        // Done is written after the commit has succeeded, so a file row can't claim to be finished
        // when its batch was rolled back.
        for (auto& f : files)
            f.state = ImportMasterTable::Done;
        a->importMasterTable.updateMaster(files);
        // Also a signal to killedMidImport(), which takes "batch 1" as proof that the first commit
        // went through.
        say(QString("batch %1").arg(batch));
    }
    // Has to be read before the file rows are removed, as it is counted from them.
    const QPair<int, int> progress = a->importMasterTable.getProgress(job.uid);
    say(QString("progress=%1/%2").arg(progress.first).arg(progress.second));
    a->importMasterTable.removeMasters(job.uid);
    a->importJobTable.removeJob(job);
    return 0;
}

QVariant scalarOf(DbIndex db, const QString& sql)
{
    // A failed query or an empty result gives an invalid value. Printed with toString() it is an
    // empty text and not "0", so a failed count doesn't pass for a count of nothing.
    BSqlQuery q(db, false);
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

int childQuery(const QString& folder, quint64 row)
{
    DbManager* manager = DbManager::instance();
    const DbIndex db = manager->open(row);
    say(QString("index=%1").arg(db));
    if (db == 0)
        return 2;
    AssetManager* a = AssetManager::instance();
    // Counts rows that are not marked as removed; a row can stay in the table with its remove mark
    // set.
    say("masters=" + scalarOf(db, "select count(*) from Master where remove = 0").toString());
    say("versions=" + scalarOf(db, "select count(*) from Version where remove = 0").toString());
    say("files=" + scalarOf(db, "select count(*) from ImportMaster").toString());
    say("links=" + scalarOf(db, "select count(*) from Browse where remove = 0").toString());
    say("children=" + scalarOf(db, "select count(*) from Container").toString());
    say("jobs=" + QString::number(a->importJobTable.jobs(-1).size()));
    say("selection=" + globals->settings.value("LastSelection/active").toString());
    say("installed=" + globals->settings.value("camera/install/justInstalled").toString());
    // The version of photo03 and its master's thumbnail.
    BSqlQuery q(db, false);
    q.exec("select Version.id, Version.masterID, Version.settingID from Version join MasterFile on MasterFile.id = "
           "Version.masterID where MasterFile.filename = 'photo03.tif'");
    // Without photo03 the child still ends with 0. The lines below are then missing, and the
    // parent sees empty texts for them.
    if (!q.next())
        return 0;
    const DbID version(db, q.value(0).toULongLong());
    const DbID masterId(db, q.value(1).toULongLong());
    const DbID settings(db, q.value(2).toULongLong());
    BString words;
    a->browseTable.getKeywordsForVersion(words, version, BString("keywordlist"));
    say("keywords=" + QString(words));
    QMultiMap<int, NewSettingsItem> items;
    a->newSettingsTable.getItems(items, settings, -1);
    for (const NewSettingsItem& i : items)
        if (i.name == "rating")
            say("rating=" + i.value);
    // The keyword is not looked up as a node of its own: the link sits on "Photos" and carries the
    // word in its value column.
    const DbID node = a->metaDataTable.getIDForPath(BString("Root of All Meta;Keywords;Photos"), db);
    say(QString("linked=%1")
            .arg(scalarOf(db, QString("select count(*) from Browse where id = %1 and childid = %2 and value = 'n3' and "
                                      "remove = 0")
                                  .arg(node.id)
                                  .arg(version.id))
                     .toInt()));
    const MasterTableItem master = a->masterTable.getItem(masterId);
    ThumbTable::ThumbTableData thumb = a->thumbTable.getThumb(master.thumbID);
    // The constructor copies the bytes, so the buffer handed over by getThumb() can be freed on
    // the next line before the comparison.
    const QByteArray stored(reinterpret_cast<const char*>(thumb.data), int(thumb.size));
    delete[] thumb.data;
    say(QString("thumb=%1").arg(stored == fileBytes(folder + "/photos/photo03.tif") ? "equal" : "different"));
    say("exif=" + a->exifTable.getExif(master.exifID).value());
    return 0;
}

int childForeign(const QString& folder)
{
    // Opens the folder that childCreate() filled, but under a fresh id. The exit code is 0 even
    // when the catalogue is refused; the parent judges by the index, where 0 means not opened.
    const DbIndex db = DbManager::instance()->open(BString("run"), BString("run"), QUuid::createUuid(),
                                                   BString(folder + "/cat"), true, false, false);
    say(QString("index=%1").arg(db));
    return 0;
}

int childStartUp()
{
    DbManager* manager = DbManager::instance();
    const DbIndex cache = DbManager::s_tmpDb;
    say(QString("cache=%1").arg(cache));
    say("localName=" + QString(manager->spec(cache).localName));
    say("url=" + QString(manager->spec(cache).url));
    say("mounted=" + QString::number(manager->mounted().size()));
    // Two ids in one line, the one noted in the root database and the one of the open catalogue.
    // The parent splits them at the slash and expects them to be equal.
    say("cachedbId=" + InfoTable().property(manager->rootConnection(), "cachedbId").toString() + "/" +
        QString::number(manager->spec(cache).id));
    // Counted before this run adds its own marker, so the number tells what earlier runs left: 0
    // in a new catalogue, 1 after one earlier start.
    say("marks=" + scalarOf(cache, "select count(*) from Paths where nodeName = 'marker'").toString());
    PathTableItem marker;
    AssetManager::instance()->pathTable.addItems(marker, cache, BString("/marker"));
    say("home=" + QString(globals->userHome));
    return 0;
}

int runChild(const QString& mode)
{
    // "query::7" has an empty flags part, and "create" has no further parts at all. value() gives
    // an empty text for a missing part, so both forms work.
    const QStringList parts = mode.split(':');
    startLibrary(parts.value(1));
    const QString folder = qEnvironmentVariable("LMV_RUN_DIR");
    // Stays 1 for an unknown mode, which the parent reports as a failed child.
    int code = 1;
    if (parts[0] == "create")
        code = childCreate(folder, false);
    else if (parts[0] == "kill")
        code = childCreate(folder, true);
    else if (parts[0] == "query")
        code = childQuery(folder, parts.value(2).toULongLong());
    else if (parts[0] == "foreign")
        code = childForeign(folder);
    else if (parts[0] == "startup")
        code = childStartUp();
    // _exit() flushes no buffers, so what is left in the stream has to be written before it.
    out().flush();
    _exit(code); // the parent reads what was said; no teardown of the library's singletons
}

// ---------------------------------------------------------------- parent side

struct ChildRun {
    // Stays -1 unless the child ended by itself, so a killed or crashed child can't look like a
    // success.
    int exitCode = -1;
    // The text before the first '=' of a line is the key. When a key is said twice, the later
    // value replaces the earlier one.
    QMap<QString, QString> said;
    QStringList boxes;
    // The raw output, kept for the messages of failed checks.
    QString all;
};

QProcessEnvironment childEnvironment(const QString& home, const QString& folder, const QString& mode)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kMode, mode);
    env.insert("LMV_RUN_DIR", folder);
    // The home folder decides which station the child is: the same one gives it the settings and
    // root database of earlier runs, another one makes it a stranger to the catalogue.
    env.insert("HOME", home + "/home");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

ChildRun parse(QProcess& child)
{
    ChildRun run;
    run.all = QString::fromUtf8(child.readAllStandardOutput());
    for (const QString& line : run.all.split('\n', Qt::SkipEmptyParts)) {
        // Splits at the first '=', so the EXIF text keeps the ones inside it. Progress lines such
        // as "batch 1" have none and are passed over.
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        if (line.startsWith("box="))
            run.boxes << line.mid(4);
        else
            run.said.insert(line.left(eq), line.mid(eq + 1));
    }
    // The exit code means nothing after a crash, so -1 stands in for it.
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}

ChildRun runChildProcess(const QString& home, const QString& folder, const QString& mode)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment(home, folder, mode));
    // Starts this same test program without arguments; the environment alone makes main() take the
    // child's way.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    EXPECT_TRUE(child.waitForFinished(int(lmvtest::kWaitLimitMs))) << "the program it started to end";
    ChildRun run = parse(child);
    // For a failed child the last 3000 characters of its error output are added, so that the
    // test's message shows why.
    if (run.exitCode != 0)
        run.all += QString::fromUtf8(child.readAllStandardError()).right(3000);
    return run;
}

class RealRun : public ::testing::Test
{
protected:
    // A new folder for each test, removed with the fixture. Children started in one test share it
    // and so see each other's catalogue and settings.
    QTemporaryDir dir;
    QString home() { return dir.path() + "/station"; }
    QString folder() { return dir.path() + "/work"; }
};
} // namespace

TEST_F(RealRun, ImportedInOneProcessReadBackInAnother)
{
    const ChildRun created = runChildProcess(home(), folder(), "create");
    ASSERT_EQ(created.exitCode, 0) << created.all.toStdString();
    // Both places in the pattern are "%1", so a single arg() fills them and gives "25/25".
    EXPECT_EQ(created.said.value("progress"), QString("%1/%1").arg(kFiles)) << "every file row reached state 3";
    EXPECT_TRUE(QFile::exists(folder() + "/cat/base"));
    EXPECT_TRUE(QFile::exists(folder() + "/cat/kestravon.lock"));
    const QString row = created.said.value("row");
    ASSERT_FALSE(row.isEmpty());

    const ChildRun reply = runChildProcess(home(), folder(), "query::" + row);
    ASSERT_EQ(reply.exitCode, 0) << reply.all.toStdString();
    EXPECT_NE(reply.said.value("index"), "0");
    EXPECT_TRUE(reply.boxes.isEmpty()) << reply.boxes.join(", ").toStdString();
    EXPECT_EQ(reply.said.value("masters"), QString::number(kFiles));
    EXPECT_EQ(reply.said.value("versions"), QString::number(kFiles));
    EXPECT_EQ(reply.said.value("files"), "0") << "the job's file rows went with it";
    EXPECT_EQ(reply.said.value("jobs"), "0");
    EXPECT_EQ(reply.said.value("children"), QString::number(kFiles)) << "each version in its folder's container";
    // Two keywords per version, each linked to "Photos" with its value and to "Keywords" by an implied row.
    EXPECT_EQ(reply.said.value("links"), QString::number(4 * kFiles));
    EXPECT_EQ(reply.said.value("keywords"), "n3,photo");
    EXPECT_EQ(reply.said.value("rating"), "3");
    EXPECT_EQ(reply.said.value("linked"), "1");
    EXPECT_EQ(reply.said.value("thumb"), "equal");
    EXPECT_TRUE(reply.said.value("exif").contains("tiff:ImageWidth='43'"));

    // Another station (its own root database and station id) takes over the lock that the ended
    // process left; while a holder runs it is kept out (the lock tests of the opening cases).
    const ChildRun foreign = runChildProcess(dir.path() + "/other", folder(), "foreign");
    ASSERT_EQ(foreign.exitCode, 0) << foreign.all.toStdString();
    EXPECT_NE(foreign.said.value("index"), "0");
    EXPECT_TRUE(foreign.boxes.isEmpty()) << foreign.boxes.join(", ").toStdString();
}

namespace {
// A writer killed inside its second batch of an import; the catalogue's row, empty when the
// writer did not get there.
QString killedMidImport(const QString& home, const QString& folder)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment(home, folder, "kill"));
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!child.waitForStarted(int(lmvtest::kWaitLimitMs)))
        return QString();
    QByteArray said;
    // Output arrives in pieces, so it is collected until the word shows up. The wait has no time
    // limit but fails once the child has ended, which stops the loop.
    while (!said.contains("inside") && child.waitForReadyRead(-1))
        said += child.readAllStandardOutput();
    // On Unix this is SIGKILL: the child gets no chance to commit, roll back or release its lock.
    child.kill();
    EXPECT_TRUE(child.waitForFinished(int(lmvtest::kWaitLimitMs))) << "the program it started to end";
    if (!said.contains("batch 1"))
        return QString();
    // Takes the text between "row=" and the end of its line. With "row=7" at position 0 the line
    // ends at 5, so one character is read from position 4.
    const int rowAt = said.indexOf("row=");
    return QString::fromUtf8(said.mid(rowAt + 4, said.indexOf('\n', rowAt) - rowAt - 4));
}
} // namespace

TEST_F(RealRun, AWriterKilledMidImportLeavesItsCommittedBatches)
{
    const QString row = killedMidImport(home(), folder());
    ASSERT_FALSE(row.isEmpty());

    const ChildRun reply = runChildProcess(home(), folder(), "query::" + row);
    ASSERT_EQ(reply.exitCode, 0) << reply.all.toStdString();
    EXPECT_NE(reply.said.value("index"), "0");
    EXPECT_TRUE(reply.boxes.isEmpty()) << "same station, no question";
    EXPECT_EQ(reply.said.value("masters"), QString::number(kBatch)) << "the first batch only";
    EXPECT_EQ(reply.said.value("versions"), QString::number(kBatch));
    EXPECT_EQ(reply.said.value("links"), QString::number(4 * kBatch));
    // The writer stopped before it stored any new state for the second batch, so 15 of these rows
    // still wait as Listed beside the 10 finished ones.
    EXPECT_EQ(reply.said.value("files"), QString::number(kFiles)) << "the unfinished job keeps its file rows";
    EXPECT_EQ(reply.said.value("jobs"), "1") << "a job that is not temporary waits to be resumed";

    // The first start after an installation drops the unfinished work without asking.
    const ChildRun installed = runChildProcess(home(), folder(), "query:installed:" + row);
    ASSERT_EQ(installed.exitCode, 0) << installed.all.toStdString();
    EXPECT_TRUE(installed.boxes.isEmpty());
    EXPECT_EQ(installed.said.value("jobs"), "0");
    EXPECT_EQ(installed.said.value("files"), "0");
    EXPECT_EQ(installed.said.value("installed"), "false");
    EXPECT_EQ(installed.said.value("masters"), QString::number(kBatch));

    // The recovery question, answered Cancel: asked whatever the user chose for other warnings,
    // as it offers no choice to hide it.
    const ChildRun asked = runChildProcess(home(), folder(), "query:ask-hidden:" + row);
    ASSERT_EQ(asked.exitCode, 0) << asked.all.toStdString();
    EXPECT_EQ(asked.boxes, QStringList("question")) << asked.all.toStdString();
    EXPECT_EQ(asked.said.value("splash"), "hidden") << "the question stands in front of the start-up screen";
    EXPECT_EQ(asked.said.value("selection"), "Invalid");
}

// A start that checks for work left: the question comes when an import was left unfinished (its
// job and file rows still there), and not when nothing was left; answered Cancel, the work goes.
TEST_F(RealRun, AStartThatChecksForLeftWorkAsksOnlyWhenThereIsSome)
{
    const QString row = killedMidImport(home(), folder());
    ASSERT_FALSE(row.isEmpty());
    const ChildRun left = runChildProcess(home(), folder(), "query:check:" + row);
    ASSERT_EQ(left.exitCode, 0) << left.all.toStdString();
    EXPECT_EQ(left.boxes, QStringList("question")) << left.all.toStdString();
    EXPECT_EQ(left.said.value("jobs"), "0");
    EXPECT_EQ(left.said.value("files"), "0");
    EXPECT_EQ(left.said.value("selection"), "Invalid");

    // The same flags again on the same catalogue: the run above removed the job and its file rows,
    // and that alone makes the difference.
    const ChildRun none = runChildProcess(home(), folder(), "query:check:" + row);
    ASSERT_EQ(none.exitCode, 0) << none.all.toStdString();
    EXPECT_TRUE(none.boxes.isEmpty()) << none.all.toStdString();
    EXPECT_EQ(none.said.value("masters"), QString::number(kBatch));
}

TEST_F(RealRun, StartUpMakesReopensAndResetsTheCacheCatalogue)
{
    const ChildRun first = runChildProcess(home(), folder(), "startup");
    ASSERT_EQ(first.exitCode, 0) << first.all.toStdString();
    const QString user = first.said.value("home");
    ASSERT_FALSE(user.isEmpty());
    EXPECT_TRUE(user.startsWith(home())) << user.toStdString();
    EXPECT_TRUE(QFile::exists(user + "/rootdb"));
    // The cache catalogue is spread over four files, and each has to be there after the first
    // start.
    for (const char* f : {"base", "meta", "settings", "thumbs"})
        EXPECT_TRUE(QFile::exists(user + "/cache/" + f)) << f;
    EXPECT_EQ(first.said.value("localName"), "cachedb");
    EXPECT_EQ(first.said.value("url"), user + "/cache");
    EXPECT_EQ(first.said.value("mounted"), "0");
    const QStringList ids = first.said.value("cachedbId").split('/');
    EXPECT_EQ(ids.value(0), ids.value(1));
    EXPECT_EQ(first.said.value("marks"), "0");

    const ChildRun second = runChildProcess(home(), folder(), "startup");
    ASSERT_EQ(second.exitCode, 0) << second.all.toStdString();
    EXPECT_EQ(second.said.value("marks"), "1") << "the cache catalogue was reopened with its rows";
    EXPECT_EQ(second.said.value("cachedbId"), first.said.value("cachedbId"));

    // Each start leaves a marker behind, so both runs begin with one in the cache. A count of 0
    // proves that the catalogue was made anew, for "resetroot" as well.
    for (const QString& flag : {QString("resetcache"), QString("resetroot")}) {
        const ChildRun fresh = runChildProcess(home(), folder(), "startup:" + flag);
        ASSERT_EQ(fresh.exitCode, 0) << fresh.all.toStdString();
        EXPECT_EQ(fresh.said.value("marks"), "0") << flag.toStdString();
        EXPECT_EQ(fresh.said.value("localName"), "cachedb");
    }
}

int main(int argc, char** argv)
{
    const QString mode = qEnvironmentVariable(kMode);
    if (!mode.isEmpty()) {
        // Has to be set before the QApplication is built, as the platform is chosen in its
        // constructor.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        int code = 1;
        // Runs the child's work from inside the event loop, once exec() has started. runChild()
        // leaves through _exit(), so the exit code comes from there and the return below is not
        // reached that way.
        QTimer::singleShot(0, [&] { code = runChild(mode); });
        app.exec();
        return code;
    }
    // The parent shows no windows; it needs an application object for its path and for the child
    // processes.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
