// Single option values in the text forms of the standard schemas, through the value converter.
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"
#include "OptionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// Lets GoogleTest print a QString as readable text when a check fails. It is found through the
// namespace of its argument, so it must stand at global scope and not in the unnamed namespace
// below.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Meta = TXMPMeta<XQString>;
const char* const kXap = lmvxmp::kNsXmpBasic;
const char* const kExif = lmvxmp::kNsExif;
const char* const kTiff = lmvxmp::kNsTiff;

class StandardValues : public ::testing::Test {
protected:
    // Runs once for the suite. ExifList gets a small table of its own with just the tags these
    // tests use; finalize() comes after the last add. s_table is static, so the table has to
    // outlive the ExifList objects of the tests.
    static void SetUpTestSuite()
    {
        OptionList::buildFactoryDefaults();
        OptionTable* table = new OptionTable;
        table->addString(4, 0, "DateTime", "", "EXIF", "tiff:DateTime", "", "", 4);
        table->addString(98, 0, "SubSecTime", "", "EXIF", "exif:SubSecTime", "", "", 4);
        table->addString(138, 0, "FNumber", "", "EXIF", "exif:FNumber", "", "", 4);
        table->addString(143, 0, "ExposureBias", "", "EXIF", "exif:ExposureBiasValue", "", "", 4);
        table->addDouble(144, 0, "Brightness", "", "EXIF", "exif:BrightnessValue", "", 0.0, 4);
        table->addBool(145, 0, "Flash", "", "EXIF", "exif:Flash", "", false, 4);
        table->addVariant(146, 0, "Matrix", "", "EXIF", "exif:Matrix", "", QVariant(), 4);
        table->finalize();
        ExifList::s_table = table;
    }
    void SetUp() override { registerXMP(meta); }
    QString property(const char* ns, const char* name)
    {
        XQString value;
        return meta.GetProperty(ns, name, &value, nullptr) ? value.value() : QString("<absent>");
    }

    Meta meta;
    // Starts empty. GoogleTest builds a new fixture for each test, so neither list nor meta
    // carries values over.
    OptionList list{true};
};

// A null tag uses the one the option itself names; a given tag such as "exif:Sharpness" takes its
// place. A double loses its fraction towards zero, so -2.7 is written as "-2", and a label is
// written as its colour name.
TEST_F(StandardValues, WriteStandardFormByType)
{
    list.setInt("rating", 0, 3);
    list.setInt("label", 0, 1);
    list.setDouble("exposureval", 0, -2.7);
    list.setBool("sharpenon", 0, true);
    EXPECT_TRUE(list.writeStdXmpTag(meta, "rating", nullptr));
    EXPECT_TRUE(list.writeStdXmpTag(meta, "label", nullptr));
    EXPECT_TRUE(list.writeStdXmpTag(meta, "exposureval", "exif:ExposureBiasValue"));
    EXPECT_TRUE(list.writeStdXmpTag(meta, "sharpenon", "exif:Sharpness"));
    EXPECT_EQ(property(kXap, "Rating"), "3");
    EXPECT_EQ(property(kXap, "Label"), "Red");
    EXPECT_EQ(property(kExif, "ExposureBiasValue"), "-2");
    EXPECT_EQ(property(kExif, "Sharpness"), "True");

    // A value without an integer part to write is not written, and the earlier one stays.
    for (double none : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e19}) {
        // NaN and the infinities have no integer part, and 1e300 and -1e19 lie outside the 64-bit
        // range, which ends near 9.22e18. The 9.1e18 tried after the loop still fits and is
        // written in full.
        SCOPED_TRACE(none);
        list.setDouble("exposureval", 0, none);
        EXPECT_FALSE(list.writeStdXmpTag(meta, "exposureval", "exif:ExposureBiasValue"));
        EXPECT_EQ(property(kExif, "ExposureBiasValue"), "-2");
    }
    list.setDouble("exposureval", 0, 9.1e18);
    EXPECT_TRUE(list.writeStdXmpTag(meta, "exposureval", "exif:ExposureBiasValue"));
    EXPECT_EQ(property(kExif, "ExposureBiasValue"), "9100000000000000000");

    list.setInt("label", 0, 0); // no colour: nothing to write
    EXPECT_FALSE(list.writeStdXmpTag(meta, "label", "xap:Nothing"));
    EXPECT_FALSE(list.writeStdXmpTag(meta, "tint", "exif:Tint")); // not held
    EXPECT_EQ(property(kExif, "Tint"), "<absent>");
    // An array has no plain text form in the standard schemas, so the call logs the option's name
    // and returns false.
    list.setVariant("curves_m_cn", 0, OptionList(true).getVariant("curves_m_cn"));
    MessageCatcher messages;
    EXPECT_FALSE(list.writeStdXmpTag(meta, "curves_m_cn", "exif:Curve"));
    EXPECT_TRUE(messages.saw("writeStdXmpTag - invalid option type curves_m_cn"));
}

// SubSecTime is read as the digits after the decimal point, so "5" is half a second and is written
// as ".500", not ".005". It must be in the list before DateTime is written. A rational is trimmed
// but not reduced.
TEST_F(StandardValues, MetadataListConvertsDatesAndRationals)
{
    ExifList exif;
    exif.setString("DateTime", 0, "2011:03:04 10:15:00");
    exif.setString("SubSecTime", 0, "5");
    exif.setString("FNumber", 0, " 28/10 ");
    EXPECT_TRUE(exif.writeStdXmpTag(meta, "DateTime", nullptr));
    EXPECT_TRUE(exif.writeStdXmpTag(meta, "FNumber", nullptr));
    EXPECT_EQ(property(kTiff, "DateTime"), "2011-03-04T10:15:00.500");
    EXPECT_EQ(property(kExif, "FNumber"), "28/10");
    // A zero denominator is not passed on; such a value is written as "0/1".
    exif.setString("FNumber", 0, "5/0");
    EXPECT_TRUE(exif.writeStdXmpTag(meta, "FNumber", nullptr));
    EXPECT_EQ(property(kExif, "FNumber"), "0/1");
}

// Reading ignores case for colour names and bools, so "purple" gives 5 and "TRUE" gives true, and
// it trims blanks around a number.
TEST_F(StandardValues, ReadStandardFormByType)
{
    meta.SetProperty(kXap, "Label", "purple");
    meta.SetProperty(kXap, "Rating", " 4 ");
    meta.SetProperty(kExif, "ExposureBiasValue", "-1.5");
    meta.SetProperty(kExif, "Sharpness", "TRUE");
    meta.SetProperty(kExif, "Blank", "   ");
    EXPECT_TRUE(list.readStdXMPTag(meta, "label", nullptr, 0));
    EXPECT_TRUE(list.readStdXMPTag(meta, "rating", nullptr, 0));
    EXPECT_TRUE(list.readStdXMPTag(meta, "exposureval", "exif:ExposureBiasValue", 0));
    EXPECT_TRUE(list.readStdXMPTag(meta, "sharpenon", "exif:Sharpness", 0));
    EXPECT_EQ(list.getInt("label"), 5);
    EXPECT_EQ(list.getInt("rating"), 4);
    EXPECT_DOUBLE_EQ(list.getDouble("exposureval"), -1.5);
    EXPECT_TRUE(list.getBool("sharpenon"));

    // A blank property counts like a missing one: the call returns false and the option is not
    // stored.
    EXPECT_FALSE(list.readStdXMPTag(meta, "City", "exif:Blank", 0));
    EXPECT_FALSE(list.readStdXMPTag(meta, "City", "exif:Missing", 0));
    EXPECT_FALSE(list.contains("City", 0));
    MessageCatcher messages;
    EXPECT_FALSE(list.readStdXMPTag(meta, nullptr, "exif:Sharpness", 0));
    EXPECT_TRUE(messages.saw("BaseOptionList::readStdXMPTag - no option passed in"));
    EXPECT_FALSE(list.readStdXMPTag(meta, "nosuchoption", "exif:Sharpness", 0));
    EXPECT_TRUE(messages.saw("readStdXMPTag - invalid option type"));

    // The date changes its form only: "T" becomes a blank and "Z" is dropped, while the hours stay
    // as they are.
    meta.SetProperty(kExif, "When", "2011-03-04T05:06:07Z");
    EXPECT_TRUE(list.readStdXMPTag(meta, "Date", "exif:When", 0));
    EXPECT_EQ(QString(list.getString("Date")), "2011-03-04 05:06:07");
}

TEST_F(StandardValues, ModulatedAndDisplayWriters)
{
    // 65540 modulo 65536 is 4, the index of "Blue".
    list.setInt("label", 0, 65536 + 4); // taken modulo 65536
    EXPECT_TRUE(list.writeXmpUShortTagModulate(meta, "label", nullptr));
    EXPECT_EQ(property(kXap, "Label"), "Blue");
    EXPECT_FALSE(list.writeXmpUShortTagModulate(meta, "rating", nullptr)); // not held

    list.setInt("label", 0, 2);
    // This writer puts out the text a user would see, so the label appears as "Yellow" and not as
    // "2".
    EXPECT_TRUE(list.writeXmpStringTag(meta, "label", "xap:LabelName", false));
    EXPECT_EQ(property(kXap, "LabelName"), "Yellow");
    list.setString("City", 0, "Brest");
    EXPECT_TRUE(list.writeXmpStringTag(meta, "City", "xap:City", false));
    EXPECT_EQ(property(kXap, "City"), "Brest");
    list.setString("State", 0, "");
    // With the last argument true an empty text is passed over: the call still returns true, but
    // no property appears.
    EXPECT_TRUE(list.writeXmpStringTag(meta, "State", "xap:State", true));
    EXPECT_EQ(property(kXap, "State"), "<absent>");

    ExifList exif;
    exif.setString("ExposureBias", 0, "-1/3");
    EXPECT_TRUE(exif.writeXmpStringTag(meta, "ExposureBias", nullptr, false));
    EXPECT_EQ(property(kExif, "ExposureBiasValue"), "-1/3");
}

} // namespace
