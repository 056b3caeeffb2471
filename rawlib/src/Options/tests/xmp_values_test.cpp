// The library's XMP namespaces, and single option values read from and written to standard
// XMP properties (simple, language alternatives, arrays, struct fields, number lists).
#include "OptionTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Meta = TXMPMeta<XQString>;

const char* const kDc = lmvxmp::kNsDublinCore;

// Each test gets a fresh packet and a fresh option list, while the schema table is global and
// outlives them. Because registration runs for every test, it has to tolerate being repeated.
class XmpValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        processingTable();
        registerXMP(meta);
    }

    // The marker text keeps a missing property apart from one that exists with an empty value.
    QString property(const char* ns, const char* name)
    {
        XQString value;
        return meta.GetProperty(ns, name, &value, nullptr) ? value.value() : QString("<absent>");
    }
    QStringList items(const char* ns, const char* name)
    {
        QStringList list;
        XQString value;
        // XMP arrays count from 1. The loop ends at the first index that has no item, so a missing
        // array gives an empty list.
        for (XMP_Index i = 1; meta.GetArrayItem(ns, name, i, &value, nullptr); ++i)
            list << value.value();
        return list;
    }

    OptionTable* table = processingTable(); // before the list, which binds to it
    Meta meta;
    OptionList list{true};
};

TEST_F(XmpValues, NamespacesAndSchemaTable)
{
    const QStringList prefixes = {"Iptc4xmpCore", "dc", "exif", "lr", "photoshop", "tiff", "xap", "xmpRights"};
    QStringList keys;
    for (const BString& key : g_schemas.keys())
        keys << key;
    EXPECT_EQ(keys, prefixes);
    // The library's own prefixes are known to the XMP toolkit, as the lookup below shows, but have
    // no entry in this table.
    EXPECT_FALSE(g_schemas.contains(BString("bopt")));
    // SetUp has already registered once, so this second call must add nothing.
    registerXMP(meta);
    EXPECT_EQ(g_schemas.size(), 8);

    // Every own namespace sits on the one base and keeps its prefix in serialised packets.
    XQString prefix;
    ASSERT_TRUE(Meta::GetNamespacePrefix(kXmpNsDorrinOpt, &prefix));
    EXPECT_EQ(prefix.value(), "bopt:");
    EXPECT_TRUE(QString(kXmpNsDorrinToplevel).startsWith(kXmpNamespaceBase));
    EXPECT_TRUE(QString(kXmpNamespaceBase).endsWith('/'));
    // The struct lies in one own namespace and its field in another, so a single write brings both
    // prefixes into the serialised text.
    meta.SetStructField(kXmpNsDorrinLayers, "options", kXmpNsDorrinOpt, "cropon", "true");
    XQString text;
    meta.SerializeToBuffer(&text, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
    EXPECT_TRUE(text.value().contains("bopt:cropon"));
    EXPECT_TRUE(text.value().contains("blay:options"));
}

TEST_F(XmpValues, ReadersConvertAndOnlyStoreFoundProperties)
{
    struct Case {
        const char* text;
        double value;
    };
    // A packet edited by hand or damaged: every answer a number a rational can hold.
    const Case rationals[] = {{"1/3", 1.0 / 3.0}, {"72", 72}, {"5/0", 0}, {"1/2/3", 0.5}, {"-7/2", -3.5}, {"", 0},
                              {"-1", -1},       {"0", 0},      {"nan", 0},   {"nan/1", 0},  {"1/nan", 0},
                              {"inf", 4294967295.0}, {"1e300", 4294967295.0}, {"-1e300/1", -4294967295.0},
                              {"1/1e-300", 4294967295.0}, {"4294967295/1e-9", 4294967295.0}, {"text", 0},
                              {"text/2", 0}};
    // A zero or NaN denominator gives 0, as does text that is no number. A second slash ends the
    // denominator, so "1/2/3" is 1/2. Results beyond 32 bits are held at plus or minus 4294967295,
    // which is 2^32 - 1.
    for (const Case& c : rationals) {
        SCOPED_TRACE(c.text);
        meta.SetProperty(lmvxmp::kNsExif, "FNumber", c.text);
        // No case expects 99, so a reader that reported success without storing anything would be
        // noticed.
        list.setDouble("aperture", 0, 99);
        // With a null tag the property is found from the option name alone: "aperture" is fed by
        // exif:FNumber.
        EXPECT_TRUE(list.readXmpRationalTag(meta, "aperture", nullptr));
        EXPECT_EQ(list.getDouble("aperture"), c.value);
    }
    // Text that is no whole number from 0 to 65535 is stored as 0 and still counts as found. For
    // 70000 this rules out wrapping, which would leave 4464.
    for (const char* text : {"70000", "-1", "12abc"}) {
        meta.SetProperty(lmvxmp::kNsExif, "GPSAltitudeRef", text);
        list.setInt("altref", 0, 5);
        EXPECT_TRUE(list.readXmpUShortTag(meta, "altref", nullptr));
        EXPECT_EQ(list.getInt("altref"), 0) << text;
    }
    // Blanks around the number are accepted, unlike the trailing letters above.
    meta.SetProperty(lmvxmp::kNsExif, "GPSAltitudeRef", " 12 ");
    list.readXmpUShortTag(meta, "altref", nullptr);
    EXPECT_EQ(list.getInt("altref"), 12);

    meta.SetProperty(kDc, "source", " A  B ");
    EXPECT_TRUE(list.readXmpStringTag(meta, "note", "dc:source")); // an explicit tag wins
    EXPECT_EQ(QString(list.getString("note")), " A  B ");

    // A missing property must return false and leave the option's earlier value alone.
    list.setString("source", 0, "kept");
    meta.DeleteProperty(kDc, "source");
    EXPECT_FALSE(list.readXmpStringTag(meta, "source", nullptr));
    EXPECT_EQ(QString(list.getString("source")), "kept");
}

TEST_F(XmpValues, SimpleWritesSkipBlankValuesAndAbsentOptions)
{
    EXPECT_FALSE(list.writeXmpUShortTag(meta, "rating", nullptr)); // only the default applies
    EXPECT_EQ(property(lmvxmp::kNsXmpBasic, "Rating"), "<absent>");

    // The writer keeps the low 16 bits, so 65539 becomes 3, whereas the reader turns an
    // out-of-range number into 0.
    list.setInt("rating", 0, 65536 + 3);
    EXPECT_TRUE(list.writeXmpUShortTag(meta, "rating", nullptr));
    EXPECT_EQ(property(lmvxmp::kNsXmpBasic, "Rating"), "3");

    // A value of nothing but blanks is refused and the 3 written before survives. Blanks around
    // real text are written unchanged, as " a " shows.
    EXPECT_FALSE(BaseOptionList::writeXmpTag(meta, "xap:Rating", XQString(QString("   "))));
    EXPECT_EQ(property(lmvxmp::kNsXmpBasic, "Rating"), "3");
    EXPECT_TRUE(BaseOptionList::writeXmpTag(meta, "dc:source", XQString(QString(" a "))));
    EXPECT_EQ(property(kDc, "source"), " a ");
    // A property of another form is replaced by the simple one.
    meta.AppendArrayItem(kDc, "format", kXMP_PropArrayIsOrdered, "x");
    EXPECT_TRUE(BaseOptionList::writeXmpTag(meta, "dc:format", XQString(QString("jpeg"))));
    EXPECT_EQ(property(kDc, "format"), "jpeg");
}

TEST_F(XmpValues, LanguageAlternatives)
{
    struct Case {
        const char* text;
        const char* lang;
        const char* value;
    };
    // The text before the first bar is taken as the language only in the form with a region, such
    // as de-CH. "en|Title" therefore stays whole under x-default, and later bars belong to the
    // value. A bare "en-US" is a language with empty text.
    const Case cases[] = {
        {"de-CH|Titel", "de-CH", "Titel"},
        {"en|Title", "x-default", "en|Title"},
        {"fr-FR|a|b", "fr-FR", "a|b"},
        {"en-US", "en-US", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new packet for each case keeps a language item from an earlier case from answering the
        // lookup.
        Meta fresh;
        list.setString("title", 0, c.text);
        ASSERT_TRUE(list.writeXmpAltLangTag(fresh, "title"));
        XQString lang, value;
        // GetLocalizedText can fall back to another language when the wanted one is missing, so
        // the language it returns is checked along with the value.
        ASSERT_TRUE(fresh.GetLocalizedText(kDc, "title", "", c.lang, &lang, &value, nullptr));
        EXPECT_EQ(lang.value(), c.lang);
        EXPECT_EQ(value.value(), c.value);
    }
    list.setString("title", 0, "  ");
    // A blank title and a rights option that was never set both write nothing.
    EXPECT_FALSE(list.writeXmpAltLangTag(meta, "title"));
    EXPECT_FALSE(list.writeXmpAltLangTag(meta, "rights"));
}

TEST_F(XmpValues, StringArraysMergeWithoutReordering)
{
    meta.AppendArrayItem(kDc, "creator", kXMP_PropArrayIsOrdered, "a");
    meta.AppendArrayItem(kDc, "creator", kXMP_PropArrayIsOrdered, "b");
    // Merging into a, b: the b is already there, the empty entry is dropped, and c and d go to the
    // end.
    list.setString("creator", 0, "b,c,,d");
    EXPECT_TRUE(list.writeXmpOrderedStringArray(meta, "creator"));
    EXPECT_EQ(items(kDc, "creator"), QStringList({"a", "b", "c", "d"}));
    list.setString("creator", 0, "a,b");
    // False here means that nothing was added, since both entries were already in the array.
    EXPECT_FALSE(list.writeXmpOrderedStringArray(meta, "creator"));

    // Only the comma separates entries, so the blank before y is kept, and the repeated x is
    // written twice.
    list.setString("keywordlist", 0, "x, y,x");
    EXPECT_TRUE(list.writeXmpUnorderedStringArray(meta, "keywordlist"));
    EXPECT_EQ(items(kDc, "subject"), QStringList({"x", " y", "x"}));
    XMP_OptionBits bits = 0;
    XQString ignored;
    // For an array the option bits are what matters, and a clear ordered bit marks it as a bag
    // rather than a sequence.
    meta.GetProperty(kDc, "subject", &ignored, &bits);
    EXPECT_FALSE(bits & kXMP_PropArrayIsOrdered);
}

TEST_F(XmpValues, StructFieldsShareTheirStruct)
{
    const char* core = lmvxmp::kNsIptcCore;
    EXPECT_FALSE(list.writeXmpStructTag(meta, "CiAdrCity"));
    list.setString("CiAdrCity", 0, "Bern");
    list.setString("CiAdrCtry", 0, "CH");
    ASSERT_TRUE(list.writeXmpStructTag(meta, "CiAdrCity"));
    // The second field must join the struct created by the first. Bern is read back only after
    // this write, so replacing the struct would show.
    ASSERT_TRUE(list.writeXmpStructTag(meta, "CiAdrCtry"));
    XQString value;
    ASSERT_TRUE(meta.GetStructField(core, "CreatorContactInfo", core, "CiAdrCity", &value, nullptr));
    EXPECT_EQ(value.value(), "Bern");
    ASSERT_TRUE(meta.GetStructField(core, "CreatorContactInfo", core, "CiAdrCtry", &value, nullptr));
    EXPECT_EQ(value.value(), "CH");

    list.setDouble("exposureval", 0, 1.0);
    // The catcher has to exist before the call whose message it is to see.
    MessageCatcher catcher;
    EXPECT_FALSE(list.writeXmpStructTag(meta, "exposureval"));
    EXPECT_TRUE(catcher.saw("writeXmpStructTag - invalid option type exposureval"));
}

TEST_F(XmpValues, IntegerAndRealListsInXmp)
{
    struct Case {
        const char* text;
        const char* array;
    };
    const Case reads[] = {{"2,2,0,0", "4,1,2,2,0,0"}, {"2.2.0.0", "1,1,0"}, {"1,,3", "3,1,1,0,3"}};
    for (const Case& c : reads) {
        SCOPED_TRACE(c.text);
        meta.SetProperty(lmvxmp::kNsExif, "GPSVersionID", c.text);
        ASSERT_TRUE(list.readXmpIntArrayTag(meta, "gpsversion", nullptr));
        EXPECT_EQ(list.getVariant("gpsversion").value<int2Array>().toString(), c.array);
    }

    list.setVariant("gpsversion", 0, QVariant::fromValue(intArray("4,1,2,2,0,0")));
    ASSERT_TRUE(list.writeXmpIntArrayTag(meta, "gpsversion", nullptr));
    EXPECT_EQ(property(lmvxmp::kNsExif, "GPSVersionID"), "2,2,0,0");
    // The values are listed row by row, 1,2 and then 3,4, but are written column by column: 1,3
    // and then 2,4, with a comma and a blank between columns.
    list.setVariant("gpsversion", 0, QVariant::fromValue(intArray("2,2,1,2,3,4")));
    list.writeXmpIntArrayTag(meta, "gpsversion", nullptr);
    EXPECT_EQ(property(lmvxmp::kNsExif, "GPSVersionID"), "1,3, 2,4");
    EXPECT_FALSE(list.writeXmpIntArrayTag(meta, "colormode", nullptr)); // not a variant option

    list.setVariant("gpsfloat", 0, QVariant::fromValue(floatArray("3,1,48,51,30.36")));
    ASSERT_TRUE(list.writeXmpFloatArrayTag(meta, "gpsfloat", nullptr));
    EXPECT_EQ(property(lmvxmp::kNsExif, "GPSLatitude"), "48,51,30.36");

    int2Array version = intArray("4,1,2,2,0,0");
    EXPECT_EQ(BaseOptionList::makeIntArrayString(version, "."), "2.2.0.0");
}

TEST_F(XmpValues, RationalListsIntoRealArrays)
{
    float2Array a = BaseOptionList::makeFloatArrayFromString("1/3,5,7/0", ",").value<float2Array>();
    ASSERT_EQ(a.rows(), 3);
    // The array holds single precision, so the expected number is 1/3 rounded to a float and
    // widened again.
    EXPECT_EQ(a.get(0, 0), 0.3333333432674408);
    // An entry without a slash gives 0 here, just like the zero denominator after it. The second
    // argument of get selects the row.
    EXPECT_EQ(a.get(0, 1), 0.0);
    EXPECT_EQ(a.get(0, 2), 0.0);

    char source[] = "gpsrat";
    char target[] = "gpsfloat";
    // The source option has no value yet, so there is nothing to convert.
    EXPECT_FALSE(list.convertStringToFloatArray(source, target));
    list.setString("gpsrat", 0, "48/1,51/1,3036/100");
    ASSERT_TRUE(list.convertStringToFloatArray(source, target));
    float2Array b = list.getVariant("gpsfloat").value<float2Array>();
    EXPECT_EQ(b.toString(), "3,1,48,51,30.36");
    // Unlike makeFloatArrayFromString, this conversion yields 1 for an entry without a slash and
    // for a zero denominator.
    list.setString("gpsrat", 0, "5,1/0");
    list.convertStringToFloatArray(source, target);
    EXPECT_EQ(list.getVariant("gpsfloat").value<float2Array>().toString(), "2,1,1,1");
    // A packet's rationals that are no numbers a rational holds: 0, or held to 32 bits.
    list.setString("gpsrat", 0, "nan/1,1/nan,1e300/1,1/1e-300,x/2");
    list.convertStringToFloatArray(source, target);
    float2Array c = list.getVariant("gpsfloat").value<float2Array>();
    ASSERT_EQ(c.rows(), 5);
    EXPECT_EQ(c.get(0, 0), 0.0);
    EXPECT_EQ(c.get(0, 1), 1.0) << "no denominator: the value stays 1";
    // A float cannot hold 4294967295 exactly and rounds it to 4294967296, so the expected value
    // takes the same route through float.
    EXPECT_EQ(c.get(0, 2), double(float(4294967295.0)));
    EXPECT_EQ(c.get(0, 3), double(float(4294967295.0)));
    EXPECT_EQ(c.get(0, 4), 0.0);
}

TEST_F(XmpValues, UnknownPrefixReachesTheCallerAsAnXmpError)
{
    XQString value;
    try {
        // The prefix is not in the schema table. The exception must pass through readXmpTag, and
        // FAIL is reached only if the call returns normally.
        BaseOptionList::readXmpTag(meta, "nope:Thing", value);
        FAIL() << "no error";
    } catch (const XMP_Error& e) {
        EXPECT_EQ(e.GetID(), kXMPErr_BadSchema);
    }
}

} // namespace
