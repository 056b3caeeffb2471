// Builds the per-channel decoding table; see WhiteBalanceLookupTable.h.

#include "CameraReader.Utils/WhiteBalanceLookupTable.h"

#include "Globals/Globals.h"
#include "Utilities/ISpline.h"

#include <QDebug>
#include <cmath>
#include <cstring>
#include <new>

// Turns a bit depth, black levels, a white level and four gains into one array that maps raw
// samples to finished output values. init does all the building and leaves its results in this
// struct; the accessors only report them, so before the first init they give zeros and a null
// table. applySpline rewrites the finished entries in place, so it has to come after init, and a
// later rebuild discards its effect.
struct WhiteBalanceLookupTable::Private
{
    unsigned short* table = nullptr;
    int redOffset = 0;
    int rGreenOffset = 0;
    int bGreenOffset = 0;
    int blueOffset = 0;
    unsigned int blacks[4] = {0, 0, 0, 0};
    int white = 0;
    int bits = 0;
    int maxValue = 0;
    int maxPad = 0;
    float gains[4] = {0, 0, 0, 0};
};

WhiteBalanceLookupTable::WhiteBalanceLookupTable() : d(new Private) {}

WhiteBalanceLookupTable::~WhiteBalanceLookupTable()
{
    delete[] d->table;
    delete d;
}

WhiteBalanceLookupTable::Switches WhiteBalanceLookupTable::currentSwitches()
{
    Switches s;
    if (globals) {
        s.blackSub = globals->blackSub;
        s.inputScale = globals->inputScale;
        s.applyGains = globals->applyGains;
    }
    return s;
}

bool WhiteBalanceLookupTable::init(int bits, int black, int white, const float* gains)
{
    unsigned int blacks[4] = {unsigned(black), unsigned(black), unsigned(black), unsigned(black)};
    return init(bits, blacks, white, gains);
}

bool WhiteBalanceLookupTable::init(int bits, unsigned int* blacks, int white, const float* gains)
{
    // Sample depths beyond 16 bits have no decoder; a larger table would only waste memory.
    if (bits < 1 || bits > 16 || !blacks || !gains)
        return false;
    d->bits = bits;
    for (int c = 0; c < 4; ++c) {
        d->blacks[c] = blacks[c];
        d->gains[c] = gains[c];
    }
    d->white = white;
    // A part has two entries per possible sample value, so an index may run past maxValue: 12 bits
    // give n = 4096 and parts of 8192 entries.
    const int n = 1 << bits;
    d->maxValue = n - 1;
    d->maxPad = 2 * n;

    // Levels given on a 12-bit scale for deeper data.
    if (bits > 12 && unsigned(white) <= 4095u) {
        // With 14 bits, a black of 256 and a white of 4095 become 1024 and 16380.
        for (unsigned& b : d->blacks)
            b <<= (bits - 12);
        d->white = int(unsigned(d->white) << (bits - 12));
    }
    float scale[4];
    for (int c = 0; c < 4; ++c)
        scale[c] = float(d->maxValue) / float(uint32_t(unsigned(d->white) - d->blacks[c]));

    const Switches sw = currentSwitches();
    // The scale was computed with the black levels in it, so this removes the offset and leaves
    // the slope as it was.
    if (!sw.blackSub)
        std::memset(d->blacks, 0, sizeof d->blacks);
    if (!sw.inputScale) {
        d->white = d->maxValue;
        for (float& s : scale)
            s = 1.0f;
    }

    delete[] d->table;
    // Cleared before the new, so that an exception passed on leaves no freed pointer for the
    // destructor to delete again.
    d->table = nullptr;
    try {
        d->table = new unsigned short[size_t(4) * size_t(d->maxPad)];
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        qDebug() << "Exception: new failure in WhiteBalanceLookupTable::init.";
        d->table = nullptr;
        return false;
    }
    d->redOffset = 0;
    d->rGreenOffset = d->maxPad;
    d->bGreenOffset = 2 * d->maxPad;
    d->blueOffset = 3 * d->maxPad;

    for (int c = 0; c < 4; ++c) {
        const float g = sw.applyGains ? d->gains[c] : 1.0f;
        const float f = scale[c] * g;
        // The clip moves with the gain: at 12 bits a gain of 2 stops at 8190, which is 32760 on
        // output.
        const float limit = float(d->maxValue) * g;
        const int L = int(limit);
        unsigned short* part = d->table + size_t(c) * size_t(d->maxPad);
        for (int j = 0; j < d->maxPad; ++j) {
            int64_t diff = int64_t(j) - int64_t(d->blacks[c]);
            if (diff < 0)
                diff = 0;
            // At 12 bits with black 255, white 4095 and gain 1, sample 2175 gives 1920 x
            // 1.06640625 = 2047.5, cut to 2047 and stored as 8188.
            const float prod = float(diff) * f;
            // Products beyond the integer range clip at the limit anyway.
            int64_t v = (prod >= 2147483647.0f || std::isnan(prod)) ? int64_t(L) : int64_t(prod);
            if (float(v) > limit)
                v = L;
            if (bits <= 14)
                v <<= (14 - bits);
            else
                v >>= (bits - 14);
            // The shift can leave the 16-bit range: for 12-bit data a gain of 5 clips at 20475,
            // and four times that is 81900.
            if (v > 65535)
                v = 65535;
            if (v < 0)
                v = 0;
            part[j] = (unsigned short)v;
        }
    }
    return true;
}

// The pointer goes stale when init rebuilds the table or the object is destroyed.
const unsigned short* WhiteBalanceLookupTable::lut() const { return d->table; }
int WhiteBalanceLookupTable::redOffset() const { return d->redOffset; }
int WhiteBalanceLookupTable::rGreenOffset() const { return d->rGreenOffset; }
int WhiteBalanceLookupTable::bGreenOffset() const { return d->bGreenOffset; }
int WhiteBalanceLookupTable::blueOffset() const { return d->blueOffset; }
int WhiteBalanceLookupTable::bits() const { return d->bits; }
int WhiteBalanceLookupTable::maxValue() const { return d->maxValue; }
int WhiteBalanceLookupTable::maxPad() const { return d->maxPad; }

void WhiteBalanceLookupTable::applySpline(const ISpline& spline)
{
    if (!d->table || d->maxPad <= 0)
        return;
    const size_t n = size_t(4) * size_t(d->maxPad);
    for (size_t i = 0; i < n; ++i) {
        // Entry 16383 is 1.0 to the curve, and gains above 1 can feed it more than that. Adding
        // 0.5 before floor rounds to the nearest integer.
        double v = std::floor(spline.apply(d->table[i] / 16383.0) * 16383.0 + 0.5);
        // Curves that overshoot are clamped rather than wrapped into the low bits.
        if (!(v >= 0))
            v = 0;
        if (v > 65535)
            v = 65535;
        d->table[i] = (unsigned short)v;
    }
}
