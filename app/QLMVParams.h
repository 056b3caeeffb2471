// The parameter stack of an image: one LMVParams block and one mask per layer, the crop, and
// the graduated-filters switch. Block 0 is the main correction; with four blocks, 1 and 2 are
// the graduated-filter layers and 3 the finishing layer.
#pragma once

#include "LMVRecords.h"

class QLMVParams {
public:
    explicit QLMVParams(int count);
    ~QLMVParams();
    QLMVParams(const QLMVParams&) = delete;
    QLMVParams& operator=(const QLMVParams&) = delete;

    // Points the record at this object's own storage (not copies): valid while this object
    // lives unchanged.
    void ToLMVParamsStack(LMVParamsStack* out);

    int count() const { return m_count; }
    LMVParams* params(int i) { return i >= 0 && i < m_count ? &m_params[i] : nullptr; }
    LMVMask* mask(int i) { return i >= 0 && i < m_count ? &m_masks[i] : nullptr; }
    LMVCropSettings* crop() { return m_crop; }
    bool graduatedFilters() const { return m_graduatedFilters; }
    void setGraduatedFilters(bool on) { m_graduatedFilters = on; }

private:
    int m_count;
    LMVParams* m_params;
    LMVMask* m_masks;
    LMVCropSettings* m_crop;
    bool m_graduatedFilters;
};
