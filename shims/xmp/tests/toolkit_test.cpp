// Round trips and failures of the toolkit templates over exempi.
#include "XmpToolkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Meta = TXMPMeta<std::string>;
using Iter = TXMPIterator<std::string>;
using Utils = TXMPUtils<std::string>;

namespace {

// Top-level properties use kNs and struct fields mostly use kFieldNs, so a lookup that ignored a
// field's own namespace would miss it.
const char* const kNs = "http://lumivant.test/shim/Top/1.0/";
const char* const kFieldNs = "http://lumivant.test/shim/Field/1.0/";
const char* const kDc = lmvxmp::kNsDublinCore;

// The fixture holds no data of its own: each test builds its own Meta objects, and only the
// namespace registrations are shared between tests.
class XmpToolkit : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. Initialize has to succeed before a namespace
    // is registered, and the literal paths in the tests, such as "settings/lfld:cropon", resolve
    // only because "lfld" is bound to kFieldNs here.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(Meta::Initialize());
        Meta::RegisterNamespace(kNs, "ltop");
        Meta::RegisterNamespace(kFieldNs, "lfld");
    }

    // Serialises without wrapper in compact form and parses the text again.
    static Meta roundTrip(const Meta& meta)
    {
        std::string text;
        meta.SerializeToBuffer(&text, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
        return Meta(text.data(), static_cast<XMP_StringLen>(text.size()));
    }

    // Runs f and returns the number of the XMP_Error it throws (-1 when it throws none).
    template <class F>
    static int errorOf(F f, std::string* message = nullptr)
    {
        // Only XMP_Error is caught; another exception type leaves errorOf and fails the test. When
        // f returns normally, message keeps its old text, and the -1 cannot be mistaken for an
        // expected error number.
        try {
            f();
        } catch (const XMP_Error& e) {
            if (message)
                *message = e.GetErrMsg();
            return e.GetID();
        }
        return -1;
    }
};

TEST_F(XmpToolkit, SimplePropertiesRoundTripWithoutWrapper)
{
    Meta meta;
    // The outer and doubled spaces have to survive, so this value catches a writer or parser that
    // trims or collapses white space.
    meta.SetProperty(kNs, "plain", " a  b ");
    meta.SetProperty(kNs, "unicode", "\xC3\xA4\xE2\x82\xAC");
    meta.SetProperty_Int(kNs, "count", -42);
    meta.SetProperty_Bool(kNs, "flag", true);

    std::string text;
    meta.SerializeToBuffer(&text, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
    EXPECT_EQ(text.find("<?xpacket"), std::string::npos);
    EXPECT_NE(text.find("ltop:plain"), std::string::npos);

    Meta back(text.data(), static_cast<XMP_StringLen>(text.size()));
    std::string value;
    // Starts with bits set, so the mask check below passes only if GetProperty really wrote the
    // options of a simple property.
    XMP_OptionBits bits = 0xFFFF;
    ASSERT_TRUE(back.GetProperty(kNs, "plain", &value, &bits));
    EXPECT_EQ(value, " a  b ");
    EXPECT_EQ(bits & kXMP_PropCompositeMask, 0u);
    ASSERT_TRUE(back.GetProperty(kNs, "unicode", &value, nullptr));
    EXPECT_EQ(value, "\xC3\xA4\xE2\x82\xAC");
    XMP_Int32 number = 0;
    ASSERT_TRUE(back.GetProperty_Int(kNs, "count", &number, nullptr));
    EXPECT_EQ(number, -42);
    bool flag = false;
    ASSERT_TRUE(back.GetProperty_Bool(kNs, "flag", &flag, nullptr));
    EXPECT_TRUE(flag);

    // A file's text may end in a zero byte, or be handed over up to its terminating zero.
    std::string withZero = text + '\0';
    // The length passed here is text.size() + 1, so the parser sees the zero as part of its input
    // and has to tolerate it. The next case passes no length and lets the zero mark the end.
    Meta zeroEnded(withZero.data(), static_cast<XMP_StringLen>(withZero.size()));
    EXPECT_TRUE(zeroEnded.DoesPropertyExist(kNs, "plain"));
    Meta terminated(text.c_str(), kXMP_UseNullTermination);
    EXPECT_TRUE(terminated.DoesPropertyExist(kNs, "plain"));

    std::string wrapped;
    meta.SerializeToBuffer(&wrapped, 0, 0);
    EXPECT_NE(wrapped.find("<?xpacket"), std::string::npos);
}

TEST_F(XmpToolkit, MissingPropertyIsNotAnErrorAndLeavesTheValue)
{
    Meta meta;
    std::string value = "kept";
    // Absence is reported by the return value alone. Callers may therefore preload value with a
    // default and ignore the result.
    EXPECT_FALSE(meta.GetProperty(kNs, "absent", &value, nullptr));
    EXPECT_EQ(value, "kept");
    EXPECT_FALSE(meta.DoesPropertyExist(kNs, "absent"));
    meta.DeleteProperty(kNs, "absent"); // no error
    meta.SetProperty(kNs, "p", "1");
    EXPECT_TRUE(meta.DoesPropertyExist(kNs, "p"));
    meta.DeleteProperty(kNs, "p");
    EXPECT_FALSE(meta.DoesPropertyExist(kNs, "p"));
}

TEST_F(XmpToolkit, CopiesShareOnePacket)
{
    Meta meta;
    // Copying a Meta copies a handle, not the properties: a write through copy shows up in meta.
    // Code that needs an independent packet can't get one by copying.
    Meta copy(meta);
    copy.SetProperty(kNs, "shared", "yes");
    EXPECT_TRUE(meta.DoesPropertyExist(kNs, "shared"));
}

TEST_F(XmpToolkit, StructFieldsAndTheirPaths)
{
    std::string path;
    // The path is built from the registered prefix, not the URI: kFieldNs becomes "lfld", giving
    // "settings/lfld:cropon". No packet is involved, so the struct need not exist.
    Utils::ComposeStructFieldPath(kNs, "settings", kFieldNs, "cropon", &path);
    EXPECT_EQ(path, "settings/lfld:cropon");

    Meta meta;
    // A null value with the struct option creates an empty struct, ready to take fields.
    meta.SetProperty(kNs, "settings", nullptr, kXMP_PropValueIsStruct);
    meta.SetStructField(kNs, "settings", kFieldNs, "cropon", "true");
    // The dot belongs to the field's name; it does not open another path level, and the name must
    // come back unchanged.
    meta.SetStructField(kNs, "settings", kFieldNs, "plug.gain", "7");
    // A field can also be created through a struct that does not exist yet.
    meta.SetStructField(kNs, "other", kFieldNs, "x", "1");

    Meta back = roundTrip(meta);
    XMP_OptionBits bits = 0;
    std::string value;
    ASSERT_TRUE(back.GetProperty(kNs, "settings", &value, &bits));
    EXPECT_TRUE(bits & kXMP_PropValueIsStruct);
    ASSERT_TRUE(back.GetStructField(kNs, "settings", kFieldNs, "plug.gain", &value, nullptr));
    EXPECT_EQ(value, "7");
    // Reads through a path written by hand the field that was set by namespace and name, showing
    // that both ways of addressing reach the same node.
    ASSERT_TRUE(back.GetProperty(kNs, "settings/lfld:cropon", &value, nullptr));
    EXPECT_EQ(value, "true");
    ASSERT_TRUE(back.GetStructField(kNs, "other", kFieldNs, "x", &value, nullptr));

    back.DeleteStructField(kNs, "settings", kFieldNs, "cropon");
    EXPECT_FALSE(back.GetStructField(kNs, "settings", kFieldNs, "cropon", &value, nullptr));
    EXPECT_TRUE(back.GetStructField(kNs, "settings", kFieldNs, "plug.gain", &value, nullptr));
}

TEST_F(XmpToolkit, ArraysAppendCountAndItems)
{
    Meta meta;
    // An array that does not exist counts as 0 and does not throw, so callers need no existence
    // check first.
    EXPECT_EQ(meta.CountArrayItems(kDc, "subject"), 0);
    // The first append creates the array in the form given by the options; the second finds it and
    // adds to it.
    meta.AppendArrayItem(kDc, "subject", kXMP_PropArrayIsUnordered, "a");
    meta.AppendArrayItem(kDc, "subject", kXMP_PropArrayIsUnordered, "b");
    meta.AppendArrayItem(kNs, "seq", kXMP_PropArrayIsOrdered, "first");
    meta.AppendArrayItem(kNs, "seq", kXMP_PropArrayIsOrdered, "second");
    meta.AppendArrayItem(kNs, "seq", kXMP_PropArrayIsOrdered, "third");
    meta.AppendArrayItem(kNs, "records", kXMP_PropArrayIsOrdered, nullptr, kXMP_PropValueIsStruct);
    meta.SetProperty(kNs, "emptySeq", nullptr, kXMP_PropArrayIsOrdered);
    meta.SetProperty(kNs, "alt", "", kXMP_PropArrayIsAltText);

    Meta back = roundTrip(meta);
    EXPECT_EQ(back.CountArrayItems(kDc, "subject"), 2);
    EXPECT_EQ(back.CountArrayItems(kNs, "seq"), 3);
    EXPECT_EQ(back.CountArrayItems(kNs, "records"), 1);
    // Both are counted in meta itself, before any serialising: an array that exists but is empty
    // gives 0, just as an absent one does.
    EXPECT_EQ(meta.CountArrayItems(kNs, "emptySeq"), 0);
    EXPECT_EQ(meta.CountArrayItems(kNs, "alt"), 0);

    XMP_OptionBits bits = 0;
    std::string value;
    ASSERT_TRUE(back.GetProperty(kNs, "seq", &value, &bits));
    EXPECT_TRUE(bits & kXMP_PropArrayIsOrdered);
    ASSERT_TRUE(back.GetProperty(kDc, "subject", &value, &bits));
    // An unordered array is recognised by the array bit being set while the ordered bit is clear,
    // so a reader has to test both.
    EXPECT_TRUE(bits & kXMP_PropValueIsArray);
    EXPECT_FALSE(bits & kXMP_PropArrayIsOrdered);

    std::vector<std::string> items;
    // Indexes start at 1 and the loop needs no count: items 1 to 3 are read, then index 4 returns
    // false and ends it.
    for (XMP_Index i = 1; back.GetArrayItem(kNs, "seq", i, &value, nullptr); ++i)
        items.push_back(value);
    EXPECT_EQ(items, (std::vector<std::string>{"first", "second", "third"}));
    ASSERT_TRUE(back.GetArrayItem(kNs, "seq", kXMP_ArrayLastItem, &value, nullptr));
    EXPECT_EQ(value, "third");

    std::string path;
    Utils::ComposeArrayItemPath(kNs, "records", 1, &path);
    EXPECT_EQ(path, "records[1]");
    // A composed item path can stand where a struct name is expected. With "records[1]" and the
    // field "name" the full path is "records[1]/lfld:name", which is read back next.
    back.SetStructField(kNs, path.c_str(), kFieldNs, "name", "r1");
    ASSERT_TRUE(back.GetProperty(kNs, "records[1]/lfld:name", &value, nullptr));
    EXPECT_EQ(value, "r1");
}

TEST_F(XmpToolkit, ArrayPathsAndIndexErrors)
{
    std::string path;
    Utils::ComposeArrayItemPath(kNs, "a", kXMP_ArrayLastItem, &path);
    EXPECT_EQ(path, "a[last()]");
    Utils::ComposeArrayItemPath(kNs, "a", 12, &path);
    EXPECT_EQ(path, "a[12]");
    // Index 0 is refused because items count from 1. The error is BadParam here, whereas
    // GetArrayItem below answers the same index with BadIndex.
    EXPECT_EQ(errorOf([&] { Utils::ComposeArrayItemPath(kNs, "a", 0, &path); }), kXMPErr_BadParam);
    EXPECT_EQ(errorOf([&] { Utils::ComposeArrayItemPath(kNs, "", 1, &path); }), kXMPErr_BadXPath);

    Meta meta;
    meta.SetProperty(kNs, "simple", "1");
    std::string message;
    EXPECT_EQ(errorOf([&] { meta.CountArrayItems(kNs, "simple"); }, &message), kXMPErr_BadXPath);
    EXPECT_EQ(message, "The named property is not an array");
    EXPECT_EQ(errorOf([&] { meta.AppendArrayItem(kNs, "simple", kXMP_PropValueIsArray, "x"); }), kXMPErr_BadXPath);
    std::string value;
    // The property is not an array either, yet the error is BadIndex: the bad index is reported
    // ahead of the wrong kind of property.
    EXPECT_EQ(errorOf([&] { meta.GetArrayItem(kNs, "simple", 0, &value, nullptr); }), kXMPErr_BadIndex);
}

TEST_F(XmpToolkit, LocalizedTextKeepsSpecificAndDefaultItems)
{
    Meta meta;
    // The generic language is null here and empty in the next call; both forms are accepted when
    // only a specific language is given.
    meta.SetLocalizedText(kDc, "title", nullptr, "de-CH", "Titel");
    meta.SetLocalizedText(kDc, "rights", "", "x-default", "All");

    Meta back = roundTrip(meta);
    std::string lang, value;
    ASSERT_TRUE(back.GetLocalizedText(kDc, "title", "", "de-CH", &lang, &value, nullptr));
    EXPECT_EQ(lang, "de-CH");
    EXPECT_EQ(value, "Titel");
    // The first item of a new alternative also becomes its default item.
    ASSERT_TRUE(back.GetLocalizedText(kDc, "title", "", "x-default", &lang, &value, nullptr));
    EXPECT_EQ(lang, "x-default");
    EXPECT_EQ(value, "Titel");
    ASSERT_TRUE(back.GetLocalizedText(kDc, "rights", "", "x-default", &lang, &value, nullptr));
    EXPECT_EQ(value, "All");
    // A missing alternative returns false, while a property of another kind, as tested below,
    // throws BadXPath.
    EXPECT_FALSE(back.GetLocalizedText(kDc, "description", "", "x-default", &lang, &value, nullptr));

    back.SetProperty(kNs, "simple", "1");
    EXPECT_EQ(errorOf([&] { back.GetLocalizedText(kNs, "simple", "", "x-default", &lang, &value, nullptr); }),
              kXMPErr_BadXPath);
}

TEST_F(XmpToolkit, IteratorOverDirectChildrenGivesLeafNames)
{
    Meta meta;
    meta.SetStructField(kNs, "options", kFieldNs, "b", "2");
    meta.SetStructField(kNs, "options", kFieldNs, "a", "1");
    meta.SetStructField(kNs, "options", kNs, "other", "3");
    meta.SetProperty(kNs, "outside", "4");

    Meta back = roundTrip(meta);
    // Limits the walk to the fields directly under "options", so neither the struct itself nor
    // "outside" appears. Names arrive without the parent path: "lfld:b", not "options/lfld:b".
    Iter it(back, kNs, "options", kXMP_IterJustChildren | kXMP_IterJustLeafName);
    std::vector<std::pair<std::string, std::string>> seen;
    std::string ns, name, value;
    while (it.Next(&ns, &name, &value))
        seen.emplace_back(name, value);
    // The fields come in the order they were set, b before a, also after a round trip; nothing
    // sorts them.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                        {"lfld:b", "2"}, {"lfld:a", "1"}, {"ltop:other", "3"}}));
    EXPECT_FALSE(it.Next(&ns, &name, &value)); // stays at the end

    // A missing root gives an iterator that is at its end from the start, not an exception.
    Iter none(back, kNs, "missing", kXMP_IterJustChildren | kXMP_IterJustLeafName);
    EXPECT_FALSE(none.Next(&ns, &name, &value));
}

TEST_F(XmpToolkit, MalformedPacketsRaiseErrorsAndKeepThePacket)
{
    // Three kinds of damage: text cut off inside a tag, a closing tag that doesn't match, and a
    // zero byte within a tag. The last needs its explicit length of 12 (10 characters, the zero
    // and '>'), or the string would stop at the zero.
    const std::vector<std::string> broken = {
        "<x:xmpmeta xmlns:x='urn:lmv:test:meta'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description",
        "<x:xmpmeta xmlns:x='urn:lmv:test:meta'></y:other>",
        std::string("<x:xmpmeta\0>", 12),
    };
    for (const std::string& text : broken) {
        SCOPED_TRACE(text);
        std::string message;
        int id = errorOf([&] { Meta meta(text.data(), static_cast<XMP_StringLen>(text.size())); }, &message);
        // Any positive number will do for all three packets, as -1 would mean that nothing was
        // thrown; the exact number is checked only for the first packet, after the loop.
        EXPECT_GT(id, 0);
        EXPECT_FALSE(message.empty());

        Meta kept;
        kept.SetProperty(kNs, "p", "v");
        // Parsing into a packet that already has content must not clear it on failure, so the
        // property set before has to be there afterwards.
        EXPECT_GT(errorOf([&] { kept.ParseFromBuffer(text.data(), static_cast<XMP_StringLen>(text.size())); }), 0);
        EXPECT_TRUE(kept.DoesPropertyExist(kNs, "p"));
    }
    std::string message;
    EXPECT_EQ(errorOf([&] { Meta meta(broken[0].data(), static_cast<XMP_StringLen>(broken[0].size())); }, &message),
              kXMPErr_BadXML);
    EXPECT_EQ(message, "XML parsing failure");
}

TEST_F(XmpToolkit, BadNamesAndNamespacesRaiseNumberedErrors)
{
    Meta meta;
    std::string value, message;
    EXPECT_EQ(errorOf([&] { meta.GetProperty("http://unregistered.test/", "p", &value, nullptr); }, &message),
              kXMPErr_BadSchema);
    EXPECT_EQ(message, "Bad or unregistered schema namespace");
    EXPECT_EQ(errorOf([&] { meta.SetProperty("", "p", "v"); }), kXMPErr_BadSchema);
    // An unknown prefix inside a path counts as a bad path, whereas an unknown namespace URI
    // passed as an argument is a bad schema.
    EXPECT_EQ(errorOf([&] { meta.SetProperty(kNs, "a/zz:b", "v"); }), kXMPErr_BadXPath);
    EXPECT_EQ(errorOf([&] { meta.SetProperty(kNs, nullptr, "v"); }), kXMPErr_BadParam);
    EXPECT_EQ(errorOf([&] { meta.SetStructField(kNs, "s", "http://unregistered.test/", "f", "v"); }),
              kXMPErr_BadSchema);
    meta.SetProperty(kNs, "simple", "1");
    EXPECT_EQ(errorOf([&] { meta.SetStructField(kNs, "simple", kFieldNs, "f", "v"); }), kXMPErr_BadXPath);
    // A failed call leaves no error behind for the next one.
    EXPECT_FALSE(meta.GetProperty(kNs, "absent", &value, nullptr));
}

TEST_F(XmpToolkit, NamespaceRegistration)
{
    std::string prefix;
    // Registrations are shared by the whole process, so this test uses URIs of its own. The prefix
    // comes back with its colon.
    EXPECT_TRUE(Meta::RegisterNamespace("http://lumivant.test/shim/New/1.0/", "lnew", &prefix));
    EXPECT_EQ(prefix, "lnew:");
    // Registering again is no change.
    EXPECT_TRUE(Meta::RegisterNamespace("http://lumivant.test/shim/New/1.0/", "lnew", &prefix));
    EXPECT_EQ(prefix, "lnew:");
    // A known URI keeps its prefix; a taken prefix is not given to another URI.
    EXPECT_FALSE(Meta::RegisterNamespace("http://lumivant.test/shim/New/1.0/", "other", &prefix));
    EXPECT_EQ(prefix, "lnew:");
    EXPECT_FALSE(Meta::RegisterNamespace("http://lumivant.test/shim/Clash/1.0/", "lnew", &prefix));
    // The variable still held "lnew:" from the call before, so this also proves that the clash
    // wrote a different prefix.
    EXPECT_NE(prefix, "lnew:");

    ASSERT_TRUE(Meta::GetNamespacePrefix(kDc, &prefix));
    EXPECT_EQ(prefix, "dc:");
    std::string untouched = "x";
    EXPECT_FALSE(Meta::GetNamespacePrefix("http://unregistered.test/", &untouched));
    EXPECT_EQ(untouched, "x");
}

TEST_F(XmpToolkit, IntegerConversionAndVersion)
{
    std::string text;
    Utils::ConvertFromInt(65535, "%d", &text);
    EXPECT_EQ(text, "65535");
    Utils::ConvertFromInt(-3, "%d", &text);
    EXPECT_EQ(text, "-3");
    // Only a format that fits one integer is accepted: "%s" would treat the number as a pointer,
    // and "%d%d" would read a second argument that isn't there.
    EXPECT_EQ(errorOf([&] { Utils::ConvertFromInt(1, "%s", &text); }), kXMPErr_BadParam);
    EXPECT_EQ(errorOf([&] { Utils::ConvertFromInt(1, "%d%d", &text); }), kXMPErr_BadParam);

    XMP_VersionInfo info{};
    Meta::GetVersionInfo(&info);
    EXPECT_GE(info.major, 2);
    // Has to stop the test on null, since building a std::string from a null pointer is undefined.
    ASSERT_NE(info.message, nullptr);
    EXPECT_NE(std::string(info.message).find("exempi"), std::string::npos);
}

// Outside the fixture: a registration that throws in a suite's set-up only skips its tests.
TEST(XmpNamespaces, AnyNamedUriRegistersAndAnEmptyUriOrPrefixIsRefused)
{
    // The fixture's set-up does not run for this test, so it initialises the toolkit itself; the
    // call must also succeed when the other suite has already made it.
    ASSERT_TRUE(Meta::Initialize());
    const char* const uri = "http://lumivant.test/shim/Plain/1.0/";
    std::string prefix;
    // An exception ends the test here, because the rest depends on this namespace; a false result
    // is only recorded.
    ASSERT_NO_THROW(EXPECT_TRUE(Meta::RegisterNamespace(uri, "lpl", &prefix)));
    EXPECT_EQ(prefix, "lpl:");
    Meta meta;
    meta.SetProperty(uri, "p", "v");
    std::string value;
    EXPECT_TRUE(meta.GetProperty(uri, "p", &value, nullptr));
    EXPECT_EQ(value, "v");

    struct Case { const char* uri; const char* prefix; int error; };
    const Case refused[] = {
        {"", "lempty", kXMPErr_BadSchema},
        {"http://lumivant.test/shim/NoPrefix/1.0/", "", kXMPErr_BadSchema},
    };
    // The try block is written out because errorOf is a protected member of the fixture and can't
    // be reached from a plain TEST.
    for (const Case& c : refused) {
        int error = -1;
        try {
            Meta::RegisterNamespace(c.uri, c.prefix, &prefix);
        } catch (const XMP_Error& e) {
            error = e.GetID();
        }
        EXPECT_EQ(error, c.error) << "'" << c.uri << "' as '" << c.prefix << "'";
    }
    std::string none;
    // A refused registration must leave nothing behind: the URI stays unknown afterwards.
    EXPECT_FALSE(Meta::GetNamespacePrefix("http://lumivant.test/shim/NoPrefix/1.0/", &none));
}

} // namespace
