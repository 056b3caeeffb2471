#include "QLMVParams.h"

#include "QLMVPlatform.h"

#include <algorithm>
#include <cstring>

QLMVParams::QLMVParams(int count)
    : m_count(std::max(count, 0)), m_params(new LMVParams[size_t(m_count)]), m_masks(new LMVMask[size_t(m_count)]),
      m_crop(new LMVCropSettings{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f}), m_graduatedFilters(false)
{
    for (int i = 0; i < m_count; ++i) {
        std::memset(&m_params[i], 0, sizeof(LMVParams));
        QLMVPlatform::initializeDefaultParams(&m_params[i]);
        m_masks[i] = LMVMask{};
        m_masks[i].type = i == 0 ? MASK_ALL : MASK_NONE;
        m_masks[i].centerX = 0.5f;
        m_masks[i].centerY = 0.5f;
        m_masks[i].feather = 0.5f;
    }
    m_graduatedFilters = m_count >= 3 && (m_masks[1].type != MASK_NONE || m_masks[2].type != MASK_NONE);
}

QLMVParams::~QLMVParams()
{
    delete[] m_params;
    delete[] m_masks;
    delete m_crop;
}

void QLMVParams::ToLMVParamsStack(LMVParamsStack* out)
{
    if (!out)
        return;
    if (m_count > 2 && !m_graduatedFilters) {
        m_masks[1].type = MASK_NONE;
        m_masks[2].type = MASK_NONE;
    }
    out->count = m_count;
    out->params = m_params;
    out->masks = m_masks;
    out->crop = m_crop;
    out->faces = nullptr;
    out->faceCount = 0;
}
