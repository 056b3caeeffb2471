/*
 * Holds a correction's layers and masks in two parallel arrays whose length is fixed at
 * construction. A stack is filled from a request record or from another stack. IsEqual then tells
 * whether two stacks ask for the same correction, and the do... queries tell which steps a stack
 * needs. A mask type of MASK_NONE marks a layer as inactive, and skip switches off every do...
 * query.
 */
#include "ParametersLVStack.h"

#include <algorithm>
#include <cstring>

namespace {

bool sameMask(const LMVMask& a, const LMVMask& b)
{
    return a.type == b.type && a.centerX == b.centerX && a.centerY == b.centerY &&
           a.width == b.width && a.height == b.height && a.radius == b.radius &&
           a.feather == b.feather && a.angle == b.angle && a.invert == b.invert &&
           a.transparency == b.transparency;
}

bool sameCrop(const LMVCropSettings& a, const LMVCropSettings& b)
{
    return a.bFlipX == b.bFlipX && a.bFlipY == b.bFlipY && a.crop_alpha == b.crop_alpha &&
           a.crop_center_x == b.crop_center_x && a.crop_center_y == b.crop_center_y &&
           a.crop_w == b.crop_w && a.crop_h == b.crop_h;
}

}  // namespace

// A negative count becomes 0, which still gives valid empty arrays. The arrays are allocated in
// the body because layerCount is declared, and so initialised, after them.
ParametersLVStack::ParametersLVStack(int count)
    : layers(nullptr), masks(nullptr), crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f},
      faces(nullptr), faceCount(0), iCalcValue(0), layerCount(std::max(count, 0)), skip(false)
{
    layers = new ParametersLV[layerCount];
    masks = new LMVMask[layerCount];
    for (int i = 0; i < layerCount; ++i) {
        masks[i] = LMVMask{};
        // Only the base layer starts active; the others stay out of numStackRuns and doLV until a
        // mask type is set.
        masks[i].type = i == 0 ? MASK_ALL : MASK_NONE;
        masks[i].centerX = 0.5f;
        masks[i].centerY = 0.5f;
    }
}

ParametersLVStack::~ParametersLVStack()
{
    delete[] layers;
    delete[] masks;
    delete[] faces;
}

// Fills only the layers both sides have: a request of 1 layer leaves layers 1 and up of a 3-layer
// stack as they were. Without save the result is 0 and iCalcValue keeps its value.
int ParametersLVStack::FromLMVParamsStack(const LMVParamsStack* request, const LMVSaveSettings* save)
{
    if (request) {
        const int k = std::min<int>(request->count, layerCount);
        for (int i = 0; i < k; ++i) {
            if (request->params)
                layers[i].FromLMVParams(&request->params[i]);
            if (request->masks)
                masks[i] = request->masks[i];
        }
        if (request->crop)
            crop = *request->crop;
        CopyFaces(request->faces, request->faceCount);
        if (request->count > 0 && request->params)
            skip = request->params[0].bSkip;
    }
    if (!save)
        return 0;
    iCalcValue = save->iCalcValue;
    return iCalcValue;
}

int ParametersLVStack::CopyParams(const ParametersLVStack* other)
{
    if (!other)
        return iCalcValue;
    const int k = std::min(other->layerCount, layerCount);
    for (int i = 0; i < k; ++i) {
        layers[i].CopyParams(&other->layers[i]);
        masks[i] = other->masks[i];
    }
    crop = other->crop;
    CopyFaces(other->faces, other->faceCount);
    skip = other->skip;
    iCalcValue = other->iCalcValue;
    return iCalcValue;
}

// Replaces the face list with an owned copy, so the caller keeps its own array. A null pointer or
// a count below 1 just empties the list.
void ParametersLVStack::CopyFaces(const LMV_FACE* newFaces, int count)
{
    delete[] faces;
    faces = nullptr;
    faceCount = 0;
    if (!newFaces || count <= 0)
        return;
    faces = new LMV_FACE[count];
    // A byte copy, so LMV_FACE has to remain plain data.
    std::memcpy(faces, newFaces, sizeof(LMV_FACE) * static_cast<size_t>(count));
    faceCount = count;
}

// The base layer counts whatever its mask: types MASK_ALL, MASK_NONE and one other active type
// give 2 runs.
int ParametersLVStack::numStackRuns() const
{
    if (skip || layerCount <= 1)
        return 1;
    int runs = 1;
    for (int i = 1; i < layerCount; ++i)
        if (masks[i].type != MASK_NONE)
            ++runs;
    return runs;
}

bool ParametersLVStack::IsEqual(const ParametersLVStack* other) const
{
    if (!other)
        return false;
    const int runs = numStackRuns();
    if (runs != other->numStackRuns() || skip != other->skip || layerCount != other->layerCount)
        return false;
    for (int i = 0; i < layerCount; ++i) {
        if (!layers[i].IsEqual(&other->layers[i]))
            return false;
        // Masks inactive on both sides may differ in their leftover geometry without making the
        // stacks unequal.
        if ((masks[i].type != MASK_NONE || other->masks[i].type != MASK_NONE) &&
            !sameMask(masks[i], other->masks[i]))
            return false;
    }
    // The crop matters only from two runs up. Faces and iCalcValue are not compared.
    return runs < 2 || sameCrop(crop, other->crop);
}

bool ParametersLVStack::doFB() const
{
    return !skip && layerCount > 0 && layers[0].doFB();
}

bool ParametersLVStack::doRedEye() const
{
    return !skip && layerCount > 0 && layers[0].redeye != 0;
}

bool ParametersLVStack::doNoise() const
{
    return !skip && layerCount > 0 && layers[0].noiseRemovalOn != 0;
}

// Unlike the queries above, which read layer 0 alone, this one looks at each layer with an active
// mask.
bool ParametersLVStack::doLV() const
{
    if (skip)
        return false;
    for (int i = 0; i < layerCount; ++i)
        if (masks[i].type != MASK_NONE && layers[i].doLV())
            return true;
    return false;
}
