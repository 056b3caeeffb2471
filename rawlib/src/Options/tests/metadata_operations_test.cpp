// Metadata operations of the processing option list over the real catalogue: clearing, merging,
// the data of one photograph, resets, group copies and the change list.
#include "Options/OptionIds.h"
#include "Options/OptionList.h"

#include <QCoreApplication>
#include <memory>
#include <gtest/gtest.h>

namespace {

// Lists built with false start with the options already held, those built with true start empty.
// Which one a test picks decides whether contains() can show a removal or an addition.
class MetadataOperations : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OptionList::buildFactoryDefaults(); }
};

// Clearing removes an option from the list instead of storing a blank, so later reads answer with
// the table's default: "" for the title but "A" for the GPS status. Exposure and kelvin are not
// among the metadata names and stay held.
TEST_F(MetadataOperations, ClearMetaDataLeavesDevelopmentSettings)
{
    OptionList list(false);
    list.setString("title", 0, "x-default|Sunset");
    list.setInt("rating", 0, 4);
    list.setDouble("exposureval", 0, 1.5);
    list.clearMetaData();
    int names = 0;
    // The name array ends with a null pointer. Each name has to resolve in the option table,
    // otherwise contains() would be false merely because the name is unknown.
    for (int i = 0; OptionList::metadataNames[i]; ++i, ++names) {
        const QString name = OptionList::metadataNames[i];
        EXPECT_GE(list.idFromName(name, 0), 0) << name.toStdString();
        EXPECT_FALSE(list.contains(name, 0)) << name.toStdString();
    }
    // Adding or removing a metadata name means changing this count too.
    EXPECT_EQ(names, 52);
    EXPECT_EQ(QString(list.getString("title")), "");
    EXPECT_EQ(QString(list.getString("GPSStatus")), "A");
    EXPECT_TRUE(list.contains("exposureval", 0));
    EXPECT_DOUBLE_EQ(list.getDouble("exposureval"), 1.5);
    EXPECT_TRUE(list.contains("kelvin", 0));
}

TEST_F(MetadataOperations, ClearIptcAndGpsById)
{
    OptionList list(false);
    list.clearIPTC();
    EXPECT_FALSE(list.contains(OptionId::kInstructions, 0));
    EXPECT_FALSE(list.contains(OptionId::kScene, 0));
    EXPECT_TRUE(list.contains(OptionId::kKeywordlist, 0)); // keywords are not IPTC fields here
    // Clearing the IPTC fields must leave the GPS ones, which the next call removes.
    EXPECT_TRUE(list.contains(OptionId::kGPSLatitude, 0));
    list.clearGPS();
    for (int id : {1100, 1102, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1118, 1128, 1129})
        EXPECT_FALSE(list.contains(id, 0)) << id;
    EXPECT_TRUE(list.contains(OptionId::kGPSProcessingMethod, 0)); // GPSProcessingMethod is not in the GPS set
}

// A value already held wins, so rating 2 stays although the other list has 5. Title and label are
// missing and are taken over; exposure is missing as well but is not metadata. That leaves three
// options held.
TEST_F(MetadataOperations, MergeTakesOnlyWhatIsMissing)
{
    OptionList list(true), other(true);
    list.setInt("rating", 0, 2);
    other.setInt("rating", 0, 5);
    other.setString("title", 0, "x-default|Other");
    other.setInt("label", 0, 3);
    other.setDouble("exposureval", 0, 2.0); // not metadata
    list.mergeMetaData(&other);
    EXPECT_EQ(list.getInt("rating"), 2);
    EXPECT_EQ(QString(list.getString("title")), "x-default|Other");
    EXPECT_EQ(list.getInt("label"), 3);
    EXPECT_FALSE(list.contains("exposureval", 0));
    EXPECT_EQ(list.count(), 3);
}

// What counts is whether the source holds an option, not its value: a label of 0 is copied like
// any other. Options the source lacks leave the target as it was, so the longitude and the tag
// survive.
TEST_F(MetadataOperations, ImageSpecificData)
{
    OptionList source(true), target(true);
    source.setString("GPSLatitude", 0, "51,30,15N");
    source.setString("Date", 0, "2011-03-04 10:15:00");
    source.setInt("kelvin", 0, 3200);
    source.setDouble("warpa", 0, 0.25);
    source.setInt("label", 0, 0);
    source.setInt("rating", 0, 5);
    source.setString("title", 0, "x-default|No"); // not image-specific
    target.setInt("tag", 0, 1);
    target.setString("GPSLongitude", 0, "0,7,39W");
    target.copyImageSpecificData(&source);
    EXPECT_EQ(QString(target.getString("GPSLatitude")), "51,30,15N");
    EXPECT_EQ(QString(target.getString("GPSLongitude")), "0,7,39W"); // the source holds none
    EXPECT_EQ(QString(target.getString("Date")), "2011-03-04 10:15:00");
    EXPECT_EQ(target.getInt("kelvin"), 3200);
    EXPECT_DOUBLE_EQ(target.getDouble("warpa"), 0.25);
    // Checks presence, since reading a 0 would not show whether it was copied or came from a
    // default.
    EXPECT_TRUE(target.contains("label", 0));
    EXPECT_EQ(target.getInt("rating"), 5);
    EXPECT_EQ(target.getInt("tag"), 1); // the source does not hold it
    EXPECT_FALSE(target.contains("title", 0));
    EXPECT_FALSE(target.contains("tint", 0));
}

TEST_F(MetadataOperations, MergedWithDefaultAndResets)
{
    OptionList list(true);
    list.setInt("kelvin", 0, 3000);
    // The caller owns the merged list. It holds every row of the table, with the list's own values
    // in place of the defaults, and so has the table's count.
    std::unique_ptr<OptionList> merged(list.mergedWithDefault());
    EXPECT_EQ(merged->count(), OptionList::s_table->count());
    EXPECT_EQ(merged->getInt("kelvin"), 3000);
    EXPECT_EQ(merged->getInt("tint"), 0);

    OptionList marks(true);
    marks.setInt("watermark_opacity", 0, 10);
    marks.setString("watermark_text", 0, "(c)");
    // The end of the range is exclusive, so one is added to include the last watermark option.
    // Resetting stores the defaults as held values and does not remove the options: a list with
    // two options set ends up with all 23 of the range.
    EXPECT_TRUE(marks.resetToDefaults(OptionId::kWatermarkEnabled, OptionId::kWatermarkVstretch + 1, 0));
    for (int id = OptionId::kWatermarkEnabled; id <= OptionId::kWatermarkVstretch; ++id)
        EXPECT_TRUE(marks.contains(id, 0)) << id;
    EXPECT_EQ(marks.getInt("watermark_opacity"), 50);
    EXPECT_EQ(QString(marks.getString("watermark_text")), "");
    EXPECT_EQ(marks.count(), 23);
    EXPECT_TRUE(marks.resetToDefaults(5, 5, 0)); // no such row: an empty range
    EXPECT_EQ(marks.count(), 23);

    OptionList lens(true);
    lens.setDouble("warpa", 0, 1.0);
    // The same reset for ids that are listed one by one. An option not held before, warpb, is held
    // afterwards.
    EXPECT_TRUE(lens.resetToDefaults(std::vector<int>{197, 198}, 0));
    EXPECT_DOUBLE_EQ(lens.getDouble("warpa"), 0.0);
    EXPECT_TRUE(lens.contains("warpb", 0));
}

TEST_F(MetadataOperations, OptionsWithGroup)
{
    // Groups are matched by their displayed name, so the test asks for the translation in the same
    // context and does not rely on the English text.
    const QString watermark = QCoreApplication::translate("OptionList", "Watermark");
    OptionList list(true), target(true);
    list.setInt("watermark_size", 0, 20);
    list.setInt("kelvin", 0, 3000);
    target.setInt("watermark_opacity", 0, 70);
    list.optionsWithGroup(watermark, target);
    EXPECT_EQ(target.getInt("watermark_size"), 20);
    EXPECT_EQ(target.getInt("watermark_opacity"), 70); // not held by the source
    EXPECT_FALSE(target.contains("kelvin", 0));
    OptionList empty(true);
    // An unknown group copies nothing and leaves the target empty.
    list.optionsWithGroup("No such group", empty);
    EXPECT_EQ(empty.count(), 0);
}

// With no hashes stored, both steps of the iteration return null, and a null argument to
// containsHash() is answered with false. Options not held still read as their defaults, 5000 for
// kelvin.
TEST_F(MetadataOperations, NewChangeListIsEmpty)
{
    OptionChangeList changes(true);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(changes.countHash(), 0);
    EXPECT_EQ(changes.firstHash(), nullptr);
    EXPECT_EQ(changes.nextHash(), nullptr);
    BString hash("abc");
    EXPECT_FALSE(changes.containsHash(&hash));
    EXPECT_FALSE(changes.containsHash(nullptr));
    EXPECT_EQ(changes.getInt("kelvin"), 5000);
}

} // namespace
