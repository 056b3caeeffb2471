// Metadata under the published schemas: written by the option list and read back, and read from a
// packet that another program wrote.
#include "Options/OptionList.h"
#include "OptionTestSupport.h"

#include <gtest/gtest.h>

// If this file is linked into one program with standard_values_test.cpp, the two bodies must stay
// the same, as C++ demands of inline functions that share a name and signature.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Meta = TXMPMeta<XQString>;
const char* const kDc = lmvxmp::kNsDublinCore;
const char* const kLr = lmvxmp::kNsLightroom;
const char* const kPhotoshop = lmvxmp::kNsPhotoshop;
const char* const kIptc = lmvxmp::kNsIptcCore;
const char* const kXap = lmvxmp::kNsXmpBasic;

class StandardXmp : public ::testing::Test {
protected:
    // The defaults are shared by all option lists, so building them once for the suite is enough.
    // The packet is set up again before each test.
    static void SetUpTestSuite() { OptionList::buildFactoryDefaults(); }
    void SetUp() override { registerXMP(meta); }

    QStringList items(const char* ns, const char* name)
    {
        QStringList list;
        XQString value;
        // XMP arrays count from 1, and GetArrayItem returns false past the last item, which ends
        // the loop. A missing array therefore gives an empty list, just like an array without
        // items.
        for (XMP_Index i = 1; meta.GetArrayItem(ns, name, i, &value, nullptr); ++i)
            list << value.value();
        return list;
    }
    // "<absent>" separates a missing property from one with an empty text.
    QString property(const char* ns, const char* name)
    {
        XQString value;
        return meta.GetProperty(ns, name, &value, nullptr) ? value.value() : QString("<absent>");
    }

    Meta meta;
};

// Every metadata option that the standard encoding carries, with a value in its held form.
const QList<QPair<const char*, const char*>> kHeld = {
    {"Date", "2011-03-04 05:06:07"},
    {"title", "x-default|Sunset"},
    {"rights", "x-default|All rights reserved"},
    {"description", "x-default|Boats, at dusk"},
    {"UsageTerms", "x-default|Editorial only"},
    {"Priority", "2"},
    {"Category", "SPO"},
    {"creator", "Ann,Bob"},
    {"AuthorsPosition", "Editor"},
    {"Credit", "Agency A"},
    {"CaptionWriter", "Cy"},
    {"City", "Brest"},
    {"State", "Bretagne"},
    {"Country", "France"},
    {"CountryCode", "FR"},
    {"Headline", "Harbour"},
    {"Instructions", "None"},
    {"TransmissionReference", "J-1"},
    {"Source", "Agency"},
    {"IntellectualGenre", "Feature"},
    {"CiAdrCity", "Paris"},
    {"CiAdrCtry", "France"},
    {"CiAdrExtadr", "1 Rue"},
    {"CiAdrPcode", "75001"},
    {"CiAdrRegion", "IDF"},
    {"CiEmailWork", "a@b.c"},
    {"CiTelWork", "+33 1"},
    {"CiUrlWork", "http://a.b"},
    {"Location", "Quay"},
    {"SubjectCode", "15000000,15001000"},
    {"Scene", "011100"},
    {"keywordlist", "Places;Asia,Places;Europe;France,Sunset"}, // the order an import stores
    {"SupplementalCategory", "Sport,Football"},
    {"GPSVersionID", "2.2.0.0"},
    {"GPSLatitude", "48,23.25N"},
    {"GPSLongitude", "4,29,10W"},
    {"GPSAltitude", "-3/1"},
    {"GPSTimeStamp", "2011-03-04 05:06:07"},
    {"GPSMapDatum", "WGS-84"},
    {"GPSStatus", "V"},
};

// Each held text has to come back unchanged from the published schemas, although dates, keywords
// and labels take another form on the way. The result is compared with the source values and not
// just with the packet.
TEST_F(StandardXmp, WrittenMetadataReadsBackEqual)
{
    OptionList source(true);
    for (const auto& held : kHeld)
        ASSERT_TRUE(source.setString(held.first, 0, held.second)) << held.first;
    // These three are int options, so they stand outside the table of texts. The reference value 1
    // belongs to the minus sign of the altitude "-3/1"; on import the two are combined again.
    source.setInt("rating", 0, 4);
    source.setInt("label", 0, 3);
    source.setInt("GPSAltitudeRef", 0, 1);
    EXPECT_TRUE(source.encodeStandardXMP(meta));

    // A few forms as other programs expect them.
    EXPECT_EQ(property(kPhotoshop, "DateCreated"), "2011-03-04T05:06:07Z");
    EXPECT_EQ(property(kXap, "Label"), "Green");
    // One option feeds two properties, so that readers of either schema find the source.
    EXPECT_EQ(property(kDc, "source"), "Agency");
    EXPECT_EQ(property(kPhotoshop, "Source"), "Agency");
    // A keyword path changes its separator from ";" to "|". The flat dc:subject lists each level
    // once: "Places" is part of two paths but appears a single time, which gives five entries and
    // not six.
    EXPECT_EQ(items(kLr, "hierarchicalSubject"), QStringList({"Places|Asia", "Places|Europe|France", "Sunset"}));
    EXPECT_EQ(items(kDc, "subject"), QStringList({"Places", "Asia", "Europe", "France", "Sunset"}));
    EXPECT_EQ(items(kDc, "creator"), QStringList({"Ann", "Bob"}));
    EXPECT_EQ(items(kPhotoshop, "SupplementalCategories"), QStringList({"Sport", "Football"}));

    // Through the serialised text, as a sidecar would carry it.
    XQString packet;
    meta.SerializeToBuffer(&packet, 0, 0);
    const QByteArray bytes = packet.value().toUtf8();
    Meta parsed(bytes.constData(), XMP_StringLen(bytes.size()));
    OptionList copy(true);
    // The target list is empty, so there is nothing to overwrite or merge and both flags can stay
    // false.
    ASSERT_TRUE(copy.importExternalMeta(parsed, false, false));
    for (const auto& held : kHeld)
        EXPECT_EQ(QString(copy.getString(held.first)), QString(held.second)) << held.first;
    EXPECT_EQ(copy.getInt("rating"), 4);
    EXPECT_EQ(copy.getInt("label"), 3);
    EXPECT_EQ(copy.getInt("GPSAltitudeRef"), 1);
    // The flat subjects are folded into keywordlist. Here each of them is already named by a path
    // or is a keyword itself, so they add nothing and leave no option of their own.
    EXPECT_FALSE(copy.contains("subject", 0));
}

TEST_F(StandardXmp, LanguageTagsAndKeywordHierarchy)
{
    OptionList list(true);
    list.setString("rights", 0, "en-US|All rights reserved");
    list.setString("keywordlist", 0, "Places;Europe;France,Places;Asia");
    list.encodeStandardXMP(meta);
    XQString lang, text;
    // The toolkit can answer a request for one language with an item in another, so the returned
    // language is checked as well as the text.
    ASSERT_TRUE(meta.GetLocalizedText(kDc, "rights", "", "en-US", &lang, &text, nullptr));
    EXPECT_EQ(lang.value(), "en-US");
    EXPECT_EQ(text.value(), "All rights reserved");
    // The writer keeps the order of the held text: France stays ahead of Asia. The second path
    // then adds only "Asia" to the flat list, as "Places" is there already.
    EXPECT_EQ(items(kLr, "hierarchicalSubject"), QStringList({"Places|Europe|France", "Places|Asia"}));
    EXPECT_EQ(items(kDc, "subject"), QStringList({"Places", "Europe", "France", "Asia"}));
}

// A sidecar is written over its earlier packet: a keyword taken off the version leaves it.
TEST_F(StandardXmp, ARemovedKeywordLeavesTheRewrittenPacket)
{
    // Both exports go into the same packet, as when a sidecar is rewritten. The arrays therefore
    // have to be replaced: appending would leave "Sunset" behind and repeat the other keywords.
    OptionList before(true);
    before.setString("keywordlist", 0, "Places;Europe;France,Sunset,Boats");
    before.encodeStandardXMP(meta);
    ASSERT_EQ(items(kLr, "hierarchicalSubject"), QStringList({"Places|Europe|France", "Sunset", "Boats"}));
    OptionList after(true);
    after.setString("keywordlist", 0, "Places;Europe;France,Boats");
    after.encodeStandardXMP(meta);
    EXPECT_EQ(items(kLr, "hierarchicalSubject"), QStringList({"Places|Europe|France", "Boats"}));
    EXPECT_EQ(items(kDc, "subject"), QStringList({"Places", "Europe", "France", "Boats"}));
}

// The getters fall back to defaults for options that are not held, but the encoder must not: an
// empty list leaves no property of these schemas in the packet.
TEST_F(StandardXmp, NothingHeldWritesNothing)
{
    OptionList list(true);
    list.encodeStandardXMP(meta);
    XQString text;
    meta.SerializeToBuffer(&text, kXMP_OmitPacketWrapper, 0);
    // The colon is part of the search text, so that "xmp:" does not match the enclosing x:xmpmeta
    // element.
    for (const char* prefix : {"dc:", "photoshop:", "exif:", "xmp:", "lr:", "Iptc4xmpCore:"})
        EXPECT_FALSE(text.value().contains(prefix)) << prefix;
}

TEST_F(StandardXmp, KeywordAndCategoryBlocks)
{
    meta.AppendArrayItem(kDc, "subject", kXMP_PropArrayIsUnordered, "Old");
    meta.AppendArrayItem(kPhotoshop, "SupplementalCategories", kXMP_PropArrayIsOrdered, "Old");
    OptionList empty(true);
    empty.encodeStandardXMP(meta);
    EXPECT_EQ(items(kDc, "subject"), QStringList({"Old"})); // an empty keyword text keeps them

    OptionList commas(true);
    // This text is not empty but holds no keyword once it is split and trimmed. That removes the
    // earlier subjects, whereas a list without any keyword text, as above, leaves them alone.
    commas.setString("keywordlist", 0, " , ,");
    commas.setString("SupplementalCategory", 0, "Sport,, Football");
    commas.encodeStandardXMP(meta);
    // items() would return an empty list for an empty array too, so the property itself is asked
    // for.
    EXPECT_FALSE(meta.DoesPropertyExist(kDc, "subject"));
    // Categories are split at commas and empty ones dropped, but unlike keywords they are not
    // trimmed: the blank before "Football" stays.
    EXPECT_EQ(items(kPhotoshop, "SupplementalCategories"), QStringList({"Sport", " Football"}));
}

// The toolkit raises an error when plain text stands where the writer needs an array or a language
// alternative. That ends the IPTC block, so City is lost with it, while the keyword and GPS blocks
// are still written. The call returns true all the same, and only the message tells of the error.
TEST_F(StandardXmp, ToolkitErrorSkipsOnlyItsBlock)
{
    meta.SetProperty(kDc, "title", "a simple text where a language alternative belongs");
    meta.SetProperty(kDc, "creator", "a simple text where an array belongs");
    OptionList list(true);
    list.setString("creator", 0, "Ann");
    list.setString("City", 0, "Brest");
    list.setString("keywordlist", 0, "Sunset");
    list.setString("GPSLatitude", 0, "1,2,3N");
    MessageCatcher messages;
    EXPECT_TRUE(list.encodeStandardXMP(meta));
    EXPECT_TRUE(messages.saw("encodeStandardXMP -  XMP Error writing IPTC ")) << messages.messages().join("\n").toStdString();
    EXPECT_EQ(property(kPhotoshop, "City"), "<absent>");
    EXPECT_EQ(items(kDc, "subject"), QStringList({"Sunset"}));
    EXPECT_EQ(property(lmvxmp::kNsExif, "GPSLatitude"), "1,2,3N");
}

// A packet as another cataloguing program writes it.
const char kOutsidePacket[] = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:dc="http://purl.org/dc/elements/1.1/"
    xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/"
    xmlns:Iptc4xmpCore="http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/"
    xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:xmpRights="http://ns.adobe.com/xap/1.0/rights/"
    xmlns:lr="http://ns.adobe.com/lightroom/1.0/"
    xmlns:exif="http://ns.adobe.com/exif/1.0/"
    photoshop:DateCreated="2011-03-04T05:06:07Z"
    photoshop:urgency="3"
    photoshop:City=" Brest "
    photoshop:Source="Photo desk"
    photoshop:Headline="   "
    Iptc4xmpCore:CountryCode="FR"
    xmp:Rating="4"
    xmp:Label="green"
    exif:DateTimeDigitized="2011-03-04T05:06:00"
    exif:GPSLatitude="48,23.25N"
    exif:GPSLongitude="4,29,10W"
    exif:GPSAltitude="12/1"
    exif:GPSAltitudeRef="1"
    exif:GPSVersionID="2.2.0.0"
    exif:GPSTimeStamp="2011-03-04T04:06:07Z">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Sunset</rdf:li></rdf:Alt></dc:title>
   <dc:description><rdf:Alt><rdf:li xml:lang="x-default">   </rdf:li></rdf:Alt></dc:description>
   <dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>
   <dc:source>Wire</dc:source>
   <dc:subject><rdf:Bag><rdf:li>France</rdf:li><rdf:li>Sunset</rdf:li></rdf:Bag></dc:subject>
   <lr:hierarchicalSubject><rdf:Bag><rdf:li>Places|Europe|France</rdf:li></rdf:Bag></lr:hierarchicalSubject>
   <photoshop:SupplementalCategories><rdf:Bag><rdf:li>A</rdf:li><rdf:li>B</rdf:li><rdf:li>C</rdf:li></rdf:Bag></photoshop:SupplementalCategories>
   <Iptc4xmpCore:CreatorContactInfo rdf:parseType="Resource">
    <Iptc4xmpCore:CiAdrCity>Paris</Iptc4xmpCore:CiAdrCity>
    <Iptc4xmpCore:CiEmailWork>ann@example.org</Iptc4xmpCore:CiEmailWork>
   </Iptc4xmpCore:CreatorContactInfo>
   <Iptc4xmpCore:Scene><rdf:Bag><rdf:li>011100</rdf:li><rdf:li>011200</rdf:li></rdf:Bag></Iptc4xmpCore:Scene>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)";

TEST_F(StandardXmp, OutsidePacketFillsOptions)
{
    // sizeof counts the closing zero byte of the literal, which is not part of the XML, so one is
    // taken off.
    Meta packet(kOutsidePacket, XMP_StringLen(sizeof kOutsidePacket - 1));
    OptionList list(true);
    // The second argument lets values of the packet overwrite held ones, and the third merges
    // keywords and categories with those already held.
    ASSERT_TRUE(list.importExternalMeta(packet, false, false));
    const QList<QPair<const char*, const char*>> expected = {
        {"Date", "2011-03-04 05:06:07"},
        {"DigitizedDateTime", "2011-03-04 05:06:00"},
        {"title", "x-default|Sunset"},
        {"Priority", "3"},
        {"City", "Brest"},
        {"Source", "Photo desk"},
        {"CountryCode", "FR"},
        {"creator", "Ann,Bob"},
        {"CiAdrCity", "Paris"},
        {"CiEmailWork", "ann@example.org"},
        {"Scene", "011100,011200"},
        {"keywordlist", "Places;Europe;France,Sunset"},
        {"SupplementalCategory", "A,B,C"},
        {"GPSLatitude", "48,23.25N"},
        {"GPSLongitude", "4,29,10W"},
        {"GPSAltitude", "-12/1"},
        {"GPSVersionID", "2.2.0.0"},
        {"GPSTimeStamp", "2011-03-04 04:06:07"},
    };
    // Several values change on the way in: " Brest " is trimmed, and the altitude "12/1" turns
    // negative because its reference is 1. For keywords the path comes first; the flat "France" is
    // already part of it and is skipped, while "Sunset" is added.
    for (const auto& e : expected)
        EXPECT_EQ(QString(list.getString(e.first)), QString(e.second)) << e.first;
    EXPECT_EQ(list.getInt("rating"), 4);
    EXPECT_EQ(list.getInt("label"), 3);
    EXPECT_FALSE(list.contains("description", 0)); // blank
    // The headline holds nothing but blanks and is treated as missing, like the description.
    EXPECT_FALSE(list.contains("Headline", 0));
    EXPECT_FALSE(list.contains("subject", 0));

    // dc:source wins only when values are overwritten.
    OptionList overwritten(true);
    // photoshop:Source and dc:source both fill the option Source. Without overwriting, "Photo
    // desk" stays; with it, "Wire" replaces it.
    ASSERT_TRUE(overwritten.importExternalMeta(packet, true, false));
    EXPECT_EQ(QString(overwritten.getString("Source")), "Wire");
}

TEST_F(StandardXmp, OutsideValuesAndEarlierValues)
{
    Meta packet(kOutsidePacket, XMP_StringLen(sizeof kOutsidePacket - 1));
    // With both flags false, a value already held wins over the packet, and only options not yet
    // in the list are filled.
    OptionList kept(true);
    kept.setString("title", 0, "x-default|Mine");
    kept.setString("keywordlist", 0, "Mine");
    ASSERT_TRUE(kept.importExternalMeta(packet, false, false));
    EXPECT_EQ(QString(kept.getString("title")), "x-default|Mine");
    EXPECT_EQ(QString(kept.getString("keywordlist")), "Mine"); // the keyword step does not run

    OptionList merged(true);
    merged.setString("keywordlist", 0, "France,Beach");
    merged.setString("SupplementalCategory", 0, "B");
    ASSERT_TRUE(merged.importExternalMeta(packet, false, true));
    // The packet's keywords come first, and earlier ones follow if nothing there names them:
    // "France" is a level of the path and is dropped, "Beach" goes to the end.
    EXPECT_EQ(QString(merged.getString("keywordlist")), "Places;Europe;France,Sunset,Beach");
    // Categories work the other way round for duplicates: "B" is in both, and it keeps its place
    // among the earlier entries, behind the new "A" and "C".
    EXPECT_EQ(QString(merged.getString("SupplementalCategory")), "A,C,B");

    // Only earlier entries that a hierarchical keyword names: no empty entry is left behind.
    OptionList absorbed(true);
    absorbed.setString("keywordlist", 0, "France");
    ASSERT_TRUE(absorbed.importExternalMeta(packet, false, true));
    EXPECT_EQ(QString(absorbed.getString("keywordlist")), "Places;Europe;France,Sunset");
}

// Label names are matched without regard to case, and an unknown colour such as "orange" gives 0.
// A rating must be a whole number: "4.5" gives 0 and is not rounded to 4 or 5.
TEST_F(StandardXmp, OutsideLabelsRatingsAndErrors)
{
    struct Case {
        const char* label;
        const char* rating;
        int labelIndex;
        int ratingValue;
    } cases[] = {{"Green", "4", 3, 4}, {"orange", "4.5", 0, 0}, {"PURPLE", "-1", 5, -1}};
    for (const Case& c : cases) {
        Meta packet;
        packet.SetProperty(kXap, "Label", c.label);
        packet.SetProperty(kXap, "Rating", c.rating);
        OptionList list(true);
        ASSERT_TRUE(list.importExternalMeta(packet, false, false));
        EXPECT_EQ(list.getInt("label"), c.labelIndex) << c.label;
        EXPECT_EQ(list.getInt("rating"), c.ratingValue) << c.rating;
    }

    Meta broken;
    // Title and creator are given as plain text, which is the wrong form for both, so the import
    // meets a toolkit error on its way. Rights and City are well formed.
    broken.SetProperty(kDc, "title", "x");
    broken.SetLocalizedText(kDc, "rights", "", "x-default", "Mine");
    broken.SetProperty(kDc, "creator", "not an array");
    broken.SetProperty(kPhotoshop, "City", "Brest");
    OptionList list(true);
    MessageCatcher messages;
    // Unlike the encoder, which skips just the failing block and still returns true, the import
    // stops at the error and returns false.
    EXPECT_FALSE(list.importExternalMeta(broken, false, false));
    EXPECT_TRUE(messages.saw("OptionList::importExternalMeta() XMP Error: ")) << messages.messages().join("\n").toStdString();
    EXPECT_FALSE(list.contains("City", 0)); // after the failing option
}

TEST_F(StandardXmp, EmptyPacketStoresNothing)
{
    Meta packet;
    OptionList list(true);
    // Both flags are on, yet the call succeeds without storing anything: missing properties are
    // not filled in with defaults.
    EXPECT_TRUE(list.importExternalMeta(packet, true, true));
    EXPECT_EQ(list.count(), 0);
}

// Another program's rating becomes 0 to 5 stars or -1 (rejected) whatever the packet holds.
TEST_F(StandardXmp, AnOutsideRatingIsHeldToTheStars)
{
    // Whole numbers are held to the range -1 to 5, however long they are: "-2" gives -1 and the
    // twenty nines give 5. A text that is not a plain whole number gives 0, and that includes
    // "1e30", which is not held to 5.
    const struct {
        const char* text;
        int stars;
    } cases[] = {
        {"3", 3},      {"5", 5},      {"-1", -1},          {"0", 0},     {"6", 5},
        {"-2", -1},    {"2147483647", 5}, {"-2147483648", -1}, {"99999999999999999999", 5},
        {"1e30", 0},   {"-1e30", 0},  {"nan", 0},          {"inf", 0},   {"three", 0},
    };
    for (const auto& c : cases) {
        Meta packet;
        registerXMP(packet);
        packet.SetProperty(kXap, "Rating", c.text);
        OptionList list(true);
        // Overwriting is on, but the list is empty, so the value read afterwards comes from this
        // packet.
        ASSERT_TRUE(list.importExternalMeta(packet, true, false)) << c.text;
        EXPECT_EQ(list.getInt("rating"), c.stars) << c.text;
    }
}

} // namespace
