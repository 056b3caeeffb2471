// Canon's lossless JPEG raw data; see CanonLosslessJpeg.h.
#include "cameras/CanonLosslessJpeg.h"
#include <algorithm>
#include <cstring>
#include <vector>
namespace {
// One Huffman table: a lookup of the first kBits bits (code length, 0 for a longer code, and the
// difference's bit count; and where the code and the difference's bits both fit, the difference
// itself and the bits they take together), and the canonical tables for the longer codes.
struct Huff {
    static constexpr int kBits = 12;
    uint8_t len[1 << kBits];
    uint8_t ssss[1 << kBits];
    uint8_t whole[1 << kBits]; // bits of code and difference, 0 when they do not both fit
    int16_t diff[1 << kBits];
    int maxcode[18];
    int valptr[17];
    int mincode[17];
    uint8_t vals[256];
    bool ok = false;
};
// The difference of an s-bit value (1 <= s <= 15).
inline int extend(int v, int s) { return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v; }
bool buildHuff(const uint8_t* counts, const uint8_t* values, int nvalues, Huff& h)
{
    std::memset(h.len, 0, sizeof h.len);
    int code = 0, k = 0;
    for (int l = 1; l <= 16; ++l) {
        h.valptr[l] = k;
        h.mincode[l] = code;
        for (int i = 0; i < counts[l - 1]; ++i, ++k, ++code) {
            // A difference has at most 16 bits, and an l-bit code is below 2^l.
            if (k >= nvalues || k >= 256 || values[k] > 16 || code >= (1 << l))
                return false;
            h.vals[k] = values[k];
            if (l <= Huff::kBits) {
                const int shift = Huff::kBits - l;
                for (int f = 0; f < (1 << shift); ++f) {
                    h.len[(code << shift) | f] = uint8_t(l);
                    h.ssss[(code << shift) | f] = values[k];
                }
            }
        }
        h.maxcode[l] = counts[l - 1] ? code - 1 : -1;
        if (code > (1 << l))
            return false;
        code <<= 1;
    }
    h.maxcode[17] = 0x7FFFFFFF;
    for (int look = 0; look < (1 << Huff::kBits); ++look) {
        const int l = h.len[look], sBits = h.ssss[look];
        h.whole[look] = 0;
        h.diff[look] = 0;
        if (!l)
            continue;
        if (sBits == 0 || sBits == 16) {
            h.whole[look] = uint8_t(l);
            h.diff[look] = int16_t(sBits ? -32768 : 0);
        } else if (l + sBits <= Huff::kBits) {
            const int v = (look >> (Huff::kBits - l - sBits)) & ((1 << sBits) - 1);
            h.whole[look] = uint8_t(l + sBits);
            h.diff[look] = int16_t(extend(v, sBits));
        }
    }
    h.ok = true;
    return true;
}
// The entropy-coded bits, most significant first, with the stuffed zero after each 0xFF taken
// out; past the data or at a marker, zeros.
struct Bits {
    const uint8_t* p;
    const uint8_t* end;
    uint64_t acc = 0;
    int n = 0;
    int pad = 0;       // zero bits at the bottom of acc that no data gave
    bool past = false; // read beyond the data or up to a marker
    inline void fill()
    {
        // Eight bytes without a 0xFF among them go in at once, as whole bytes.
        if (n <= 56 && end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            w = __builtin_bswap64(w);
#elif !defined(__GNUC__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
            w = 0;
            for (int k = 0; k < 8; ++k)
                w = w << 8 | p[k];
#endif
            const uint64_t x = ~w;
            if (((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) == 0) {
                const int take = (64 - n) >> 3;
                const int kept = n + 8 * take;
                uint64_t add = w >> n;
                if (kept < 64)
                    add &= ~(~uint64_t(0) >> kept);
                acc |= add;
                n = kept;
                p += take;
                return;
            }
        }
        fillBytes();
    }
    // A byte at a time: the stuffed zeros, a marker, the data's end.
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    void fillBytes()
    {
        while (n <= 56) {
            uint8_t b = 0;
            if (p < end) {
                b = *p;
                if (b == 0xFF) {
                    if (p + 1 < end && p[1] == 0x00) {
                        p += 2;
                    } else {
                        b = 0;
                        past = true;
                    }
                } else {
                    ++p;
                }
            } else {
                past = true;
            }
            acc |= uint64_t(b) << (56 - n);
            n += 8;
            if (past)
                pad += 8;
        }
    }
    inline unsigned peek(int k) const { return unsigned(acc >> (64 - k)); }
    inline void skip(int k) { acc <<= k; n -= k; }
};
// A code longer than the lookup, or one whose difference's bits do not fit in it.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int decodeLong(Bits& b, const Huff& h, unsigned look, bool& bad)
{
    int s, l = h.len[look];
    if (l) {
        s = h.ssss[look];
        b.skip(l);
    } else {
        int code = int(b.peek(Huff::kBits + 1));
        l = Huff::kBits + 1;
        while (l <= 16 && code > h.maxcode[l]) {
            ++l;
            code = int(b.peek(l));
        }
        if (l > 16) {
            bad = true;
            return 0;
        }
        s = h.vals[h.valptr[l] + code - h.mincode[l]];
        b.skip(l);
    }
    if (s == 0)
        return 0;
    if (s == 16)
        return -32768;
    if (b.n < 32)
        b.fill();
    const int v = int(b.peek(s));
    b.skip(s);
    return extend(v, s);
}
inline int decodeDiff(Bits& b, const Huff& h, bool& bad)
{
    if (b.n < 32)
        b.fill();
    const unsigned look = b.peek(Huff::kBits);
    if (const int whole = h.whole[look]) {
        b.skip(whole);
        return h.diff[look];
    }
    return decodeLong(b, h, look, bad);
}
// The rest of a frame row after its first pixel, C components interleaved: each sample its
// left neighbour's value plus its difference. The predictors and the bits stay in registers.
template <int C>
void decodeRow(Bits& state, const Huff* const huff[4], uint16_t* row, int rowSamples, bool& bad)
{
    // decodeDiff() with the accumulator and its count in locals, the state's copy of them
    // brought up to date only around a refill or a long code.
    uint64_t acc = state.acc;
    int n = state.n;
    uint16_t pred[C];
    for (int c = 0; c < C; ++c)
        pred[c] = row[c];
    for (int i = C; i < rowSamples; i += C)
        for (int c = 0; c < C; ++c) {
            const Huff& h = *huff[c];
            if (n < 32) {
                state.acc = acc;
                state.n = n;
                state.fill();
                acc = state.acc;
                n = state.n;
            }
            const unsigned look = unsigned(acc >> (64 - Huff::kBits));
            int diff;
            if (const int whole = h.whole[look]) {
                acc <<= whole;
                n -= whole;
                diff = h.diff[look];
            } else {
                state.acc = acc;
                state.n = n;
                diff = decodeLong(state, h, look, bad);
                acc = state.acc;
                n = state.n;
            }
            pred[c] = uint16_t(pred[c] + diff);
            row[i + c] = pred[c];
        }
    state.acc = acc;
    state.n = n;
}
} // namespace

CanonLosslessJpeg::Result CanonLosslessJpeg::decode(const uint8_t* data, size_t size, int rawWidth, int rawHeight,
                                                    const unsigned short slice[3], uint16_t* out, size_t pitch,
                                                    std::string& error)
{
    Huff tables[4];
    int precision = 0, height = 0, width = 0, comps = 0, predictor = 0, pointTransform = 0;
    int compTable[4] = {0, 0, 0, 0};
    size_t at = 2;
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return Result::NotTaken;
    bool scan = false;
    while (!scan) {
        if (at + 4 > size || data[at] != 0xFF) {
            error = "unexpected end of file";
            return Result::Damaged;
        }
        if (data[at + 1] == 0xFF) {  // a fill byte before the marker
            ++at;
            continue;
        }
        const int marker = data[at + 1];
        const size_t len = size_t(data[at + 2]) << 8 | data[at + 3];
        if (len < 2 || at + 2 + len > size) {
            error = "unexpected end of file";
            return Result::Damaged;
        }
        const uint8_t* seg = data + at + 4;
        const size_t n = len - 2;
        if (marker == 0xC4) {
            size_t k = 0;
            while (k + 17 <= n) {
                const int id = seg[k] & 15;
                int total = 0;
                for (int i = 0; i < 16; ++i)
                    total += seg[k + 1 + i];
                if (id > 3 || k + 17 + size_t(total) > n || !buildHuff(seg + k + 1, seg + k + 17, total, tables[id])) {
                    error = "corrupt Huffman table";
                    return Result::Damaged;
                }
                k += 17 + size_t(total);
            }
        } else if (marker == 0xC3) {
            if (n < 6) { error = "corrupt frame header"; return Result::Damaged; }
            precision = seg[0];
            height = seg[1] << 8 | seg[2];
            width = seg[3] << 8 | seg[4];
            comps = seg[5];
            if (comps < 1 || comps > 4 || n < size_t(6 + 3 * comps)) { error = "corrupt frame header"; return Result::Damaged; }
            for (int c = 0; c < comps; ++c)
                if (seg[6 + 3 * c + 1] != 0x11) { error = "subsampled components"; return Result::NotTaken; }
        } else if (marker == 0xDA) {
            const int ns = n ? seg[0] : 0;
            if (ns != comps || n < size_t(1 + 2 * ns + 3)) { error = "corrupt scan header"; return Result::Damaged; }
            for (int c = 0; c < ns; ++c)
                compTable[c] = seg[1 + 2 * c + 1] >> 4;
            predictor = seg[1 + 2 * ns];
            pointTransform = seg[3 + 2 * ns] & 15;
            scan = true;
        }
        at += 2 + len;
    }
    const int rowSamples = width * comps;
    if (precision < 2 || precision > 16 || predictor != 1 || pointTransform != 0 || width <= 0 || height <= 0 ||
        int64_t(rowSamples) * height != int64_t(rawWidth) * rawHeight) {
        error = "a frame the decoder does not take";
        return Result::NotTaken;
    }
    for (int c = 0; c < comps; ++c)
        if (compTable[c] > 3 || !tables[compTable[c]].ok) { error = "a missing Huffman table"; return Result::NotTaken; }
    // Slices: slice[0] of width slice[1], then one of slice[2]; without slices the frame is the
    // raw image.
    if (slice[0] && int64_t(slice[0]) * slice[1] + slice[2] != rawWidth) {
        error = "its slices do not fill the raw width";
        return Result::Damaged;
    }
    const int nSlices = slice[0] ? slice[0] + 1 : 1;
    std::vector<int> sliceX(static_cast<size_t>(nSlices) + 1);
    for (int s = 0; s <= nSlices; ++s)
        sliceX[size_t(s)] = slice[0] ? std::min<int>(s, slice[0]) * slice[1] + (s > slice[0] ? slice[2] : 0) : s * rawWidth;

    Bits bits{data + at, data + size};
    std::vector<uint16_t> row(static_cast<size_t>(rowSamples)), prev(static_cast<size_t>(rowSamples));
    const Huff* huff[4] = {&tables[compTable[0]], &tables[compTable[comps > 1 ? 1 : 0]],
                           &tables[compTable[comps > 2 ? 2 : 0]], &tables[compTable[comps > 3 ? 3 : 0]]};
    bool bad = false;
    // Destination walk: slice s, row y, column x inside the slice.
    int s = 0, y = 0, x = 0;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < comps; ++c) {
            const int diff = decodeDiff(bits, *huff[c], bad);
            const int pred = r == 0 ? 1 << (precision - 1) : prev[size_t(c)];
            row[size_t(c)] = uint16_t(pred + diff);
        }
        switch (comps) {
        case 1: decodeRow<1>(bits, huff, row.data(), rowSamples, bad); break;
        case 2: decodeRow<2>(bits, huff, row.data(), rowSamples, bad); break;
        case 3: decodeRow<3>(bits, huff, row.data(), rowSamples, bad); break;
        default: decodeRow<4>(bits, huff, row.data(), rowSamples, bad); break;  // the header allows 1 to 4
        }
        if (bad) { error = "corrupt data"; return Result::Damaged; }
        // The frame row goes down the slices: each fills its columns row by row.
        for (int i = 0; i < rowSamples;) {
            const int w = sliceX[size_t(s) + 1] - sliceX[size_t(s)];
            const int run = std::min(w - x, rowSamples - i);
            std::memcpy(out + size_t(y) * pitch + size_t(sliceX[size_t(s)] + x), row.data() + i, size_t(run) * 2);
            i += run;
            x += run;
            if (x == w) {
                x = 0;
                if (++y == rawHeight) { y = 0; ++s; }
            }
        }
        row.swap(prev);
    }
    // Bits beyond the data were taken: it ended (or met a marker) before the frame did.
    if (bits.n < bits.pad) { error = "unexpected end of file"; return Result::Damaged; }
    return Result::Decoded;
}
