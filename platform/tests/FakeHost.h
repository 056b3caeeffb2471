// A photo-editor host with one RGB document, as a fake host record: it hands the document's rows
// (padded, as hosts have them) and an output buffer of its own, and can refuse the request.
#pragma once

#include "PsHost.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fixture {

// A host with one RGB document; its display shows every sample inverted.
struct FakeHost {
    pshost::FilterRecord record{};
    std::vector<uint8_t> input, output;
    int width, height, depth;
    int requests = 0;
    bool refuse = false;
    std::vector<std::pair<int, int>> tiles;  // (width, height) of each display call
    static inline FakeHost* current = nullptr;

    FakeHost(int w, int h, int bits) : width(w), height(h), depth(bits)
    {
        const int rowBytes = w * 3 * bits / 8 + 16;  // rows with padding, as hosts have
        input.assign(size_t(rowBytes) * h, 0);
        output.assign(size_t(rowBytes) * h, 0xEE);
        record.filterRect = {0, 0, h, w};
        record.imageMode = bits == 16 ? pshost::modeRGB48 : pshost::modeRGBColor;
        record.depth = bits;
        record.inRowBytes = record.outRowBytes = rowBytes;
        record.advanceState = &advance;
        record.displayPixels = &display;
        current = this;
    }
    static pshost::OSErr advance(pshost::FilterRecord* r)
    {
        FakeHost* h = current;
        ++h->requests;
        if (h->refuse)
            return -1;
        r->inData = r->inHiPlane >= 2 ? h->input.data() : nullptr;
        r->outData = r->outHiPlane >= 2 ? h->output.data() : nullptr;
        return 0;
    }
    static pshost::OSErr display(const pshost::PSPixelMap* map, const pshost::VRect* rect, int32_t, int32_t,
                                 void* context)
    {
        FakeHost* h = current;
        auto* target = static_cast<pshost::PSDrawTarget*>(context);
        const int w = rect->right - rect->left, ht = rect->bottom - rect->top;
        h->tiles.emplace_back(w, ht);
        const auto* planes = static_cast<const uint8_t*>(map->baseAddr);
        const int step = target->samplesPerPixel * target->bitsPerSample / 8;
        // The planar tile is bottom row first; the target is top row first.
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint8_t v = 255 - planes[c * map->planeBytes + (ht - 1 - y) * map->rowBytes + x];
                    uint8_t* px = target->pixels + y * target->rowBytes + x * step;
                    if (target->bitsPerSample == 16)
                        reinterpret_cast<uint16_t*>(px)[c] = uint16_t(v * 257);
                    else
                        px[c] = v;
                }
        return 0;
    }
    void set8(int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        uint8_t* p = input.data() + size_t(y) * record.inRowBytes + 3 * x;
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
    void set16(int x, int y, uint16_t r, uint16_t g, uint16_t b)
    {
        auto* p = reinterpret_cast<uint16_t*>(input.data() + size_t(y) * record.inRowBytes) + 3 * x;
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
    uint16_t out16(int x, int y, int c) const
    {
        return reinterpret_cast<const uint16_t*>(output.data() + size_t(y) * record.outRowBytes)[3 * x + c];
    }
};

}  // namespace fixture
