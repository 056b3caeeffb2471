// The Commander: when the hot version settles, the status messages, the hover relays and the
// last browsed selection kept in the settings and restored through the navigation trees. The
// trees and the organize window are played by this file's own services.
#include "Commands/CommandServices.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Browser/SelectionList.h"

#include "../../Catalogue/tests/CatalogueFixture.h"

#include <QWidget>

#include <atomic>

namespace {
// The trees: two plain objects standing for the catalogue tree and the folder tree.
struct Trees {
    QWidget* catalogue = reinterpret_cast<QWidget*>(0x1000);
    QWidget* folder = reinterpret_cast<QWidget*>(0x2000);
    QList<DbID> selected;
    QString lastDir;
    QList<DbID> opened;
    QStringList calls;
    SelectionList* selection = nullptr;
    QList<DbID> queued;
    // A tree reports the selection it was opened to, as the real one does.
    Commander* echoTo = nullptr;
};
Trees& trees()
{
    static Trees t;
    return t;
}
} // namespace

namespace CommandServices {
SelectionList* topSelectionList() { return trees().selection; }
QWidget* catalogueTree() { return trees().catalogue; }
QWidget* folderTree() { return trees().folder; }
bool isCatalogueTree(QWidget* v) { return v == trees().catalogue; }
bool isFolderTree(QWidget* v) { return v == trees().folder; }
QList<DbID> selectedContainerIds(QWidget*) { return trees().selected; }
void openToID(QWidget* tree, DbID id, int mode)
{
    if (tree == trees().catalogue && mode == 1) {
        trees().opened.append(id);
        if (trees().echoTo)
            trees().echoTo->containerSelectionChanged(tree, false);
    }
}
QString lastDir(QWidget*) { return trees().lastDir; }
void setDir(QWidget* tree, const QString& path)
{
    trees().calls << QStringLiteral("setDir %1 '%2'").arg(tree == trees().folder).arg(path);
}
void setVisibleDir(QWidget* tree, const QString& path)
{
    trees().calls << QStringLiteral("setVisibleDir %1 '%2'").arg(tree == trees().folder).arg(path);
}
void queuePreviews(const QList<DbID>& versions, bool flag)
{
    if (flag)
        trees().queued = versions;
}
} // namespace CommandServices

namespace {

class CommanderTest : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        static QTemporaryDir config;
        if (!globals) {
            qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
            globals = new Globals;
        }
        globals->settings.remove(QStringLiteral("LastSelection"));
        trees() = Trees();
    }
    QSettings& settings() { return globals->settings; }
};

// The settle waits on a clock the test sets; each timeout of the settle timer is the test's call
// of hotTimeout() at a set time, and the time the timer is started for is read back.
namespace {
std::atomic<qint64> s_now{0};
struct SettleClock
{
    SettleClock() { Commander::s_clockMs = [] { return s_now.load(); }; }
    ~SettleClock() { Commander::s_clockMs = nullptr; }
};
} // namespace

// A settled signal counts from the latest change: the first change alone settles after the short
// wait, not a millisecond sooner.
TEST_F(CommanderTest, OneChangeSettlesAfterTheShortWait)
{
    SettleClock clock;
    s_now = 1000;
    Commander c;
    QList<int> now, settled;
    QObject::connect(&c, &Commander::hotnessChanged, &c, [&] { now << 1; });
    QObject::connect(&c, &Commander::hotnessChangedAWhileAgo, &c, [&] { settled << 1; });
    c.setHotness(AssetPtr<VersionAsset>());
    EXPECT_EQ(now.count(), 1) << "told at once, also when the version did not change";
    EXPECT_EQ(settled.count(), 0);
    EXPECT_TRUE(c.hotTimer().isActive());
    EXPECT_EQ(c.hotTimer().interval(), Commander::kSettleMs);
    s_now = 1000 + Commander::kSettleMs - 1; // a timer that fired early
    c.hotTimeout();
    EXPECT_EQ(settled.count(), 0);
    EXPECT_EQ(c.hotTimer().interval(), 1) << "waits for the rest";
    s_now = 1000 + Commander::kSettleMs;
    c.hotTimeout();
    EXPECT_EQ(settled.count(), 1) << "the first change settles by itself";
}

// A second change half a second after the first settles two seconds after the first.
TEST_F(CommanderTest, TwoChangesHalfASecondApartSettleTwoSecondsAfterTheFirst)
{
    SettleClock clock;
    s_now = 0;
    Commander c;
    QList<qint64> settled;
    QObject::connect(&c, &Commander::hotnessChangedAWhileAgo, &c, [&] { settled << s_now.load(); });
    c.setHotness(AssetPtr<VersionAsset>());
    s_now = Commander::kSettleMs;
    c.hotTimeout();
    EXPECT_EQ(settled, QList<qint64>{Commander::kSettleMs}) << "the first change alone settles after the short wait";
    s_now = 500;
    c.setHotness(AssetPtr<VersionAsset>());
    s_now = 500 + Commander::kSettleMs;
    c.hotTimeout();
    EXPECT_EQ(settled.size(), 1);
    EXPECT_EQ(c.hotTimer().interval(), Commander::kPreviousGapMs - 500 - Commander::kSettleMs);
    s_now = Commander::kPreviousGapMs - 1;
    c.hotTimeout();
    EXPECT_EQ(settled.size(), 1) << "settled before two seconds from the first";
    s_now = Commander::kPreviousGapMs;
    c.hotTimeout();
    EXPECT_EQ(settled.size(), 2);
    EXPECT_EQ(settled.last(), Commander::kPreviousGapMs) << "the second settles two seconds after the first";
}

TEST_F(CommanderTest, MessagesGoToTheDebugLogOnly)
{
    LogCapture log;
    Commander::instance()->showMessage(QStringLiteral("Saved \"x\""), 5, true);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first(), QStringLiteral("Show message:  \"Saved \\\"x\\\"\""));
}

TEST_F(CommanderTest, HoverIsRelayed)
{
    Commander c;
    QList<QPair<DbID, QPointF>> hover;
    int leave = 0;
    QObject::connect(&c, &Commander::versionHover, &c, [&](DbID id, QPointF p) { hover << qMakePair(id, p); });
    QObject::connect(&c, &Commander::hoverLeave, &c, [&] { ++leave; });
    c.sendMouseHover(DbID(db, 4), QPointF(1, 2));
    c.sendMouseHoverLeave();
    ASSERT_EQ(hover.count(), 1);
    EXPECT_EQ(hover.at(0).first, DbID(db, 4));
    EXPECT_EQ(hover.at(0).second, QPointF(1, 2));
    EXPECT_EQ(leave, 1);
}

TEST_F(CommanderTest, VisibilityFollowsTheSendingSelectionList)
{
    Commander c;
    QList<bool> visible;
    QObject::connect(&c, &Commander::hotnessVisibilityChanged, &c, [&](bool v) { visible << v; });
    SelectionList list;
    QObject::connect(&list, SIGNAL(selectionChanged()), &c, SLOT(handleSelectionListChange()));
    emit list.selectionChanged();
    c.handleSelectionListChange();
    ASSERT_EQ(visible.count(), 2);
    EXPECT_FALSE(visible.at(0)) << "no hot record: not visible";
    EXPECT_TRUE(visible.at(1)) << "no list sent it";
}

TEST_F(CommanderTest, CatalogueSelectionIsStoredAndRestoredForOpenCataloguesOnly)
{
    Commander c;
    trees().selected = {DbID(db, 12), DbID(db, 40)};
    c.containerSelectionChanged(trees().catalogue, true);
    EXPECT_EQ(settings().value("LastSelection/active").toString(), "Library");
    const QString uuid = DbManager::instance()->guid(db).toString();
    EXPECT_EQ(settings().value("LastSelection/DBSelection/size").toInt(), 2);
    EXPECT_EQ(settings().value("LastSelection/DBSelection/1/database").toString(), uuid);
    EXPECT_EQ(settings().value("LastSelection/DBSelection/2/id").toULongLong(), 40u);

    // A third entry names a catalogue that is not open.
    settings().beginWriteArray("LastSelection/DBSelection");
    settings().setArrayIndex(2);
    settings().setValue("database", QUuid::createUuid().toString());
    settings().setValue("id", 7);
    settings().endArray();
    const QVariant sizeBefore = settings().value("LastSelection/DBSelection/size");

    // The tree reports a selection change of its own while the restore opens it; the keys stay.
    trees().selected = {DbID(db, 99)};
    trees().echoTo = &c;
    c.restoreLastSelection();
    EXPECT_EQ(trees().opened, QList<DbID>({DbID(db, 12), DbID(db, 40)})) << "the closed catalogue's entry skipped";
    EXPECT_EQ(trees().calls, QStringList{"setVisibleDir 1 ''"});
    EXPECT_EQ(settings().value("LastSelection/DBSelection/size"), sizeBefore);
    EXPECT_EQ(settings().value("LastSelection/DBSelection/2/id").toULongLong(), 40u);

    // Once the restore is over, a selection change is stored again.
    c.containerSelectionChanged(trees().catalogue);
    EXPECT_EQ(settings().value("LastSelection/DBSelection/size").toInt(), 1);
    EXPECT_EQ(settings().value("LastSelection/DBSelection/1/id").toULongLong(), 99u);
}

TEST_F(CommanderTest, NoStoredKeysReadsAsLibrary)
{
    Commander c;
    c.restoreLastSelection();
    EXPECT_TRUE(trees().opened.isEmpty());
    EXPECT_EQ(trees().calls, QStringList{"setVisibleDir 1 ''"});
}

TEST_F(CommanderTest, FolderSelectionAndOtherViews)
{
    Commander c;
    QWidget* other = reinterpret_cast<QWidget*>(0x3000);
    c.containerSelectionChanged(other, false);
    c.containerSelectionChanged();
    EXPECT_FALSE(settings().contains("LastSelection/active")) << "neither tree: nothing";
    trees().lastDir = "/x";
    c.containerSelectionChanged(trees().folder);
    EXPECT_EQ(settings().value("LastSelection/active").toString(), "FileSystem");
    c.restoreLastSelection();
    EXPECT_EQ(trees().calls, QStringList{"setDir 1 ''"});
    settings().setValue("LastSelection/active", "library");
    trees().calls.clear();
    c.restoreLastSelection();
    EXPECT_TRUE(trees().calls.isEmpty()) << "compared exactly";
}

TEST_F(CommanderTest, RebuildPreviewsQueuesTheSelectedVersions)
{
    Commander c;
    c.rebuildPreviews();
    EXPECT_TRUE(trees().queued.isEmpty()) << "no organize window";
    SelectionList list;
    SelectionRecord r;
    r.hid = HID(db, 5);
    r.id = DbID(db, 50);
    list.beginChange();
    list.addItem(r);
    list.endChange();
    ASSERT_EQ(list.selectedDbIDs(), QList<DbID>{DbID(db, 50)});
    trees().selection = &list;
    c.rebuildPreviews();
    EXPECT_EQ(trees().queued, list.selectedDbIDs());
}

} // namespace

// The stored size says how many entries there are: an entry past it (left by an older
// writer) is not restored.
TEST_F(CommanderTest, OnlyTheEntriesTheStoredSizeCountsAreRestored)
{
    Commander c;
    trees().selected = {DbID(db, 12), DbID(db, 40)};
    c.containerSelectionChanged(trees().catalogue, true);
    ASSERT_EQ(settings().value("LastSelection/DBSelection/2/id").toULongLong(), 40u);
    settings().setValue("LastSelection/DBSelection/size", 1);
    trees() = Trees();
    c.restoreLastSelection();
    EXPECT_EQ(trees().opened, QList<DbID>({DbID(db, 12)}));
}
