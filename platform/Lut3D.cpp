/*
 * Loads 3D colour tables from text files, applies them in place to pixel buffers and folds one
 * table into another. A context owns the table and the path buffer; once the caller has written
 * the path, lut3d_init picks a parser by type and fills the table. Applying stores the pixel
 * layout in the context, picks a worker and hands it to a runner, whose jobs look up their own
 * rows, blend by strength and write back. Combining puts table entries through the same lookup and
 * blend. The scalar, per-value and AVX2 paths share one arithmetic, so a change to one belongs in
 * the others.
 */
#include "Lut3D.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// fgets stores at most 511 characters and a terminator in a buffer of this size.
const int kLineSize = 512;

// ---- reading ---------------------------------------------------------------------------

struct LineReader {
    // Borrowed: lut3d_init opens and closes it.
    FILE* file;
    char line[kLineSize];
    // Points at the context's path buffer and serves only the message of finiteValues.
    const char* path = "";
    int number = 0;  // of the line read last, from 1

    // A line of 1200 characters with its newline arrives as three reads of 511, 511 and 178. The
    // callers treat each read as a line of its own; only the number knows that they belong
    // together.
    bool next()
    {
        if (!std::fgets(line, kLineSize, file))
            return false;
        // A line longer than the buffer is read in parts: it counts once.
        const size_t length = std::strlen(line);
        // The flag still describes the previous read here, so the count must come before the flag
        // is updated.
        if (m_lineEnded)
            ++number;
        m_lineEnded = length > 0 && line[length - 1] == '\n';
        return true;
    }
    bool m_lineEnded = true;

    // The cast matters: isspace is undefined for negative values, which bytes above 127 become
    // where char is signed.
    bool isBlank() const
    {
        for (const char* p = line; *p; ++p)
            if (!std::isspace(static_cast<unsigned char>(*p)))
                return false;
        return true;
    }

    bool isComment() const
    {
        const char* p = line;
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        return *p == '#';
    }

    bool nextContent()
    {
        while (next())
            if (!isBlank() && !isComment())
                return true;
        return false;
    }

    // Matches at the first column and by exact case; leading spaces are not skipped.
    bool startsWith(const char* keyword) const
    {
        return std::strncmp(line, keyword, std::strlen(keyword)) == 0;
    }
};

// An integer literal as C reads one (decimal, 0x hexadecimal, leading-0 octal).
long integerLiteral(const char* text)
{
    // Text without digits gives 0, trailing text is ignored and an overflowing number sticks at
    // the limit of long. The callers' range checks turn these extremes away. "010" reads as 8.
    const long value = std::strtol(text, nullptr, 0);
    return value;
}

// "%f" takes "nan", "inf" and numbers past the float range (as infinities): a table of them
// turns colours black or to extremes, so the file is refused, naming the line.
bool finiteValues(const LineReader& in, const float* v)
{
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(v[c])) {
            std::fprintf(stderr, "The look file '%s' is refused: line %d holds a value that is not a finite number\n",
                         in.path, in.number);
            return false;
        }
    return true;
}

// Writes to out only after three finite numbers were read. Anything after the third number is
// ignored, and values outside 0..1 are accepted.
bool readTriple(const LineReader& in, const char* text, rgbvec* out)
{
    float v[3];
    if (std::sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]) != 3 || !finiteValues(in, v))
        return false;
    *out = {v[0], v[1], v[2]};
    return true;
}

// The lower limit keeps lutsize - 1 from being zero, since combineWithLutContext divides by it;
// the upper limit is the fixed dimension of the table.
bool validSize(long size)
{
    return size >= 2 && size <= LUT3D_MAX_SIZE;
}

// Blue runs fastest: the second entry in the file goes to lut[0][0][1]. lutsize is set before the
// entries are read, so the return value, not lutsize, tells whether the table is complete.
int parseDat(Lut3dData* lut, LineReader& in)
{
    // Without a size line a "dat" table has 33 points per axis: more than the table holds.
    if (!in.nextContent())
        return LUT3D_ERROR_INVALIDDATA;
    if (!in.startsWith("3DLUTSIZE "))
        return LUT3D_ERROR_INVAL;
    // 10 is the length of the keyword with its space.
    const long size = integerLiteral(in.line + 10);
    // Checked while still a long, so that a huge number cannot wrap into the valid range when
    // narrowed to int.
    if (!validSize(size))
        return LUT3D_ERROR_INVAL;
    const int n = static_cast<int>(size);
    lut->lutsize = n;
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b)
                if (!in.nextContent() || !readTriple(in, in.line, &lut->lut[r][g][b]))
                    return LUT3D_ERROR_INVALIDDATA;
    return 0;
}

// Reads on to the blank or comment line that closes the header and consumes it, so parseCube goes
// on with the entries. Reaching the end of the file first is an error.
int parseCubeHeader(LineReader& in)
{
    if (!in.nextContent())
        return LUT3D_ERROR_INVALIDDATA;
    for (;;) {
        if (!in.next())
            return LUT3D_ERROR_INVALIDDATA;
        if (in.isBlank() || in.isComment())
            return 0;
        if (in.startsWith("DOMAIN_")) {
            const char* rest = in.line + 7;
            if (std::strncmp(rest, "MIN ", 4) != 0 && std::strncmp(rest, "MAX ", 4) != 0)
                return LUT3D_ERROR_INVALIDDATA;
            // Read only to check that three finite numbers are there; the values are not kept.
            rgbvec domain;
            if (!readTriple(in, rest + 4, &domain))
                return LUT3D_ERROR_INVALIDDATA;
        }
    }
}

// Lines ahead of the size line, such as a title, are skipped. If no size line turns up the result
// is 0 with lutsize untouched, which is why lut3d_init looks at lutsize after a successful parse.
int parseCube(Lut3dData* lut, LineReader& in)
{
    while (in.next()) {
        if (!in.startsWith("LUT_3D_SIZE "))
            continue;
        const long size = integerLiteral(in.line + 12);
        if (!validSize(size))
            return LUT3D_ERROR_INVAL;
        if (const int err = parseCubeHeader(in))
            return err;
        const int n = static_cast<int>(size);
        lut->lutsize = n;
        // Red runs fastest here, the reverse of parseDat: the second entry in the file goes to
        // lut[1][0][0]. The loops are nested the other way round while the index order of the
        // table stays [r][g][b].
        for (int b = 0; b < n; ++b)
            for (int g = 0; g < n; ++g)
                for (int r = 0; r < n; ++r)
                    if (!in.nextContent() || !readTriple(in, in.line, &lut->lut[r][g][b]))
                        return LUT3D_ERROR_INVALIDDATA;
    }
    return 0;
}

// Channel of each of the three "values" columns: 0 red, 1 green, 2 blue.
void m3dColumns(const char* text, int columns[3])
{
    // Only the first letter of each word counts, in lower case. " blue green red" gives columns 2,
    // 1, 0.
    const char* p = text;
    for (int c = 0; c < 3; ++c) {
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        const char letter = *p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        // A missing or unknown word leaves the column at its own position, so an empty list gives
        // 0, 1, 2.
        switch (c) {
        case 0: columns[0] = letter == 'b' ? 2 : letter == 'g' ? 1 : 0; break;
        case 1: columns[1] = letter == 'r' ? 0 : letter == 'b' ? 2 : 1; break;
        default: columns[2] = letter == 'r' ? 0 : letter == 'g' ? 1 : 2; break;
        }
    }
}

// The header ends at the "values" line, so the two counts must stand before it. The entries follow
// with blue running fastest, as whole-number levels that are scaled down by the output count.
int parseM3d(Lut3dData* lut, LineReader& in)
{
    // -1 marks a count that was not given; the range check below then refuses the file.
    long inCount = -1, outCount = -1;
    int columns[3] = {0, 1, 2};
    for (;;) {
        if (!in.next())
            return LUT3D_ERROR_INVALIDDATA;
        if (in.startsWith("values")) {
            m3dColumns(in.line + 6, columns);
            break;
        }
        if (in.startsWith("in"))
            inCount = integerLiteral(in.line + 2);
        else if (in.startsWith("out"))
            outCount = integerLiteral(in.line + 3);
    }
    // Capping the input count at 16 * 16 * 16 = 4096 keeps n within the table, and an output count
    // of at least 2 keeps the divisor of scale above zero.
    const long maxCount = LUT3D_MAX_SIZE * LUT3D_MAX_SIZE * LUT3D_MAX_SIZE;
    if (inCount < 2 || inCount > maxCount || outCount < 2 || outCount > maxCount)
        return LUT3D_ERROR_INVALIDDATA;
    // Smallest n whose cube holds the input count: 125 gives 5, 4096 gives 16, and 4000 also gives
    // 16 because 15 cubed is only 3375. Counting up in integers avoids the rounding of a
    // floating-point cube root.
    int n = 1;
    while (static_cast<long>(n) * n * n < inCount)
        ++n;
    // The highest level maps to about 1: with an output count of 4096, the level 4095 is
    // multiplied by 1/4095.
    const float scale = 1.0f / static_cast<float>(outCount - 1);
    lut->lutsize = n;
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                float v[3];
                // This uses next and not nextContent, so a blank or comment line among the entries
                // ends the load with an error.
                if (!in.next() || std::sscanf(in.line, "%f %f %f", &v[0], &v[1], &v[2]) != 3 ||
                    !finiteValues(in, v))
                    return LUT3D_ERROR_INVALIDDATA;
                // Treats the three members as an array, which relies on r, g and b lying next to
                // each other in that order.
                float* point = &lut->lut[r][g][b].r;
                for (int c = 0; c < 3; ++c)
                    point[columns[c]] = v[c] * scale;
            }
    return 0;
}

bool sameTypeText(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop stops when either text ends; the two match only if both ended together, so "cub"
    // does not pass for "cube".
    return *a == *b;
}

// ---- lookups ---------------------------------------------------------------------------

// Grid coordinates outside 0..n-1 (tables with values beyond 0..1, re-lookups above
// strength 100, combining) are clamped onto the grid; NaN goes to 0.
inline float clampCoord(float x, int n)
{
    // Negated on purpose: a comparison with NaN is false, so NaN takes this branch too, which x <=
    // 0 would miss.
    if (!(x > 0.0f))
        return 0.0f;
    const float top = static_cast<float>(n - 1);
    return x > top ? top : x;
}

inline rgbvec lerp(const rgbvec& a, const rgbvec& b, float f)
{
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

// The grid cell around a point, indexed 0 red, 1 green, 2 blue: lower and upper grid index per
// axis, and the offset from the lower one, from 0 up to but not including 1.
struct Cell {
    int prev[3], next[3];
    float d[3];
};

// With 16 points per axis, coordinate 7.25 gives prev 7, next 8 and d 0.25. The top coordinate 15
// gives prev 15, next 15 and d 0, so a lookup on the edge stays inside the table.
inline Cell cellAt(const Lut3dData* lut, const rgbvec* s)
{
    const int n = lut->lutsize;
    const float c[3] = {clampCoord(s->r, n), clampCoord(s->g, n), clampCoord(s->b, n)};
    Cell cell;
    for (int i = 0; i < 3; ++i) {
        // The clamp has to come first: it makes the conversion to int defined, and for values from
        // 0 up truncation is the same as rounding down.
        cell.prev[i] = static_cast<int>(c[i]);
        cell.next[i] = cell.prev[i] + 1 < n - 1 ? cell.prev[i] + 1 : n - 1;
        cell.d[i] = c[i] - static_cast<float>(cell.prev[i]);
    }
    return cell;
}

inline rgbvec scaleAdd(const rgbvec& acc, const rgbvec& v, float f)
{
    return {acc.r + v.r * f, acc.g + v.g * f, acc.b + v.b * f};
}

// Blends the eight corners along red, then green, then blue: four blends, then two, then one.
inline rgbvec trilinearIn(const Lut3dData* lut, const Cell& c)
{
    const int r0 = c.prev[0], r1 = c.next[0], g0 = c.prev[1], g1 = c.next[1];
    const int b0 = c.prev[2], b1 = c.next[2];
    const auto& t = lut->lut;
    const rgbvec c00 = lerp(t[r0][g0][b0], t[r1][g0][b0], c.d[0]);
    const rgbvec c10 = lerp(t[r0][g1][b0], t[r1][g1][b0], c.d[0]);
    const rgbvec c01 = lerp(t[r0][g0][b1], t[r1][g0][b1], c.d[0]);
    const rgbvec c11 = lerp(t[r0][g1][b1], t[r1][g1][b1], c.d[0]);
    const rgbvec c0 = lerp(c00, c10, c.d[1]);
    const rgbvec c1 = lerp(c01, c11, c.d[1]);
    return lerp(c0, c1, c.d[2]);
}

// The six tetrahedra of a cell: the axes (0 red, 1 green, 2 blue) from the largest offset to the
// smallest, and the two corners between the cell's origin and its far corner (bit 1 red, 2 green,
// 4 blue), in the order of the tests below.
struct Tetrahedron {
    uint8_t axis[3];
    uint8_t corner[2];
};
// The order is tied to the numbering of `which` in tetrahedralIn and to the masks c0 to c4 in
// tetrahedralRowAvx2. Entry 1, for example, is red, blue, green: the walk goes from the origin to
// corner 1 (red), then to corner 5 (red and blue).
constexpr Tetrahedron kTetrahedra[6] = {
    {{0, 1, 2}, {1, 3}}, {{0, 2, 1}, {1, 5}}, {{2, 0, 1}, {4, 5}},
    {{2, 1, 0}, {4, 6}}, {{1, 2, 0}, {2, 6}}, {{1, 0, 2}, {2, 3}},
};

// The tetrahedron is chosen without branches (real pixels fall into any of the six, so branches
// are mostly mispredicted); the sums are those of each tetrahedron, term for term.
inline rgbvec tetrahedralIn(const Lut3dData* lut, const Cell& c)
{
    const auto& t = lut->lut;
    const float dr = c.d[0], dg = c.d[1], db = c.d[2];
    // Offsets 0.2, 0.7, 0.5 for red, green, blue give case 4: axes green, blue, red and corners 2
    // and 6, with weights 0.3, 0.2, 0.3 and 0.2, which add up to 1. On a tie the difference of the
    // two offsets is zero, so the corner that depends on the choice has no weight.
    const int which = dr > dg ? (dg > db ? 0 : dr > db ? 1 : 2) : (db > dg ? 3 : db > dr ? 4 : 5);
    const Tetrahedron& k = kTetrahedra[which];
    auto at = [&](int bits) -> const rgbvec& {
        return t[bits & 1 ? c.next[0] : c.prev[0]][bits & 2 ? c.next[1] : c.prev[1]][bits & 4 ? c.next[2] : c.prev[2]];
    };
    const float first = c.d[k.axis[0]], second = c.d[k.axis[1]], third = c.d[k.axis[2]];
    rgbvec out{0.0f, 0.0f, 0.0f};
    // The order of these additions is part of the result, since float sums round after each step;
    // the AVX2 row routine repeats it.
    out = scaleAdd(out, at(0), 1.0f - first);
    out = scaleAdd(out, at(k.corner[0]), first - second);
    out = scaleAdd(out, at(k.corner[1]), second - third);
    out = scaleAdd(out, at(7), third);
    return out;
}

// Limit the strength blend; `in` is the normalised input, `once` the table's output.
template <rgbvec (*Lookup)(const Lut3dData*, const rgbvec*)>
inline rgbvec applyStrength(const Lut3dData* lut, const rgbvec& in, const rgbvec& once, int strength)
{
    // Returning the lookup untouched avoids the rounding of the blend; the AVX2 path, which has no
    // blend, relies on this.
    if (strength == 100)
        return once;
    // Moves from the input towards the table's output: input 0.4, output 0.6 and strength 50 give
    // 0.4 + 0.2 * 50 * 0.01 = 0.5.
    if (strength < 100) {
        const float s = static_cast<float>(strength);
        return {static_cast<float>(double(in.r) + double((once.r - in.r) * s) * 0.01),
                static_cast<float>(double(in.g) + double((once.g - in.g) * s) * 0.01),
                static_cast<float>(double(in.b) + double((once.b - in.b) * s) * 0.01)};
    }
    // Above 100 the output goes through the table again and the result moves from the first output
    // towards the second: 150 stops halfway, 200 arrives. The output is in 0..1 units, so it is
    // scaled to grid units first.
    const float top = static_cast<float>(lut->lutsize - 1);
    const rgbvec at = {once.r * top, once.g * top, once.b * top};
    const rgbvec twice = Lookup(lut, &at);
    const float s = static_cast<float>(strength - 100);
    return {static_cast<float>(double(once.r) + double((twice.r - once.r) * s) * 0.01),
            static_cast<float>(double(once.g) + double((twice.g - once.g) * s) * 0.01),
            static_cast<float>(double(once.b) + double((twice.b - once.b) * s) * 0.01)};
}

template <int Max>
inline int toSample(float v)
{
    // The product is exact in double for both sample ranges. In float it could round up to the
    // next whole number and change the truncated sample.
    const double x = double(v) * Max;
    if (!(x > 0.0))
        return 0;
    // Limits before the conversion, because casting a double beyond the range of int is undefined.
    // A value of 0.5 with Max 255 gives 127.5 and so 127.
    if (x >= Max)
        return Max;
    return static_cast<int>(x);  // truncation, not rounding
}

template <typename Sample, int Max, rgbvec (*Lookup)(const Lut3dData*, const rgbvec*)>
int interpSlice(AVFilterContext* ctx, void* arg, int job, int jobCount)
{
    const Lut3dData* lut = ctx->priv;
    const Lut3dSlice* slice = static_cast<const Lut3dSlice*>(arg);
    // Neighbouring jobs share a boundary, so no row is missed or done twice: height 10 in 3 jobs
    // gives rows 0-2, 3-5 and 6-9. The 64-bit product keeps job * height from overflowing.
    const int first = static_cast<int>(static_cast<int64_t>(job) * slice->height / jobCount);
    const int last = static_cast<int>(static_cast<int64_t>(job + 1) * slice->height / jobCount);
    const int r = lut->rgba_map[0], g = lut->rgba_map[1], b = lut->rgba_map[2];
    const int step = lut->step;
    // Maps sample 0 to grid point 0 and sample Max to the last grid point.
    const float toGrid = static_cast<float>(lut->lutsize - 1) / static_cast<float>(Max);

    for (int y = first; y < last; ++y) {
        // The stride is in bytes, so the row address is worked out on the byte pointer before the
        // cast to the sample type.
        Sample* px = reinterpret_cast<Sample*>(slice->data + static_cast<std::ptrdiff_t>(y) * slice->stride);
        for (int x = 0; x < slice->width; ++x, px += step) {
            // The three samples are read before one is written, since the pixel is changed in
            // place. A fourth sample, if there is one, is not touched.
            const rgbvec in = {px[r] / float(Max), px[g] / float(Max), px[b] / float(Max)};
            const rgbvec at = {px[r] * toGrid, px[g] * toGrid, px[b] * toGrid};
            const rgbvec out = applyStrength<Lookup>(lut, in, Lookup(lut, &at), slice->strength);
            px[r] = static_cast<Sample>(toSample<Max>(out.r));
            px[g] = static_cast<Sample>(toSample<Max>(out.g));
            px[b] = static_cast<Sample>(toSample<Max>(out.b));
        }
    }
    return 0;
}

#if defined(__x86_64__)
// Lets single functions use AVX2 while the rest of the file is built without it, so they may run
// only after lutAvx2 has returned true.
#define LMV_AVX2 __attribute__((target("avx2")))

// One axis of eight pixels: the cell's lower index, its upper index and the offset, as cellAt
// gives them.
LMV_AVX2 inline void cellAxis8(__m256i v, __m256 toGrid, __m256 top, __m256i lastIndex, __m256i& prev, __m256i& next,
                              __m256& d)
{
    __m256 c = _mm256_mul_ps(_mm256_cvtepi32_ps(v), toGrid);
    // The mask is zero where c is not above 0, NaN included, which clears those lanes to 0 just as
    // clampCoord does.
    c = _mm256_and_ps(c, _mm256_cmp_ps(c, _mm256_setzero_ps(), _CMP_GT_OQ));
    c = _mm256_blendv_ps(c, top, _mm256_cmp_ps(c, top, _CMP_GT_OQ));
    prev = _mm256_cvttps_epi32(c);
    // At the top grid point next stays equal to prev, which makes the corner steps zero there.
    next = _mm256_min_epi32(_mm256_add_epi32(prev, _mm256_set1_epi32(1)), lastIndex);
    d = _mm256_sub_ps(c, _mm256_cvtepi32_ps(prev));
}

// mask ? b : a
LMV_AVX2 inline __m256 pick8(__m256 a, __m256 b, __m256 mask) { return _mm256_blendv_ps(a, b, mask); }
LMV_AVX2 inline __m256i pick8(__m256i a, __m256i b, __m256 mask)
{
    // The casts only relabel the bits; no integer is converted to float. The blend looks at the
    // sign bit of each mask lane, which a comparison sets.
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), mask));
}

// toSample<255> of eight lookups, in floats: no float whose product with 255 is under 255 has it
// rounded up onto a whole number, so truncating the rounded product gives the exact product's
// truncation (checked over all 2^32 floats, NaNs and infinities with their clamps included). A NaN
// gives 0 as there: max takes its second operand when one is NaN.
LMV_AVX2 inline __m256i samples8(__m256 v)
{
    const __m256 top = _mm256_set1_ps(255.0f);
    const __m256 t = _mm256_round_ps(_mm256_mul_ps(v, top), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    // The limits come before the conversion to integers, since a float outside the int range would
    // convert to the most negative int.
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(t, _mm256_setzero_ps()), top));
}

// The table entries at eight float indexes, as red, green and blue vectors: each entry's three
// floats are read with the float after them (one load a pixel instead of one gather a channel)
// and the four-float rows turned into channels. The last entry's extra float is the record's
// padding, never used.
static_assert(sizeof(Lut3dData) >= offsetof(Lut3dData, lut) + sizeof(Lut3dData::lut) + sizeof(float),
              "a four-float read of the last entry stays inside the record");
LMV_AVX2 inline void corners8(const float* table, __m256i index, __m256 rgb[3])
{
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    // Entries 0 and 4 share a register because the unpack and shuffle steps work within each
    // 128-bit half. That way the channels come out in pixel order 0 to 7 with no further
    // permutation.
    const __m256 a0 = _mm256_loadu2_m128(table + at[4], table + at[0]);
    const __m256 a1 = _mm256_loadu2_m128(table + at[5], table + at[1]);
    const __m256 a2 = _mm256_loadu2_m128(table + at[6], table + at[2]);
    const __m256 a3 = _mm256_loadu2_m128(table + at[7], table + at[3]);
    const __m256 rg01 = _mm256_unpacklo_ps(a0, a1), b01 = _mm256_unpackhi_ps(a0, a1);
    const __m256 rg23 = _mm256_unpacklo_ps(a2, a3), b23 = _mm256_unpackhi_ps(a2, a3);
    rgb[0] = _mm256_shuffle_ps(rg01, rg23, _MM_SHUFFLE(1, 0, 1, 0));
    rgb[1] = _mm256_shuffle_ps(rg01, rg23, _MM_SHUFFLE(3, 2, 3, 2));
    rgb[2] = _mm256_shuffle_ps(b01, b23, _MM_SHUFFLE(1, 0, 1, 0));
}

// Eight 4-sample pixels at a time at strength 100: the cells, the choice of tetrahedron, the
// four-term sums of tetrahedralIn step for step in the same float operations (multiplies and adds
// apart, never fused), and toSample's truncation, so the bytes are the same.
// Gives the number of pixels done, a multiple of 8.
LMV_AVX2 int tetrahedralRowAvx2(const Lut3dData* lut, uint8_t* px, int width, int r, int g, int b)
{
    const int n = lut->lutsize;
    const float* table = &lut->lut[0][0][0].r;
    const __m256 toGrid = _mm256_set1_ps(static_cast<float>(n - 1) / static_cast<float>(255));
    const __m256 top = _mm256_set1_ps(static_cast<float>(n - 1));
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256i lastIndex = _mm256_set1_epi32(n - 1), byte = _mm256_set1_epi32(0xFF);
    // A pixel is loaded as one little-endian 32-bit number, so the sample at position p sits 8 * p
    // bits up.
    const __m256i shifts[3] = {_mm256_set1_epi32(8 * r), _mm256_set1_epi32(8 * g), _mm256_set1_epi32(8 * b)};
    // Keeps the byte that is not a colour: with colours at positions 0, 1 and 2 the mask is
    // 0xFF000000, so alpha passes through unchanged.
    const __m256i keep = _mm256_set1_epi32(~((0xFF << (8 * r)) | (0xFF << (8 * g)) | (0xFF << (8 * b))));
    int x = 0;
    // Takes only full groups of eight, so no load or store reaches past the row. A width of 21
    // returns 16 and leaves 5 pixels to the caller's scalar loop.
    for (; x + 8 <= width; x += 8) {
        uint8_t* at = px + static_cast<size_t>(x) * 4;
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        __m256i pr, nr, pg, ng, pb, nb;
        __m256 dr, dg, db;
        cellAxis8(_mm256_and_si256(_mm256_srlv_epi32(pixels, shifts[0]), byte), toGrid, top, lastIndex, pr, nr, dr);
        cellAxis8(_mm256_and_si256(_mm256_srlv_epi32(pixels, shifts[1]), byte), toGrid, top, lastIndex, pg, ng, dg);
        cellAxis8(_mm256_and_si256(_mm256_srlv_epi32(pixels, shifts[2]), byte), toGrid, top, lastIndex, pb, nb, db);
        // which = dr > dg ? (dg > db ? 0 : dr > db ? 1 : 2) : (db > dg ? 3 : db > dr ? 4 : 5)
        const __m256 rg = _mm256_cmp_ps(dr, dg, _CMP_GT_OQ), gb = _mm256_cmp_ps(dg, db, _CMP_GT_OQ);
        const __m256 rb = _mm256_cmp_ps(dr, db, _CMP_GT_OQ), bg = _mm256_cmp_ps(db, dg, _CMP_GT_OQ);
        const __m256 br = _mm256_cmp_ps(db, dr, _CMP_GT_OQ);
        // The masks exclude one another and repeat the scalar test order. Case 5 has no mask: it
        // is the innermost default of the picks below, over which the other cases are laid.
        const __m256 c0 = _mm256_and_ps(rg, gb), c1 = _mm256_and_ps(rg, _mm256_andnot_ps(gb, rb));
        const __m256 c2 = _mm256_andnot_ps(gb, _mm256_andnot_ps(rb, rg));
        const __m256 c3 = _mm256_andnot_ps(rg, bg), c4 = _mm256_andnot_ps(rg, _mm256_andnot_ps(bg, br));
        const __m256 c01 = _mm256_or_ps(c0, c1), c23 = _mm256_or_ps(c2, c3);
        // The offsets from the largest to the smallest (case 5 is what is left).
        const __m256 first = pick8(pick8(dg, db, c23), dr, c01);
        // Read from the inside out: dr is the second axis of case 5, then cases 4 to 0 replace it
        // where their mask is set. The sequence follows the axis column of kTetrahedra.
        const __m256 second = pick8(pick8(pick8(pick8(pick8(dr, db, c4), dg, c3), dr, c2), db, c1), dg, c0);
        const __m256 third = pick8(pick8(pick8(pick8(pick8(db, dr, c4), dr, c3), dg, c2), dg, c1), db, c0);
        // Corners as float indexes into the table of 16 x 16 x 16 entries of three floats.
        const __m256i base = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(pr, _mm256_set1_epi32(768)),
                                                               _mm256_mullo_epi32(pg, _mm256_set1_epi32(48))),
                                              _mm256_mullo_epi32(pb, _mm256_set1_epi32(3)));
        // 768 is 16 * 16 * 3 and 48 is 16 * 3, so these factors depend on LUT3D_MAX_SIZE and on
        // the three floats of an entry, not on lutsize. Cell 1, 2, 3 starts at float 768 + 96 + 9
        // = 873.
        const __m256i stepR = _mm256_mullo_epi32(_mm256_sub_epi32(nr, pr), _mm256_set1_epi32(768));
        const __m256i stepG = _mm256_mullo_epi32(_mm256_sub_epi32(ng, pg), _mm256_set1_epi32(48));
        const __m256i stepB = _mm256_mullo_epi32(_mm256_sub_epi32(nb, pb), _mm256_set1_epi32(3));
        // Chooses steps with the same masks as the offsets above. The two must agree, or a weight
        // would be applied to the wrong corner.
        const __m256i stepFirst = pick8(pick8(stepG, stepB, c23), stepR, c01);
        const __m256i stepSecond =
            pick8(pick8(pick8(pick8(pick8(stepR, stepB, c4), stepG, c3), stepR, c2), stepB, c1), stepG, c0);
        const __m256i cornerA = _mm256_add_epi32(base, stepFirst);
        const __m256i cornerB = _mm256_add_epi32(cornerA, stepSecond);
        const __m256i far = _mm256_add_epi32(base, _mm256_add_epi32(stepR, _mm256_add_epi32(stepG, stepB)));
        const __m256 w0 = _mm256_sub_ps(one, first), w1 = _mm256_sub_ps(first, second);
        const __m256 w2 = _mm256_sub_ps(second, third), w3 = third;
        __m256 corner[4][3];
        corners8(table, base, corner[0]);
        corners8(table, cornerA, corner[1]);
        corners8(table, cornerB, corner[2]);
        corners8(table, far, corner[3]);
        __m256i out = _mm256_and_si256(pixels, keep);
        for (int k = 0; k < 3; ++k) {
            __m256 acc = _mm256_add_ps(zero, _mm256_mul_ps(corner[0][k], w0));
            acc = _mm256_add_ps(acc, _mm256_mul_ps(corner[1][k], w1));
            acc = _mm256_add_ps(acc, _mm256_mul_ps(corner[2][k], w2));
            acc = _mm256_add_ps(acc, _mm256_mul_ps(corner[3][k], w3));
            // The samples lie in 0..255, so a shifted one fills just its own byte, which the keep
            // mask has cleared.
            out = _mm256_or_si256(out, _mm256_sllv_epi32(samples8(acc), shifts[k]));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), out);
    }
    return x;
}

bool lutAvx2()
{
    // Asked once; the initialisation of a local static is thread-safe, so jobs may arrive here at
    // the same time.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

// 8-bit pixels: each channel's grid cell depends on that channel's value alone, so the cells of
// the 256 values are worked out once per job, with the arithmetic of a lookup at the point.
template <rgbvec (*InCell)(const Lut3dData*, const Cell&), rgbvec (*Lookup)(const Lut3dData*, const rgbvec*)>
int cellSlice8(AVFilterContext* ctx, void* arg, int job, int jobCount)
{
    const Lut3dData* lut = ctx->priv;
    const Lut3dSlice* slice = static_cast<const Lut3dSlice*>(arg);
    const int first = static_cast<int>(static_cast<int64_t>(job) * slice->height / jobCount);
    const int last = static_cast<int>(static_cast<int64_t>(job + 1) * slice->height / jobCount);
    const int r = lut->rgba_map[0], g = lut->rgba_map[1], b = lut->rgba_map[2];
    const int step = lut->step;
    const float toGrid = static_cast<float>(lut->lutsize - 1) / static_cast<float>(255);

    // What one sample value contributes on an axis: its cell indexes, its offset, and in `in` the
    // value scaled to 0..1 for the strength blend.
    struct Axis {
        int prev, next;
        float d, in;
    };
    Axis axis[256];
    // The value is put on all three axes because cellAt treats them alike; element 0 then serves
    // for any channel. With 16 points, value 128 falls at about 7.53: prev 7, next 8, d about
    // 0.53.
    for (int v = 0; v < 256; ++v) {
        const float at = v * toGrid;
        const rgbvec point = {at, at, at};
        const Cell c = cellAt(lut, &point);
        axis[v] = {c.prev[0], c.next[0], c.d[0], v / float(255)};
    }
#if defined(__x86_64__)
    // The AVX2 routine knows only tetrahedral lookups, 4-sample pixels and full strength; any
    // other case runs through the scalar loop.
    const bool wide = InCell == tetrahedralIn && step == 4 && slice->strength == 100 && lutAvx2();
#else
    const bool wide = false;
#endif
    for (int y = first; y < last; ++y) {
        uint8_t* px = slice->data + static_cast<std::ptrdiff_t>(y) * slice->stride;
        int x = 0;
#if defined(__x86_64__)
        if (wide) {
            x = tetrahedralRowAvx2(lut, px, slice->width, r, g, b);
            px += static_cast<size_t>(x) * 4;
        }
#endif
        // Carries on where the wide routine stopped, or starts at 0 when it did not run.
        for (; x < slice->width; ++x, px += step) {
            const Axis& ar = axis[px[r]];
            const Axis& ag = axis[px[g]];
            const Axis& ab = axis[px[b]];
            const Cell c = {{ar.prev, ag.prev, ab.prev}, {ar.next, ag.next, ab.next}, {ar.d, ag.d, ab.d}};
            const rgbvec in = {ar.in, ag.in, ab.in};
            // The second lookup above strength 100 falls on a computed colour rather than one of
            // the 256 values, so it needs the general Lookup and not the prepared cells.
            const rgbvec out = applyStrength<Lookup>(lut, in, InCell(lut, c), slice->strength);
            px[r] = static_cast<uint8_t>(toSample<255>(out.r));
            px[g] = static_cast<uint8_t>(toSample<255>(out.g));
            px[b] = static_cast<uint8_t>(toSample<255>(out.b));
        }
    }
    return 0;
}

}  // namespace

rgbvec interp_nearest(const Lut3dData* lut, const rgbvec* s)
{
    const int n = lut->lutsize;
    // Rounds halves up: 7.5 gives 8. The clamp comes first, so the sum is never negative and
    // truncation rounds as intended.
    auto index = [n](float c) {
        const int i = static_cast<int>(clampCoord(c, n) + 0.5f);
        return i > n - 1 ? n - 1 : i;
    };
    return lut->lut[index(s->r)][index(s->g)][index(s->b)];
}

rgbvec interp_trilinear(const Lut3dData* lut, const rgbvec* s) { return trilinearIn(lut, cellAt(lut, s)); }

rgbvec interp_tetrahedral(const Lut3dData* lut, const rgbvec* s) { return tetrahedralIn(lut, cellAt(lut, s)); }

// These wrappers give the templates the one signature that the worker table needs. Nearest goes
// through interpSlice, since it uses no cell.
int interp_8_nearest(AVFilterContext* ctx, void* s, int job, int n) { return interpSlice<uint8_t, 255, interp_nearest>(ctx, s, job, n); }
int interp_8_trilinear(AVFilterContext* ctx, void* s, int job, int n) { return cellSlice8<trilinearIn, interp_trilinear>(ctx, s, job, n); }
int interp_8_tetrahedral(AVFilterContext* ctx, void* s, int job, int n) { return cellSlice8<tetrahedralIn, interp_tetrahedral>(ctx, s, job, n); }
// At 16 bits the lookup is worked out per pixel; the prepared axis table exists only for the 256
// values of 8-bit samples.
int interp_16_nearest(AVFilterContext* ctx, void* s, int job, int n) { return interpSlice<uint16_t, 65535, interp_nearest>(ctx, s, job, n); }
int interp_16_trilinear(AVFilterContext* ctx, void* s, int job, int n) { return interpSlice<uint16_t, 65535, interp_trilinear>(ctx, s, job, n); }
int interp_16_tetrahedral(AVFilterContext* ctx, void* s, int job, int n) { return interpSlice<uint16_t, 65535, interp_tetrahedral>(ctx, s, job, n); }

// The zero-filled record means an empty table (lutsize 0) and an empty path. The context owns both
// blocks; deleteLutContext releases them.
AVFilterContext* createLutContext()
{
    auto* ctx = new (std::nothrow) AVFilterContext{};
    if (!ctx)
        return nullptr;
    ctx->priv = static_cast<Lut3dData*>(std::calloc(1, sizeof(Lut3dData)));
    char* path = static_cast<char*>(std::calloc(LUT3D_PATH_SIZE, 1));
    if (!ctx->priv || !path) {
        // Either allocation may have failed; free accepts null, so one clean-up serves both cases.
        std::free(ctx->priv);
        std::free(path);
        delete ctx;
        return nullptr;
    }
    ctx->priv->path = path;
    return ctx;
}

void deleteLutContext(AVFilterContext* ctx)
{
    if (!ctx)
        return;
    // The path goes first, because its pointer is stored in the record that is freed next.
    if (ctx->priv)
        std::free(ctx->priv->path);
    std::free(ctx->priv);
    delete ctx;
}

// The file is opened before the type is looked at, so an unreadable path gives
// LUT3D_ERROR_INVALIDDATA even with an unknown type.
int lut3d_init(AVFilterContext* ctx, const char* type)
{
    if (!ctx || !ctx->priv || !ctx->priv->path)
        return LUT3D_ERROR_INVALIDDATA;
    Lut3dData* lut = ctx->priv;
    lut->path[LUT3D_PATH_SIZE - 1] = '\0';  // a caller that filled the whole buffer
    FILE* file = std::fopen(lut->path, "r");
    if (!file)
        return LUT3D_ERROR_INVALIDDATA;

    LineReader in{file, {}};
    in.path = lut->path;
    // The branches set result instead of returning, so that the single fclose below is always
    // reached.
    int result;
    if (!type)
        result = LUT3D_ERROR_INVAL;
    else if (sameTypeText(type, "dat"))
        result = parseDat(lut, in);
    else if (sameTypeText(type, "3dl"))
        result = LUT3D_ERROR_INVAL;  // 17 points per axis: more than the table holds
    else if (sameTypeText(type, "cube"))
        result = parseCube(lut, in);
    else if (sameTypeText(type, "m3d"))
        result = parseM3d(lut, in);
    else
        result = LUT3D_ERROR_INVAL;
    // Read only: closing it loses nothing.
    (void)std::fclose(file);

    if (result == 0 && lut->lutsize == 0)
        result = LUT3D_ERROR_INVALIDDATA;
    return result;
}

// Blue first gives 2, 1, 0, 3 and red first 0, 1, 2, 3: green and alpha keep their places.
int ff_fill_rgba_map_lmv(uint8_t* map, int blueFirst)
{
    map[0] = blueFirst ? 2 : 0;
    map[1] = 1;
    map[2] = blueFirst ? 0 : 2;
    map[3] = 3;
    return 0;
}

int apply_lut_lmv(AVFilterContext* ctx, uint8_t* pixels, int stride, int width, int height,
                  int is16bit, int blueFirst, int hasAlpha, int interpolation, int strength)
{
    // Runs the whole height as job 0 of 1 on the calling thread.
    return apply_lut_lmv_in_jobs(ctx, pixels, stride, width, height, is16bit, blueFirst, hasAlpha, interpolation,
                                 strength, [](Lut3dSliceWorker worker, AVFilterContext* c, Lut3dSlice* slice) {
                                     return worker(c, slice, 0, 1);
                                 });
}

// Writes the sample map, step and worker into the context before the run, and the jobs read them
// from there. One context must therefore not serve two applies with different settings at once. A
// return of 0 also covers the cases where nothing was done.
int apply_lut_lmv_in_jobs(AVFilterContext* ctx, uint8_t* pixels, int stride, int width, int height, int is16bit,
                          int blueFirst, int hasAlpha, int interpolation, int strength,
                          const std::function<int(Lut3dSliceWorker, AVFilterContext*, Lut3dSlice*)>& run)
{
    if (!ctx || !ctx->priv || strength <= 0 || ctx->priv->lutsize <= 0)
        return 0;
    // Rows that would overlap or run backwards are not a buffer this can walk safely.
    const long long rowBytes = static_cast<long long>(width) * (hasAlpha ? 4 : 3) * (is16bit ? 2 : 1);
    // The stride matters only from the second row on, so a single row may come with a smaller one.
    // For 100 pixels of 16-bit RGBA a row takes 100 * 4 * 2 = 800 bytes.
    if (!pixels || width <= 0 || height <= 0 || (height > 1 && stride < rowBytes) || stride < 0)
        return 0;
    Lut3dData* lut = ctx->priv;
    // At 200 the result is wholly that of the second lookup; more would run past it.
    if (strength > 200)
        strength = 200;
    ff_fill_rgba_map_lmv(lut->rgba_map, blueFirst);
    lut->step = hasAlpha ? 4 : 3;

    // The columns follow the values of Lut3dInterpolation, so the two must be kept in the same
    // order.
    static const Lut3dSliceWorker workers[2][3] = {
        {interp_8_nearest, interp_8_trilinear, interp_8_tetrahedral},
        {interp_16_nearest, interp_16_trilinear, interp_16_tetrahedral},
    };
    if (interpolation < 0 || interpolation > 2)
        return 0;  // no routine: the pixels stay as they are
    lut->interp = workers[is16bit ? 1 : 0][interpolation];

    // Lives on this stack frame, so `run` must not return before its last job has finished.
    Lut3dSlice slice{pixels, width, height, stride, is16bit ? 1 : 0, hasAlpha ? 1 : 0, strength};
    return run(lut->interp, ctx, &slice);
}

// Sends the entries of dst through src, so the result stands for dst first and src second;
// swapping them gives another look. Only grid points are folded, and colours between them are
// interpolated later. Entries are overwritten while src is being read, so the two must be
// different contexts.
int combineWithLutContext(AVFilterContext* dstCtx, AVFilterContext* srcCtx, int strength)
{
    // Nothing to fold counts as success, and this is tested before dst is looked at.
    if (!srcCtx || !srcCtx->priv || strength < 1)
        return 1;
    const Lut3dData* src = srcCtx->priv;
    if (src->lutsize <= 0 || !dstCtx || !dstCtx->priv)
        return 0;
    Lut3dData* dst = dstCtx->priv;
    const int n = src->lutsize;
    // Two filled tables must have the same number of points; there is no resampling.
    if (dst->lutsize > 0 && dst->lutsize != n)
        return 0;
    // An empty dst first becomes the identity table, in which a grid point holds its own colour:
    // with 16 points, index 5 holds 5/15, about 0.333. Folding into it then yields src at the
    // given strength.
    if (dst->lutsize == 0) {
        dst->lutsize = n;
        const float unit = 1.0f / static_cast<float>(n - 1);
        for (int r = 0; r < n; ++r)
            for (int g = 0; g < n; ++g)
                for (int b = 0; b < n; ++b)
                    dst->lut[r][g][b] = {r * unit, g * unit, b * unit};
    }
    const float top = static_cast<float>(n - 1);
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                rgbvec& e = dst->lut[r][g][b];
                // Entries are in 0..1 units and the lookup expects grid units; entries beyond 0..1
                // are clamped onto the grid by the lookup.
                const rgbvec at = {e.r * top, e.g * top, e.b * top};
                const rgbvec once = interp_tetrahedral(src, &at);
                e = applyStrength<interp_tetrahedral>(src, e, once, strength);
            }
    return 1;
}
