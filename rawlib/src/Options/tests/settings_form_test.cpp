// Option lists in settings packets (export, import with the legacy and crop rules, preserved
// fields of missing plug-ins) and from catalogue settings rows.
#include "OptionTestSupport.h"

#include "Catalogue/NewSettingsItem.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using Meta = TXMPMeta<XQString>;

// importXMP is given this path and exportXMP is given kPrefix, which is the same path plus a
// slash, so a field name can be appended to it directly. XMP array indexes start at 1, so
// layers[1] is the first item, the one packetWith appends.
const char* const kLayerPath = "layers[1]/blay:options";
const char* const kPrefix = "layers[1]/blay:options/";

class SettingsForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        processingTable();
        registerXMP(meta);
        // These two lists are static members, so they outlive a test. Without the clearing, fields
        // kept by one test would turn up in the exports of the next.
        BaseOptionList::s_ListBackupName.clear();
        BaseOptionList::s_ListBackupVal.clear();
    }

    // A packet with one layer whose options struct holds the given fields.
    static Meta packetWith(const QList<QPair<QString, QString>>& fields)
    {
        Meta m;
        registerXMP(m);
        // The null value with the struct flag makes an empty struct. Even packetWith({}) therefore
        // has the options struct in place, unlike a default-built Meta, which has no layers at
        // all.
        m.AppendArrayItem(kXmpNsDorrinLayers, "layers", kXMP_PropArrayIsOrdered, nullptr, kXMP_PropValueIsStruct);
        m.SetProperty(kXmpNsDorrinLayers, kLayerPath, nullptr, kXMP_PropValueIsStruct);
        for (const auto& f : fields) {
            // A field name brings its own namespace prefix: "bopt:note" becomes
            // "layers[1]/blay:options/bopt:note". The bytes are held in a local because
            // constData() points into them during the SetProperty call.
            QByteArray path = (QString(kPrefix) + f.first).toUtf8();
            m.SetProperty(kXmpNsDorrinLayers, path.constData(), XQString(f.second), 0);
        }
        return m;
    }

    // Sends a packet through its text form, so that a round-trip test also covers the escaping of
    // quotes, tags and letters outside ASCII, not just the toolkit's tree in memory.
    static Meta reparse(const Meta& m)
    {
        XQString text;
        m.SerializeToBuffer(&text, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
        // The length passed on must be that of the UTF-8 bytes, not of the QString: "ü" is one
        // character there but two bytes here.
        QByteArray bytes = text.value().toUtf8();
        return Meta(bytes.constData(), XMP_StringLen(bytes.size()));
    }

    // The defaults describe a current packet (version 70) that replaces the list's content and
    // keeps no unknown fields. Tests of the legacy, merge or preserve rules pass their own values.
    bool import(OptionList& list, const Meta& m, int version = 70, bool merge = false, bool preserve = false)
    {
        // This gives importXMP an object that is not const. The toolkit's copy constructor shares
        // the underlying packet and counts references, so it is no deep copy: a change made
        // through copy would show in m too.
        Meta copy(m);
        return list.importXMP(copy, kLayerPath, kXmpNsDorrinLayers, version, merge, preserve);
    }

    // Returns "<absent>" for a field that does not exist, so that it can be told from a field
    // holding an empty text, which comes back as "".
    QString field(const Meta& m, const char* name)
    {
        XQString value;
        QByteArray path = (QString(kPrefix) + name).toUtf8();
        return m.GetProperty(kXmpNsDorrinLayers, path.constData(), &value, nullptr) ? value.value() : "<absent>";
    }

    Meta meta;
};

// Passing true to OptionList gives an empty list, so the packet should hold just the options set
// here. One value of each type goes out, through the text and into a second list.
TEST_F(SettingsForm, EveryOptionTypeRoundTripsThroughAPacket)
{
    OptionList out(true);
    out.setInt("colormode", 0, -3);
    // Neither 0.1 nor 1/3 has an exact binary form, and the checks below compare with EXPECT_EQ.
    // They pass only if the export writes enough digits to read back the very same double.
    out.setDouble("exposureval", 0, 0.1);
    out.setDouble("cropdpi", 0, 1.0 / 3.0);
    out.setBool("autoexposure", 0, false);
    out.setBool("cropon", 0, true);
    out.setString("note", 0, "Zürich, \"quoted\" <tag> & more");
    out.setString("city", 0, "");
    // The first two numbers of an array text are its dimensions and the rest its values: "2,3,…"
    // announces 2 × 3, so six values follow, and "1,3,…" below is followed by three.
    out.setVariant("curvepoints", 0, QVariant::fromValue(intArray("2,3,0,128,255,0,64,65535")));
    out.setVariant("gpsfloat", 0, QVariant::fromValue(floatArray("1,3,47.5,8.25,-0.125")));
    out.setInt("rating", 0, 0); // equal to its default: still written

    Meta m = packetWith({});
    ASSERT_TRUE(out.exportXMP(m, kPrefix, kXmpNsDorrinLayers, false));
    EXPECT_EQ(field(m, "bopt:autoexposure"), "false");
    EXPECT_EQ(field(m, "bopt:city"), "");
    EXPECT_EQ(field(m, "bopt:curvepoints"), "2,3,0,128,255,0,64,65535");
    EXPECT_EQ(field(m, "bopt:title"), "<absent>"); // default only: not written

    OptionList in(false); // starts full; the import without merge drops what the packet lacks
    ASSERT_TRUE(import(in, reparse(m)));
    // Equal counts show that nothing was lost and that none of the options the full list started
    // with survived the import.
    EXPECT_EQ(in.count(), out.count());
    EXPECT_EQ(in.getInt("colormode"), -3);
    EXPECT_EQ(in.getDouble("exposureval"), 0.1);
    EXPECT_EQ(in.getDouble("cropdpi"), 1.0 / 3.0);
    EXPECT_FALSE(in.getBool("autoexposure"));
    EXPECT_TRUE(in.getBool("cropon"));
    EXPECT_EQ(QString(in.getString("note")), "Zürich, \"quoted\" <tag> & more");
    // An empty text is a held value of its own. contains() is asked because an empty result from
    // getString would not prove that the option is in the list.
    EXPECT_TRUE(in.contains("city", 0));
    EXPECT_EQ(in.getVariant("curvepoints").value<int2Array>().toString(), "2,3,0,128,255,0,64,65535");
    EXPECT_EQ(in.getVariant("gpsfloat").value<float2Array>().toString(), "1,3,47.5,8.25,-0.125");
    EXPECT_FALSE(in.contains("title", 0));
}

// The packet starts with an array under bopt:note and a struct under bopt:colormode. The toolkit
// refuses to put a plain value into such a node, so the old field has to go before the new one can
// be written.
TEST_F(SettingsForm, ExportReplacesFieldsOfAnyFormAndSkipsClearedOptions)
{
    Meta m = packetWith({});
    QByteArray arrayPath = (QString(kPrefix) + "bopt:note").toUtf8();
    m.AppendArrayItem(kXmpNsDorrinLayers, arrayPath.constData(), kXMP_PropArrayIsOrdered, "old");
    QByteArray structPath = (QString(kPrefix) + "bopt:colormode").toUtf8();
    m.SetProperty(kXmpNsDorrinLayers, structPath.constData(), nullptr, kXMP_PropValueIsStruct);
    OptionList list(true);
    list.setString("note", 0, "new");
    list.setInt("colormode", 0, 4);
    list.setInt("rating", 0, 2);
    // A value that was set and then cleared counts as not held, so the export leaves out rating
    // altogether instead of writing 2 or a default.
    list.clear("rating", 0);
    list.exportXMP(m, kPrefix, kXmpNsDorrinLayers, false);
    EXPECT_EQ(field(m, "bopt:note"), "new");
    EXPECT_EQ(field(m, "bopt:colormode"), "4");
    EXPECT_EQ(field(m, "bopt:rating"), "<absent>");
}

TEST_F(SettingsForm, ImportMergeKeepsOrDropsWhatThePacketLacks)
{
    Meta m = packetWith({{"bopt:colormode", "5"}});
    OptionList merged(true), replaced(true);
    merged.setString("note", 0, "mine");
    replaced.setString("note", 0, "mine");
    import(merged, m, 70, true);
    import(replaced, m, 70, false);
    EXPECT_EQ(merged.getInt("colormode"), 5);
    EXPECT_EQ(QString(merged.getString("note")), "mine");
    EXPECT_EQ(replaced.getInt("colormode"), 5);
    EXPECT_FALSE(replaced.contains("note", 0));
    // contains() says whether the list holds a value, while getString falls back to the option's
    // default, here "factory". Reading the value alone would therefore not show that "mine" was
    // dropped.
    EXPECT_EQ(QString(replaced.getString("note")), "factory");
}

// A bool is true for "true" in either case shown and for "1"; other texts, "2" and "yes" among
// them, give false. The text decides the value, not whether the option is stored.
TEST_F(SettingsForm, ImportParsesValuesByType)
{
    struct Case {
        const char* text;
        bool value;
    };
    for (const Case& c : {Case{"true", true}, Case{"TRUE", true}, Case{"1", true}, Case{"2", false},
                          Case{"", false}, Case{"yes", false}}) {
        OptionList list(true);
        import(list, packetWith({{"bopt:autoexposure", c.text}}));
        EXPECT_EQ(list.getBool("autoexposure"), c.value) << c.text;
        // Even an empty or unknown text leaves the option held, as false.
        EXPECT_TRUE(list.contains("autoexposure", 0));
    }
    OptionList list(true);
    MessageCatcher catcher;
    import(list, packetWith({{"bopt:colormode", "seven"},
                             {"dor:exposureval", "1.5"},  // another prefix: read by its name
                             {"bopt:curvepoints", ""},    // an array text that does not parse
                             {"bopt:nosuchoption", "1"}}));
    EXPECT_EQ(list.getInt("colormode"), 1) << "no number: the option's default";
    EXPECT_TRUE(list.contains("colormode", 0));
    EXPECT_EQ(list.getDouble("exposureval"), 1.5);
    // An array text that fails to parse stores nothing and logs a message, whereas the unreadable
    // number above is stored as the default.
    EXPECT_FALSE(list.contains("curvepoints", 0));
    EXPECT_TRUE(catcher.saw("int2Array::setString failed"));
}

// Every int and double option × what a damaged packet may hold: a number is held to its type's
// range, a text that is no number, NaN or an infinity gives the option's default. (A crop value
// the crop rule refuses clears the crop options instead.)
TEST_F(SettingsForm, EveryNumberOfAPacketIsHeldOrGivesTheDefault)
{
    // NaN marks the rows where the default is expected. A plain number such as 0 or -1 could not
    // serve, since both are real results in the table. NaN does not equal itself, so it is looked
    // for with isnan.
    const double none = std::nan("");
    // Ints are rounded and then held to the int range: "2.5" gives 3 and "2147483648" gives
    // INT_MAX. An infinity is held to the range for an int but gives the default for a double.
    // "1e999" overflows a double and counts as no number for both types.
    const struct {
        const char* text;
        double asInt, asDouble;  // NaN: the default
    } texts[] = {{"-1", -1, -1},
                 {"0", 0, 0},
                 {" 12 ", 12, 12},
                 {"2.5", 3, 2.5},
                 {"1e30", INT_MAX, 1e30},
                 {"-1e30", INT_MIN, -1e30},
                 {"2147483648", INT_MAX, 2147483648.0},
                 {"1e999", none, none},
                 {"nan", none, none},
                 {"inf", INT_MAX, none},
                 {"-inf", INT_MIN, none},
                 {"many", none, none},
                 {"", none, none}};
    const OptionTable* table = processingTable();
    int checked = 0;
    for (int i = 0; i < table->count(); ++i) {
        const OptionDefinition* d = table->definition(i);
        // A table slot may have no definition, so the null test has to come before the type is
        // read.
        if (!d || (d->type != OptionTable::IntType && d->type != OptionTable::DoubleType))
            continue;
        ++checked;
        for (const auto& t : texts) {
            SCOPED_TRACE(QStringLiteral("%1 \"%2\"").arg(d->name, QLatin1String(t.text)).toStdString());
            OptionList list(true);
            import(list, packetWith({{QStringLiteral("bopt:") + d->name, QLatin1String(t.text)}}));
            // A crop option may rightly be missing: "-1" for cropwidth, say, is refused and
            // cleared. For an option of another group, a missing value is a failure.
            if (!list.contains(d->name, 0)) {
                EXPECT_EQ(d->group, QStringLiteral("Crop")) << "only the crop rule drops a value";
                continue;
            }
            if (d->type == OptionTable::IntType) {
                // An int fits exactly into a double, so the wanted value can be kept as a double
                // for both kinds of row and compared without loss.
                const double want = std::isnan(t.asInt) ? d->defaultInt : t.asInt;
                EXPECT_EQ(list.getInt(d->name), want);
            } else {
                const double want = std::isnan(t.asDouble) ? d->defaultDouble : t.asDouble;
                const double got = list.getDouble(d->name);
                // This is asked apart from the comparison below, which would still pass if a
                // default were itself infinite.
                EXPECT_TRUE(std::isfinite(got));
                EXPECT_EQ(got, want);
            }
        }
    }
    // Guards against a table without number options, with which the loop would check nothing and
    // the test would still pass.
    EXPECT_GT(checked, 0);
}

TEST_F(SettingsForm, BadCropValuesClearEveryCropOption)
{
    struct Case {
        const char* name;
        const char* value;
        bool bad;
    };
    const Case cases[] = {
        {"cropwidth", "0", true},       {"cropwidth", "-1", true},        {"cropheight", "0.5", false},
        {"cropleft", "-1", false},      {"cropleft", "-0.5", true},       {"croptop", "0", false},
        {"cropdpi", "50000000", false}, {"cropdpi", "50000001", true},    {"cropdpi", "-1", false},
        {"croppercent", "1", false},    {"croppercent", "1.01", true},    {"croppercent", "-0.1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        OptionList list(true);
        // Built anew for each case, so that a message logged by an earlier bad value cannot
        // satisfy the check of a later one.
        MessageCatcher catcher;
        import(list, packetWith({{"bopt:cropon", "true"},
                                 {"bopt:cropstyle", "2"},
                                 {"bopt:cropstickydpi", "240"},
                                 {QString("bopt:") + c.name, c.value}}));
        EXPECT_EQ(catcher.saw("bad crop values in xmp. clearing crop values"), c.bad);
        // One bad value takes the valid ones down with it: cropleft=-0.5 also removes cropon and
        // cropstyle, although "true" and "2" are fine by themselves.
        EXPECT_EQ(list.contains("cropon", 0), !c.bad);
        EXPECT_EQ(list.contains("cropstyle", 0), !c.bad);
        EXPECT_EQ(list.contains(c.name, 0), !c.bad);
        EXPECT_TRUE(list.contains("cropstickydpi", 0)); // not among the ten
    }
}

// Language options gain "x-default|" when no tag is recognised. "en-US|" is recognised but "en|"
// is not, so that text gets a second tag in front. An empty text stays empty. Keywords are split
// at commas, each level is trimmed and empty entries go: " a ;  b ,, c; d ," becomes "a;b,c;d".
TEST_F(SettingsForm, LanguageTagsKeywordsAndEmptyDates)
{
    struct Case {
        const char* name;
        const char* value;
        const char* stored;
    };
    const Case cases[] = {
        {"title", "Plain", "x-default|Plain"},
        {"title", "en-US|Hello", "en-US|Hello"},
        {"rights", "x-default|All", "x-default|All"},
        {"description", "en|Short tag", "x-default|en|Short tag"},
        {"UsageTerms", "", ""},
        {"keywordlist", " a ;  b ,, c; d ,", "a;b,c;d"},
        {"city", "Plain", "Plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionList list(true);
        import(list, packetWith({{QString("bopt:") + c.name, c.value}}));
        EXPECT_EQ(QString(list.getString(c.name)), c.stored);
    }
    // A blank date in a packet counts as no date: it neither replaces the one held nor stores an
    // empty one. Merge is on, so the earlier date is not dropped for a different reason.
    OptionList list(true);
    list.setString("DigitizedDateTime", 0, "2020-01-01 10:00:00");
    import(list, packetWith({{"bopt:DigitizedDateTime", "   "}, {"bopt:Date", ""}}), 70, true);
    EXPECT_EQ(QString(list.getString("DigitizedDateTime")), "2020-01-01 10:00:00");
    EXPECT_FALSE(list.contains("Date", 0));
}

// The limit lies between versions 65 and 66. Up to 65, Date and Time are joined with a space and
// title gets no language tag; from 66 on, Date is taken as it stands.
TEST_F(SettingsForm, LegacyPacketsJoinDateAndTime)
{
    OptionList old(true);
    import(old, packetWith({{"bopt:Date", "2009-05-01"}, {"bopt:Time", "10:11:12"}, {"bopt:title", "Plain"}}), 65);
    EXPECT_EQ(QString(old.getString("Date")), "2009-05-01 10:11:12");
    EXPECT_EQ(QString(old.getString("title")), "Plain"); // stored as read

    OptionList dateOnly(true);
    import(dateOnly, packetWith({{"bopt:Date", "2009-05-01"}}), 65);
    // In an old packet a date without its time is not stored at all, not even as the bare day.
    EXPECT_FALSE(dateOnly.contains("Date", 0));

    OptionList current(true);
    import(current, packetWith({{"bopt:Date", "2009-05-01"}, {"bopt:Time", "10:11:12"}}), 66);
    EXPECT_EQ(QString(current.getString("Date")), "2009-05-01");
}

// An option whose group no loaded plug-in has cannot enter the list, so with preserve on its name
// and text go into two static lists. They run in parallel: the same index gives a name and its
// value.
TEST_F(SettingsForm, FieldsOfMissingPluginsArePreservedForTheNextExport)
{
    Meta m = packetWith({{"bopt:NoiseTool.strength", "7"}, {"bopt:colormode", "2"}});
    OptionList list(true);
    import(list, m, 70, false, true);
    EXPECT_EQ(BaseOptionList::s_ListBackupName, QStringList({"bopt:NoiseTool.strength"}));
    EXPECT_EQ(BaseOptionList::s_ListBackupVal, QStringList({"7"}));
    // Only colormode became an option; the kept field is not counted.
    EXPECT_EQ(list.count(), 1);

    Meta target = packetWith({});
    list.exportXMP(target, kPrefix, kXmpNsDorrinLayers, true);
    EXPECT_EQ(field(target, "bopt:NoiseTool.strength"), "7");
    EXPECT_EQ(field(target, "bopt:colormode"), "2");

    Meta without = packetWith({});
    list.exportXMP(without, kPrefix, kXmpNsDorrinLayers, false);
    EXPECT_EQ(field(without, "bopt:NoiseTool.strength"), "<absent>");
    // Exporting does not use up the kept fields, so several exports in a row can write them.
    EXPECT_EQ(BaseOptionList::s_ListBackupName.size(), 1);

    // Without preserve an import neither empties nor fills the lists.
    import(list, packetWith({{"bopt:Other.x", "1"}}), 70, false, false);
    EXPECT_EQ(BaseOptionList::s_ListBackupName, QStringList({"bopt:NoiseTool.strength"}));

    // The kept fields belong to the class and not to one list, so a list that imported nothing
    // writes them as well.
    OptionList empty(true);
    Meta onlyKept = packetWith({});
    empty.exportXMP(onlyKept, kPrefix, kXmpNsDorrinLayers, true);
    EXPECT_EQ(field(onlyKept, "bopt:NoiseTool.strength"), "7");
}

// An error may come from parsing in the constructor or from the import. In both cases the value
// held before, 9, must still be there.
TEST_F(SettingsForm, MalformedPacketsRaiseXmpErrorsAndChangeNothing)
{
    OptionList list(true);
    list.setInt("colormode", 0, 9);
    // The last text contains a zero byte, so its length of 4 is given explicitly; without it
    // QByteArray would stop at that byte.
    const QByteArray broken[] = {
        "<x:xmpmeta xmlns:x='urn:lmv:test:meta'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>",
        "not a packet <<<",
        QByteArray("\xff\xfe\x00<", 4),
    };
    int raisedCount = 0;
    for (const QByteArray& text : broken) {
        bool raised = false;
        try {
            Meta m(text.constData(), XMP_StringLen(text.size()));
            list.importXMP(m, kLayerPath, kXmpNsDorrinLayers, 70, false, false);
        } catch (const XMP_Error& e) {
            raised = true;
            EXPECT_GT(e.GetID(), 0);
        }
        if (raised) {
            ++raisedCount;
            EXPECT_EQ(list.getInt("colormode"), 9);
        }
    }
    // Without this count, a text that parsed quietly would skip the check of the held value above
    // and the test would still pass.
    EXPECT_EQ(raisedCount, 3);
    // A packet without the struct imports nothing and raises nothing.
    Meta empty;
    list.importXMP(empty, kLayerPath, kXmpNsDorrinLayers, 70, true, false);
    EXPECT_EQ(list.getInt("colormode"), 9);
}

TEST_F(SettingsForm, DamagedCopiesOfAPacketNeverCrashTheImport)
{
    // The three values need different rules on import, namely a language tag, an array and a crop
    // range, so damage can strike each of these readers.
    OptionList source(true);
    source.setString("title", 0, "en-US|Hello");
    source.setVariant("curvepoints", 0, QVariant::fromValue(intArray("2,2,1,2,3,4")));
    source.setDouble("cropwidth", 0, 0.5);
    Meta m = packetWith({});
    source.exportXMP(m, kPrefix, kXmpNsDorrinLayers, false);
    XQString text;
    m.SerializeToBuffer(&text, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
    const QByteArray original = text.value().toUtf8();

    // Truncations and byte changes at fixed, spread positions.
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed. Unsigned arithmetic wraps modulo 2^32, so
    // a run repeats the same damage and a failure can be reproduced.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    int errors = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = original;
        // Every third round cuts the packet to a shorter length, possibly to nothing. The others
        // change one to four bytes: round 5 changes 1 + 5 % 4 = 2. The new byte is taken from bit
        // 16 upwards, because the low bits of such a generator repeat quickly.
        if (round % 3 == 0)
            damaged.truncate(int(next() % uint32_t(damaged.size())));
        else
            for (int k = 0; k < 1 + round % 4; ++k)
                damaged[int(next() % uint32_t(damaged.size()))] = char(next() >> 16);
        // Either a clean import or an XMP_Error is accepted; an exception of another type would
        // fail the test. The imported values are not checked, since a changed byte may just give a
        // different valid value.
        try {
            Meta parsed(damaged.constData(), XMP_StringLen(damaged.size()));
            OptionList list(true);
            list.importXMP(parsed, kLayerPath, kXmpNsDorrinLayers, 70, false, false);
        } catch (const XMP_Error& e) {
            EXPECT_GT(e.GetID(), 0);
            ++errors;
        }
    }
    // At least one round has to break the packet, otherwise the damage would have tested nothing.
    EXPECT_GT(errors, 0);
}

// The last argument of fromSettingsItems picks the column: true applies the new values, false the
// old ones, as for an undo. Rows with the same name are joined with commas, so "a" and "b" give
// "a,b".
TEST_F(SettingsForm, SettingsRowsAndOptionTexts)
{
    QList<NewSettingsItem> rows;
    auto row = [&](const char* name, const char* value, const char* old) {
        NewSettingsItem item;
        item.name = name;
        item.value = value;
        item.oldValue = old;
        rows << item;
    };
    row("Category", "a", "x");
    row("Category", "b", "");
    row("-Category", "c", "");
    row("colormode", "3", "1");
    row("nosuch", "1", "1");
    row("Tool.gain", "1", "1");
    row("optionchanged", "1", "0"); // the first option of the table
    OptionList list(true);
    // The call returns true even though some rows name no known option. "-Category", "nosuch" and
    // "Tool.gain" leave nothing behind, which is why seven rows end as three options.
    ASSERT_TRUE(list.fromSettingsItems(rows, false, true));
    EXPECT_EQ(QString(list.getString("Category")), "a,b");
    EXPECT_EQ(list.getInt("colormode"), 3);
    EXPECT_TRUE(list.getBool("optionchanged"));
    EXPECT_EQ(list.count(), 3);

    OptionList undo(true);
    undo.fromSettingsItems(rows, false, false);
    EXPECT_EQ(QString(undo.getString("Category")), "x,"); // an empty old value still adds its comma
    EXPECT_EQ(undo.getInt("colormode"), 1);

    EXPECT_FALSE(list.setOption("Tool.gain", "1")); // no loaded plug-in has the group
    EXPECT_FALSE(list.setOption("nosuch", "1"));
    // Success here means that the option exists, not that the text was a number.
    EXPECT_TRUE(list.setOption("colormode", "not a number"));
    EXPECT_EQ(list.getInt("colormode"), 1) << "no number: the option's default";
    EXPECT_TRUE(list.setOption("curvepoints", "1,2,5,6"));
    EXPECT_EQ(list.getVariant("curvepoints").value<int2Array>().toString(), "1,2,5,6");
}

} // namespace
