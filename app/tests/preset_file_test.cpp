// Preset files: golden files of every version read, written and read again; the read-only
// flags across versions; value forms; what a reader tolerates and what a failed save keeps.
#include "PresetTestHelpers.h"
#include "QLMVParams.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <sys/resource.h>

using namespace presettest;

namespace {

// A failed save is recorded but does not stop the test, so the bytes returned after a failure are
// whatever readAll finds at the path. The bytes are returned so that callers can compare two saves
// exactly or search the text.
QByteArray saved(const PresetFile& file, const QString& path, bool clearReadOnly = false)
{
    EXPECT_TRUE(file.save(path, clearReadOnly));
    return readAll(path);
}

// Mask values are written with six significant digits: what a write keeps of them.
void roundMasksAsWritten(const PresetFile& file)
{
    // The list is a copy, but its shared pointers lead to the same Preset objects, so the rounding
    // below changes the presets of the file passed in, const or not. Take any bytes needed from
    // the unrounded file before this call.
    QList<QSharedPointer<Preset>> presets = file.ungroupedPresets();
    for (PresetGroup* g : file.groups())
        presets += g->presets();
    for (const auto& p : presets)
        for (int i = 0; i < p->paramsStack()->count(); ++i) {
            // Masks of every layer are rounded, including those of layers that a save would leave
            // out. The type and invert fields are no floats and need no rounding.
            LMVMask* m = p->paramsStack()->mask(i);
            // The pointers let one loop rewrite eight fields in place. A width of 1.179104 becomes
            // the text "1.1791" and then the float nearest to that, which is what a reader of the
            // saved file gets.
            for (float* v : {&m->centerX, &m->centerY, &m->width, &m->height, &m->radius, &m->feather, &m->angle,
                             &m->transparency})
                *v = QString::number(double(*v), 'g', 6).toFloat();
        }
}

// The ASSERT lines need a function returning void, and on failure they leave this helper only; the
// calling test goes on. Argument a must be the file that was read first, since it is the side that
// gets rounded; b has already been through text.
void expectSameContent(const PresetFile& a, const PresetFile& b)
{
    roundMasksAsWritten(a);
    // The sizes are asserted before the loops because the loops index both lists by the size of a.
    ASSERT_EQ(a.groups().size(), b.groups().size());
    for (int i = 0; i < a.groups().size(); ++i) {
        EXPECT_TRUE(*a.groups()[i] == *b.groups()[i]) << "group " << i;
        // The uuid is compared by itself, so the check does not depend on what the group's
        // operator== takes into account.
        EXPECT_EQ(a.groups()[i]->uuid(), b.groups()[i]->uuid());
    }
    ASSERT_EQ(a.ungroupedPresets().size(), b.ungroupedPresets().size());
    for (int i = 0; i < a.ungroupedPresets().size(); ++i)
        EXPECT_TRUE(*a.ungroupedPresets()[i] == *b.ungroupedPresets()[i]) << "preset " << i;
}

// Gives one profile element without an XML declaration or a surrounding root, straight from toXml.
// Tests can thus look at the text of a single preset without going through a file; to read it
// back, it has to be wrapped first.
QString profileXml(const Preset& p, bool clearReadOnly = false)
{
    QString text;
    QXmlStreamWriter w(&text);
    p.toXml(w, clearReadOnly);
    return text;
}

class PresetFileTest : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so each test gets its own empty folder, removed
    // with its files at the end. Tests that count the files in the folder rely on this.
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
};

}  // namespace

// The golden files differ in version and layout, so their own bytes are not the yardstick. The
// first save brings a file into the written form; from there on, reading and saving must change
// nothing, down to the byte.
TEST_F(PresetFileTest, GoldenFilesSurviveAWriteAndASecondWriteIsIdentical)
{
    for (const char* name : {"version2.preset", "version3.preset", "version4.preset", "indented.preset"}) {
        SCOPED_TRACE(name);
        auto first = read(goldenPath(name));
        // A file that cannot be read gives an empty PresetFile, and two empty files would compare
        // equal. Without this check a missing golden file would pass the rest of the loop.
        ASSERT_FALSE(first->file.groups().isEmpty() && first->file.ungroupedPresets().isEmpty());
        const QByteArray once = saved(first->file, path("once.preset"));
        auto second = read(path("once.preset"));
        // This rounds the masks of the first file in place, which is harmless here because its
        // bytes were already taken into once.
        expectSameContent(first->file, second->file);
        EXPECT_EQ(saved(second->file, path("twice.preset")), once);
        EXPECT_TRUE(once.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><profiles>"));
        EXPECT_TRUE(once.endsWith("</profiles>\n"));
        // Trimming takes off the one line break allowed, the one after the closing root tag; any
        // other break after a tag is an error.
        EXPECT_FALSE(once.trimmed().contains(">\n")) << "no line breaks between elements";
    }
}

// Pins what the reader makes of one known file. Index 0 of params is the base correction and index
// n is layer n, so params(2) and mask(2) describe the same layer.
TEST_F(PresetFileTest, GoldenVersion4Values)
{
    auto f = read(goldenPath("version4.preset"));
    ASSERT_EQ(f->file.groups().size(), 1);
    PresetGroup* g = f->file.groups()[0];
    EXPECT_EQ(g->uuid(), "5c1f0b52-0d7e-4a55-9f0e-6f3c1d2e7a10");
    EXPECT_EQ(g->name("de"), "Landschaft");
    EXPECT_FALSE(g->isReadOnly());
    auto p = g->preset(0);
    // Reading a group must also set the link from the preset back to the group that holds it.
    EXPECT_EQ(p->group.data(), g);
    EXPECT_EQ(p->name("fr"), "Blaue Stunde");
    EXPECT_EQ(p->descriptionHTML("en"), "Cool shadows<br>and a lifted sky");
    EXPECT_EQ(p->uid, 41);
    EXPECT_TRUE(p->pristine);
    EXPECT_FALSE(p->readOnly);
    // The file counts in hundredths: its 53 becomes 0.53 in memory.
    EXPECT_FLOAT_EQ(p->params(0)->tintScale, 0.53f);
    // The file holds 1 here, since this enumeration is counted from one in files and from zero in
    // memory.
    EXPECT_EQ(p->params(0)->fbSkinToningMode, 0);
    EXPECT_EQ(p->params(0)->iFinishPositiveContrast, 0);  // the file's -12, held to the slider's 0..200
    EXPECT_TRUE(p->params(0)->boutLUT);
    EXPECT_EQ(p->params(0)->outLUT.bytes[1], 0xff);
    EXPECT_FALSE(p->params(0)->bGroupDetails);  // group keys present: nothing is derived
    EXPECT_TRUE(p->paramsStack()->gradFiltersEnabled());
    const LMVParams* layer = p->params(2);
    EXPECT_TRUE(layer->bFinishContrast);
    EXPECT_EQ(layer->iFinishContrast, -25);
    EXPECT_TRUE(layer->bBuiltinInLutSky);
    EXPECT_EQ(layer->iBuiltinInLutSky, 35);
    EXPECT_EQ(p->paramsStack()->mask(2)->type, 3);
    EXPECT_TRUE(p->paramsStack()->mask(2)->invert);
    EXPECT_EQ(p->paramsStack()->mask(1)->type, 2);  // no layer 1 in the file: the new preset's vignette
    ASSERT_EQ(p->iconFiles.size(), 1);
    EXPECT_EQ(p->iconFiles[0].format, "builtIn");
    EXPECT_EQ(p->iconFiles[0].data, QByteArray(":/Style/preset_icons/973-user-selected.svg"));
    ASSERT_EQ(f->file.ungroupedPresets().size(), 1);
    EXPECT_TRUE(f->file.ungroupedPresets()[0]->readOnly);
    EXPECT_TRUE(f->file.ungroupedPresets()[0]->current);
}

// The counterpart of the test above: the same preset, now looked at as text. Strings that span two
// elements, such as the opening of correctionLayer2, fix the order of the elements as well as
// their values.
TEST_F(PresetFileTest, ValuesKeepTheirFormsAfterAWrite)
{
    auto f = read(goldenPath("version4.preset"));
    const QString xml = profileXml(*f->file.groups()[0]->preset(0));
    for (const char* expected :
         {"<tintScale>53</tintScale>", "<contrast>59</contrast>", "<fbSkinToningMode>1</fbSkinToningMode>",
          "<iFinishPositiveContrast>0</iFinishPositiveContrast>", "<outLUT>00ff0000000000000000000000000001</outLUT>",
          "<correctionLayer2><bFinishTemp>", "<guidBuiltinInlutSky>0123456789abcdef0123456789abcdef</guidBuiltinInlutSky>",
          "<iBuiltinInLutSky>35</iBuiltinInLutSky>", "<mask.width>1.1791</mask.width>", "<mask.invert>true</mask.invert>",
          "<iFinishContrast>-25</iFinishContrast>", "<descriptions><description lang=\"en\">",
          "<names><name lang=\"en\">Blue Hour</name><name lang=\"user\">Blaue Stunde</name></names>"})
        EXPECT_TRUE(xml.contains(QLatin1String(expected))) << expected;
    EXPECT_TRUE(xml.contains(QLatin1String("<correctionLayer1><bFinishTemp>")));  // the new preset's vignette
    // Layer 3 has no mask in this preset, and a layer without a mask is not written.
    EXPECT_FALSE(xml.contains(QLatin1String("correctionLayer3")));
    // The element is expected twice in the written preset, so a plain search would not notice one
    // copy going missing. Where a key repeats, the reader takes the last one, as
    // OlderNamesAndRepeats checks.
    EXPECT_EQ(xml.count(QLatin1String("<fbEyeCircles>")), 2);
}

// As a float 0.59 is slightly below 0.59, so times one hundred it is about 58.999997 and plain
// truncation would write 58. A small tolerance added first gives 59, while 0.499 still goes down
// to 49 and 0.505 to 50. For negative values the tolerance points the other way, so -0.53 gives
// -53.
TEST_F(PresetFileTest, HundredthsAreTruncatedAfterAToleranceAwayFromZero)
{
    const struct {
        float value;
        const char* text;
    } cases[] = {{0.499f, "49"}, {0.505f, "50"}, {0.53f, "53"}, {0.59f, "59"}, {0.5f, "50"},
                 {0.6f, "60"},   {0.29f, "29"},  {0.0f, "0"},   {-0.53f, "-53"}, {1.0f, "100"}};
    for (const auto& c : cases) {
        Preset p;
        // The value is set directly in memory, past the limits applied on reading. That is how
        // -0.53 reaches the writer, although a contrast read from a file is held to 0 and above.
        p.params(0)->contrast = c.value;
        EXPECT_TRUE(profileXml(p).contains(QStringLiteral("<contrast>%1</contrast>").arg(c.text))) << c.value;
    }
    // Truncation belongs to writing alone. A fraction in the file is kept on reading, so 55.5
    // gives 0.555 and not 0.55.
    auto f = readText(dir, "<profile><correction><tintScale>55.5</tintScale><contrast>49</contrast>"
                           "</correction></profile>");
    EXPECT_FLOAT_EQ(f->file.ungroupedPresets()[0]->params(0)->tintScale, 0.555f);
    EXPECT_FLOAT_EQ(f->file.ungroupedPresets()[0]->params(0)->contrast, 0.49f);
}

// Checks both directions of the shift by one: a new preset's fbSmoothMode of 1 is written as 2,
// and a 3 read for fbLipSharpType becomes 2. Shifting on one side only would move the setting a
// step with each save and load.
TEST_F(PresetFileTest, CountedFromOneInFiles)
{
    Preset p;
    const QString xml = profileXml(p);
    for (const char* expected : {"<fbSmoothMode>2</fbSmoothMode>", "<fbSkinToningMode>2</fbSkinToningMode>",
                                 "<fbSkinToningType>3</fbSkinToningType>", "<fbSmoothType>2</fbSmoothType>",
                                 "<fbLipSharpType>2</fbLipSharpType>"})
        EXPECT_TRUE(xml.contains(QLatin1String(expected))) << expected;
    auto f = readText(dir, "<profile><correction><fbLipSharpType>3</fbLipSharpType></correction></profile>");
    EXPECT_EQ(f->file.ungroupedPresets()[0]->params(0)->fbLipSharpType, 2);
}

// These texts pin the starting values of a new preset. They matter for reading too, because an
// element absent from a file leaves the new preset's value standing, so changing a default changes
// how sparse files are read.
TEST_F(PresetFileTest, NewPresetWritesTheDefaultsOfANewPreset)
{
    Preset p;
    const QString xml = profileXml(p);
    for (const char* expected :
         {"<uid>0</uid>", "<redeye>1</redeye>", "<readonly>true</readonly><readonly4>false</readonly4><LVVersion>4",
          "<tintMethod>1</tintMethod>", "<contrast>50</contrast>", "<shrp_scal_1>0.5</shrp_scal_1>",
          "<colorSkinToning>4294294697</colorSkinToning>", "<colorBlush>4294799729</colorBlush>",
          "<iBlackEnhance>12</iBlackEnhance>", "<inLUT>00000000000000000000000000000000</inLUT>",
          "<guidBuiltinInlutFoliageGreen>7215dd55be396c262099798f7d37f084</guidBuiltinInlutFoliageGreen>",
          "<bgm_iTolerance>8</bgm_iTolerance>", "<bGroupGradfilter>false</bGroupGradfilter>",
          "<icons/></profile>", "<descriptions/>"})
        EXPECT_TRUE(xml.contains(QLatin1String(expected))) << expected;
}

// Two flags are involved. Version 4 keeps the real one in readonly4 and writes a constant true in
// readonly, while versions 2 and 3 have only readonly. Clearing must therefore act on a different
// element depending on the version.
TEST_F(PresetFileTest, ReadOnlyFlagsAcrossVersions)
{
    // version 4: compatibility "readonly" always true, the real flag in "readonly4"
    auto v4 = readText(dir, "<profile><LVVersion>4</LVVersion><readonly>true</readonly>"
                            "<readonly4>false</readonly4></profile>");
    EXPECT_FALSE(v4->file.ungroupedPresets()[0]->readOnly);
    // no version: a version-4 preset whose flag comes from "readonly4" (absent: false)
    auto none = readText(dir, "<profile><readonly>true</readonly></profile>");
    EXPECT_EQ(none->file.ungroupedPresets()[0]->version, 4);
    EXPECT_FALSE(none->file.ungroupedPresets()[0]->readOnly);
    // version 3 carries readOnly4 in its "readonly"
    auto v3 = readText(dir, "<profile><LVVersion>3</LVVersion><readonly>true</readonly></profile>");
    const auto p3 = v3->file.ungroupedPresets()[0];
    EXPECT_TRUE(p3->readOnly);
    // Reading filled readOnly but left readOnly4 at false, and the version 3 writer takes its
    // readonly from readOnly4. The preset is thus read as read-only yet written as false, even
    // without clearing.
    EXPECT_TRUE(profileXml(*p3).contains(QLatin1String("<readonly>false</readonly><LVVersion>3")));

    // every kind in one group, written with and without clearing
    PresetGroup g(QStringLiteral("Mixed"));
    for (int version : {2, 3, 4}) {
        QSharedPointer<Preset> p(new Preset);
        p->version = version;
        // Both flags are set so that each version has something to clear, whichever of the two its
        // writer uses.
        p->readOnly = p->readOnly4 = true;
        p->setName(QStringLiteral("v%1").arg(version), QStringLiteral("user"));
        g.appendPreset(p);
    }
    PresetFile file;
    // The file is given a pointer to a local group. The group is declared before the file, so it
    // outlives it.
    file.setGroups({&g});
    // With clearing, versions 2 and 3 write readonly as false. Version 4 keeps its constant true
    // there and shows the clearing in readonly4 alone.
    const QString cleared = QString::fromUtf8(saved(file, path("cleared.preset"), true)).trimmed();
    EXPECT_FALSE(cleared.contains(QLatin1String("<readonly4>true")));
    EXPECT_TRUE(cleared.contains(QLatin1String("<readonly>false</readonly><LVVersion>2")));
    EXPECT_TRUE(cleared.contains(QLatin1String("<readonly>false</readonly><LVVersion>3")));
    EXPECT_TRUE(cleared.contains(QLatin1String("<readonly>true</readonly><readonly4>false</readonly4><LVVersion>4")));
    // The group's own pair of flags comes after its presets, just before the closing tag, which is
    // why the end of the text is compared.
    EXPECT_TRUE(cleared.endsWith(QLatin1String("<readonly>true</readonly><readonly4>false</readonly4></group></profiles>")));
    const QString kept = QString::fromUtf8(saved(file, path("kept.preset"), false)).trimmed();
    EXPECT_TRUE(kept.contains(QLatin1String("<readonly>true</readonly><LVVersion>2")));
    EXPECT_TRUE(kept.contains(QLatin1String("<readonly>true</readonly><readonly4>true</readonly4><LVVersion>4")));
    // Read-only presets do not by themselves turn on the group's readonly4 when it is written;
    // that takes setSavedAsReadOnly, as the next step shows.
    EXPECT_TRUE(kept.endsWith(QLatin1String("<readonly>true</readonly><readonly4>false</readonly4></group></profiles>")));
    g.setSavedAsReadOnly(true);
    EXPECT_TRUE(QString::fromUtf8(saved(file, path("kept.preset"), false)).trimmed()
                    .endsWith(QLatin1String("<readonly4>true</readonly4></group></profiles>")));
    // Reads the second write of kept.preset, the one made after setSavedAsReadOnly. The first
    // write to this path has been replaced by then.
    auto back = read(path("kept.preset"));
    EXPECT_TRUE(back->file.groups()[0]->isReadOnly());

    // a writable version-4 preset alone still makes its group read-only for readers of "readonly" only
    PresetGroup writable(QStringLiteral("Mine"));
    QSharedPointer<Preset> mine(new Preset);
    mine->setName(QStringLiteral("mine"), QStringLiteral("user"));
    writable.appendPreset(mine);
    PresetFile own;
    own.setGroups({&writable});
    EXPECT_TRUE(QString::fromUtf8(saved(own, path("own.preset"), true)).trimmed()
                    .endsWith(QLatin1String("<readonly>true</readonly><readonly4>false</readonly4></group></profiles>")));
}

// A group's state on reading depends on its own readonly4 and on its presets. One read-only
// version 3 preset is enough to make the group read-only, even where the group says false.
TEST_F(PresetFileTest, GroupReadOnlyFromItsPresets)
{
    auto v3 = readText(dir, "<group><profile><LVVersion>3</LVVersion><readonly>true</readonly></profile>"
                            "<readonly4>false</readonly4></group>");
    EXPECT_TRUE(v3->file.groups()[0]->isReadOnly());
    // Version 5 is newer than the version 4 a new preset has. Such a preset is read and counted,
    // and it makes its group read-only, but it is left out when the file is saved. The mixed case
    // of the names shows that inside a group the element names are matched without regard to case.
    auto v5 = readText(dir, "<group><PROFILE><LVVersion>5</LVVersion></PROFILE><ReadOnly4>false</ReadOnly4>"
                            "</group>");
    ASSERT_EQ(v5->file.groups()[0]->count(), 1);
    EXPECT_TRUE(v5->file.groups()[0]->isReadOnly());
    EXPECT_FALSE(QString::fromUtf8(saved(v5->file, path("v5.preset"))).contains(QLatin1String("<profile>")));
    // The group's readonly is ignored here, being the compatibility flag; readonly4 decides, and
    // its value may be written in any of these cases.
    auto writable = readText(dir, "<group><profile><LVVersion>4</LVVersion></profile><readonly>true</readonly>"
                                  "<readonly4>False</readonly4></group><group><readonly4>TRUE</readonly4></group>");
    EXPECT_FALSE(writable->file.groups()[0]->isReadOnly());
    EXPECT_TRUE(writable->file.groups()[1]->isReadOnly());
    // at the top level only the lower-case names count
    auto top = readText(dir, "<Profile><uid>1</uid></Profile><Group/>");
    EXPECT_TRUE(top->file.groups().isEmpty());
    EXPECT_TRUE(top->file.ungroupedPresets().isEmpty());
}

// The forms accepted depend on the place. "True" counts for tintOn inside the correction but not
// for current in the profile, and "yes" counts as false. Element names in the correction are
// case-sensitive, so the later TintOn does not undo tintOn.
TEST_F(PresetFileTest, BooleanAndNumberForms)
{
    auto f = readText(dir, "<profile><current>True</current><uid>x</uid><correction><tintOn>True</tintOn>"
                           "<TCCOn>yes</TCCOn><fbSmooth>high</fbSmooth><fbEyeEnlarge>high</fbEyeEnlarge>"
                           "<TintOn>false</TintOn><DCF>-3</DCF><inLUT>zz</inLUT>"
                           "<colorBlush>4294967295</colorBlush></correction></profile>");
    const auto p = f->file.ungroupedPresets()[0];
    EXPECT_FALSE(p->current);
    EXPECT_EQ(p->uid, 0);
    EXPECT_TRUE(p->params(0)->tintOn);
    EXPECT_FALSE(p->params(0)->TCCOn);
    // A text that is no number gives 1 for fbSmooth but 0 for fbEyeEnlarge, so the fallback is
    // chosen per field.
    EXPECT_EQ(p->params(0)->fbSmooth, 1);
    EXPECT_EQ(p->params(0)->fbEyeEnlarge, 0);
    EXPECT_EQ(p->params(0)->DCF, 0);  // held to standard (0) and vivid (1)
    // The largest 32-bit colour does not fit a signed int, so this fails if the value passes
    // through one. It also shows that reading went on after the malformed inLUT before it.
    EXPECT_EQ(p->params(0)->colorBlush, 0xffffffffu);
}

// The enumerations stored one higher: the number read less one, a text that is no number as 0 less
// one, a number past the list its last entry.
TEST_F(PresetFileTest, EnumerationsCountFromOneInTheFile)
{
    // Pointers to members let one loop check all five fields. The entry last is the highest value
    // in memory, one below the highest number in the file: fbSkinToningType ends at 4 here and at
    // 5 in the file.
    const struct {
        const char* element;
        int32_t LMVParams::*field;
        int32_t last;
    } fields[] = {
        {"fbSmoothMode", &LMVParams::fbSmoothMode, 1},         {"fbSmoothType", &LMVParams::fbSmoothType, 2},
        {"fbSkinToningMode", &LMVParams::fbSkinToningMode, 1}, {"fbSkinToningType", &LMVParams::fbSkinToningType, 4},
        {"fbLipSharpType", &LMVParams::fbLipSharpType, 2},
    };
    const struct {
        const char* text;
        // The 99 is a marker rather than an expected value: the comparison below replaces it by
        // the field's own last entry. The -1 is a legal result, reached from 0 and from text that
        // is no number.
        int32_t value;
    } texts[] = {{"2", 1}, {"1", 0}, {"0", -1}, {"x", -1}, {"", -1}, {"99", 99}};
    for (const auto& f : fields)
        for (const auto& t : texts) {
            SCOPED_TRACE(testing::Message() << f.element << " \"" << t.text << "\"");
            auto r = readText(dir, QStringLiteral("<profile><correction><%1>%2</%1></correction></profile>")
                                       .arg(QLatin1String(f.element), QLatin1String(t.text))
                                       .toUtf8());
            EXPECT_EQ(r->file.ungroupedPresets()[0]->params(0)->*f.field, t.value == 99 ? f.last : t.value);
        }
}

// Without any group key, the switches follow from the settings: contrastOn turns on the tone
// group, an iDeltaB of -5 the quick corrections, and with noise removal and sharpening both off
// the details group stays off.
TEST_F(PresetFileTest, GroupSwitchesDerivedOnlyWhenNoneIsGiven)
{
    auto derived = readText(dir, "<profile><correction><contrastOn>true</contrastOn><iDeltaB>-5</iDeltaB>"
                                 "<noiseRemovalOn>false</noiseRemovalOn><sharpenOn>false</sharpenOn>"
                                 "</correction><redeye>1</redeye></profile>");
    const LMVParams* d = derived->file.ungroupedPresets()[0]->params(0);
    EXPECT_TRUE(d->bGroupTone);
    EXPECT_TRUE(d->bGroupQuickCorrect);
    EXPECT_FALSE(d->bGroupDetails);
    EXPECT_TRUE(d->bGroupSkin);  // smoothing is on in a new preset
    EXPECT_TRUE(d->bGroupEyes);  // red eye 1 as it stood when the correction was read
    // A single group key stops the derivation for the whole correction. The tone group therefore
    // stays off here although contrastOn is true.
    auto given = readText(dir, "<profile><correction><contrastOn>true</contrastOn>"
                               "<bGroupFace>true</bGroupFace></correction></profile>");
    const auto g = given->file.ungroupedPresets()[0];
    EXPECT_TRUE(g->params(0)->bGroupFace);
    EXPECT_FALSE(g->params(0)->bGroupTone);
    EXPECT_FALSE(g->paramsStack()->gradFiltersEnabled());
}

// A single name or description is stored under the language "user", and a list adds its languages
// beside it. An empty list, like the descriptions element here, does not clear the single text
// read earlier.
TEST_F(PresetFileTest, NameListsAddToASingleName)
{
    auto f = readText(dir, "<profile><name>Typed</name><names><name lang=\"de\">Deutsch</name></names>"
                           "<description>Said</description><descriptions/></profile>");
    const auto p = f->file.ungroupedPresets()[0];
    EXPECT_EQ(p->names.value("user"), "Typed");
    EXPECT_EQ(p->names.value("de"), "Deutsch");
    EXPECT_EQ(p->descriptions.value("user"), "Said");
}

TEST_F(PresetFileTest, OlderNamesAndRepeats)
{
    auto f = read(goldenPath("version3.preset"));
    const auto p = f->file.groups()[0]->preset(0);
    EXPECT_EQ(p->params(0)->tintMethod, 2);
    EXPECT_EQ(p->params(0)->noiseDetail, 4);  // the current name wins over the older one
    EXPECT_EQ(p->params(0)->fbSmoothMode, 1);  // the file's 3 is past face and body: body
    EXPECT_TRUE(profileXml(*p).contains(QLatin1String("<tintMethod>2</tintMethod>")));
    // Two different rules meet here. When the same key repeats, the last one counts, so 20
    // replaces 10. When an older name stands beside the current one, the current one counts
    // whatever the order, so noiseDetails does not replace the 4.
    auto repeated = readText(dir, "<profile><correction><fbEyeCircles>10</fbEyeCircles>"
                                  "<fbEyeCircles>20</fbEyeCircles><noiseDetail>4</noiseDetail>"
                                  "<noiseDetails>3</noiseDetails></correction></profile>");
    EXPECT_EQ(repeated->file.ungroupedPresets()[0]->params(0)->fbEyeCircles, 20);
    EXPECT_EQ(repeated->file.ungroupedPresets()[0]->params(0)->noiseDetail, 4);
}

// Version 2 has its own element names, units and order, and no group switches. The preset is read,
// changed in memory and written again to show how newer settings are squeezed into that layout.
TEST_F(PresetFileTest, Version2Layout)
{
    auto f = read(goldenPath("version2.preset"));
    const auto p = f->file.ungroupedPresets()[0];
    EXPECT_EQ(p->version, 2);
    EXPECT_EQ(p->name("de"), "Classic Auto");
    EXPECT_EQ(p->params(0)->iFidelity, 50);  // "DCFLevel" is not read back
    EXPECT_EQ(p->params(0)->iBlackEnhance, 12);
    EXPECT_TRUE(p->params(0)->bFAE);
    EXPECT_TRUE(p->params(0)->bGroupColor);
    // A scale of 1.7 is written as 100, the most this layout takes, although a version 4 preset
    // may hold up to 150.
    p->params(0)->tintScale = 1.7f;
    p->params(0)->TCCOn = true;
    // The old layout has no element for this switch, so the writer folds it into the settings it
    // governs: with the colour group off, TCCOn is written as false even though it was just set to
    // true.
    p->params(0)->bGroupColor = false;
    // Written as a fraction here, so 30 becomes 0.3, just as iFidelity 50 becomes the 0.5 of
    // DCFLevel.
    p->params(0)->iLightDiffusion = 30;
    const QString xml = profileXml(*p);
    for (const char* expected :
         {"<name>Classic Auto</name>", "<tintOn>false</tintOn><tintScale>100</tintScale><TCCOn>false</TCCOn>",
          "<DCFLevel>0.5</DCFLevel>", "<lightDiffusionLevel>0.3</lightDiffusionLevel>",
          "<blackEnhance>12</blackEnhance>", "<FAEOn>true</FAEOn></correction></profile>",
          "<readonly>true</readonly><LVVersion>2</LVVersion>"})
        EXPECT_TRUE(xml.contains(QLatin1String(expected))) << expected;
    EXPECT_FALSE(xml.contains(QLatin1String("bGroup")));
    EXPECT_FALSE(xml.contains(QLatin1String("<icons")));
    // The pattern matches opening tags without attributes; closing tags, empty elements and tags
    // with attributes do not count. An element added to or dropped from the version 2 layout
    // changes this total.
    EXPECT_EQ(xml.count(QRegularExpression(QStringLiteral("<[A-Za-z0-9_.]+>"))), 8 + 66 + 1);
}

// The masks are set in the order 1, 3, 2 to show that the layers are written by their index and
// not in the order they were switched on. A mask is needed on each, or the layer would not be
// written.
TEST_F(PresetFileTest, LayersAreWrittenInOrderAndALayerTwoLookSurvives)
{
    Preset p;
    p.paramsStack()->mask(1)->type = MASK_RADIAL;
    p.paramsStack()->mask(3)->type = MASK_ALL;
    p.paramsStack()->mask(2)->type = MASK_TOP;
    p.params(2)->bBuiltinInLutFoliage = true;
    p.params(2)->iBuiltinInLutFoliageBrown = 44;
    p.params(2)->bBuiltinInLutSky = true;
    p.params(2)->guidBuiltinInlutSky.bytes[0] = 0xab;
    const QString xml = profileXml(p);
    EXPECT_LT(xml.indexOf(QLatin1String("correctionLayer1")), xml.indexOf(QLatin1String("correctionLayer2")));
    EXPECT_LT(xml.indexOf(QLatin1String("correctionLayer2")), xml.indexOf(QLatin1String("correctionLayer3")));
    // A bare profile text has no declaration, so it is wrapped into a complete document before it
    // is read back.
    writeAll(path("layers.preset"), "<?xml version=\"1.0\"?><profiles>" + xml.toUtf8() + "</profiles>");
    auto f = read(path("layers.preset"));
    const auto back = f->file.ungroupedPresets()[0];
    EXPECT_TRUE(back->params(2)->bBuiltinInLutFoliage);
    EXPECT_EQ(back->params(2)->iBuiltinInLutFoliageBrown, 44);
    EXPECT_EQ(back->params(2)->guidBuiltinInlutSky.bytes[0], 0xab);
    EXPECT_EQ(back->paramsStack()->mask(2)->type, MASK_TOP);

    // The look settings of layer 2 are still in place, yet removing its mask is enough to drop the
    // whole layer from the text.
    p.paramsStack()->mask(2)->type = MASK_NONE;
    EXPECT_FALSE(profileXml(p).contains(QLatin1String("correctionLayer2")));
}

// A layer block is read only into a layer the stack has (1 to the last): one outside it, the base
// correction included, is skipped whole and the reading goes on after it.
TEST_F(PresetFileTest, ALayerBlockOutsideTheStackIsSkipped)
{
    // The names p, layer and after are stand-alone markup for this test. The method is called with
    // the reader already on the layer element and takes the layer number as an argument, so the
    // element's name plays no part.
    const QString xml = QStringLiteral(
        "<p><layer><bFinishTemp>true</bFinishTemp><iFinishTemp>30</iFinishTemp><mask.type>2</mask.type>"
        "<bGroupFinishing>true</bGroupFinishing></layer><after/></p>");
    const Preset fresh;
    const int count = fresh.paramsStack()->count();
    // Covers both sides of each end: 0 is the base correction, -1 and count lie just outside,
    // count + 1 lies further out, and 1 and count - 1 are the first and last layers that accept a
    // block.
    for (int n : {0, -1, count, count + 1, 1, count - 1}) {
        SCOPED_TRACE(n);
        Preset p;
        QXmlStreamReader reader(xml);
        // The first call enters the outer element, the second stops on the layer block, which is
        // where readCorrectionLayer expects the reader.
        ASSERT_TRUE(reader.readNextStartElement());
        ASSERT_TRUE(reader.readNextStartElement());
        p.readCorrectionLayer(reader, n);
        // Whether the block was read or skipped, the reader must stand on its end tag. Left any
        // earlier, the caller's next step would land among the block's children or stop at its end
        // instead of reaching the next sibling.
        EXPECT_TRUE(reader.isEndElement());
        EXPECT_EQ(reader.name(), QLatin1String("layer"));
        ASSERT_TRUE(reader.readNextStartElement());
        EXPECT_EQ(reader.name(), QLatin1String("after"));
        if (n >= 1 && n < count) {  // the block itself is readable
            EXPECT_TRUE(p.params(n)->bFinishTemp);
            EXPECT_EQ(p.params(n)->iFinishTemp, 30);
            EXPECT_EQ(p.paramsStack()->mask(n)->type, MASK_RADIAL);
        } else {
            // Comparing the whole stack with an untouched one also catches a block that ended up
            // in some other layer.
            EXPECT_TRUE(p.paramsStack()->IsEqual(fresh.paramsStack()));
        }
    }
}

// Reads a file laid out by hand, with white space between elements, names in the wrong case, text
// in place of numbers and keys no longer used. None of these may stop the reading or spoil the
// settings around them.
TEST_F(PresetFileTest, ToleratedContent)
{
    auto f = read(goldenPath("indented.preset"));
    ASSERT_EQ(f->file.groups().size(), 1);
    PresetGroup* g = f->file.groups()[0];
    EXPECT_EQ(g->names().size(), 1);
    EXPECT_EQ(g->name(), "Hand Made");
    ASSERT_EQ(g->count(), 1);
    const auto p = g->preset(0);
    EXPECT_FALSE(p->params(0)->tintOn);  // "TintOn" is not "tintOn"
    EXPECT_EQ(p->params(0)->fbSmooth, 1);
    EXPECT_EQ(p->params(0)->fbEyeEnlarge, 0);
    EXPECT_FALSE(p->params(0)->fbMascaraOn);  // make-up keys of old files are skipped
    EXPECT_TRUE(p->params(1)->bFinishTemp);
    EXPECT_EQ(p->params(1)->iFinishTemp, 30);
    EXPECT_EQ(p->paramsStack()->mask(1)->type, MASK_RADIAL);
    EXPECT_EQ(p->paramsStack()->mask(3)->type, MASK_NONE);
    ASSERT_EQ(p->iconFiles.size(), 1);
    EXPECT_EQ(p->iconFiles[0].format, "svg");
    // Read with both options off, the same file gives a preset without icons; with both on, the
    // group and its preset are marked as built-in.
    auto noIcons = read(goldenPath("indented.preset"), false, false);
    EXPECT_TRUE(noIcons->file.groups()[0]->preset(0)->iconFiles.isEmpty());
    auto builtIn = read(goldenPath("indented.preset"), true, true);
    EXPECT_TRUE(builtIn->file.groups()[0]->builtIn);
    EXPECT_TRUE(builtIn->file.groups()[0]->preset(0)->builtIn);
}

// A group or a profile may itself be the root of a file. Under any other root, such as presets
// here, even a valid profile is ignored, and a missing file simply reads as empty.
TEST_F(PresetFileTest, RootsAndBrokenDocuments)
{
    writeAll(path("group.preset"), "<?xml version=\"1.0\"?><group><names><name lang=\"en\">Solo</name></names></group>");
    EXPECT_EQ(read(path("group.preset"))->file.groups().size(), 1);
    writeAll(path("profile.preset"), "<?xml version=\"1.0\"?><profile><uid>9</uid></profile>");
    EXPECT_EQ(read(path("profile.preset"))->file.ungroupedPresets().size(), 1);
    writeAll(path("other.preset"), "<?xml version=\"1.0\"?><presets><profile/></presets>");
    EXPECT_TRUE(read(path("other.preset"))->file.ungroupedPresets().isEmpty());
    EXPECT_TRUE(read(path("missing.preset"))->file.groups().isEmpty());

    // The text breaks off in the second group: bad is closed by the wrong tag and the root never
    // ends. What was complete before that point is kept, while the group being read is dropped
    // whole, including its preset with uid 3.
    const QByteArray broken = "<?xml version=\"1.0\"?><profiles><group><names><name lang=\"en\">Kept</name></names>"
                              "<profile><uid>1</uid></profile><readonly4>false</readonly4></group>"
                              "<profile><uid>2</uid></profile><group><profile><uid>3</uid><bad></profile>";
    writeAll(path("broken.preset"), broken);
    auto f = read(path("broken.preset"));
    ASSERT_EQ(f->file.groups().size(), 1);
    EXPECT_EQ(f->file.groups()[0]->name(), "Kept");
    ASSERT_EQ(f->file.ungroupedPresets().size(), 1);
    EXPECT_EQ(f->file.ungroupedPresets()[0]->uid, 2);
}

// A save that fails must return false, leave the old bytes in place and clean up after itself. The
// target is given known contents first so that a partly written file would show.
TEST_F(PresetFileTest, AFailedSaveKeepsTheEarlierFile)
{
    const QString target = path("keep.preset");
    ASSERT_TRUE(writeAll(target, "earlier"));
    PresetGroup g(QStringLiteral("Big"));
    // Ten presets make the document longer than the limit of 4096 bytes set below, so the write
    // fails after part of it has gone out.
    for (int i = 0; i < 10; ++i)
        g.appendPreset(QSharedPointer<Preset>(new Preset));
    PresetFile file;
    file.setGroups({&g});
    // A file-size limit makes the write fail halfway, as a full disk would.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default, passing the file-size limit raises SIGXFSZ, which ends the process. With the
    // signal ignored, the write returns an error instead, and that is the case to be tested.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, since a process without
    // privileges could not raise it again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is stored and checked after the limit and the signal handler are restored. The
    // limit holds for the whole process, so a failure message written to a log file in between
    // could be cut off too.
    const bool ok = file.save(target, true);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(readAll(target), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary left behind
    EXPECT_FALSE(file.save(dir.path(), true));                     // a folder is no file
}

TEST_F(PresetFileTest, ASmallSaveThatRunsOutOfDiskKeepsTheEarlierFile)
{
    // A document small enough to sit in the file's buffer until the end: the failure comes with
    // the last write, which the commit alone would not have checked.
    const QString target = path("small.preset");
    ASSERT_TRUE(writeAll(target, "earlier"));
    PresetGroup g(QStringLiteral("Small"));
    g.appendPreset(QSharedPointer<Preset>(new Preset));
    PresetFile file;
    file.setGroups({&g});
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The declaration takes 38 bytes and the root's tags with the final line break 22, so even an
    // empty group passes 64. The document still fits a write buffer, which puts the failure at the
    // end of the save.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = file.save(target, true);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(readAll(target), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary left behind
}

// The lookup by name covers both loose presets and those in groups, whereas removal has a separate
// method for each kind. A name that is not found gives a null pointer.
TEST_F(PresetFileTest, LookupsAndRemovals)
{
    auto f = read(goldenPath("version4.preset"));
    EXPECT_EQ(f->file.preset(QStringLiteral("Loose"))->uid, 7);
    ASSERT_TRUE(f->file.preset(QStringLiteral("Blue Hour")));
    EXPECT_EQ(f->file.preset(QStringLiteral("Blue Hour"))->uid, 41);
    EXPECT_TRUE(f->file.preset(QStringLiteral("Blaue Stunde")).isNull());  // not the interface language
    EXPECT_TRUE(f->file.preset(QStringLiteral("Nothing")).isNull());
    // The caller owns the new group, hence the unique_ptr.
    std::unique_ptr<PresetGroup> loose(f->file.ungroupedAsGroup(QStringLiteral("Loose ones")));
    EXPECT_EQ(loose->name("en"), "Loose ones");
    // Comparing the pointers shows that the new group shares the loose preset itself and does not
    // hold a copy of it.
    EXPECT_EQ(loose->preset(0), f->file.ungroupedPresets()[0]);
    f->file.removePreset(QStringLiteral("Blue Hour"));
    EXPECT_EQ(f->file.groups()[0]->count(), 0);
    f->file.removeUngroupedPreset(QStringLiteral("Loose"));
    EXPECT_TRUE(f->file.ungroupedPresets().isEmpty());
}

// Removing a loose preset by name takes that one alone and keeps the order of the rest; a name
// no loose preset has leaves them as they were.
TEST_F(PresetFileTest, RemovingALoosePresetByNameTakesOnlyThatOne)
{
    // The expected lists leave out Fourth because it is removed in each round before the name
    // under test.
    struct Case { const char* name; QStringList left; } cases[] = {
        {"First", {"Second", "Third"}},
        {"Second", {"First", "Third"}},
        {"Third", {"First", "Second"}},
        {"Nothing", {"First", "Second", "Third"}},
        {"", {"First", "Second", "Third"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new file, so one removal cannot influence the next.
        PresetFile file;
        for (const char* name : {"First", "Second", "Third", "Fourth"}) {
            QSharedPointer<Preset> p(new Preset);
            p->setName(QLatin1String(name));
            file.appendUngroupedPreset(p);
        }
        file.removeUngroupedPreset(QStringLiteral("Fourth"));  // the list now has room past its end
        file.removeUngroupedPreset(QLatin1String(c.name));
        QStringList left;
        for (const auto& p : file.ungroupedPresets())
            left << p->name();
        EXPECT_EQ(left, c.left);
    }
}

namespace {

// Every number a preset's text holds and the range it is held to, in the file's unit.
struct Held {
    const char* key;
    double low, high;
    bool layer;
};
const Held kHeld[] = {
    {"TCC", -1, 199, false}, {"aggressive", 0, 2, false}, {"governor", 0, 200, false},
    {"strength", 0, 200, false}, {"contrast", 0, 100, false}, {"tintScale", 0, 150, false},
    {"shrp_scal_1", 0, 2, false}, {"skinToneScale", 0, 1, false}, {"DCF", 0, 1, false},
    {"iFidelity", 0, 100, false}, {"presetNumber", 0, 4, false}, {"noiseStrength", -30, 30, false},
    {"noiseDetail", -5, 5, false}, {"tintMethod", 0, 3, false}, {"contrastMode", 0, 1, false},
    {"skinDepth", 0, 200, false}, {"skinDepthBias", 0, 5, false}, {"iLightDiffusion", 0, 100, false},
    {"fbSmooth", 0, 100, false}, {"fbEyeEnlarge", 0, 100, false}, {"fbEyeEnhance", 0, 100, false},
    {"fbTeeth", 0, 100, false}, {"fbEyeCircles", 0, 100, false}, {"fbCatchlight", 0, 100, false},
    {"fbFaceSlim", 0, 100, false}, {"fbBlemish", 0, 100, false}, {"fbDeflash", 0, 100, false},
    {"fbSkinToning", 0, 100, false}, {"fbLipSharp", 0, 100, false}, {"fbBlush", 0, 100, false},
    {"fbSmoothMode", 0, 2, false}, {"fbSkinToningMode", 0, 2, false}, {"fbSmoothType", 0, 3, false},
    {"fbLipSharpType", 0, 3, false}, {"fbSkinToningType", 0, 5, false}, {"fbCatchlightMode", 0, 5, false},
    {"lvOpacity", -1, 100, false}, {"iDynamicRangeMode", INT_MIN, INT_MAX, false},
    {"iBlackEnhance", 0, 25, false}, {"iHighlightPreservation", 0, 100, false}, {"iLocalContrast", 0, 50, false},
    {"iFinishPositiveContrast", 0, 200, false}, {"iPreprocessEV", -120, 120, false},
    {"iNeutralDensity", 0, 200, false}, {"iBuiltinOutLutVibrancy", 0, 100, false},
    {"iInLUTstrength", 0, 200, false}, {"iOutLUTstrength", 0, 200, false}, {"iBuiltinInLutSky", 0, 200, false},
    {"iBuiltinInLutFoliageGreen", 0, 200, false}, {"iBuiltinInLutFoliageBrown", 0, 200, false},
    {"iDeltaR", -100, 100, false}, {"iDeltaG", -100, 100, false}, {"iDeltaB", -100, 100, false},
    {"iDynamic", 0, 100, false}, {"iDynamicLMVStackMode", 0, 3, false}, {"iDynamicWB", 0, 100, false},
    {"bgm_iBG", 0, 100, false}, {"bgm_iFG", 0, 100, false}, {"bgm_iTolerance", 0, 99, false},
    {"bgm_iExposure", -25, 25, false}, {"colorSkinToning", 0, 4294967295.0, false},
    {"colorBlush", 0, 4294967295.0, false}, {"redeye", 0, 1, false},
    {"iFinishTemp", -100, 100, true}, {"iFinishTint", -100, 100, true}, {"iFinishExposure", -100, 100, true},
    {"iFinishBlacks", -100, 100, true}, {"iFinishShadows", -100, 100, true},
    {"iFinishHighlights", -100, 100, true}, {"iFinishWhites", -100, 100, true},
    {"iFinishSaturation", -100, 100, true}, {"iFinishVibrancy", -100, 100, true},
    {"iFinishContrast", -100, 100, true}, {"iBuiltinInLutSky", 0, 200, true},
    {"mask.type", 0, 4, true}, {"mask.centerX", 0, 1, true}, {"mask.centerY", 0, 1, true},
    {"mask.width", 0, 2, true}, {"mask.height", 0, 2, true}, {"mask.radius", 0, 2, true},
    {"mask.feather", 0, 1, true}, {"mask.angle", -90, 90, true}, {"mask.transparency", 0, 1, true},
};

// The number the preset writes under `key` (the first such element of `scope`); NaN when none.
double written(const QString& xml, const QString& scope, const QString& key)
{
    // Starting at the scope's opening tag skips a copy of the key that stands before it, such as
    // the base correction's iBuiltinInLutSky. The search is not bounded at the scope's end, so a
    // key missing there could be found further on.
    const int from = xml.indexOf(QStringLiteral("<%1>").arg(scope));
    // The key is escaped because names such as mask.width contain a dot, which would otherwise
    // match any character.
    const QRegularExpression element(QStringLiteral("<%1>([^<]*)</%1>").arg(QRegularExpression::escape(key)));
    const QRegularExpressionMatch m = element.match(xml, from < 0 ? 0 : from);
    // NaN equals nothing, itself included, so an element that was not written fails the comparison
    // in the test instead of passing as 0.
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

}  // namespace

// Every number of a preset × what a hand-edited or broken file may hold: the value read and
// written again lies in the field's range; past it, the nearer end; no number, the default.
TEST_F(PresetFileTest, EveryNumberIsHeldToItsRange)
{
    const struct {
        const char* text;
        // The text "inf" is paired with a huge finite number: it must end at the upper limit like
        // 1e30, while "nan" counts as no number at all.
        double value;  // NaN: no number
    } texts[] = {{"-1", -1},        {"0", 0},       {"1e30", 1e30},        {"-1e30", -1e30},
                 {"2147483647", 2147483647.0}, {"nan", std::nan("")}, {"inf", 1e300}, {"many", std::nan("")}};
    for (const Held& h : kHeld)
        for (const auto& t : texts) {
            SCOPED_TRACE(testing::Message() << h.key << " \"" << t.text << "\"");
            const QString key = QLatin1String(h.key);
            const QString element = QStringLiteral("<%1>%2</%1>").arg(key, QLatin1String(t.text));
            // Each key goes where the reader looks for it: redeye directly in the profile, layer
            // keys in correctionLayer1, the rest in the correction. The layer gets a mask type
            // first, because a layer without a mask would not be written and there would be no
            // text to check.
            const QString xml =
                h.layer ? QStringLiteral("<profile><LVVersion>4</LVVersion><correction/><correctionLayer1>"
                                         "<mask.type>2</mask.type>%1</correctionLayer1></profile>")
                              .arg(element)
                : key == QLatin1String("redeye")
                    ? QStringLiteral("<profile><LVVersion>4</LVVersion>%1<correction/></profile>").arg(element)
                    : QStringLiteral("<profile><LVVersion>4</LVVersion><correction>%1</correction></profile>")
                          .arg(element);
            auto f = readText(dir, xml.toUtf8());
            ASSERT_EQ(f->file.ungroupedPresets().size(), 1);
            const auto p = f->file.ungroupedPresets()[0];
            double got = 0;
            if (key == QLatin1String("mask.type")) {
                got = p->paramsStack()->mask(1)->type;  // no layer is written with no mask
            } else {
                const QString out = profileXml(*p);
                got = written(out, h.layer ? QStringLiteral("correctionLayer1") : QStringLiteral("profile"), key);
            }
            if (std::isnan(t.value)) {
                // This fallback is not the new preset's value: contrast starts at 50, but an
                // unreadable text in its element gives 0.
                const double def = key == QLatin1String("fbSmooth") ? 1 : 0;
                EXPECT_EQ(got, def) << "no number: the default";
            } else {
                // For noiseStrength, held to -30..30, a -1 stays -1, 1e30 becomes 30 and -1e30
                // becomes -30. Exact comparison works because the limits and the values within
                // them are whole numbers that survive the way through text.
                EXPECT_EQ(got, std::min(std::max(t.value, h.low), h.high));
            }
        }
}
