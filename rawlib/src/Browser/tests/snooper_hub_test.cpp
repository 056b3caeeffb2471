// The snooper hub: every post reaches every registered snooper of its kind in registration
// order; posts from other threads reach the GUI thread's snoopers there, in posting order.
#include "Browser/SnooperHub.h"

#include "Asset/AssetHub.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"

#include "../../Asset/tests/QtApp.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

namespace {
// Shared by all the snoopers of a test, so its lines show the order of calls across objects as
// well as within one. Each test clears it before the posts whose effect it checks.
QStringList g_log;

// Listens to all three kinds at once. No test adds one by hand before its first post, so building
// the three base parts is what registers it, and building order is registration order.
struct AllThree : SettingsSnooper, ContainerSnooper, StackSnooper
{
    explicit AllThree(QString n) : name(std::move(n)) {}
    // Each override calls this once, so onGui gains one entry per delivered post, in step with
    // this object's own lines in g_log.
    void note(const QString& what)
    {
        g_log << name + " " + what;
        onGui.append(QThread::currentThread() == qApp->thread());
    }
    void snoopedSettingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>&, Settings* s) override
    {
        note("settings one");
        settingsSeen.append(s);
        // The layer count is read during the call, while s is certain to be usable; -1 stands for
        // a null pointer, so it can't be mistaken for a count.
        layersSeen.append(s ? s->layers.size() : -1);
    }
    void snoopedSettingsChanged(const QList<DbID>& versions, Settings* s) override
    {
        note(QStringLiteral("settings %1").arg(versions.size()));
        lists.append(versions);
        // Both settings overloads append here. After postAllSeven, entry 0 comes from the
        // single-asset post and entry 1 from the list post.
        settingsSeen.append(s);
    }
    void snoopedVersionsMastersDirty(const QList<DbID>& versions) override
    {
        note("dirty");
        // Shares lists with the settings overload above, so after postAllSeven lists[0] is the
        // settings post's list and lists[1] is this one.
        lists.append(versions);
    }
    void snoopedContainerChildrenAdded(const AssetPtr<ContainerAsset>&, const QList<ContainerChildItem>& i) override
    {
        note(QStringLiteral("added %1").arg(i.size()));
    }
    void snoopedContainerChildrenRemoved(const AssetPtr<ContainerAsset>&, const QList<ContainerChildItem>& i) override
    {
        note(QStringLiteral("removed %1").arg(i.size()));
    }
    void snoopedContainerUserOrderChanged(DbID c) override { note(QStringLiteral("order %1").arg(c.id)); }
    void snoopedStackStateChanged(const DbID& stack, bool open) override
    {
        note(QStringLiteral("stack %1 %2").arg(stack.id).arg(open ? "open" : "closed"));
    }

    QString name;
    QList<bool> onGui;
    // Addresses for comparison only. The tests don't dereference them, since the settings behind
    // them may be gone once the call has returned.
    QList<Settings*> settingsSeen;
    QList<int> layersSeen;
    QList<QList<DbID>> lists;
};

// Overrides one container call out of three; the inherited versions of the others add no line to
// g_log. It shows that settings and stack posts pass by a snooper that is registered for
// containers alone.
struct OnlyContainers : ContainerSnooper
{
    void snoopedContainerChildrenAdded(const AssetPtr<ContainerAsset>&, const QList<ContainerChildItem>&) override
    {
        g_log << "containers only";
    }
};

void postAllSeven(Settings* settings)
{
    // Deliberately not in id order (3, 1, 2), so any sorting on the way to the snoopers would show
    // up in the recorded lists.
    const QList<DbID> versions{DbID(1, 3), DbID(1, 1), DbID(1, 2)};
    QList<ContainerChildItem> items{ContainerChildItem(), ContainerChildItem()};
    SnooperHub::postSettingsChanged(AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), settings);
    SnooperHub::postSettingsChanged(versions, settings);
    SnooperHub::postVersionsMastersDirty(versions);
    SnooperHub::postContainerChildrenAdded(AssetPtr<ContainerAsset>(), items);
    // mid(1) drops the first of the two items, so the removal logs "removed 1" and can't be
    // confused with "added 2".
    SnooperHub::postContainerChildrenRemoved(AssetPtr<ContainerAsset>(), items.mid(1));
    SnooperHub::postContainerUserOrderChanged(DbID(1, 44));
    SnooperHub::postStackStateChanged(DbID(1, 55), false);
}

// The text each post in postAllSeven() leaves through note(), in the same order. A change to a
// post or to a log format has to be made here too.
const QStringList kSeven{"settings one", "settings 3", "dirty", "added 2", "removed 1", "order 44", "stack 55 closed"};
} // namespace

TEST(SnooperHubs, PostsReachEverySnooperOnceInRegistrationOrder)
{
    testApp();
    g_log.clear();
    // a, b and c register in this order, and the expected log below relies on it.
    AllThree a("A");
    auto b = std::make_unique<AllThree>("B");
    OnlyContainers c;
    Settings settings(true);
    postAllSeven(&settings);
    QStringList expected;
    // Seven posts to two full snoopers give 14 lines, and c adds one after B's "added 2" line, 15
    // in all. The order is post by post, not snooper by snooper.
    for (const QString& what : kSeven) {
        expected << "A " + what << "B " + what;
        if (what == "added 2")
            expected << "containers only";
    }
    EXPECT_EQ(g_log, expected) << "at once, on the posting thread";
    // Two entries because two of the seven posts carry settings. Both must be the very address
    // posted, so no copy is made on this path.
    EXPECT_EQ(a.settingsSeen, QList<Settings*>({&settings, &settings})) << "GUI-thread posts pass the settings on";
    EXPECT_EQ(a.lists[0], QList<DbID>({DbID(1, 3), DbID(1, 1), DbID(1, 2)})) << "in the poster's order";

    b.reset();
    g_log.clear();
    SnooperHub::postStackStateChanged(DbID(1, 9), true);
    EXPECT_EQ(g_log, QStringList({"A stack 9 open"})) << "a destroyed snooper is not called";
    SnooperHub::the()->removeStackSnooper(&a);
    SnooperHub::the()->removeStackSnooper(&a); // not registered any more: nothing happens
    SnooperHub::postStackStateChanged(DbID(1, 9), true);
    // Still the one line from the post before the removal, so the second post reached nobody.
    EXPECT_EQ(g_log.size(), 1);
    SnooperHub::the()->addStackSnooper(&a); // its destructor leaves again
}

TEST(SnooperHubs, PostsFromAnotherThreadArriveOnTheGuiThreadInOrderWithCopies)
{
    testApp();
    AssetHub::instance(); // lives on this thread
    g_log.clear();
    AllThree a("A");
    Settings* original = nullptr;
    // The lambda writes original by reference; join() below orders that write before the reads on
    // this thread. After the thread ends, original is just an address to compare with.
    std::thread worker([&] {
        auto settings = std::make_unique<Settings>(true);
        original = settings.get();
        postAllSeven(settings.get());
        // The poster's settings are gone before the snoopers run.
    });
    worker.join();
    // join() has returned but this thread has not yet run its event loop, so the posts can only be
    // waiting there.
    EXPECT_TRUE(g_log.isEmpty()) << "nothing runs on the posting thread";
    // An assertion that ends the test, because the checks below index into what the seven
    // deliveries recorded.
    ASSERT_TRUE(spinUntil([&] { return g_log.size() == kSeven.size(); }));
    QStringList expected;
    for (const QString& what : kSeven)
        expected << "A " + what;
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(a.onGui, QList<bool>::fromVector(QVector<bool>(kSeven.size(), true)));
    ASSERT_EQ(a.settingsSeen.size(), 2);
    for (Settings* seen : a.settingsSeen) {
        EXPECT_NE(seen, nullptr);
        // The copies had to be made while the original was still alive, so sharing its address
        // can't happen by reuse of freed memory.
        EXPECT_NE(seen, original) << "a copy travels";
    }
    // One entry, since the list overload doesn't record layers. The count of 1 was read from the
    // copy after the poster's object was destroyed.
    EXPECT_EQ(a.layersSeen, QList<int>({1}));
    EXPECT_EQ(a.lists[1], QList<DbID>({DbID(1, 3), DbID(1, 1), DbID(1, 2)}));

    // No settings stays no settings.
    std::thread none([] { SnooperHub::postSettingsChanged(QList<DbID>(), nullptr); });
    none.join();
    // The seven posts left two entries in settingsSeen, so the third can only come from this post.
    ASSERT_TRUE(spinUntil([&] { return a.settingsSeen.size() == 3; }));
    EXPECT_EQ(a.settingsSeen[2], nullptr);
}

// A settings change sends a preliminary notice before it applies and the final one after: the
// snoopers hear only the final one, once, after the preliminary ones before and after it.
TEST(SnooperHubs, OnlyTheFinalSettingsNoticeReachesTheSnoopers)
{
    testApp();
    AssetHub::instance();
    g_log.clear();
    AllThree a("A");
    Settings settings(true);
    // Building the temporary is what sends the notice. The last argument marks a preliminary one,
    // so the order here is preliminary, final, preliminary.
    NotifySettingsChanged{AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), &settings, true};
    NotifySettingsChanged{AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), &settings, false};
    NotifySettingsChanged{AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), &settings, true};
    ASSERT_TRUE(spinUntil([&] { return !g_log.isEmpty(); }));
    // The wait above ends at the first line logged. Going on a little longer gives a surplus
    // notice time to arrive and break the comparison below.
    spinFor(200);
    EXPECT_EQ(g_log, QStringList{"A settings one"});
}

// A snooper that goes away hears nothing more, and one made later at the same address (as the
// allocator often hands out) hears each post once.
TEST(SnooperHubs, ASnooperMadeWhereAGoneOneWasHearsEachPostOnce)
{
    testApp();
    // An optional keeps its value inside itself, so the second emplace() builds at exactly the
    // same address instead of leaving that to the allocator.
    std::optional<AllThree> slot;
    slot.emplace("gone");
    slot.reset();
    slot.emplace("new");
    g_log.clear();
    // One post per kind: settings, container and stack. A registration left over from the first
    // object would make a line appear twice.
    SnooperHub::postSettingsChanged(QList<DbID>{DbID(1, 1)}, nullptr);
    SnooperHub::postContainerUserOrderChanged(DbID(1, 44));
    SnooperHub::postStackStateChanged(DbID(1, 55), true);
    EXPECT_EQ(g_log, QStringList({"new settings 1", "new order 44", "new stack 55 open"}));
    slot.reset();
    g_log.clear();
    SnooperHub::postSettingsChanged(QList<DbID>{DbID(1, 1)}, nullptr);
    SnooperHub::postContainerUserOrderChanged(DbID(1, 44));
    EXPECT_TRUE(g_log.isEmpty());
}
