#pragma once
// Shared core of the renderers that decode a whole source image once, from the top: a ring of
// the last 12 scanlines, edge reflection, and the band of one tile row cut into planar tiles.

#include "Pipe/Renderer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Mirrors an index into [0, n): -1-k reads k, n+k reads n-1-k, repeated for images smaller than
// the reflection, so no index ever leaves the pixels there are.
int reflectIndex(int i, int n);

// The last 12 scanlines of a source read strictly forward.
class SourceRowRing
{
public:
    static constexpr int kSlots = 12;
    void reset(int rowBytes, int height);
    void clear();
    // Row y, reflected at both edges; reads forward as needed. Rows that would only pass through
    // the ring on the way are first handed to `skip`, which passes over as many as the source
    // can without reading them and returns that count. Null when a read failed.
    template <class Read, class Skip> const uint8_t* row(int y, Read&& read, Skip&& skip)
    {
        const int m = reflectIndex(y, m_height);
        const int gap = m - kSlots - m_cursor;
        if (gap > 0)
            m_cursor += std::max(0, std::min(gap, int(skip(gap))));
        while (m_cursor < m) {
            ++m_cursor;
            if (!read(m_slots[size_t(m_cursor % kSlots)].data()))
                return nullptr;
        }
        if (m_cursor - m >= kSlots)
            return nullptr; // fell out of the ring: never in band order
        return m_slots[size_t(m % kSlots)].data();
    }
    int rowBytes() const { return m_rowBytes; }

private:
    std::vector<std::vector<uint8_t>> m_slots;
    int m_rowBytes = 0;
    int m_height = 0;
    int m_cursor = -1; // last scanline read
};

class RingSourceRenderer : public Renderer
{
public:
    ~RingSourceRenderer() override;
    bool valid() override { return true; }
    TMReturnStatus run() override;

protected:
    RingSourceRenderer(const AssetPtr<TileStack>& stack, int step, Allocator* allocator, int abortCode);

    // State 1. Returns true when the run must return `status` now (blocked, or completed
    // without touching a tile); else it has set state 2 (source open) or 5 with an error.
    virtual bool openSource(TMReturnStatus& status) = 0;
    // Reads the next scanline; false sets the error of readFailureCode().
    virtual bool readScanline(uint8_t* row) = 0;
    virtual int readFailureCode() const = 0;
    virtual void closeSource() = 0;
    virtual void logError() = 0;
    virtual void started() {}
    // True when source rows 0..lastRow can be had without decoding: the band after costs nothing,
    // so the render goes on through it even when nobody waits urgently.
    virtual bool rowsAtHand(int lastRow) const
    {
        (void)lastRow;
        return false;
    }
    // True when a render cuts only the tiles asked for, passes over the bands without any and
    // ends after the last band asked for. Tiles cut in passing are free only while the tile cache
    // holds them: a source step larger than the cache (a 24-megapixel photograph under the
    // default budget, or three of them at once) pushes out the tiles the pipe is about to read,
    // their renders push out the next, and nothing is ever read.
    virtual bool cutsAskedTilesOnly() const { return false; }
    // Passes over up to `count` scanlines without reading them; returns how many it passed.
    virtual int skipScanlines(int count)
    {
        (void)count;
        return 0;
    }

    // Set by openSource.
    void setSourceFormat(int width, int height, int samplesPerPixel, int bytesPerSample);

    int m_state = 0;
    int m_error = 0;
    int m_tileRow = 0;
    AssetPtr<TileStack> m_held;

private:
    void renderBand();
    void abortFrom(int firstRow);
    int nextBandLastRow() const;
    // Moves the tile row on to the first band at or after it with a tile asked for; false when
    // nothing is asked for there.
    bool skipToAskedBand();
    void settle();
    QSize grid() const;

    const int m_abortCode;
    SourceRowRing m_ring;
    int m_width = 0;
    int m_height = 0;
    int m_samples = 3;
    int m_bytesPerSample = 1;
};
