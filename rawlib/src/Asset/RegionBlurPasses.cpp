/*
 * Blurs a region's mask in two directions with integer arithmetic. A row pass waits for the 8-bit
 * source tiles, runs the filter left to right and back over each pixel row, and writes the result
 * into the alpha tiles. A column pass then filters those tiles in place, down and back up, and
 * records the lowest and highest value of the upward run. It does not wait for the row passes, so
 * they must be finished first. After scaleToRange() a further run of the column stretches its
 * tiles.
 */
#include "Asset/RegionBlurPasses.h"

#include "Utilities/Image/BImage.h"
#include "Asset/RegionAlphaImgAsset.h"
#include "Asset/RegionSourceImgAsset.h"
#include "Regions/ShapeRegion.h"

#include <QDebug>

#include <algorithm>
#include <vector>

namespace {
// Holds the asset for the run and ends it blocked while the asset is not valid.
bool waitOn(Asset* a, AutoUser& users, TMReturnStatus& blocked)
{
    users.record(a);
    if (a->valid())
        return true;
    TMWaitList* list = a->waitRedispatch();
    // Tested again because the asset may have become valid since the first test. The list is
    // locked at this point: it is unlocked here, or handed on with the Blocked status.
    if (a->valid()) {
        list->lock()->unlock();
        return true;
    }
    blocked = TMReturnStatus(TMReturnStatus::Blocked, list);
    return false;
}

int sampleAt(BImage* img, int x, int y, bool sixteen)
{
    const uint8_t* row = img->data8 + size_t(y) * size_t(img->rowBytes);
    return sixteen ? reinterpret_cast<const uint16_t*>(row)[x] : row[x];
}

// The cast keeps just the low bits, so v has to fit the sample size already: the blur stays within
// the range of its input, and stretched() caps at the full value.
void storeAt(BImage* img, int x, int y, bool sixteen, int v)
{
    uint8_t* row = img->data8 + size_t(y) * size_t(img->rowBytes);
    if (sixteen)
        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
    else
        row[x] = uint8_t(v);
}
} // namespace

// ---- row pass ----

CBlurRowAsset::CBlurRowAsset(int row, AssetPtr<CRegionAlphaImgAsset> alpha, Allocator* allocator)
    : Asset(alpha, allocator ? allocator : Asset::s_allocator), m_alpha(alpha), m_row(row)
{
}

CBlurRowAsset::~CBlurRowAsset() = default;

// Stage 0 checks the tiles and keeps the source list, stage 1 waits and blurs, stage 2 has nothing
// left to do. A run that ended blocked resumes at the stage it had reached, so stage 1 tests the
// source image again.
TMReturnStatus CBlurRowAsset::run()
{
    AutoUser users;
    TMReturnStatus blocked(TMReturnStatus::Blocked, nullptr);
    CRegionAlphaImgAsset* alpha = m_alpha.get();
    if (m_stage == 0) {
        if (!alpha) {
            qDebug() << "CBlurRowAsset::run() - Region Alpha Image is NULL.";
            return finishRun(1);
        }
        AssetPtr<CRegionSourceImgAsset> source = alpha->sourceImage();
        if (source.isNull()) {
            qDebug() << "CBlurRowAsset::run() - no src image";
            return finishRun(1);
        }
        if (!waitOn(source.get(), users, blocked))
            return blocked;
        // A strip thinner than a tile, starting at the row's top edge, picks the tiles of this
        // tile row alone.
        const QList<BaseTileAsset*> src = source->tilesIn(QRect(0, CRegionAlphaImgAsset::kTileSize * m_row, source->width, 11));
        const QList<BaseTileAsset*> dst = alpha->tilesIn(QRect(0, CRegionAlphaImgAsset::kTileSize * m_row, alpha->width, 11));
        const char* failure = nullptr;
        if (src.isEmpty())
            failure = "CBlurRowAsset::run() - No source tiles";
        else if (dst.isEmpty())
            failure = "CBlurRowAsset::run() - No destination tiles";
        for (int i = 0; !failure && i < src.size(); ++i) {
            auto* t = dynamic_cast<BImageTileAsset*>(src[i]);
            if (!t)
                failure = "CBlurRowAsset::run() - Source tile is NULL";
            else if (!t->image())
                failure = "CBlurRowAsset::run() - Source tile's BImage is NULL";
        }
        for (int i = 0; !failure && i < dst.size(); ++i) {
            auto* t = dynamic_cast<BImageTileAsset*>(dst[i]);
            if (!t)
                failure = "CBlurRowAsset::run() - Destination tile is NULL";
            else if (!t->image())
                failure = "CBlurRowAsset::run() - Destination tile's BImage is NULL";
        }
        if (!failure && !alpha->shape())
            failure = "CBlurRowAsset::run() - Shape object is NULL";
        if (failure) {
            qDebug() << failure;
            return finishRun(1);
        }
        m_sourceTiles = src;
        m_stage = 1;
    }
    if (m_stage == 1) {
        AssetPtr<CRegionSourceImgAsset> source = alpha->sourceImage();
        if (!waitOn(source.get(), users, blocked))
            return blocked;
        for (BaseTileAsset* t : m_sourceTiles)
            if (!waitOn(t, users, blocked))
                return blocked;
        horizontalPass();
        m_valid.store(true);
        m_stage = 2;
    }
    touch();
    return finishRun(0);
}

void CBlurRowAsset::horizontalPass()
{
    CRegionAlphaImgAsset* alpha = m_alpha.get();
    const bool sixteen = alpha->is16Bit();
    const int a = CRegionAlphaImgAsset::featherCoefficient(alpha->shape()->getFeatherRadius(), sixteen);
    const QList<BaseTileAsset*> dst =
        alpha->tilesIn(QRect(0, CRegionAlphaImgAsset::kTileSize * m_row, alpha->width, 11));
    const int W = alpha->width;
    const int y0 = CRegionAlphaImgAsset::kTileSize * m_row;
    const int y1 = std::min(y0 + CRegionAlphaImgAsset::kTileSize, alpha->height);
    std::vector<int> s(static_cast<size_t>(W)), d(static_cast<size_t>(W));
    for (int y = y0; y < y1; ++y) {
        // Source and alpha share one tile grid: the same tile and offset in both.
        for (BaseTileAsset* base : m_sourceTiles) {
            auto* t = static_cast<BImageTileAsset*>(base);
            BImage* img = t->image();
            for (int x = 0; x < t->width; ++x)
                s[size_t(t->tileX + x)] = sampleAt(img, x, y - y0, false);
        }
        if (sixteen) {
            // The mask's 255 becomes 65280 here. With a = 177 a state of 0 then steps to 65280 *
            // 177 >> 12 = 2820. The shift rounds down, so a rising state can stop short of its
            // goal, here by up to 23, as 23 * 177 is below 4096.
            int state = s[0] * 256;
            d[0] = state;
            for (int x = 1; x < W; ++x) {
                state += ((s[size_t(x)] * 256 - state) * a) >> 12;
                d[size_t(x)] = state;
            }
            // The state carries over from the last pixel, which keeps its first value, so the way
            // back starts without a jump.
            for (int x = W - 2; x >= 0; --x) {
                state += ((d[size_t(x)] - state) * a) >> 12;
                d[size_t(x)] = state;
            }
        } else {
            // Seven fraction bits are the most that fit: 255 * 128 * 65536 is just below 2^31, and
            // an eighth bit could overflow int. Without them small steps would be lost at large
            // feathers.
            int state = s[0] * 128;
            d[0] = s[0];
            for (int x = 1; x < W; ++x) {
                state += ((s[size_t(x)] * 128 - state) * a) >> 16;
                d[size_t(x)] = state >> 7;
            }
            for (int x = W - 2; x >= 0; --x) {
                state += ((d[size_t(x)] * 128 - state) * a) >> 16;
                d[size_t(x)] = state >> 7;
            }
        }
        for (BaseTileAsset* base : dst) {
            auto* t = static_cast<BImageTileAsset*>(base);
            BImage* img = t->image();
            for (int x = 0; x < t->width; ++x)
                storeAt(img, x, y - y0, sixteen, d[size_t(t->tileX + x)]);
        }
    }
}

// ---- column pass ----

CBlurColAsset::CBlurColAsset(int column, ImagePtr<CRegionAlphaImgAsset> alpha, Allocator* allocator)
    : Asset(alpha, allocator ? allocator : Asset::s_allocator), m_alpha(alpha), m_column(column)
{
}

CBlurColAsset::~CBlurColAsset() = default;

// Call it after the blurring run, which fills m_tiles, and read minimum() and maximum() first,
// since both are overwritten. Columns given different ranges would show a seam where they meet.
void CBlurColAsset::scaleToRange(int low, int high)
{
    m_min.store(low);
    m_max.store(high);
    m_stage.store(2);
    m_valid.store(false);
}

// Needs limit > low, or it divides by zero; stretch() sees to that. For low 10, limit 250 and full
// 255 the scale is 255 / 240 * 32768 = 34816. The largest, 65535 * 32768 for a spread of 1, still
// fits an int.
int CBlurColAsset::stretchScale(int low, int limit, int full)
{
    return int(double(full) / double(limit - low) * 32768 + 0.5);
}

// With low 10 and scale 34816, v = 130 gives 120 * 34816 >> 15 = 127, v = 250 gives 255, and v = 5
// gives 0. Values above the limit are capped at full; their product can pass 32 bits, hence
// int64_t.
int CBlurColAsset::stretched(int v, int low, int scale, int full)
{
    const int64_t delta = v > low ? int64_t(v) - low : 0;
    const int64_t p = delta * scale;
    const int64_t out = p >> 15;
    return out > full ? full : int(out);
}

TMReturnStatus CBlurColAsset::run()
{
    AutoUser users;
    TMReturnStatus blocked(TMReturnStatus::Blocked, nullptr);
    CRegionAlphaImgAsset* alpha = m_alpha.get();
    const int stage = m_stage.load();
    if (stage == 0) {
        if (!alpha) {
            qDebug() << "CBlurColAsset::run() - Region Alpha Image is NULL.";
            return finishRun(1);
        }
        const QList<BaseTileAsset*> tiles =
            alpha->tilesIn(QRect(CRegionAlphaImgAsset::kTileSize * m_column, 0, 11, alpha->height));
        const char* failure = nullptr;
        if (tiles.isEmpty())
            failure = "CBlurColAsset::run() - No source tiles";
        for (int i = 0; !failure && i < tiles.size(); ++i) {
            auto* t = dynamic_cast<BImageTileAsset*>(tiles[i]);
            if (!t)
                failure = "CBlurColAsset::run() - Source tile is NULL";
            else if (!t->image())
                failure = "CBlurColAsset::run() - Source tile's BImage is NULL";
        }
        if (!failure && !alpha->shape())
            failure = "CBlurColAsset::run() - Shape object is NULL";
        if (failure) {
            qDebug() << failure;
            return finishRun(1);
        }
        m_tiles = tiles;
        m_stage.store(1);
        // Starting values that the first tracked sample replaces. When none is tracked, the
        // highest stays below the lowest, which stretch() takes as no range unless scaleToRange()
        // has set another.
        m_min.store(INT_MAX);
        m_max.store(INT_MIN);
    }
    if (stage == 0 || stage == 1) {
        for (BaseTileAsset* t : m_tiles)
            users.record(t);
        verticalPass();
        m_valid.store(true);
        m_stage.store(3);
    } else if (stage == 2) {
        for (BaseTileAsset* t : m_tiles)
            users.record(t);
        stretch();
        m_valid.store(true);
        m_stage.store(3);
    }
    touch();
    return finishRun(0);
}

void CBlurColAsset::verticalPass()
{
    CRegionAlphaImgAsset* alpha = m_alpha.get();
    const bool sixteen = alpha->is16Bit();
    const int a = CRegionAlphaImgAsset::featherCoefficient(alpha->shape()->getFeatherRadius(), sixteen);
    const int H = alpha->height;
    const int x0 = CRegionAlphaImgAsset::kTileSize * m_column;
    const int cw = std::min(CRegionAlphaImgAsset::kTileSize, alpha->width - x0);
    if (cw <= 0 || H <= 0)
        return;
    // The column's tiles from the top; a row's tile and offset.
    std::vector<BImage*> images;
    for (BaseTileAsset* t : m_tiles)
        images.push_back(static_cast<BImageTileAsset*>(t)->image());
    // Relies on one tile per 256 rows, in order from the top: y = 600 is in tile 2 at offset 88.
    auto tileOf = [&](int y) { return images[size_t(y / CRegionAlphaImgAsset::kTileSize)]; };
    const int ks = CRegionAlphaImgAsset::kTileSize;
    // One state per pixel column lets the pass go row by row through memory instead of jumping a
    // row for each sample.
    std::vector<int> state(static_cast<size_t>(cw));
    const int shift = sixteen ? 12 : 16;
    const int scaleIn = sixteen ? 1 : 128;
    int lo = m_min.load(), hi = m_max.load();
    auto step = [&](int y, bool track) {
        BImage* img = tileOf(y);
        const int ly = y % ks;
        for (int x = 0; x < cw; ++x) {
            int& s = state[size_t(x)];
            s += ((sampleAt(img, x, ly, sixteen) * scaleIn - s) * a) >> shift;
            const int v = sixteen ? s : s >> 7;
            storeAt(img, x, ly, sixteen, v);
            if (track) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    };
    for (int x = 0; x < cw; ++x)
        state[size_t(x)] = sampleAt(tileOf(0), x, 0, sixteen) * scaleIn;
    for (int y = 1; y < H; ++y)
        step(y, false);
    // The range is taken only here, because the upward run overwrites what the downward run wrote.
    // The bottom row keeps its downward value and is not counted.
    for (int y = H - 2; y >= 0; --y)
        step(y, true);
    m_min.store(lo);
    m_max.store(hi);
}

void CBlurColAsset::stretch()
{
    CRegionAlphaImgAsset* alpha = m_alpha.get();
    const bool sixteen = alpha->is16Bit();
    const int full = sixteen ? 65535 : 255;
    const int low = m_min.load(), limit = m_max.load();
    if (limit <= low) {
        // No spread to stretch (an empty or uniform mask, or an image one pixel high).
        qDebug() << "CBlurColAsset::run() - no range to stretch, column" << m_column << "left as blurred";
        return;
    }
    const int scale = stretchScale(low, limit, full);
    // Works in place, so a second stretch would distort the first; run() moves to stage 3
    // afterwards, which keeps a repeated run from doing so.
    for (BaseTileAsset* base : m_tiles) {
        auto* t = static_cast<BImageTileAsset*>(base);
        BImage* img = t->image();
        for (int y = 0; y < t->height; ++y)
            for (int x = 0; x < t->width; ++x)
                storeAt(img, x, y, sixteen, stretched(sampleAt(img, x, y, sixteen), low, scale, full));
    }
}
