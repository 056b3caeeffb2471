// Changes of settings: applying, differencing, inverting and comparing them.
#include "SettingsTestSupport.h"

#include "Options/OptionArrays.h"

#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// Builds small sets of settings by hand, applies a change to them with update and checks the
// layers, regions and current layer that result. A change is itself a Settings object, created
// with false so that it holds just the layers put into it. The tests with fixed data come first.
// After them a seeded Generator makes random settings and changes for two round trips: a diff
// applied to its first side has to give the second, and an inverse, taken from the base before the
// change, has to bring the base back.
class SettingsChanges : public ::testing::Test
{
protected:
    void SetUp() override { setUpCatalogue(); }

    // Gives ids 0, 1 and 2 at positions 0, 1 and 2; the main layer with id 0 comes from
    // Settings(true). The caller owns the result.
    static Settings* threeLayers()
    {
        Settings* s = new Settings(true);
        s->addLayer(layer(1, 1));
        s->addLayer(layer(2, 2));
        return s;
    }
};

// An update merges options instead of replacing the list: the value set before survives beside the
// new one, so the count is 2. The list pointer fetched before the update is read again after it,
// so the merge has to happen in the same OptionList.
TEST_F(SettingsChanges, OneOptionOfTheMainLayer)
{
    Settings target(true);
    OptionList* main = target.layers.value(0)->options;
    main->setInt(QStringLiteral("sharpensense"), 0, 4);
    Settings change(false);
    SettingsLayer* c = layer(0, 0);
    c->options->setDouble(QStringLiteral("exposureval"), 0, 1.25);
    change.addLayer(c);
    target.update(&change, false);
    EXPECT_DOUBLE_EQ(main->getDouble(QStringLiteral("exposureval")), 1.25);
    EXPECT_EQ(main->getInt(QStringLiteral("sharpensense")), 4);
    EXPECT_EQ(main->count(), 2);
    // The change has no current layer (-1), which leaves the target's own choice of 0 alone.
    EXPECT_EQ(target.curLayer, 0);
}

TEST_F(SettingsChanges, LayerFieldsOfAChange)
{
    // In a change, currentRegion has two special values: -1 means no change and -2 means select
    // nothing, which the target stores as -1. Starting from region 3, the rows therefore end at 3,
    // -1 and 5.
    const struct {
        const char* what;
        QString name;
        int currentRegion;
        QString expectName;
        int expectRegion;
    } cases[] = {
        {"empty name and -1 keep", "", -1, "layer 1", 3},
        {"-2 clears the selection", "", -2, "layer 1", -1},
        {"a name and an id are taken", "Sky", 5, "Sky", 5},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Settings> target(threeLayers());
        SettingsLayer* t = target->layers.value(1);
        t->currentRegion = 3;
        // Switched off first, so that the enabling done by the change can be seen; a new
        // SettingsLayer starts enabled.
        t->setEnabled(false);
        Settings change(false);
        SettingsLayer* l = new SettingsLayer();
        // A layer built without arguments has id -1, so the id must be set before addLayer files
        // the layer under it.
        l->layerId = 1;
        l->name = c.name;
        l->currentRegion = c.currentRegion;
        l->layerPos = 1;
        change.addLayer(l);
        target->update(&change, false);
        EXPECT_EQ(t->name.toQString(), c.expectName) << c.what;
        EXPECT_EQ(t->currentRegion, c.expectRegion) << c.what;
        EXPECT_TRUE(t->enabled()) << c.what << ": an empty change layer enables its target";
        EXPECT_EQ(t->layerPos, 1) << c.what;
    }
}

// Layer 9 asks for position 1, which layer 1 holds. Layers 1 and 2 move to positions 2 and 3, and
// the position keys stay without a gap.
TEST_F(SettingsChanges, NewLayerIsInsertedAndOthersMoveUp)
{
    std::unique_ptr<Settings> target(threeLayers());
    Settings change(false);
    change.addLayer(layer(9, 1));
    target->update(&change, false);
    EXPECT_EQ(idsByPosition(*target), QList<int>({0, 9, 1, 2}));
    EXPECT_EQ(positionKeys(*target), QList<int>({0, 1, 2, 3}));
    EXPECT_NE(target->layers.value(9), change.layers.value(9)) << "the change keeps its own layer";
}

TEST_F(SettingsChanges, DeletedLayers)
{
    const struct {
        int changeCurrent;
        // The target's current layer 1 is the one deleted. A change with no current layer of its
        // own (-1) makes the selection fall back to 0, while one that names layer 2 selects that.
        int expectCurrent;
    } cases[] = {{-1, 0}, {2, 2}};
    for (const auto& c : cases) {
        std::unique_ptr<Settings> target(threeLayers());
        target->curLayer = 1;
        Settings change(false);
        // Id 77 is not in the target; deleting an unknown id has no effect on the other layers.
        change.delLayers << 1 << 77;
        change.curLayer = c.changeCurrent;
        target->update(&change, false);
        EXPECT_EQ(target->layers.keys(), QList<int>({0, 2}));
        EXPECT_EQ(positionKeys(*target), QList<int>({0, 1}));
        EXPECT_EQ(target->curLayer, c.expectCurrent);
        EXPECT_EQ(target->delLayers, QList<int>()) << "the target's own fields stay";
    }
}

TEST_F(SettingsChanges, Regions)
{
    Settings target(true);
    SettingsLayer* t = target.layers.value(0);
    // The switch is an option of the target layer. The change layers below carry no options, so
    // the value that reaches the region can only come from here.
    t->options->setBool(QStringLiteral("invertRegions"), 0, true);
    t->addRegion(region(1, 0, 10));
    t->addRegion(region(2, 1, 20));
    t->addRegion(region(3, 2, 30));

    // Same id, same kind: updated in place and given the layer's switch.
    {
        Settings change(false);
        SettingsLayer* c = new SettingsLayer();
        c->layerId = 0;
        c->addRegion(region(2, 1, 99));
        change.addLayer(c);
        SettingsRegion* before = t->regions.value(2);
        target.update(&change, false);
        // The same object must still be there, which shows that the new radius was written into it
        // and no new region took its place.
        EXPECT_EQ(t->regions.value(2), before);
        EXPECT_EQ(static_cast<TestRegion*>(before)->radius, 99);
        EXPECT_TRUE(before->invertsAlpha());
    }
    // Same id, another kind: replaced in place, count and order kept.
    {
        Settings change(false);
        SettingsLayer* c = new SettingsLayer();
        c->layerId = 0;
        // The change asks for position 5, but a region that replaces another takes over the old
        // slot: region 2 stays at position 1 and the keys remain 0, 1, 2.
        c->addRegion(region(2, 5, 7, SettingsRegion::BezierClone));
        change.addLayer(c);
        target.update(&change, false);
        ASSERT_EQ(t->regions.size(), 3);
        EXPECT_EQ(t->regions.value(2)->type(), SettingsRegion::BezierClone);
        EXPECT_EQ(t->regionsByPosition.keys(), QList<int>({0, 1, 2}));
        EXPECT_EQ(t->regionsByPosition.value(1), t->regions.value(2));
    }
    // A new region at a taken position pushes the others up; a deleted one closes the gap.
    {
        Settings change(false);
        SettingsLayer* c = new SettingsLayer();
        c->layerId = 0;
        c->deletedRegions << 3;
        // The order goes from 1, 2, 3 to 8, 1, 2: region 3 leaves the end and region 8 takes
        // position 0 from region 1.
        c->addRegion(region(8, 0, 1));
        change.addLayer(c);
        target.update(&change, false);
        QList<int> order;
        for (SettingsRegion* r : t->regionsByPosition)
            order << r->regionid;
        EXPECT_EQ(order, QList<int>({8, 1, 2}));
        EXPECT_EQ(t->regionsByPosition.keys(), QList<int>({0, 1, 2}));
        // A new SettingsLayer has currentRegion 0, not the -1 that means no change, so even a
        // change that never mentions the selection sets it.
        EXPECT_EQ(t->currentRegion, 0) << "an empty change layer selects region 0";
    }
}

// A diff is not reduced to what differs. Even between equal settings it returns true and carries
// the three layers with their options, and a region travels as a deletion plus a new copy, so id 4
// is in both deletedRegions and regions. Applying it must still leave the content as it was.
TEST_F(SettingsChanges, DiffOfIdenticalSettings)
{
    std::unique_ptr<Settings> a(threeLayers());
    a->layers.value(1)->options->setDouble(QStringLiteral("exposureval"), 0, 0.3);
    a->layers.value(1)->addRegion(region(4, 0, 5));
    a->layers.value(1)->currentRegion = 4;
    Settings d(false);
    EXPECT_TRUE(d.diff(a.get(), a.get()));
    ASSERT_EQ(d.layers.keys(), QList<int>({0, 1, 2}));
    SettingsLayer* l = d.layers.value(1);
    EXPECT_EQ(l->removedOptions, nullptr);
    ASSERT_NE(l->options, nullptr);
    EXPECT_TRUE(l->options->contains(QStringLiteral("exposureval"), 0));
    EXPECT_EQ(l->deletedRegions, QList<int>{4});
    EXPECT_EQ(l->regions.keys(), QList<int>{4});
    a->update(&d, false);
    std::unique_ptr<Settings> original(threeLayers());
    original->layers.value(1)->options->setDouble(QStringLiteral("exposureval"), 0, 0.3);
    original->layers.value(1)->addRegion(region(4, 0, 5));
    EXPECT_EQ(contentDifference(*a, *original), QString());
    // The selected region is not kept by this round trip: region 4 was current before the diff was
    // applied, and 0 is afterwards.
    EXPECT_EQ(a->layers.value(1)->currentRegion, 0);
}

// An option that is set in the first settings and absent from the second can't be expressed as a
// value, so the diff lists it in removedOptions and update takes it out of the target.
TEST_F(SettingsChanges, DiffRemovesWhatTheTargetLacks)
{
    std::unique_ptr<Settings> from(threeLayers());
    from->layers.value(0)->options->setDouble(QStringLiteral("exposureval"), 0, 1.0);
    std::unique_ptr<Settings> to(threeLayers());
    Settings d(false);
    d.diff(from.get(), to.get());
    ASSERT_NE(d.layers.value(0)->removedOptions, nullptr);
    EXPECT_TRUE(d.layers.value(0)->removedOptions->contains(QStringLiteral("exposureval"), 0));
    from->update(&d, false);
    EXPECT_FALSE(from->layers.value(0)->options->contains(QStringLiteral("exposureval"), 0));
}

TEST_F(SettingsChanges, InverseRestoresEnabledFlagAndName)
{
    std::unique_ptr<Settings> base(threeLayers());
    Settings change(false);
    SettingsLayer* c = new SettingsLayer();
    c->layerId = 2;
    c->name = BString("Renamed");
    c->setEnabled(false);
    change.addLayer(c);
    Settings undo(false);
    // The inverse is worked out from the untouched base, since the old name and enabled flag can
    // no longer be read there once the change has been applied.
    EXPECT_TRUE(undo.inverse(base.get(), &change));
    base->update(&change, false);
    EXPECT_FALSE(base->layers.value(2)->enabled());
    base->update(&undo, false);
    EXPECT_TRUE(base->layers.value(2)->enabled());
    EXPECT_EQ(base->layers.value(2)->name.toQString(), QStringLiteral("layer 2"));
}

// Two changes are similar when they set the same options, whatever the values. An extra option, a
// deleted layer or a different enabled flag makes them differ. The later steps alter b and d,
// which were similar to a until then, so the order of the checks matters.
TEST_F(SettingsChanges, Similarity)
{
    auto change = [](int id, const QStringList& options, double value) {
        Settings* s = new Settings(false);
        SettingsLayer* l = layer(id, -1);
        for (const QString& o : options)
            l->options->setDouble(o, 0, value);
        s->addLayer(l);
        return s;
    };
    std::unique_ptr<Settings> a(change(0, {"exposureval", "fillamount"}, 1));
    std::unique_ptr<Settings> b(change(0, {"exposureval", "fillamount"}, 2));
    std::unique_ptr<Settings> c(change(0, {"exposureval", "fillamount", "rotateangle"}, 2));
    std::unique_ptr<Settings> d(change(5, {"exposureval", "fillamount"}, 3));
    EXPECT_TRUE(a->similar(b.get()));
    EXPECT_FALSE(a->similar(c.get()));
    EXPECT_TRUE(a->similar(d.get())) << "layer ids are not compared";
    b->delLayers << 4;
    EXPECT_FALSE(a->similar(b.get()));
    // This works because the layer has id 5; a main layer, with id 0, stays enabled whatever is
    // set.
    d->layers.value(5)->setEnabled(false);
    EXPECT_FALSE(a->similar(d.get()));
    // Two changes without layers count as similar.
    Settings none1(false), none2(false);
    EXPECT_TRUE(none1.similar(&none2));
}

// ---- properties over generated settings ----

class Generator
{
public:
    // A fixed seed repeats the same rounds on every run of one build. The algorithm of
    // uniform_int_distribution and the order in which function arguments are evaluated are left to
    // the implementation, so another toolchain may produce other data for the same round number.
    explicit Generator(unsigned seed) : m_random(seed) {}

    // Gives 0 to n - 1, so n must be at least 1. Each call advances the one shared engine, and an
    // added or removed draw changes all the data generated after it.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool coin() { return pick(2) == 1; }

    // One option of every value type, with a random value.
    void setRandomOption(OptionList* list, int which)
    {
        switch (which) {
        case 0: list->setInt(QStringLiteral("sharpensense"), 0, pick(20)); break;
        // Runs from -6 to 6.375 in steps of 0.125, which a double holds exactly.
        case 1: list->setDouble(QStringLiteral("exposureval"), 0, pick(100) / 8.0 - 6); break;
        case 2: list->setBool(QStringLiteral("sharpenon"), 0, coin()); break;
        case 3: list->setString(QStringLiteral("selective_color"), 0, QStringLiteral("sc%1").arg(pick(50))); break;
        case 4: {
            int2Array a;
            bool ok = true;
            a.setString(QStringLiteral("1 2 %1 %2").arg(pick(9)).arg(pick(9)), ok);
            list->setVariant(QStringLiteral("curves_m_cn"), 0, QVariant::fromValue(a));
            break;
        }
        case 5: list->setDouble(QStringLiteral("layerOpacity"), 0, pick(11) / 10.0); break;
        default: list->setInt(QStringLiteral("cont"), 0, pick(40) - 20); break;
        }
    }
    // Must match the cases of setRandomOption and the length of optionNames. A kind missing from
    // the names would never be removed by a random change.
    static const int kOptionKinds = 7;

    QStringList optionNames() const
    {
        return {"sharpensense", "exposureval", "sharpenon", "selective_color", "curves_m_cn", "layerOpacity", "cont"};
    }

    SettingsLayer* randomLayer(int id, int pos)
    {
        SettingsLayer* l = layer(id, pos);
        for (int k = 0; k < kOptionKinds; ++k)
            if (coin())
                setRandomOption(l->options, k);
        l->name = BString(QStringLiteral("n%1").arg(pick(4)));
        // The main layer can't be disabled, so no value is drawn for it.
        if (id != 0)
            l->setEnabled(coin());
        const int regions = pick(4);
        for (int r = 0; r < regions; ++r) {
            const int regionId = pick(6);
            // Ids are drawn from 0 to 5 and can repeat. addRegion would log an error and give the
            // second region another id, so repeats are skipped and a layer may end up with fewer
            // regions than drawn.
            if (l->regions.contains(regionId))
                continue;
            l->addRegion(region(regionId, -1, pick(50), coin() ? SettingsRegion::Circular : SettingsRegion::BezierClone));
        }
        return l;
    }

    Settings* randomSettings()
    {
        Settings* s = new Settings(false);
        s->addLayer(randomLayer(0, 0));
        // INT_MAX is included because the next free id can't then be found by adding one to the
        // highest.
        const int ids[] = {1, 2, 3, 4, INT_MAX};
        for (int id : ids)
            if (coin())
                s->addLayer(randomLayer(id, -1));
        // Layer 0 is present in each result, so there is at least one key to pick from.
        s->curLayer = s->layers.keys().at(pick(s->layers.size()));
        return s;
    }

    // A change of the kinds the tools make: option sets and removals, region edits, renames,
    // enabling, a new layer and a deleted one.
    Settings* randomChange(const Settings& base)
    {
        Settings* c = new Settings(false);
        QList<int> ids = base.layers.keys();
        int deleted = -1;
        if (ids.size() > 1 && coin()) {
            // The keys come in ascending order, so index 0 is the main layer and is left out. With
            // ids 0, 2, 4 the index is 1 or 2, which deletes 2 or 4.
            deleted = ids.at(1 + pick(ids.size() - 1));
            c->delLayers << deleted;
        }
        for (int id : ids) {
            if (id == deleted || coin())
                continue;
            SettingsLayer* b = base.layers.value(id);
            SettingsLayer* l = new SettingsLayer();
            l->layerId = id;
            l->layerPos = -1;
            // Without this the options stay null, so changes that touch no options are generated
            // too.
            if (coin()) {
                l->options = new OptionList(true);
                for (int k = 0; k < kOptionKinds; ++k)
                    if (coin())
                        setRandomOption(l->options, k);
            }
            if (coin()) {
                l->removedOptions = new OptionList(true);
                // Names are drawn independently of the options set above, so one change may both
                // set and remove the same option.
                for (const QString& name : optionNames())
                    if (coin())
                        l->removedOptions->add(l->removedOptions->idFromName(name, 0), 0);
            }
            for (SettingsRegion* r : b->regions)
                if (coin())
                    l->deletedRegions << r->regionid;
            for (int k = pick(3); k > 0; --k) {
                // Base regions have ids 0 to 5, so 6 and 7 are new while lower ids may update a
                // region, change its kind or bring back one deleted just above.
                const int regionId = pick(8);
                if (!l->regions.contains(regionId))
                    l->addRegion(region(regionId, pick(3), pick(50),
                                        coin() ? SettingsRegion::Circular : SettingsRegion::BezierClone));
            }
            if (coin())
                l->name = BString(QStringLiteral("changed%1").arg(pick(5)));
            l->setEnabled(id == 0 || coin());
            l->layerPos = -1;
            c->layerByID(id); // keeps ids unique: one change layer per id
            // Put into both maps by hand because addLayer would turn the position -1 into a real
            // one at the end of the stack.
            c->layers.insert(id, l);
            // Keys start at 100 and grow with the map, so they neither collide with each other nor
            // with the new layer below, whose position is at most the number of base layers.
            c->layersByPosition.insert(c->layersByPosition.size() + 100, l);
        }
        if (coin()) {
            // This id is free in the base and therefore also among the edited and deleted layers
            // of the change. The position may be anything from the bottom to just past the top.
            const int id = base.nextLayerID();
            c->addLayer(randomLayer(id, pick(base.layers.size() + 1)));
        }
        return c;
    }

private:
    std::mt19937 m_random;
};

// The two sides are generated independently, so a diff has to add, remove and edit layers, options
// and regions. The current layer is compared separately from the content.
TEST_F(SettingsChanges, DiffAppliedGivesTheTarget)
{
    Generator g(12345);
    for (int round = 0; round < 300; ++round) {
        std::unique_ptr<Settings> a(g.randomSettings());
        std::unique_ptr<Settings> b(g.randomSettings());
        Settings d(false);
        d.diff(a.get(), b.get());
        a->update(&d, false);
        ASSERT_EQ(contentDifference(*a, *b), QString()) << "round " << round;
        EXPECT_EQ(a->curLayer, b->curLayer) << "round " << round;
    }
}

TEST_F(SettingsChanges, InverseAppliedAfterTheChangeGivesTheBase)
{
    Generator g(777);
    for (int round = 0; round < 300; ++round) {
        std::unique_ptr<Settings> base(g.randomSettings());
        // A deep copy takes the updates, so that base stays as it was for inverse and for the
        // comparison at the end.
        std::unique_ptr<Settings> work(new Settings(*base));
        std::unique_ptr<Settings> change(g.randomChange(*base));
        change->allChanged = round % 2 == 1; // a change of everything (a paste, a reset) is undone as one
        Settings undo(false);
        undo.inverse(base.get(), change.get());
        EXPECT_EQ(undo.allChanged, change->allChanged) << "round " << round;
        work->update(change.get(), false);
        work->update(&undo, false);
        ASSERT_EQ(contentDifference(*work, *base), QString()) << "round " << round;
        // The change may delete the current layer, which moves the selection to 0; the undo has to
        // bring back the layer and also its selection.
        EXPECT_EQ(work->curLayer, base->curLayer) << "round " << round;
    }
}

} // namespace
