// The settings change command over versions of generated JPEG files in a catalogue on disk:
// history records made, merged, cut and swapped back on push, undo and redo, with the History,
// Revision and Settings rows read back by SQL after each step; and the revision marks of a
// bulk step that many versions share.
#include "Asset/AssetHub.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Options/OptionIds.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Asset/SettingsRequestor.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include "../../Asset/tests/TestAssets.h"
#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"

#include <QImage>

namespace {

// Pushes exposure changes through an undo stack and compares the history list in memory, the
// resulting exposure and the marks stored in the database. A pushed change opens a history record,
// and write stores and closes it; a change pushed before that folds into the open record, so where
// a test calls write decides how many records it gets. Pushing after an undo cuts the later
// records and hides their rows, and undo and redo exchange the two branches. The last tests give
// two versions one revision, whose own mark depends on the rows of both.
class SettingsCommand : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        AssetHub::instance();
        // TearDown takes this monitor away again, since the mangler is a singleton that outlives
        // the test.
        TMMangler::instance()->setMonitor(AssetHub::instance());
        SettingsRequestor::instance();
        CameraReaderFactory::initialize();
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
    }
    void TearDown() override
    {
        // Queued events are delivered first, while the monitor is still in place.
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
    }

    // A version of a freshly generated JPEG, its settings rows stored under its own id.
    DbID importVersion(const QString& name, QRgb colour = 0xff336699)
    {
        QImage image(48, 32, QImage::Format_RGB32);
        image.fill(colour);
        // EXPECT is used here because GoogleTest's ASSERT macros return without a value, which a
        // function returning an id does not allow.
        EXPECT_TRUE(image.save(folderPath + QLatin1Char('/') + name, "JPG"));
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
        // Default settings are written out as rows under the new id, followed by the Settings row
        // that currentHistoryRow reads later.
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        settings.toSettingsItems(rows, id, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        EXPECT_TRUE(assets->settingsTable.addSettings(id, db));
        // Keeps a reference to the master for as long as the fixture lives.
        masters.append(m);
        return id;
    }

    // Waits for the version before asking for its settings asset, then waits for that too, so
    // callers can read the history and layers at once. The id must name an existing version.
    AssetPtr<SettingsAsset> settingsOf(const DbID& id)
    {
        AssetPtr<VersionAsset> v(assets->getAsset(id, "", false));
        EXPECT_FALSE(v.isNull());
        AutoUser user;
        v->waitBlock(user);
        AssetPtr<SettingsAsset> s = v->settingsAsset();
        s->waitBlock(user);
        return s;
    }

    // Builds a change that carries the exposure option alone, in a single layer. The object is
    // allocated here and handed on to the command.
    static Settings* exposure(double value)
    {
        auto* change = new Settings(false);
        SettingsLayer* l = layer(0, -1);
        l->name = BString();
        l->options->setDouble(OptionId::kExposureval, 0, value, false);
        change->addLayer(l);
        return change;
    }

    // Reads from layer 0. Without that layer or its options the result is -999, which cannot match
    // the small exposures the tests expect.
    double exposureOf(const DbID& id)
    {
        AssetPtr<SettingsAsset> s = settingsOf(id);
        SettingsLayer* main = s->settings.layerByID(0);
        bool found = false;
        return main && main->options ? main->options->getDouble(OptionId::kExposureval, 0, found) : -999;
    }

    bool push(QList<DbID> versions, double value, const QString& text)
    {
        return stack.push(new SettingsChangedCmd(versions, exposure(value), text, QStringList()));
    }

    // The deferred write, done now.
    void write(const DbID& id) { ASSERT_TRUE(settingsOf(id)->write()); }

    // Removed marks of a revision's History rows of one version: "live", "removed", "mixed" or "none".
    QString historyMark(const DbID& version, qint64 revision)
    {
        // Live and removed rows are counted apart so that a half-finished marking shows up: two
        // live rows and one removed give "mixed", which fails a test expecting either state. A
        // revision with no rows for this version gives "none".
        const int live = scalar(QStringLiteral("select count(*) from History where settingsID = %1 and revision = %2 "
                                               "and remove = 0")
                                    .arg(version.id)
                                    .arg(revision))
                             .toInt();
        const int gone = scalar(QStringLiteral("select count(*) from History where settingsID = %1 and revision = %2 "
                                               "and remove = 1")
                                    .arg(version.id)
                                    .arg(revision))
                             .toInt();
        return live && gone ? "mixed" : live ? "live" : gone ? "removed" : "none";
    }
    QVariant revisionMark(qint64 revision)
    {
        // One mark for the whole revision, whichever versions use it, unlike the History rows,
        // which are marked per version.
        return scalar(QStringLiteral("select remove from Revision where revision = %1").arg(revision));
    }
    QVariant currentHistoryRow(const DbID& version)
    {
        // The column holds the revision id of the current record, not its index in the list; the
        // tests compare it with historyId.
        return scalar(QStringLiteral("select currentHistory from Settings where id = %1").arg(version.id));
    }
    // Ids in list order, so equal results mean the same records in the same sequence.
    QList<qint64> revisions(const DbID& id)
    {
        QList<qint64> r;
        for (SettingsHistoryRecord* record : settingsOf(id)->history)
            r << record->historyId;
        return r;
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    QList<AssetPtr<ImageMasterAsset>> masters;
    // Each test starts with an empty stack of its own, separate from the shared Commander.
    BUndoStack stack;
};

TEST_F(SettingsCommand, EmptyHistoryGetsItsFirstRecordAndStepsOverIt)
{
    const DbID v = importVersion(QStringLiteral("a.jpg"));
    ASSERT_TRUE(push({v}, 0.5, QStringLiteral("Exposure")));
    AssetPtr<SettingsAsset> s = settingsOf(v);
    ASSERT_EQ(s->history.size(), 1);
    EXPECT_EQ(s->currentHistory, 0);
    EXPECT_DOUBLE_EQ(exposureOf(v), 0.5);
    EXPECT_EQ(s->history[0]->text, QStringLiteral("Exposure"));
    // The rows are read by SQL next, so the deferred write has to happen first.
    write(v);
    const qint64 r = s->history[0]->historyId;
    EXPECT_EQ(historyMark(v, r), "live");
    EXPECT_EQ(revisionMark(r).toInt(), 0);
    EXPECT_EQ(currentHistoryRow(v).toLongLong(), r);

    // Capturing starts after the push, so the line looked for below must come from undo or redo.
    LogCapture log;
    stack.undo();
    // An index of -1 means that no record is current. The single record stays at index 0, where
    // redo finds it.
    EXPECT_EQ(s->currentHistory, -1);
    EXPECT_EQ(s->history.size(), 1) << "the record stays as the branch after the current one";
    EXPECT_NE(exposureOf(v), 0.5);
    EXPECT_EQ(historyMark(v, r), "live") << "nothing was cut, so nothing is hidden";

    stack.redo();
    EXPECT_EQ(s->currentHistory, 0);
    EXPECT_DOUBLE_EQ(exposureOf(v), 0.5);
    EXPECT_FALSE(log.lines().filter(QStringLiteral("History count: ")).isEmpty());
}

TEST_F(SettingsCommand, NewBranchCutsTheOldOneAndUndoSwapsThemBack)
{
    const DbID v = importVersion(QStringLiteral("b.jpg"));
    AssetPtr<SettingsAsset> s = settingsOf(v);
    for (double value : {0.1, 0.2, 0.3}) {
        ASSERT_TRUE(push({v}, value, QStringLiteral("step %1").arg(value)));
        write(v); // stored and closed: the next change makes a record of its own
    }
    // Three stored steps leave the index at 2; two undos bring it to 0, with records 1 and 2 still
    // behind it as the branch to be cut.
    stack.undo();
    stack.undo();
    write(v);
    ASSERT_EQ(s->currentHistory, 0);
    // Taken before the new branch, as the reference for what undo must bring back: three ids in
    // their order.
    const QList<qint64> old = revisions(v);
    ASSERT_EQ(old.size(), 3);
    EXPECT_DOUBLE_EQ(exposureOf(v), 0.1);

    // With record 0 current, this push drops records 1 and 2 from the list and appends its own,
    // giving two records with index 1 current.
    ASSERT_TRUE(push({v}, 0.9, QStringLiteral("new branch")));
    write(v);
    QList<qint64> now = revisions(v);
    ASSERT_EQ(now.size(), 2);
    EXPECT_EQ(now[0], old[0]);
    const qint64 mine = now[1];
    EXPECT_EQ(s->currentHistory, 1);
    EXPECT_EQ(historyMark(v, old[1]), "removed");
    EXPECT_EQ(historyMark(v, old[2]), "removed");
    // No other version uses this revision, so hiding its rows here hides the revision as well.
    EXPECT_EQ(revisionMark(old[1]).toInt(), 1);
    EXPECT_EQ(historyMark(v, mine), "live");
    EXPECT_EQ(currentHistoryRow(v).toLongLong(), mine);

    stack.undo();
    write(v);
    // Undo exchanges the tails: the list is again the three old ids, while the new record leaves
    // the list and its rows are marked removed but kept for redo.
    EXPECT_EQ(revisions(v), old) << "the cut branch is back after the current record";
    EXPECT_EQ(s->currentHistory, 0);
    EXPECT_DOUBLE_EQ(exposureOf(v), 0.1);
    EXPECT_EQ(historyMark(v, mine), "removed");
    EXPECT_EQ(revisionMark(mine).toInt(), 1);
    EXPECT_EQ(historyMark(v, old[1]), "live");
    EXPECT_EQ(historyMark(v, old[2]), "live");
    EXPECT_EQ(revisionMark(old[2]).toInt(), 0);
    EXPECT_EQ(currentHistoryRow(v).toLongLong(), old[0]);

    LogCapture log;
    stack.redo();
    write(v);
    EXPECT_EQ(revisions(v), now);
    EXPECT_EQ(s->currentHistory, 1);
    EXPECT_DOUBLE_EQ(exposureOf(v), 0.9);
    EXPECT_EQ(historyMark(v, mine), "live");
    EXPECT_EQ(historyMark(v, old[1]), "removed");
    EXPECT_EQ(currentHistoryRow(v).toLongLong(), mine);
    // The filter matches the logged text letter by letter, and this message is spelt differently
    // from the one in the empty history test.
    EXPECT_FALSE(log.lines().filter(QStringLiteral("Hitory count: ")).isEmpty());

    // Undo and redo again repeat the same states.
    stack.undo();
    // Repeating the exchange catches a swap that loses or doubles a record after the first round.
    EXPECT_EQ(revisions(v), old);
    stack.redo();
    EXPECT_EQ(revisions(v), now);
    EXPECT_EQ(historyMark(v, old[2]), "removed");
}

TEST_F(SettingsCommand, FoldedChangesAreOneUndoStep)
{
    const DbID v = importVersion(QStringLiteral("c.jpg"));
    const double before = exposureOf(v);
    ASSERT_TRUE(push({v}, 0.4, QStringLiteral("first")));
    // No write comes between the two pushes, so the first record is still open. The second change
    // folds into it, and the two commands merge into one that carries the newer text.
    ASSERT_TRUE(push({v}, 0.7, QStringLiteral("second")));
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), QStringLiteral("second"));
    AssetPtr<SettingsAsset> s = settingsOf(v);
    EXPECT_EQ(s->history.size(), 1);
    EXPECT_EQ(s->history[0]->text, QStringLiteral("second"));
    EXPECT_DOUBLE_EQ(exposureOf(v), 0.7);
    stack.undo();
    EXPECT_DOUBLE_EQ(exposureOf(v), before) << "one undo steps back over both changes";
}

TEST_F(SettingsCommand, AtTheCleanMarkAFoldedChangeStaysItsOwnStep)
{
    const DbID v = importVersion(QStringLiteral("d.jpg"));
    const double before = exposureOf(v);
    ASSERT_TRUE(push({v}, 0.4, QStringLiteral("first")));
    // The clean mark has to stay reachable, so the stack keeps the next command apart. The history
    // record is still open and takes the change anyway: two commands, one record.
    stack.setClean();
    ASSERT_TRUE(push({v}, 0.7, QStringLiteral("second")));
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(settingsOf(v)->history.size(), 1) << "folded into the open record all the same";
    // Undoes one command of two, yet the exposure goes from 0.7 to its value before both changes,
    // not to 0.4, because the step covers the whole record.
    stack.undo();
    EXPECT_DOUBLE_EQ(exposureOf(v), before) << "undoing it steps back over the whole record";
}

TEST_F(SettingsCommand, MissingVersionsAreSkipped)
{
    const DbID v = importVersion(QStringLiteral("e.jpg"));
    // The missing id comes first, so this also shows that skipping it does not end the loop before
    // v is reached.
    ASSERT_TRUE(push({DbID(db, 999999), v}, 0.6, QStringLiteral("both")));
    EXPECT_DOUBLE_EQ(exposureOf(v), 0.6);
    stack.undo();
    EXPECT_NE(exposureOf(v), 0.6);
    stack.redo();
    EXPECT_DOUBLE_EQ(exposureOf(v), 0.6);
}

TEST_F(SettingsCommand, MergeOnlyWithAMergeableSettingsCommand)
{
    // These commands are never pushed, so mergeWith is tested on its own, without a stack and
    // without loading version 1.
    SettingsChangedCmd older({DbID(db, 1)}, exposure(0.1), QStringLiteral("older"), QStringList());
    SettingsChangedCmd newer({DbID(db, 1)}, exposure(0.2), QStringLiteral("newer"), QStringList());
    BUndoCommand plain(QStringLiteral("plain"));
    EXPECT_EQ(older.id(), 1);
    EXPECT_FALSE(older.mergeWith(nullptr));
    EXPECT_FALSE(older.mergeWith(&plain));
    EXPECT_FALSE(older.mergeWith(&newer)) << "not mergeable";
    // The earlier attempt failed with neither flag set; now both are set and the merge goes
    // through.
    newer.mergeable = true;
    older.mergeable = true;
    EXPECT_TRUE(older.mergeWith(&newer));
    EXPECT_EQ(older.BUndoCommand::text(), QStringLiteral("newer"));
    // The merge takes the newer text and clears the flag, so a further merge would need it set
    // again.
    EXPECT_FALSE(older.mergeable);
    EXPECT_EQ(older.undoData.m_db, DbIndex(db));
}

// A bulk step files one revision for many versions; hiding it for one leaves the others'.
TEST_F(SettingsCommand, SharedRevisionIsHiddenPerVersion)
{
    const DbID a = importVersion(QStringLiteral("f.jpg"));
    const DbID b = importVersion(QStringLiteral("g.jpg"));
    const qint64 shared = assets->revisionTable.newRevision(db, QStringLiteral("bulk"));
    // A negative id means the revision could not be created.
    ASSERT_GE(shared, 0);
    for (const DbID& v : {a, b}) {
        QMultiMap<int, NewSettingsItem> rows;
        NewSettingsItem item;
        item.name = QStringLiteral("exposure");
        item.value = QStringLiteral("1");
        item.revision = shared;
        rows.insert(0, item);
        ASSERT_TRUE(assets->historyTable.addHistory(rows, v, false));
    }
    // Maps a version to the revisions to mark for it. The second argument of addRemoveRevisions
    // picks the direction: false hides them, true shows them again.
    QMap<DbID, QList<qint64>> one{{a, {shared}}};
    BulkSettingsChangedCmd::addRemoveRevisions(one, false);
    EXPECT_EQ(historyMark(a, shared), "removed");
    EXPECT_EQ(historyMark(b, shared), "live") << "the other version keeps its step";
    EXPECT_EQ(revisionMark(shared).toInt(), 0) << "a visible History row of it remains";

    QMap<DbID, QList<qint64>> other{{b, {shared}}};
    BulkSettingsChangedCmd::addRemoveRevisions(other, false);
    // Each version's rows were hidden in turn. The revision's own mark changes with the second
    // one, when no live row is left.
    EXPECT_EQ(revisionMark(shared).toInt(), 1) << "hidden once no version shows it";

    // Showing the step for a alone is enough to bring the revision back, although the row of b
    // stays removed.
    BulkSettingsChangedCmd::addRemoveRevisions(one, true);
    EXPECT_EQ(historyMark(a, shared), "live");
    EXPECT_EQ(historyMark(b, shared), "removed");
    EXPECT_EQ(revisionMark(shared).toInt(), 0);
}

// The same through the command: a version whose later step is a shared bulk revision.
TEST_F(SettingsCommand, CuttingOneVersionsBranchKeepsTheOthersSharedStep)
{
    const DbID a = importVersion(QStringLiteral("h.jpg"));
    const DbID b = importVersion(QStringLiteral("i.jpg"));
    ASSERT_TRUE(push({a}, 0.2, QStringLiteral("own")));
    write(a);
    const qint64 own = revisions(a).first();
    const qint64 shared = assets->revisionTable.newRevision(db, QStringLiteral("bulk"));
    for (const DbID& v : {a, b}) {
        QMultiMap<int, NewSettingsItem> rows;
        NewSettingsItem item;
        item.name = QStringLiteral("exposure");
        item.value = QStringLiteral("1");
        item.oldValue = QStringLiteral("0.2");
        item.revision = shared;
        rows.insert(0, item);
        ASSERT_TRUE(assets->historyTable.addHistory(rows, v, false));
    }
    // a's history as the catalogue holds it: its own step current, the shared step after it.
    SettingsHistoryRecord* record = new SettingsHistoryRecord(settingsOf(a).get(), QMultiMap<int, NewSettingsItem>(),
                                                              QStringLiteral("bulk"), shared);
    // Makes the hand-built record look like one already stored: nothing left to write, and closed
    // so that the next change does not fold into it.
    record->unsaved = false;
    record->closed = true;
    QList<SettingsHistoryRecord*> tail{record};
    // Puts the shared step after the current one without making it current, so the next push has a
    // branch to cut.
    settingsOf(a)->restoreHistory(tail);
    ASSERT_EQ(revisions(a), QList<qint64>({own, shared}));

    ASSERT_TRUE(push({a}, 0.8, QStringLiteral("branch")));
    // No write was called since the push, so the marks of a cut branch are set by the push itself
    // and do not wait for the deferred write. The undo below restores them just as directly.
    EXPECT_EQ(historyMark(a, shared), "removed");
    EXPECT_EQ(historyMark(b, shared), "live");
    EXPECT_EQ(revisionMark(shared).toInt(), 0);
    stack.undo();
    EXPECT_EQ(historyMark(a, shared), "live");
    EXPECT_EQ(historyMark(b, shared), "live");
}

} // namespace
