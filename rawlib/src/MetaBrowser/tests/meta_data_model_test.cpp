// The metadata tree model driven by counts placed in its counting asset: rows created, updated and
// removed one at a time under Qt's model tester, the browse order, IPTC values holding ";", the
// lookup by path; and the full display names of browse items.
#include "MetaBrowser/MetaDataModel.h"

#include "Asset/AssetHub.h"
#include "Asset/MemoryManager.h"

#include "../../Asset/tests/QtApp.h"
#include "../../Asset/tests/TestAssets.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <memory>

// Places published results in a counting asset, as a completed run would.
struct MetaCountingTestAccess {
    // Counts and children flags replace what the asset held, while types are merged in: a type
    // placed by an earlier call stays until the same key is given again, and the default argument
    // leaves the types untouched.
    static void publish(MetaCountingAsset* c, const QMap<QString, int>& counts, const QMap<QString, bool>& children,
                        const QMap<QString, QString>& types = QMap<QString, QString>())
    {
        // One lock spans all the maps, so a reader taking the same mutex cannot see new counts
        // beside old children flags.
        QMutexLocker lock(&c->m_dataLock);
        c->m_counts = counts;
        c->m_hasChildren = children;
        for (auto it = types.constBegin(); it != types.constEnd(); ++it)
            c->m_types.insert(it.key(), it.value());
    }
};

namespace {

// Tallies signals, not rows: one rowsInserted covering five rows would count as 1, which is how
// the tests tell that rows come one at a time. The lambdas hold this object's address and stay
// connected while the model lives, so the model must not be updated once this object is gone.
struct Signals {
    explicit Signals(QAbstractItemModel* m)
    {
        QObject::connect(m, &QAbstractItemModel::rowsInserted, [this] { ++inserted; });
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, [this] { ++removed; });
        QObject::connect(m, &QAbstractItemModel::dataChanged, [this] { ++changed; });
        QObject::connect(m, &QAbstractItemModel::layoutChanged, [this] { ++layouts; });
        QObject::connect(m, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }
    int inserted = 0, removed = 0, changed = 0, layouts = 0, resets = 0;
};

// Each test gets a fresh model whose counter has come to rest, so the rows come from the maps a
// test places with show() and not from a counting run.
class Tree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApp();
        ensureResources();
        MemoryManager::instance();
        // The monitor is set before the model creates its counter, and TearDown() clears it after
        // the model has gone.
        TMMangler::instance()->setMonitor(AssetHub::instance());
        model.reset(new MetaDataModel);
        // The first runs find no catalogue; afterwards the asset is idle until asked again.
        MetaCountingAsset* c = model->counter();
        // A run still pending or active could publish its own result over the maps a test places,
        // so the fixture waits until the counter is valid and idle. The streamed values tell which
        // condition was not met.
        ASSERT_TRUE(spinUntil([c] {
            return c->valid() && !c->restartPending() && !c->isActive() && c->pathIsActive(QString());
        })) << c->runState() << c->restartPending() << c->isActive() << c->pathIsActive(QString());
        // Events left over from those runs are delivered before the tester attaches.
        QCoreApplication::processEvents();
        // From here on each structural signal is checked against the model's answers. In Fatal
        // mode an inconsistency ends the whole test program at the faulty step instead of
        // recording a failure.
        tester.reset(new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    }
    void TearDown() override
    {
        // The tester watches the model, so it goes first; the remaining events are then delivered
        // while the monitor is still in place.
        tester.reset();
        model.reset();
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
    }

    // Stands for a whole new result: a path left out of the counts loses its row, and leaving out
    // the children map clears the flags. The tree is updated before the call returns, so rows and
    // signal tallies can be read at once.
    void show(const QMap<QString, int>& counts, const QMap<QString, bool>& children = QMap<QString, bool>(),
              const QMap<QString, QString>& types = QMap<QString, QString>())
    {
        MetaCountingTestAccess::publish(model->counter(), counts, children, types);
        model->updateTree();
    }
    // Gives the display texts in row order, count included, such as "Lens (3)", so one comparison
    // checks names, counts and sorting together.
    QStringList rowsUnder(const QModelIndex& parent) const
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(parent); ++r)
            out << model->index(r, 0, parent).data().toString();
        return out;
    }

    std::unique_ptr<MetaDataModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(Tree, ANewModelHasNoRowsButTheTopLevelHasChildren)
{
    EXPECT_EQ(model->rowCount(), 0);
    // The top level claims children while it has no rows, so an empty row count there must not be
    // read as "no children".
    EXPECT_TRUE(model->hasChildren());
    EXPECT_EQ(model->columnCount(), 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_FALSE(model->headerData(0, Qt::Vertical).isValid());
    EXPECT_EQ(model->flags(QModelIndex()), Qt::NoItemFlags);
}

TEST_F(Tree, RowsFollowTheCountsOneAtATime)
{
    Signals s(model.get());
    // Both paths are new, so this takes two insert signals: one for EXIF at the top and one for
    // Lens below it.
    show({{";EXIF", 5}, {";EXIF;Lens", 3}}, {{";EXIF", true}});
    ASSERT_EQ(rowsUnder(QModelIndex()), QStringList{"EXIF (5)"});
    const QModelIndex exif = model->index(0, 0);
    EXPECT_EQ(rowsUnder(exif), QStringList{"Lens (3)"});
    EXPECT_EQ(model->flags(exif), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    EXPECT_TRUE(model->hasChildren(exif));
    EXPECT_EQ(s.inserted, 2);
    EXPECT_EQ(s.resets, 0);

    // A persistent index survives row changes that are announced properly but is invalidated by a
    // model reset, so it shows that the update removed Lens alone and did not rebuild the tree.
    const QPersistentModelIndex kept(exif);
    show({{";EXIF", 5}}, {{";EXIF", true}});
    EXPECT_EQ(s.removed, 1);
    EXPECT_EQ(rowsUnder(QModelIndex()), QStringList{"EXIF (5)"});
    EXPECT_TRUE(rowsUnder(exif).isEmpty());
    EXPECT_TRUE(kept.isValid()) << "the surviving row keeps its index";
}

TEST_F(Tree, AncestorsWithoutCountsAppearAndLeaveInTheSameUpdate)
{
    Signals s(model.get());
    // C alone has a count, so A and B are inserted merely to hold it. Having no counts of their
    // own they are then taken out again, and C leaves with them without a signal of its own: three
    // inserts, two removals, no rows.
    show({{";A;B;C", 2}});
    EXPECT_EQ(s.inserted, 3);
    EXPECT_EQ(s.removed, 2) << "B below A, then A with what is left below it";
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(Tree, ChildrenSortNumericallyWhenBothAreNumbers)
{
    // As plain text the order would be 10, 100, 1600, 200, 9, which is also the key order of the
    // map, so the expected list cannot come from insertion order.
    show({{";ISO", 6}, {";ISO;1600", 1}, {";ISO;200", 1}, {";ISO;100", 1}, {";ISO;10", 1}, {";ISO;9", 1}},
         {{";ISO", true}});
    EXPECT_EQ(rowsUnder(model->index(0, 0)),
              (QStringList{"9 (1)", "10 (1)", "100 (1)", "200 (1)", "1600 (1)"}));
    SQString a(QStringLiteral("Apple")), b(QStringLiteral("banana"));
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
}

TEST_F(Tree, AnIptcValueWithASemicolonStaysOneNode)
{
    const QString value = QStringLiteral(";IPTC;Image;City;Paris; France");
    // What follows the path of City, "Paris; France", has to become one name. Split at each ";" it
    // would give a Paris node with " France" below it.
    show({{";IPTC", 1}, {";IPTC;Image", 1}, {";IPTC;Image;City", 1}, {value, 1}});
    const QModelIndex city = model->index(QStringLiteral(";IPTC;Image;City"));
    ASSERT_TRUE(city.isValid());
    EXPECT_EQ(rowsUnder(city), QStringList{"Paris; France (1)"});
    EXPECT_FALSE(model->index(value).isValid()) << "a name holding \";\" is not found by path";
    EXPECT_FALSE(model->index(QStringLiteral(";IPTC;Nowhere")).isValid());
    // An empty path stands for the top level, which is no row and so has no valid index.
    EXPECT_FALSE(model->index(QString()).isValid());
    const QModelIndex image = model->index(QStringLiteral(";IPTC;Image"));
    EXPECT_EQ(model->parent(city), image);
    EXPECT_EQ(city.row(), 0);
}

// A value holding "%1" or "%2" is shown as it is, with its count after it.
TEST_F(Tree, AValueHoldingPlaceholderLikeTextIsShownAsItIs)
{
    // Filling a pattern "%1 (%2)" by one arg() call after another would break here: with "50%1
    // off" put in first, the count 1 would then replace the "%1" inside the name and give "501 off
    // (%2)".
    show({{";Keywords", 3}, {";Keywords;50%1 off", 1}, {";Keywords;%2", 2}, {";Keywords;a%1%2", 4}});
    QStringList rows = rowsUnder(model->index(QStringLiteral(";Keywords")));
    // Sorting by plain text makes the check independent of the browse order, which has tests of
    // its own.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"%2 (2)", "50%1 off (1)", "a%1%2 (4)"}));
}

TEST_F(Tree, NamesCountsAndTypes)
{
    // The count of Rating is a large negative marker; the row exists because of it, but its text
    // must be the bare name.
    show({{";Rating", -268435456}, {";Rating;1", 1}, {";Rating;4", 7}, {";Keywords", 2}},
         {{";Rating", true}, {";Keywords", true}},
         {{QString(), QStringLiteral("ROOT")}, {";Rating", QStringLiteral("RATING")}});
    EXPECT_EQ(rowsUnder(QModelIndex()), (QStringList{"Keywords (2)", "Rating"})) << "no number for a marker count";
    const QModelIndex rating = model->index(QStringLiteral(";Rating"));
    EXPECT_EQ(rowsUnder(rating), (QStringList{"1 (1)", "4 (7)"}));
    // An item reports the type published for its parent's path: the value "1" gets what was stored
    // under ";Rating", and Rating itself gets what was stored under the empty path.
    EXPECT_EQ(model->index(0, 0, rating).data(Qt::UserRole).toString(), QStringLiteral("RATING"));
    EXPECT_EQ(rating.data(Qt::UserRole).toString(), QStringLiteral("ROOT"));
    EXPECT_FALSE(rating.data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(model->data(QModelIndex()).isValid());
}

TEST_F(Tree, ACountChangeIsOneDataChangeAndAChildrenChangeAlsoALayout)
{
    // This first update comes before the signal counter is made, so the insertion of EXIF is not
    // tallied.
    show({{";EXIF", 5}}, {{";EXIF", false}});
    Signals s(model.get());
    show({{";EXIF", 6}}, {{";EXIF", false}});
    EXPECT_EQ(s.changed, 1);
    EXPECT_EQ(s.layouts, 0);
    show({{";EXIF", 6}}, {{";EXIF", false}});
    EXPECT_EQ(s.changed, 1) << "nothing changed, nothing announced";
    // The count stays at 6 and the children flag alone flips, which still has to reach the views:
    // one more dataChanged, and a layoutChanged that a mere count change does not cause.
    show({{";EXIF", 6}}, {{";EXIF", true}});
    EXPECT_EQ(s.changed, 2);
    EXPECT_EQ(s.layouts, 1);
    // The answer follows the published flag and not the rows, as EXIF has no row below it here.
    EXPECT_TRUE(model->hasChildren(model->index(0, 0)));
}

// Sixty numbers and sixty numbers with a letter under one node: every name is one row, numbers
// first by value, then the texts in the collation, through repeated and shrinking updates.
TEST_F(Tree, NumbersAndTextsUnderOneNodeKeepOneRowEach)
{
    // Builds the counts for the multiples of step up to 60. Step 1 gives 60 numbers, 60 texts and
    // the node itself, 121 paths; step 2 gives 30, 30 and 1, so 61. Numbers carry count 1 and
    // texts count 2, so a row's text also shows whether the right count reached it.
    auto counts = [](int step) {
        QMap<QString, int> map{{";Mixed", 1}};
        for (int n = step; n <= 60; n += step) {
            map.insert(QStringLiteral(";Mixed;%1").arg(n), 1);
            map.insert(QStringLiteral(";Mixed;%1a").arg(n), 2);
        }
        return map;
    };
    const QMap<QString, bool> children{{";Mixed", true}};
    // Checks order, counts and lookup for one step. A failed ASSERT leaves this lambda but not the
    // test, so the checks after the call still run.
    auto check = [this](int step) {
        const QModelIndex mixed = model->index(QStringLiteral(";Mixed"));
        ASSERT_TRUE(mixed.isValid());
        const QStringList rows = rowsUnder(mixed);
        const int numbers = 60 / step;
        ASSERT_EQ(rows.size(), 2 * numbers);
        // The first half holds the numbers by value: with step 2, row 0 is "2 (1)" and row 29 is
        // "60 (1)".
        for (int i = 0; i < numbers; ++i)
            EXPECT_EQ(rows.at(i), QStringLiteral("%1 (1)").arg((i + 1) * step));
        QStringList texts;
        for (int i = numbers; i < rows.size(); ++i) {
            EXPECT_TRUE(rows.at(i).endsWith(QStringLiteral("a (2)"))) << rows.at(i).toStdString();
            // Cuts the four characters " (2)", so "10a (2)" becomes "10a" and the names alone are
            // compared.
            texts << rows.at(i).chopped(4);
        }
        // The comparison is strict, so a name appearing twice fails here just as a wrong order
        // does.
        for (int i = 1; i < texts.size(); ++i)
            EXPECT_LT(QString::localeAwareCompare(texts.at(i - 1), texts.at(i)), 0)
                << texts.at(i - 1).toStdString() << " before " << texts.at(i).toStdString();
        // Looking up each name guards against a search that goes astray where numbers and texts
        // meet, such as finding "1" when asked for "1a"; a valid index is not enough, the item's
        // name must match.
        for (int n = step; n <= 60; n += step)
            for (const QString& name : {QString::number(n), QString::number(n) + "a"}) {
                const QModelIndex found = model->index(";Mixed;" + name);
                ASSERT_TRUE(found.isValid()) << name.toStdString();
                EXPECT_EQ(model->itemOf(found)->name(), name);
                EXPECT_EQ(model->parent(found), mixed);
            }
    };
    Signals s(model.get());
    show(counts(1), children);
    check(1);
    // One signal for Mixed itself and 120 for the rows below it.
    EXPECT_EQ(s.inserted, 121);
    show(counts(1), children);
    check(1);
    EXPECT_EQ(s.inserted, 121) << "the same counts again change no row";
    EXPECT_EQ(s.removed, 0);
    show(counts(2), children);
    check(2);
    // The odd numbers go, 30 plain and 30 with the letter, each with its own signal; the even ones
    // keep their rows.
    EXPECT_EQ(s.removed, 60);
    EXPECT_EQ(s.resets, 0);
}

// "1", "01" and "1.0" are one number and three names: three rows, each with its own count.
TEST_F(Tree, NamesEqualAsNumbersAreRowsOfTheirOwn)
{
    show({{";ISO", 6}, {";ISO;1", 1}, {";ISO;01", 2}, {";ISO;1.0", 3}, {";ISO;2", 4}}, {{";ISO", true}});
    const QModelIndex iso = model->index(QStringLiteral(";ISO"));
    // Equal values fall back to comparing the names, which puts "01" before "1" and "1" before
    // "1.0", all of them ahead of 2.
    EXPECT_EQ(rowsUnder(iso), (QStringList{"01 (2)", "1 (1)", "1.0 (3)", "2 (4)"}));
    // The lookup must tell apart names of equal value; a search by number alone could return the
    // row of "01" for "1".
    for (const char* name : {"1", "01", "1.0"}) {
        const QModelIndex found = model->index(QStringLiteral(";ISO;") + name);
        ASSERT_TRUE(found.isValid()) << name;
        EXPECT_EQ(model->itemOf(found)->name(), QString::fromLatin1(name));
    }
    Signals s(model.get());
    // "01" disappears and "1.0" goes from 3 to 5. Matching rows by value would confuse the three;
    // matching by name gives one removal and no insertion.
    show({{";ISO", 6}, {";ISO;1", 1}, {";ISO;1.0", 5}, {";ISO;2", 4}}, {{";ISO", true}});
    EXPECT_EQ(s.removed, 1);
    EXPECT_EQ(s.inserted, 0);
    EXPECT_EQ(rowsUnder(iso), (QStringList{"1 (1)", "1.0 (5)", "2 (4)"}));
}

// The browse order is one order: irreflexive, asymmetric, transitive, and any two names that
// differ are apart.
TEST(BrowseOrder, IsAStrictOrderOverNumbersAndTexts)
{
    // The list mixes names that are easy to misplace: equal values written differently,
    // infinities, not-a-number, an empty name, and blanks around a digit.
    const QStringList names{"9",   "10",     "10a", "1a",   "100", "1600", "200", "1",   "01",    "1.0", "-1",
                            "1e3", "1000",   "inf", "-inf", "nan", "NaN",  "",    "Apple", "apple", "banana",
                            "b",   " 1",     "1 ",  "x;y",  "Zoo", "0",    "-0",  "0.5"};
    auto less = [](const QString& a, const QString& b) { return SQString(a) < SQString(b); };
    for (const QString& a : names) {
        EXPECT_FALSE(less(a, a)) << a.toStdString();
        for (const QString& b : names) {
            if (a != b) {
                // Exactly one direction must hold for two different names. If neither did, a
                // sorted search would treat them as the same row.
                EXPECT_NE(less(a, b), less(b, a)) << a.toStdString() << " / " << b.toStdString();
            }
            for (const QString& c : names) {
                // Transitivity breaks easily when numbers and texts mix. Comparing by value when
                // both are numbers and as text otherwise gives 9 < 10 and 10 < 10a, but also 10a <
                // 9, a cycle. Placing numbers before texts avoids it.
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << a.toStdString() << " < " << b.toStdString() << " < " << c.toStdString();
                }
            }
        }
    }
    struct Pair
    {
        const char* lower;
        const char* higher;
    };
    // Fixes the direction where the loops above accept either one. "1000" and "1e3" have equal
    // values, so the text decides; "inf" comes before "1a", thus it ranks with the numbers, as by
    // text it would follow.
    const Pair pairs[] = {{"9", "10"},    {"10", "10a"}, {"9", "10a"},   {"200", "1600"}, {"-1", "0"},
                          {"1000", "1e3"}, {"01", "1"},  {"1", "1.0"},   {"1600", "Apple"}, {"Apple", "banana"},
                          {"1000", "nan"}, {"inf", "1a"}};
    for (const Pair& p : pairs)
        EXPECT_TRUE(less(p.lower, p.higher)) << p.lower << " before " << p.higher;
}

// ---------------------------------------------------------------- full display names

TEST(FullDisplayName, TextsByTypeAndAncestors)
{
    testApp();
    BrowseItem root(QString(), nullptr, nullptr);
    // The parent is a plain pointer to an item owned elsewhere. Parents are declared before their
    // children here, so the children are destroyed first.
    auto item = [](const QString& name, BrowseItem* parent, const QString& type) {
        auto* i = new BrowseItem(name, parent, nullptr);
        i->setType(type);
        return std::unique_ptr<BrowseItem>(i);
    };
    auto exifGroup = item("EXIF", &root, "");
    auto dateNode = item("Date/Time", exifGroup.get(), "EXIF");
    auto year = item("2015", dateNode.get(), "DATETIME");
    auto month = item("06", year.get(), "DATETIME");
    auto day = item("21", month.get(), "DATETIME");
    auto midnight = item("00", day.get(), "DATETIME");
    auto afternoon = item("14", day.get(), "DATETIME");
    auto make = item("Camera Make", exifGroup.get(), "EXIF");
    auto acme = item("Acme", make.get(), "TEXT");
    // A field name without special treatment: its value "Odd" is expected to show bare, whereas
    // "Acme" below "Camera Make" gets the field name in front.
    auto mystery = item("Mystery", exifGroup.get(), "EXIF");
    auto odd = item("Odd", mystery.get(), "TEXT");
    auto iptcGroup = item("IPTC", &root, "");
    auto city = item("City", iptcGroup.get(), "IPTC");
    auto paris = item("Paris", city.get(), "TEXT");
    auto kw = item("Keywords", &root, "");
    auto animals = item("Animals", kw.get(), "KW");
    auto dogs = item("Dogs", animals.get(), "KW");
    auto puppies = item("Puppies", dogs.get(), "KW");
    auto loose = item("Whatever", &root, "TEXT");
    auto group = item("EXIF", &root, "GROUP");

    // own holds an item made just for the case and is null for items of the tree above; item is
    // the pointer to use in both cases.
    struct Case {
        std::unique_ptr<BrowseItem> own;
        const BrowseItem* item;
        const char* text;
    };
    auto alone = [&](const char* name, const char* type) { return item(name, &root, type); };
    std::vector<Case> cases;
    auto add = [&](std::unique_ptr<BrowseItem> own, const char* text) {
        // The address is taken before the move because own is null afterwards. The item itself
        // does not move, so the pointer stays good when the vector grows.
        const BrowseItem* p = own.get();
        cases.push_back(Case{std::move(own), p, text});
    };
    auto check = [&](const BrowseItem* i, const char* text) { cases.push_back(Case{nullptr, i, text}); };
    // The name is read as a number and "Star" is singular for 1 alone. The type matches whatever
    // its case, and a name that is no number, such as "high", counts as 0.
    add(alone("1", "RATING"), "1 Star");
    add(alone("0", "rating"), "0 Stars");
    add(alone("5", "RATING"), "5 Stars");
    add(alone("high", "RATING"), "0 Stars");
    add(alone("rating", "RATING"), "Rating");
    add(alone("Unrated", "RATING"), "Unrated");
    add(alone("0", "LABEL"), "Label: None");
    add(alone("3", "LABEL"), "Label: Green");
    // A number without a label name leaves the text after the colon empty, with the blank kept.
    add(alone("9", "LABEL"), "Label: ");
    add(alone("Color Label", ""), "Label");
    add(alone("1", "TAG"), "Flag as Pick");
    add(alone("2", "Tag"), "Flag as Reject");
    add(alone("0", "TAG"), "No Flag");
    // A value other than 0, 1 or 2 falls back to the plain word.
    add(alone("7", "TAG"), "Flag");
    add(alone("Tag", ""), "Flag");
    check(animals.get(), "Keywords: Animals");
    // The ancestors are written from the top down: the first keyword level follows the colon and
    // the deeper ones are joined by "; ".
    check(puppies.get(), "Keywords: Animals; Dogs; Puppies");
    check(year.get(), "Date: 2015");
    // Each date level adds its part by climbing to the year: "06" below "2015" reads "June 2015",
    // and the day goes between the two.
    check(month.get(), "Date: June 2015");
    check(day.get(), "Date: June 21 2015");
    // Hour 00 becomes the word midnight, with two blanks before it as part of the expected text;
    // hour 14 below becomes 14 - 12 = 2 PM with one blank.
    check(midnight.get(), "Date: June 21 2015  midnight");
    check(afternoon.get(), "Date: June 21 2015 2 PM");
    check(acme.get(), "Camera Make: Acme");
    check(odd.get(), "Odd");
    check(paris.get(), "City: Paris");
    check(loose.get(), "Whatever");
    // The name is EXIF as in the group above, but the type GROUP makes it show a heading instead
    // of its name.
    check(group.get(), "Photo Info");
    for (const Case& c : cases)
        EXPECT_EQ(c.item->FullDisplayName().toStdString(), c.text) << c.item->name().toStdString();
    // The walk leaves the items it passes untouched.
    EXPECT_EQ(puppies->fullPath(), QStringLiteral(";Keywords;Animals;Dogs;Puppies"));
}

} // namespace
