/*
 * Converts groups of 16 interleaved 3- or 4-byte pixels to planar 32-bit lanes and back, and adds
 * a constant to three channels of an image. The exported Load and Save functions gather their
 * vector pointers into an array, two per channel, and pass it to LoadGroup or SaveGroup. Those two
 * exist as AVX2 shuffles and as plain loops; both use the same lane layout and the same clamping,
 * so callers need not know which was built. The delta functions choose a sample type and share one
 * loop template.
 */
#include "Support.h"

#include <cstddef>

#if defined(LMV_AVX2) && defined(__AVX2__)
#include <immintrin.h>
#define LMV_PLANAR_AVX2 1
#endif

namespace {

// The AVX2 build clamps in Narrow instead and has no call to this, hence maybe_unused.
[[maybe_unused]] inline uint8_t Saturate8(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : uint8_t(v); }

// Byte of a pixel that feeds channel c: bytes 0 and 2 exchange roles when swapped.
inline int ChannelByte(int c, bool swapped) { return (swapped && c != 1 && c != 3) ? 2 - c : c; }

#ifdef LMV_PLANAR_AVX2

// Shuffle masks: for n bytes a pixel, block b (16 bytes) and pixel byte k, gather[n-3][b][k] moves the
// bytes of that block that hold byte k of a pixel to their pixel positions; scatter[n-3][b][k] moves
// pixel bytes of channel byte k back to their places in block b. 0x80 clears a byte.
struct ShuffleTables {
    // Entries for block or byte 3 stay unfilled when n is 3; the loops that read the tables stop
    // at n. The alignment is what lets Mask use an aligned load.
    alignas(16) int8_t gather[2][4][4][16];
    alignas(16) int8_t scatter[2][4][4][16];
    ShuffleTables()
    {
        for (int n = 3; n <= 4; ++n)
            for (int b = 0; b < n; ++b)
                for (int k = 0; k < n; ++k)
                    for (int j = 0; j < 16; ++j) {
                        // For n = 3, k = 1, pixel 5 has its byte at 16: outside block 0, so
                        // cleared there, and index 0 of block 1.
                        const int src = n * j + k - 16 * b;  // pixel j's byte k, relative to block b
                        gather[n - 3][b][k][j] = int8_t(src >= 0 && src < 16 ? src : 0x80);
                        const int at = 16 * b + j;         // byte j of block b
                        // The same byte on the way back: block 1, j = 0 gives at = 16, 16 % 3 = 1
                        // and 16 / 3 = 5, so it takes pixel 5 of channel byte 1.
                        scatter[n - 3][b][k][j] = int8_t(at % n == k ? at / n : 0x80);
                    }
    }
};
// Filled once during static initialisation and constant afterwards, so threads can share it
// without locking.
const ShuffleTables kTables;

inline __m128i Mask(const int8_t* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); }

// 16 bytes of one channel into the two vectors, lanes 4..7, 0..3 of each half.
inline void Widen(__m128i bytes, LmvVec8i* first, LmvVec8i* second)
{
    const __m256i lo = _mm256_cvtepu8_epi32(bytes);
    const __m256i hi = _mm256_cvtepu8_epi32(_mm_srli_si128(bytes, 8));
    // Control 1 exchanges the 128-bit halves, which puts pixels 4..7 in lanes 0..3. The aligned
    // store relies on the alignment of LmvVec8i.
    _mm256_store_si256(reinterpret_cast<__m256i*>(first->lane), _mm256_permute2x128_si256(lo, lo, 1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(second->lane), _mm256_permute2x128_si256(hi, hi, 1));
}

// The inverse: 16 lanes clamped to 0..255 (so both packs are exact) back into pixel order.
inline __m128i Narrow(const LmvVec8i* first, const LmvVec8i* second)
{
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
    __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(first->lane));
    __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(second->lane));
    // Exchanging the halves a second time restores pixel order before the clamp.
    a = _mm256_min_epi32(_mm256_max_epi32(_mm256_permute2x128_si256(a, a, 1), zero), top);
    b = _mm256_min_epi32(_mm256_max_epi32(_mm256_permute2x128_si256(b, b, 1), zero), top);
    // The pack works within each 128-bit half and leaves the quarters as a0-3, b0-3, a4-7, b4-7;
    // 0xD8 exchanges the middle two so that all of a comes before b.
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
    return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

// Reads exactly 16 * n bytes from row + offset, with offset in bytes and no alignment needed. vec
// must hold 2 * n pointers.
void LoadGroup(const uint8_t* row, int offset, int n, LmvVec8i* const* vec, bool swapped)
{
    const uint8_t* p = row + offset;
    __m128i block[4];
    for (int b = 0; b < n; ++b)
        block[b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * b));
    for (int c = 0; c < n; ++c) {
        const int k = ChannelByte(c, swapped);
        __m128i bytes = _mm_setzero_si128();
        // Each pixel byte lies in exactly one block and the masks clear the rest, so OR joins the
        // parts without overlap.
        for (int b = 0; b < n; ++b)
            bytes = _mm_or_si128(bytes, _mm_shuffle_epi8(block[b], Mask(kTables.gather[n - 3][b][k])));
        Widen(bytes, vec[2 * c], vec[2 * c + 1]);
    }
}

void SaveGroup(uint8_t* row, int offset, int n, const LmvVec8i* const* vec, bool swapped)
{
    __m128i channel[4];  // indexed by pixel byte
    // ChannelByte maps 0..n-1 onto itself, so each entry read below has been set, swapped or not.
    for (int c = 0; c < n; ++c)
        channel[ChannelByte(c, swapped)] = Narrow(vec[2 * c], vec[2 * c + 1]);
    uint8_t* p = row + offset;
    // Rebuilds each block from all n channels, so all 16 * n bytes of the group are overwritten.
    for (int b = 0; b < n; ++b) {
        __m128i out = _mm_setzero_si128();
        for (int k = 0; k < n; ++k)
            out = _mm_or_si128(out, _mm_shuffle_epi8(channel[k], Mask(kTables.scatter[n - 3][b][k])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * b), out);
    }
}

#else

void LoadGroup(const uint8_t* row, int offset, int n, LmvVec8i* const* vec, bool swapped)
{
    const uint8_t* p = row + offset;
    for (int c = 0; c < n; ++c) {
        const int k = ChannelByte(c, swapped);
        // Pixel 5 of channel byte 1 with n = 3 comes from byte 16 and lands in lane 1 of the first
        // vector.
        for (int px = 0; px < 16; ++px)
            vec[2 * c + px / 8]->lane[PlanarLaneOfPixel(px)] = p[px * n + k];
    }
}

void SaveGroup(uint8_t* row, int offset, int n, const LmvVec8i* const* vec, bool swapped)
{
    uint8_t* p = row + offset;
    for (int c = 0; c < n; ++c) {
        const int k = ChannelByte(c, swapped);
        // The lanes are signed 32-bit, so values pushed outside 0..255 must be clamped here; a
        // plain cast would wrap them.
        for (int px = 0; px < 16; ++px)
            p[px * n + k] = Saturate8(vec[2 * c + px / 8]->lane[PlanarLaneOfPixel(px)]);
    }
}

#endif  // LMV_PLANAR_AVX2

// Steps count samples of T, not bytes. The channels are walked one after another, so memory
// reached through two of the pointers receives the delta twice.
template <typename T, typename Op>
void DeltaLoop(void* c0, void* c1, void* c2, int rows, int columns, int columnStep, int rowStep, Op op)
{
    if (rows <= 0 || columns <= 0)
        return;
    T* ch[3] = {static_cast<T*>(c0), static_cast<T*>(c1), static_cast<T*>(c2)};
    for (T* base : ch) {
        for (int y = 0; y < rows; ++y) {
            // Widening before the multiplication keeps the offset of a late row from overflowing
            // int; a negative rowStep also works.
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
    // Wraps modulo 256 rather than clamping: 250 + 10 gives 4, and 2 with a delta of -3 gives 255.
    // Unsigned arithmetic keeps negative deltas well defined.
    DeltaLoop<uint8_t>(c0, c1, c2, rows, columns, columnStep, rowStep,
                       [delta](uint8_t& v) { v = uint8_t(unsigned(v) + unsigned(delta)); });
}

void ApplyDeltaToImage16(void* c0, void* c1, void* c2, int rows, int columns, int columnStep, int rowStep, int delta)
{
    // Wraps modulo 65536 in the same way: 65530 + 10 gives 4.
    DeltaLoop<uint16_t>(c0, c1, c2, rows, columns, columnStep, rowStep,
                        [delta](uint16_t& v) { v = uint16_t(unsigned(v) + unsigned(delta)); });
}

void ApplyDeltaToImageF(void* c0, void* c1, void* c2, int rows, int columns, int columnStep, int rowStep, int delta)
{
    // Converted once outside the loop; float samples are neither clamped nor wrapped.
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
    // Any other depth leaves the image untouched, and the caller is not told.
    default: break;
    }
}
