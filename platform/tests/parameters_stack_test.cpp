/*
 * Checks how a stack of correction layers takes over a request record, which steps it then reports
 * as needed, and when it equals another stack. A Request owns the vectors, and get() hands out a
 * record pointing into them, so a test edits the vectors and loads the stack with
 * FromLMVParamsStack. Loading the same stack a second time shows what the first load leaves
 * behind. Comparisons go through remembered(), since a stack that was only loaded does not compare
 * equal.
 */
#include "ParametersLVStack.h"
#include "TestFolders.h"

#include <cstring>
#include <vector>

namespace {

// A request record with its own storage, as the application hands one over.
struct Request {
    std::vector<LMVParams> params;
    std::vector<LMVMask> masks;
    LMVCropSettings crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    std::vector<LMV_FACE> faces;
    LMVParamsStack record{};

    explicit Request(int count) : params(count), masks(count)
    {
        ParametersLV defaults;
        for (int i = 0; i < count; ++i) {
            // Zeroed first because ToLMVParams leaves bSkip as it finds it.
            std::memset(&params[i], 0, sizeof(LMVParams));
            defaults.ToLMVParams(&params[i]);
            masks[i] = LMVMask{};
            // Only layer 0 has a mask at first, so a request gives one run however many layers it
            // has, until a test masks another.
            masks[i].type = i == 0 ? MASK_ALL : MASK_NONE;
        }
    }

    const LMVParamsStack* get()
    {
        // Counts and pointers are taken anew on each call, because a test may have replaced the
        // faces since the last one. The record holds good only while this Request lives and its
        // vectors are not resized.
        record.count = static_cast<int32_t>(params.size());
        record.params = params.data();
        record.masks = masks.data();
        record.crop = &crop;
        record.faces = faces.empty() ? nullptr : faces.data();
        record.faceCount = static_cast<int32_t>(faces.size());
        return &record;
    }
};

LMV_FACE face(int id)
{
    LMV_FACE f{};
    f.id = id;
    f.left = 10 * id;
    return f;
}

// A stack that can be compared: loaded from the request, then remembered by copying.
void remembered(ParametersLVStack& stack, Request& request)
{
    ParametersLVStack loaded(stack.layerCount);
    loaded.FromLMVParamsStack(request.get(), nullptr);
    // The copy, not the load, takes the defaults-only mark off the layers, and with the mark on
    // IsEqual refuses them.
    stack.CopyParams(&loaded);
}

}  // namespace

TEST(ParametersLVStack, NewStackIsOneWholeFrameLayer)
{
    ParametersLVStack s(4);
    EXPECT_EQ(s.masks[0].type, MASK_ALL);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(s.masks[i].type, MASK_NONE);
    EXPECT_FLOAT_EQ(s.masks[2].centerX, 0.5f);
    EXPECT_FLOAT_EQ(s.masks[2].feather, 0.0f);
    EXPECT_FLOAT_EQ(s.crop.crop_w, 1.0f);
    EXPECT_FLOAT_EQ(s.crop.crop_center_y, 0.5f);
    EXPECT_EQ(s.faces, nullptr);
    EXPECT_EQ(s.numStackRuns(), 1);
    EXPECT_FALSE(s.Skip());
}

TEST(ParametersLVStack, RequestLayersBeyondTheStackAreIgnoredAndMissingOnesKept)
{
    Request big(5);
    big.params[1].iFinishTemp = 11;
    // Layer 4 has no place in a stack of two: the load must stop at the stack's own count, not at
    // the record's five.
    big.params[4].iFinishTemp = 44;
    big.masks[1].type = MASK_TOP;
    ParametersLVStack s(2);
    s.FromLMVParamsStack(big.get(), nullptr);
    EXPECT_EQ(s.layers[1].iFinishTemp, 11);
    EXPECT_EQ(s.masks[1].type, MASK_TOP);

    Request small(1);
    small.params[0].TCC = 9;
    s.FromLMVParamsStack(small.get(), nullptr);
    EXPECT_EQ(s.layers[0].TCC, 9);
    EXPECT_EQ(s.layers[1].iFinishTemp, 11) << "layer 1 keeps its values";
    EXPECT_EQ(s.masks[1].type, MASK_TOP);
}

TEST(ParametersLVStack, FacesAreCopiedAndANullListClearsThem)
{
    Request r(1);
    r.faces = {face(1), face(2)};
    ParametersLVStack s(1);
    s.FromLMVParamsStack(r.get(), nullptr);
    r.faces[0].left = 999;  // the stack holds its own copy
    ASSERT_EQ(s.faceCount, 2);
    EXPECT_EQ(s.faces[0].left, 10);
    EXPECT_EQ(s.faces[1].id, 2);

    // An empty vector makes get() pass a null list with count 0, and the two faces held from the
    // first load must go.
    r.faces.clear();
    s.FromLMVParamsStack(r.get(), nullptr);
    EXPECT_EQ(s.faceCount, 0);
    EXPECT_EQ(s.faces, nullptr);
}

TEST(ParametersLVStack, SaveSettingsProvideTheCalculationValue)
{
    Request r(1);
    ParametersLVStack s(1);
    LMVSaveSettings save{};
    save.iCalcValue = 7;
    EXPECT_EQ(s.FromLMVParamsStack(r.get(), &save), 7);
    // Result and member part here: the call returns 0, while the member keeps the 7 that
    // CopyParams returns below.
    EXPECT_EQ(s.FromLMVParamsStack(r.get(), nullptr), 0);
    EXPECT_EQ(s.iCalcValue, 7) << "kept without save settings";

    ParametersLVStack copy(1);
    EXPECT_EQ(copy.CopyParams(&s), 7);
}

TEST(ParametersLVStack, SkipOnLayerZeroSilencesEverything)
{
    Request r(3);
    // No face step is on by default, so without this doFB() would be false before the skip as
    // well.
    r.params[0].fbSmoothOn = true;
    r.masks[1].type = MASK_RADIAL;
    r.masks[2].type = MASK_BOTTOM;
    r.params[2].bSkip = true;  // honoured on layer 0 only
    ParametersLVStack s(3);
    s.FromLMVParamsStack(r.get(), nullptr);
    EXPECT_FALSE(s.Skip());
    EXPECT_EQ(s.numStackRuns(), 3);
    EXPECT_TRUE(s.doFB());
    EXPECT_TRUE(s.doRedEye());
    EXPECT_TRUE(s.doNoise());
    EXPECT_TRUE(s.doLV());

    r.params[0].bSkip = true;
    s.FromLMVParamsStack(r.get(), nullptr);
    EXPECT_TRUE(s.Skip());
    // A skipped stack still counts one run, not none, although three layers carry a mask.
    EXPECT_EQ(s.numStackRuns(), 1);
    EXPECT_FALSE(s.doFB());
    EXPECT_FALSE(s.doRedEye());
    EXPECT_FALSE(s.doNoise());
    EXPECT_FALSE(s.doLV());
}

TEST(ParametersLVStack, LayersWithoutAMaskNeitherRunNorCorrect)
{
    Request r(3);
    r.masks[0].type = MASK_NONE;
    for (auto& p : r.params) {  // only the unmasked layer 2 has anything on
        p.exposureOn = p.contrastOn = p.TCCOn = p.sharpenOn = p.noiseRemovalOn = false;
        p.skinToneCorrectionOn = false;
    }
    r.params[2].exposureOn = true;
    ParametersLVStack s(3);
    s.FromLMVParamsStack(r.get(), nullptr);
    // Layer 0 counts with or without a mask: no masks give 1, and a mask on layer 2 alone gives 2.
    EXPECT_EQ(s.numStackRuns(), 1);
    EXPECT_FALSE(s.doLV());
    r.masks[2].type = MASK_TOP;
    s.FromLMVParamsStack(r.get(), nullptr);
    EXPECT_EQ(s.numStackRuns(), 2);
    EXPECT_TRUE(s.doLV());
}

TEST(ParametersLVStack, Equality)
{
    struct Case {
        const char* what;
        void (*change)(Request&);
        bool equal;
    };
    const Case cases[] = {
        {"identical", [](Request&) {}, true},
        {"crop, single run", [](Request& r) { r.crop.crop_w = 0.5f; }, true},
        {"crop, two runs",
         [](Request& r) { r.masks[1].type = MASK_TOP; r.crop.crop_w = 0.5f; }, false},
        {"geometry of an unmasked layer", [](Request& r) { r.masks[2].centerX = 0.1f; r.masks[2].invert = true; }, true},
        {"geometry of a masked layer", [](Request& r) { r.masks[0].feather = 0.2f; }, false},
        {"a layer value", [](Request& r) { r.params[2].iFinishTint = 5; }, false},
        {"faces", [](Request& r) { r.faces = {face(3)}; }, true},
        {"skip", [](Request& r) { r.params[0].bSkip = true; }, false},
    };
    for (const auto& c : cases) {
        Request base(3), other(3);
        // The base needs the second mask too; otherwise the differing mask type alone would make
        // the stacks unequal and the crop would go untested.
        if (std::string(c.what) == "crop, two runs")
            base.masks[1].type = MASK_TOP;
        c.change(other);
        ParametersLVStack a(3), b(3);
        remembered(a, base);
        remembered(b, other);
        EXPECT_EQ(a.IsEqual(&b), c.equal) << c.what;
    }

    Request r(3);
    ParametersLVStack fresh(3), loaded(3);
    fresh.FromLMVParamsStack(r.get(), nullptr);
    loaded.FromLMVParamsStack(r.get(), nullptr);
    EXPECT_FALSE(fresh.IsEqual(&loaded)) << "layers still holding defaults only are never equal";
    // Both stacks come from the same request, so only the layer count tells them apart.
    ParametersLVStack otherSize(2);
    remembered(otherSize, r);
    ParametersLVStack three(3);
    remembered(three, r);
    EXPECT_FALSE(three.IsEqual(&otherSize));
}
