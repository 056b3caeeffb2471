// The preset catalogue: sorted insertion, lookups, uids, the product's default preset and the
// replacement of all groups; the category broadcaster and the clip-art switch's observers.
#include "CategoryBroadcaster.h"
#include "ClipartDetectionObserver.h"
#include "Environment.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QLMVParams.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>

namespace {

// The preset belongs to no group yet; appending it to one is left to the caller.
QSharedPointer<Preset> named(const QString& name, int uid = 0)
{
    QSharedPointer<Preset> p(new Preset);
    p->setName(name, QStringLiteral("en"));
    p->uid = uid;
    return p;
}

// The presets are named after group and uid, so group("First", false, {1}) holds "First 1". The
// group is returned as a bare pointer for the manager to take over.
PresetGroup* group(const QString& name, bool readOnly = false, QList<int> uids = {})
{
    auto* g = new PresetGroup(name);
    g->setReadOnly(readOnly);
    for (int uid : uids)
        g->appendPreset(named(QStringLiteral("%1 %2").arg(name).arg(uid), uid));
    return g;
}

QStringList names(const PresetManager& m)
{
    QStringList list;
    for (PresetGroup* g : m.groups())
        list << g->name();
    return list;
}

}  // namespace

TEST(Catalogue, SortedInsertion)
{
    PresetManager m;
    // New user groups are placed behind the favorites and the read-only groups, then by name with
    // case counting: "Beta" stops before "Gamma", and "alpha" goes behind all capitals. A
    // read-only group is not sorted among its kind: "Built M" lands behind "Built Z".
    m.setPresetGroups({group(Environment::FavoritesName()), group("Built A", true), group("Built Z", true),
                       group("Alpha"), group("Gamma")});
    QSignalSpy added(&m, &PresetManager::presetGroupAdded);
    m.sortedAddGroup(group("Beta"));
    m.sortedAddGroup(group("alpha"));
    m.sortedAddGroup(group("Built M", true));
    m.sortedAddGroup(group("Beta"));
    EXPECT_EQ(names(m), (QStringList{"Favorites", "Built A", "Built Z", "Built M", "Alpha", "Beta", "Beta",
                                     "Gamma", "alpha"}));
    ASSERT_EQ(added.count(), 4);
    // The signal carries the position at the time of insertion. The first "Beta" went to 4 and
    // moved to 5 only when "Built M" was put in ahead of it.
    EXPECT_EQ(added[0][1].toInt(), 4);
    EXPECT_EQ(added[3][1].toInt(), 6);  // after the group of the same name
    EXPECT_EQ(m.groups()[6]->presets().size(), 0);

    PresetManager empty;
    empty.sortedAddGroup(group("Only"));
    EXPECT_EQ(names(empty), QStringList{"Only"});
}

TEST(Catalogue, CategoryGroupIsPassedOverToo)
{
    PresetManager m;
    PresetGroup* category = group("Zed Scenes");
    m.setPresetGroups({category, group("Mid")});
    // "Zed Scenes" is a user group that would sort behind "Aardvark". As the category group it
    // keeps its place in front and the sorting starts after it.
    m.setCategoryPresetGroup(category);
    m.sortedAddGroup(group("Aardvark"));
    EXPECT_EQ(names(m), (QStringList{"Zed Scenes", "Aardvark", "Mid"}));
}

TEST(Catalogue, Uids)
{
    PresetManager m;
    EXPECT_EQ(m.generatePresetUid(), 1);
    m.setPresetGroups({group("Empty")});
    EXPECT_EQ(m.generatePresetUid(), 1);
    m.setPresetGroups({group("A", false, {3, 7}), group("B", false, {-4, 2})});
    // The new uid is one above the highest in any group: of 3, 7, -4 and 2 that is 7, giving 8. It
    // never falls below 1, so a lone -4 gives 1 and not -3.
    EXPECT_EQ(m.generatePresetUid(), 8);
    m.setPresetGroups({group("Negative", false, {-4})});
    EXPECT_EQ(m.generatePresetUid(), 1);
}

TEST(Catalogue, LookupsAndDefaults)
{
    PresetManager m;
    EXPECT_TRUE(m.theVeryFirstPreset().isNull());
    PresetGroup* corevia = group("Lumivant Corevia");
    corevia->appendPreset(named("Zentro Classic", 11));
    corevia->appendPreset(named("Zentro '21", 12));
    corevia->setUuid("c-1");
    m.setPresetGroups({group("First", false, {1}), corevia});
    EXPECT_EQ(m.defaultPresetForProduct("Lumivant Omnis v3")->uid, 12);
    // A product without a default of its own, and a null product, both fall back to the first
    // preset of the first group.
    EXPECT_EQ(m.defaultPresetForProduct("Lumivant Omnis LR v3")->uid, 1);
    EXPECT_EQ(m.defaultPresetForProduct(nullptr)->uid, 1);
    // Part of a name is enough here. Both "Zentro" presets would fit and the first in order is
    // returned.
    EXPECT_EQ(m.preset("Zentro")->uid, 11);
    EXPECT_EQ(m.presetInGroup("Lumivant Corevia", "Zentro '21")->uid, 12);
    EXPECT_TRUE(m.presetInGroup("Nothing", "Zentro '21").isNull());
    EXPECT_EQ(m.groupByUuid("c-1"), corevia);
    EXPECT_EQ(m.group("First"), m.findGroup("First"));
    EXPECT_EQ(m.findGroup("first"), nullptr);

    QLMVParams params(m.preset("Zentro '21")->paramsStack());
    EXPECT_EQ(m.findMatchingToParams(&params)->uid, 1);  // equal parameters: the first in order
    params.params(0)->lvOpacity = 50;
    EXPECT_TRUE(m.findMatchingToParams(&params).isNull());

    // The product id is global to the process, so it is set back to null below to keep it out of
    // later tests. Without a category group, the lookup gives the product's default preset, uid
    // 12.
    Environment::setProductId("Lumivant Omnis v3");
    EXPECT_EQ(m.presetForCategory(99)->uid, 12);
    m.setCategoryPresetGroup(corevia);
    EXPECT_EQ(m.presetForCategory(11)->uid, 11);
    EXPECT_EQ(m.presetForCategory(11), m.presetForCategory(11));
    Environment::setProductId(nullptr);

    PresetManager emptyFirst;
    // Only the first group is asked: it is empty, so the answer is null although the second has a
    // preset.
    emptyFirst.setPresetGroups({group("Empty"), group("Full", false, {1})});
    EXPECT_TRUE(emptyFirst.theVeryFirstPreset().isNull());
}

TEST(Catalogue, ReplacingGroupsRelaysSignalsAndDeletesTheOldOnes)
{
    PresetManager m;
    // A QPointer turns null when its object is deleted, which is how the test sees who has been
    // destroyed.
    QPointer<PresetGroup> kept = group("Kept", false, {1});
    QPointer<PresetGroup> dropped = group("Dropped", false, {2});
    m.setPresetGroups({kept, dropped});
    QSignalSpy changed(&m, &PresetManager::presetGroupsChanged);
    // "Kept" is in the old list and in the new one, so it must survive the replacement while
    // "Dropped" is deleted.
    m.setPresetGroups({kept});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(dropped.isNull());
    ASSERT_FALSE(kept.isNull());

    QSignalSpy relayed(&m, &PresetManager::presetChanged);
    QSignalSpy added(&m, &PresetManager::presetAdded);
    QSignalSpy removed(&m, &PresetManager::presetRemoved);
    // This shared pointer keeps the preset alive after it leaves the group and after the group is
    // deleted.
    auto p = kept->preset(0);
    emit p->changed();
    kept->appendPreset(named("new"));
    kept->removePreset(p);
    // The group was handed to the manager twice. A count of one also shows that its signals were
    // not connected a second time.
    EXPECT_EQ(relayed.count(), 1);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_TRUE(p->group.isNull() || p->group == kept);

    QSignalSpy aboutToGo(&m, &PresetManager::presetGroupAboutToBeRemoved);
    // This group lives on the stack and was never handed to the manager, so removing it must
    // neither announce nor delete it.
    PresetGroup stranger;
    m.removeGroup(&stranger);
    EXPECT_EQ(aboutToGo.count(), 0);
    m.removeGroup(kept);
    EXPECT_EQ(aboutToGo.count(), 1);
    EXPECT_TRUE(kept.isNull());
    EXPECT_TRUE(p->group.isNull());  // the preset outlives its group without a dangling pointer
}

TEST(Broadcaster, OneInstancePassesBothPresetsOn)
{
    CategoryBroadcaster* b = CategoryBroadcaster::instance();
    EXPECT_EQ(b, CategoryBroadcaster::instance());
    QSignalSpy spy(b, &CategoryBroadcaster::currentPresetsChanged);
    auto current = named("current");
    b->setCurrentImagePresets(current, QSharedPointer<Preset>());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].value<QSharedPointer<Preset>>(), current);
    EXPECT_TRUE(spy[0][1].value<QSharedPointer<Preset>>().isNull());
}

TEST(ClipartSwitch, ObserversFollowChangesOnly)
{
    // The starting value is read, not assumed, so the test holds for either setting.
    const bool initial = Environment::isClipartDetectionEnabled();
    QList<int> calls;
    {
        // The tens digit names the observer and the units digit the new state. If detection starts
        // switched on, switching it off records 10 and then 20.
        ClipartDetectionObserver first([&](bool on) { calls << (on ? 11 : 10); });
        {
            ClipartDetectionObserver second([&](bool on) { calls << (on ? 21 : 20); });
            Environment::setClipartDetectionEnabled(initial);
            EXPECT_TRUE(calls.isEmpty());
            Environment::setClipartDetectionEnabled(!initial);
            EXPECT_EQ(calls, (QList<int>{initial ? 10 : 11, initial ? 20 : 21}));
        }
        calls.clear();
        Environment::setClipartDetectionEnabled(initial);
        // The second observer went out of scope before this switch, so only the first one reports.
        EXPECT_EQ(calls, QList<int>{initial ? 11 : 10});
    }
    calls.clear();
    // Both observers are gone now. The two switches cancel out and leave the setting as the test
    // found it.
    Environment::setClipartDetectionEnabled(!initial);
    Environment::setClipartDetectionEnabled(initial);
    EXPECT_TRUE(calls.isEmpty());
}
