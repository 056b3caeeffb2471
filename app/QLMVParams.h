// The parameter stack of an image or a preset: one LMVParams block and one mask per layer, the
// crop record and the graduated-filters switch. Block 0 is the main correction; with four
// blocks, 1 and 2 are the graduated-filter layers and 3 the finishing layer. A stack either
// owns its three arrays or views an LMVParamsStack that someone else owns (a host's).
#pragma once

#include "LMVRecords.h"

class QLMVParams {
public:
    explicit QLMVParams(int count = 4);
    explicit QLMVParams(LMVParams* params);
    explicit QLMVParams(const QLMVParams* other);
    explicit QLMVParams(LMVParamsStack* stack);
    QLMVParams(const QLMVParams&) = delete;
    ~QLMVParams();

    // Takes the other's blocks, masks and switch; the crop record stays this stack's own.
    QLMVParams& operator=(const QLMVParams& other);

    int count() const { return m_count; }
    LMVParams* params() { return m_params; }
    const LMVParams* params() const { return m_params; }
    LMVParams* params(int i) { return i >= 0 && i < m_count ? &m_params[i] : nullptr; }
    const LMVParams* params(int i) const { return i >= 0 && i < m_count ? &m_params[i] : nullptr; }
    LMVMask* mask(int i) { return i >= 0 && i < m_count ? &m_masks[i] : nullptr; }
    const LMVMask* mask(int i) const { return i >= 0 && i < m_count ? &m_masks[i] : nullptr; }
    LMVCropSettings* crop() { return m_crop; }
    const LMVCropSettings* crop() const { return m_crop; }

    // Copies blocks and masks up to this stack's count, the crop record and the switch.
    void CopyParams(const QLMVParams* other);
    // Points the record at this stack's own storage (no copies): valid while this stack lives
    // unchanged. With the switch off the graduated-filter layers are marked unused first.
    void ToLMVParamsStack(LMVParamsStack* out);
    bool IsEqual(const QLMVParams* other) const;
    int numStackRuns() const;

    bool gradFiltersEnabled() const { return m_gradFiltersEnabled; }
    void setGradFiltersEnabled(bool on) { m_gradFiltersEnabled = on; }
    bool initializeGradFiltersEnabled();
    bool finishingToolsEnabled() const { return m_params[3].bGroupFinishing; }

    void CopyJobBGMaskParams(const QLMVParams* other);
    void swapParams(int i, int j);
    void swapMasks(int i, int j);

private:
    void allocate(int count);
    void release();

    LMVParams* m_params = nullptr;
    LMVMask* m_masks = nullptr;
    LMVCropSettings* m_crop = nullptr;
    int m_count = 0;
    bool m_ownsMemory = true;
    bool m_gradFiltersEnabled = false;
};
