// Settings and their layers: construction, copies, layer and region edits, defaults.
#include "SettingsTestSupport.h"

#include "Plugins/PluginImageSettingsImpl.h"
#include "Settings/ProcessingSettings.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// Checks how Settings and SettingsLayer keep their two indexes, by id and by position, in step
// while layers and regions are added, moved, taken out and replaced. Most tests build a stack of
// layers, make one edit and compare the order, the position keys and the current layer with the
// expected ones. Layers that leave a Settings object through takeLayerByID or removeLayer belong
// to the test, which deletes them. The remaining tests cover copying, flags, defaults, the proxy
// and the ProcessingSettings snapshot.
class SettingsLayers : public ::testing::Test
{
protected:
    void SetUp() override { setUpCatalogue(); }

    // Settings holding layers with the given ids at positions 0, 1, 2, ...
    static Settings* stack(const QList<int>& ids)
    {
        // Created without a main layer, so the result holds just the listed ids and its current
        // layer is -1.
        Settings* s = new Settings(false);
        int pos = 0;
        for (int id : ids)
            s->addLayer(layer(id, pos++));
        return s;
    }
};

TEST_F(SettingsLayers, ConstructorsGiveMainLayerOrNothing)
{
    Settings full(true);
    ASSERT_EQ(full.layers.size(), 1);
    SettingsLayer* main = full.layers.value(0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->layerPos, 0);
    EXPECT_EQ(full.layersByPosition.value(0), main);
    ASSERT_NE(main->options, nullptr);
    EXPECT_EQ(main->options->count(), 0);
    EXPECT_TRUE(main->enabled());
    EXPECT_EQ(full.curLayer, 0);
    EXPECT_EQ(full.settingsVersion, 66u);
    EXPECT_TRUE(full.respectsTransform);
    // Asking for id -1 gives the main layer here, while an unknown id such as 5 gives null.
    // Without any layers, -1 gives null as well.
    EXPECT_EQ(full.layerByID(-1), main);
    EXPECT_EQ(full.layerByID(5), nullptr);

    Settings empty(false);
    EXPECT_TRUE(empty.layers.isEmpty());
    EXPECT_EQ(empty.curLayer, -1);
    EXPECT_EQ(empty.layerByID(-1), nullptr);
}

TEST_F(SettingsLayers, CopyIsDeepAndResetsFormatFields)
{
    Settings source(true);
    // These two fields are moved away from their defaults so that the reset in the copy shows: it
    // comes out with true and 66, while geometryChanged, delLayers and curLayer are taken over.
    source.respectsTransform = false;
    source.settingsVersion = 65;
    source.geometryChanged = true;
    source.delLayers << 7;
    SettingsLayer* adj = layer(3, 1);
    adj->options->setDouble(QStringLiteral("exposureval"), 0, 1.5);
    adj->addRegion(region(4, 0, 9));
    source.addLayer(adj);
    source.curLayer = 3;

    Settings copy(source);
    EXPECT_TRUE(copy.respectsTransform);
    EXPECT_EQ(copy.settingsVersion, 66u);
    EXPECT_TRUE(copy.geometryChanged);
    EXPECT_EQ(copy.delLayers, QList<int>{7});
    EXPECT_EQ(copy.curLayer, 3);
    ASSERT_EQ(copy.layers.size(), 2);
    SettingsLayer* copied = copy.layers.value(3);
    ASSERT_NE(copied, adj);
    EXPECT_EQ(copied->layerPos, 1);
    EXPECT_EQ(copied->name, adj->name);
    EXPECT_NE(copied->options, adj->options);
    EXPECT_DOUBLE_EQ(copied->options->getDouble(QStringLiteral("exposureval")), 1.5);
    ASSERT_EQ(copied->regions.size(), 1);
    EXPECT_NE(copied->regions.value(4), adj->regions.value(4));
    // static_cast checks nothing, so this read relies on the copied region having the same
    // concrete type as its source.
    EXPECT_EQ(static_cast<TestRegion*>(copied->regions.value(4))->radius, 9);

    // The copy lives on its own.
    adj->options->setDouble(QStringLiteral("exposureval"), 0, -2.0);
    EXPECT_DOUBLE_EQ(copied->options->getDouble(QStringLiteral("exposureval")), 1.5);

    // A null source is accepted and gives the same state as Settings(false).
    Settings fromNull(static_cast<const Settings*>(nullptr));
    EXPECT_TRUE(fromNull.layers.isEmpty());
    EXPECT_EQ(fromNull.curLayer, -1);
}

// Assignment differs from the copy constructor. It takes over the layers, the current layer and
// allChanged, but geometryChanged is not carried across and respectsTransform keeps the target's
// false instead of being reset to true.
TEST_F(SettingsLayers, AssignmentKeepsOwnFormatFields)
{
    Settings source(true);
    source.geometryChanged = true;
    source.allChanged = true;
    source.addLayer(layer(2, 1));
    source.curLayer = 2;
    Settings target(true);
    target.respectsTransform = false;
    target = source;
    EXPECT_EQ(target.layers.keys(), QList<int>({0, 2}));
    EXPECT_EQ(target.curLayer, 2);
    EXPECT_TRUE(target.allChanged);
    EXPECT_FALSE(target.geometryChanged);
    EXPECT_FALSE(target.respectsTransform);
}

TEST_F(SettingsLayers, AddLayerAppendsAndReplacesCleanly)
{
    std::unique_ptr<Settings> s(stack({0, 1}));
    // Position -1 means append: with 0 and 1 taken, the two new layers get 2 and 3.
    s->addLayer(layer(5, -1));
    s->addLayer(layer(6, -1));
    EXPECT_EQ(s->layers.value(5)->layerPos, 2);
    EXPECT_EQ(s->layers.value(6)->layerPos, 3);
    EXPECT_EQ(s->curLayer, -1) << "adding never changes the current layer";

    // A layer replaced by id leaves no entry behind in the position index.
    SettingsLayer* replacement = layer(5, 4);
    s->addLayer(replacement);
    EXPECT_EQ(s->layers.value(5), replacement);
    // The old layer 5 stood at position 2. Its entry goes away but the gap stays, as addLayer does
    // not renumber the other layers.
    EXPECT_FALSE(s->layersByPosition.contains(2));
    EXPECT_EQ(s->layersByPosition.value(4), replacement);
    // Adding the same object again keeps it alive.
    s->addLayer(replacement);
    // Reads through the stored pointer, which would be dangling if replacing a layer by itself had
    // deleted it first.
    EXPECT_EQ(s->layers.value(5)->layerId, 5);
}

// Normally the result is the highest id plus one, so 0 and 3 give 4. With INT_MAX in use that sum
// would overflow, and the lowest free id from 1 up is taken: 0, 1, 3 and INT_MAX give 2. Id 0 is
// never handed out, not even for an empty stack.
TEST_F(SettingsLayers, NextLayerId)
{
    const struct {
        QList<int> ids;
        int next;
    } cases[] = {
        {{0, 3}, 4}, {{0, 1, 3, INT_MAX}, 2}, {{INT_MAX}, 1}, {{}, 1}, {{0}, 1}, {{0, 1, 2, INT_MAX}, 3},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Settings> s(stack(c.ids));
        // The text after << is built only when the check fails; it lists the ids of the failing
        // case.
        EXPECT_EQ(s->nextLayerID(), c.next) << QStringList([&] {
            QStringList t;
            for (int id : c.ids)
                t << QString::number(id);
            return t;
        }()).join(',').toStdString();
    }
}

// Both arguments are positions, not ids. A target of -1 or past the end means the top, so moving 0
// to -1 turns 10, 11, 12 into 11, 12, 10. A source position that holds no layer changes nothing.
TEST_F(SettingsLayers, MoveLayer)
{
    const struct {
        int from, to;
        QList<int> order;
    } cases[] = {
        {0, -1, {11, 12, 10}}, {0, 7, {11, 12, 10}}, {2, 0, {12, 10, 11}}, {1, 1, {10, 11, 12}}, {5, 0, {10, 11, 12}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Settings> s(stack({10, 11, 12}));
        s->curLayer = 11;
        s->moveLayer(c.from, c.to);
        EXPECT_EQ(idsByPosition(*s), c.order) << c.from << " -> " << c.to;
        EXPECT_EQ(positionKeys(*s), QList<int>({0, 1, 2}));
        // The position is stored twice, as the map key and in the layer's layerPos, and both must
        // agree after a move.
        for (SettingsLayer* l : s->layersByPosition)
            EXPECT_EQ(s->layersByPosition.value(l->layerPos), l);
        // curLayer holds an id, so a change of order doesn't affect it.
        EXPECT_EQ(s->curLayer, 11);
    }

    // With a gap in the positions, a layer whose position is the count is past the end of the
    // position order: nothing moves.
    Settings gap(false);
    gap.addLayer(layer(10, 0));
    gap.addLayer(layer(11, 2));
    gap.moveLayer(2, 0);
    EXPECT_EQ(positionKeys(gap), QList<int>({0, 2}));
    EXPECT_EQ(gap.layerByID(10)->layerPos, 0);
    EXPECT_EQ(gap.layerByID(11)->layerPos, 2);
}

// The current layer becomes the one above the layer taken, even though layer 10 was current and
// stays in the stack. With nothing above, it becomes 0. An unknown id returns null and leaves the
// selection alone.
TEST_F(SettingsLayers, TakeLayerById)
{
    const struct {
        int take;
        int current;
        QList<int> order;
    } cases[] = {
        {12, 0, {10, 11}},  // top: no layer above, repaired to 0
        {11, 12, {10, 12}}, // middle: the next one up becomes current
        {99, 10, {10, 11, 12}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Settings> s(stack({10, 11, 12}));
        s->curLayer = 10;
        std::unique_ptr<SettingsLayer> taken(s->takeLayerByID(c.take));
        EXPECT_EQ(taken != nullptr, c.take != 99);
        if (taken) {
            EXPECT_EQ(taken->layerId, c.take);
        }
        EXPECT_EQ(s->curLayer, c.current) << c.take;
        EXPECT_EQ(idsByPosition(*s), c.order);
        EXPECT_EQ(positionKeys(*s).size(), c.order.size());
        // The last key equals the count minus one, so the positions above the taken layer have
        // closed up.
        EXPECT_EQ(positionKeys(*s).last(), c.order.size() - 1);
    }
}

TEST_F(SettingsLayers, RemoveLayerHandsItBackAndRepairsCurrent)
{
    std::unique_ptr<Settings> s(stack({0, 4, 8}));
    s->curLayer = 4;
    // removeLayer returns a bool and not the layer, so the pointer has to be fetched beforehand;
    // afterwards the caller must delete it.
    SettingsLayer* removed = s->layers.value(4);
    EXPECT_TRUE(s->removeLayer(4));
    EXPECT_FALSE(s->layers.contains(4));
    EXPECT_EQ(s->curLayer, 8);
    delete removed;
    s->curLayer = 8;
    removed = s->layers.value(8);
    s->removeLayer(8);
    delete removed;
    // Layer 8 was on top, and with no layer above it the selection becomes -1, where takeLayerByID
    // gives 0.
    EXPECT_EQ(s->curLayer, -1);
    s->curLayer = 55;
    // No layer has id -1, yet the call still repairs a current layer that doesn't exist: 55
    // becomes -1.
    s->removeLayer(-1);
    EXPECT_EQ(s->curLayer, -1);
}

TEST_F(SettingsLayers, ReorderKeepsHigherIdOnSharedPosition)
{
    std::unique_ptr<Settings> s(stack({1, 2}));
    // Writes the field alone, so the position index is out of date until reorderLayers rebuilds it
    // from the layers.
    s->layers.value(1)->layerPos = 1;
    s->curLayer = 42;
    s->reorderLayers(false);
    EXPECT_EQ(s->layersByPosition.value(1)->layerId, 2);
    // Id 42 is not in the stack, and the reorder resets such a selection to 0.
    EXPECT_EQ(s->curLayer, 0);
}

TEST_F(SettingsLayers, RegionEdits)
{
    MessageCatcher catcher;
    SettingsLayer l;
    l.addRegion(region(1, 0));
    l.addRegion(region(2, 1));
    // Id 1 is already used, so the region is not rejected but renumbered: it gets the next id, 3,
    // and position 2 because -1 appends. The object passed in is the one changed and stored.
    TestRegion* clash = region(1, -1);
    l.addRegion(clash);
    EXPECT_TRUE(catcher.saw("ERROR: Layer already contains region ID = "));
    EXPECT_TRUE(catcher.saw("something is wrong here!"));
    EXPECT_EQ(clash->regionid, 3);
    EXPECT_EQ(clash->regionpos, 2);
    EXPECT_EQ(l.regions.value(3), clash);

    l.removeRegionWithID(2);
    EXPECT_EQ(l.regionsByPosition.keys(), QList<int>({0, 1}));
    // Removing region 2 from position 1 lets the region behind it move down from 2 to 1.
    EXPECT_EQ(l.regionsByPosition.value(1), clash);
    l.removeRegionWithID(77);
    EXPECT_EQ(l.regions.size(), 2);

    l.addRegion(region(5, -1));
    // As with layers, the arguments are positions and -1 means the end, so the order 1, 3, 5
    // becomes 3, 5, 1.
    l.moveRegion(0, -1);
    QList<int> order;
    for (SettingsRegion* r : l.regionsByPosition)
        order << r->regionid;
    EXPECT_EQ(order, QList<int>({3, 5, 1}));
}

TEST_F(SettingsLayers, LayerConstructorsAndFlags)
{
    SettingsLayer empty;
    EXPECT_EQ(empty.layerId, -1);
    EXPECT_EQ(empty.layerPos, -1);
    EXPECT_EQ(empty.currentRegion, 0);
    EXPECT_EQ(empty.options, nullptr);
    EXPECT_TRUE(empty.enabled());

    QMap<int, SettingsRegion*> regions;
    // The map is keyed by id, while the position index is built from each region's own position:
    // region 9 has position 0 and comes first.
    regions.insert(4, region(4, 1));
    regions.insert(9, region(9, 0));
    SettingsLayer over(new OptionList(true), regions);
    // This constructor starts with no region selected, unlike the one without arguments, which
    // starts at 0.
    EXPECT_EQ(over.currentRegion, -1);
    EXPECT_EQ(over.regionsByPosition.value(0)->regionid, 9);

    Settings s(true);
    // For the layer with id 0 the call has no effect, so the main layer stays enabled.
    s.layers.value(0)->setEnabled(false);
    EXPECT_TRUE(s.layers.value(0)->enabled());
    over.layerId = 3;
    over.setEnabled(false);
    EXPECT_FALSE(over.enabled());
    empty.setEnabled(false);
    EXPECT_FALSE(empty.enabled()) << "a layer without id yet is no main layer";
}

// Both limits are inclusive: 0.0001 still counts as transparent and 0.9999 already as opaque.
// Values between them, such as 0.0002 and 0.9998, are neither.
TEST_F(SettingsLayers, OpacityThresholds)
{
    const struct {
        double opacity;
        bool transparent, opaque;
    } cases[] = {
        {0.00005, true, false}, {0.0001, true, false}, {0.0002, false, false},
        {0.99995, false, true}, {0.9999, false, true}, {0.9998, false, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<SettingsLayer> l(layer(1, 1));
        l->options->setDouble(QStringLiteral("layerOpacity"), 0, c.opacity);
        EXPECT_EQ(l->isTransparent(), c.transparent) << c.opacity;
        EXPECT_EQ(l->isOpaque(), c.opaque) << c.opacity;
    }
    std::unique_ptr<SettingsLayer> plain(layer(1, 1));
    EXPECT_TRUE(plain->isOpaque()) << "the default opacity is 1";
}

// Missing options are filled in with their defaults, except for the three checked first, which
// stay unset. A value that is already there is not overwritten, so sharpensense keeps its 3.
TEST_F(SettingsLayers, MergeWithDefaultsSkipsCameraOptionsAndHeldValues)
{
    Settings s(true);
    OptionList* main = s.layers.value(0)->options;
    main->setInt(QStringLiteral("sharpensense"), 0, 3);
    s.mergeWithDefaults();
    EXPECT_FALSE(main->contains(QStringLiteral("warpa"), 0));
    EXPECT_FALSE(main->contains(QStringLiteral("autorotate"), 0));
    EXPECT_FALSE(main->contains(QStringLiteral("profilelens"), 0));
    EXPECT_TRUE(main->contains(QStringLiteral("exposureval"), 0));
    EXPECT_TRUE(main->contains(QStringLiteral("layerOpacity"), 0));
    EXPECT_EQ(main->getInt(QStringLiteral("sharpensense")), 3);
}

TEST_F(SettingsLayers, ProxyCountsLayersAndCurrentPosition)
{
    std::unique_ptr<Settings> s(stack({0, 7, 9}));
    s->curLayer = 9;
    ASSERT_NE(s->proxy(), nullptr);
    EXPECT_EQ(s->proxy()->count(), 3);
    // The proxy reports a position rather than an id: layer 9 is third in the stack, which gives
    // 2. A current id that isn't in the stack gives -1.
    EXPECT_EQ(s->proxy()->currentLayer(), 2);
    s->curLayer = 5;
    EXPECT_EQ(s->proxy()->currentLayer(), -1);
}

TEST_F(SettingsLayers, SnapshotKeepsItsValues)
{
    Settings source(true);
    source.layers.value(0)->options->setDouble(QStringLiteral("exposureval"), 0, 0.5);
    SettingsLayer* adj = layer(1, 1);
    adj->addRegion(region(2, 0, 30));
    source.addLayer(adj);
    source.addLayer(layer(2, 2));
    ProcessingSettings snapshot(&source);
    EXPECT_EQ(snapshot.refCount, 0);
    EXPECT_EQ(snapshot.settingsVersion, 66u);

    source.layers.value(0)->options->setDouble(QStringLiteral("exposureval"), 0, 2.0);
    source.layers.value(1)->removeRegionWithID(2);
    source.moveLayer(2, 0);
    // Frees layer 1 of the source. A snapshot that shared the layer instead of copying it would
    // read freed memory in the checks below. The region is removed beforehand, while the layer can
    // still be reached through the source.
    delete source.takeLayerByID(1);

    ASSERT_EQ(snapshot.layers.keys(), QList<int>({0, 1, 2}));
    EXPECT_EQ(idsByPosition(snapshot), QList<int>({0, 1, 2}));
    EXPECT_DOUBLE_EQ(snapshot.layers.value(0)->options->getDouble(QStringLiteral("exposureval")), 0.5);
    ASSERT_EQ(snapshot.layers.value(1)->regions.size(), 1);
    EXPECT_EQ(static_cast<TestRegion*>(snapshot.layers.value(1)->regions.value(2))->radius, 30);

    ProcessingSettings empty;
    EXPECT_TRUE(empty.layers.isEmpty());
    EXPECT_EQ(empty.curLayer, -1);
}

} // namespace
