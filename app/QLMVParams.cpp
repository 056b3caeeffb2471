/*
 * Manages the storage behind a parameter stack and converts between owned arrays and borrowed
 * records. m_ownsMemory decides what happens on destruction and assignment: an owner frees its
 * arrays and crop, a view leaves them to their holder. Blocks and masks are parallel arrays of
 * m_count entries, so index i means the same layer in both. The graduated-filters switch is held
 * apart from the masks and reaches a record only as mask types, when ToLMVParamsStack is called.
 */
#include "QLMVParams.h"

#include "ParameterHelpers.h"
#include "QLMVPlatform.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

LMVMask defaultMask()
{
    LMVMask m{};
    m.type = MASK_NONE;
    m.centerX = 0.5f;
    m.centerY = 0.5f;
    m.feather = 0.5f;
    return m;
}

// Compares floats exactly, so the smallest change counts. A field missing from this list would go
// unnoticed by IsEqual.
bool sameMask(const LMVMask& a, const LMVMask& b)
{
    return a.type == b.type && a.centerX == b.centerX && a.centerY == b.centerY && a.width == b.width &&
           a.height == b.height && a.radius == b.radius && a.feather == b.feather && a.angle == b.angle &&
           a.invert == b.invert && a.transparency == b.transparency;
}

bool sameCrop(const LMVCropSettings& a, const LMVCropSettings& b)
{
    return a.bFlipX == b.bFlipX && a.bFlipY == b.bFlipY && a.crop_alpha == b.crop_alpha &&
           a.crop_center_x == b.crop_center_x && a.crop_center_y == b.crop_center_y && a.crop_w == b.crop_w &&
           a.crop_h == b.crop_h;
}

}  // namespace

// Overwrites the pointers without freeing them, so it is for constructors only. A count of 0 or
// less becomes 1, which guarantees that block 0 exists; m_crop and the contents of the arrays are
// left to the caller.
void QLMVParams::allocate(int count)
{
    m_count = std::max(count, 1);
    m_params = new LMVParams[size_t(m_count)];
    m_masks = new LMVMask[size_t(m_count)];
    m_ownsMemory = true;
}

// Leaves m_crop alone because operator= keeps it; the destructor deletes it separately. For a view
// nothing is freed and the pointers stay as they are.
void QLMVParams::release()
{
    if (!m_ownsMemory)
        return;
    delete[] m_params;
    delete[] m_masks;
    m_params = nullptr;
    m_masks = nullptr;
}

QLMVParams::QLMVParams(int count)
{
    allocate(count);
    for (int i = 0; i < m_count; ++i) {
        // Clears the whole block first, so that a field the defaults do not set still has a known
        // value.
        std::memset(&m_params[i], 0, sizeof(LMVParams));
        QLMVPlatform::initializeDefaultParams(&m_params[i]);
        m_masks[i] = defaultMask();
    }
    m_masks[0].type = MASK_ALL;
    m_crop = new LMVCropSettings{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    initializeGradFiltersEnabled();
}

// Builds a default stack of four and replaces block 0 only; null leaves the defaults in place.
QLMVParams::QLMVParams(LMVParams* params) : QLMVParams(4)
{
    if (params)
        m_params[0] = *params;
}

// Makes an owner with its own copies even when other is a view. Unlike CopyParams it needs a
// non-null other.
QLMVParams::QLMVParams(const QLMVParams* other)
{
    allocate(other->m_count);
    std::copy(other->m_params, other->m_params + m_count, m_params);
    std::copy(other->m_masks, other->m_masks + m_count, m_masks);
    m_crop = new LMVCropSettings(*other->m_crop);
    m_gradFiltersEnabled = other->m_gradFiltersEnabled;
}

// Borrows the arrays and crop, so edits go straight into the caller's storage, which must outlive
// this object. The switch is not taken from the record but worked out from the masks.
QLMVParams::QLMVParams(LMVParamsStack* stack)
    : m_params(stack->params), m_masks(stack->masks), m_crop(stack->crop), m_count(stack->count),
      m_ownsMemory(false)
{
    initializeGradFiltersEnabled();
}

QLMVParams::~QLMVParams()
{
    if (m_ownsMemory) {
        release();
        delete m_crop;
    }
}

QLMVParams& QLMVParams::operator=(const QLMVParams& other)
{
    if (this == &other)
        return *this;
    // The new arrays are filled before release() because other may be a view of this stack's own
    // arrays. If an allocation throws, this stack is still unchanged.
    LMVParams* params = new LMVParams[size_t(other.m_count)];
    LMVMask* masks = new LMVMask[size_t(other.m_count)];
    std::copy(other.m_params, other.m_params + other.m_count, params);
    std::copy(other.m_masks, other.m_masks + other.m_count, masks);
    release();
    if (!m_ownsMemory) {
        // A view becomes an owner: its crop record is copied so that it no longer points
        // into the viewed record.
        m_crop = new LMVCropSettings(*m_crop);
    }
    m_params = params;
    m_masks = masks;
    m_count = other.m_count;
    m_ownsMemory = true;
    m_gradFiltersEnabled = other.m_gradFiltersEnabled;
    return *this;
}

void QLMVParams::CopyParams(const QLMVParams* other)
{
    if (!other || other == this)
        return;
    // The count never changes: a stack of 4 copying from one of 2 takes blocks 0 and 1 and keeps
    // its own 2 and 3. On a view this writes into the borrowed storage.
    const int n = std::min(m_count, other->m_count);
    std::copy(other->m_params, other->m_params + n, m_params);
    std::copy(other->m_masks, other->m_masks + n, m_masks);
    *m_crop = *other->m_crop;
    m_gradFiltersEnabled = other->m_gradFiltersEnabled;
}

void QLMVParams::ToLMVParamsStack(LMVParamsStack* out)
{
    if (!out)
        return;
    // This changes the stack's own masks, not just the record: turning the switch on again later
    // does not bring the two mask types back. The count check keeps index 2 in range.
    if (m_count > 2 && !m_gradFiltersEnabled) {
        m_masks[1].type = MASK_NONE;
        m_masks[2].type = MASK_NONE;
    }
    out->count = m_count;
    out->params = m_params;
    out->masks = m_masks;
    out->crop = m_crop;
    // The stack holds no faces, so whatever the record had here is dropped; set them after this
    // call.
    out->faces = nullptr;
    out->faceCount = 0;
}

bool QLMVParams::IsEqual(const QLMVParams* other) const
{
    if (!other)
        return false;
    const int runs = numStackRuns();
    if (m_count != other->m_count || m_gradFiltersEnabled != other->m_gradFiltersEnabled)
        return false;
    for (int i = 0; i < m_count; ++i) {
        // With the switch off in both stacks, the graduated-filter layers have no effect on
        // equality, whatever they hold.
        if ((i == 1 || i == 2) && !m_gradFiltersEnabled)
            continue;
        if (m_params[i] != other->m_params[i])
            return false;
        // Two unused masks match even if their leftover geometry differs.
        if ((m_masks[i].type != MASK_NONE || other->m_masks[i].type != MASK_NONE) &&
            !sameMask(m_masks[i], other->m_masks[i]))
            return false;
    }
    return runs < 2 || sameCrop(*m_crop, *other->m_crop);
}

// Block 0 always counts as one run, whatever its mask. Mask types ALL, NONE, NONE and one used
// mask in layer 3 give 2. The switch is not looked at, so layers 1 and 2 count until their masks
// are MASK_NONE.
int QLMVParams::numStackRuns() const
{
    int runs = 1;
    for (int i = 1; i < m_count; ++i)
        if (m_masks[i].type != MASK_NONE)
            ++runs;
    return runs;
}

bool QLMVParams::initializeGradFiltersEnabled()
{
    // Testing the count first keeps masks 1 and 2 in range; a stack of one or two blocks always
    // gets false.
    m_gradFiltersEnabled = m_count >= 3 && (m_masks[1].type != MASK_NONE || m_masks[2].type != MASK_NONE);
    return m_gradFiltersEnabled;
}

void QLMVParams::CopyJobBGMaskParams(const QLMVParams* other)
{
    if (!other)
        return;
    const LMVParams& from = other->m_params[0];
    LMVParams& to = m_params[0];
    to.bgm_iTolerance = from.bgm_iTolerance;
    to.bgm_iMaskLevel = from.bgm_iMaskLevel;
    to.bgm_iExposure = from.bgm_iExposure;
    to.bgm_iMinRegion = from.bgm_iMinRegion;
}

// Indexes are not checked, so both must lie in 0 to count() - 1. Masks stay where they are: moving
// a whole layer takes swapMasks with the same pair too.
void QLMVParams::swapParams(int i, int j)
{
    if (i != j)
        std::swap(m_params[i], m_params[j]);
}

void QLMVParams::swapMasks(int i, int j)
{
    if (i != j)
        std::swap(m_masks[i], m_masks[j]);
}
