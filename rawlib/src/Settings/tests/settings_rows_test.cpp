// Settings rows of the catalogue: writing every value or a change set, reading either side back,
// a store in a test catalogue, and the metadata-browser paths of settings.
#include "Options/OptionIds.h"
#include "SettingsTestSupport.h"

#include "Catalogue/MetaTableItem.h"

#include "../../Catalogue/tests/CatalogueFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {
// The key is the layer id, and -1 holds the settings-wide rows such as "-curLayer". Several rows
// share one key. QMultiMap hands out the rows of a key with the latest inserted first, which
// matters wherever a test compares an order.
typedef QMultiMap<int, NewSettingsItem> Rows;

class SettingsRows : public ::testing::Test
{
protected:
    // Runs before each test of this fixture. The two tests further down that use the Catalogue
    // fixture do not inherit it, so they call setUpCatalogue() themselves.
    void SetUp() override { setUpCatalogue(); }
};

// Sorting makes the result independent of the order in which rows were inserted. A row that was
// written twice appears twice, so a comparison with the expected list also catches duplicates. A
// key without rows gives an empty list.
QStringList names(const Rows& rows, int key)
{
    QStringList out;
    for (const NewSettingsItem& r : rows.values(key))
        out << r.name;
    out.sort();
    return out;
}

// The pointer leads into the map itself, so it holds only as long as the map lives and the row
// stays in it. Among rows of the same key and name the latest inserted one is found. A missing row
// gives nullptr, which callers must rule out before they dereference.
const NewSettingsItem* find(const Rows& rows, int key, const QString& name)
{
    for (auto it = rows.constFind(key); it != rows.constEnd() && it.key() == key; ++it)
        if (it->name == name)
            return &it.value();
    return nullptr;
}

// Sets four fields and leaves the others as NewSettingsItem creates them. The layer is stored in
// the row but the row is not filed anywhere, so the caller must insert it under the same number.
// Without the last argument the old value is a null string.
NewSettingsItem row(int layer, const char* name, const QString& value, const QString& oldValue = QString())
{
    NewSettingsItem r;
    r.layer = layer;
    r.name = QString::fromLatin1(name);
    r.value = value;
    r.oldValue = oldValue;
    return r;
}

// The caller owns the result. Two calls give separate objects with equal content, so one can act
// as the base of the other. Layer 0 has exposure 0.5, layer 1 has -1.25 and the circular regions 0
// and 4 at positions 0 and 1, and the disabled heal layer has the clone region 2.
Settings* threeLayers()
{
    Settings* s = new Settings(true);
    s->layerByID(0)->options->setDouble(OptionId::kExposureval, 0, 0.5, false);
    SettingsLayer* one = layer(1, 1);
    one->options->setDouble(OptionId::kExposureval, 0, -1.25, false);
    one->addRegion(region(0, 0, 12));
    one->addRegion(region(4, 1, 30));
    s->addLayer(one);
    SettingsLayer* heal = layer(Settings::kHealCloneLayerId, 2);
    heal->addRegion(region(2, 0, 7, SettingsRegion::BezierClone));
    heal->setEnabled(false);
    s->addLayer(heal);
    s->curLayer = 1;
    return s;
}
} // namespace

TEST_F(SettingsRows, IdenticalBaseGivesOnlyTheSettingsWideRows)
{
    std::unique_ptr<Settings> a(threeLayers());
    std::unique_ptr<Settings> b(threeLayers());
    Rows rows;
    // The base has equal content but is another object, so the comparison must go by values and
    // not by pointers. The DbID's second number, 77, ends up as settingsID in the rows.
    ASSERT_TRUE(a->toSettingsItems(rows, DbID(1, 77), true, b.get()));
    // Counts the rows of all layers together, so a stray row under layer 0, 1 or the heal layer
    // fails here. The version and the transform flag are written although they equal the base.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(names(rows, -1), (QStringList{"-respectsTransform", "-settingsVersion"}));
    EXPECT_EQ(find(rows, -1, "-settingsVersion")->oldValue, QStringLiteral("66"));
    EXPECT_EQ(find(rows, -1, "-respectsTransform")->value, QStringLiteral("true"));
    EXPECT_EQ(find(rows, -1, "-respectsTransform")->settingsID, 77u);
}

TEST_F(SettingsRows, OneChangedOptionGivesOneOptionRow)
{
    Settings base(true);
    base.layerByID(0)->options->setDouble(OptionId::kExposureval, 0, 0.0, false);
    // Copying the base first leaves the option set below as the single difference, apart from the
    // rows that are written in any case.
    Settings changed(&base);
    changed.layerByID(0)->options->setDouble(OptionId::kExposureval, 0, 0.5, false);
    Rows rows;
    changed.toSettingsItems(rows, DbID(), true, &base);
    // One option row plus the two settings-wide rows that come even without a difference.
    ASSERT_EQ(rows.size(), 3);
    const NewSettingsItem* r = find(rows, 0, "exposureval");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->value, QStringLiteral("0.5"));
    EXPECT_EQ(r->oldValue, QStringLiteral("0"));
    EXPECT_FALSE(r->isMeta);
    EXPECT_FALSE(r->isMultiValued);

    // Values equal to six digits still differ as numbers.
    Settings near(&base);
    // The base holds 0.0. Written with six decimals both would read 0.000000, so a comparison of
    // such texts would miss the change. The row's text is 1e-07, with six significant digits
    // instead.
    near.layerByID(0)->options->setDouble(OptionId::kExposureval, 0, 0.0000001, false);
    Rows nearRows;
    near.toSettingsItems(nearRows, DbID(), true, &base);
    ASSERT_NE(find(nearRows, 0, "exposureval"), nullptr);
    EXPECT_EQ(find(nearRows, 0, "exposureval")->value, QStringLiteral("1e-07"));
}

// Without a base the main layer gives its four "-" rows and one row for each option that was set.
// No other option appears, so the list also shows that a new Settings(true) starts its main layer
// without option values.
TEST_F(SettingsRows, EveryValueOfTheMainLayerWithoutBase)
{
    Settings s(true);
    s.layerByID(0)->options->setDouble(OptionId::kExposureval, 0, 1.0 / 3, false);
    s.layerByID(0)->options->setBool(OptionId::kInvertRegions, 0, true, false);
    Rows rows;
    s.toSettingsItems(rows, DbID(), false, nullptr);
    EXPECT_EQ(names(rows, 0), (QStringList{"-enabled", "-layerID", "-layerPos", "-name", "exposureval", "invertRegions"}));
    // The text keeps six significant digits, so 1/3 becomes 0.333333 and the exact double cannot
    // be regained from a row. A bool option is written as 1, unlike "-enabled", which uses true.
    EXPECT_EQ(find(rows, 0, "exposureval")->value, QStringLiteral("0.333333"));
    EXPECT_EQ(find(rows, 0, "invertRegions")->value, QStringLiteral("1"));
    EXPECT_TRUE(find(rows, 0, "exposureval")->oldValue.isEmpty());
    // Even with no base, "-layerID" and "-enabled" carry an old value, while option rows and
    // "-curLayer" leave it empty. A reader therefore cannot take a filled old value as a sign that
    // a base was given.
    EXPECT_EQ(find(rows, 0, "-layerID")->oldValue, QStringLiteral("0"));
    EXPECT_EQ(find(rows, 0, "-enabled")->oldValue, QStringLiteral("true"));
    EXPECT_EQ(find(rows, -1, "-curLayer")->value, QStringLiteral("0"));
    EXPECT_TRUE(find(rows, -1, "-curLayer")->oldValue.isEmpty());
}

// Into a map that already holds rows nothing is added and no base is compared: only the first row
// of the same layer and name takes the new text.
TEST_F(SettingsRows, FilledMapOnlyTakesNewTextsOfMatchingRows)
{
    Settings s(true);
    s.layerByID(0)->options->setDouble(OptionId::kExposureval, 0, 0.5, false);
    // Equal to s, so a comparison would leave out the exposure. The row below still changes from 9
    // to 0.5, which shows that the base has no say once the map holds rows.
    Settings same(true);
    same.layerByID(0)->options->setDouble(OptionId::kExposureval, 0, 0.5, false);
    Rows rows;
    rows.insert(-1, row(-1, "-settingsVersion", QStringLiteral("1"), QStringLiteral("1")));
    rows.insert(0, row(0, "unrelated", QStringLiteral("keep"), QStringLiteral("was")));
    rows.insert(0, row(0, "exposureval", QStringLiteral("9"), QStringLiteral("8")));
    // Has the name of an option in layer 0 but belongs to layer 1, which s does not have. It must
    // keep its text, since rows are matched by layer and name together.
    rows.insert(1, row(1, "exposureval", QStringLiteral("other layer")));
    ASSERT_TRUE(s.toSettingsItems(rows, DbID(1, 5), true, &same));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(find(rows, 0, "exposureval")->value, QStringLiteral("0.5"));
    // The old value stays at the 8 that was filled in, so a caller can refresh the new side of
    // collected rows without losing what they recorded first.
    EXPECT_EQ(find(rows, 0, "exposureval")->oldValue, QStringLiteral("8"));
    EXPECT_EQ(find(rows, 0, "unrelated")->value, QStringLiteral("keep"));
    EXPECT_EQ(find(rows, 1, "exposureval")->value, QStringLiteral("other layer"));
    EXPECT_EQ(find(rows, -1, "-settingsVersion")->value, QStringLiteral("66"));
    EXPECT_EQ(find(rows, -1, "-settingsVersion")->oldValue, QStringLiteral("1"));
}

// The third argument of toSettingsItems() decides about a current layer of -1: false leaves the
// row out, true writes "-1". A current layer of 0 is written with false as well, as the test
// without a base shows.
TEST_F(SettingsRows, CurrentLayerMinusOneOnlyWhenAsked)
{
    Settings s(true);
    s.curLayer = -1;
    Rows plain;
    s.toSettingsItems(plain, DbID(), false, nullptr);
    EXPECT_EQ(find(plain, -1, "-curLayer"), nullptr);
    Rows asked;
    s.toSettingsItems(asked, DbID(), true, nullptr);
    ASSERT_NE(find(asked, -1, "-curLayer"), nullptr);
    EXPECT_EQ(find(asked, -1, "-curLayer")->value, QStringLiteral("-1"));
}

TEST_F(SettingsRows, MultiValuedOptionsGiveOneRowPerElement)
{
    Settings base(true);
    base.layerByID(0)->options->setString(OptionId::kKeywordlist, 0, QStringLiteral("b"), false);
    Settings s(&base);
    // Split at the commas this gives three elements, "a", an empty one and "b". The empty one gets
    // a row of its own, so the number of rows follows the commas and not the words.
    s.layerByID(0)->options->setString(OptionId::kKeywordlist, 0, QStringLiteral("a,,b"), false);
    Rows rows;
    s.toSettingsItems(rows, DbID(), true, &base);
    QList<QPair<QString, QString>> elements;
    for (const NewSettingsItem& r : rows.values(0)) {
        // Layer 0 differs from the base in this option alone, so any other name here is a row too
        // many.
        ASSERT_EQ(r.name, QStringLiteral("keywordlist"));
        EXPECT_TRUE(r.isMultiValued);
        EXPECT_TRUE(r.isMeta);
        EXPECT_FALSE(r.metaName.isEmpty());
        elements << qMakePair(r.value, r.oldValue);
    }
    // Newest first under one key.
    EXPECT_EQ(elements, (QList<QPair<QString, QString>>{{"b", "b"}, {"", ""}, {"a", ""}}));
}

TEST_F(SettingsRows, NewLayerAndRegionsOfAChange)
{
    std::unique_ptr<Settings> base(threeLayers());
    // A deep enough copy is needed here: the changes below go to after, while base must keep its
    // old region name and lack region 9, or the rows would show no difference.
    Settings after(base.get());
    SettingsLayer* added = layer(3, 3);
    added->options->setDouble(OptionId::kExposureval, 0, 2.0, false);
    after.addLayer(added);
    after.layerByID(1)->addRegion(region(9, 2, 44));
    after.layerByID(1)->regions.value(0)->setName(BString("renamed"));
    Rows rows;
    after.toSettingsItems(rows, DbID(), true, base.get());

    // A layer the base lacks is written in full, with "-newLayer" as an extra row. Its position
    // row has 3 as old value too, so the old values of a new layer are not blank throughout.
    EXPECT_EQ(names(rows, 3), (QStringList{"-enabled", "-layerID", "-layerPos", "-name", "-newLayer", "exposureval"}));
    EXPECT_EQ(find(rows, 3, "-newLayer")->oldValue, QStringLiteral("-1"));
    EXPECT_EQ(find(rows, 3, "-layerPos")->oldValue, QStringLiteral("3"));
    // Layer 1 gives rows for the renamed region 0 and the added region 9. Region 4 is unchanged
    // and has none, and neither has the layer's exposure. The empty old text marks region 9 as
    // added, while region 0 carries its former state.
    EXPECT_EQ(names(rows, 1), (QStringList{"-region-0-Circular", "-region-9-Circular"}));
    EXPECT_TRUE(find(rows, 1, "-region-9-Circular")->oldValue.isEmpty());
    EXPECT_FALSE(find(rows, 1, "-region-0-Circular")->oldValue.isEmpty());

    // The old side: the new layer is gone and listed for deletion, the new region is deleted.
    Settings old(false);
    // The last argument picks the side: false reads the old values, true the new ones. The same
    // rows thus serve for undo and for redo.
    old.fromSettingsItems(rows, DbID(), false, false);
    EXPECT_FALSE(old.layers.contains(3));
    EXPECT_EQ(old.delLayers, QList<int>{3});
    ASSERT_TRUE(old.layers.contains(1));
    EXPECT_EQ(old.layerByID(1)->deletedRegions, QList<int>{9});
    EXPECT_EQ(old.layerByID(1)->regions.value(0)->name().toQString(), QStringLiteral("region 0"));

    // The new side applied to the base gives the changed settings.
    Settings redo(false);
    redo.fromSettingsItems(rows, DbID(), false, true);
    // The rows hold just the difference, so redo alone is incomplete and has to be applied to
    // settings in the old state. contentDifference() returns an empty string when both sides
    // agree.
    base->update(&redo, true);
    EXPECT_EQ(contentDifference(*base, after), QString());
}

TEST_F(SettingsRows, DeletedLayerIsNoLayerOnTheNewSide)
{
    std::unique_ptr<Settings> base(threeLayers());
    // Holds no layer at all, just the id to delete. The old values in the rows therefore have to
    // come from the base, such as the exposure of -1.25 that layer 1 has there.
    Settings change(false);
    change.delLayers << 1;
    Rows rows;
    change.toSettingsItems(rows, DbID(), false, base.get());
    ASSERT_NE(find(rows, 1, "-layerID"), nullptr);
    EXPECT_TRUE(find(rows, 1, "-layerID")->value.isEmpty());
    EXPECT_EQ(find(rows, 1, "exposureval")->oldValue, QStringLiteral("-1.25"));

    Settings redo(false);
    redo.fromSettingsItems(rows, DbID(), false, true);
    // The empty new text of "-layerID" means that there is no layer on this side, so reading must
    // not create an empty layer 1 from the remaining rows.
    EXPECT_TRUE(redo.layers.isEmpty());
    Settings undo(false);
    undo.fromSettingsItems(rows, DbID(), false, false);
    ASSERT_TRUE(undo.layers.contains(1));
    // Undoing needs everything the layer had, so the rows of a deletion carry its two regions and
    // its position along with its options.
    EXPECT_EQ(undo.layerByID(1)->regions.size(), 2);
    EXPECT_EQ(undo.layerByID(1)->layerPos, 1);
}

TEST_F(SettingsRows, ReadingRules)
{
    // The name shows up in the failure trace, the rows are the input, and check looks at the
    // settings read from them.
    struct Case {
        const char* what;
        Rows rows;
        std::function<void(const Settings&)> check;
    };
    // Files each row under its own layer number, so key and row cannot disagree. Rows of one layer
    // end up in the reverse of the listed order, hence no case may rely on that order.
    auto rowsOf = [](std::initializer_list<NewSettingsItem> list) {
        Rows rows;
        for (const NewSettingsItem& r : list)
            rows.insert(r.layer, r);
        return rows;
    };
    // The region exists just long enough to give its text and is freed at the end of this
    // statement. The region rows below share the text, so they differ in the type and id given by
    // their names.
    const QString shape = std::unique_ptr<TestRegion>(region(1, 0, 3))->toString();
    std::vector<Case> cases = {
        {"no version, no flag", rowsOf({row(0, "-layerID", "0")}),
         [](const Settings& s) {
             // A missing version row reads as 66, while a missing transform row reads as false.
             EXPECT_EQ(s.settingsVersion, 66u);
             EXPECT_FALSE(s.respectsTransform);
         }},
        {"TRUE", rowsOf({row(-1, "-respectsTransform", "TRUE"), row(-1, "-settingsVersion", "65")}),
         [](const Settings& s) {
             EXPECT_TRUE(s.respectsTransform);
             EXPECT_EQ(s.settingsVersion, 65u);
         }},
        {"1", rowsOf({row(-1, "-respectsTransform", "1")}),
         [](const Settings& s) { EXPECT_TRUE(s.respectsTransform); }},
        {"names by position", rowsOf({row(0, "-layerID", "0"), row(4, "-layerID", "4"), row(4, "-layerPos", "2")}),
         [](const Settings& s) {
             // The name is made from the position, 2, and not from the id, 4. The main layer is
             // left without a name.
             EXPECT_EQ(s.layerByID(0)->name.toQString(), QString());
             EXPECT_EQ(s.layerByID(4)->name.toQString(), QStringLiteral("Layer 2"));
         }},
        {"duplicate ids and positions",
         rowsOf({row(2, "-layerID", "5"), row(2, "-layerPos", "1"), row(3, "-layerID", "5"), row(3, "-layerPos", "1")}),
         [](const Settings& s) {
             // The id comes from the "-layerID" row and not from the map key. Keys 2 and 3 both
             // claim id 5 at position 1, and neither layer is lost: one moves on to id 6 and
             // position 2.
             EXPECT_EQ(s.layers.keys(), (QList<int>{5, 6}));
             EXPECT_EQ(s.layerByID(6)->layerPos, 2);
         }},
        {"free position 0 kept by a layer other than the main one",
         rowsOf({row(0, "-layerID", "0"), row(0, "-layerPos", "1"), row(1, "-layerID", "1"), row(1, "-layerPos", "0")}),
         [](const Settings& s) {
             // Position 0 is not reserved for the main layer. Both layers keep the positions they
             // state because these do not collide.
             EXPECT_EQ(s.layerByID(0)->layerPos, 1);
             EXPECT_EQ(s.layerByID(1)->layerPos, 0);
             EXPECT_EQ(s.layersByPosition.keys(), (QList<int>{0, 1}));
         }},
        {"dangling current layer", rowsOf({row(-1, "-curLayer", "9"), row(0, "-layerID", "0"), row(3, "-layerID", "3")}),
         [](const Settings& s) { EXPECT_EQ(s.curLayer, 0); }},
        {"current layer -1 stays", rowsOf({row(-1, "-curLayer", "-1"), row(3, "-layerID", "3")}),
         [](const Settings& s) { EXPECT_EQ(s.curLayer, -1); }},
        {"Shape Base and unknown types dropped",
         rowsOf({row(1, "-layerID", "1"), row(1, "-region-1-Shape Base", shape), row(1, "-region-2-Blob", shape),
                 row(1, "-region-1-Circular", shape), row(1, "-region-x-Circular", QString())}),
         [](const Settings& s) {
             // Of the four region rows one is usable. The row with id "x" has an empty text, which
             // otherwise marks a deleted region, but without a number there is nothing to delete.
             EXPECT_EQ(s.layerByID(1)->regions.keys(), QList<int>{1});
             EXPECT_TRUE(s.layerByID(1)->deletedRegions.isEmpty());
         }},
        {"enabled texts", rowsOf({row(0, "-enabled", "FALSE"), row(2, "-enabled", ""), row(3, "-enabled", "yes")}),
         [](const Settings& s) {
             // None of these layers has a "-layerID" row, yet all three exist after reading, under
             // their row's layer number. An empty text counts as disabled, and "yes" as enabled.
             EXPECT_FALSE(s.layerByID(0)->enabled()) << "read directly, also for the main layer";
             EXPECT_FALSE(s.layerByID(2)->enabled());
             EXPECT_TRUE(s.layerByID(3)->enabled());
         }},
    };
    for (Case& c : cases) {
        // Names the case in each failure message, as the checks inside the lambdas would otherwise
        // not tell which input they belong to.
        SCOPED_TRACE(c.what);
        Settings s(false);
        EXPECT_TRUE(s.fromSettingsItems(c.rows, DbID(), true, true));
        c.check(s);
    }
}

TEST_F(Catalogue, SettingsRowsStoredAndLoadedBack)
{
    setUpCatalogue();
    std::unique_ptr<Settings> s(threeLayers());
    // Two keywords give two rows with the same layer, name and settings id, so the table has to
    // keep both and not let the second replace the first.
    s->layerByID(0)->options->setString(OptionId::kKeywordlist, 0, QStringLiteral("Travel,Family"), false);
    s->layerByID(1)->options->setBool(OptionId::kInvertRegions, 0, true, false);
    const DbID id(db, 4242);
    Rows rows;
    s->toSettingsItems(rows, id, true, nullptr);
    ASSERT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));

    Rows stored;
    ASSERT_TRUE(assets->newSettingsTable.getItems(stored, id, -1));
    Settings back(false);
    back.fromSettingsItems(stored, id, true, true);
    // The main layer of a complete read starts from the defaults: compare what was held.
    EXPECT_EQ(back.layers.keys(), s->layers.keys());
    EXPECT_EQ(back.curLayer, 1);
    EXPECT_TRUE(back.respectsTransform);
    EXPECT_DOUBLE_EQ(back.layerByID(0)->options->getDouble(QStringLiteral("exposureval")), 0.5);
    QStringList keywords = back.layerByID(0)->options->getString(QStringLiteral("keywordlist")).toQString().split(',');
    // Sorted because the test does not ask for the order in which the table returns the rows of
    // one option.
    keywords.sort();
    EXPECT_EQ(keywords, (QStringList{"Family", "Travel"}));
    for (int layerId : {1, Settings::kHealCloneLayerId}) {
        SettingsLayer* a = s->layerByID(layerId);
        SettingsLayer* b = back.layerByID(layerId);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(a->options->identical(*b->options)) << layerId;
        EXPECT_EQ(a->layerPos, b->layerPos);
        EXPECT_EQ(a->name, b->name);
        EXPECT_EQ(a->enabled(), b->enabled());
        ASSERT_EQ(a->regions.keys(), b->regions.keys());
        for (SettingsRegion* r : a->regions) {
            // An unchecked cast: it needs the regions created during reading to be TestRegion
            // objects too, not just the ones built by region().
            auto* ta = static_cast<TestRegion*>(r);
            auto* tb = static_cast<TestRegion*>(b->regions.value(r->regionid));
            EXPECT_EQ(ta->radius, tb->radius);
            EXPECT_EQ(ta->regionpos, tb->regionpos);
            EXPECT_EQ(ta->type(), tb->type());
            // The switch is an option of the layer, set above for layer 1 alone. Its regions must
            // therefore report true and those of the heal layer false.
            EXPECT_EQ(tb->invertsAlpha(), layerId == 1);
        }
    }
}

// Two regions that claim one position (the position index holds only one of them): each keeps
// its row, comes back from the catalogue at a position of its own, and is written again.
TEST_F(Catalogue, TwoRegionsAtOnePositionAreBothKeptThroughTheCatalogue)
{
    setUpCatalogue();
    std::unique_ptr<Settings> current(new Settings(true));
    SettingsLayer* one = layer(1, 1);
    one->addRegion(region(3, 0, 12));
    one->addRegion(region(5, 0, 30));
    current->addLayer(one);
    ASSERT_EQ(one->regions.size(), 2);
    // Confirms that the setup really has the collision. If addRegion() resolved it, everything
    // below would pass without testing anything.
    ASSERT_EQ(one->regionsByPosition.size(), 1) << "the case: one position, two regions";
    // The second round writes what the first one read, so it checks that the repaired positions
    // survive too. The rounds use ids 4343 and 4344, which keeps the rows of one out of the
    // other's reading.
    for (int write = 0; write < 2; ++write) {
        SCOPED_TRACE(write);
        const DbID id(db, 4343 + write);
        Rows rows;
        current->toSettingsItems(rows, id, true, nullptr);
        EXPECT_EQ(names(rows, 1).filter(QStringLiteral("-region-")),
                  (QStringList{"-region-3-Circular", "-region-5-Circular"}));
        ASSERT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        Rows stored;
        ASSERT_TRUE(assets->newSettingsTable.getItems(stored, id, -1));
        std::unique_ptr<Settings> back(new Settings(false));
        back->fromSettingsItems(stored, id, true, true);
        SettingsLayer* read = back->layerByID(1);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->regions.keys(), (QList<int>{3, 5}));
        EXPECT_EQ(read->regionsByPosition.size(), 2) << "each region at a position of its own";
        EXPECT_EQ(static_cast<TestRegion*>(read->regions.value(3))->radius, 12);
        EXPECT_EQ(static_cast<TestRegion*>(read->regions.value(5))->radius, 30);
        current = std::move(back);
    }
}

// ---- metadata paths ----

namespace {
// Gives one line for each path, with " P" added for an implied one. QMap sorts by key, so a parent
// comes before its children and the result can be compared as one text. It also checks that each
// item's name equals its key.
QString describe(const QMap<QString, MetaChildItem>& paths)
{
    QStringList out;
    for (auto it = paths.constBegin(); it != paths.constEnd(); ++it) {
        EXPECT_EQ(it->name.toQString(), it.key());
        out << it.key() + " " + it->type.toQString() + (it->implied ? " P" : "");
    }
    return out.join('\n');
}
} // namespace

TEST_F(SettingsRows, MetaPathsWorkedExample)
{
    Settings s(true);
    s.layerByID(0)->options->setInt(OptionId::kRating, 0, 3, false);
    s.layerByID(0)->options->setString(OptionId::kDate, 0, QStringLiteral("2013-05-17T14:30:00"), false);
    s.layerByID(0)->options->setDouble(OptionId::kExposureval, 0, 1.0, false);
    QMap<QString, MetaChildItem> paths;
    // The first flag asks for the parent paths as well, which is why the root and the EXIF level
    // appear below.
    EXPECT_TRUE(s.metaPaths(paths, true, false));
    const QString date = QStringLiteral("Root of All Meta;EXIF;Date/Time");
    // Both options share the root, which takes the type of the one with the higher table index.
    // With rating at 3 and date at 7, say, it reads DATETIME. The date splits into year, month and
    // day, its time adds no path, and the exposure adds nothing.
    const QStringList expected = {
        "Root of All Meta " + QString(s.layerByID(0)->options->constTable()->lookUp(OptionId::kRating, 0)
                                              < s.layerByID(0)->options->constTable()->lookUp(OptionId::kDate, 0)
                                          ? "DATETIME P"
                                          : "RATING P"),
        "Root of All Meta;EXIF DATETIME P",
        date + " DATETIME P",
        date + ";2013 DATETIME P",
        date + ";2013;05 DATETIME P",
        date + ";2013;05;17 DATETIME P",
        "Root of All Meta;Rating RATING",
    };
    EXPECT_EQ(describe(paths), expected.join('\n'));
}

TEST_F(SettingsRows, MetaPathsOfKeywordsDatesAndParents)
{
    {
        Settings s(true);
        s.layerByID(0)->options->setString(OptionId::kKeywordlist, 0, QStringLiteral("Travel,Family"), false);
        QMap<QString, MetaChildItem> paths;
        s.metaPaths(paths, false, false);
        // The words Travel and Family do not become paths of their own; the list ends at the
        // Keywords level.
        EXPECT_EQ(describe(paths), QStringLiteral("Root of All Meta KW P\nRoot of All Meta;Keywords KW P"));
    }
    {
        Settings s(true);
        s.layerByID(0)->options->setString(OptionId::kDate, 0, QStringLiteral("2013-05-17"), false);
        QMap<QString, MetaChildItem> paths;
        s.metaPaths(paths, false, false);
        // The split into year, month and day does not depend on the first flag, which is false
        // here. A date without a time is split in the same way.
        EXPECT_TRUE(paths.contains(QStringLiteral("Root of All Meta;EXIF;Date/Time;2013;05;17")));
        EXPECT_TRUE(paths.value(QStringLiteral("Root of All Meta;EXIF;Date/Time;2013;05;17")).implied);
    }
    {
        // Empty list values give nothing; without the first flag only the own path of a
        // single-valued option.
        Settings s(true);
        s.layerByID(0)->options->setString(OptionId::kKeywordlist, 0, QString(), false);
        // A rating of 0 is a value like any other and gives its path, in contrast to the empty
        // keyword list.
        s.layerByID(0)->options->setInt(OptionId::kRating, 0, 0, false);
        QMap<QString, MetaChildItem> paths;
        s.metaPaths(paths, false, false);
        EXPECT_EQ(describe(paths), QStringLiteral("Root of All Meta;Rating RATING"));
    }
    {
        Settings s(true);
        s.layerByID(0)->options->setDouble(OptionId::kExposureval, 0, 1.0, false);
        QMap<QString, MetaChildItem> paths;
        // The map is added to and not cleared, so paths from several settings can be collected in
        // one map. The exposure contributes nothing, and the call still returns true.
        paths.insert(QStringLiteral("kept"), MetaChildItem());
        EXPECT_TRUE(s.metaPaths(paths, true, false));
        EXPECT_EQ(paths.keys(), QStringList{"kept"});
    }
}
