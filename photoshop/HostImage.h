// The host's document as the plug-in sees it: its size and the requested rectangles (32-bit
// coordinates when the plug-in uses the big-document data), and the conversion of the host's
// 16-bit samples (0..32768) to the platform's range (0..65535) and back.
#pragma once

#include "PsHost.h"

#include <cstddef>
#include <cstdint>

namespace psplugin {

bool uses32BitCoordinates(const pshost::FilterRecord* record);
// width in h, height in v
pshost::VPoint imageSize(const pshost::FilterRecord* record);
pshost::VRect inRect(const pshost::FilterRecord* record);
pshost::VRect outRect(const pshost::FilterRecord* record);
void setInRect(pshost::FilterRecord* record, const pshost::VRect& r);
void setOutRect(pshost::FilterRecord* record, const pshost::VRect& r);
void setMaskRect(pshost::FilterRecord* record, const pshost::VRect& r);
pshost::VRect GetWholeImageRect(const pshost::FilterRecord* record);

inline uint16_t sampleUp(uint16_t v) { return v == 32768 ? 65535 : uint16_t(v * 2u); }
inline uint16_t sampleDown(uint16_t v) { return v == 65535 ? 32768 : uint16_t(v >> 1); }

// In place over the current input / output rectangle; nothing unless depth is 16 and the buffer
// is there.
void TweakInData(pshost::FilterRecord* record);
void TweakOutData(pshost::FilterRecord* record);

}  // namespace psplugin
