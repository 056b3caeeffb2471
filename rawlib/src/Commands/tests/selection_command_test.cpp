// The selection command over live selection lists: what finalize reports, the live list
// following undo and redo in record order with its last touched item, the hot version
// following the restored hot record (a version of a generated JPEG in a catalogue on disk),
// a list whose view was closed, and a command that was never finalized.
#include "Asset/AssetHub.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifList.h"
#include "Commands/Commander.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Commands/SelectionCommand.h"
#include "Asset/VersionAsset.h"

#include "../../Asset/tests/TestAssets.h"
#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"

#include <QDir>
#include <QImage>

#include <functional>
#include <memory>

namespace {

// Edits the working copy a selection command makes of a small list and checks that the live list
// changes on push, undo and redo, but not while editing or finalizing. The plain tests need just
// the application object and invented ids. The SelectionCommandLive fixture also builds a folder,
// a master and one stored version, so that a hot record can lead to a version that loads.
// Commander is shared by the whole process, so the fixture clears its stack and hot version before
// and after each test.
SelectionRecord rec(quint64 hid, quint64 version, quint32 flags = SelectionRecord::Visible)
{
    SelectionRecord r(HID(1, hid), DbID(1, 500), DbID(1, version));
    r.flags = flags;
    return r;
}

// Replaces the records inside one beginChange/endChange pair and sets the last touched item
// afterwards, when the records it may refer to are in the list.
void fill(SelectionList& list, const QList<SelectionRecord>& records, HID lastTouched = HID())
{
    list.beginChange();
    list.setList(records);
    list.endChange();
    list.setLastTouched(lastTouched);
}

// Keeps the order of the records, so comparing two results checks their order as well as their
// content.
QList<HID> hids(const QList<SelectionRecord>& records)
{
    QList<HID> out;
    for (const SelectionRecord& r : records)
        out.append(r.hid);
    return out;
}

TEST(SelectionCommandFinalize, ReportsWhetherAnythingChanges)
{
    testApp();
    const SelectionRecord a = rec(11, 101, SelectionRecord::Visible | SelectionRecord::Active);
    const SelectionRecord b = rec(12, 102);
    struct Case {
        const char* what;
        std::function<void(SelectionList&)> edit;
        bool changes;
    };
    // Each row starts from a (visible and active) and b (visible), with a last touched. Selecting
    // a again gives the same state, so finalize must return false. Touching b leaves both records
    // as they were, yet still counts as a change.
    const QList<Case> cases = {
        {"nothing done", [](SelectionList&) {}, false},
        {"the only active item selected again", [&](SelectionList& w) { w.setActive(a.hid, true); }, false},
        {"last touched alone", [&](SelectionList& w) { w.setLastTouched(b.hid); }, true},
        {"an item deselected", [&](SelectionList& w) { w.setActive(a.hid, false); }, true},
        {"an item removed", [&](SelectionList& w) { w.removeItem(b.hid); }, true},
        {"an item added", [&](SelectionList& w) { w.addItem(rec(13, 103)); }, true},
    };
    for (const Case& c : cases) {
        // A fresh live list for each row keeps one edit from leaking into the next.
        SelectionList live;
        fill(live, {a, b}, a.hid);
        SelectionCommand cmd(live);
        ASSERT_NE(cmd.workingList(), nullptr);
        c.edit(*cmd.workingList());
        EXPECT_EQ(cmd.finalize(), c.changes) << c.what;
        // The working list is gone after finalize whether or not it found a change, so edits must
        // come before it and a pointer taken earlier must not be used again.
        EXPECT_EQ(cmd.workingList(), nullptr) << c.what;
        EXPECT_EQ(hids(live.selectedRecords()), (QList<HID>{a.hid, b.hid})) << c.what << ": live list untouched";
    }
}

class SelectionCommandLive : public Catalogue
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
        CameraReaderFactory::initialize();
        const QString folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(0xff204060);
        // The file must be on disk before the master is requested and run below. A failed ASSERT
        // here makes GoogleTest skip the test body.
        ASSERT_TRUE(image.save(folderPath + QStringLiteral("/IMG_0001.jpg"), "JPG"));
        master = AssetPtr<ImageMasterAsset>(assets->getAsset(BString("IMG_0001.jpg"), "Master", folder->dbId()));
        ASSERT_EQ(master->runInline(), 0);
        version = master->createVersion(DbID(db, 77), DbID(db, 78));
        ASSERT_TRUE(version.isValid());
        Commander::instance()->clear();
        Commander::instance()->setHotness(AssetPtr<VersionAsset>());
    }
    void TearDown() override
    {
        Commander::instance()->clear();
        Commander::instance()->setHotness(AssetPtr<VersionAsset>());
        // Delivers events the test left queued while the fixture's assets still exist.
        QCoreApplication::processEvents();
    }

    AssetPtr<PathAsset> folder;
    AssetPtr<ImageMasterAsset> master;
    DbID version;
};

TEST_F(SelectionCommandLive, UndoAndRedoRestoreRecordsLastTouchedAndHotVersion)
{
    const SelectionRecord a(HID(db, 21), DbID(db, 500), version);
    // The hot record before the command names a version that does not exist.
    SelectionRecord b(HID(db, 22), DbID(db, 500), DbID(db, 9999));
    b.flags = SelectionRecord::Visible | SelectionRecord::Hot;
    SelectionList live;
    fill(live, {b}, b.hid);

    auto* cmd = new SelectionCommand(live);
    cmd->setText(QStringLiteral("Selection"));
    // a stays without the active flag; the copy that goes into the working list carries it.
    SelectionRecord activeA = a;
    activeA.flags = SelectionRecord::Visible | SelectionRecord::Active;
    cmd->workingList()->addItem(activeA);
    cmd->workingList()->setHot(a.hid, true);
    cmd->workingList()->setLastTouched(a.hid);
    ASSERT_TRUE(cmd->finalize());
    EXPECT_EQ(hids(live.selectedRecords()), QList<HID>{b.hid}) << "nothing applied before the push";

    Commander* stack = Commander::instance();
    // The push applies the command and leaves it with the stack, which is why the test never
    // deletes it.
    ASSERT_TRUE(stack->push(cmd));
    EXPECT_EQ(hids(live.selectedRecords()), (QList<HID>{b.hid, a.hid}));
    EXPECT_EQ(live.lastTouched(), a.hid);
    ASSERT_FALSE(stack->hotVersion.isNull()) << "the hot version follows the hot record";
    EXPECT_EQ(stack->hotVersion->dbId(), version);

    stack->undo();
    EXPECT_EQ(hids(live.selectedRecords()), QList<HID>{b.hid});
    EXPECT_EQ(live.selectedRecords().first().hid, b.hid);
    EXPECT_TRUE(live.selectedRecords().first().isHot());
    EXPECT_EQ(live.lastTouched(), b.hid);
    // Undo makes b hot again, but b names version 9999, which cannot be loaded. The hot version
    // must then become null and not stay on the version of a.
    EXPECT_TRUE(stack->hotVersion.isNull()) << "no loadable hot version clears it";

    stack->redo();
    EXPECT_EQ(hids(live.selectedRecords()), (QList<HID>{b.hid, a.hid}));
    EXPECT_EQ(live.lastTouched(), a.hid);
    EXPECT_FALSE(stack->hotVersion.isNull());
}

TEST_F(SelectionCommandLive, ClosedViewLeavesTheCommandOnTheStack)
{
    // Held by pointer so that the list can be destroyed in mid-test while the command lives on.
    auto live = std::make_unique<SelectionList>();
    fill(*live, {rec(31, 301)});
    auto* cmd = new SelectionCommand(*live);
    cmd->workingList()->removeItem(HID(1, 31));
    ASSERT_TRUE(cmd->finalize());
    Commander* stack = Commander::instance();
    ASSERT_TRUE(stack->push(cmd));
    EXPECT_TRUE(live->selectedRecords().isEmpty());
    live.reset();
    // Called on the command itself: with its list gone, both directions still report success and
    // must not touch the destroyed list.
    EXPECT_TRUE(cmd->undo());
    EXPECT_TRUE(cmd->redo());
    stack->undo();
    EXPECT_TRUE(stack->canRedo()) << "the command stays";
}

// Run under AddressSanitizer this shows the working list freed with the command.
TEST(SelectionCommandLifetime, UnfinalizedCommandFreesItsWorkingList)
{
    testApp();
    SelectionList live;
    fill(live, {rec(41, 401)});
    auto* cmd = new SelectionCommand(live);
    // The uid is read now because the working list cannot be asked for it once the command is
    // deleted; looking it up afterwards shows whether the list still exists.
    const int workingUid = cmd->workingList()->uid();
    cmd->workingList()->addItem(rec(42, 402));
    EXPECT_NE(SelectionList::listFromUid(workingUid), nullptr);
    delete cmd;
    EXPECT_EQ(SelectionList::listFromUid(workingUid), nullptr);
    // The record added to the working list was never applied, so the live list still holds just
    // record 41.
    EXPECT_EQ(live.selectedRecords().size(), 1);
}

} // namespace
