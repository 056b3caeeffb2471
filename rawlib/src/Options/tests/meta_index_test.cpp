// Option values filed into the metadata browse index under their paths and types.
#include "Catalogue/MetaTableItem.h"
#include "Catalogue/MetaVersionList.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"

#include <gtest/gtest.h>

// Googletest finds a printer through the namespace of the printed type. QString lives in the
// global one, so this overload has to stay outside the unnamed namespace below; without it a
// failed comparison would not show the text plainly.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Index = QHash<QString, MetaVersionList>;

// The index maps a node's path, with levels parted by semicolons, to the entries filed under that
// node. Tests append a value and then look at the node that should hold it and at the nodes above.
class MetaIndex : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OptionList::buildFactoryDefaults(); }

    // The value of the one entry filed under a node, or a note of what is there instead.
    static QString valueAt(const Index& index, const QString& node)
    {
        // QHash::value() returns an empty default for an unknown key, so the key is tested first
        // to tell a missing node from one without entries.
        if (!index.contains(node))
            return "<no node>";
        // value() returns a copy. Binding its member to a const reference keeps that copy alive
        // until the function ends.
        const QList<BrowseTableItem>& items = index.value(node).browseItems;
        return items.size() == 1 ? QString(items.first().value) : QString("<%1 entries>").arg(items.size());
    }

    // One blank entry serves as the pattern for what is filed, so each filed value adds a single
    // entry to its node.
    QList<BrowseTableItem> entries{BrowseTableItem()};
    OptionList list{true};
};

// The list holds no values here, so paths and types follow from the option id alone. The node type
// is empty except for keywords, whereas the item type tells the kinds of value apart. Ids that are
// not indexed or not known give empty strings, not an error.
TEST_F(MetaIndex, NodePathsAndTypes)
{
    struct Case {
        int id;
        const char* path;
        const char* itemType;
        const char* nodeType;
    } cases[] = {
        {138, "Root of All Meta;IPTC;Image;City", "STRING", ""},
        {134, "Root of All Meta;IPTC;Status;rights", "STRING", ""},
        {132, "Root of All Meta;IPTC;Other;creator", "STRING", ""},
        {337, "Root of All Meta;IPTC;Other;UsageTerms", "STRING", ""},
        {126, "Root of All Meta;EXIF;Date/Time", "DATETIME", ""},
        {207, "Root of All Meta;EXIF;Lens", "LENSINFO", ""},
        {171, "Root of All Meta;Rating", "RATING", ""},
        {226, "Root of All Meta;Color Label", "LABEL", ""},
        {2, "Root of All Meta;Tag", "TAG", ""},
        {170, "Root of All Meta;Keywords", "KW", "KW"},
        {136, "", "", ""}, // the caption is not indexed
        {130, "", "", ""}, // nor is the category
        {9999, "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.getMetaName(c.id, 0), c.path) << c.id;
        EXPECT_EQ(list.getMetaType(c.id, 0), c.nodeType) << c.id;
        MetaChildItem item = list.getMetaItem(c.id, 0);
        EXPECT_EQ(QString(item.name), c.path) << c.id;
        EXPECT_EQ(QString(item.type), c.itemType) << c.id;
        EXPECT_TRUE(item.id.isNull());
    }
}

// A semicolon parts the levels of a path, so values containing one need care: leading ones are
// dropped, ";;Paris" to "Paris", but one inside the text survives, as in "Quay;North". A blank
// value, or one not held, files nothing and still counts as success.
TEST_F(MetaIndex, TextValues)
{
    Index index;
    list.setString("rights", 0, "x-default|All rights reserved");
    list.setString("City", 0, ";;Paris");
    list.setString("Location", 0, "Quay;North");
    list.setString("Credit", 0, "   ");
    EXPECT_TRUE(list.appendMetaString(OptionId::kRights, 0, index, entries, BString(), BString()));
    EXPECT_TRUE(list.appendMetaString(OptionId::kCity, 0, index, entries, BString(), BString()));
    EXPECT_TRUE(list.appendMetaString(OptionId::kLocation, 0, index, entries, BString(), BString()));
    EXPECT_TRUE(list.appendMetaString(OptionId::kCredit, 0, index, entries, BString(), BString()));
    EXPECT_TRUE(list.appendMetaString(OptionId::kCountry, 0, index, entries, BString(), BString())); // only its default
    EXPECT_EQ(valueAt(index, "Root of All Meta;IPTC;Status;rights"), "All rights reserved");
    EXPECT_EQ(valueAt(index, "Root of All Meta;IPTC;Image;City"), "Paris");
    EXPECT_EQ(valueAt(index, "Root of All Meta;IPTC;Image;Location"), "Quay;North");
    EXPECT_EQ(valueAt(index, "Root of All Meta;IPTC;Other;Credit"), "<no node>");
    EXPECT_EQ(valueAt(index, "Root of All Meta;IPTC;Image;Country"), "<no node>");
    // Every ancestor down to the second level gets implied entries.
    const QList<BrowseTableItem> image = index.value("Root of All Meta;IPTC;Image").browseItems;
    // City and Location each left an entry here, marked as implied because it names a level below
    // and not a value of its own.
    ASSERT_EQ(image.size(), 2);
    EXPECT_TRUE(image.first().implied);
    EXPECT_EQ(QString(image.first().value), "City");
    // Three values were filed below IPTC, one under Status and two under Image. Each adds its own
    // implied entry, so Image appears twice and is not merged.
    EXPECT_EQ(index.value("Root of All Meta;IPTC").browseItems.size(), 3);
    EXPECT_FALSE(index.contains("Root of All Meta"));
    // The caller's entries are left as they were.
    EXPECT_TRUE(QString(entries.first().value).isEmpty());
    EXPECT_FALSE(entries.first().implied);

    // Only the "x-default|" prefix is removed; another language tag stays part of the value. A
    // fresh index keeps the earlier rights entry out of the count.
    Index tagged;
    list.setString("rights", 0, "en|Text");
    list.appendMetaString(OptionId::kRights, 0, tagged, entries, BString(), BString());
    EXPECT_EQ(valueAt(tagged, "Root of All Meta;IPTC;Status;rights"), "en|Text");
}

// A date is spread over levels, so "2014-07-05 09:41:12" puts the hour 09 under the path
// 2014;07;05, and the year appears as the value of the Date/Time node.
TEST_F(MetaIndex, DatesAndNumbersUnderTheirLabels)
{
    // No date, or a blank one, adds nothing and is no failure: the fields after it still go in.
    Index undated;
    EXPECT_TRUE(list.appendMetaDate(OptionId::kDate, 0, undated, entries, BString()));
    list.setString("Date", 0, "  ");
    EXPECT_TRUE(list.appendMetaDate(OptionId::kDate, 0, undated, entries, BString()));
    EXPECT_TRUE(undated.isEmpty());

    Index index;
    list.setString("Date", 0, "2014-07-05 09:41:12");
    EXPECT_TRUE(list.appendMetaDate(OptionId::kDate, 0, index, entries, BString()));
    EXPECT_EQ(valueAt(index, "Root of All Meta;EXIF;Date/Time;2014;07;05"), "09");
    EXPECT_EQ(valueAt(index, "Root of All Meta;EXIF;Date/Time"), "2014");

    // Text that cannot be taken apart as a date is filed whole under Date/Time. Its semicolon is
    // removed first, as it would otherwise open another level.
    Index loose;
    list.setString("Date", 0, "sometime; maybe");
    list.appendMetaDate(OptionId::kDate, 0, loose, entries, BString());
    EXPECT_EQ(valueAt(loose, "Root of All Meta;EXIF;Date/Time"), "sometime maybe");

    Index numbers;
    list.setInt("rating", 0, -2);
    list.setDouble("exposureval", 0, 0.1);
    // The caller passes the path prefix with its closing semicolon, and the label is appended to
    // it directly.
    EXPECT_TRUE(list.appendMetaInteger(OptionId::kRating, 0, numbers, entries, BString("Root of All Meta;EXIF;")));
    EXPECT_TRUE(list.appendMetaRational(OptionId::kExposureval, 0, numbers, entries,
                BString("Root of All Meta;EXIF;")));
    EXPECT_EQ(valueAt(numbers, "Root of All Meta;EXIF;"), "-2"); // 171 has no label: an empty level
    EXPECT_EQ(valueAt(numbers, "Root of All Meta;EXIF;Max Focal Length"), "0.1"); // the label of id 46
    // A real number without a fraction is filed without a decimal point, so 2.0 and a whole 2 read
    // alike in the index.
    list.setDouble("exposureval", 0, 2.0);
    Index two;
    list.appendMetaRational(OptionId::kExposureval, 0, two, entries, BString("Root of All Meta;EXIF;"));
    EXPECT_EQ(valueAt(two, "Root of All Meta;EXIF;Max Focal Length"), "2");
    // A number that is not held is skipped, and its default is not filed in its place.
    OptionList bare(true);
    Index none;
    EXPECT_TRUE(bare.appendMetaInteger(OptionId::kRating, 0, none, entries, BString("Root of All Meta;EXIF;")));
    EXPECT_TRUE(none.isEmpty());
}

// In general the last segment is the value, "v" under "R;A;B". Below IPTC the two levels after it
// are group and field, and everything further is value text, so "x;y" stays in one piece.
TEST_F(MetaIndex, IndexKeepsTextOfIptcValues)
{
    Index index;
    QList<BrowseTableItem> items{BrowseTableItem()};
    MetaVersionList::recursiveMetaInsert("Root of All Meta;IPTC;S;F;x;y", "STRING", index, items);
    EXPECT_EQ(valueAt(index, "Root of All Meta;IPTC;S;F"), "x;y");
    EXPECT_EQ(valueAt(index, "Root of All Meta;IPTC;S"), "F");
    EXPECT_EQ(valueAt(index, "Root of All Meta;IPTC"), "S");
    // The items are passed by reference and reused at each level on the way up, so they end with
    // the value of the topmost entry. Callers that need their entries again must pass a copy.
    EXPECT_FALSE(items.first().implied);
    EXPECT_EQ(QString(items.first().value), "S");
    MetaVersionList::recursiveMetaInsert("R;A;B;v", "INTEGER", index, items);
    EXPECT_EQ(valueAt(index, "R;A;B"), "v");
    // Only the node that holds the real value has an entry not marked as implied; the type given
    // for the value is set on the nodes above it as well.
    EXPECT_FALSE(index.value("R;A;B").browseItems.first().implied);
    EXPECT_TRUE(index.value("R;A").browseItems.first().implied);
    EXPECT_EQ(QString(index.value("R;A").metaItem.type), "INTEGER");
}

} // namespace
