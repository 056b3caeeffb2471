// The built-in graduated-filter presets: the masks their controls give, applying and finding a
// preset by name and by content, and what a preset leaves of the stack it rewrites.
#include "GraduatedFilterPresetManager.h"
#include "ParameterHelpers.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

GraduatedFilterPresetManager& manager() { return GraduatedFilterPresetManager::get(); }

// A stack whose block 0, mask 0 and crop differ from the defaults, to see what survives.
void customise(QLMVParams& s)
{
    // Index 3 is written below, so the stack needs at least four blocks. Blocks 0 and 3 are both
    // touched because a preset keeps the first and resets the other.
    s.params(0)->iOutLUTstrength = 42;
    s.params(0)->bGroupTone = true;
    s.mask(0)->feather = 0.33f;
    s.params(3)->iFinishExposure = 7;
    s.mask(3)->type = 2;
    s.crop()->crop_w = 0.5f;
}

}  // namespace

TEST(GraduatedFilter, ScaleLinearly)
{
    // The arguments are two points and a position: x1, y1, x2, y2, x. Here 1 maps to 0 and 0 maps
    // to 100, so 0.25 lies three quarters of the way to 100 and gives 75. The first x may be
    // larger than the second.
    EXPECT_FLOAT_EQ(GraduatedFilter::scaleLinearly(1, 0, 0, 100, 0.25f), 75.0f);
    EXPECT_FLOAT_EQ(GraduatedFilter::scaleLinearly(0, 0, 1, 100, 0.5f), 50.0f);
    // One unit of x adds 10, so x = 2, one unit past the second point, gives 10 + 2 * 10 = 30.
    EXPECT_FLOAT_EQ(GraduatedFilter::scaleLinearly(0, 10, 1, 20, 2.0f), 30.0f);  // no clamping
}

TEST(GraduatedFilter, MaskFromControls)
{
    // Each row holds control values, then the mask expected from them. For a radial mask the root
    // of width squared plus height squared grows from 0.1 at size 0 to 2.0 at size 200. Size 100
    // gives 1.05, which a round mask splits into 1.05 / sqrt(2) = 0.7425 on each axis. Shape 100
    // makes the width ten times the height, shape -100 the reverse. Strength s becomes a
    // transparency of 1 - s / 100.
    struct Case {
        const char* what;
        int layer;
        bool radial;
        int shape, size, feather, rotation;
        float cy;
        int strength;
        int type;
        float width, height, featherOut, transparency;
        bool invert;
    } cases[] = {
        {"round, size 100", 1, true, 0, 100, 50, 0, 0.5f, 100, 2, 0.7425f, 0.7425f, 0.5f, 0.0f, false},
        {"wide, size 200", 1, true, 100, 200, 0, 0, 0.5f, 100, 2, 1.9901f, 0.1990f, 0.0f, 0.0f, false},
        {"tall, size 200", 2, true, -100, 200, 100, 0, 0.5f, 0, 2, 0.1990f, 1.9901f, 1.0f, 1.0f, true},
        {"size 0", 1, true, 0, 0, 0, 0, 0.5f, 50, 2, 0.0707f, 0.0707f, 0.0f, 0.5f, false},
        {"linear top", 1, false, 0, 100, 80, 0, 0.75f, 100, 3, 0.0f, 0.125f, 0.8f, 0.0f, false},
        {"linear bottom", 2, false, 0, 100, 80, 0, 0.75f, 100, 4, 0.0f, 0.375f, 0.8f, 0.0f, false},
        {"linear, other layer is bottom", 3, false, 0, 200, 0, 0, 0.25f, 100, 4, 0.0f, 0.25f, 0.0f, 0.0f, false},
    };
    // For a linear mask the top layer's height is (1 - cy) * size / 200, while layers 2 and 3 use
    // cy in place of 1 - cy. With cy 0.75 and size 100 that is 0.25 * 0.5 = 0.125 for the top and
    // 0.75 * 0.5 = 0.375 for the bottom.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LMVMask m;
        // Bytes of 0x7f read as a float of about 3.4e38, far from any value expected below.
        std::memset(&m, 0x7f, sizeof m);  // every field must be written
        GraduatedFilter::fillParamsMaskFromUI(&m, c.layer, c.radial, c.shape, c.size, c.feather, c.rotation, 0.3f,
                                              c.cy, c.strength);
        EXPECT_EQ(m.type, c.type);
        EXPECT_NEAR(m.width, c.width, 1e-4);
        EXPECT_NEAR(m.height, c.height, 1e-4);
        EXPECT_NEAR(m.feather, c.featherOut, 1e-6);
        EXPECT_NEAR(m.transparency, c.transparency, 1e-6);
        // Both radial layers use the same ellipse, so the second covers the outside by being
        // inverted. Linear layers need no inversion, because their types 3 and 4 already tell the
        // two sides apart.
        EXPECT_EQ(m.invert, c.invert);
        EXPECT_EQ(m.radius, 0.0f);
        EXPECT_EQ(m.angle, float(c.rotation));
        EXPECT_EQ(m.centerX, 0.3f);
        EXPECT_EQ(m.centerY, c.cy);
    }
    LMVMask turned{};
    // A negative rotation goes in as it is and is not wrapped to a positive angle.
    GraduatedFilter::fillParamsMaskFromUI(&turned, 1, true, 0, 100, 50, -45, 0.5f, 0.5f, 100);
    EXPECT_EQ(turned.angle, -45.0f);
}

TEST(GraduatedFilterPresets, ListNamesAndTypes)
{
    // The order counts as well as the names: the first six presets are radial (type 1), the last
    // six linear (type 2). These numbers are not the mask types, where 2 is radial and 3 and 4 are
    // linear.
    const char* names[] = {"Heavy Portrait Vignette",   "Light Portrait Vignette", "Brighten Edges Vignette",
                           "Edge Depth Vignette",       "Center Boost Vignette",   "Reset Vignette",
                           "Blue Sky Field Gradient",   "Desert Landscape Gradient", "Amber Field Gradient",
                           "Waterfront Gradient",       "Shadow Floor Gradient",   "Reset Linear Gradient"};
    const auto presets = manager().presets();
    ASSERT_EQ(presets.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(presets[i].name(), QString::fromLatin1(names[i]));
        EXPECT_EQ(presets[i].type(), i < 6 ? 1 : 2) << names[i];
    }
    EXPECT_EQ(GraduatedFilterPreset().type(), 0);
}

// The mask table: every preset's two masks, within 1e-4.
TEST(GraduatedFilterPresets, MaskTable)
{
    // One row serves both layers, since a preset gives them the same width, height and feather;
    // type1 is the type of layer 1, from which the loop derives that of layer 2. The numbers lead
    // back to a size: 1.1791 * sqrt(2) = 1.6675 = 0.1 + 0.0095 * 165, so size 165, and a linear
    // height of 0.075 at centre 0.5 is size 30.
    struct Row {
        const char* name;
        int type1;
        float width, height, feather;
    } rows[] = {
        {"Heavy Portrait Vignette", 2, 1.1791f, 1.1791f, 0.8f},
        {"Light Portrait Vignette", 2, 1.1791f, 1.1791f, 0.8f},
        {"Brighten Edges Vignette", 2, 0.9924f, 1.2805f, 0.75f},
        {"Edge Depth Vignette", 2, 1.1232f, 1.5386f, 0.7f},
        {"Center Boost Vignette", 2, 1.0112f, 1.0112f, 0.6f},
        {"Reset Vignette", 2, 1.0783f, 1.0783f, 0.3f},
        {"Blue Sky Field Gradient", 3, 0.0f, 0.25f, 0.75f},
        {"Desert Landscape Gradient", 3, 0.0f, 0.25f, 1.0f},
        {"Amber Field Gradient", 3, 0.0f, 0.5f, 0.5f},
        {"Waterfront Gradient", 3, 0.0f, 0.25f, 0.8f},
        {"Shadow Floor Gradient", 3, 0.0f, 0.075f, 1.0f},
        {"Reset Linear Gradient", 3, 0.0f, 0.5f, 0.4f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QLMVParams s(4);
        ASSERT_TRUE(manager().applyPreset(&s, QString::fromLatin1(r.name)));
        const bool radial = r.type1 == 2;
        for (int layer = 1; layer <= 2; ++layer) {
            const LMVMask& m = *s.mask(layer);
            EXPECT_EQ(m.type, radial ? 2 : (layer == 1 ? 3 : 4));
            EXPECT_NEAR(m.width, r.width, 1e-4);
            EXPECT_NEAR(m.height, r.height, 1e-4);
            EXPECT_NEAR(m.feather, r.feather, 1e-6);
            EXPECT_EQ(m.invert, radial && layer == 2);
            EXPECT_EQ(m.centerX, 0.5f);
            EXPECT_EQ(m.centerY, 0.5f);
            EXPECT_EQ(m.radius, 0.0f);
            EXPECT_EQ(m.angle, 0.0f);
            EXPECT_EQ(m.transparency, 0.0f);
        }
        EXPECT_TRUE(s.gradFiltersEnabled());
        EXPECT_TRUE(s.params(1)->bGroupFinishing);
        EXPECT_TRUE(s.params(2)->bGroupFinishing);
    }
}

TEST(GraduatedFilterPresets, Adjustments)
{
    QLMVParams s(4);
    ASSERT_TRUE(manager().applyPreset(&s, "Amber Field Gradient"));
    const LMVParams& top = *s.params(1);
    const LMVParams& bottom = *s.params(2);
    // A switch and its value are stored apart: an adjustment can be off and still carry a number,
    // which has to arrive in the stack as well.
    EXPECT_TRUE(top.bFinishExposure);
    EXPECT_EQ(top.iFinishExposure, -30);
    EXPECT_FALSE(top.bFinishBlacks);  // "off +100"
    EXPECT_EQ(top.iFinishBlacks, 100);
    EXPECT_FALSE(top.bFinishShadows);
    EXPECT_EQ(top.iFinishShadows, -100);
    // Sky and foliage are separate looks with a switch each, and the foliage look has two
    // identifiers, green and brown. In this preset the top layer has the sky and the bottom one
    // the foliage.
    EXPECT_TRUE(top.bBuiltinInLutSky);
    EXPECT_EQ(stringFromGuid(top.guidBuiltinInlutSky), "9b898c586addc5d7f27a03b2790523f4");
    EXPECT_EQ(top.iBuiltinInLutSky, 60);
    EXPECT_TRUE(top.bGroupColor);
    EXPECT_FALSE(bottom.bBuiltinInLutSky);
    EXPECT_TRUE(bottom.bBuiltinInLutFoliage);
    EXPECT_EQ(stringFromGuid(bottom.guidBuiltinInlutFoliageGreen), "a150dd7b4dd12da3fa540df95dde938f");
    EXPECT_EQ(bottom.iFinishSaturation, -15);
    EXPECT_EQ(stringFromGuid(bottom.guidBuiltinInlutFoliageBrown), "a5dc5b180d3e730407cdf780dd7e3a8c");
    EXPECT_EQ(bottom.iBuiltinInLutFoliageBrown, 60);
    EXPECT_EQ(bottom.lvOpacity, 100);  // untouched fields keep the empty record's values
    EXPECT_FALSE(bottom.bGroupTone);

    QLMVParams d(4);
    ASSERT_TRUE(manager().applyPreset(&d, "Desert Landscape Gradient"));
    // A preset may name only one of the two foliage looks: here brown is set and green stays at
    // zeroGuid().
    EXPECT_TRUE(d.params(2)->guidBuiltinInlutFoliageGreen == zeroGuid());
    EXPECT_EQ(stringFromGuid(d.params(2)->guidBuiltinInlutFoliageBrown), "c38430dc8256b608db843e07b649dd98");
    EXPECT_EQ(stringFromGuid(d.params(1)->guidBuiltinInlutSky), "1e4b9d7a94e52ea08ee4114e99cd5b2f");

    QLMVParams w(4);
    ASSERT_TRUE(manager().applyPreset(&w, "Waterfront Gradient"));
    EXPECT_TRUE(w.params(1)->bFinishTemp);
    EXPECT_EQ(w.params(1)->iFinishTemp, -20);
    EXPECT_EQ(w.params(2)->iBuiltinInLutSky, 75);

    // The resets leave the filter on, with masks, and nothing switched on.
    for (const char* name : {"Reset Vignette", "Reset Linear Gradient"}) {
        SCOPED_TRACE(name);
        QLMVParams r(4);
        ASSERT_TRUE(manager().applyPreset(&r, name));
        EXPECT_TRUE(r.gradFiltersEnabled());
        // A reset layer differs from the empty record only in bGroupFinishing, so the expected
        // record is built that way and compared as a whole.
        LMVParams expected;
        QLMVPlatform::initializeEmptyParams(&expected);
        expected.bGroupFinishing = true;
        EXPECT_TRUE(*r.params(1) == expected);
        EXPECT_TRUE(*r.params(2) == expected);
        EXPECT_NE(r.mask(1)->type, 0);
    }
}

// Every finishing adjustment of every preset, layer by layer, written as the presets are
// described ("Name v" switches it on, "Name off v" leaves it off); an adjustment a layer does not
// name keeps the empty record's switch and value.
TEST(GraduatedFilterPresets, EveryFinishingAdjustmentOfEveryPreset)
{
    // Pointers to members let one loop read all nine adjustments. The switch and the value of a
    // row must belong to the same adjustment, or the loop checks the wrong pair.
    struct Field {
        const char* name;
        bool LMVParams::*on;
        int32_t LMVParams::*value;
    };
    const Field fields[] = {
        {"Temp", &LMVParams::bFinishTemp, &LMVParams::iFinishTemp},
        {"Exposure", &LMVParams::bFinishExposure, &LMVParams::iFinishExposure},
        {"Contrast", &LMVParams::bFinishContrast, &LMVParams::iFinishContrast},
        {"Blacks", &LMVParams::bFinishBlacks, &LMVParams::iFinishBlacks},
        {"Shadows", &LMVParams::bFinishShadows, &LMVParams::iFinishShadows},
        {"Highlights", &LMVParams::bFinishHighlights, &LMVParams::iFinishHighlights},
        {"Whites", &LMVParams::bFinishWhites, &LMVParams::iFinishWhites},
        {"Saturation", &LMVParams::bFinishSaturation, &LMVParams::iFinishSaturation},
        {"Vibrancy", &LMVParams::bFinishVibrancy, &LMVParams::iFinishVibrancy},
    };
    struct Row {
        const char* preset;
        const char* layer1;
        const char* layer2;
    };
    // The two reset presets have no row here, as the Adjustments test compares their layers whole.
    // A name that matches no entry in fields is ignored by the loop, so a misspelt one would leave
    // the empty record's values expected.
    const Row rows[] = {
        {"Heavy Portrait Vignette", "", "Exposure -50, Contrast -50, Shadows -50, Highlights 25, Saturation -40"},
        {"Light Portrait Vignette", "",
         "Exposure -25, Contrast -25, Shadows 0, Highlights 15, Whites 0, Saturation -20"},
        {"Brighten Edges Vignette", "",
         "Exposure 30, Contrast -40, Blacks -30, Shadows -60, Highlights 70, Whites 70, Saturation -25, "
         "Vibrancy -30"},
        {"Edge Depth Vignette", "",
         "Exposure -100, Contrast 100, Blacks off 0, Shadows 50, Highlights off -75, Whites -40, "
         "Saturation -20, Vibrancy -100"},
        {"Center Boost Vignette",
         "Exposure off 0, Contrast 30, Blacks off 0, Shadows off 0, Highlights -15, Whites 70, Saturation 25, "
         "Vibrancy 50",
         ""},
        {"Blue Sky Field Gradient", "Exposure -15, Contrast 20, Highlights -20, Whites 20, Vibrancy -25",
         "Exposure -5, Highlights -10, Vibrancy 20"},
        {"Desert Landscape Gradient", "Exposure -10", "Exposure off 0, Contrast 30, Saturation 5, Vibrancy -25"},
        {"Amber Field Gradient",
         "Exposure -30, Contrast 35, Blacks off 100, Shadows off -100, Highlights -50, Whites -25, "
         "Saturation 25, Vibrancy 50",
         "Contrast 25, Highlights 10, Saturation -15"},
        {"Waterfront Gradient",
         "Temp -20, Exposure -15, Contrast 25, Blacks -10, Shadows 30, Highlights off 0, Whites 30",
         "Exposure -5, Contrast off 0, Highlights -30, Whites 30"},
        {"Shadow Floor Gradient", "",
         "Exposure -20, Contrast 40, Blacks -30, Shadows -10, Highlights 35, Whites 30, Vibrancy -60"},
    };
    LMVParams empty;
    QLMVPlatform::initializeEmptyParams(&empty);
    for (const Row& row : rows) {
        QLMVParams s(4);
        ASSERT_TRUE(manager().applyPreset(&s, row.preset)) << row.preset;
        const char* layers[] = {row.layer1, row.layer2};
        for (int layer = 1; layer <= 2; ++layer) {
            const LMVParams& got = *s.params(layer);
            EXPECT_TRUE(got.bGroupFinishing) << row.preset << ", layer " << layer;
            const QStringList entries =
                QString::fromUtf8(layers[layer - 1]).split(QStringLiteral(", "), Qt::SkipEmptyParts);
            for (const Field& f : fields) {
                SCOPED_TRACE(std::string(row.preset) + ", layer " + std::to_string(layer) + ", " + f.name);
                // The expectation starts from the empty record and changes only if an entry names
                // this field, so a layer with an empty description is expected to have no
                // adjustment at all.
                bool on = empty.*f.on;
                int value = empty.*f.value;
                for (const QString& entry : entries) {
                    const QStringList words = entry.split(QLatin1Char(' '));
                    if (words.first() != QLatin1String(f.name))
                        continue;
                    // "Exposure -50" has two words, so it is on with -50. "Blacks off 100" has
                    // three, so it is off, and the last word still gives the value 100.
                    on = words.size() == 2;
                    value = words.last().toInt();
                }
                EXPECT_EQ(got.*f.on, on);
                EXPECT_EQ(got.*f.value, value);
            }
        }
    }
}

TEST(GraduatedFilterPresets, KeepsBlockZeroAndResetsTheRest)
{
    QLMVParams s(4);
    customise(s);
    const LMVParams block0 = *s.params(0);
    const LMVMask mask0 = *s.mask(0);
    ASSERT_TRUE(manager().applyPreset(&s, "Heavy Portrait Vignette"));
    EXPECT_TRUE(*s.params(0) == block0);
    EXPECT_EQ(std::memcmp(s.mask(0), &mask0, sizeof mask0), 0);
    // A newly built stack supplies the expected block 3, so the exposure of 7 and the mask type 2
    // from customise() both have to be gone.
    QLMVParams fresh(4);
    EXPECT_TRUE(*s.params(3) == *fresh.params(3));
    EXPECT_EQ(std::memcmp(s.mask(3), fresh.mask(3), sizeof(LMVMask)), 0);
    EXPECT_EQ(s.crop()->crop_w, 1.0f);
}

TEST(GraduatedFilterPresets, UnknownNameRefused)
{
    // The lookup is exact and case-sensitive: the second name differs from a real preset only in
    // its capitals.
    for (const char* name : {"No Such Preset", "amber field gradient", ""}) {
        QLMVParams s(4);
        customise(s);
        QLMVParams before(&s);
        EXPECT_FALSE(manager().applyPreset(&s, name)) << name;
        // The name has to be checked before anything is written, so that a refused call leaves the
        // stack as it was.
        EXPECT_TRUE(s.IsEqual(&before)) << name;
        EXPECT_EQ(s.mask(3)->type, 2);
    }
}

TEST(GraduatedFilterPresets, FindAfterApply)
{
    for (const GraduatedFilterPreset& p : manager().presets()) {
        SCOPED_TRACE(p.name().toStdString());
        QLMVParams s(4);
        // Presets leave block 0 alone, so a setting there must not stop the preset from being
        // found.
        s.params(0)->bGroupTone = true;
        ASSERT_TRUE(manager().applyPreset(&s, p.name()));
        const GraduatedFilterPreset* found = manager().findPreset(&s);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name(), p.name());  // Heavy and Light differ in layer 2 only

        // Blend is not compared; the feather is.
        s.mask(1)->transparency = 0.4f;
        s.mask(2)->transparency = 0.9f;
        found = manager().findPreset(&s);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name(), p.name());
        // 0.01 is one step of the feather control (feather 50 gives 0.5), so the smallest change a
        // user can make already loses the match.
        s.mask(2)->feather += 0.01f;
        EXPECT_EQ(manager().findPreset(&s), nullptr);
    }
}

TEST(GraduatedFilterPresets, NoMatch)
{
    QLMVParams plain(4);
    EXPECT_EQ(manager().findPreset(&plain), nullptr);
    // Null is a permitted argument and means no match.
    EXPECT_EQ(manager().findPreset(nullptr), nullptr);

    // One active layer too many.
    QLMVParams s(4);
    ASSERT_TRUE(manager().applyPreset(&s, "Shadow Floor Gradient"));
    // Presets use layers 1 and 2. A mask type other than 0 in layer 3 makes a third layer active,
    // and the match is lost although the first two are unchanged.
    s.mask(3)->type = 2;
    EXPECT_EQ(manager().findPreset(&s), nullptr);

    // A changed setting in layer 1.
    QLMVParams t(4);
    ASSERT_TRUE(manager().applyPreset(&t, "Center Boost Vignette"));
    // The preset has Whites at 70, so a difference of one unit is enough.
    t.params(1)->iFinishWhites = 69;
    EXPECT_EQ(manager().findPreset(&t), nullptr);

    // A NaN never matches.
    QLMVParams n(4);
    ASSERT_TRUE(manager().applyPreset(&n, "Reset Vignette"));
    // b is copied from a, so the two are equal until both angles become NaN. NaN compares unequal
    // even to itself, so masks with the same bytes then differ; a comparison by memcmp would still
    // match them.
    LMVMask a = *n.mask(1), b = a;
    EXPECT_TRUE(manager().isEqualCustom(a, b));
    a.angle = b.angle = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(manager().isEqualCustom(a, b));
}
