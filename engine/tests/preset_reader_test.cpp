// The preset XML reader: error codes with malformed files, defaults, gates, flags, groups,
// names and the LUT slots.
#include "LMV.h"
#include "LMVPreset.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>

namespace {

// The extra elements become siblings of the correction and stand in front of it. Names, LVVersion
// and redeye belong there; an element meant for the correction itself has to go into the first
// argument.
std::string profile(const std::string &correction, const std::string &extra = "")
{
    return "<profile>" + extra + "<correction>" + correction + "</correction></profile>";
}

// Wraps the body as the direct children of the root, so a test can place profiles, groups or stray
// nodes next to each other there.
std::string document(const std::string &body)
{
    return "<?xml version=\"1.0\"?><profiles>" + body + "</profiles>";
}

// A record of nothing but 0x5A bytes, used as the state before a call. It shows both that a failed
// read wrote nothing and that a successful read really set a value.
LMVPARAM sentinel()
{
    LMVPARAM p;
    std::memset(&p, 0x5A, sizeof p);
    return p;
}

// Compares the whole record, so a single byte written by a failed read is enough to return false.
bool untouched(const LMVPARAM &p)
{
    const LMVPARAM s = sentinel();
    return std::memcmp(&p, &s, sizeof p) == 0;
}

// Gives each test an empty folder of its own, so files of the same name in different tests cannot
// meet.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the X
        // characters in place.
        char tmpl[] = "/tmp/lmv-preset-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
    }
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // turn into a test failure.
    void TearDown() override { std::error_code ec; std::filesystem::remove_all(dir, ec); }
    // Writes the bytes as given and returns the full path. The stream is a temporary that is
    // closed at the end of its statement, so the file is complete before a reader opens it. A
    // second call with the same name replaces the file.
    std::string write(const std::string &name, const std::string &text)
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string dir;
};

using PresetFiles = TempDir;

// Runs the same malformed texts through the file reader and the text reader, which must agree on
// the code, and checks that a refused preset leaves the caller's record as it was.
TEST_F(PresetFiles, ErrorCodesOfMalformedFiles)
{
    struct Case {
        std::string name;
        std::string text;
        int code;
    };
    // 2000 elements inside each other, correctly closed: the text is well formed, so the refusal
    // can only be about its depth.
    std::string deep;
    for (int i = 0; i < 2000; ++i)
        deep += "<a>";
    for (int i = 0; i < 2000; ++i)
        deep += "</a>";
    // Three kinds of refusal: -4 for text that does not parse, -7 for nesting that is too deep, -8
    // for sound XML without a correction in the expected place. The last four rows contain a whole
    // profile and are still refused, because the last child of the root is a comment, a readonly
    // element or an empty group.
    const Case cases[] = {
        {"empty.xml", "", -4},
        {"blank.xml", "   \n  ", -4},
        {"unclosed.xml", "<profiles><profile><correction>", -4},
        {"mismatched.xml", "<profiles><profile></correction></profiles>", -4},
        {"garbage.xml", "\x01\x02\xff not xml at all", -4},
        {"too-deep.xml", "<profiles>" + deep + "</profiles>", -7},
        {"other-root.xml", "<presets><profile><correction/></profile></presets>", -8},
        {"no-children.xml", "<profiles></profiles>", -8},
        {"no-correction.xml", document("<profile><names/></profile>"), -8},
        {"comment-after.xml", document(profile("") + "<!-- trailing -->"), -8},
        {"readonly-after.xml", document(profile("") + "<readonly>1</readonly>"), -8},
        {"empty-last-group.xml", document("<group>" + profile("") + "</group><group/>"), -8},
        {"comment-last.xml", document("<group>" + profile("") + "</group><!-- x -->"), -8},
    };
    for (const Case &c : cases) {
        LMVPARAM p = sentinel();
        EXPECT_EQ(LMV_ReadPresets(&p, write(c.name, c.text).c_str()), c.code) << c.name;
        EXPECT_TRUE(untouched(p)) << c.name;
        LMVPARAM q = sentinel();
        EXPECT_EQ(LMV_ReadPresetsFromStream(&q, c.text.c_str()), c.code) << c.name << " as text";
        EXPECT_TRUE(untouched(q)) << c.name;
    }

    // One record goes through all the calls below and is checked once at the end, so none of them
    // may write to it.
    LMVPARAM p = sentinel();
    EXPECT_EQ(LMV_ReadPresets(&p, (dir + "/missing.xml").c_str()), -2);
    EXPECT_EQ(LMV_ReadPresets(&p, nullptr), -2);
    EXPECT_EQ(LMV_ReadPresets(&p, dir.c_str()), -3) << "a folder cannot be read as a preset";
    // Opening a pipe for reading normally waits for a writer, and there is none here. A reader
    // that opened it without looking at the kind of file would hang the test instead of failing
    // it.
    const std::string fifo = dir + "/pipe.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(LMV_ReadPresets(&p, fifo.c_str()), -3) << "a pipe is refused, not waited on";
    // A null text gives the parsing code, whereas a null path gives the code for a file that was
    // not found.
    EXPECT_EQ(LMV_ReadPresetsFromStream(&p, nullptr), -4);
    EXPECT_TRUE(untouched(p));
}

TEST_F(PresetFiles, AbsurdSizesAreRefusedBeforeReading)
{
    const std::string path = dir + "/huge.xml";
    {
        std::ofstream(path) << document(profile(""));
    }
    // The file begins with a whole preset and is stretched with zero bytes to one byte past the
    // limit, so what is refused is its size.
    ASSERT_EQ(truncate(path.c_str(), kPresetInputLimit + 1), 0);  // sparse: cheap to make
    LMVPARAM p = sentinel();
    EXPECT_EQ(LMV_ReadPresets(&p, path.c_str()), -3);
    EXPECT_TRUE(untouched(p));
}

// The input limit is a size, not a cut: a preset of exactly the limit is read, from a file or a text,
// and one character more is refused even when the first part alone is a whole preset.
TEST_F(PresetFiles, ExactlyTheInputLimitIsReadAndOneCharacterMoreIsRefused)
{
    const std::string preset = document(profile("<strength>37</strength>"));
    // Blanks after the root element are allowed in XML, so the padding changes the length and
    // nothing else. The strength of 37 shows that the preset was really read and not replaced by
    // defaults.
    const std::string atLimit = preset + std::string(size_t(kPresetInputLimit) - preset.size(), ' ');
    const std::string over = atLimit + " ";
    LMVPARAM p = sentinel();
    EXPECT_EQ(LMV_ReadPresetsFromStream(&p, atLimit.c_str()), 0);
    EXPECT_EQ(p.core.iStrength, 37);
    p = sentinel();
    EXPECT_EQ(LMV_ReadPresets(&p, write("limit.xml", atLimit).c_str()), 0);
    EXPECT_EQ(p.core.iStrength, 37);

    p = sentinel();
    // The same oversized preset has two codes: as a text it is a parsing error, -4, and as a file
    // it is one that cannot be read, -3.
    EXPECT_EQ(LMV_ReadPresetsFromStream(&p, over.c_str()), -4);
    EXPECT_TRUE(untouched(p));
    int error = 0;
    // The import function refuses it as well: no list is returned and the code arrives through the
    // error argument.
    EXPECT_EQ(ImportPresetFromStream(over.c_str(), &error), nullptr);
    EXPECT_EQ(error, LMV_PRESET_PARSING);
    EXPECT_EQ(LMV_ReadPresets(&p, write("over.xml", over).c_str()), -3);
    EXPECT_TRUE(untouched(p));
}

// Codes that only come from a parse result other than the loader's own.
TEST(PresetImport, MapsEveryParseResult)
{
    struct Case {
        tinyxml2::XMLError result;
        int code;
    };
    // Several results share a code: both attribute results give -1, a file that cannot be opened
    // or read gives -3, and the parsing failures give -4. The bare number 19, which has no name in
    // this table, falls under -4 too.
    const Case cases[] = {
        {tinyxml2::XML_NO_ATTRIBUTE, -1},          {tinyxml2::XML_WRONG_ATTRIBUTE_TYPE, -1},
        {tinyxml2::XML_ERROR_FILE_NOT_FOUND, -2},  {tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED, -3},
        {tinyxml2::XML_ERROR_FILE_READ_ERROR, -3}, {tinyxml2::XML_ERROR_PARSING_ELEMENT, -4},
        {tinyxml2::XML_ERROR_EMPTY_DOCUMENT, -4},  {tinyxml2::XML_ERROR_MISMATCHED_ELEMENT, -4},
        {tinyxml2::XML_ERROR_PARSING, -4},         {tinyxml2::XML_CAN_NOT_CONVERT_TEXT, -5},
        {tinyxml2::XML_NO_TEXT_NODE, -6},          {tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED, -7},
        {static_cast<tinyxml2::XMLError>(19), -4},
    };
    for (const Case &c : cases) {
        tinyxml2::XMLDocument doc;
        // The document itself is valid, so the null return and the code can only come from the
        // result handed in beside it.
        doc.Parse(document(profile("")).c_str());
        // Starts at a value that is no code of the reader, so an error argument left unwritten
        // would show.
        int error = 99;
        EXPECT_EQ(ImportPresetXML(&doc, c.result, &error), nullptr);
        EXPECT_EQ(error, c.code) << c.result;
    }
}

// Feeds the reader the valid document cut at each possible length, then the same piece with one
// byte changed. The cut texts must give 0 or a code from -8 to -1; for the changed ones it is
// enough that the call returns.
TEST(PresetReader, FuzzedDocumentsNeverCrash)
{
    const std::string valid = document(
        "<group><names><name lang=\"en\">G</name></names>" +
        profile("<strength>55</strength><inLUT>0123456789abcdef0123456789abcdef</inLUT>",
                "<names><name lang=\"user\">U</name></names><LVVersion>9</LVVersion><redeye>1</redeye>") +
        "</group>");
    // A fixed start value repeats the same changes on each run, so a failure can be reproduced.
    uint32_t seed = 99;
    for (size_t cut = 0; cut <= valid.size(); ++cut) {
        std::string text = valid.substr(0, cut);
        LMVPARAM p = sentinel();
        const int code = LMV_ReadPresetsFromStream(&p, text.c_str());
        EXPECT_TRUE(code == 0 || (code >= -8 && code <= -1)) << cut;
        // Ties the record to the code in both directions: it is written if, and only if, the read
        // succeeded.
        EXPECT_EQ(untouched(p), code != 0);
        // The same text with one byte changed.
        if (!text.empty()) {
            // Unsigned arithmetic wraps at 2^32. From 99 the first step gives 1873839200, whose
            // top byte is 111; the first text, a lone "<", therefore becomes "o".
            seed = seed * 1103515245u + 12345u;
            // The shift comes before the or, so the new byte is the top byte of the seed with its
            // lowest bit set. It can never be 0, which would end the text early for a reader that
            // takes a plain character pointer.
            text[seed % text.size()] = static_cast<char>(seed >> 24 | 1);
            LMVPARAM q = sentinel();
            LMV_ReadPresetsFromStream(&q, text.c_str());
        }
    }
    // Shows that the document used above is a good one; otherwise the loop could pass with nothing
    // but refusals.
    LMVPARAM p{};
    EXPECT_EQ(LMV_ReadPresetsFromStream(&p, valid.c_str()), 0);
    EXPECT_EQ(p.core.iStrength, 55);
    EXPECT_EQ(p.re.bEnabled, 1);
}

// The record starts as 0x5A bytes, so a value found here was written by the reader and is not left
// over from a cleared record. A changed default alters what a preset that omits the element looks
// like.
TEST(PresetReader, AnEmptyCorrectionGivesTheDefaults)
{
    LMVPARAM p = sentinel();
    ASSERT_EQ(LMV_ReadPresetsFromStream(&p, document(profile("")).c_str()), 0);
    EXPECT_EQ(p.core.bEnabled, 1);
    EXPECT_EQ(p.fb.bEnabled, 1);
    EXPECT_EQ(p.core.iStrength, 80);
    EXPECT_EQ(p.core.iMaxStrength, 100);
    EXPECT_EQ(p.core.eAggressiveness, 1);
    EXPECT_EQ(p.core.bUseAutomaticStrengthSelection, 1);
    EXPECT_EQ(p.core.bUseFAE, 1);
    EXPECT_EQ(p.core.bContrast, 1);
    EXPECT_EQ(p.core.iContrast, 93);
    EXPECT_EQ(p.core.eTintMode, 3);
    EXPECT_FLOAT_EQ(p.core.fTintScale, 0.5f);
    EXPECT_EQ(p.core.bVibrancy, 1);
    EXPECT_EQ(p.core.bSharpen, 1);
    EXPECT_FLOAT_EQ(p.core.fSharpenScale, 0.6f);
    EXPECT_EQ(p.core.bInfrared, 1);
    EXPECT_FLOAT_EQ(p.core.fInfrared, 0.75f);
    EXPECT_EQ(p.core.iBlackEnhancement, 12);
    EXPECT_EQ(p.core.bDynamicRange, 1);
    EXPECT_EQ(p.core.eBiasMode, 0);
    EXPECT_FLOAT_EQ(p.core.fDCF, 0.5f);
    EXPECT_EQ(p.core.bAbnormalTintRemoval, 0);
    EXPECT_EQ(p.fb.eSmoothType, 1);
    // Red eye and noise removal stay off unless a preset asks for them, unlike the core and face
    // groups, which are on.
    EXPECT_EQ(p.re.bEnabled, 0);
    EXPECT_EQ(p.nr.bEnabled, 0);
}

// A group switch overrides the single switches below it. With tone off, the strengths and flags go
// to 0 although the elements themselves say true.
TEST(PresetReader, TheToneSwitchGatesItsCorrections)
{
    LMVPARAM p{};
    const std::string c = "<bGroupTone>false</bGroupTone><contrast>40</contrast><bLocalContrast>true</bLocalContrast>"
                          "<lightDiffusionOn>true</lightDiffusionOn><skinDepthOn>true</skinDepthOn>"
                          "<skinDepthBias>3</skinDepthBias><iDynamicRangeMode>1</iDynamicRangeMode>";
    ASSERT_EQ(LMV_ReadPresetsFromStream(&p, document(profile(c)).c_str()), 0);
    EXPECT_EQ(p.core.iStrength, 0);
    EXPECT_EQ(p.core.iMaxStrength, 0);
    EXPECT_EQ(p.core.bContrast, 0);
    // Only the switch is cleared; the contrast level keeps the 40 from the file.
    EXPECT_EQ(p.core.iContrast, 40);
    EXPECT_EQ(p.core.bLocalContrast, 0);
    EXPECT_EQ(p.core.bLightDiffusion, 0);
    // The file asks for bias 3, but skin depth belongs to the tone group, so the bias mode falls
    // back to 0.
    EXPECT_EQ(p.core.eBiasMode, 0);
    EXPECT_EQ(p.core.bDynamicRange, 0);

    ASSERT_EQ(LMV_ReadPresetsFromStream(&p, document(profile("<skinDepthOn>true</skinDepthOn><skinDepthBias>3</skinDepthBias>"
                                                              "<iDynamicRangeMode>2</iDynamicRangeMode><exposureOn>false</exposureOn>"
                                                              "<bGroupEyes>false</bGroupEyes>",
                                                              "<redeye>1</redeye>"))
                                                  .c_str()),
              0);
    // With tone left on, the skin depth switch lets the bias through, so the 3 from the file
    // arrives as the mode.
    EXPECT_EQ(p.core.eBiasMode, 3);
    // Mode 2 gives 0 here. The next document also has exposure off and contrast on but names no
    // mode, and gives 1.
    EXPECT_EQ(p.core.bDynamicRange, 0);
    EXPECT_EQ(p.core.iStrength, 0) << "exposure off";
    EXPECT_EQ(p.core.bContrast, 1);
    EXPECT_EQ(p.re.bEnabled, 0) << "the Eyes switch gates red eye";

    // Mode 1 with exposure off but contrast on keeps dynamic range; any other mode keeps 1.
    ASSERT_EQ(LMV_ReadPresetsFromStream(&p, document(profile("<exposureOn>false</exposureOn>")).c_str()), 0);
    EXPECT_EQ(p.core.bDynamicRange, 1);
    ASSERT_EQ(LMV_ReadPresetsFromStream(&p, document(profile("<iDynamicRangeMode>7</iDynamicRangeMode>"
                                                              "<bGroupTone>false</bGroupTone>")).c_str()),
              0);
    // Mode 7 leaves dynamic range at 1 even with tone off, where mode 1 gave 0 in the first
    // document.
    EXPECT_EQ(p.core.bDynamicRange, 1);
}

// Pins how texts become flags and numbers, including the odd ones a hand-edited file may hold.
TEST(PresetReader, TextsOfFlagsNumbersAndRedEye)
{
    struct Case {
        std::string correction, extra;
        int tint, redeye;
    };
    // A flag is on if its text begins with lower-case "true": "trueish" counts, while "True", a
    // leading blank and "1" do not. Red eye goes by another rule, where "1" is on and "true" is
    // not. The colour group switch turns tint removal off again.
    const Case cases[] = {
        {"<tintOn>true</tintOn>", "", 1, 0},
        {"<tintOn>True</tintOn>", "", 0, 0},
        {"<tintOn> true</tintOn>", "", 0, 0},
        {"<tintOn>trueish</tintOn>", "", 1, 0},
        {"<tintOn>1</tintOn>", "", 0, 0},
        {"<tintOn></tintOn>", "", 0, 0},
        {"<tintOn>true</tintOn><bGroupColor>false</bGroupColor>", "", 0, 0},
        {"", "<redeye>1</redeye>", 0, 1},
        {"", "<redeye>2</redeye>", 0, 0},
        {"", "<redeye>true</redeye>", 0, 0},
    };
    for (const Case &c : cases) {
        LMVPARAM p{};
        ASSERT_EQ(LMV_ReadPresetsFromStream(&p, document(profile(c.correction, c.extra)).c_str()), 0);
        EXPECT_EQ(p.core.bAbnormalTintRemoval, c.tint) << c.correction << c.extra;
        EXPECT_EQ(p.re.bEnabled, c.redeye) << c.correction << c.extra;
    }

    LMVPARAM p{};
    // One document with several number rules at once. iFidelity2 is there because its name begins
    // like iFidelity: taken for it, its 1 would replace the 55.9.
    ASSERT_EQ(LMV_ReadPresetsFromStream(
                  &p, document(profile("<iFidelity>55.9</iFidelity><tintScale>150</tintScale><iLightDiffusion>12.7"
                                       "</iLightDiffusion><whiteBalanceType>0</whiteBalanceType><tintMethod>2"
                                       "</tintMethod><strength> +42xyz</strength><governor>99999999999</governor>"
                                       "<shrp_scal_1>1.25</shrp_scal_1><iFidelity2>1</iFidelity2>"))
                          .c_str()),
              0);
    // The text is cut to a whole number before it is divided: 55.9 becomes 55 and then 0.55. In
    // the same way 12.7 becomes 12 and then 0.12 below.
    EXPECT_FLOAT_EQ(p.core.fDCF, 0.55f);
    EXPECT_FLOAT_EQ(p.core.fTintScale, 1.5f);
    EXPECT_FLOAT_EQ(p.core.fLightDiffusion, 0.12f);
    // whiteBalanceType says 0 and tintMethod says 2; with both present the mode is 2.
    EXPECT_EQ(p.core.eTintMode, 2);
    EXPECT_EQ(p.core.iStrength, 80) << "a number with text after it is none: the default";
    // 99999999999 does not fit a 32-bit integer. It has to be held at the upper end, 200, and not
    // wrap around to some other number.
    EXPECT_EQ(p.core.iMaxStrength, 200) << "held at the range";
    EXPECT_FLOAT_EQ(p.core.fSharpenScale, 1.25f);

    ASSERT_EQ(LMV_ReadPresetsFromStream(&p, document(profile("<iFidelity>1e300</iFidelity>")).c_str()), 0);
    // Held at 100 in the file's unit, which is 1.0 in the record.
    EXPECT_FLOAT_EQ(p.core.fDCF, 1.0f);
}

// Settles which profile counts when there are several: the first one of a plain list, and with
// groups the first one of the last group.
TEST(PresetReader, FirstProfileAndLastGroup)
{
    // Indented text puts line breaks and blanks between the elements; they must not be taken for
    // children where the reader looks for a profile.
    const std::string pretty = "<?xml version=\"1.0\"?>\n<profiles>\n  <profile>\n    <correction>\n"
                               "      <strength>17</strength>\n    </correction>\n  </profile>\n</profiles>\n";
    LMVPARAM first{};
    ASSERT_EQ(LMV_ReadPresetsFromStream(&first, pretty.c_str()), 0) << "indented files read alike";
    EXPECT_EQ(first.core.iStrength, 17);

    const std::string plain = document(profile("<strength>11</strength>") + profile("<strength>22</strength>"));
    LMVPARAM p{};
    ASSERT_EQ(LMV_ReadPresetsFromStream(&p, plain.c_str()), 0);
    EXPECT_EQ(p.core.iStrength, 11);

    // The first group is there only to be passed over. In the second group, one profile has names
    // and a version of its own and the other has neither, which shows what is shared and what is
    // not.
    const std::string groups = document("<group><names><name lang=\"en\">A</name></names>" +
                                        profile("<strength>11</strength>") + "</group>" +
                                        "<group><names><name lang=\"en\">B</name><name lang=\"user\">Mine</name>"
                                        "</names>" +
                                        profile("<strength>33</strength>", "<names><name lang=\"de\">X</name>"
                                                                           "<name lang=\"en\">P</name></names>"
                                                                           "<LVVersion>3.1</LVVersion>") +
                                        profile("<strength>44</strength>") + "</group>");
    ASSERT_EQ(LMV_ReadPresetsFromStream(&p, groups.c_str()), 0);
    EXPECT_EQ(p.core.iStrength, 33);

    int error = 1;
    // The import returns the profiles of the chosen group as a linked list in file order, here 33
    // and then 44. The caller owns the nodes.
    _tagLMVPRESET *list = ImportPresetFromStream(groups.c_str(), &error);
    ASSERT_TRUE(list);
    EXPECT_EQ(error, 0);
    // A name in the language "user" comes before the English one, although it stands second in the
    // file.
    EXPECT_STREQ(list->groupName.text, "Mine");
    EXPECT_EQ(list->groupName.length, 4);
    // Without a "user" name the English one is taken, not the German one that stands first.
    EXPECT_STREQ(list->name.text, "P");
    EXPECT_STREQ(list->version.text, "3.1");
    ASSERT_TRUE(list->next);
    EXPECT_EQ(list->next->correction.strength, 44);
    // A profile without names has a null text and not an empty one. It still carries the name of
    // its group.
    EXPECT_EQ(list->next->name.text, nullptr);
    EXPECT_STREQ(list->next->groupName.text, "Mine");
    EXPECT_EQ(list->next->next, nullptr);
    // ReleaseLMVPRESET is called for each node, the second one first, because its address is read
    // from the first and would be gone after that one is released.
    ReleaseLMVPRESET(list->next);
    ReleaseLMVPRESET(list);
}

// Overlong texts do not fail the import; they are shortened. Both texts here are longer than the
// limit.
TEST(PresetReader, LongTextsAreCutAtTheLimit)
{
    const std::string longName(5000, 'n');
    const std::string longGuid(3000, 'f');
    int error = 0;
    _tagLMVPRESET *list = ImportPresetFromStream(
        document(profile("<inLUT>" + longGuid + "</inLUT>", "<names><name lang=\"user\">" + longName +
                                                               "</name></names>"))
            .c_str(),
        &error);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->name.length, kPresetTextLimit);
    EXPECT_EQ(std::strlen(list->name.text), static_cast<size_t>(kPresetTextLimit));
    // The two lengths count differently: a name's length leaves out the closing zero and a guid's
    // includes it. A text cut at the limit therefore has one more here, just as a guid of 32
    // characters has length 33.
    EXPECT_EQ(list->correction.luts[LUT_INPUT].guid.length, kPresetTextLimit + 1);
    ReleaseLMVPRESET(list);
}

// correctionLayer2 must land in layers[1], since the elements count from 1 and the array from 0.
// The first layer is checked to be empty, which a shifted index would break.
TEST(PresetReader, LayersAreRead)
{
    int error = 0;
    _tagLMVPRESET *list = ImportPresetFromStream(
        document("<profile><correction/><correctionLayer2><bFinishTint>true</bFinishTint><iFinishTint>-7"
                 "</iFinishTint><mask.type>2</mask.type><mask.radius>0.25</mask.radius><outLUT>"
                 "abcdefabcdefabcdefabcdefabcdefab</outLUT><bGroupFinishing>true</bGroupFinishing>"
                 "</correctionLayer2></profile>")
            .c_str(),
        &error);
    ASSERT_TRUE(list);
    const _tagCORRECTIONLAYER &layer = list->layers[1];
    // In a finishing pair the first number is the switch and the second the amount; pair 1 is the
    // tint.
    EXPECT_EQ(layer.finishing.pairs[1][0], 1);
    EXPECT_EQ(layer.finishing.pairs[1][1], -7);
    EXPECT_EQ(layer.finishing.bGroupFinishing, 1);
    EXPECT_EQ(layer.mask.type, 2);
    EXPECT_FLOAT_EQ(layer.mask.radius, 0.25f);
    EXPECT_STREQ(layer.finishing.luts[LUT_OUTPUT].guid.text, "abcdefabcdefabcdefabcdefabcdefab");
    EXPECT_EQ(list->layers[0].mask.type, 0);
    EXPECT_EQ(list->layers[0].finishing.luts[LUT_OUTPUT].guid.text, nullptr);
    ReleaseLMVPRESET(list);
}

// Each mask field lands in its own member: a distinct value per field shows a dropped or swapped read.
TEST(PresetReader, EveryMaskFieldOfALayerIsRead)
{
    struct Field { const char *key; float _tagMASK::*member; float value; };
    // The values are sums of powers of two, so they survive the way through text and back without
    // rounding. They also lie inside the ranges of their fields, so none is changed by being held
    // to its range.
    const Field fields[] = {
        {"mask.centerX", &_tagMASK::centerX, 0.125f}, {"mask.centerY", &_tagMASK::centerY, 0.375f},
        {"mask.width", &_tagMASK::width, 0.625f},     {"mask.height", &_tagMASK::height, 0.875f},
        {"mask.radius", &_tagMASK::radius, 0.25f},    {"mask.feather", &_tagMASK::feather, 0.75f},
        {"mask.angle", &_tagMASK::angle, 33.5f},      {"mask.transparency", &_tagMASK::transparency, 0.5f},
    };
    std::string body = "<mask.type>3</mask.type><mask.invert>true</mask.invert>";
    for (const Field &f : fields) {
        char value[32];
        // %g prints these values in full, for example 0.125 and 33.5, without trailing zeros.
        std::snprintf(value, sizeof value, "%g", double(f.value));
        body += std::string("<") + f.key + ">" + value + "</" + f.key + ">";
    }
    int error = 0;
    _tagLMVPRESET *list = ImportPresetFromStream(
        document("<profile><correction/><correctionLayer2>" + body + "</correctionLayer2></profile>").c_str(),
        &error);
    ASSERT_TRUE(list);
    const _tagMASK &mask = list->layers[1].mask;
    EXPECT_EQ(mask.type, 3);
    EXPECT_EQ(mask.invert, 1);
    for (const Field &f : fields)
        EXPECT_FLOAT_EQ(mask.*(f.member), f.value) << f.key;
    ReleaseLMVPRESET(list);
}

// Follows the colour tables from the file into the slots and from there through ReadLUT, with its
// three switches first off and then on.
TEST(PresetLut, GatesSlotsAndGuidLengths)
{
    const std::string g32 = "0123456789abcdef0123456789abcdef";
    // One character short of a whole guid, used for the output slot to show what happens to a guid
    // of the wrong length.
    const std::string g31 = g32.substr(0, 31);
    int error = 0;
    _tagLMVPRESET *list = ImportPresetFromStream(
        document(profile("<binLUT>true</binLUT><iInLUTstrength>70</iInLUTstrength><inLUT>" + g32 +
                         "</inLUT><boutLUT>true</boutLUT><iOutLUTstrength>20</iOutLUTstrength><outLUT>" + g31 +
                         "</outLUT><bBuiltinInLutFoliage>true</bBuiltinInLutFoliage>"
                         "<iBuiltinInLutFoliageGreen>15</iBuiltinInLutFoliageGreen>"
                         "<iBuiltinInLutFoliageBrown>25</iBuiltinInLutFoliageBrown>"
                         "<guidBuiltinInlutFoliageBrown>" + g32 + "</guidBuiltinInlutFoliageBrown>"))
            .c_str(),
        &error);
    ASSERT_TRUE(list);
    const LMVLUTSLOT *slots = list->correction.luts;
    // The brown foliage slot is laid out differently from the others: its number from the file,
    // 25, is kept in enable while strength stays 0. Code that reads slots in a uniform way would
    // miss it.
    EXPECT_EQ(slots[LUT_FOLIAGE_BROWN].enable, 25) << "the brown strength lives in the first word";
    EXPECT_EQ(slots[LUT_FOLIAGE_BROWN].strength, 0);
    EXPECT_EQ(slots[LUT_INPUT].guid.length, 33);

    LMVV3PARAM v3;
    // Filled with a visible character so that the checks can tell the bytes ReadLUT writes from
    // those it leaves alone.
    std::memset(&v3, 'x', sizeof v3);
    ReadLUT(slots, &v3, 0, 0, 0);
    for (const LMVLUTENTRY *e : {&v3.lutInputCorrective, &v3.lutInputSky, &v3.lutInputFoliageGreen,
                                 &v3.lutInputFoliageBrown, &v3.lutOutput}) {
        // A slot that is switched off gets 32 zero characters as its guid. The text has no closing
        // zero, so it must be compared by length and not as a C string.
        EXPECT_EQ(std::string(e->guid, 32), std::string(32, '0'));
        EXPECT_EQ(e->guid[32], 'x') << "the 33rd character is left alone";
        EXPECT_EQ(e->strength, 'x') << "no strength is written";
    }

    // Filled again, so that the zero characters from the first call cannot pass for results of the
    // second.
    std::memset(&v3, 'x', sizeof v3);
    ReadLUT(slots, &v3, 1, 1, 1);
    EXPECT_EQ(std::string(v3.lutInputCorrective.guid, 32), g32);
    EXPECT_EQ(v3.lutInputCorrective.strength, 70);
    EXPECT_EQ(std::string(v3.lutOutput.guid, 32), std::string(32, 'x')) << "31 characters: guid left as it was";
    // The strength is passed on even though the guid beside it had the wrong length and was not
    // copied.
    EXPECT_EQ(v3.lutOutput.strength, 20);
    EXPECT_EQ(v3.lutInputFoliageBrown.strength, 25);
    EXPECT_EQ(std::string(v3.lutInputFoliageBrown.guid, 32), g32);
    EXPECT_EQ(v3.lutInputFoliageGreen.strength, 15);
    EXPECT_EQ(std::string(v3.lutInputSky.guid, 32), std::string(32, '0')) << "sky slot not enabled";
    ReleaseLMVPRESET(list);

    // The green slot's strength defaults to 10 in the main correction.
    list = ImportPresetFromStream(document(profile("")).c_str(), &error);
    // Checked before the list is used: a null here would end the whole test program at the next
    // line instead of failing one test.
    ASSERT_TRUE(list);
    EXPECT_EQ(list->correction.luts[LUT_FOLIAGE_GREEN].strength, 10);
    ReleaseLMVPRESET(list);
}

// Names and versions written with character references read as the characters they stand for,
// whether the preset comes from a file or from text.
TEST_F(PresetFiles, CharacterReferencesReadAsTheirCharacters)
{
    struct Case {
        const char *written, *read;
    } cases[] = {
        {"Black &amp; White", "Black & White"},
        {"&lt;Mine&gt;", "<Mine>"},
        {"&quot;Soft&apos;s&quot;", "\"Soft's\""},
        {"Caf&#233; &#x263A;", "Caf\xC3\xA9 \xE2\x98\xBA"},
    };
    // The same written form is used for the name and for the version, so both ways of reading a
    // text are covered by one case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written);
        const std::string text = document(profile("<strength>5</strength>", std::string("<names><name lang=\"user\">") +
                                                                                 c.written + "</name></names>"
                                                                                 "<LVVersion>" + c.written +
                                                                                 "</LVVersion>"));
        const std::string path = write("refs.xml", text);
        // The file and the text reach the parser by different ways, and the references must be
        // resolved on both.
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(fromFile ? "from a file" : "from text");
            int error = 1;
            // ImportPresetFromFile takes a plain char pointer, hence the cast of the path.
            _tagLMVPRESET *list = fromFile ? ImportPresetFromFile(const_cast<char *>(path.c_str()), &error)
                                           : ImportPresetFromStream(text.c_str(), &error);
            ASSERT_TRUE(list);
            EXPECT_EQ(error, 0);
            EXPECT_STREQ(list->name.text, c.read);
            // The length counts bytes, not characters. In the last case six characters take 9
            // bytes, because the accented letter needs two in UTF-8 and the sign after the blank
            // needs three.
            EXPECT_EQ(list->name.length, static_cast<int>(std::strlen(c.read)));
            EXPECT_STREQ(list->version.text, c.read);
            EXPECT_EQ(list->correction.strength, 5);
            ReleaseLMVPRESET(list);
        }
    }
}

} // namespace

namespace {

// The source tree: the folder above the test data.
const std::filesystem::path kSource = std::filesystem::path(LMV_TESTDATA_DIR).parent_path();

// Turns an imported list into text, one line per profile, and releases the list on the way out.
// The caller must not use or release it afterwards.
std::string recordLines(const std::string &name, _tagLMVPRESET *list)
{
    std::string lines;
    // Two digits per byte, high half first, so the text follows the bytes in memory and not the
    // value of a number.
    auto hex = [](const void *data, size_t size) {
        static const char digits[] = "0123456789abcdef";
        std::string s;
        for (size_t i = 0; i < size; ++i) {
            const unsigned char c = static_cast<const unsigned char *>(data)[i];
            s += digits[c >> 4];
            s += digits[c & 15];
        }
        return s;
    };
    for (_tagLMVPRESET *p = list; p; p = p->next) {
        // A shallow copy: the pointers are cleared in it alone, and the original keeps them for
        // its release.
        _tagLMVPRESET copy = *p;
        std::string guids;
        // An address differs from run to run and would make the lines impossible to compare. The
        // guid's text is collected in its place, with "-" for a slot that has none, and the
        // pointer is set to null before the bytes are printed.
        auto unlink = [&guids](LMVLUTSLOT *slots) {
            for (int i = 0; i < LUT_SLOTS; ++i) {
                guids += std::string(" ") + (slots[i].guid.text ? slots[i].guid.text : "-");
                slots[i].guid.text = nullptr;
            }
        };
        unlink(copy.correction.luts);
        for (_tagCORRECTIONLAYER &layer : copy.layers)
            unlink(layer.finishing.luts);
        lines += name + " " + hex(&copy.correction, sizeof copy.correction) + " " +
                 hex(copy.layers, sizeof copy.layers) + guids + "\n";
    }
    while (list) {
        // Fetched before the node is released, since the link lies inside it.
        _tagLMVPRESET *next = list->next;
        ReleaseLMVPRESET(list);
        list = next;
    }
    return lines;
}

// Every record the reader makes of the profiles of a shipped preset file, each read as a
// document of its own: the correction and the three layers byte for byte in hexadecimal (the
// guid texts by their text), one profile a line.
std::string recordsOf(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in) << file;
    // The parentheses around the first iterator are needed: without them the line would declare a
    // function instead of a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string lines;
    // The closing bracket in the search text keeps the root element <profiles> from matching.
    for (size_t at = text.find("<profile>"); at != std::string::npos; at = text.find("<profile>", at + 1)) {
        const size_t end = text.find("</profile>", at);
        if (end == std::string::npos)
            break;
        int error = 0;
        // The 10 is the length of "</profile>", so the piece includes its end tag. Each profile
        // gets a document of its own because a whole file would yield only the profiles the reader
        // selects.
        _tagLMVPRESET *list =
            ImportPresetFromStream(document(text.substr(at, end + 10 - at)).c_str(), &error);
        EXPECT_TRUE(list) << file << ": error " << error;
        lines += recordLines(file.filename().string(), list);
    }
    return lines;
}

} // namespace

// The table was written by the reader before its numbers were held to ranges: a range that cuts
// a value of a shipped preset shows here.
TEST(PresetReader, ShippedPresetsReadAsTheyAlwaysWere)
{
    const std::filesystem::path presets = kSource / "resources/presets";
    std::string now;
    // The order of the names is part of the expected text; the stored table lists the files in the
    // same sequence.
    for (const char *name : {"corevia.preset", "lifestyle.preset", "portraiture.preset", "outdoors.preset",
                             "exposure.preset", "legacy.preset"})
        now += recordsOf(presets / name);
    const std::filesystem::path table = kSource / "engine/tests/data/shipped_preset_records.txt";
    std::ifstream in(table, std::ios::binary);
    ASSERT_TRUE(in) << table;
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One comparison over the whole text. The lines hold the raw bytes of the structures, so a
    // member added, resized or moved there changes the table as much as a value that is read
    // differently.
    EXPECT_EQ(stored, now);
}

namespace {

// An element, where the reader keeps it (in the file's unit) and the range it is held to.
struct HeldElement {
    const char *name;
    // Returns the kept value as a double, which holds 32-bit integers, signed or unsigned,
    // exactly. One table can so cover whole numbers, fractions and colours.
    double (*value)(const _tagLMVPRESET &);
    double low, high;
    // True for elements of a correction layer, which the test has to wrap in correctionLayer1
    // instead of the main correction.
    bool layer;
};

// Builds a row whose reader looks at one member of the main correction. The element name and the
// member name are given separately because they differ for some, such as shrp_scal_1 and
// sharpenScale.
#define C(name, field, low, high) {name, [](const _tagLMVPRESET &p) { return double(p.correction.field); }, low, high, false}
// For values kept as a fraction of what the file says. They are multiplied back to the file's unit
// and rounded, since 0.55 as a float times 100 is not exactly 55.
#define C100(name, field, low, high)                                                                                    \
    {name, [](const _tagLMVPRESET &p) { return std::round(double(p.correction.field) * 100.0); }, low, high, false}
// Reads from layers[0], which is where correctionLayer1 ends up.
#define L(name, expr, low, high) {name, [](const _tagLMVPRESET &p) { return double(p.layers[0].expr); }, low, high, true}

// A new numeric element needs a row here to be covered by the range test. iDynamicRangeMode has
// the limits of an int as its range, so for it only numbers too large for an int are held. The
// brown foliage number is read from enable, where its slot keeps it.
const HeldElement kHeldElements[] = {
    C("TCC", TCC, -1, 199), C("aggressive", aggressive, 0, 2), C("governor", governor, 0, 200),
    C("strength", strength, 0, 200), C("contrast", contrast, 0, 100), C100("tintScale", tintScale, 0, 150),
    C("shrp_scal_1", sharpenScale, 0, 2), C("skinToneScale", skinToneScale, 0, 1), C("DCF", DCF, 0, 1),
    C100("iFidelity", fidelity, 0, 100), C("presetNumber", presetNumber, 0, 4),
    C("noiseStrength", noiseStrength, -30, 30), C("noiseDetail", noiseDetail, -5, 5),
    C("whiteBalanceType", tintMethod, 0, 3), C("contrastMode", contrastMode, 0, 1),
    C100("skinDepth", skinDepth, 0, 200), C("skinDepthBias", skinDepthBias, 0, 5),
    C100("iLightDiffusion", lightDiffusion, 0, 100), C("fbSmooth", fbSmooth, 0, 100),
    C("fbEyeEnlarge", fbEyeEnlarge, 0, 100), C("fbEyeEnhance", fbEyeEnhance, 0, 100), C("fbTeeth", fbTeeth, 0, 100),
    C("fbEyeCircles", fbEyeCircles, 0, 100), C("fbCatchlight", fbCatchlight, 0, 100),
    C("fbFaceSlim", fbFaceSlim, 0, 100), C("fbBlemish", fbBlemish, 0, 100), C("fbDeflash", fbDeflash, 0, 100),
    C("fbSkinToning", fbSkinToning, 0, 100), C("fbLipSharp", fbLipSharp, 0, 100), C("fbBlush", fbBlush, 0, 100),
    C("fbMascara", fbMascara, 0, 100), C("fbEyeshadow", fbEyeshadow, 0, 100), C("fbEyeliner", fbEyeliner, 0, 100),
    C("fbLipstick", fbLipstick, 0, 100), C("fbLipliner", fbLipliner, 0, 100),
    C("fbSmoothMode", fbSmoothMode, 0, 2), C("fbSkinToningMode", fbSkinToningMode, 0, 2),
    C("fbSmoothType", fbSmoothType, 0, 3), C("fbLipSharpType", fbLipSharpType, 0, 3),
    C("fbSkinToningType", fbSkinToningType, 0, 5), C("fbCatchlightMode", fbCatchlightMode, 0, 5),
    C("fbMascaraBottomType", fbMascaraBottomType, 0, 5), C("fbMascaraTopType", fbMascaraTopType, 0, 5),
    C("fbEyelinerType", fbEyelinerType, 0, 5), C("fbEyeshadowType", fbEyeshadowType, 0, 5),
    C("lvOpacity", lvOpacity, -1, 100), C("iDynamicRangeMode", iDynamicRangeMode, INT_MIN, INT_MAX),
    C("iBlackEnhance", iBlackEnhance, 0, 25), C("iHighlightPreservation", iHighlightPreservation, 0, 100),
    C("iLocalContrast", iLocalContrast, 0, 50), C("iFinishPositiveContrast", iFinishPositiveContrast, 0, 200),
    C("iPreprocessEV", iPreprocessEV, -120, 120), C("iNeutralDensity", iNeutralDensity, 0, 200),
    C("iBuiltinOutLutVibrancy", iBuiltinOutLutVibrancy, 0, 100),
    C("iInLUTstrength", luts[LUT_INPUT].strength, 0, 200), C("iOutLUTstrength", luts[LUT_OUTPUT].strength, 0, 200),
    C("iBuiltinInLutSky", luts[LUT_SKY].strength, 0, 200),
    C("iBuiltinInLutFoliageGreen", luts[LUT_FOLIAGE_GREEN].strength, 0, 200),
    C("iBuiltinInLutFoliageBrown", luts[LUT_FOLIAGE_BROWN].enable, 0, 200), C("iDeltaR", iDeltaR, -100, 100),
    C("iDeltaG", iDeltaG, -100, 100), C("iDeltaB", iDeltaB, -100, 100),
    C("colorSkinToning", colorSkinToning, 0, 4294967295.0), C("colorBlush", colorBlush, 0, 4294967295.0),
    C("colorEyeshadowHi", colorEyeshadowHi, 0, 4294967295.0), C("colorEyeshadowMed", colorEyeshadowMed, 0, 4294967295.0),
    C("colorEyeshadowLo", colorEyeshadowLo, 0, 4294967295.0), C("colorLipstick", colorLipstick, 0, 4294967295.0),
    C("colorLipLiner", colorLipLiner, 0, 4294967295.0),
    L("iFinishTemp", finishing.pairs[0][1], -100, 100), L("iFinishTint", finishing.pairs[1][1], -100, 100),
    L("iFinishExposure", finishing.pairs[2][1], -100, 100), L("iFinishBlacks", finishing.pairs[3][1], -100, 100),
    L("iFinishShadows", finishing.pairs[4][1], -100, 100), L("iFinishHighlights", finishing.pairs[5][1], -100, 100),
    L("iFinishWhites", finishing.pairs[6][1], -100, 100), L("iFinishSaturation", finishing.pairs[7][1], -100, 100),
    L("iFinishVibrancy", finishing.pairs[8][1], -100, 100), L("iFinishContrast", finishing.pairs[9][1], -100, 100),
    L("iBuiltinInLutSky", finishing.luts[LUT_SKY].strength, 0, 200), L("mask.type", mask.type, 0, 4),
    L("mask.centerX", mask.centerX, 0, 1), L("mask.centerY", mask.centerY, 0, 1), L("mask.width", mask.width, 0, 2),
    L("mask.height", mask.height, 0, 2), L("mask.radius", mask.radius, 0, 2), L("mask.feather", mask.feather, 0, 1),
    L("mask.angle", mask.angle, -90, 90), L("mask.transparency", mask.transparency, 0, 1),
};

#undef C
#undef C100
#undef L

} // namespace

// Every number of a preset × what a hand-edited or broken file may hold: the reader keeps it in
// its element's range, past it at the nearer end; a text that is no number as a whole, NaN or an
// infinity written out leaves the field's default. The correction made of it runs as well.
TEST(PresetReader, EveryNumberIsHeldToItsRange)
{
    // NaN marks a text that must leave the default. "1e999" is a number too large for a double and
    // is held at the upper end like any large value, while "inf" spelled out is no number. Blanks
    // around a 7 are accepted, but blanks alone are not a 0.
    const struct {
        const char *text;
        double value;  // NaN: no number
    } texts[] = {{"-1", -1},          {"0", 0},           {"1e30", 1e30},          {"-1e30", -1e30},
                 {"2147483647", 2147483647.0}, {" 7 ", 7}, {"1e999", HUGE_VAL}, {"nan", NAN},
                 {"inf", NAN},        {"12abc", NAN},     {"many", NAN},           {"", NAN},
                 // Blanks alone and an empty CDATA section: texts that hold no number, not 0.
                 {" ", NAN},          {"\t\r\n", NAN},   {"<![CDATA[]]>", NAN},   {"-", NAN}};
    for (const HeldElement &h : kHeldElements) {
        int error = 0;
        // The element is left out but its parent is present, so the value read is the default of
        // that field and not the state of a layer that was never given.
        const std::string empty = document(h.layer ? "<profile><correction/><correctionLayer1/></profile>"
                                                   : profile(""));
        _tagLMVPRESET *base = ImportPresetFromStream(empty.c_str(), &error);
        ASSERT_TRUE(base);
        const double def = h.value(*base);
        ReleaseLMVPRESET(base);
        for (const auto &t : texts) {
            SCOPED_TRACE(std::string(h.name) + " \"" + t.text + "\"");
            const std::string element = std::string("<") + h.name + ">" + t.text + "</" + h.name + ">";
            const std::string text =
                document(h.layer ? "<profile><correction/><correctionLayer1>" + element + "</correctionLayer1></profile>"
                                 : profile(element));
            _tagLMVPRESET *p = ImportPresetFromStream(text.c_str(), &error);
            ASSERT_TRUE(p) << error;
            const double got = h.value(*p);
            // NaN equals nothing, itself included, so it must be recognised with isnan and cannot
            // be compared directly.
            if (std::isnan(t.value))
                EXPECT_EQ(got, def) << "no number: the default";
            else
                EXPECT_EQ(got, std::min(std::max(t.value, h.low), h.high));
            LMVPARAM param{};
            // The results are not compared. The step carries the extreme values on through the
            // conversion to parameters and the table slots, which have to cope with them.
            ReadPresets(p, &param);
            LMVV3PARAM v3{};
            ReadLUT(p->correction.luts, &v3, 1, 1, 1);
            // Released only now, because ReadLUT still reads the slots that belong to the preset.
            ReleaseLMVPRESET(p);
        }
    }
}
