// Planar vector support for the 16-pixel group paths, and the delta routines.
#pragma once

#include <cstdint>

#include "LMV.h"

// Eight 32-bit lanes. A channel of a 16-pixel group is two of these: the first holds pixels
// 4,5,6,7,0,1,2,3 in lanes 0..7, the second pixels 12..15,8..11.
struct alignas(32) LmvVec8i {
    // Signed and wide, so arithmetic between a load and a save may leave 0..255. The 32-byte
    // alignment is required by the aligned AVX2 loads and stores.
    int32_t lane[8];
};

// Reads 48 bytes at row + offset, so a shorter tail of a row needs another path. swapped fills c0
// from byte 2 and c2 from byte 0.
LMV_API void Load3Channel8BitPlanarVectorFromInterleavedData(const uint8_t* row, int offset, LmvVec8i* c0a,
                                                             LmvVec8i* c0b, LmvVec8i* c1a, LmvVec8i* c1b,
                                                             LmvVec8i* c2a, LmvVec8i* c2b, bool swapped);
// Reads 64 bytes. The fourth byte goes to c3 whether or not swapped is set.
LMV_API void Load4Channel8BitPlanarVectorFromInterleavedData(const uint8_t* row, int offset, LmvVec8i* c0a,
                                                             LmvVec8i* c0b, LmvVec8i* c1a, LmvVec8i* c1b,
                                                             LmvVec8i* c2a, LmvVec8i* c2b, LmvVec8i* c3a,
                                                             LmvVec8i* c3b, bool swapped);
// Writes 48 bytes. Pass the same swapped value as for the load, or the outer channels change
// places.
LMV_API void Save3Channel8BitPlanarVectorFromInterleavedData(uint8_t* row, int offset, const LmvVec8i* c0a,
                                                             const LmvVec8i* c0b, const LmvVec8i* c1a,
                                                             const LmvVec8i* c1b, const LmvVec8i* c2a,
                                                             const LmvVec8i* c2b, bool swapped);
// Also overwrites the fourth byte of each pixel, so c3a and c3b must be filled even when only the
// colours changed.
LMV_API void Save4Channel8BitPlanarVectorFromInterleavedData(uint8_t* row, int offset, const LmvVec8i* c0a,
                                                             const LmvVec8i* c0b, const LmvVec8i* c1a,
                                                             const LmvVec8i* c1b, const LmvVec8i* c2a,
                                                             const LmvVec8i* c2b, const LmvVec8i* c3a,
                                                             const LmvVec8i* c3b, bool swapped);

// Lane of pixel p (0..15) of a group: vector p / 8, lane below.
constexpr int PlanarLaneOfPixel(int p) { return (p % 8) < 4 ? (p % 8) + 4 : (p % 8) - 4; }

// Accepts 8, 16 or 32 bits, where 32 means float samples. Steps count samples of that type.
LMV_API void ApplyDeltaToImage(void* c0, void* c1, void* c2, int rows, int columns, int columnStep, int rowStep,
                               int delta, int bitsPerChannel);
// Results wrap modulo 256; callers that need saturation must limit the delta themselves.
LMV_API void ApplyDeltaToImage8(void* c0, void* c1, void* c2, int rows, int columns, int columnStep, int rowStep,
                                int delta);
// The pointers must address uint16_t samples.
LMV_API void ApplyDeltaToImage16(void* c0, void* c1, void* c2, int rows, int columns, int columnStep, int rowStep,
                                 int delta);
// The pointers must address float samples, and delta is added in their own units.
LMV_API void ApplyDeltaToImageF(void* c0, void* c1, void* c2, int rows, int columns, int columnStep, int rowStep,
                                int delta);
