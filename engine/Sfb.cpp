/*
 * Creates and queries a face block that starts with no faces, completes and scales face records,
 * and converts RGB views to and from packed UYVY 4:2:2. These groups share no state: a block goes
 * from PrecalcSFB through the queries to ReleaseDOCFBBLOCK, and a scaled face set ends in
 * utilDestroySfbFaceSet. The conversions check the view, take a channel pointer as the start of
 * the packed data and usually work in that same memory. Packing goes from the first row to the
 * last and unpacking from the last to the first, so that rows still to be read are not
 * overwritten.
 */
#include "Sfb.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LmvFaces.h"

// ---- Block --------------------------------------------------------------------------------------

DOCFBBLOCK* PrecalcSFB(LumivantImageAlphaTransfer*, LMVENGINE* engine)
{
    // The image is not looked at. calloc leaves pFaces null and iFaceCount 0, so a fresh block
    // gives 0 from GetFaceCount and false from GetFaceInfo.
    if (!engine)
        return nullptr;
    auto* block = static_cast<DOCFBBLOCK*>(calloc(1, sizeof(DOCFBBLOCK)));
    if (block)
        block->iStatus = 1;
    return block;
}

// Reports 1 whatever the arguments are, and leaves the image as it was.
int ApplySFB(LumivantImageAlphaTransfer*, void*, ...) { return 1; }

void ReleaseDOCFBBLOCK(void* blockPtr)
{
    // pBuffer must come from the malloc family, since free releases it. pFaces is not freed here.
    auto* block = static_cast<DOCFBBLOCK*>(blockPtr);
    if (!block)
        return;
    if (block->pBuffer)
        free(block->pBuffer);
    free(block);
}

int GetFaceCount(DOCFBBLOCK* block) { return block ? block->iFaceCount : 0; }

bool GetFaceInfo(DOCFBBLOCK* block, LMVFBFACEINFO* info, int index)
{
    // On false, *info keeps its earlier contents.
    if (!block || !info || !block->pFaces || block->iFaceCount <= 0 || index < 0 || index >= block->iFaceCount)
        return false;
    const SFB_FACE& f = block->pFaces[index];
    info->iEye1X = f.eye1[0];
    info->iEye1Y = f.eye1[1];
    info->iEye2X = f.eye2[0];
    info->iEye2Y = f.eye2[1];
    info->iLeft = f.rect[0];
    info->iTop = f.rect[1];
    info->iWidth = f.rect[2];
    info->iHeight = f.rect[3];
    return true;
}

int32_t SfbBlockStatus(const DOCFBBLOCK* block) { return block ? block->iStatus : 6; }

int InitFaceBeautificationEngine() { return 1; }
void ReleaseFaceBeautificationEngine() {}
// Returns 0 without writing faces, count or config, so the caller's initial values stand.
int SFB_InitAnalyze_YUV(_SFB_ENGINE*, GT_IMAGE*, SFB_FACE**, int*, _SFB_ENGINE_CFG**, bool) { return 0; }

// ---- Kit helpers ----------------------------------------------------------------------------------

namespace {

// memcpy permits an unaligned offset and stores the value in the machine's byte order. Nothing
// checks the offset: at + 4 must not exceed 136.
void put32(_SFB_ENGINE_CFG* cfg, int at, int32_t value) { std::memcpy(cfg->bytes + at, &value, sizeof value); }
// Writes consecutive bytes from at on: three values at 60 fill 60 to 62.
void put8(_SFB_ENGINE_CFG* cfg, int at, std::initializer_list<uint8_t> values)
{
    for (uint8_t v : values)
        cfg->bytes[at++] = v;
}

// The product is taken in 64 bits so that large coordinates do not overflow before the division,
// which truncates towards zero: 101 scaled from 640 to 320 gives 50. from must not be 0.
int32_t scaled(int32_t value, int from, int to) { return (int32_t)((int64_t)to * value / from); }

}  // namespace

_SFB_ENGINE_CFG* initSfbeCfg(_SFB_ENGINE_CFG* cfg)
{
    if (!cfg)
        return cfg;
    // Has to come first: offsets that are not set below, such as 20 and 32, rely on this clear to
    // be 0.
    std::memset(cfg, 0, sizeof *cfg);
    put32(cfg, 0, 39);
    put32(cfg, 4, 1);
    put32(cfg, 8, 3);
    put32(cfg, 12, 120);
    put32(cfg, 16, 39);
    put32(cfg, 24, 1);
    put32(cfg, 28, 1);
    put32(cfg, 52, 3);
    put8(cfg, 60, {254, 80, 80});
    put32(cfg, 68, 3);
    put32(cfg, 72, 3);
    put32(cfg, 80, 4);
    put8(cfg, 87, {254, 130, 87});
    put8(cfg, 100, {255, 40, 40});
    put32(cfg, 108, 4);
    put8(cfg, 116, {120, 40});
    put32(cfg, 124, 3);
    put32(cfg, 128, 122);
    return cfg;
}

// Moves a towards 0 or 255 with b = 128 as the neutral point, in two linear halves, and truncates.
// With a = 100, b = 64 gives 50, b = 128 gives 100 and b = 192 gives 100 + 64 * 155 / 128 = 177.
int SFB_getRelativeValue(unsigned a, unsigned b)
{
    double v;
    if (b > 128)
        v = a + ((double)b - 128.0) * (255.0 - a) / 128.0;
    else
        v = (double)a * b / 128.0;
    return (int)v;
}

// Frees each face's landmarks, then the array. n must be the number of faces allocated. Null
// landmarks are fine for free, so a partly filled set from calloc can be released too.
void utilDestroySfbFaceSet(int n, SFB_FACE* faces)
{
    if (!faces)
        return;
    for (int i = 0; i < n; ++i) {
        free(faces[i].pLandmarks);
        faces[i].pLandmarks = nullptr;
    }
    free(faces);
}

// Makes a deep copy with coordinates multiplied by to / from; the caller releases it with
// utilDestroySfbFaceSet. On false with a non-null out, *out is null.
bool utilScaleSfbFaceSet(const SFB_FACE* faces, int count, SFB_FACE** out, int from, int to)
{
    if (!out)
        return false;
    *out = nullptr;
    if (!faces || count < 1 || from == 0)
        return false;
    // Zeroed memory matters: the failure path below frees every pLandmarks, including those not
    // yet allocated.
    auto* set = static_cast<SFB_FACE*>(calloc((size_t)count, sizeof(SFB_FACE)));
    if (!set)
        return false;
    for (int i = 0; i < count; ++i) {
        if (faces[i].pLandmarks && faces[i].nLandmarks > 0) {
            // Eight bytes hold one landmark, two int32_t for x and y.
            set[i].pLandmarks = static_cast<int32_t*>(calloc(faces[i].nLandmarks, 8));
            if (!set[i].pLandmarks) {
                utilDestroySfbFaceSet(count, set);
                return false;
            }
            // Copied only for a face that has landmarks; otherwise it stays 0.
            set[i].lValue80 = faces[i].lValue80;
        }
    }
    *out = set;
    // All allocations have succeeded by now, so this pass cannot fail halfway.
    for (int i = 0; i < count; ++i) {
        const SFB_FACE& s = faces[i];
        SFB_FACE& d = set[i];
        d.iValue0 = s.iValue0;
        d.iValue20 = s.iValue20;
        d.iValue24 = s.iValue24;
        d.nLandmarks = s.nLandmarks;
        d.iValue68 = s.iValue68;
        for (int k = 0; k < 4; ++k)
            d.rect[k] = scaled(s.rect[k], from, to);
        for (int k = 0; k < 2; ++k) {
            d.eye1[k] = scaled(s.eye1[k], from, to);
            d.eye2[k] = scaled(s.eye2[k], from, to);
            d.point3[k] = scaled(s.point3[k], from, to);
        }
        if (s.pLandmarks && d.pLandmarks)
            for (uint32_t k = 0; k < 2 * s.nLandmarks; ++k)
                d.pLandmarks[k] = scaled(s.pLandmarks[k], from, to);
    }
    return true;
}

// Estimates eye centres stored as (0, 0), from landmarks if there are enough, else from the other
// eye or the face rectangle. Faces are changed in place.
void SFB_FillEmptyEyeCenters(SFB_FACE** facesPtr, int* countPtr)
{
    if (!facesPtr || !*facesPtr || !countPtr || *countPtr <= 0)
        return;
    SFB_FACE* faces = *facesPtr;
    for (int i = 0; i < *countPtr; ++i) {
        SFB_FACE& f = faces[i];
        const float left = (float)f.rect[0], top = (float)f.rect[1];
        const float width = (float)f.rect[2], height = (float)f.rect[3];
        // Both flags are taken before anything is stored, so the second eye's estimate does not
        // build on a first eye that was itself only estimated.
        const bool firstMissing = f.eye1[0] == 0 && f.eye1[1] == 0;
        const bool secondMissing = f.eye2[0] == 0 && f.eye2[1] == 0;
        auto mean = [&](int from, int to, float& x, float& y) {
            x = y = 0.0f;
            for (int k = from; k <= to; ++k) {
                x += (float)f.pLandmarks[2 * k];
                y += (float)f.pLandmarks[2 * k + 1];
            }
            x /= (float)(to - from + 1);
            y /= (float)(to - from + 1);
        };
        // A point on or outside the rectangle's border is dropped, and the eye stays (0, 0), still
        // missing. The comparisons also reject NaN.
        auto store = [&](int32_t* eye, float x, float y) {
            if (!(x > left && x < left + width && y > top && y < top + height))
                return;
            eye[0] = std::max(0, (int)x);
            eye[1] = std::max(0, (int)y);
        };
        const uint32_t marks = f.pLandmarks ? f.nLandmarks : 0;
        if (firstMissing) {
            float x, y;
            if (marks > 16)
                mean(12, 17, x, y);
            else if (secondMissing) {
                // With both eyes missing they go 30% in from each side and 30% down: left 100 and
                // width 200 give x = 160 here and 240 for the other eye.
                x = left + 0.3f * width;
                y = top + 0.3f * height;
            } else {
                // The known eye supplies the height, and the distance is 0.455 of the face width:
                // 91 pixels for a width of 200.
                x = (float)f.eye2[0] - 0.455f * width;
                y = (float)f.eye2[1];
            }
            store(f.eye1, x, y);
        }
        if (secondMissing) {
            float x, y;
            if (marks > 22)
                mean(18, 23, x, y);
            else if (firstMissing) {
                x = left + width - 0.3f * width;
                y = top + 0.3f * height;
            } else {
                x = (float)f.eye1[0] + 0.455f * width;
                y = (float)f.eye1[1];
            }
            store(f.eye2, x, y);
        }
    }
}

// ---- Conversions ------------------------------------------------------------------------------------

int clip(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Fixed-point video-range YUV to RGB with factors scaled by 256; adding 128 rounds before the
// shift. Y = 16 with neutral U and V gives 0, and Y = 235 gives 65390 >> 8 = 255. clip catches
// combinations outside the RGB cube.
Rgb decode(int Y, int U, int V)
{
    const int y = Y - 16, u = U - 128, v = V - 128;
    return {(uint8_t)clip((298 * y + 409 * v + 128) >> 8), (uint8_t)clip((298 * y - 100 * u - 208 * v + 128) >> 8),
            (uint8_t)clip((298 * y + 516 * u + 128) >> 8)};
}

// Packs one row: `perPixel` is 2 (U/V, Y) or 3 (U/V, Y, alpha). Reads every sample of a pair
// before writing it, so the row may overlap its source as long as it starts no later.
void packRow(const LumivantImageAlphaTransfer* im, int y, uint8_t* o, int perPixel)
{
    const LumivantImageTransfer& t = im->image;
    const ptrdiff_t in = (ptrdiff_t)y * t.iStride;
    const int step = t.iColumnStep;
    const int width = t.iWidth;
    int x = 0;
    for (; x + 1 < width; x += 2) {
        // A pair shares its chroma without averaging: U comes from the first pixel and V from the
        // second.
        const ptrdiff_t a = in + (ptrdiff_t)x * step, b = a + step;
        const int ra = t.pRed[a], ga = t.pGreen[a], ba = t.pBlue[a];
        const int rb = t.pRed[b], gb = t.pGreen[b], bb = t.pBlue[b];
        const uint8_t alphaA = perPixel == 3 ? im->pAlpha[a] : 0, alphaB = perPixel == 3 ? im->pAlpha[b] : 0;
        uint8_t* p = o + (ptrdiff_t)x * perPixel;
        p[0] = (uint8_t)UyvyU(ra, ga, ba);
        p[1] = (uint8_t)UyvyY(ra, ga, ba);
        if (perPixel == 3) {
            p[2] = alphaA;
            p[3] = (uint8_t)UyvyV(rb, gb, bb);
            p[4] = (uint8_t)UyvyY(rb, gb, bb);
            p[5] = alphaB;
        } else {
            p[2] = (uint8_t)UyvyV(rb, gb, bb);
            p[3] = (uint8_t)UyvyY(rb, gb, bb);
        }
    }
    // An odd last pixel has no partner to supply V, so only U, Y and perhaps alpha are written;
    // unpackRow fills the gap with the V of the pair before.
    if (x < width) {
        const ptrdiff_t a = in + (ptrdiff_t)x * step;
        const int ra = t.pRed[a], ga = t.pGreen[a], ba = t.pBlue[a];
        const uint8_t alphaA = perPixel == 3 ? im->pAlpha[a] : 0;
        uint8_t* p = o + (ptrdiff_t)x * perPixel;
        p[0] = (uint8_t)UyvyU(ra, ga, ba);
        p[1] = (uint8_t)UyvyY(ra, ga, ba);
        if (perPixel == 3)
            p[2] = alphaA;
    }
}

// Unpacks one packed row (already copied out) into the view's row y.
void unpackRow(LumivantImageAlphaTransfer* im, int y, const uint8_t* row, int perPixel, const uint8_t* alphaRow)
{
    LumivantImageTransfer& t = im->image;
    const ptrdiff_t out = (ptrdiff_t)y * t.iStride;
    const int step = t.iColumnStep;
    const int width = t.iWidth;
    // Kept for an odd last pixel, which reuses the last pair's V; in a row one pixel wide it stays
    // neutral.
    int lastV = 128;  // no previous pair: v = 0
    int x = 0;
    for (; x + 1 < width; x += 2) {
        const uint8_t* p = row + (ptrdiff_t)x * perPixel;
        const int U = p[0], Ya = p[1];
        const int V = perPixel == 3 ? p[3] : p[2];
        const int Yb = perPixel == 3 ? p[4] : p[3];
        lastV = V;
        const Rgb a = decode(Ya, U, V), b = decode(Yb, U, V);
        const ptrdiff_t pa = out + (ptrdiff_t)x * step, pb = pa + step;
        t.pRed[pa] = a.r;
        t.pGreen[pa] = a.g;
        t.pBlue[pa] = a.b;
        t.pRed[pb] = b.r;
        t.pGreen[pb] = b.g;
        t.pBlue[pb] = b.b;
        // Alpha comes from the row itself in the 3-byte form, else from alphaRow; with neither,
        // the view's alpha is left alone.
        if (im->pAlpha && (perPixel == 3 || alphaRow)) {
            im->pAlpha[pa] = perPixel == 3 ? p[2] : alphaRow[x];
            im->pAlpha[pb] = perPixel == 3 ? p[5] : alphaRow[x + 1];
        }
    }
    if (x < width) {
        const uint8_t* p = row + (ptrdiff_t)x * perPixel;
        const Rgb a = decode(p[1], p[0], lastV);
        const ptrdiff_t pa = out + (ptrdiff_t)x * step;
        t.pRed[pa] = a.r;
        t.pGreen[pa] = a.g;
        t.pBlue[pa] = a.b;
        if (im->pAlpha && (perPixel == 3 || alphaRow))
            im->pAlpha[pa] = perPixel == 3 ? p[2] : alphaRow[x];
    }
}

// Null pointers are skipped; the result is null only if all are null.
uint8_t* lowest(std::initializer_list<uint8_t*> pointers)
{
    uint8_t* low = nullptr;
    for (uint8_t* p : pointers)
        if (p && (!low || p < low))
            low = p;
    return low;
}

// Checked before any pointer arithmetic. The conversions return 0 when this fails, the same value
// as for success.
bool usable(const LumivantImageAlphaTransfer* im, bool alpha)
{
    return im && im->image.iWidth > 0 && im->image.iHeight > 0 && im->image.pRed && im->image.pGreen &&
           im->image.pBlue && (!alpha || im->pAlpha);
}

}  // namespace

// Writes tight rows of 2 * width bytes, whatever the stride, to out or over the source when out is
// null.
int RGB_To_UYVY422(LumivantImageAlphaTransfer* im, uint8_t* out)
{
    if (!usable(im, false))
        return 0;
    const int width = im->image.iWidth, height = im->image.iHeight;
    uint8_t* base = out;
    if (out)
        std::memset(out, 0, (size_t)2 * width * height);
    else
        base = std::min(im->image.pRed, im->image.pBlue);
    for (int y = 0; y < height; ++y)
        packRow(im, y, base + (ptrdiff_t)2 * width * y, 2);
    return 0;
}

int ARGB_To_UYVY422_Interleaf(LumivantImageAlphaTransfer* im)
{
    if (!usable(im, true))
        return 0;
    const int width = im->image.iWidth;
    // The lower of the two is the first byte of a pixel in both ARGB and BGRA order.
    uint8_t* base = std::min(im->pAlpha, im->image.pBlue);
    for (int y = 0; y < im->image.iHeight; ++y)
        packRow(im, y, base + (ptrdiff_t)3 * width * y, 3);
    return 0;
}

int ARGB_To_UYVY422(LumivantImageAlphaTransfer* im)
{
    if (!usable(im, true))
        return 0;
    const int width = im->image.iWidth, height = im->image.iHeight;
    const size_t plane = (size_t)width * height;
    // Alpha is saved first because the packed rows may overwrite it in place. It is appended after
    // them: a 4 x 2 image has 16 packed bytes, then alpha in bytes 16 to 23.
    uint8_t* alpha = static_cast<uint8_t*>(malloc(plane));
    if (!alpha)
        return -1;  // nothing touched
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            alpha[(size_t)y * width + x] = im->pAlpha[(ptrdiff_t)y * im->image.iStride + (ptrdiff_t)x * im->image.iColumnStep];
    uint8_t* base = lowest({im->image.pRed, im->image.pGreen, im->image.pBlue, im->pAlpha});
    for (int y = 0; y < height; ++y)
        packRow(im, y, base + (ptrdiff_t)2 * width * y, 2);
    std::memcpy(base + 2 * plane, alpha, plane);
    free(alpha);
    return 0;
}

namespace {

// Shared by the three unpackers. With width 4, 2 packed bytes per pixel and a stride of 12, row 1
// is read from bytes 8 to 15 and written from 12 on; writing row 0 first would fill bytes 0 to 11
// and destroy the start of row 1.
int unpackAll(LumivantImageAlphaTransfer* im, uint8_t* base, int perPixel, const uint8_t* alphaPlane)
{
    const int width = im->image.iWidth, height = im->image.iHeight;
    const size_t rowBytes = (size_t)perPixel * width;
    // Allocated before any pixel is written, so -1 means the image is unchanged.
    uint8_t* row = static_cast<uint8_t*>(malloc(rowBytes));
    if (!row)
        return -1;
    // Last row first: the wider unpacked rows then never reach packed data not yet read.
    for (int y = height - 1; y >= 0; --y) {
        // The copy is needed because a row's output can overlap its own packed bytes.
        std::memcpy(row, base + rowBytes * y, rowBytes);
        unpackRow(im, y, row, perPixel, alphaPlane ? alphaPlane + (size_t)width * y : nullptr);
    }
    free(row);
    return 0;
}

}  // namespace

int UYVY422_To_RGB(LumivantImageAlphaTransfer* im)
{
    if (!usable(im, false))
        return 0;
    return unpackAll(im, std::min(im->image.pRed, im->image.pBlue), 2, nullptr);
}

int UYVY422_To_ARGB_Interleaf(LumivantImageAlphaTransfer* im)
{
    if (!usable(im, true))
        return 0;
    return unpackAll(im, std::min(im->pAlpha, im->image.pBlue), 3, nullptr);
}

int UYVY422_To_ARGB(LumivantImageAlphaTransfer* im)
{
    if (!usable(im, true))
        return 0;
    const size_t plane = (size_t)im->image.iWidth * im->image.iHeight;
    uint8_t* base = lowest({im->image.pRed, im->image.pGreen, im->image.pBlue, im->pAlpha});
    uint8_t* alpha = static_cast<uint8_t*>(malloc(plane));
    if (!alpha)
        return -1;
    // Must precede unpackAll, whose wider rows can run over the alpha plane behind the packed
    // data.
    std::memcpy(alpha, base + 2 * plane, plane);
    const int r = unpackAll(im, base, 2, alpha);
    free(alpha);
    return r;
}
