// The XMP and string forms of settings, layers and the common part of regions.
#include "SettingsTestSupport.h"

#include "Options/OptionArrays.h"
#include "Settings/XmpWhole.h"

#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

using Meta = TXMPMeta<XQString>;

// Writes settings to XMP and reads them back, either as they are or after edits to the packet.
// sample() builds the settings; text() goes straight to a string, while packetOf() and serialise()
// do it in two steps so that a test can change or delete properties in between. read() takes
// either text. Paths in the tests count array items from 1, so the order in which layers and
// regions are written decides what an edit hits.
class SettingsXmp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setUpCatalogue();
        Meta m;
        registerXMP(m);
    }

    // Four layers, every option type, plain and clone regions, a disabled layer, a deleted id.
    static Settings* sample()
    {
        // Ids and positions differ on purpose. Layers 0, 1, 5 and INT_MAX sit at positions 0, 2, 3
        // and 1, and are written by ascending id, so layers[2] is layer 1, layers[3] is layer 5
        // and layers[4] is the INT_MAX one. The caller owns the result.
        Settings* s = new Settings(true);
        OptionList* main = s->layers.value(0)->options;
        main->setInt(QStringLiteral("sharpensense"), 0, 9);
        main->setDouble(QStringLiteral("exposureval"), 0, -1.5);
        main->setBool(QStringLiteral("sharpenon"), 0, true);
        main->setString(QStringLiteral("selective_color"), 0, QStringLiteral("red:1;blue:2"));
        int2Array cn;
        bool ok = true;
        cn.setString(QStringLiteral("4 1 3 3 2 2"), ok);
        main->setVariant(QStringLiteral("curves_m_cn"), 0, QVariant::fromValue(cn));
        s->layers.value(0)->name = BString("Main");

        SettingsLayer* a = layer(1, 2);
        a->options->setDouble(QStringLiteral("layerOpacity"), 0, 0.5);
        a->options->setBool(QStringLiteral("invertRegions"), 0, true);
        // Region 9 comes first by position and region 4 second, so an order by id would be
        // noticed.
        TestRegion* circle = region(9, 0, 40);
        circle->setBlendMode(SettingsRegion::Subtractive);
        a->addRegion(circle);
        a->addRegion(region(4, 1, 12));
        s->addLayer(a);

        SettingsLayer* b = layer(5, 3);
        b->setEnabled(false);
        b->options->setInt(QStringLiteral("cont"), 0, -7);
        s->addLayer(b);

        SettingsLayer* heal = layer(INT_MAX, 1);
        heal->name = BString("Heal/Clone/Blemish Layer");
        heal->addRegion(region(1, 0, 3, SettingsRegion::BezierClone));
        s->addLayer(heal);
        s->curLayer = 5;
        return s;
    }

    // A failed write is reported without ending the test, and the caller then gets whatever the
    // string holds.
    static QString text(Settings& s)
    {
        XQString t;
        EXPECT_TRUE(s.writeToString(t));
        return t.value();
    }

    // The path prefix and namespace given here are the ones the tests use to address single
    // properties, so they must change together.
    static Meta packetOf(Settings& s)
    {
        Meta m;
        registerXMP(m);
        s.exportXMP(m, "dor:settings/", kXmpNsDorrinToplevel, false);
        return m;
    }

    static QString serialise(const Meta& m)
    {
        XQString t;
        // Leaves out the packet wrapper and writes the compact form, so the tests read plain XMP
        // text without padding around it.
        m.SerializeToBuffer(&t, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
        return t.value();
    }

    static bool read(Settings& s, const QString& t) { return s.readFromString(XQString(t)); }
};

TEST_F(SettingsXmp, RoundTripThroughTheStringForm)
{
    std::unique_ptr<Settings> original(sample());
    Settings back(false);
    ASSERT_TRUE(read(back, text(*original)));
    EXPECT_EQ(contentDifference(back, *original), QString());
    // Checked apart from the content so that a wrong stacking order is reported as such.
    EXPECT_EQ(idsByPosition(back), idsByPosition(*original));
    EXPECT_EQ(back.curLayer, 5);
    EXPECT_EQ(back.settingsVersion, 66u);
    EXPECT_TRUE(back.respectsTransform);
    SettingsLayer* a = back.layers.value(1);
    EXPECT_EQ(a->regionsByPosition.value(0)->regionid, 9);
    EXPECT_TRUE(a->regions.value(9)->invertsAlpha()) << "regions take the layer's invert switch";
    // Reading a region leaves it at revision 1.
    EXPECT_EQ(a->regions.value(9)->revision(), 1);
}

TEST_F(SettingsXmp, WrittenFields)
{
    std::unique_ptr<Settings> s(sample());
    s->respectsTransform = false;
    // The value held here is not what gets written: the packet states 66 whatever version the
    // settings were read with.
    s->settingsVersion = 65;
    // Layer 5 is also still held. It stays among the four written layers, and its id is listed as
    // deleted as well.
    s->delLayers << 5;
    Meta m = packetOf(*s);
    XQString v;
    const char* ns = kXmpNsDorrinToplevel;
    ASSERT_TRUE(m.GetProperty(ns, "dor:settings/bset:settingsVersion", &v, nullptr));
    EXPECT_EQ(v.value(), QStringLiteral("66"));
    ASSERT_TRUE(m.GetProperty(ns, "dor:settings/bset:respectsTransform", &v, nullptr));
    EXPECT_EQ(v.value(), QStringLiteral("False"));
    ASSERT_TRUE(m.GetProperty(ns, "dor:settings/bset:curLayer", &v, nullptr));
    EXPECT_EQ(v.value(), QStringLiteral("5"));
    EXPECT_EQ(m.CountArrayItems(ns, "dor:settings/bset:layers"), 4);
    // Ascending ids; regions by position, numbered from 1.
    ASSERT_TRUE(m.GetProperty(ns, "dor:settings/bset:layers[2]/blay:layerId", &v, nullptr));
    EXPECT_EQ(v.value(), QStringLiteral("1"));
    ASSERT_TRUE(m.GetProperty(ns, "dor:settings/bset:layers[2]/blay:regions[1]/breg:regionid", &v, nullptr));
    EXPECT_EQ(v.value(), QStringLiteral("9"));
    ASSERT_TRUE(m.GetProperty(ns, "dor:settings/bset:layers[2]/blay:regions[2]/breg:type", &v, nullptr));
    EXPECT_EQ(v.value(), QStringLiteral("Circular"));
    // The switch belongs to the layer's invertRegions option and is handed to the regions on
    // reading. Storing it with each region too would allow the two to contradict each other.
    EXPECT_FALSE(m.DoesPropertyExist(ns, "dor:settings/bset:layers[2]/blay:regions[1]/breg:invertsAlpha"));
    EXPECT_EQ(m.CountArrayItems(ns, "dor:settings/bset:delLayers"), 1);

    Settings back(false);
    ASSERT_TRUE(read(back, serialise(m)));
    EXPECT_TRUE(back.delLayers.isEmpty()) << "deleted layers are never read";

    // Settings without any layer have nothing to write. The call returns false and must leave the
    // caller's string as it was.
    Settings empty(false);
    XQString unchanged(QStringLiteral("keep"));
    EXPECT_FALSE(empty.writeToString(unchanged));
    EXPECT_EQ(unchanged.value(), QStringLiteral("keep"));
}

TEST_F(SettingsXmp, VersionsAcceptedAndRefused)
{
    const struct {
        const char* version;
        bool readsLayers;
    } cases[] = {{"64", false}, {"65", true}, {"66", true}, {"67", true}, {"68", false}, {"0", false}};
    for (const auto& c : cases) {
        std::unique_ptr<Settings> s(sample());
        Meta m = packetOf(*s);
        m.SetProperty(kXmpNsDorrinToplevel, "dor:settings/bset:settingsVersion", c.version, 0);
        MessageCatcher catcher;
        Settings back(false);
        // A refused version is not a failed reading: the call returns true, the stated version is
        // kept, and a default main layer takes the place of the stored layers.
        ASSERT_TRUE(read(back, serialise(m))) << c.version;
        EXPECT_EQ(back.settingsVersion, QByteArray(c.version).toUInt()) << c.version;
        const bool refused = catcher.saw("Unable to load setting created with a later version");
        EXPECT_EQ(refused, !c.readsLayers) << c.version;
        if (c.readsLayers) {
            EXPECT_EQ(back.layers.size(), 4) << c.version;
        } else {
            ASSERT_EQ(back.layers.keys(), QList<int>{0}) << c.version;
            EXPECT_EQ(back.curLayer, 0);
            EXPECT_TRUE(back.layers.value(0)->options->contains(QStringLiteral("exposureval"), 0))
                << "the default main layer starts from the default options";
        }
    }
}

TEST_F(SettingsXmp, MissingAndDanglingFields)
{
    std::unique_ptr<Settings> s(sample());
    {
        Meta m = packetOf(*s);
        m.DeleteProperty(kXmpNsDorrinToplevel, "dor:settings/bset:respectsTransform");
        // No layer has the id 33, so it cannot stay as the current layer.
        m.SetProperty(kXmpNsDorrinToplevel, "dor:settings/bset:curLayer", "33", 0);
        Settings back(false);
        ASSERT_TRUE(read(back, serialise(m)));
        EXPECT_FALSE(back.respectsTransform);
        EXPECT_EQ(back.curLayer, 0) << "a dangling current layer becomes the smallest id from 0";
    }
    {
        Meta m = packetOf(*s);
        m.DeleteProperty(kXmpNsDorrinToplevel, "dor:settings/bset:curLayer");
        // The third item is layer 5. Without an id it is held under -1, its name is made from that
        // id, and its position becomes 2 because two layers were read before it.
        m.DeleteProperty(kXmpNsDorrinToplevel, "dor:settings/bset:layers[3]/blay:layerId");
        m.DeleteProperty(kXmpNsDorrinToplevel, "dor:settings/bset:layers[3]/blay:name");
        m.DeleteProperty(kXmpNsDorrinToplevel, "dor:settings/bset:layers[3]/blay:layerPos");
        // Layer 1 already has position 2. Three layers come before this one, so it moves to 3.
        m.SetProperty(kXmpNsDorrinToplevel, "dor:settings/bset:layers[4]/blay:layerPos", "2", 0);
        Settings back(false);
        ASSERT_TRUE(read(back, serialise(m)));
        ASSERT_TRUE(back.layers.contains(-1));
        EXPECT_EQ(back.layers.value(-1)->name.toQString(), QStringLiteral("Layer -1"));
        EXPECT_EQ(back.layers.value(-1)->layerPos, 2) << "a layer without position gets the count read before";
        EXPECT_EQ(back.layers.value(INT_MAX)->layerPos, 3) << "a taken position gives the count read before";
        EXPECT_EQ(back.curLayer, -1) << "-1 now names the layer read without an id";
    }
}

// A packet may state any 32-bit number where a field can use only some: each is held to what its
// field can use.
TEST_F(SettingsXmp, NumbersPastWhatTheirFieldsCanUseAreHeld)
{
    std::unique_ptr<Settings> s(sample());
    const char* ns = kXmpNsDorrinToplevel;
    {   // a version below 0 does not wrap to a large one; it is refused like every other
        Meta m = packetOf(*s);
        // Cast straight to unsigned, -1 would become 4294967295. It is held to 0 instead, which is
        // outside the accepted versions.
        m.SetProperty(ns, "dor:settings/bset:settingsVersion", "-1", 0);
        Settings back(false);
        ASSERT_TRUE(read(back, serialise(m)));
        EXPECT_EQ(back.settingsVersion, 0u);
        EXPECT_EQ(back.layers.keys(), QList<int>{0});
    }
    {   // the largest position still leaves room for the next layer; an id below -1 is none read
        Meta m = packetOf(*s);
        // Read as INT_MAX - 1, so that adding one for the next layer still fits into an int.
        m.SetProperty(ns, "dor:settings/bset:layers[2]/blay:layerPos", "2147483647", 0);
        m.SetProperty(ns, "dor:settings/bset:layers[3]/blay:layerId", "-2147483648", 0);
        // The sample stores Subtractive for this region. Additive below therefore shows that an
        // unknown mode falls back to the default and is not ignored in favour of something else.
        m.SetProperty(ns, "dor:settings/bset:layers[2]/blay:regions[1]/breg:blendMode", "7", 0);
        m.SetProperty(ns, "dor:settings/bset:layers[2]/blay:regions[2]/breg:blendMode", "-1", 0);
        Settings back(false);
        ASSERT_TRUE(read(back, serialise(m)));
        ASSERT_TRUE(back.layers.contains(1));
        const int top = back.layers.value(1)->layerPos;
        EXPECT_EQ(top, INT_MAX - 1);
        EXPECT_TRUE(back.layers.contains(-1));
        EXPECT_FALSE(back.layers.contains(INT_MIN));
        auto* added = new SettingsLayer();
        // Given an id but no position, so that addLayer() has to work out the next free one from
        // the top position.
        added->layerId = 77;
        back.addLayer(added);
        EXPECT_GT(added->layerPos, top) << "the next position follows the top one";
        // a blend mode the regions do not know reads as an absent one
        for (SettingsRegion* r : back.layers.value(1)->regions)
            EXPECT_EQ(r->blendMode(), SettingsRegion::Additive) << r->regionid;
    }
}

// A packet's number held to its range, or to `outside` for a choice: found or not, the value
// handed out, and the one debug line that says a stored number was read as another.
QStringList g_said;
// Qt takes a plain function as handler, which is why the texts go into a global list. The category
// may be null and is tested first. Messages of other categories are dropped while this handler is
// installed.
void keepSaid(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (context.category && QByteArray(context.category) == "lmv.settings")
        g_said << text;
}

TEST_F(SettingsXmp, WholeNumbersAreHeldToTheirRangeAndSaySo)
{
    // Both ends of the range belong to it. Outside 3 to 5 a plain number moves to the nearer end,
    // so 6 gives 5 and 2 gives 3, while a choice gives 9 for both, since a neighbouring choice
    // would mean something different.
    struct Case {
        const char* stored; // nullptr: absent
        bool choice;
        int low, high;
        bool found;
        int value;
    } cases[] = {
        {"4", false, 3, 5, true, 4},        {"5", false, 3, 5, true, 5},
        {"6", false, 3, 5, true, 5},        {"2", false, 3, 5, true, 3},
        {"-2147483648", false, -1, 7, true, -1},
        {nullptr, false, 3, 5, false, 42},
        {"4", true, 3, 5, true, 4},         {"5", true, 3, 5, true, 5},
        {"6", true, 3, 5, true, 9},         {"2", true, 3, 5, true, 9},
        {nullptr, true, 3, 5, false, 42},
    };
    const char* ns = kXmpNsDorrinToplevel;
    // Replaced for the whole loop and put back after it. The loop uses EXPECT and no ASSERT,
    // because an early return would leave keepSaid() installed for the tests that follow.
    const QtMessageHandler before = qInstallMessageHandler(keepSaid);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "absent") + (c.choice ? " as a choice" : ""));
        Meta m;
        registerXMP(m);
        if (c.stored)
            m.SetProperty(ns, "dor:n", c.stored, 0);
        g_said.clear();
        // A start value that no reading can produce here, so 42 afterwards shows that an absent
        // property left the variable alone.
        int value = 42;
        const bool found = c.choice ? xmpwhole::readChoice(m, ns, "dor:n", &value, c.low, c.high, 9)
                                    : xmpwhole::read(m, ns, "dor:n", &value, c.low, c.high);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(value, c.value);
        // Tests found first, as the stored text is a null pointer for an absent property. For "6"
        // held to 5 exactly one line is expected, saying that "6" is read as 5; a number within
        // its range must stay silent.
        const bool held = c.found && QString::number(c.value) != QLatin1String(c.stored);
        EXPECT_EQ(g_said.size(), held ? 1 : 0) << g_said.join(QLatin1Char('|')).toStdString();
        if (held && !g_said.isEmpty()) {
            EXPECT_TRUE(g_said.first().contains(QStringLiteral("\"%1\" is read as %2").arg(c.stored).arg(c.value)))
                << g_said.first().toStdString();
        }
    }
    qInstallMessageHandler(before);
}

TEST_F(SettingsXmp, OtherPrefixesReadTheSame)
{
    std::unique_ptr<Settings> s(sample());
    QString t = text(*s);
    for (const char* p : {"bset", "blay", "breg", "bopt", "dor"}) {
        const QString prefix = QString::fromLatin1(p);
        // Property names carry the prefix before a colon and the declaration has it before an
        // equals sign, so both forms need replacing. Changing just one would leave prefixes
        // without a declaration.
        t.replace(prefix + ":", "q" + prefix + ":");
        t.replace("xmlns:" + prefix + "=", "xmlns:q" + prefix + "=");
    }
    // Guards against a text in which nothing was replaced, which would read back equal and prove
    // nothing.
    ASSERT_TRUE(t.contains("qbset:"));
    Settings back(false);
    ASSERT_TRUE(read(back, t));
    EXPECT_EQ(contentDifference(back, *s), QString());
}

TEST_F(SettingsXmp, MalformedTextIsRefusedWithALogLine)
{
    const struct {
        const char* what;
        QString text;
        const char* log;
    } cases[] = {
        {"not xml", QStringLiteral("<x:xmpmeta <<"), "Settings::readFromString() XMP error : "},
        {"empty", QString(), nullptr},
    };
    for (const auto& c : cases) {
        MessageCatcher catcher;
        Settings back(false);
        const bool ok = read(back, c.text);
        // For the empty text the result is left open and the test just requires the reading to
        // end. Broken XML has to return false and log the parser's error.
        if (c.log) {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_TRUE(catcher.saw(c.log)) << c.what;
        }
    }
    std::unique_ptr<Settings> s(sample());
    Meta m = packetOf(*s);
    // Well-formed XML with a version that is not a number. This fails later than broken XML, in
    // importXMP(), so another message is expected, and the reading returns false, unlike a numeric
    // version out of range.
    m.SetProperty(kXmpNsDorrinToplevel, "dor:settings/bset:settingsVersion", "sixty-six", 0);
    MessageCatcher catcher;
    Settings back(false);
    EXPECT_FALSE(read(back, serialise(m)));
    EXPECT_TRUE(catcher.saw("Settings::importXMP:  XMP Error: "));
}

TEST_F(SettingsXmp, PacketWithoutSettingsGivesTheDefaultMainLayer)
{
    Meta m;
    registerXMP(m);
    // An unrelated property makes the packet valid but leaves it without settings. The missing
    // version is treated like a refused one: a message, a default main layer and a result of true.
    m.SetProperty(kXmpNsDorrinToplevel, "dor:other", "1", 0);
    MessageCatcher catcher;
    Settings back(false);
    EXPECT_TRUE(read(back, serialise(m)));
    EXPECT_TRUE(catcher.saw("later version"));
    EXPECT_EQ(back.layers.keys(), QList<int>{0});
}

TEST_F(SettingsXmp, ReadingReplacesHeldLayers)
{
    std::unique_ptr<Settings> s(sample());
    Meta m = packetOf(*s);
    Settings target(true);
    // Layer 77 is not in the packet and must be gone after the import, from the id map as well as
    // from the position index. An entry left in the index would refer to a layer that is no longer
    // held.
    target.addLayer(layer(77, 1));
    ASSERT_TRUE(target.importXMP(m, "dor:settings/", kXmpNsDorrinToplevel, false));
    EXPECT_EQ(target.layers.keys(), s->layers.keys());
    for (SettingsLayer* l : target.layersByPosition)
        EXPECT_EQ(target.layers.value(l->layerId), l) << "every position entry is a held layer";
}

TEST_F(SettingsXmp, LayerReading)
{
    std::unique_ptr<Settings> s(sample());
    s->layers.value(1)->options->setDouble(QStringLiteral("warpa"), 0, 0.25);
    // The same option is set in the first layer and in layer 1, so the difference after reading
    // comes from the layer and not from the option.
    s->layers.value(0)->options->setDouble(QStringLiteral("warpa"), 0, 0.5);
    Meta m = packetOf(*s);
    const char* ns = kXmpNsDorrinToplevel;
    m.SetProperty_Bool(ns, "dor:settings/bset:layers[1]/blay:enabled", false, 0);
    m.DeleteProperty(ns, "dor:settings/bset:layers[3]/blay:options");
    Settings back(false);
    ASSERT_TRUE(read(back, serialise(m)));
    EXPECT_FALSE(back.layers.value(0)->enabled()) << "the stored flag holds even for the main layer";
    EXPECT_TRUE(back.layers.value(0)->options->contains(QStringLiteral("warpa"), 0));
    EXPECT_FALSE(back.layers.value(1)->options->contains(QStringLiteral("warpa"), 0))
        << "only the first layer keeps options that do not work per layer";
    EXPECT_TRUE(back.layers.value(1)->options->contains(QStringLiteral("layerOpacity"), 0));
    // A packet without the options property leaves a null pointer, so code that works on layers
    // read from XMP has to allow for it.
    EXPECT_EQ(back.layers.value(5)->options, nullptr);

    // A layer written without options reads back an empty list.
    Settings bare(false);
    bare.addLayer(layer(0, 0, false));
    Settings bareBack(false);
    ASSERT_TRUE(read(bareBack, text(bare)));
    ASSERT_NE(bareBack.layers.value(0)->options, nullptr);
}

TEST_F(SettingsXmp, RegionReading)
{
    std::unique_ptr<Settings> s(sample());
    SettingsLayer* a = s->layers.value(1);
    a->addRegion(region(6, 2, 1));
    a->addRegion(region(7, 3, 1));
    Meta m = packetOf(*s);
    const char* ns = kXmpNsDorrinToplevel;
    const QString base = QStringLiteral("dor:settings/bset:layers[2]/blay:regions[%1]/breg:");
    // The item number counts from 1 in order of position: 9, 4, 6 and 7 are the items 1 to 4.
    auto set = [&](int item, const char* key, const char* value) {
        m.SetProperty(ns, (base.arg(item) + key).toUtf8().constData(), value, 0);
    };
    set(1, "type", "CIRCULAR");
    set(2, "regionid", "9");
    set(3, "regionid", "abc");
    set(4, "type", "hexagon");
    m.DeleteProperty(ns, "dor:settings/bset:layers[2]/blay:regions[1]/breg:name");
    m.SetProperty(ns, "dor:settings/bset:layers[4]/blay:regions[1]/breg:blendMode", "3", 0);
    MessageCatcher catcher;
    Settings back(false);
    ASSERT_TRUE(read(back, serialise(m)));
    EXPECT_TRUE(catcher.saw("Don't know how to create region of type : hexagon"));
    EXPECT_TRUE(catcher.saw("ERROR: Layer already contains region ID = "));
    SettingsLayer* l = back.layers.value(1);
    // Item 1 keeps 9, its type being matched without regard to case. Item 2 claims 9 as well and
    // moves to 10, the text "abc" reads as id 0, and the hexagon is dropped.
    EXPECT_EQ(l->regions.keys(), QList<int>({0, 9, 10}));
    // The name made up for a region without one ends in 0, so it does not use the id, which is 9.
    EXPECT_EQ(l->regions.value(9)->name().toQString(), QStringLiteral("Circle 0"));
    EXPECT_EQ(l->regions.value(9)->blendMode(), SettingsRegion::Subtractive);
    EXPECT_EQ(back.layers.value(INT_MAX)->regions.value(1)->blendMode(), SettingsRegion::Additive);

    // Without an id or a position the region is dropped quietly.
    Meta n = packetOf(*s);
    // An absent id is treated differently from an unreadable one: "abc" above became 0, while here
    // the region is dropped.
    n.DeleteProperty(ns, "dor:settings/bset:layers[2]/blay:regions[1]/breg:regionid");
    n.DeleteProperty(ns, "dor:settings/bset:layers[2]/blay:regions[2]/breg:regionpos");
    Settings dropped(false);
    ASSERT_TRUE(read(dropped, serialise(n)));
    EXPECT_EQ(dropped.layers.value(1)->regions.keys(), QList<int>({6, 7}));
}

// A region whose reader throws ends its layer's reading; the region it was reading is not kept
// and not left behind, and the regions read before it stay with the layer.
TEST_F(SettingsXmp, ARegionWhoseReaderThrowsIsNotLeftBehind)
{
    std::unique_ptr<Settings> s(sample());
    Meta m = packetOf(*s);
    const char* ns = kXmpNsDorrinToplevel;
    m.SetProperty(ns, "dor:settings/bset:layers[2]/blay:regions[2]/breg:damaged", "1", 0);
    m.SetProperty(ns, "dor:settings/bset:layers[4]/blay:regions[1]/breg:damaged", "1", 0);
    const QString packet = serialise(m);
    // The sample's own regions are alive throughout, so the count is compared with this number and
    // not with zero.
    const int before = TestRegion::live();
    for (int round = 0; round < 100; ++round) {
        // Destroyed at the end of each round, before the final count. A region left behind in a
        // round would add up over the hundred rounds.
        Settings back(false);
        // The exception does not reach the caller: the reading still succeeds, with fewer regions.
        ASSERT_TRUE(read(back, packet));
        ASSERT_EQ(back.layers.value(1)->regions.keys(), QList<int>({9})) << "the region before the damaged one";
        ASSERT_TRUE(back.layers.value(INT_MAX)->regions.isEmpty());
    }
    EXPECT_EQ(TestRegion::live(), before);
}

// Damaged copies of a real settings text: every reading ends, and a refusal always says why.
TEST_F(SettingsXmp, DamagedTextsNeverCrash)
{
    std::unique_ptr<Settings> s(sample());
    const QByteArray good = text(*s).toUtf8();
    // The fixed seed makes every run produce the same damaged texts, so a round number in a
    // failure message is enough to repeat it.
    std::mt19937 random(4242);
    for (int round = 0; round < 400; ++round) {
        QByteArray bad = good;
        const int edits = 1 + int(random() % 6);
        // A removal or a cut can leave nothing, and the remainder by a size of zero is undefined,
        // so the edits stop at an empty text.
        for (int e = 0; e < edits && !bad.isEmpty(); ++e) {
            const int at = int(random() % unsigned(bad.size()));
            // Overwrites a byte, removes up to 39 bytes, repeats a piece of up to 30 bytes from
            // elsewhere in the text, or cuts off the rest.
            switch (random() % 4) {
            case 0: bad[at] = char(random() % 256); break;
            case 1: bad.remove(at, int(random() % 40)); break;
            case 2: bad.insert(at, bad.mid(int(random() % unsigned(bad.size())), 30)); break;
            default: bad.truncate(at); break;
            }
        }
        MessageCatcher catcher;
        Settings back(false);
        // Bytes that are no longer valid UTF-8 become replacement characters here, so the reader
        // still gets a proper string.
        const bool ok = back.readFromString(XQString(QString::fromUtf8(bad)));
        if (!ok) {
            EXPECT_FALSE(catcher.messages().isEmpty()) << "round " << round;
        }
        // Checked after refused texts as well, since a reading that stops halfway must not leave
        // the position index with layers that the id map does not hold.
        for (SettingsLayer* l : back.layersByPosition)
            ASSERT_EQ(back.layers.value(l->layerId), l) << "round " << round;
    }
}

} // namespace
