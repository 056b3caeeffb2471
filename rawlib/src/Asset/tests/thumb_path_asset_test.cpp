// The thumbnail path loader over a view double and a watcher double, with versions imported
// from generated files: what is handed over, which sidecar is recorded, what is queued for a
// new import, and that watched or versionless items are left for later.
#include "ImportJobFixture.h"

#include "Asset/AssetHub.h"
#include "UI/Organize/ThumbItem.h"
#include "Asset/ThumbPathAsset.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Trees/FileWatcher.h"

#include <QApplication>
#include <QFile>

#include <memory>

using namespace importfixture;

namespace {

const QString kDate = QStringLiteral("2020:01:02 03:04:05");

// QApplication keeps references to argc and argv, so they are static and live as long as it does.
// An application that already exists is used as it is, and the one made here is not deleted.
void widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_thumb_path_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    Q_UNUSED(app);
}

// Records what the loader hands over. Added items also count as watched from then on, so a second
// run of a loader offers only what is new.
struct FakeWatcher : ThumbPathAsset::Watcher
{
    bool watches(HID hid) override { return watched.contains(hid); }
    void addItems(const QMap<QString, WatchedFile>& items) override
    {
        ++addCalls;
        for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
            added.insert(it.key(), it.value());
            watched.insert(it.value().hid);
        }
    }
    void importItems(const FileWatcherServices::ImportRequest& request) override
    {
        ++importCalls;
        // The request is a map of maps; of each inner value only the second half of the pair is
        // kept, which the tests compare with the file name.
        for (auto it = request.constBegin(); it != request.constEnd(); ++it)
            for (auto f = it.value().constBegin(); f != it.value().constEnd(); ++f)
                queued << f.value().second;
    }
    QSet<HID> watched;
    QMap<QString, WatchedFile> added;
    QStringList queued;
    int addCalls = 0, importCalls = 0;
};

// Remembers which assets were added to it, so that runOnce adds each one once and TearDown can
// remove them all.
struct Holder : AssetRequestor
{
    Holder() { setBasePriority(30000); }
    QList<Asset*> holds;
};

class ThumbPaths : public ImportJob
{
protected:
    void SetUp() override
    {
        // The application has to exist before the view, which is a widget.
        widgets();
        ImportJob::SetUp();
        // The grid makes its loaders, which need the allocators set up above.
        viewHolder.reset(new ThumbView);
        viewPtr = viewHolder.get();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        int seed = 1;
        for (const char* name : {"a.jpg", "b.jpg"})
            ASSERT_TRUE(writeJpeg(source + "/" + name, "Acme Co.", "X-100 II", 1, kDate, seed++));
        // The import gives both files their master and version rows, which show() looks up later
        // by file name.
        ASSERT_EQ(runJob(newJob(settings(1, containerFor(library, db)))), 0);
        placed = library + "/in";
        ThumbPathAsset::s_watcher = &watcher;
        // The tests overwrite this static value, so it is kept here and put back in TearDown;
        // otherwise it would leak into later tests.
        savedTmp = DbManager::s_tmpDb;
    }
    void TearDown() override
    {
        DbManager::s_tmpDb = savedTmp;
        ThumbPathAsset::s_watcher = nullptr;
        // The loaders are let go before the items and the view they were made for are deleted. The
        // base fixture is torn down last, since the view's loaders depend on what it set up.
        for (Asset* a : qAsConst(holder.holds))
            holder.removeAsset(BaseAssetPtr(a));
        holder.holds.clear();
        for (ThumbItem* item : qAsConst(viewPtr->m_items))
            delete item;
        viewPtr->m_items.clear();
        viewHolder.reset();
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
        ImportJob::TearDown();
    }

    // An item of the view for the version of that file (or none).
    HID show(const QString& file, bool withVersion = true)
    {
        BSqlQuery q(db, false);
        // The container row gives the item's HID and the version row its id; both are reached
        // through the master's file name. If nothing matches, an empty HID is returned and no item
        // is made.
        q.prepare(QStringLiteral("select C.hid, V.id from Container C, Version V, MasterFile F where C.childID = V.id "
                                 "and V.masterID = F.id and F.filename = ? and C.type = 2"));
        q.addBindValue(file);
        if (!q.exec() || !q.next())
            return HID();
        auto* item = new ThumbItem(&viewPtr->m_controller, HID(db, q.value(0).toULongLong()));
        // The version id is noted even when the item gets no version, so that a test can attach
        // the version later.
        versionIds.insert(item->hid(), DbID(db, q.value(1).toULongLong()));
        if (withVersion)
            item->setVersion(AssetPtr<VersionAsset>(assets->getAsset(DbID(db, q.value(1).toULongLong()), "", false)));
        viewPtr->m_items.insert(item->hid(), item);
        return item->hid();
    }
    void runOnce(ThumbPathAsset* asset)
    {
        // As the thumbnail view does: the asset runs for a requestor that holds it.
        AssetPtr<ThumbPathAsset> held(asset);
        // An asset run a second time after restart() is already held, so it is only started again
        // and not added twice.
        if (!holder.holds.contains(asset)) {
            holder.holds << asset;
            holder.addAsset(held, 0);
        }
        holder.startAsset(held);
        // Being valid is not enough: the run must also have ended before the test reads what the
        // double recorded.
        ASSERT_TRUE(spinUntil([&] { return asset->valid() && !asset->isActive(); }));
    }
    // Opening for writing creates an empty file, and the temporary QFile closes it at once. An
    // existing file would be emptied.
    bool touch(const QString& path) { return QFile(path).open(QIODevice::WriteOnly); }

    Holder holder;
    QMap<HID, DbID> versionIds;
    std::unique_ptr<ThumbView> viewHolder;
    ThumbView* viewPtr = nullptr;
    FakeWatcher watcher;
    QString placed;
    DbIndex savedTmp = 0;
};

TEST_F(ThumbPaths, NothingNewToWatchMakesItValidWithoutTheWatcher)
{
    AssetPtr<ThumbPathAsset> paths(new ThumbPathAsset(viewPtr));
    runOnce(paths.get());
    EXPECT_TRUE(paths->valid());
    EXPECT_EQ(paths->stage(), 2);

    // Now there is an item, but it is already watched, so the outcome must be the same as with an
    // empty view: neither watcher call is made.
    watcher.watched.insert(show("a.jpg"));
    paths->restart();
    runOnce(paths.get());
    EXPECT_TRUE(paths->valid());
    EXPECT_EQ(watcher.addCalls + watcher.importCalls, 0);
}

TEST_F(ThumbPaths, SidecarIsRecordedOnlyInTheTemporaryCatalogue)
{
    // The first file has a sidecar in both spellings and the lower-case one is expected to win;
    // the second has only the upper-case one, which must still be found.
    ASSERT_TRUE(touch(placed + "/a.jpg.xmp"));
    ASSERT_TRUE(touch(placed + "/a.jpg.XMP"));
    ASSERT_TRUE(touch(placed + "/b.jpg.XMP"));
    const HID a = show("a.jpg"), b = show("b.jpg");
    struct Case
    {
        bool temporary;
        QString a, b;
    } cases[] = {
        {true, placed + "/a.jpg.xmp", placed + "/b.jpg.XMP"},
        {false, QString(), QString()},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.temporary);
        DbManager::s_tmpDb = t.temporary ? db : savedTmp;
        // Assigning a fresh double forgets the files watched in the case before, or the second
        // case would have nothing new to add. The object stays in place, so the static pointer to
        // it remains valid.
        watcher = FakeWatcher();
        AssetPtr<ThumbPathAsset> paths(new ThumbPathAsset(viewPtr));
        runOnce(paths.get());
        ASSERT_EQ(watcher.added.size(), 2);
        const WatchedFile da = watcher.added.value(placed + "/a.jpg");
        const WatchedFile db_ = watcher.added.value(placed + "/b.jpg");
        EXPECT_EQ(da.hid, a);
        EXPECT_EQ(db_.hid, b);
        EXPECT_TRUE(da.versionId.isValid());
        EXPECT_EQ(da.xmpPath, t.a);
        EXPECT_EQ(db_.xmpPath, t.b);
        EXPECT_TRUE(paths->valid());
    }
}

TEST_F(ThumbPaths, ChangedFileOfTheTemporaryCatalogueIsQueuedForImport)
{
    DbManager::s_tmpDb = db;
    show("a.jpg");
    show("b.jpg");
    // a's file changed after it was catalogued.
    QFile file(placed + "/a.jpg");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Three days ahead puts the file time clearly past the one catalogued by the import moments
    // ago. The other file is left alone and must not be queued.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(3), QFileDevice::FileModificationTime));
    file.close();
    AssetPtr<ThumbPathAsset> paths(new ThumbPathAsset(viewPtr));
    runOnce(paths.get());
    EXPECT_EQ(watcher.queued, QStringList{"a.jpg"});
}

TEST_F(ThumbPaths, ItemWithoutVersionIsSkippedAndCollectedAgain)
{
    show("a.jpg");
    const HID b = show("b.jpg", false);
    AssetPtr<ThumbPathAsset> paths(new ThumbPathAsset(viewPtr));
    runOnce(paths.get());
    EXPECT_EQ(watcher.added.keys(), QStringList{placed + "/a.jpg"});
    EXPECT_TRUE(paths->valid());

    viewPtr->m_items.value(b)->setVersion(AssetPtr<VersionAsset>(assets->getAsset(versionIds.value(b), "", false)));
    ASSERT_FALSE(viewPtr->m_items.value(b)->version().isNull());
    // By now the first file is watched through the double, so the second run hands over only the
    // item that has just got its version: two calls and two files in all.
    paths->restart();
    runOnce(paths.get());
    EXPECT_EQ(watcher.added.size(), 2);
    EXPECT_EQ(watcher.addCalls, 2);
}

TEST_F(ThumbPaths, WithoutWatcherDoubleTheFilesReachTheProcessWatcher)
{
    ThumbPathAsset::s_watcher = nullptr;
    // The process watcher is shared by the whole program. It is destroyed first so that the test
    // starts with an empty one, and again at the end so that its files do not stay watched.
    FileWatcher::destroy();
    const HID a = show("a.jpg"), b = show("b.jpg");
    AssetPtr<ThumbPathAsset> paths(new ThumbPathAsset(viewPtr));
    runOnce(paths.get());
    FileWatcher& process = FileWatcher::instance();
    EXPECT_TRUE(process.isRegistered(a));
    EXPECT_TRUE(process.isRegistered(b));
    // Sorted because the comparison below must not depend on the order in which the watcher lists
    // its paths.
    QStringList watched = process.watchedPaths();
    watched.sort();
    EXPECT_EQ(watched, (QStringList{placed + "/a.jpg", placed + "/b.jpg"}));
    FileWatcher::destroy();
}

} // namespace
