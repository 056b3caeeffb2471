/*
 * Keeps a mask as one row-major byte buffer of m_xSize * m_ySize pixels and edits it in place.
 * Neighbourhood reads go through at(), which clamps to the edge, while drawing goes through
 * setValueConditional, which drops positions outside. Filters that need the old neighbours build
 * their result in a second mask and copy it back. removeHoles builds on seed and getExtent, using
 * scratch masks of the same size, so the offsets play no part in the pixel work.
 */
#include "Pipe/CMask08.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// Heckbert's scan-line seed fill keeps its segments on the stack, at most this many.
constexpr int kSeedStack = 100;

struct Segment
{
    // A filled run xl..xr on row y; the row to search next is y + dy, with dy either 1 or -1.
    int y, xl, xr, dy;
};
} // namespace

CMask08::CMask08(int xSize, int ySize, unsigned char value, int xOffset, int yOffset)
    : m_xOffset(xOffset), m_yOffset(yOffset), m_xSize(xSize), m_ySize(ySize)
{
    // Multiplied in 64 bits because the product of two int sizes can exceed int. A size of zero is
    // allowed and gives an empty mask.
    const long long n = (long long)xSize * ySize;
    if (xSize < 0 || ySize < 0)
        throw std::bad_alloc();
    m_pixels = new unsigned char[size_t(n)];
    std::memset(m_pixels, value, size_t(n));
}

CMask08::CMask08(const CMask08& other) { copy(other); }

CMask08& CMask08::operator=(const CMask08& other)
{
    // Without this test a self-assignment would free the pixels it is about to copy.
    if (this == &other)
        return *this;
    delete[] m_pixels;
    m_pixels = nullptr;
    copy(other);
    return *this;
}

CMask08::~CMask08() { delete[] m_pixels; }

// Replaces m_pixels without freeing the old buffer: the copy constructor has none yet, and
// operator= releases its own first.
void CMask08::copy(const CMask08& other)
{
    const size_t n = size_t(other.m_xSize) * size_t(other.m_ySize);
    unsigned char* fresh = new unsigned char[n];
    if (n)
        std::memcpy(fresh, other.m_pixels, n);
    m_pixels = fresh;
    m_xOffset = other.m_xOffset;
    m_yOffset = other.m_yOffset;
    m_xSize = other.m_xSize;
    m_ySize = other.m_ySize;
}

// Clamps each coordinate on its own: in a 4 x 3 mask (-2, 5) reaches (0, 2). An empty mask has no
// edge pixel, so m_none stands in and callers always get a pointer they can dereference.
unsigned char* CMask08::at(int x, int y) const
{
    if (m_xSize <= 0 || m_ySize <= 0)
        return &m_none;
    x = std::min(std::max(x, 0), m_xSize - 1);
    y = std::min(std::max(y, 0), m_ySize - 1);
    return m_pixels + size_t(y) * size_t(m_xSize) + size_t(x);
}

bool CMask08::setValueConditional(int x, int y, unsigned char v)
{
    if (!inside(x, y))
        return false;
    m_pixels[size_t(y) * size_t(m_xSize) + size_t(x)] = v;
    return true;
}

// Both ends are included and parts outside the mask are clipped; y1 < y0 writes nothing.
void CMask08::FillMaskColumn(int x, int y0, int y1, unsigned char v)
{
    for (int y = y0; y <= y1; ++y)
        setValueConditional(x, y, v);
}

void CMask08::FillMaskRow(int y, int x0, int x1, unsigned char v)
{
    for (int x = x0; x <= x1; ++x)
        setValueConditional(x, y, v);
}

void CMask08::blur(int weight)
{
    const int w = weight <= 0 ? 1 : weight;
    const int d = w + 2;
    const int W = m_xSize, H = m_ySize;
    if (W <= 0 || H <= 0)
        return;
    // One line of n values `step` apart; each new value is written one step behind the read, so
    // every sum uses the values from before the pass.
    auto line = [w, d](unsigned char* p, int n, long step, int innerRound) {
        // Holds the left neighbour's old value, since its place in the buffer is overwritten as
        // the loop moves on.
        int before = p[0];
        const int first = ((w + 1) * p[0] + p[std::min(1, n - 1) * step] + 1) / d;
        if (n == 1) {
            p[0] = (unsigned char)first;
            return;
        }
        int pending = first;
        for (int i = 1; i < n - 1; ++i) {
            const int cur = p[i * step];
            const int v = (before + w * cur + p[(i + 1) * step] + innerRound) / d;
            p[(i - 1) * step] = (unsigned char)pending;
            pending = v;
            before = cur;
        }
        // Must be computed before the two writes below, as it still needs the old value at n - 2.
        const int last = ((w + 1) * p[(n - 1) * step] + p[std::max(n - 2, 0) * step] + 1) / d;
        p[(n - 2) * step] = (unsigned char)pending;
        p[(n - 1) * step] = (unsigned char)last;
    };
    // The two passes round differently: rows add 2 before the division, columns add 1. The column
    // pass works on the result of the row pass.
    for (int y = 0; y < H; ++y)
        line(m_pixels + size_t(y) * W, W, 1, 2);
    for (int x = 0; x < W; ++x)
        line(m_pixels + x, H, W, 1);
}

void CMask08::dilate()
{
    const int W = m_xSize, H = m_ySize;
    if (W <= 0 || H <= 0)
        return;
    // Results go to a second mask; written in place, a raised pixel would feed its right and lower
    // neighbours and spread across the mask in one call.
    CMask08 out(W, H, 0, m_xOffset, m_yOffset);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            unsigned char m = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    m = std::max(m, getValue(x + i, y + j));
            out.m_pixels[size_t(y) * W + x] = m;
        }
    std::memcpy(m_pixels, out.m_pixels, size_t(W) * H);
}

// Each pixel becomes the minimum of its 3 x 3 neighbourhood. Reads beyond the border repeat the
// edge pixel, so the border itself does not erode: a mask filled with 255 stays 255.
void CMask08::erode()
{
    const int W = m_xSize, H = m_ySize;
    if (W <= 0 || H <= 0)
        return;
    CMask08 out(W, H, 0, m_xOffset, m_yOffset);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            unsigned char m = 255;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    m = std::min(m, getValue(x + i, y + j));
            out.m_pixels[size_t(y) * W + x] = m;
        }
    std::memcpy(m_pixels, out.m_pixels, size_t(W) * H);
}

// Works on a recoded mask: 1 for pixels equal to the start value, 0 for others, 2 once filled.
// This keeps fillValue and otherValue from being mistaken for unvisited pixels. The row 7 7 3 7
// seeded at x = 0 with 255 and 0 becomes 1 1 0 1, then 2 2 0 1, then 255 255 0 0, and 2 is
// returned.
int CMask08::seed(int x, int y, unsigned char fillValue, unsigned char otherValue)
{
    const int W = m_xSize, H = m_ySize;
    const size_t n = size_t(W) * size_t(H);
    // With equal values the region makes no difference, so the whole mask is set and its pixel
    // count returned, wherever the point lies.
    if (fillValue == otherValue) {
        std::memset(m_pixels, fillValue, n);
        return int(n);
    }
    if (n == 0)
        return 0;
    // Read before the recoding below destroys it. For a point outside, this is the clamped edge
    // value, but the inside() test then skips the fill.
    const unsigned char s = getValue(x, y);
    for (size_t i = 0; i < n; ++i)
        m_pixels[i] = m_pixels[i] == s ? 1 : 0;

    if (inside(x, y)) {
        auto px = [this, W](int xx, int yy) -> unsigned char& { return m_pixels[size_t(yy) * W + xx]; };
        Segment stack[kSeedStack];
        int sp = 0;
        auto push = [&](int py, int xl, int xr, int dy) {
            if (sp < kSeedStack && py + dy >= 0 && py + dy < H)
                stack[sp++] = Segment{py, xl, xr, dy};
        };
        // Two entries start the fill: the second, popped first, covers row y itself, the first
        // goes on to row y + 1. On the last row push refuses the first one.
        push(y, x, x, 1);
        push(y + 1, x, x, -1);
        while (sp > 0) {
            const Segment seg = stack[--sp];
            const int dy = seg.dy;
            const int yy = seg.y + dy;
            const int x1 = seg.xl, x2 = seg.xr;
            int xx;
            // Extends the run to the left of the parent's start, as far as the region reaches.
            for (xx = x1; xx >= 0 && px(xx, yy) == 1; --xx)
                px(xx, yy) = 2;
            int l;
            bool skip = xx >= x1;
            if (!skip) {
                // A run reaching left of the parent may touch unfilled pixels on the parent's row,
                // so that overhang is searched in the opposite direction.
                l = xx + 1;
                if (l < x1)
                    push(yy, l, x1 - 1, -dy);
                xx = x1 + 1;
            } else {
                l = 0; // set below before use
            }
            do {
                if (!skip) {
                    for (; xx < W && px(xx, yy) == 1; ++xx)
                        px(xx, yy) = 2;
                    push(yy, l, xx - 1, dy);
                    // The same for an overhang on the right: with x2 = 5 and a run ending at 8,
                    // pixels 6 to 8 are searched backwards.
                    if (xx > x2 + 1)
                        push(yy, x2 + 1, xx - 1, -dy);
                }
                skip = false;
                // Steps over pixels that are not fillable to the next run still below the parent;
                // one parent can have several.
                for (++xx; xx <= x2 && px(xx, yy) != 1; ++xx) {
                }
                l = xx;
            } while (xx <= x2);
        }
    }

    int count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (m_pixels[i] == 2) {
            m_pixels[i] = fillValue;
            ++count;
        } else {
            m_pixels[i] = otherValue;
        }
    }
    return count;
}

// When no pixel is set, the minimums stay at the mask's size, the maximums at -1, and the sum is
// 0.
int CMask08::getExtent(int& xMin, int& yMin, int& xMax, int& yMax) const
{
    xMin = m_xSize;
    yMin = m_ySize;
    xMax = -1;
    yMax = -1;
    int sum = 0;
    for (int y = 0; y < m_ySize; ++y)
        for (int x = 0; x < m_xSize; ++x) {
            const unsigned char v = m_pixels[size_t(y) * m_xSize + x];
            if (!v)
                continue;
            xMin = std::min(xMin, x);
            yMin = std::min(yMin, y);
            xMax = std::max(xMax, x);
            yMax = std::max(yMax, y);
            sum += v;
        }
    return sum;
}

// A region of other pixels counts as a hole when adding it to the value's pixels leaves their
// bounding box unchanged. For a ring over 1..3 in a 5 x 5 mask the centre passes and is filled,
// while the surroundings stretch the box to 0..4 and stay. A mask without the value is left as it
// is.
void CMask08::removeHoles(unsigned char value)
{
    const int W = m_xSize, H = m_ySize;
    const size_t n = size_t(W) * size_t(H);
    if (n == 0)
        return;
    // Classes: 1 the value's pixels and the holes found, 2 background, 0 not yet visited.
    CMask08 cls(W, H, 0, m_xOffset, m_yOffset);
    for (size_t i = 0; i < n; ++i)
        cls.m_pixels[i] = m_pixels[i] == value ? 1 : 0;
    int e0[4];
    cls.getExtent(e0[0], e0[1], e0[2], e0[3]);
    CMask08 component(W, H, 0, m_xOffset, m_yOffset);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (cls.m_pixels[size_t(y) * W + x] != 0)
                continue;
            // Refreshed for each region because seed overwrites its mask. Classes 1 and 2 differ
            // from the start value 0 and so bound the fill.
            std::memcpy(component.m_pixels, cls.m_pixels, n);
            component.seed(x, y, 255, 0);
            int e1[4] = {W, H, -1, -1};
            for (int v = 0; v < H; ++v)
                for (int u = 0; u < W; ++u) {
                    const size_t i = size_t(v) * W + u;
                    if (cls.m_pixels[i] != 1 && component.m_pixels[i] != 255)
                        continue;
                    e1[0] = std::min(e1[0], u);
                    e1[1] = std::min(e1[1], v);
                    e1[2] = std::max(e1[2], u);
                    e1[3] = std::max(e1[3], v);
                }
            // e0 stays valid through the whole scan, since only regions that leave the box
            // unchanged join class 1.
            const unsigned char mark = std::equal(e0, e0 + 4, e1) ? 1 : 2;
            for (size_t i = 0; i < n; ++i)
                if (component.m_pixels[i] == 255)
                    cls.m_pixels[i] = mark;
        }
    for (size_t i = 0; i < n; ++i)
        if (cls.m_pixels[i] == 1)
            m_pixels[i] = value;
}

// Walks one eighth of the circle from (0, r) and mirrors each step. Radius 3 visits (0, 3), (1, 3)
// and (2, 2); radius 0 sets just the centre.
void CMask08::Circle(int cx, int cy, int r, unsigned char v, bool filled)
{
    int x = 0, y = r;
    // Integer error terms: t equals 4 * (y - x) - 10 at every step, which is why it drops by 4
    // when x moves and by 8 when y moves too.
    int e = 2 * r - 3, t = 4 * r - 10;
    for (;;) {
        if (filled) {
            // Columns and rows are both needed, as x alone covers just the middle part of the
            // disc's width.
            FillMaskColumn(cx + x, cy - y, cy + y, v);
            FillMaskColumn(cx - x, cy - y, cy + y, v);
            FillMaskRow(cy + x, cx - y, cx + y, v);
            FillMaskRow(cy - x, cx - y, cx + y, v);
        } else {
            setValueConditional(cx + x, cy + y, v);
            setValueConditional(cx - x, cy + y, v);
            setValueConditional(cx + x, cy - y, v);
            setValueConditional(cx - x, cy - y, v);
            setValueConditional(cx + y, cy + x, v);
            setValueConditional(cx - y, cy + x, v);
            setValueConditional(cx + y, cy - x, v);
            setValueConditional(cx - y, cy - x, v);
        }
        const int before = x;
        if (e < 0) {
            e += t;
            t -= 8;
            y -= 1;
        } else {
            e -= 4 * x + 6;
            t -= 4;
        }
        x += 1;
        if (!(before < y))
            break;
    }
}

// Moves each row up by one; the last row keeps its content and so appears twice. The ranges
// overlap, which requires memmove.
void CMask08::ScrollUp()
{
    if (m_ySize < 2)
        return;
    std::memmove(m_pixels, m_pixels + m_xSize, size_t(m_xSize) * size_t(m_ySize - 1));
}

// The counterpart of ScrollUp: the first row is the one left doubled.
void CMask08::ScrollDown()
{
    if (m_ySize < 2)
        return;
    std::memmove(m_pixels + m_xSize, m_pixels, size_t(m_xSize) * size_t(m_ySize - 1));
}
