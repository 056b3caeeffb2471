#pragma once
// A small lossless JPEG (SOF3) encoder for tests: predictors 1-7, 1-4 frame components, the
// reduced-size layouts (first component sampled 2x1 or 2x2) and Canon-style vertical slices.
// libjpeg-turbo writes no SOF3, so the decoders' tests make their streams with this.
//
// Samples are given as the decoders return them: frame rows of width x columnSamples values,
// columnSamples = frame components + sraw (sraw 1 for 2x1, 3 for 2x2).

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace LosslessJpegWriter {

enum class Table {
    Balanced, // categories 0-14 in 4 bits, 15 and 16 in 5 bits
    Unary,    // category k in k + 1 bits (16 bits for 15 and 16)
    Long,     // categories 0-6 in 3 bits, 7-16 in 4..12 bits: up to 28 bits with the extra bits
};

struct Options
{
    int precision = 12;      // P after the point transform: samples are below 2^P
    int pointTransform = 0;  // written into the scan; the frame says P + pointTransform
    int predictor = 1;
    int frameComponents = 1;
    int sraw = 0;            // 0, 1 (2x1) or 3 (2x2)
    int restartInterval = 0; // samples per interval (DRI); 0 = none; restarts fall at row starts
    std::vector<Table> tables{Table::Balanced}; // table ids 0..n-1; slot c uses min(c, n - 1)
    bool sof0 = false;       // write the frame as SOF0 (no sub-sampling)
    bool tablesAfterFrame = false;
};

inline void tableLengths(Table t, int lengths[17])
{
    for (int k = 0; k <= 16; ++k) {
        switch (t) {
        case Table::Balanced: lengths[k] = k <= 14 ? 4 : 5; break;
        case Table::Unary: lengths[k] = k <= 15 ? k + 1 : 16; break;
        case Table::Long: lengths[k] = k <= 6 ? 3 : k <= 15 ? k - 3 : 12; break;
        }
    }
}

// Canonical codes of the 17 categories.
inline void canonicalCodes(const int lengths[17], uint32_t codes[17])
{
    uint32_t code = 0;
    int prevLen = 0;
    bool first = true;
    for (int len = 1; len <= 16; ++len) {
        for (int k = 0; k <= 16; ++k) {
            if (lengths[k] != len)
                continue;
            if (!first)
                ++code;
            code <<= (len - prevLen);
            prevLen = len;
            first = false;
            codes[k] = code;
        }
    }
}

inline QByteArray tableBody(Table t, int id)
{
    int lengths[17];
    tableLengths(t, lengths);
    QByteArray b;
    b.append(char(id));
    for (int len = 1; len <= 16; ++len) {
        int n = 0;
        for (int k = 0; k <= 16; ++k)
            n += lengths[k] == len;
        b.append(char(n));
    }
    for (int len = 1; len <= 16; ++len)
        for (int k = 0; k <= 16; ++k)
            if (lengths[k] == len)
                b.append(char(k));
    return b;
}

class BitWriter
{
public:
    explicit BitWriter(QByteArray& out) : m_out(out) {}
    void put(uint32_t bits, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            m_acc = (m_acc << 1) | ((bits >> i) & 1);
            if (++m_count == 8)
                emit();
        }
    }
    void flush()
    {
        while (m_count != 0)
            put(1, 1);
    }

private:
    void emit()
    {
        m_out.append(char(m_acc));
        if (m_acc == 0xFF)
            m_out.append(char(0));
        m_acc = 0;
        m_count = 0;
    }
    QByteArray& m_out;
    uint32_t m_acc = 0;
    int m_count = 0;
};

inline int predictValue(int psv, int a, int b, int c)
{
    switch (psv) {
    case 1: return a;
    case 2: return b;
    case 3: return c;
    case 4: return a + b - c;
    case 5: return a + ((b - c) >> 1);
    case 6: return b + ((a - c) >> 1);
    case 7: return (a + b) >> 1;
    default: return 0;
    }
}

inline void segment(QByteArray& out, int marker, const QByteArray& body)
{
    out.append(char(0xFF));
    out.append(char(marker & 0xFF));
    const int len = body.size() + 2;
    out.append(char(len >> 8));
    out.append(char(len & 0xFF));
    out.append(body);
}

inline QByteArray encode(const std::vector<uint16_t>& samples, int width, int height, const Options& o)
{
    const int comps = o.frameComponents + o.sraw;
    QByteArray out;
    out.append(char(0xFF));
    out.append(char(0xD8));

    QByteArray dht;
    for (size_t t = 0; t < o.tables.size(); ++t)
        dht.append(tableBody(o.tables[t], int(t)));
    if (!o.tablesAfterFrame)
        segment(out, 0xC4, dht);

    QByteArray sof;
    sof.append(char(o.precision + o.pointTransform));
    sof.append(char(height >> 8));
    sof.append(char(height & 0xFF));
    sof.append(char(width >> 8));
    sof.append(char(width & 0xFF));
    sof.append(char(o.frameComponents));
    for (int c = 0; c < o.frameComponents; ++c) {
        sof.append(char(c + 1));
        sof.append(char(c == 0 ? (o.sraw == 1 ? 0x21 : o.sraw == 3 ? 0x22 : 0x11) : 0x11));
        sof.append(char(0));
    }
    segment(out, o.sof0 ? 0xC0 : 0xC3, sof);
    if (o.tablesAfterFrame)
        segment(out, 0xC4, dht);
    if (o.restartInterval > 0) {
        QByteArray dri;
        dri.append(char(o.restartInterval >> 8));
        dri.append(char(o.restartInterval & 0xFF));
        segment(out, 0xDD, dri);
    }
    QByteArray sos;
    sos.append(char(o.frameComponents));
    for (int c = 0; c < o.frameComponents; ++c) {
        sos.append(char(c + 1));
        sos.append(char((std::min<int>(c, int(o.tables.size()) - 1)) << 4));
    }
    sos.append(char(o.predictor));
    sos.append(char(0));
    sos.append(char(o.pointTransform & 15));
    segment(out, 0xDA, sos);

    std::vector<int> lengths(17 * o.tables.size());
    std::vector<uint32_t> codes(17 * o.tables.size());
    for (size_t t = 0; t < o.tables.size(); ++t) {
        tableLengths(o.tables[t], &lengths[17 * t]);
        canonicalCodes(&lengths[17 * t], &codes[17 * t]);
    }

    BitWriter bits(out);
    const int P = o.precision;
    std::vector<int> first(size_t(comps), 0);
    int restartCount = 0;
    const int rowLen = width * comps;
    for (int row = 0; row < height; ++row) {
        const bool restart = row == 0 || (o.restartInterval > 0 && (int64_t(width) * row) % o.restartInterval == 0);
        if (restart) {
            if (row > 0) {
                bits.flush();
                out.append(char(0xFF));
                out.append(char(0xD0 + (restartCount++ & 7)));
            }
            for (int& f : first)
                f = 1 << (P - 1);
        }
        const uint16_t* cur = samples.data() + size_t(row) * size_t(rowLen);
        const uint16_t* prev = row > 0 ? cur - rowLen : nullptr;
        int sub = 0;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < comps; ++c) {
                const int idx = x * comps + c;
                int p;
                if (o.sraw > 0 && c <= o.sraw && !(x == 0 && c == 0))
                    p = sub;
                else if (x == 0)
                    p = first[size_t(c)];
                else
                    p = cur[idx - comps];
                if (prev && x > 0)
                    p = predictValue(o.predictor, p, prev[idx], prev[idx - comps]);
                const int sample = cur[idx];
                const int diff = sample - p;
                if (x == 0 && !(o.sraw > 0 && c <= o.sraw && c != 0))
                    first[size_t(c)] += diff;
                int k = 0;
                int mag = std::abs(diff);
                while (mag) {
                    ++k;
                    mag >>= 1;
                }
                const uint32_t v = diff >= 0 ? uint32_t(diff) : uint32_t(diff + (1 << k) - 1);
                const size_t t = size_t(std::min<int>(c, int(o.tables.size()) - 1));
                bits.put(codes[17 * t + size_t(k)], lengths[17 * t + size_t(k)]);
                if (k > 0)
                    bits.put(v, k);
                if (c <= o.sraw)
                    sub = sample;
            }
        }
    }
    bits.flush();
    out.append(char(0xFF));
    out.append(char(0xD9));
    return out;
}

// The samples of a raw image in the order Canon's slices store them: n slices of w columns,
// then one of wl, each filled from its top row down.
inline std::vector<uint16_t> sliceOrder(const std::vector<uint16_t>& raw, int rawWidth, int rawHeight, int n, int w,
                                        int wl)
{
    std::vector<uint16_t> out;
    out.reserve(raw.size());
    for (int s = 0; s <= n; ++s) {
        const int left = s * w;
        const int width = s == n ? wl : w;
        for (int y = 0; y < rawHeight; ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(raw[size_t(y) * size_t(rawWidth) + size_t(left + x)]);
    }
    return out;
}

} // namespace LosslessJpegWriter
