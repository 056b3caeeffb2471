#include "Support.h"

#include <cstddef>

namespace {

inline uint8_t Saturate8(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : uint8_t(v); }

// Byte of a pixel that feeds channel c: bytes 0 and 2 exchange roles when swapped.
inline int ChannelByte(int c, bool swapped) { return (swapped && c != 1 && c != 3) ? 2 - c : c; }

void LoadGroup(const uint8_t* row, int offset, int n, LmvVec8i* const* vec, bool swapped)
{
    const uint8_t* p = row + offset;
    for (int c = 0; c < n; ++c) {
        const int k = ChannelByte(c, swapped);
        for (int px = 0; px < 16; ++px)
            vec[2 * c + px / 8]->lane[PlanarLaneOfPixel(px)] = p[px * n + k];
    }
}

void SaveGroup(uint8_t* row, int offset, int n, const LmvVec8i* const* vec, bool swapped)
{
    uint8_t* p = row + offset;
    for (int c = 0; c < n; ++c) {
        const int k = ChannelByte(c, swapped);
        for (int px = 0; px < 16; ++px)
            p[px * n + k] = Saturate8(vec[2 * c + px / 8]->lane[PlanarLaneOfPixel(px)]);
    }
}

template <typename T, typename Op>
void DeltaLoop(void* c0, void* c1, void* c2, int rows, int columns, int columnStep, int rowStep, Op op)
{
    if (rows <= 0 || columns <= 0)
        return;
    T* ch[3] = {static_cast<T*>(c0), static_cast<T*>(c1), static_cast<T*>(c2)};
    for (T* base : ch) {
        for (int y = 0; y < rows; ++y) {
            T* r = base + ptrdiff_t(y) * rowStep;
            for (int x = 0; x < columns; ++x)
                op(r[ptrdiff_t(x) * columnStep]);
        }
    }
}

}  // namespace

void Load3Channel8BitPlanarVectorFromInterleavedData(const uint8_t* row, int offset, LmvVec8i* c0a, LmvVec8i* c0b,
                                                     LmvVec8i* c1a, LmvVec8i* c1b, LmvVec8i* c2a, LmvVec8i* c2b,
                                                     bool swapped)
{
    LmvVec8i* const vec[6] = {c0a, c0b, c1a, c1b, c2a, c2b};
    LoadGroup(row, offset, 3, vec, swapped);
}

void Load4Channel8BitPlanarVectorFromInterleavedData(const uint8_t* row, int offset, LmvVec8i* c0a, LmvVec8i* c0b,
                                                     LmvVec8i* c1a, LmvVec8i* c1b, LmvVec8i* c2a, LmvVec8i* c2b,
                                                     LmvVec8i* c3a, LmvVec8i* c3b, bool swapped)
{
    LmvVec8i* const vec[8] = {c0a, c0b, c1a, c1b, c2a, c2b, c3a, c3b};
    LoadGroup(row, offset, 4, vec, swapped);
}

void Save3Channel8BitPlanarVectorFromInterleavedData(uint8_t* row, int offset, const LmvVec8i* c0a,
                                                     const LmvVec8i* c0b, const LmvVec8i* c1a, const LmvVec8i* c1b,
                                                     const LmvVec8i* c2a, const LmvVec8i* c2b, bool swapped)
{
    const LmvVec8i* const vec[6] = {c0a, c0b, c1a, c1b, c2a, c2b};
    SaveGroup(row, offset, 3, vec, swapped);
}

void Save4Channel8BitPlanarVectorFromInterleavedData(uint8_t* row, int offset, const LmvVec8i* c0a,
                                                     const LmvVec8i* c0b, const LmvVec8i* c1a, const LmvVec8i* c1b,
                                                     const LmvVec8i* c2a, const LmvVec8i* c2b, const LmvVec8i* c3a,
                                                     const LmvVec8i* c3b, bool swapped)
{
    const LmvVec8i* const vec[8] = {c0a, c0b, c1a, c1b, c2a, c2b, c3a, c3b};
    SaveGroup(row, offset, 4, vec, swapped);
}

void ApplyDeltaToImage8(void* c0, void* c1, void* c2, int rows, int columns, int columnStep, int rowStep, int delta)
{
    DeltaLoop<uint8_t>(c0, c1, c2, rows, columns, columnStep, rowStep,
                       [delta](uint8_t& v) { v = uint8_t(unsigned(v) + unsigned(delta)); });
}

void ApplyDeltaToImage16(void* c0, void* c1, void* c2, int rows, int columns, int columnStep, int rowStep, int delta)
{
    DeltaLoop<uint16_t>(c0, c1, c2, rows, columns, columnStep, rowStep,
                        [delta](uint16_t& v) { v = uint16_t(unsigned(v) + unsigned(delta)); });
}

void ApplyDeltaToImageF(void* c0, void* c1, void* c2, int rows, int columns, int columnStep, int rowStep, int delta)
{
    const float d = float(delta);
    DeltaLoop<float>(c0, c1, c2, rows, columns, columnStep, rowStep, [d](float& v) { v = d + v; });
}

void ApplyDeltaToImage(void* c0, void* c1, void* c2, int rows, int columns, int columnStep, int rowStep, int delta,
                       int bitsPerChannel)
{
    switch (bitsPerChannel) {
    case 8: ApplyDeltaToImage8(c0, c1, c2, rows, columns, columnStep, rowStep, delta); break;
    case 16: ApplyDeltaToImage16(c0, c1, c2, rows, columns, columnStep, rowStep, delta); break;
    case 32: ApplyDeltaToImageF(c0, c1, c2, rows, columns, columnStep, rowStep, delta); break;
    default: break;
    }
}
