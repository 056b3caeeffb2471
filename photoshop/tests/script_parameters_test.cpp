// The scripting descriptor: the writer's record of a run, and the reader's recovery of the stack
// from what a host hands back, including what it does with incomplete or foreign descriptors.
#include "FakePlatform.h"
#include "ParameterHelpers.h"
#include "ScriptKeys.h"
#include "ScriptParameters.h"
#include "StackFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace pshost;
using namespace pshost::sim;
using namespace psplugin;

namespace {

// Packs the first four characters into a key, first character highest: "iSt0" becomes 0x69537430.
// The casts to uint8_t keep a character above 127 from being sign-extended over its neighbours.
// The text must have at least four characters, as its length is not checked.
DescriptorKeyID code(const char* k)
{
    return (DescriptorKeyID(uint8_t(k[0])) << 24) | (DescriptorKeyID(uint8_t(k[1])) << 16) |
           (DescriptorKeyID(uint8_t(k[2])) << 8) | DescriptorKeyID(uint8_t(k[3]));
}

// Builds a key whose value is a counted list, the form the writer uses for the layers and the
// faces. The number of items is free, so a test can hand in fewer or more than the stack has
// layers.
DescEntry list(const char* key, std::vector<DescValue> items)
{
    DescEntry e;
    e.key = code(key);
    e.counted = true;
    // The count is taken before the items are moved away; afterwards the vector's size could no
    // longer be relied on.
    e.count = uint32_t(items.size());
    e.items = std::move(items);
    return e;
}

// Builds a key with one plain value and does not mark it as counted. The reader treats this form
// differently from a list of one: iSt0 accepts it for layer 0, while iMTy fails with
// resultWrongType.
DescEntry single(const char* key, DescValue v)
{
    DescEntry e;
    e.key = code(key);
    e.items.push_back(v);
    return e;
}

// A list whose count is given and whose items are never asked for.
DescEntry countOnly(const char* key, uint32_t count)
{
    DescEntry e;
    e.key = code(key);
    e.counted = true;
    // The count stands without items behind it, so a test can announce a huge list without
    // building one.
    e.count = count;
    return e;
}

// Wraps plain numbers as integer items. Colours go through here as well, cast to int32_t with
// their bits unchanged.
std::vector<DescValue> ints(std::initializer_list<int32_t> v)
{
    std::vector<DescValue> out;
    for (int32_t i : v)
        out.push_back(DescValue::ofInt(i));
    return out;
}

// Gives a recognisable identifier for each seed. The step of 17 makes the sixteen bytes differ
// from each other, so swapped or shifted bytes show up. The sum wraps at 256: seed 1 gives 1, 18,
// 35 and so on up to 239, then 0. Because the bytes differ, the result is never the all-zero
// identifier that stands for no look.
LMV_GUID guidOf(unsigned char seed)
{
    LMV_GUID g{};
    for (int i = 0; i < 16; ++i)
        g.bytes[i] = uint8_t(seed + i * 17);
    return g;
}

// An all-zero identifier means that a layer has no look, which is how a switched-off look comes
// back from a descriptor.
bool isZero(const LMV_GUID& g)
{
    for (unsigned char b : g.bytes)
        if (b)
            return false;
    return true;
}

// The defaults, for comparing a read stack against.
struct Defaults : TestStack {
    // Fills the inherited stack through the same function the plug-in uses, so the comparison
    // follows the defaults. Their actual values are pinned separately, in the SetParamsToDefault
    // test.
    Defaults() { setParamsToDefault(&stack); }
};

// Compares a layer's parameters and mask byte for byte with a reference stack. This also covers
// fields that no key carries, which setParamsToDefault leaves alone, so both stacks must have
// started with the same content there. The index must be a layer the reference stack has too.
bool layerIsDefault(const LMVParamsStack& s, int i)
{
    // Built on the first call and shared by the later ones; nothing may write to it, or later
    // comparisons would be made against changed defaults.
    static Defaults d;
    return std::memcmp(&s.params[i], &d.stack.params[i], sizeof(LMVParams)) == 0 &&
           std::memcmp(&s.masks[i], &d.stack.masks[i], sizeof(LMVMask)) == 0;
}

// Looks at the layers only, not at faces or crop: a stack can pass this while it still holds
// faces, as one of the edge cases expects. A stack without layers passes too.
bool allDefault(const LMVParamsStack& s)
{
    for (int i = 0; i < s.count; ++i)
        if (!layerIsDefault(s, i))
            return false;
    return true;
}

// Collects the return value of ReadScriptParameters and its three outputs, so a test can check
// them after one call.
struct ReadOutcome {
    int status;
    // Whether the plug-in's window is to open: decided by the play-info when a descriptor is
    // handed in with a complete reader, otherwise by the flag in the data block.
    uint8_t showWindow;
    // Becomes 1 only when the parameters really came from a descriptor that was read to its end
    // without a failure.
    uint8_t readBack;
    std::string fingerprint;
};

// Runs the reader on the stack and gathers what it reports. The host has to be prepared through
// the fixture before this call, because ReadScriptParameters receives no host argument.
ReadOutcome readInto(HostFixture& fx, TestStack& ts)
{
    // The outputs start at the opposite of what is most telling: a showWindow of 0 or a readBack
    // of 1 afterwards must have been written by the reader.
    ReadOutcome r{0, 1, 0, std::string()};
    r.status = ReadScriptParameters(ts.stack, &r.showWindow, &r.readBack, &r.fingerprint);
    return r;
}

}  // namespace

// ---- defaults --------------------------------------------------------------------------------

TEST(SetParamsToDefault, GivesTheRecordedDefaultsOnEveryLayer)
{
    TestStack ts;
    // Every byte gets a non-zero pattern first, so a field that setParamsToDefault fails to set
    // cannot pass for a zero default, and a field it leaves alone can be recognised by the
    // pattern.
    std::memset(ts.stack.params, 0x5A, 4 * sizeof(LMVParams));
    std::memset(ts.stack.masks, 0x5A, 4 * sizeof(LMVMask));
    setParamsToDefault(&ts.stack);
    for (int i = 0; i < 4; ++i) {
        const LMVParams& p = ts.stack.params[i];
        // Flags, integers and colours are widened to long so that one table can hold them all. A
        // failure names the layer and the position in this list, so count from the first pair to
        // find the field.
        const std::vector<std::pair<long, long>> values = {
            {p.ASSOn, 1}, {p.tintOn, 0}, {p.tintMethod, 1}, {p.TCCOn, 0}, {p.TCC, 49}, {p.exposureOn, 1},
            {p.aggressive, 0}, {p.governor, 50}, {p.strength, 100}, {p.contrastOn, 1}, {p.sharpenOn, 1},
            {p.skinToneCorrectionOn, 0}, {p.iSkinToneReserved, 0}, {p.DCFOn, 0}, {p.DCF, 0},
            {p.lightDiffusionOn, 0}, {p.noiseRemovalOn, 1}, {p.presetNumber, 0}, {p.noiseStrength, 0},
            {p.noiseDetail, 0}, {p.iNoiseSensitivity, -1}, {p.redeye, 1}, {p.lvOpacity, 100}, {p.contrastMode, 0},
            {p.skinDepthOn, 0}, {p.skinDepth, 100}, {p.skinDepthBias, 2}, {p.fbSmoothOn, 1}, {p.fbSmooth, 50},
            {p.fbSmoothMode, 1}, {p.fbTeethOn, 0}, {p.fbTeeth, 50}, {p.fbFaceSlim, 50}, {p.fbEyeEnhance, 50},
            {p.fbEyeEnlarge, 50}, {p.fbEyeCircles, 50}, {p.fbCatchlight, 50}, {p.fbBlemish, 50},
            {p.fbDeflash, 50}, {p.fbCatchlightMode, 1}, {p.fbSmoothType, 1}, {p.fbSkinToningOn, 0},
            {p.fbSkinToning, 50}, {p.fbSkinToningMode, 1}, {p.fbSkinToningType, 2}, {p.fbBlush, 50},
            {p.fbLipSharp, 50}, {p.fbLipSharpType, 1}, {p.bComplexionAdjustment, 0}, {p.iDynamicRangeMode, 1},
            {p.binLUT, 0}, {p.boutLUT, 0}, {p.iOutLUTstrength, 100}, {p.iInLUTstrength, 100},
            {long(p.colorSkinToning), 0xFFF5BCA9L}, {long(p.colorBlush), 0xFFFD7171L}, {p.iBlackEnhance, 12},
            {p.fbMascaraOn, 0}, {p.fbMascara, 50}, {p.fbEyeshadow, 50}, {p.fbEyeliner, 50}, {p.fbLipstick, 50},
            {p.fbLipliner, 50}, {p.fbMascaraType1, 1}, {p.fbMascaraType2, 1}, {p.fbEyeshadowType, 1},
            {p.fbEyelinerType, 1}, {long(p.colorEyeshadowHi), 0xFFFACBACL}, {long(p.colorEyeshadowMed), 0xFFFF8284L},
            {long(p.colorEyeshadowLo), 0xFF401F1AL}, {long(p.colorLipstick), 0xFFFF5655L},
            {long(p.colorLipLiner), 0xFF960000L}, {p.bGroupTone, 1}, {p.bGroupPreprocess, 1},
            {p.bGroupQuickCorrect, 0}, {p.bGroupFinishing, 1}, {p.bFAE, 1}, {p.bPreprocessEV, 0},
            {p.iPreprocessEV, 0}, {p.iBuiltinOutLutVibrancy, 10}, {p.bBuiltinInLutSky, 0},
            {p.iBuiltinInLutSky, 50}, {p.bNeutralDensity, 0}, {p.iNeutralDensity, 70},
            {p.iBuiltinInLutFoliageGreen, 10}, {p.iBuiltinInLutFoliageBrown, 10}, {p.iLightDiffusion, 50},
            {p.iFidelity, 50}, {p.iDeltaR, 0}, {p.iDeltaG, 0}, {p.iDeltaB, 0}, {p.iFinishTemp, 0},
            {p.iFinishTint, 0}, {p.iFinishExposure, 0}, {p.iFinishBlacks, 0}, {p.iFinishShadows, 0},
            {p.iFinishHighlights, 0}, {p.iFinishWhites, 0}, {p.iFinishSaturation, 0}, {p.iFinishVibrancy, 0},
            {p.bFinishTemp, 0}, {p.bFinishTint, 0}, {p.bFinishExposure, 0}, {p.bFinishBlacks, 0},
            {p.bFinishShadows, 0}, {p.bFinishHighlights, 0}, {p.bFinishWhites, 0}, {p.bFinishSaturation, 0},
            {p.bFinishVibrancy, 0}, {p.iFinishContrast, 0},
            {p.iFinishPositiveContrast, 0}, {p.bFinishContrast, 0}, {p.bFinishPositiveContrast, 0},
            {p.bgm_bEnabled, 0}, {long(p.bgm_colorTarget), 0}, {p.bSkip, 0}, {p.iHighlightPreservation, 0},
            {p.bHighlightPreservation, 0}, {p.iLocalContrast, 0}, {p.bLocalContrast, 0},
            // every face retouch but smoothing starts off
            {p.fbFaceSlimOn, 0}, {p.fbEyeEnhanceOn, 0}, {p.fbEyeEnlargeOn, 0}, {p.fbEyeCirclesOn, 0},
            {p.fbCatchlightOn, 0}, {p.fbBlemishOn, 0}, {p.fbDeflashOn, 0}, {p.fbBlushOn, 0}, {p.fbLipSharpOn, 0},
            {p.fbEyeshadowOn, 0}, {p.fbEyelinerOn, 0}, {p.fbLipstickOn, 0}, {p.fbLiplinerON, 0}};
        for (size_t k = 0; k < values.size(); ++k)
            EXPECT_EQ(values[k].first, values[k].second) << "layer " << i << " value " << k;
        // The floating-point fields are checked apart from the table, since a conversion to long
        // would cut 0.5 down to 0.
        EXPECT_EQ(p.tintScale, 0.0f);
        EXPECT_EQ(p.contrast, 0.5f);
        EXPECT_EQ(p.shrp_scal_1, 0.5f);
        EXPECT_EQ(p.skinToneScale, 1.0f);
        EXPECT_TRUE(isZero(p.inLUT) && isZero(p.outLUT) && isZero(p.guidBuiltinInlutSky));
        // The two foliage looks are the only identifiers with a non-zero default; comparing them
        // as text also fixes the byte order of the conversion.
        EXPECT_EQ(stringFromGuid(p.guidBuiltinInlutFoliageGreen), "7215dd55be396c262099798f7d37f084");
        EXPECT_EQ(stringFromGuid(p.guidBuiltinInlutFoliageBrown), "a5dc5b180d3e730407cdf780dd7e3a8c");
        // Fields no key carries keep what the stack held (zero in the plug-in's fresh stack).
        EXPECT_EQ(p.bgm_iBG, 0x5A5A5A5A);
        EXPECT_EQ(p.iDynamicWB, 0x5A5A5A5A);
        const LMVMask& m = ts.stack.masks[i];
        // Only the first layer starts with a mask type of 1; the others start with 0.
        EXPECT_EQ(m.type, i == 0 ? 1 : 0);
        EXPECT_EQ(m.centerX, 0.5f);
        EXPECT_EQ(m.centerY, 0.5f);
        EXPECT_EQ(m.feather, 0.5f);
        // One sum is enough here: the fill pattern read as a number is large and positive, so a
        // single field left unset would make the sum non-zero.
        EXPECT_EQ(m.width + m.height + m.radius + m.angle + m.transparency, 0.0f);
        EXPECT_FALSE(m.invert);
    }
    // The crop belongs to the stack and not to a layer, so it is checked once, outside the loop.
    const LMVCropSettings& c = *ts.stack.crop;
    EXPECT_FALSE(c.bFlipX || c.bFlipY);
    EXPECT_EQ(c.crop_alpha, 0.0f);
    EXPECT_EQ(c.crop_center_x, 0.5f);
    EXPECT_EQ(c.crop_center_y, 0.5f);
    EXPECT_EQ(c.crop_w, 1.0f);
    EXPECT_EQ(c.crop_h, 1.0f);
}

// ---- writing ---------------------------------------------------------------------------------

TEST(WriteScriptParameters, FourLayersAndTwoFacesGive159KeysInOrder)
{
    // The fixture comes first because the writer is given only the stack and the platform and
    // reaches the host through what the fixture has set up.
    HostFixture fx;
    TestStack ts;
    setParamsToDefault(&ts.stack);
    LMVParams* p = ts.stack.params;
    // The changes are spread over different layers and over both parameters and masks, so a value
    // written under the wrong key or at the wrong place in its list is noticed.
    p[0].strength = 130;
    // The top bit is set on purpose: descriptor integers are signed, so this colour goes out as
    // -2146360781 with the same 32 bits.
    p[1].colorEyeshadowHi = 0x80112233u;
    p[2].redeye = 7;
    p[3].bHighlightPreservation = true;
    p[3].iBlackEnhance = 21;
    p[0].contrast = 0.1f;
    ts.stack.masks[2].transparency = 0.25f;
    ts.stack.masks[1].type = 2;
    // Look switches: layer 1's inLUT is off (zeros written), layer 2's outLUT on.
    p[0].inLUT = guidOf(1);
    p[0].binLUT = true;
    p[1].inLUT = guidOf(2);
    p[1].binLUT = false;
    p[2].outLUT = guidOf(3);
    p[2].boutLUT = true;
    p[3].outLUT = guidOf(4);
    p[3].boutLUT = false;
    // An identifier with its switch off, as for layer 1's inLUT, but here the text is expected to
    // keep it.
    p[1].guidBuiltinInlutFoliageGreen = guidOf(5);
    p[1].bBuiltinInLutFoliage = false;

    FakePlatform platform;
    platform.faces = {makeFace(11, 100, 100, 200, 200, 150, 160, 250, 161),
                      makeFace(12, 400, 100, 100, 100, 430, 130, 470, 131)};
    ASSERT_EQ(WriteScriptParameters(ts.stack, &platform), 0);

    DescriptorParameters& dp = fx.host.descriptorParameters();
    EXPECT_EQ(dp.recordInfo, 0);
    const std::optional<Descriptor> d = descriptorOf(dp.descriptor);
    ASSERT_TRUE(d);
    // The total is 148 layer lists, five look texts, one fingerprint and five face lists. Adding a
    // key to the layer table shifts this number and the tail's start at 148.
    ASSERT_EQ(d->entries.size(), 159u);
    // The layer lists come first and follow the order of kLayerListKeys, each with one item per
    // layer.
    for (size_t i = 0; i < kLayerListKeyCount; ++i) {
        const DescEntry& e = d->entries[i];
        EXPECT_EQ(e.key, kLayerListKeys[i].key) << keyName(e.key);
        EXPECT_TRUE(e.counted);
        EXPECT_EQ(e.count, 4u);
        EXPECT_EQ(e.items.size(), 4u);
    }
    const char* tail[] = {"tILn", "tOLn", "gILs", "gILf", "gILb", "cIFp", "iFId", "iFLx", "iFLy", "iFRx", "iFRy"};
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(keyName(d->entries[148 + i].key), tail[i]);

    // Fields by key: the table's binding, not the type letter.
    struct Case {
        const char* key;
        int layer;
        DescType type;
        // A double holds every 32-bit integer, every flag and every widened float exactly, so one
        // column serves all types and the comparison below can be exact.
        double value;
    } cases[] = {
        {"iSt0", 0, typeInteger, 130}, {"iEs2", 1, typeInteger, double(int32_t(0x80112233u))},
        {"nRE0", 2, typeInteger, 7}, {"iHP1", 3, typeBoolean, 1}, {"iBEn", 3, typeInteger, 21},
        {"iMTy", 1, typeInteger, 2}, {"iMTy", 0, typeInteger, 1}, {"bMTr", 2, typeFloat, 0.25},
        {"fCo0", 0, typeFloat, double(0.1f)}, {"nEx0", 0, typeBoolean, 1}, {"fSk0", 0, typeFloat, 1.0},
    };
    for (const Case& c : cases) {
        const DescEntry* e = d->find(code(c.key));
        // The entry is dereferenced next, so a missing key must stop the test.
        ASSERT_TRUE(e) << c.key;
        const DescValue& v = e->items[size_t(c.layer)];
        EXPECT_EQ(v.type, c.type) << c.key;
        const double got = v.type == typeInteger ? v.integer : v.type == typeBoolean ? v.boolean : v.real;
        EXPECT_EQ(got, c.value) << c.key << " layer " << c.layer;
    }
    // A 32-bit 0.1 goes out widened, not as the decimal 0.1.
    EXPECT_NE(d->find(code("fCo0"))->items[0].real, 0.1);

    const std::string zeros(32, '0');
    const std::string inLut = d->find(code("tILn"))->items[0].text;
    // A look text joins the identifiers of all layers without separators, 32 characters each: 4 *
    // 32 = 128. Layer n starts at character 32 * n, so layer 1 is at 32 and layer 3 at 96.
    ASSERT_EQ(inLut.size(), 128u);
    EXPECT_EQ(inLut.substr(0, 32), stringFromGuid(guidOf(1)));
    EXPECT_EQ(inLut.substr(32, 32), zeros);
    const std::string outLut = d->find(code("tOLn"))->items[0].text;
    EXPECT_EQ(outLut.substr(64, 32), stringFromGuid(guidOf(3)));
    EXPECT_EQ(outLut.substr(96, 32), zeros);
    // The foliage texts are written whatever the switch says.
    EXPECT_EQ(d->find(code("gILf"))->items[0].text.substr(32, 32), stringFromGuid(guidOf(5)));
    // No layer was given a sky look and the default identifier is zero, which leaves 128 zeros.
    EXPECT_EQ(d->find(code("gILs"))->items[0].text, std::string(128, '0'));
    EXPECT_EQ(d->find(code("cIFp"))->items[0].text, platform.fingerprint);

    // Each face list has one item per face, in the platform's order, so the same index in all five
    // lists describes one face.
    const DescEntry* ids = d->find(code("iFId"));
    ASSERT_EQ(ids->count, 2u);
    EXPECT_EQ(ids->items[0].integer, 11);
    EXPECT_EQ(ids->items[1].integer, 12);
    EXPECT_EQ(d->find(code("iFRy"))->items[1].integer, 131);
    EXPECT_EQ(d->find(code("iFLx"))->items[0].integer, 150);
}

// A single face still gives the same 159 keys, with lists of length one. The number of keys
// depends on whether there are faces, not on how many.
TEST(WriteScriptParameters, OneFaceIsWrittenToo)
{
    HostFixture fx;
    TestStack ts;
    setParamsToDefault(&ts.stack);
    FakePlatform platform;
    platform.faces = {makeFace(21, 100, 100, 200, 200, 150, 160, 250, 161)};
    ASSERT_EQ(WriteScriptParameters(ts.stack, &platform), 0);
    const std::optional<Descriptor> d = descriptorOf(fx.host.descriptorParameters().descriptor);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->entries.size(), 159u);
    const struct {
        const char* key;
        int32_t value;
    } fields[] = {{"iFId", 21}, {"iFLx", 150}, {"iFLy", 160}, {"iFRx", 250}, {"iFRy", 161}};
    for (const auto& f : fields) {
        const DescEntry* e = d->find(code(f.key));
        ASSERT_TRUE(e) << f.key;
        EXPECT_EQ(e->count, 1u) << f.key;
        ASSERT_EQ(e->items.size(), 1u) << f.key;
        EXPECT_EQ(e->items[0].integer, f.value) << f.key;
    }
}

namespace {
// The texts go to the host as whole 255-byte buffers, zero after the text.
std::vector<std::string> g_putBuffers;
// Holds the host's own procedure, so the capture can pass each text on and the descriptor is still
// built.
PutStringProc g_hostPutString = nullptr;
OSErr capturePutString(WriteDescriptorToken t, DescriptorKeyID key, const char* text)
{
    // Copies 255 bytes whatever the text's length, so the bytes after the terminator can be
    // checked too. The writer must therefore pass a buffer of at least that size.
    g_putBuffers.emplace_back(text, 255);
    return g_hostPutString(t, key, text);
}
}  // namespace

TEST(WriteScriptParameters, TextsAreZeroFilled255ByteBuffers)
{
    HostFixture fx;
    TestStack ts;
    setParamsToDefault(&ts.stack);
    ts.stack.params[2].inLUT = guidOf(9);  // switched off: still zeros
    // Works on a copy of the procedure table, so the replaced entry is gone when the test ends and
    // other tests keep the host's own procedure.
    WriteDescriptorProcs procs = *writeDescriptorProcs();
    // The original has to be saved before it is replaced; otherwise the capture would call itself
    // without end.
    g_hostPutString = procs.putStringProc;
    procs.putStringProc = capturePutString;
    fx.host.descriptorParameters().writeDescriptorProcs = &procs;
    g_putBuffers.clear();
    FakePlatform platform;
    ASSERT_EQ(WriteScriptParameters(ts.stack, &platform), 0);
    ASSERT_EQ(g_putBuffers.size(), 6u);  // five look texts and the fingerprint
    // The four layers' zeros fill 128 bytes and the remaining 127 are zero bytes, together 255.
    // The identifier set on layer 2 does not appear because its switch is off.
    EXPECT_EQ(g_putBuffers[0], std::string(128, '0') + std::string(127, '\0'));
    // The fingerprint is 32 characters long, so 223 zero bytes must follow it.
    EXPECT_EQ(g_putBuffers[5], platform.fingerprint + std::string(255 - 32, '\0'));
}

TEST(WriteScriptParameters, NoLayersNoFingerprintNoFaces)
{
    HostFixture fx;
    // A stack without layers, with a platform that fails for both the fingerprint and the faces.
    // The write still succeeds: 148 layer lists and five look texts make 153 keys, while the
    // fingerprint and face keys are left out altogether.
    TestStack ts(0);
    FakePlatform platform;
    platform.fingerprintStatus = -1;
    platform.faceStatus = -1;
    // The host's old descriptor is replaced by the new one.
    fx.handIn(Descriptor());
    Handle old = fx.host.descriptorParameters().descriptor;
    ASSERT_EQ(WriteScriptParameters(ts.stack, &platform), 0);
    (void)old;
    // The writer owns the replacement: the handle handed in before must have been disposed, or two
    // would be alive here.
    EXPECT_EQ(liveHandles(), 1u);  // the new descriptor only
    const std::optional<Descriptor> d = descriptorOf(fx.host.descriptorParameters().descriptor);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->entries.size(), 153u);
    // Layer keys and look texts are present even without layers, as lists of length 0 and as empty
    // texts.
    for (size_t i = 0; i < 148; ++i)
        EXPECT_EQ(d->entries[i].count, 0u);
    for (size_t i = 148; i < 153; ++i)
        EXPECT_EQ(d->entries[i].items.at(0).text, "");
}

TEST(WriteScriptParameters, WithoutWriterNothingIsWritten)
{
    HostFixture fx;
    TestStack ts;
    FakePlatform platform;
    // With a writer that cannot be opened the call reports -1715, and the host's descriptor must
    // stay in place: the old handle may only be given up once there is a new one.
    descriptorLog().failNextWriterOpen = true;
    fx.handIn(Descriptor());
    Handle old = fx.host.descriptorParameters().descriptor;
    EXPECT_EQ(WriteScriptParameters(ts.stack, &platform), -1715);
    EXPECT_EQ(fx.host.descriptorParameters().descriptor, old);

    // A host that offers no writing procedures at all is not an error: the call returns 0 and
    // leaves the descriptor alone.
    fx.host.descriptorParameters().writeDescriptorProcs = nullptr;
    EXPECT_EQ(WriteScriptParameters(ts.stack, &platform), 0);
    EXPECT_EQ(fx.host.descriptorParameters().descriptor, old);
}

// ---- reading ---------------------------------------------------------------------------------

TEST(ReadScriptParameters, RoundTripsWhatTheWriterRecorded)
{
    HostFixture fx;
    TestStack written;
    setParamsToDefault(&written.stack);
    // A distinct value in every carried field of every layer.
    for (int layer = 0; layer < 4; ++layer) {
        // The key's position in the table, from 1 to 148, goes into the value, so a field read
        // under a neighbouring key does not match.
        int n = 0;
        for (const LayerListKey& k : kLayerListKeys) {
            ++n;
            // An offset in the key table counts from the start of the layer's mask or of its
            // parameters, depending on the key's mask flag.
            unsigned char* base = k.mask ? reinterpret_cast<unsigned char*>(&written.stack.masks[layer])
                                         : reinterpret_cast<unsigned char*>(&written.stack.params[layer]);
            if (k.form == ValueForm::Boolean) {
                *reinterpret_cast<bool*>(base + k.offset) = (n + layer) % 2;
            } else if (k.form == ValueForm::Integer) {
                // The position stays below 1000, so no two integers agree across layers: key 5
                // gives 5 in layer 0 and 2005 in layer 2.
                const int32_t v = 1000 * layer + n;
                std::memcpy(base + k.offset, &v, 4);
            } else {
                const float v = 0.1f * float(layer) + 0.01f * float(n);
                std::memcpy(base + k.offset, &v, 4);
            }
        }
        // The looks are set after the loop, so these switches replace whatever alternating value
        // the loop may have put there. Layer 2's outLUT stays off to take the zeros through the
        // round trip.
        LMVParams& p = written.stack.params[layer];
        p.inLUT = guidOf(uint8_t(10 + layer));
        p.binLUT = true;
        p.outLUT = guidOf(uint8_t(20 + layer));
        p.boutLUT = layer != 2;
        p.guidBuiltinInlutSky = guidOf(uint8_t(30 + layer));
        p.bBuiltinInLutSky = true;
        p.guidBuiltinInlutFoliageGreen = guidOf(uint8_t(40 + layer));
        p.guidBuiltinInlutFoliageBrown = guidOf(uint8_t(50 + layer));
    }
    FakePlatform platform;
    platform.faces = {makeFace(3, 100, 100, 200, 200, 150, 160, 250, 161),
                      makeFace(4, 400, 100, 100, 100, 430, 130, 470, 131)};
    // The writer leaves its descriptor in the fixture's host, and the reader below picks it up
    // from there.
    ASSERT_EQ(WriteScriptParameters(written.stack, &platform), 0);
    fx.host.descriptorParameters().playInfo = playDisplay;

    TestStack read;
    const ReadOutcome r = readInto(fx, read);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.readBack, 1);
    EXPECT_EQ(r.showWindow, 1);
    EXPECT_EQ(r.fingerprint, platform.fingerprint);
    // The descriptor is consumed.
    EXPECT_EQ(fx.host.descriptorParameters().descriptor, nullptr);
    EXPECT_EQ(liveHandles(), 0u);
    for (int layer = 0; layer < 4; ++layer) {
        for (const LayerListKey& k : kLayerListKeys) {
            // Only the field's own bytes are compared, one for a flag and four for the rest. The
            // floats match exactly because widening to double and narrowing back loses nothing.
            const size_t size = k.form == ValueForm::Boolean ? 1 : 4;
            const auto* a = (k.mask ? reinterpret_cast<unsigned char*>(&written.stack.masks[layer])
                                    : reinterpret_cast<unsigned char*>(&written.stack.params[layer])) + k.offset;
            const auto* b = (k.mask ? reinterpret_cast<unsigned char*>(&read.stack.masks[layer])
                                    : reinterpret_cast<unsigned char*>(&read.stack.params[layer])) + k.offset;
            EXPECT_EQ(std::memcmp(a, b, size), 0) << keyName(k.key) << " layer " << layer;
        }
        const LMVParams& p = read.stack.params[layer];
        EXPECT_EQ(stringFromGuid(p.inLUT), stringFromGuid(guidOf(uint8_t(10 + layer))));
        EXPECT_TRUE(p.binLUT);
        // A switched-off look was recorded as zeros and reads back absent.
        EXPECT_EQ(isZero(p.outLUT), layer == 2);
        EXPECT_EQ(p.boutLUT, layer != 2);
        EXPECT_EQ(stringFromGuid(p.guidBuiltinInlutFoliageBrown), stringFromGuid(guidOf(uint8_t(50 + layer))));
    }
    // The second face is read below, so the count has to be right first.
    ASSERT_EQ(read.stack.faceCount, 2);
    EXPECT_EQ(read.stack.faces[1].id, 4);
    EXPECT_EQ(read.stack.faces[1].eye1X, 430);
    EXPECT_EQ(read.stack.faces[1].eye2Y, 131);
    EXPECT_EQ(read.stack.faces[0].left, 0);  // only id and eyes are recorded
}

// One descriptor each, and what the stack, the outputs and the status must be afterwards.
TEST(ReadScriptParameters, EdgeCases)
{
    // The check receives the stack as the reader left it; status and readBack are compared for
    // every case in the loop at the end. Throughout the table readBack is 1 exactly where the
    // status is 0.
    struct Case {
        const char* name;
        std::vector<DescEntry> entries;
        int status;
        uint8_t readBack;
        std::function<void(const LMVParamsStack&)> check;
    };
    const std::vector<Case> cases = {
        {"a single value fills layer 0 only",
         {single("iSt0", DescValue::ofInt(77))},
         0, 1,
         [](const LMVParamsStack& s) {
             // The value lands in the first layer, and the others must stay on the defaults
             // instead of repeating it.
             EXPECT_EQ(s.params[0].strength, 77);
             EXPECT_TRUE(layerIsDefault(s, 1) && layerIsDefault(s, 2) && layerIsDefault(s, 3));
         }},
        {"five items end the reading",
         {list("iTi0", ints({5, 5, 5, 5})), list("iSt0", ints({1, 2, 3, 4, 5}))},
         -19, 0,
         [](const LMVParamsStack& s) { EXPECT_TRUE(allDefault(s)); }},
        {"a failed middle item moves the later ones up",
         {list("bTi0", {DescValue::ofBool(true), DescValue::failing(typeBoolean, -7), DescValue::ofBool(true),
                        DescValue::ofBool(true)}),
          list("iSt0", ints({10, 20, 30, 40}))},
         0, 1,
         [](const LMVParamsStack& s) {
             // The list is read without gaps: the failing second item is skipped, so the three
             // good values fill layers 0 to 2 and layer 3 keeps its default. The status stays 0,
             // unlike in the next case, where the failing item is the last one.
             EXPECT_TRUE(s.params[0].tintOn && s.params[1].tintOn && s.params[2].tintOn);
             EXPECT_FALSE(s.params[3].tintOn);
             EXPECT_EQ(s.params[3].strength, 40);  // the reading went on
         }},
        {"a failed last item fails the reading",
         {list("iSt0", {DescValue::ofInt(1), DescValue::failing(typeInteger, -7)})},
         -7, 0,
         [](const LMVParamsStack& s) { EXPECT_TRUE(allDefault(s)); }},
        {"an unknown key ends the reading with -19",
         {list("iSt0", ints({9})), list("bTi1", {DescValue::ofBool(true)})},
         -19, 0,
         [](const LMVParamsStack& s) { EXPECT_TRUE(allDefault(s)); }},
        {"iUb0 is read and dropped, a missing iBEn is fine",
         {single("iUb0", DescValue::ofInt(5)), list("iSt0", ints({9}))},
         0, 1,
         [](const LMVParamsStack& s) {
             // The reader accepts iUb0 without storing it anywhere, and a layer key that is
             // missing from the descriptor leaves its field on the default, here 12.
             EXPECT_EQ(s.params[0].strength, 9);
             EXPECT_EQ(s.params[0].iBlackEnhance, 12);
         }},
        {"a mask type that is no list fails",
         {single("iMTy", DescValue::ofInt(3))},
         resultWrongType, 0,
         [](const LMVParamsStack& s) { EXPECT_EQ(s.masks[0].type, 1); }},
        {"floats are narrowed, colours kept bit for bit",
         {list("fTi0", {DescValue::ofFloat(0.3)}), list("iFCo", ints({int32_t(0xFF102030u)})),
          list("bMTr", {DescValue::ofFloat(0.75), DescValue::ofFloat(0.5)})},
         0, 1,
         [](const LMVParamsStack& s) {
             EXPECT_EQ(s.params[0].tintScale, 0.3f);
             // The colour arrives as a negative integer and must not be converted by value on the
             // way, only reinterpreted.
             EXPECT_EQ(s.params[0].colorSkinToning, 0xFF102030u);
             // Two items for four layers are fine: the second goes to layer 1 and the remaining
             // layers keep their defaults.
             EXPECT_EQ(s.masks[1].transparency, 0.5f);
         }},
        {"sky switched on without an identifier ends off",
         {list("bILs", {DescValue::ofBool(true)}), single("gILs", DescValue::ofText(std::string(128, '0')))},
         0, 1,
         [](const LMVParamsStack& s) { EXPECT_FALSE(s.params[0].bBuiltinInLutSky); }},
        {"an unparsable layer text gives that layer no look",
         {single("gILs", DescValue::ofText(std::string(32, 'x') + stringFromGuid(guidOf(7)) +
                                           stringFromGuid(guidOf(8)) + stringFromGuid(guidOf(9))))},
         0, 1,
         [](const LMVParamsStack& s) {
             // Each layer's 32 characters are parsed on their own, so a broken part costs that
             // layer its look and the later ones still find theirs.
             EXPECT_TRUE(isZero(s.params[0].guidBuiltinInlutSky));
             EXPECT_FALSE(s.params[0].bBuiltinInLutSky);
             EXPECT_EQ(stringFromGuid(s.params[3].guidBuiltinInlutSky), stringFromGuid(guidOf(9)));
             // No bILs key was handed in: an identifier that can be read is enough to switch the
             // sky look on.
             EXPECT_TRUE(s.params[3].bBuiltinInLutSky);
         }},
        {"face lists of 3 then 2: the second is skipped and the faces freed",
         {list("iFId", ints({1, 2, 3})), list("iFLx", ints({5, 6}))},
         0, 1,
         [](const LMVParamsStack& s) {
             // The first face key fixes the number of faces at three, and a list of another length
             // cannot be matched to them. Losing the faces does not fail the reading: the
             // parameters count as read back.
             EXPECT_EQ(s.faceCount, 0);
             EXPECT_EQ(s.faces, nullptr);
         }},
        {"a failed face item leaves that face alone, a complete later key keeps the faces",
         {list("iFId", ints({1, 2, 3})),
          list("iFLx", {DescValue::ofInt(10), DescValue::failing(typeInteger, -3), DescValue::ofInt(30)}),
          list("iFLy", ints({11, 21, 31}))},
         0, 1,
         [](const LMVParamsStack& s) {
             // Face items keep their positions, unlike layer items: the failing one leaves a 0 for
             // face 1, and 30 still goes to face 2.
             ASSERT_EQ(s.faceCount, 3);
             EXPECT_EQ(s.faces[0].eye1X, 10);
             EXPECT_EQ(s.faces[1].eye1X, 0);
             EXPECT_EQ(s.faces[2].eye1X, 30);
             EXPECT_EQ(s.faces[2].eye1Y, 31);
         }},
        {"faces survive a later failing layer key",
         {list("iFId", ints({1, 2})), list("iSt0", ints({1, 2, 3, 4, 5}))},
         -19, 0,
         [](const LMVParamsStack& s) {
             // A failure puts the layers back on the defaults but does not undo the faces already
             // read, so a caller that gets -19 can still hold a face array.
             EXPECT_TRUE(allDefault(s));
             EXPECT_EQ(s.faceCount, 2);
         }},
        {"a face count no photograph has is refused before anything is allocated",
         {countOnly("iFId", kMaxRecordedFaces + 1)},
         -19, 0,
         [](const LMVParamsStack& s) { EXPECT_EQ(s.faceCount, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a fresh host and stack, so neither a handle nor a face array carries
        // over from the case before.
        HostFixture fx;
        TestStack ts;
        Descriptor d;
        d.entries = c.entries;
        fx.handIn(d);
        const ReadOutcome r = readInto(fx, ts);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.readBack, c.readBack);
        c.check(ts.stack);
    }
}

// The unknown second key fails, yet one further key is asked for before the reading stops: three
// calls, for iSt0, zzzz and iTi0. The fourth entry is never reached.
TEST(ReadScriptParameters, AsksForOneMoreKeyAfterAFailingOne)
{
    HostFixture fx;
    TestStack ts;
    Descriptor d;
    d.entries = {list("iSt0", ints({9})), list("zzzz", ints({1})), list("iTi0", ints({2})), list("iAg0", ints({3}))};
    fx.handIn(d);
    readInto(fx, ts);
    EXPECT_EQ(descriptorLog().getKeyCalls, 3);
    // The key array announced to the host: 159 keys, iBEn not among them.
    ASSERT_EQ(descriptorLog().openKeys.size(), 159u);
    EXPECT_EQ(keyName(descriptorLog().openKeys[61]), "iUb0");
    for (DescriptorKeyID k : descriptorLog().openKeys)
        EXPECT_NE(keyName(k), "iBEn");
}

TEST(ReadScriptParameters, ShowWindowFollowsTheDataBlockOrThePlayInfo)
{
    {
        SCOPED_TRACE("descriptor parameters without a descriptor: the data block's flag");
        HostFixture fx(1);
        TestStack ts;
        // A face left from before: with descriptor parameters present the reader clears it even
        // though there is no descriptor to read.
        ts.stack.faces = static_cast<LMV_FACE*>(std::calloc(1, sizeof(LMV_FACE)));
        ts.stack.faceCount = 1;
        const ReadOutcome r = readInto(fx, ts);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.showWindow, 1);
        EXPECT_EQ(r.readBack, 0);
        EXPECT_EQ(r.fingerprint, "");
        EXPECT_EQ(ts.stack.faceCount, 0);
        EXPECT_TRUE(allDefault(ts.stack));
    }
    {
        SCOPED_TRACE("play-info other than 1: no window, even with the flag set");
        HostFixture fx(1);
        TestStack ts;
        fx.handIn(Descriptor(), playDontDisplay);
        EXPECT_EQ(readInto(fx, ts).showWindow, 0);
        // The first reading consumed the descriptor, so another must be handed in for the second
        // play-info.
        fx.handIn(Descriptor(), playSilent);
        EXPECT_EQ(readInto(fx, ts).showWindow, 0);
    }
    {
        SCOPED_TRACE("play-info 1 shows the window when the flag is clear");
        // The flag is 0, so a result of 1 can only come from the play-info.
        HostFixture fx(0);
        TestStack ts;
        fx.handIn(Descriptor(), playDisplay);
        EXPECT_EQ(readInto(fx, ts).showWindow, 1);
    }
    {
        SCOPED_TRACE("a descriptor the host cannot open is kept");
        HostFixture fx(0);
        TestStack ts;
        const std::string junk = "not a descriptor";
        // The handle is placed in the host directly, since the fixture's own way in takes a
        // well-formed Descriptor.
        Handle h = newHandleWith(std::vector<uint8_t>(junk.begin(), junk.end()));
        fx.host.descriptorParameters().descriptor = h;
        fx.host.descriptorParameters().playInfo = playDisplay;
        const ReadOutcome r = readInto(fx, ts);
        // A descriptor that cannot be opened is not reported as an error, and the play-info still
        // decides about the window. The handle stays with the host, unlike one that was read.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.showWindow, 1);
        EXPECT_EQ(fx.host.descriptorParameters().descriptor, h);
    }
    {
        SCOPED_TRACE("no scripting at all: the flag, faces untouched");
        HostFixture fx(0);
        TestStack ts;
        ts.stack.faces = static_cast<LMV_FACE*>(std::calloc(1, sizeof(LMV_FACE)));
        ts.stack.faceCount = 1;
        // Without descriptor parameters the reader falls back to the data block's flag and does
        // not touch the faces, whereas a missing descriptor alone clears them.
        fx.host.record().descriptorParameters = nullptr;
        const ReadOutcome r = readInto(fx, ts);
        EXPECT_EQ(r.showWindow, 0);
        EXPECT_EQ(ts.stack.faceCount, 1);
    }
    {
        SCOPED_TRACE("a reader without one of its procedures is no reader");
        ReadDescriptorProcs whole = *readDescriptorProcs();
        // Each entry takes one procedure out of a complete table; the reader must require all
        // eight before it uses any of them.
        const std::vector<std::pair<const char*, std::function<void(ReadDescriptorProcs&)>>> drops = {
            {"open", [](ReadDescriptorProcs& r) { r.openReadDescriptorProc = nullptr; }},
            {"close", [](ReadDescriptorProcs& r) { r.closeReadDescriptorProc = nullptr; }},
            {"key", [](ReadDescriptorProcs& r) { r.getKeyProc = nullptr; }},
            {"integer", [](ReadDescriptorProcs& r) { r.getIntegerProc = nullptr; }},
            {"float", [](ReadDescriptorProcs& r) { r.getFloatProc = nullptr; }},
            {"boolean", [](ReadDescriptorProcs& r) { r.getBooleanProc = nullptr; }},
            {"count", [](ReadDescriptorProcs& r) { r.getCountProc = nullptr; }},
            {"string", [](ReadDescriptorProcs& r) { r.getStringProc = nullptr; }},
        };
        for (const auto& [name, drop] : drops) {
            SCOPED_TRACE(name);
            HostFixture fx(0);
            TestStack ts;
            fx.handIn(Descriptor{{single("iSt0", DescValue::ofInt(77))}}, playDisplay);
            // A new copy for each round, so exactly one procedure is missing at a time.
            ReadDescriptorProcs partial = whole;
            drop(partial);
            fx.host.descriptorParameters().readDescriptorProcs = &partial;
            const ReadOutcome r = readInto(fx, ts);
            EXPECT_EQ(r.status, 0);
            // With a usable reader the play-info would have given 1 here. The 0 is the data
            // block's flag, which shows that the descriptor was passed over, and the strength of
            // 77 must not arrive either.
            EXPECT_EQ(r.showWindow, 0);
            EXPECT_EQ(r.readBack, 0);
            EXPECT_TRUE(allDefault(ts.stack));
        }
    }
    {
        SCOPED_TRACE("no show-window pointer");
        HostFixture fx;
        TestStack ts;
        uint8_t readBack = 0;
        // The show-window pointer is required: without it the call fails with -1715, the code the
        // writer returns when it cannot be opened. The layers must be on the defaults even so.
        EXPECT_EQ(ReadScriptParameters(ts.stack, nullptr, &readBack, nullptr), -1715);
        EXPECT_TRUE(allDefault(ts.stack));
    }
}
