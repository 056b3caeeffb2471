// Drops onto the folder tree over real folders: photographs of a browsed folder (the temporary
// catalogue) copied and moved with their files, folders moved on disk with their catalogue rows
// and the tree rebuilt, and the drops that must change nothing.
#include "../../../Asset/tests/ImportJobFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include "UI/Trees/BaseDirectory.h"
#include "Commands/Commander.h"
#include "Commands/CopyMoveVersionCommand.h"
#include "UI/Trees/DirectoryView.h"
#include "Utilities/FileUtilities.h"
#include "Browser/SelectionList.h"

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

// Readable failures for lists of names.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// The expected lists in the tests name these in the same order, because files() sorts by name.
const char* const kPhotos[] = {"chelsea_orient6.jpg", "rocket.jpg"};

// Each test gets a "disk" folder with "browsed", which holds the photographs, and an empty "dest"
// beside it. A version drag goes through browse(), versionsIn() and mime(), a folder drag through
// folderMime(); tree() and node() give the target, and the events are sent to the view's viewport.
// Results are read from the files on disk, the catalogue rows, the Commander's stack and the
// captured log. The hooks set here are static and outlive a test, so TearDown has to put every one
// of them back.
class FolderTreeDrops : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        savedTmp = DbManager::s_tmpDb;
        // The test's own database plays the temporary catalogue, which is what lets the tree
        // accept versions dragged from it.
        DbManager::s_tmpDb = db;
        // The canonical path has no symbolic links, so paths compared as text with the stored rows
        // do not differ just because the temporary folder was reached through a link.
        root = QDir(dir.path()).canonicalPath() + "/disk";
        browsed = root + "/browsed";
        ASSERT_TRUE(QDir().mkpath(browsed));
        ASSERT_TRUE(QDir().mkpath(root + "/dest"));
        for (const char* name : kPhotos)
            ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + name, browsed + "/" + name));
        CopyMoveVersionCommand::s_retryPauseMs = 1;
        // The hook collects the message ids and captures this fixture, so it must be cleared
        // before the fixture goes away.
        CopyMoveVersionCommand::s_inform = [this](const QString& id, const QString&, const QString&) { informs << id; };
        Commander::instance()->clear();
    }
    void TearDown() override
    {
        DirectoryView::s_dragSource = nullptr;
        // Destroying this object is the signal that ends the polling timer of answerDialogs(),
        // whose callback also captures the fixture.
        dialogStop.reset();
        CopyMoveVersionCommand::s_inform = nullptr;
        CopyMoveVersionCommand::s_retryPauseMs = 1000;
        Commander::instance()->clear();
        waitForBackgroundWork();
        DbManager::s_tmpDb = savedTmp;
        ImportJob::TearDown();
    }

    // The browsed folder mirrored into the temporary catalogue and its photographs imported in
    // place, as browsing a folder does; the folder's container.
    DbID browse(int moveCopy = 2)
    {
        const QString assetPath = QString(globals->getDBTmpDataHome()) + makeTmpDBPath(browsed);
        // A browsed folder has two rows in Paths: this one, its path mirrored below the temporary
        // data home, and the real path added further down. The container hangs on the mirrored
        // path and refers to the real one.
        EXPECT_TRUE(FolderImportAsset::DBmkdirRecursive(BaseAssetPtr(), assetPath, true, db, true));
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName("Path"));
        AssetPtr<PathAsset> path(AssetRef(paths->findAsset(BString(assetPath), db)));
        AutoUser user;
        EXPECT_EQ(path->waitBlock(user), 0);
        AssetPtr<ContainerAsset> container(assets->ioAssetManager()->getAsset(BString(), "container", path->dbId()));
        EXPECT_EQ(container->waitBlock(user), 0);
        PathTableItem real;
        EXPECT_TRUE(PathTable().getItemOrAdd(real, db, BString(browsed)));
        ContainerItem record;
        {
            // The item is changed and copied under the lock, and the database is written from the
            // copy once the lock is released.
            QMutexLocker lock(container->dataLock());
            container->item.reference = real.id;
            record = container->item;
        }
        EXPECT_TRUE(assets->containerInfoTable.updateItem(record));
        ImportSettings s = settings(moveCopy, record.id.id);
        s.importPath = browsed;
        // Only the photographs directly in the folder are taken; subfolders that a test adds are
        // not part of the import.
        s.recurse = false;
        s.queueType = 0;
        EXPECT_EQ(runJob(newJob(s)), 0);
        return record.id;
    }

    // The live rows of the versions in a container, as the grid would drag them.
    QList<SelectionRecord> versionsIn(const DbID& container)
    {
        QList<SelectionRecord> out;
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.prepare("select c.hid, c.childID from Container c where c.id = ? and c.type = 2 and c.remove = 0 "
                              "order by c.hid"));
        q.addBindValue(qlonglong(container.id));
        EXPECT_TRUE(q.exec());
        while (q.next()) {
            // The container is given as the parent of each record, and its database index is what
            // the tree is tested on when it decides whether to accept the drag.
            SelectionRecord r(HID(db, q.value(0).toULongLong()), container, DbID(db, q.value(1).toULongLong()));
            r.flags = SelectionRecord::Visible | SelectionRecord::Active;
            out << r;
        }
        return out;
    }

    std::unique_ptr<SelectionMime> mime(const QList<SelectionRecord>& records)
    {
        SelectionList list;
        list.beginChange();
        list.setList(records);
        list.endChange();
        return std::make_unique<SelectionMime>(list);
    }

    // A tree whose one top node is the disk folder, shown so that rows have places.
    std::unique_ptr<DirectoryView> tree()
    {
        auto view = std::make_unique<DirectoryView>(nullptr, "Directory View", true);
        auto* top = new Directory(view.get(), root, nullptr);
        // Items below a collapsed parent have no visible rectangle, so without this at() would
        // have no point to aim for.
        top->setExpanded(true);
        view->resize(400, 600);
        view->show();
        return view;
    }
    // Looks only at the direct children of the top node and answers null when none has the name.
    // Deeper folders are reached from the node that is returned.
    static BaseDirectory* node(DirectoryView* view, const QString& name)
    {
        QTreeWidgetItem* top = view->topLevelItem(0);
        for (int i = 0; top && i < top->childCount(); ++i)
            if (top->child(i)->text(0) == name)
                return dynamic_cast<BaseDirectory*>(top->child(i));
        return nullptr;
    }
    static QPoint at(DirectoryView* view, QTreeWidgetItem* item)
    {
        // Scrolled into view before the rectangle is taken, because visualItemRect() answers in
        // viewport coordinates and the point has to lie inside the viewport that gets the events.
        view->scrollToItem(item);
        return view->visualItemRect(item).center();
    }
    // The enter event comes first because it sets the view's drag state. The drop is sent whether
    // or not the enter was accepted, which a real drag would not do, so a test that cares about
    // acceptance builds its events by hand.
    void drop(DirectoryView* view, QTreeWidgetItem* onto, QMimeData* data, Qt::DropActions action)
    {
        const QPoint p = at(view, onto);
        QDragEnterEvent enter(p, action, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDropEvent drop(p, action, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &drop);
    }
    // Folders dragged from the tree's own viewport.
    std::unique_ptr<QMimeData> folderMime(DirectoryView* view, const QStringList& paths)
    {
        // Events built by hand have no drag source, so this hook supplies one. Naming the view's
        // own viewport makes the drag the tree's own; with the hook empty, the same URLs count as
        // coming from elsewhere.
        DirectoryView::s_dragSource = [view](const QDropEvent*) -> QObject* { return view->viewport(); };
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }
    // Answers the next modal dialogs with OK and keeps the texts they showed.
    void answerDialogs()
    {
        // A modal dialog keeps sendEvent() from returning, so the answer has to come from a timer
        // that fires inside the dialog's own event loop. It must therefore be started before the
        // event that opens the dialog.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [this, poll] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            QStringList texts;
            for (QLabel* label : modal->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts << label->text();
            // One entry per dialog, with its label texts joined, so the size of the list is also
            // the number of dialogs shown.
            dialogs << texts.join(" | ");
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->accept();
        });
        QObject::connect(this->dialogStop.get(), &QObject::destroyed, poll, &QObject::deleteLater);
        poll->start(5);
    }
    // The Paths row of a whole stored path in the temporary catalogue; null when none.
    DbID pathRow(const QString& path)
    {
        PathTableItem row;
        return PathTable().doesPathExist(row, db, BString(path)) ? row.id : DbID();
    }
    // The same mapping that browse() uses, so a test can ask for the second of a folder's two
    // Paths rows.
    static QString assetPathOf(const QString& folder)
    {
        return QString(globals->getDBTmpDataHome()) + makeTmpDBPath(folder);
    }
    static QStringList files(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }

    DbIndex savedTmp = 0;
    QString root;
    QString browsed;
    QStringList informs;
    QStringList dialogs;
    std::unique_ptr<QObject> dialogStop = std::make_unique<QObject>();
};

TEST_F(FolderTreeDrops, MovedBrowsedVersionsTakeTheirFilesAndUndoBringsThemBack)
{
    const DbID folder = browse();
    const QList<SelectionRecord> records = versionsIn(folder);
    ASSERT_EQ(records.size(), 2);
    // Taken before the drop, since the file is gone from this place afterwards and the moved one
    // has to match it byte for byte.
    const QByteArray rocket = importfixture::digest(browsed + "/rocket.jpg");
    auto view = tree();
    auto data = mime(records);
    LogCapture log;
    drop(view.get(), node(view.get(), "dest"), data.get(), Qt::MoveAction);
    EXPECT_EQ(files(root + "/dest"), QStringList({"chelsea_orient6.jpg", "rocket.jpg"}));
    EXPECT_EQ(files(browsed), QStringList());
    EXPECT_EQ(importfixture::digest(root + "/dest/rocket.jpg"), rocket);
    EXPECT_TRUE(log.lines().contains("Show message:  \"Moving versions\""));
    ASSERT_EQ(Commander::instance()->count(), 1);
    EXPECT_EQ(Commander::instance()->command(0)->text(), "Move Versions");
    // The target is known to the temporary catalogue now, by both of its paths.
    const DbID destContainer(db, containerFor(assetPathOf(root + "/dest"), db));
    // The rows must follow the files: both versions are now in the target's container and none is
    // left in the old one.
    EXPECT_EQ(versionsIn(destContainer).size(), 2);
    EXPECT_TRUE(versionsIn(folder).isEmpty());
    EXPECT_TRUE(pathRow(root + "/dest").isValid());

    // Undo is judged by the files on disk, which have to travel back, leaving the target empty
    // again.
    Commander::instance()->undo();
    EXPECT_EQ(files(browsed), QStringList({"chelsea_orient6.jpg", "rocket.jpg"}));
    EXPECT_EQ(files(root + "/dest"), QStringList());
}

TEST_F(FolderTreeDrops, CopiedBrowsedVersionsLeaveTheOriginalsAndNeverReplaceAFile)
{
    const DbID folder = browse();
    // The target already holds another photograph of one of the names.
    ASSERT_TRUE(QFile::copy(LMV_TESTDATA_DIR "/photos/chelsea_orient6.jpg", root + "/dest/rocket.jpg"));
    // The file in the target is named rocket.jpg but holds the other photograph, so its digest
    // tells a kept file from a replaced one where the name alone could not.
    const QByteArray theirs = importfixture::digest(root + "/dest/rocket.jpg");
    const QByteArray chelsea = importfixture::digest(browsed + "/chelsea_orient6.jpg");
    auto view = tree();
    auto data = mime(versionsIn(folder));
    drop(view.get(), node(view.get(), "dest"), data.get(), Qt::CopyAction);
    EXPECT_EQ(files(browsed), QStringList({"chelsea_orient6.jpg", "rocket.jpg"}));
    EXPECT_EQ(files(root + "/dest"), QStringList({"chelsea_orient6.jpg", "rocket.jpg"}));
    EXPECT_EQ(importfixture::digest(root + "/dest/rocket.jpg"), theirs) << "an existing file is never replaced";
    EXPECT_EQ(importfixture::digest(root + "/dest/chelsea_orient6.jpg"), chelsea);
    // One of the two names was taken, so one file is copied and the other held back. That gives
    // the message for some duplicates, yet still one command on the stack.
    EXPECT_EQ(informs, QStringList({"CopyingSomeDuplicates"}));
    ASSERT_EQ(Commander::instance()->count(), 1);
    EXPECT_EQ(Commander::instance()->command(0)->text(), "Copy Versions");
    EXPECT_EQ(versionsIn(folder).size(), 2);
}

TEST_F(FolderTreeDrops, NothingToCopyIsSaidAndPushesNothing)
{
    const DbID folder = browse();
    // With both names taken in the target nothing is left to do. Even for a move the originals
    // must stay, and no command may be pushed that undo would later try to reverse.
    for (const char* name : kPhotos)
        ASSERT_TRUE(QFile::copy(browsed + "/" + name, root + "/dest/" + name));
    auto view = tree();
    auto data = mime(versionsIn(folder));
    LogCapture log;
    drop(view.get(), node(view.get(), "dest"), data.get(), Qt::MoveAction);
    EXPECT_EQ(files(browsed), QStringList({"chelsea_orient6.jpg", "rocket.jpg"}));
    EXPECT_EQ(informs, QStringList({"CopyingAllDuplicates"}));
    EXPECT_TRUE(log.lines().contains("Show message:  \"No copy or move action required for some versions.\""));
    EXPECT_EQ(Commander::instance()->count(), 0);
}

TEST_F(FolderTreeDrops, DroppingVersionsOntoTheirOwnFolderMovesNothing)
{
    const DbID folder = browse();
    const QByteArray rocket = importfixture::digest(browsed + "/rocket.jpg");
    auto view = tree();
    auto data = mime(versionsIn(folder));
    // Source and target file are the same here, so a careless move or copy could destroy the only
    // one; the digest below checks the content and not just the name.
    for (Qt::DropAction action : {Qt::MoveAction, Qt::CopyAction})
        drop(view.get(), node(view.get(), "browsed"), data.get(), action);
    EXPECT_EQ(files(browsed), QStringList({"chelsea_orient6.jpg", "rocket.jpg"}));
    EXPECT_EQ(importfixture::digest(browsed + "/rocket.jpg"), rocket);
    EXPECT_EQ(versionsIn(folder).size(), 2);
}

TEST_F(FolderTreeDrops, VersionsOfARealCatalogueAndUnknownDragsAreRefused)
{
    const DbID folder = browse();
    QList<SelectionRecord> records = versionsIn(folder);
    // Only the database index is changed and the id is kept, so the records look like versions of
    // another catalogue while everything else about them stays valid.
    for (SelectionRecord& r : records)
        r.parentId = DbID(db + 100, r.parentId.id);
    auto view = tree();
    auto data = mime(records);
    BaseDirectory* dest = node(view.get(), "dest");
    const QPoint p = at(view.get(), dest);
    LogCapture log;
    QDragEnterEvent enter(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_TRUE(log.lines().contains("Tried to drag files from a catalog to the File System View"));
    EXPECT_EQ(files(browsed), QStringList({"chelsea_orient6.jpg", "rocket.jpg"}));
    // Dropped all the same (a drag that changed on the way): ignored.
    auto nothing = mime({});
    // An empty selection is accepted on entering, which puts the view into its drag state. The
    // drop that follows then carries the refused records and has to be turned down by the drop
    // handler itself.
    QDragEnterEvent empty(p, Qt::MoveAction, nothing.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &empty);
    QDropEvent dropped(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &dropped);
    EXPECT_FALSE(dropped.isAccepted());
    EXPECT_EQ(files(browsed), QStringList({"chelsea_orient6.jpg", "rocket.jpg"}));
    EXPECT_EQ(Commander::instance()->count(), 0);

    // A link of versions, and folders from elsewhere, are not the tree's own.
    auto ours = mime(versionsIn(folder));
    QDragEnterEvent link(p, Qt::LinkAction, ours.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &link);
    auto urls = folderMime(view.get(), {browsed});
    // Clearing the hook after folderMime() has set it turns the same URLs into a drag from
    // elsewhere.
    DirectoryView::s_dragSource = nullptr;
    QDragEnterEvent foreign(p, Qt::MoveAction, urls.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &foreign);
    // One line for the link and one for the foreign folders; the count is taken before the foreign
    // drop is sent.
    EXPECT_EQ(log.lines().count("Not my mime type"), 2);
    QDropEvent foreignDrop(p, Qt::MoveAction, urls.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &foreignDrop);
    EXPECT_TRUE(QFileInfo(browsed).isDir());
}

TEST_F(FolderTreeDrops, AnEmptySelectionRegistersTheTargetOnceAndMakesNoCommand)
{
    browse();
    auto view = tree();
    auto data = mime({});
    BaseDirectory* dest = node(view.get(), "dest");
    const QPoint p = at(view.get(), dest);
    QDragEnterEvent enter(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Entering switches the tree to extended selection and selects the target. The drop has to
    // switch back to single selection, or the tree would go on allowing several folders to be
    // chosen after the drag.
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(view->dropItem, dest);
    EXPECT_TRUE(dest->isSelected());
    LogCapture log;
    QDropEvent first(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &first);
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(Commander::instance()->count(), 0);
    // Before the drop the catalogue knew only the browsed folder. Dropping registers the target
    // under both its mirrored and its real path, even though there are no versions to bring.
    const DbID asset = pathRow(assetPathOf(root + "/dest"));
    const DbID real = pathRow(root + "/dest");
    ASSERT_TRUE(asset.isValid());
    ASSERT_TRUE(real.isValid());
    // The target's container refers to the real folder.
    EXPECT_EQ(scalar(QStringLiteral("select reference from ContainerInfo where pathID = %1").arg(asset.id)).toULongLong(),
              real.id);
    EXPECT_EQ(log.lines().count("DirectoryView::dropEvent() - Adding path " + root + "/dest"), 1);
    // The same drop again must find the rows from the first time: the log still has one "Adding
    // path" line and the row id is unchanged.
    QDropEvent second(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &second);
    EXPECT_EQ(log.lines().count("DirectoryView::dropEvent() - Adding path " + root + "/dest"), 1);
    EXPECT_EQ(pathRow(assetPathOf(root + "/dest")), asset);

    // Empty space takes no drop.
    QDropEvent nowhere(QPoint(5, view->viewport()->height() - 5), Qt::MoveAction, data.get(), Qt::LeftButton,
                       Qt::NoModifier);
    LogCapture quiet;
    QCoreApplication::sendEvent(view->viewport(), &nowhere);
    EXPECT_FALSE(quiet.lines().join("\n").contains("Looking for target folder"));
}

TEST_F(FolderTreeDrops, HoveringOpensACollapsedFolderAndANewTargetRestartsTheWait)
{
    // Each of the two folders gets a subfolder, since a node without children has nothing to open.
    QDir().mkpath(root + "/dest/inner");
    QDir().mkpath(root + "/other/inner");
    auto view = tree();
    auto data = mime({});
    BaseDirectory* dest = node(view.get(), "dest");
    BaseDirectory* other = node(view.get(), "other");
    ASSERT_FALSE(dest->isExpanded());
    QDragEnterEvent enter(at(view.get(), dest), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    // Moving on to another folder while the first wait is still running has to drop the first
    // target and start the wait anew for the second.
    QDragMoveEvent move(at(view.get(), other), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(view->dropItem, other);
    EXPECT_FALSE(dest->isSelected());
    EXPECT_TRUE(other->isSelected());
    EXPECT_TRUE(view->autoOpenTimer->isActive());
    EXPECT_EQ(view->autoOpenTimer->interval(), 750);
    // The timer needs a running event loop, so the test spins until the folder opens. Checking
    // "dest" afterwards shows that the first wait did not fire as well.
    EXPECT_TRUE(spinUntil([&] { return other->isExpanded(); }));
    EXPECT_FALSE(dest->isExpanded());

    // A rebuild while the wait runs lets go of the target instead of opening a deleted node.
    QDragMoveEvent back(at(view.get(), dest), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &back);
    ASSERT_TRUE(view->autoOpenTimer->isActive());
    view->refresh();
    EXPECT_EQ(view->dropItem, nullptr);
    EXPECT_FALSE(view->autoOpenTimer->isActive());
    // The rebuild replaced the hand-made top node, so the old node pointers must not be used any
    // more. A new tree is made and "other" is looked up again.
    view = tree();
    other = node(view.get(), "other");

    QDragEnterEvent again(at(view.get(), other), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &again);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view->viewport(), &leave);
    // Leaving forgets the drop target and stops the wait, but the folder that was hovered last
    // stays selected.
    EXPECT_EQ(view->dropItem, nullptr);
    EXPECT_TRUE(other->isSelected());
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(view->autoOpenTimer->isActive());
}

TEST_F(FolderTreeDrops, AMovedFolderTakesItsCatalogueRowsAndTheTreeIsRebuilt)
{
    const DbID folder = browse();
    // Both ids are read before the move, because afterwards the old paths lead to no row and there
    // would be nothing to compare with.
    const DbID real = pathRow(browsed);
    const DbID asset = pathRow(assetPathOf(browsed));
    ASSERT_TRUE(real.isValid());
    ASSERT_TRUE(asset.isValid());
    auto view = tree();
    QTreeWidgetItem* oldTop = view->topLevelItem(0);
    // The second URL names a folder that does not exist, by a path with ".." in it. It must not
    // keep the first folder from being moved.
    auto data = folderMime(view.get(), {browsed, root + "/dest/../missing"});
    drop(view.get(), node(view.get(), "dest"), data.get(), Qt::MoveAction);
    EXPECT_FALSE(QFileInfo::exists(browsed));
    EXPECT_EQ(files(root + "/dest/browsed"), QStringList({"chelsea_orient6.jpg", "rocket.jpg"}));
    // The same rows now name the new place, by both paths.
    EXPECT_EQ(pathRow(root + "/dest/browsed"), real);
    EXPECT_EQ(pathRow(assetPathOf(root + "/dest/browsed")), asset);
    EXPECT_FALSE(pathRow(browsed).isValid());
    EXPECT_FALSE(pathRow(assetPathOf(browsed)).isValid());
    // The shared path assets follow too: the masters find their files in the new place.
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName("Path"));
    AssetPtr<PathAsset> moved(AssetRef(paths->findAsset(real)));
    AutoUser user;
    ASSERT_EQ(moved->waitBlock(user), 0);
    EXPECT_EQ(QString(moved->getPath()), root + "/dest/browsed");
    // The container keeps its id, so the versions are still found through the one that browse()
    // returned, without a new import.
    EXPECT_EQ(versionsIn(folder).size(), 2);
    // Rebuilt: the hand-made top node is gone, the drives are back.
    ASSERT_GT(view->topLevelItemCount(), 0);
    // The rebuild starts from the drives, so the test's root is no longer a top-level node.
    EXPECT_EQ(view->findItem(root, 0), nullptr);
    (void)oldTop;
}

TEST_F(FolderTreeDrops, AMovedFolderNeverGivesOneFolderTwoRows)
{
    browse();
    const DbID real = pathRow(browsed);
    // The catalogue knows a folder of that name in the target already (browsed there once).
    PathTableItem known;
    // Only the catalogue knows "dest/browsed"; on disk the name is free, so the move itself
    // succeeds. Renaming the row of "browsed" as well would give one path two rows.
    ASSERT_TRUE(PathTable().getItemOrAdd(known, db, BString(root + "/dest/browsed")));
    auto view = tree();
    auto data = folderMime(view.get(), {browsed});
    drop(view.get(), node(view.get(), "dest"), data.get(), Qt::MoveAction);
    EXPECT_EQ(files(root + "/dest/browsed"), QStringList({"chelsea_orient6.jpg", "rocket.jpg"}));
    EXPECT_EQ(pathRow(root + "/dest/browsed"), known.id);
    EXPECT_EQ(pathRow(browsed), real) << "the old row stays where it was";
    const DbID dest = pathRow(root + "/dest");
    // Counted by parent and name, because a lookup by path answers with one row and would not
    // reveal a second.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Paths where parentID = %1 and nodeName = 'browsed' and "
                                    "remove = 0")
                         .arg(dest.id))
                  .toInt(),
              1);
}

TEST_F(FolderTreeDrops, FolderDropsThatWouldLoseOrLoopAreRefused)
{
    QDir().mkpath(browsed + "/sub");
    QDir().mkpath(root + "/dest/taken");
    QDir().mkpath(root + "/taken/keep");
    struct Case {
        QString folder;
        QString onto;
        bool inside;
        const char* message;
    };
    // The cases are a folder dropped onto itself, onto its own subfolder, and into a folder that
    // already holds one of the same name.
    const Case cases[] = {
        {browsed, "browsed", false, "cannot be moved into itself"},
        {browsed, "browsed", true, "cannot be moved into itself"},
        {root + "/taken", "dest", false, "already exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Every folder drop rebuilds the tree, so each case has a tree of its own.
        auto view = tree();
        QTreeWidgetItem* onto = node(view.get(), c.onto);
        if (c.inside) {
            // The parent has to be open before its child has a row that a drop can hit.
            onto->setExpanded(true);
            onto = onto->child(0);
            ASSERT_EQ(onto->text(0), "sub");
        }
        auto data = folderMime(view.get(), {c.folder});
        LogCapture log;
        drop(view.get(), onto, data.get(), Qt::MoveAction);
        EXPECT_TRUE(log.lines().join("\n").contains(c.message)) << log.lines().join("\n").toStdString();
    }
    EXPECT_TRUE(QFileInfo(browsed + "/sub").isDir());
    EXPECT_TRUE(QFileInfo(root + "/taken/keep").isDir());
    // On POSIX systems a plain rename may silently replace an empty directory, so an empty one is
    // the case that shows whether the name was checked first.
    EXPECT_TRUE(QDir(root + "/dest/taken").isEmpty()) << "an empty folder of that name is not replaced";

    // Onto its own parent nothing moves.
    {
        auto view = tree();
        auto data = folderMime(view.get(), {root + "/dest/taken"});
        // The folder's new path would be the one it already has, so the drop must leave it in
        // place and not take it for a move.
        drop(view.get(), node(view.get(), "dest"), data.get(), Qt::MoveAction);
        EXPECT_TRUE(QFileInfo(root + "/dest/taken").isDir());
    }
}

TEST_F(FolderTreeDrops, CopyingFoldersIsSentToTheCopyQueue)
{
    auto view = tree();
    auto data = folderMime(view.get(), {browsed, browsed + "/rocket.jpg"});
    answerDialogs();
    BaseDirectory* dest = node(view.get(), "dest");
    const QPoint p = at(view.get(), dest);
    // A copy is already refused on entering, with the first dialog. The second comes from the drop
    // further down, after a move was accepted without one; hence exactly two entries.
    QDragEnterEvent enter(p, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Copy chosen after a move was accepted.
    QDragEnterEvent accepted(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    QDropEvent dropped(p, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &dropped);
    ASSERT_EQ(dialogs.size(), 2) << dialogs.join("\n").toStdString();
    EXPECT_TRUE(dialogs[0].contains("Use the Copy Queue"));
    EXPECT_TRUE(dialogs[0].contains("Please use a batch copy job to copy folders."));
    EXPECT_TRUE(dialogs[1].contains("Please use a copy queue output for copying folders."));
    EXPECT_TRUE(QFileInfo(browsed).isDir());
    EXPECT_FALSE(QFileInfo::exists(root + "/dest/browsed"));

    // Moving a folder with a file among the URLs: accepted, the file stays.
    LogCapture log;
    QDragEnterEvent moving(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &moving);
    EXPECT_TRUE(moving.isAccepted());
    // The log counts URLs and not real folders: one of these two is a photograph.
    EXPECT_TRUE(log.lines().contains("DirectoryView processing drag of 2 folders."));
    QDropEvent moved(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &moved);
    EXPECT_EQ(files(root + "/dest/browsed"), QStringList({"chelsea_orient6.jpg", "rocket.jpg"}));
    // The photograph reaches the target only inside its folder; its own URL must not place a
    // second one directly in "dest".
    EXPECT_FALSE(QFileInfo::exists(root + "/dest/rocket.jpg"));
}

} // namespace

LMV_XDG_SANDBOX_MAIN
