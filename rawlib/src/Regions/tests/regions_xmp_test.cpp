// The XMP and text forms of the seven region kinds: round trips through a layer, the older array
// forms, and the cases where a region or a stroke is refused or read differently.
#include "Regions/BrushRegion.h"
#include "Regions/CircularRegion.h"
#include "Options/OptionList.h"
#include "Regions/RegionFactory.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/ShapeCloneRegions.h"
#include "Options/XmpNamespaces.h"

#include <QGuiApplication>
#include <QRegularExpression>

#include <climits>
#include <functional>
#include <string>
#include <gtest/gtest.h>

#include "../../../testsupport/OffscreenTestMain.h"

namespace {

using Meta = TXMPMeta<XQString>;
// The trailing slash is part of the value: set() simply joins the key on, so "breg:type" becomes
// "dor:settings/breg:type".
const QString kPath = QStringLiteral("dor:settings/");

QString ns() { return QString::fromLatin1(kXmpNsDorrinToplevel); }

// registerXMP runs before the packet is handed out, because the toolkit throws on a path whose
// prefix it does not know.
Meta freshMeta()
{
    Meta m;
    registerXMP(m);
    return m;
}

// Writes one simple text value under kPath. A second call with the same key overwrites the first,
// which is how the tests below change a single value in a prepared packet.
void set(Meta& m, const QString& key, const QString& value)
{
    m.SetProperty(kXmpNsDorrinToplevel, (kPath + key).toUtf8().constData(), XQString(value), 0);
}

// Gives a shape region the same feather, position, input mode and name pattern wherever it is
// used, so the round trips can compare with fixed numbers. It returns the pointer it was given,
// with its own type, so a call can stand inside addRegion(); it takes no ownership.
template <class T>
T* withShape(T* r, const QList<QPoint>& pts, int id, int pos)
{
    // Index -1 puts each point at the end, so the order of pts is kept; the comparisons with
    // kTriangle depend on that.
    for (const QPoint& p : pts)
        r->addPoint(p, -1);
    r->setInputMode(CShapeRegion::EditingShape);
    r->setFeatherRadius(12);
    r->setPos(QPoint(30, 40));
    r->regionid = id;
    r->regionpos = pos;
    r->setName(BString(QStringLiteral("r%1").arg(id)));
    return r;
}

// No two points share an x or a y, and only the first has x equal to y, so swapped coordinates or
// a changed order would show in a comparison.
const QList<QPoint> kTriangle = {QPoint(0, 0), QPoint(80, 10), QPoint(20, 60)};

class RegionXmp : public ::testing::Test
{
protected:
    // Runs before each test. The local packet is dropped at once, but the toolkit keeps its
    // namespace registrations for the whole process, so calls that are given no packet, such as
    // toString(), can rely on them too.
    void SetUp() override
    {
        OptionList::buildFactoryDefaults();
        Meta m;
        registerXMP(m);
    }
};

// Every kind written into a layer and read back through the layer reader (the factory picks the
// class by the type word).
TEST_F(RegionXmp, SevenKindsRoundTripThroughALayer)
{
    SettingsLayer layer(new OptionList(true), {});
    layer.layerId = 3;
    layer.layerPos = 1;
    auto* circle = new CircularSettingsRegion;
    // The negative y checks that a sign survives the text form.
    circle->centre = QPoint(120, -40);
    circle->rad1 = 30;
    circle->rad2 = 90;
    circle->regionid = 1;
    circle->regionpos = 0;
    circle->setBlendMode(SettingsRegion::Subtractive);
    layer.addRegion(circle);
    // Ids run from 1 to 7 and positions from 0 to 6. The lookups after loading go by id, so a new
    // region here needs an id that no other region has.
    layer.addRegion(withShape(new CPolygonRegion, kTriangle, 2, 1));
    // The pointer is kept because the control points are worked out by the region itself; the test
    // has no fixed list of them and compares with this object later.
    auto* bezier = withShape(new CBezierRegion, kTriangle, 3, 2);
    layer.addRegion(bezier);
    auto* brush = new CBrushRegion(QSize(300, 200));
    brush->regionid = 4;
    brush->regionpos = 3;
    brush->setBrushSize(33);
    brush->setIntensity(0.42);
    brush->setBrushColor(QColor(QStringLiteral("#12ab34")));
    // The stroke has its own size, 20, next to the region's 33, so a reader that mixed up the two
    // levels would be noticed.
    auto* stroke = new CBrushStroke(20, 0.7, Qt::red, CBrushRegion::PaintEraser);
    stroke->setPoints(QList<QPoint>{QPoint(1, 2), QPoint(30, 40)});
    brush->appendStroke(stroke);
    layer.addRegion(brush);
    auto* pclone = withShape(new PolygonCloneRegion, kTriangle, 5, 4);
    pclone->setOffset(QPoint(-12, 40));
    pclone->setCompositionMode(ICloneRegion::Blemish);
    layer.addRegion(pclone);
    // No offset is set here; the check after loading expects the default of (200, 200) to come
    // back.
    auto* bclone = withShape(new BezierCloneRegion, kTriangle, 6, 5);
    layer.addRegion(bclone);
    // The radii are left at their defaults, which must come back as 25 and 45 in heal mode.
    auto* cclone = new CircularCloneRegion;
    cclone->centre = QPoint(7, 8);
    cclone->regionid = 7;
    cclone->regionpos = 6;
    cclone->setCompositionMode(ICloneRegion::Heal);
    cclone->setOffset(QPoint(3, -4));
    layer.addRegion(cclone);

    Meta meta = freshMeta();
    ASSERT_TRUE(layer.saveXMP(meta, kPath, ns(), false));
    SettingsLayer back;
    ASSERT_TRUE(back.loadXMP(meta, kPath, false, ns(), 66, false));
    ASSERT_EQ(back.regions.size(), 7);

    // value() gives null for an id that is not there, and a dynamic_cast of null is null again, so
    // the ASSERT after each lookup catches both a lost region and one built as the wrong class.
    auto* c = dynamic_cast<CircularSettingsRegion*>(back.regions.value(1));
    ASSERT_TRUE(c);
    EXPECT_TRUE(*c == *circle);
    EXPECT_EQ(c->blendMode(), SettingsRegion::Subtractive);

    auto* p = dynamic_cast<CPolygonRegion*>(back.regions.value(2));
    ASSERT_TRUE(p);
    // The cast would also accept a class derived from CPolygonRegion, so the kind is checked
    // separately.
    EXPECT_EQ(p->type(), SettingsRegion::Polygon);
    EXPECT_EQ(p->points(), kTriangle);
    EXPECT_EQ(p->getPos(), QPoint(30, 40));
    EXPECT_EQ(p->getFeatherRadius(), 12);
    EXPECT_EQ(p->inputMode(), CShapeRegion::EditingShape);
    EXPECT_EQ(p->name().toQString(), QStringLiteral("r2"));

    auto* b = dynamic_cast<CBezierRegion*>(back.regions.value(3));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->type(), SettingsRegion::Bezier);
    EXPECT_EQ(b->controlPoints(), bezier->controlPoints());

    auto* br = dynamic_cast<CBrushRegion*>(back.regions.value(4));
    ASSERT_TRUE(br);
    EXPECT_EQ(br->brushSize(), 33);
    EXPECT_DOUBLE_EQ(br->intensity(), 0.42);
    EXPECT_EQ(br->brushColor(), QColor(QStringLiteral("#12ab34")));
    ASSERT_EQ(br->strokes().size(), 1);
    EXPECT_EQ(br->strokes()[0]->paintMode(), CBrushRegion::PaintEraser);
    EXPECT_EQ(br->strokes()[0]->points(), QPolygon(QVector<QPoint>{QPoint(1, 2), QPoint(30, 40)}));
    EXPECT_EQ(br->strokes()[0]->brushSize(), 20);

    auto* pc = dynamic_cast<PolygonCloneRegion*>(back.regions.value(5));
    ASSERT_TRUE(pc);
    EXPECT_EQ(pc->offset(), QPoint(-12, 40));
    EXPECT_EQ(pc->compositionMode(), ICloneRegion::Blemish);
    auto* bc = dynamic_cast<BezierCloneRegion*>(back.regions.value(6));
    ASSERT_TRUE(bc);
    EXPECT_EQ(bc->offset(), QPoint(200, 200));
    auto* cc = dynamic_cast<CircularCloneRegion*>(back.regions.value(7));
    ASSERT_TRUE(cc);
    EXPECT_EQ(cc->compositionMode(), ICloneRegion::Heal);
    EXPECT_EQ(cc->offset(), QPoint(3, -4));
    EXPECT_EQ(cc->rad1, 25);
    EXPECT_EQ(cc->rad2, 45);
}

TEST_F(RegionXmp, TextFormsRoundTripAndEmptyTextChangesNothing)
{
    // No layer takes this region over, so the test owns it.
    std::unique_ptr<CBezierRegion> b(withShape(new CBezierRegion, kTriangle, 9, 2));
    const QString text = b->toString();
    EXPECT_TRUE(text.contains(QStringLiteral("breg:point_list"))) << text.toStdString();
    CBezierRegion copy;
    ASSERT_TRUE(copy.fromString(text));
    EXPECT_EQ(copy.points(), kTriangle);
    EXPECT_EQ(copy.controlPoints(), b->controlPoints());
    // An empty text counts as success and leaves the three points in place, while text that cannot
    // be parsed gives false. Callers can therefore pass an unset string without losing a shape.
    EXPECT_TRUE(copy.fromString(QString()));
    EXPECT_EQ(copy.points(), kTriangle);
    EXPECT_FALSE(copy.fromString(QStringLiteral("this is not XMP")));

    CircularSettingsRegion c;
    c.centre = QPoint(5, 6);
    c.rad1 = 10;
    c.rad2 = 20;
    c.regionid = 3;
    c.regionpos = 1;
    // Switched off, so that the enabled flag has to travel through the text as well.
    c.setEnabled(false);
    CircularSettingsRegion c2;
    ASSERT_TRUE(c2.fromString(c.toString()));
    EXPECT_TRUE(c2 == c);
    EXPECT_FALSE(c2.enabled());
    EXPECT_EQ(c2.regionid, 3);

    // the wheel makes an inner radius of 0: such a circle reads back as it was saved
    c.rad1 = 0;
    // A new object, so that no radius from the earlier read is left in it; rad2 is still 20.
    CircularSettingsRegion c3;
    ASSERT_TRUE(c3.fromString(c.toString()));
    EXPECT_EQ(c3.rad1, 0);
    EXPECT_EQ(c3.rad2, 20);
}

// Cases of the common keys, the shape keys, the clone part and the strokes, one packet each.
TEST_F(RegionXmp, RefusedAndAdjustedReads)
{
    // Builds a packet that a polygon accepts as it stands. Each block below then changes as little
    // as it can, so that a different result can be put down to that change.
    auto base = [](const QString& type) {
        Meta m = freshMeta();
        set(m, QStringLiteral("breg:regionVersion"), QStringLiteral("1"));
        set(m, QStringLiteral("breg:type"), type);
        set(m, QStringLiteral("breg:regionid"), QStringLiteral("4"));
        set(m, QStringLiteral("breg:regionpos"), QStringLiteral("3"));
        set(m, QStringLiteral("breg:location"), QStringLiteral("12   34"));
        set(m, QStringLiteral("breg:feather"), QStringLiteral("9"));
        set(m, QStringLiteral("breg:point_list"), QStringLiteral("1 2; 3 4; 5 9"));
        return m;
    };
    {   // three blanks in the location, no name: named after the kind and position
        Meta m = base(QStringLiteral("Polygon"));
        CPolygonRegion p;
        ASSERT_TRUE(p.loadXMP(m, kPath, ns()));
        EXPECT_EQ(p.getPos(), QPoint(12, 34));
        // The base packet has regionid 4 and regionpos 3, so the 3 in the name shows that the
        // position is used and not the id.
        EXPECT_EQ(p.name().toQString(), QStringLiteral("Polygon 3"));
    }
    {   // a newer region version is refused
        Meta m = base(QStringLiteral("Polygon"));
        set(m, QStringLiteral("breg:regionVersion"), QStringLiteral("2"));
        CPolygonRegion p;
        // All other keys are still those of the accepted packet, so the version alone causes the
        // refusal.
        EXPECT_FALSE(p.loadXMP(m, kPath, ns()));
    }
    {   // no feather: points read, result false
        Meta m = base(QStringLiteral("Polygon"));
        m.DeleteProperty(kXmpNsDorrinToplevel, (kPath + "breg:feather").toUtf8().constData());
        CPolygonRegion p;
        EXPECT_FALSE(p.loadXMP(m, kPath, ns()));
        // A false result does not mean an untouched region: the three points are already in it. A
        // caller that wants the old state back has to keep a copy.
        EXPECT_EQ(p.points().size(), 3);
    }
    {   // the older array form of the points, replaced by the text on saving
        Meta m = base(QStringLiteral("Polygon"));
        // With the version gone as well, this also shows that a packet without breg:regionVersion
        // is accepted.
        m.DeleteProperty(kXmpNsDorrinToplevel, (kPath + "breg:regionVersion").toUtf8().constData());
        // The text form has to go first, because the toolkit will not append array items to a
        // simple property.
        m.DeleteProperty(kXmpNsDorrinToplevel, (kPath + "breg:point_list").toUtf8().constData());
        const QByteArray array = (kPath + "breg:point_list").toUtf8();
        // The first call creates the ordered array, the second adds to it; each item holds one
        // point as "x y".
        for (const char* item : {"10 20", "30 40"})
            m.AppendArrayItem(kXmpNsDorrinToplevel, array.constData(), kXMP_PropArrayIsOrdered, item, 0);
        CPolygonRegion p;
        ASSERT_TRUE(p.loadXMP(m, kPath, ns()));
        EXPECT_EQ(p.points(), (QList<QPoint>{QPoint(10, 20), QPoint(30, 40)}));
        // Saving goes into the same packet that still holds the array, so the writer has to
        // replace it and not merely add a property.
        ASSERT_TRUE(p.saveXMP(m, kPath, ns()));
        XQString text;
        XMP_OptionBits options = 0;
        ASSERT_TRUE(m.GetProperty(kXmpNsDorrinToplevel, array.constData(), &text, &options));
        // The option bits tell a simple value from an array, which the text alone would not state
        // directly.
        EXPECT_FALSE(options & kXMP_PropValueIsArray);
        EXPECT_EQ(text.value(), QStringLiteral("10 20; 30 40"));
    }
    {   // a clone region's stored blend mode is reset; a circle keeps its own
        Meta m = base(QStringLiteral("PolygonClone"));
        set(m, QStringLiteral("breg:blendMode"), QStringLiteral("1"));
        set(m, QStringLiteral("breg:cloneOffset"), QStringLiteral("-12 40"));
        PolygonCloneRegion pc;
        ASSERT_TRUE(pc.loadXMP(m, kPath, ns()));
        EXPECT_EQ(pc.blendMode(), SettingsRegion::Additive);
        EXPECT_EQ(pc.offset(), QPoint(-12, 40));
        set(m, QStringLiteral("breg:cloneVersion"), QStringLiteral("2"));
        // The packet is the one just accepted, apart from cloneVersion 2, so the clone part has a
        // version check of its own beside that of the region.
        PolygonCloneRegion refused;
        EXPECT_FALSE(refused.loadXMP(m, kPath, ns()));
        m.DeleteProperty(kXmpNsDorrinToplevel, (kPath + "breg:location").toUtf8().constData());
        // The same packet read as a plain circle: neither the type word "PolygonClone" nor the
        // clone version stops it, since choosing the class by the type word is left to the layer
        // reader. The stored "1" is kept here as Subtractive.
        CircularSettingsRegion c;
        ASSERT_TRUE(c.loadXMP(m, kPath, ns()));
        EXPECT_EQ(c.blendMode(), SettingsRegion::Subtractive);
    }
    {   // a bezier whose handles do not match its points in number
        // The base packet has three points, but the list below holds two handle pairs, (0 0, 1 1)
        // and (2 2, 3 3), so the read gives false.
        Meta m = base(QStringLiteral("Bezier"));
        set(m, QStringLiteral("breg:curveVersion"), QStringLiteral("1"));
        set(m, QStringLiteral("breg:controlPoint_list"), QStringLiteral("0 0, 1 1; 2 2, 3 3"));
        CBezierRegion b;
        EXPECT_FALSE(b.loadXMP(m, kPath, ns()));
    }
    {   // a heal-mode circle clone read with radii beyond the heal limits
        Meta m = base(QStringLiteral("CircleClone"));
        m.DeleteProperty(kXmpNsDorrinToplevel, (kPath + "breg:location").toUtf8().constData());
        set(m, QStringLiteral("breg:rad1"), QStringLiteral("80"));
        set(m, QStringLiteral("breg:rad2"), QStringLiteral("200"));
        set(m, QStringLiteral("breg:cloneOffset"), QStringLiteral("1 1"));
        set(m, QStringLiteral("breg:compositionMode"), QStringLiteral("1"));
        CircularCloneRegion cc;
        ASSERT_TRUE(cc.loadXMP(m, kPath, ns()));
        // The inner radius is held to 50 and the outer to 125, that is 50 + 75.
        EXPECT_EQ(cc.rad1, 50);
        EXPECT_EQ(cc.rad2, 125);
    }
}

// A damaged packet may hold any number in a radius: it is read inside [0, 65535], text that is no
// number as 0, and the heal limits then hold the circle. The swap of source and destination keeps
// to the int range.
TEST_F(RegionXmp, RadiiAndOffsetsAtTheEndsOfTheIntRange)
{
    struct Case { const char* rad1; const char* rad2; int rad1After, rad2After; };
    // The results fit two steps after the read: rad1 is held to 50, then rad2 to rad1 + 75. Row
    // one reads 65535 twice and ends as 50 and 125; row three reads 0 and 65535 and ends as 0 and
    // 75. A rad2 below rad1 stays, as in 50 and 5. "1e30" counts as a number, "12abc" does not,
    // and blanks around the 7 do no harm.
    const Case cases[] = {
        {"2147483647", "2147483647", 50, 125},
        {"1073741824", "5", 50, 5},
        {"-2147483648", "2147483647", 0, 75},
        {"-2000000000", "1e30", 0, 75},
        {"40", "-2147483648", 40, 0},
        {"nan", "text", 0, 0},
        {"12abc", " 7 ", 0, 7},
    };
    for (const Case& c : cases) {
        // All rows run through the same assertions, so the two texts are added to a failure
        // message to tell which row it was.
        SCOPED_TRACE(std::string(c.rad1) + " " + c.rad2);
        // This packet has neither a type word nor a version; the clone circle loads without them.
        Meta m = freshMeta();
        set(m, QStringLiteral("breg:regionid"), QStringLiteral("4"));
        set(m, QStringLiteral("breg:regionpos"), QStringLiteral("3"));
        set(m, QStringLiteral("breg:rad1"), QString::fromLatin1(c.rad1));
        set(m, QStringLiteral("breg:rad2"), QString::fromLatin1(c.rad2));
        set(m, QStringLiteral("breg:cloneOffset"), QStringLiteral("1 1"));
        set(m, QStringLiteral("breg:compositionMode"), QStringLiteral("1")); // heal
        CircularCloneRegion cc;
        ASSERT_TRUE(cc.loadXMP(m, kPath, ns()));
        EXPECT_EQ(cc.rad1, c.rad1After);
        EXPECT_EQ(cc.rad2, c.rad2After);
    }

    // The swap adds the offset to the centre and negates the offset, each held to the int range.
    // In x, INT_MAX + 10 stays INT_MAX and 10 becomes -10; in y, -5 + INT_MIN stays INT_MIN and
    // the negated INT_MIN becomes INT_MAX. At these ends a second swap does not lead back to the
    // start.
    CircularCloneRegion circle;
    circle.setCompositionMode(ICloneRegion::Clone);
    circle.centre = QPoint(INT_MAX, -5);
    circle.setOffset(QPoint(10, INT_MIN));
    circle.swapOffset();
    EXPECT_EQ(circle.centre, QPoint(INT_MAX, INT_MIN));
    EXPECT_EQ(circle.offset(), QPoint(-10, INT_MAX));

    // The same arithmetic on the position of a shape: INT_MIN + 3 - 4 would fall one below the
    // range and is held at INT_MIN, while 7 + INT_MIN fits and is exact.
    PolygonCloneRegion polygon;
    polygon.setCompositionMode(ICloneRegion::Clone);
    polygon.setPos(QPoint(INT_MIN + 3, 7));
    polygon.setOffset(QPoint(-4, INT_MIN));
    polygon.swapOffset();
    EXPECT_EQ(polygon.getPos(), QPoint(INT_MIN, INT_MIN + 7));
    EXPECT_EQ(polygon.offset(), QPoint(4, INT_MAX));
}

TEST_F(RegionXmp, LayerReaderDropsRegionsWithoutIdAndReadsCapitalTypeWords)
{
    Meta m = freshMeta();
    const QString layer = kPath;
    // Kept in a variable because constData() points into it and is used by several calls below.
    const QByteArray regions = (layer + "blay:regions").toUtf8();
    m.SetProperty(kXmpNsDorrinToplevel, (layer + "blay:layerId").toUtf8().constData(), "2", 0);
    m.SetProperty(kXmpNsDorrinToplevel, regions.constData(), nullptr, kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered);
    // Sets one field of the nth region. XMP arrays count from 1, so n does too.
    auto item = [&](int n, const QString& key, const QString& value) {
        m.SetProperty(kXmpNsDorrinToplevel, (layer + QStringLiteral("blay:regions[%1]/").arg(n) + key).toUtf8().constData(),
                      XQString(value), 0);
    };
    // The three empty structs are created first, so that each path built by item() finds its
    // element.
    for (int n = 1; n <= 3; ++n)
        m.AppendArrayItem(kXmpNsDorrinToplevel, regions.constData(), kXMP_PropArrayIsOrdered, nullptr,
                          kXMP_PropValueIsStruct);
    item(1, QStringLiteral("breg:type"), QStringLiteral("CIRCULAR"));
    item(1, QStringLiteral("breg:regionid"), QStringLiteral("1"));
    item(1, QStringLiteral("breg:regionpos"), QStringLiteral("0"));
    item(2, QStringLiteral("breg:type"), QStringLiteral("Circular")); // no id: dropped
    item(2, QStringLiteral("breg:regionpos"), QStringLiteral("1"));
    item(3, QStringLiteral("breg:type"), QStringLiteral("Hexagon")); // unknown: skipped
    item(3, QStringLiteral("breg:regionid"), QStringLiteral("3"));
    item(3, QStringLiteral("breg:regionpos"), QStringLiteral("2"));
    SettingsLayer back;
    // The load still reports true although two of the three items are left out, so the result
    // alone does not say that every region came through; the size check does.
    ASSERT_TRUE(back.loadXMP(m, layer, false, ns(), 66, false));
    ASSERT_EQ(back.regions.size(), 1);
    EXPECT_TRUE(dynamic_cast<CircularSettingsRegion*>(back.regions.value(1)));
}

TEST_F(RegionXmp, BrushStrokeCases)
{
    // Builds a stroke packet in which version, intensity and mode vary; the colour is a name and
    // the list holds two points.
    auto strokeMeta = [](const QString& version, const QString& intensity, const QString& mode) {
        Meta m = freshMeta();
        set(m, QStringLiteral("breg:strokeVersion"), version);
        set(m, QStringLiteral("breg:intensity"), intensity);
        set(m, QStringLiteral("breg:mode"), mode);
        set(m, QStringLiteral("breg:color"), QStringLiteral("red"));
        set(m, QStringLiteral("breg:point_list"), QStringLiteral("10 20; 30 40"));
        return m;
    };
    // The intensity is stored as a whole percentage: "33" reads as 0.33, while "33.5" is no whole
    // number and reads as 0. The mode word is compared with its case, so "Eraser" falls back to
    // normal. An unknown stroke version costs the stroke its points but not its other values, and
    // the load stays true, unlike a region with a newer version.
    struct Case {
        const char* version;
        const char* intensity;
        const char* mode;
        double intensityRead;
        CBrushRegion::PaintMode modeRead;
        int points;
    } cases[] = {
        {"1", "33.5", "eraser", 0.0, CBrushRegion::PaintEraser, 2},
        {"1", "33", "Eraser", 0.33, CBrushRegion::PaintNormal, 2},
        {"1", "50", "normal", 0.5, CBrushRegion::PaintNormal, 2},
        {"2", "50", "normal", 0.5, CBrushRegion::PaintNormal, 0},
    };
    for (const Case& c : cases) {
        Meta m = strokeMeta(c.version, c.intensity, c.mode);
        // The starting intensity 0.75 and colour white appear in no expected result, so a value
        // that was not read would show.
        CBrushStroke s(80, 0.75, Qt::white, CBrushRegion::PaintNormal);
        ASSERT_TRUE(s.loadXMP(m, kPath, ns()));
        EXPECT_DOUBLE_EQ(s.intensity(), c.intensityRead) << c.intensity;
        EXPECT_EQ(s.paintMode(), c.modeRead) << c.mode;
        EXPECT_EQ(s.points().size(), c.points) << c.version;
        EXPECT_EQ(s.color(), QColor(Qt::red));
    }
    {   // version 0: array of points, replaced by the text on saving
        Meta m = freshMeta();
        const QByteArray array = (kPath + "breg:point_list").toUtf8();
        for (const char* item : {"10 20", "30 40"})
            m.AppendArrayItem(kXmpNsDorrinToplevel, array.constData(), kXMP_PropArrayIsOrdered, item, 0);
        CBrushStroke s(80, 0.75, Qt::white, CBrushRegion::PaintNormal);
        ASSERT_TRUE(s.loadXMP(m, kPath, ns()));
        EXPECT_EQ(s.points(), QPolygon(QVector<QPoint>{QPoint(10, 20), QPoint(30, 40)}));
        ASSERT_TRUE(s.saveXMP(m, kPath, ns()));
        XQString text;
        // For an array the toolkit returns an empty value, so the comparison that follows also
        // shows that the array form is gone.
        ASSERT_TRUE(m.GetProperty(kXmpNsDorrinToplevel, array.constData(), &text, nullptr));
        EXPECT_EQ(text.value(), QStringLiteral("10 20; 30 40"));
    }
    {   // a region without colour reads no strokes but still succeeds; size 500 is kept
        CBrushRegion r(QSize(10, 10));
        r.regionid = 1;
        r.regionpos = 0;
        r.appendStroke(new CBrushStroke(10, 0.5, Qt::white, CBrushRegion::PaintNormal));
        Meta m = freshMeta();
        // This saved packet is the basis for all reads in the block; between them a single key is
        // changed at a time.
        ASSERT_TRUE(r.saveXMP(m, kPath, ns()));
        set(m, QStringLiteral("breg:brushSize"), QStringLiteral("500"));
        // Braces are needed: with round brackets the line would declare a function instead of a
        // region.
        CBrushRegion full{QSize()};
        ASSERT_TRUE(full.loadXMP(m, kPath, ns()));
        EXPECT_EQ(full.strokes().size(), 1);
        EXPECT_EQ(full.brushSize(), 500);
        // A damaged size is held to the widest feather; no number gives the default size.
        for (const auto& [stored, size] : {std::pair<const char*, int>{"2000000000", 4000}, {"-1", 2}, {"nan", 80}}) {
            set(m, QStringLiteral("breg:brushSize"), QString::fromLatin1(stored));
            // "-1" is a number and is raised to the lowest size, 2, whereas "nan" is none and
            // gives 80.
            CBrushRegion held{QSize()};
            ASSERT_TRUE(held.loadXMP(m, kPath, ns()));
            EXPECT_EQ(held.brushSize(), size) << stored;
        }
        set(m, QStringLiteral("breg:brushSize"), QStringLiteral("500"));
        // The size is back at 500, so the packet differs from the one that gave a stroke above by
        // the colour alone.
        m.DeleteProperty(kXmpNsDorrinToplevel, (kPath + "breg:color").toUtf8().constData());
        CBrushRegion noColour{QSize()};
        EXPECT_TRUE(noColour.loadXMP(m, kPath, ns()));
        EXPECT_TRUE(noColour.strokes().isEmpty());
    }
    {   // a region without strokes writes no stroke list
        CBrushRegion r(QSize(10, 10));
        Meta m = freshMeta();
        r.saveXMP(m, kPath, ns());
        EXPECT_FALSE(m.DoesPropertyExist(kXmpNsDorrinToplevel, (kPath + "breg:stroke_list").toUtf8().constData()));
    }
}

// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList g_debugLines;
void collectDebug(QtMsgType, const QMessageLogContext&, const QString& text) { g_debugLines << text; }

// A toolkit error (a namespace nobody registered) makes each operation false and logs, for each
// operation that met it, the one line "<operation>  XMP Error: <id>, <message>".
TEST_F(RegionXmp, XmpErrorIsLoggedAsOneLineAndReportsFalse)
{
    const QString unknownNs = QStringLiteral("http://unregistered.invalid/ns/");
    CPolygonRegion polygon;
    CircularSettingsRegion circle;
    polygon.regionid = circle.regionid = 1;
    polygon.regionpos = circle.regionpos = 0;
    struct Case {
        QStringList operations; // in the order they log
        std::function<bool(Meta&)> run;
    };
    // The calls written with SettingsRegion:: bypass the virtual call, so the base part runs alone
    // and logs one line. The last two go through the derived method, where the base part logs
    // first and the derived part then meets the error itself, which gives two lines.
    const std::vector<Case> cases = {
        {{"SettingsRegion::saveXMP:"}, [&](Meta& m) { return circle.SettingsRegion::saveXMP(m, kPath, unknownNs); }},
        {{"SettingsRegion::loadXMP:"}, [&](Meta& m) { return circle.SettingsRegion::loadXMP(m, kPath, unknownNs); }},
        {{"SettingsRegion::saveXMP:", "CShapeRegion::saveXMP:"},
         [&](Meta& m) { return polygon.saveXMP(m, kPath, unknownNs); }},
        {{"SettingsRegion::saveXMP:", "CircularSettingsRegion::saveXMP:"},
         [&](Meta& m) { return circle.saveXMP(m, kPath, unknownNs); }},
    };
    for (const Case& c : cases) {
        Meta m = freshMeta();
        g_debugLines.clear();
        // The handler is swapped for the one call only. No assertion may stand before it is
        // restored, since a failing ASSERT leaves the test at once and the collector would stay
        // installed.
        QtMessageHandler previous = qInstallMessageHandler(collectDebug);
        const bool result = c.run(m);
        qInstallMessageHandler(previous);
        const std::string what = c.operations.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(result) << what;
        // An ASSERT, because the loop below uses the index of an operation to reach its log line.
        ASSERT_EQ(g_debugLines.size(), c.operations.size())
            << what << ": " << g_debugLines.join(QLatin1Char('|')).toStdString();
        for (int i = 0; i < c.operations.size(); ++i) {
            // The name is escaped so that it matches literally. After two blanks and "XMP Error: "
            // come a number, which may be negative, and a message that must not be empty. The dot
            // does not match a line break, so a message spread over several lines fails.
            const QRegularExpression form(QStringLiteral("^") + QRegularExpression::escape(c.operations[i])
                                          + QStringLiteral("  XMP Error: -?\\d+, \\S.*$"));
            EXPECT_TRUE(form.match(g_debugLines[i]).hasMatch()) << g_debugLines[i].toStdString();
        }
    }
}

} // namespace

LMV_OFFSCREEN_TEST_MAIN(QGuiApplication)
