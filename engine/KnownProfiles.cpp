// Camera knowledge for the noise code: model classes, built-in phone profiles, and the
// rescaling of a profile measured at one image size to a smaller rendition.
#include "KnownProfiles.h"

#include <cstring>
#include <strings.h>

#include "KnownProfiles.inc"

// Turns plain identifiers into the numbers noise code needs, then adapts measured noise to a
// reduced image. A format code becomes a layout word, and the layout word becomes byte offsets
// within a pixel. An ISO value and a phone flag become an index, which then selects three
// consecutive records to fill a profile. A profile can finally be moved down its four pyramid
// levels to suit a smaller scale. The functions keep no state between calls, so the only order is
// that each result feeds the next.
NoisePixelLayout noisePixelLayout(unsigned long layout) {
    NoisePixelLayout p{};
    p.sixteenBit = (layout & kLayout16Bit) != 0;
    p.sampleBytes = p.sixteenBit ? 2 : 1;
    const int samples = (layout & kLayoutFourSamples) ? 4 : 3;
    p.pixelBytes = samples * p.sampleBytes;
    // Alpha-first counts only when there are four samples; with three, the flag is ignored and
    // colour starts at sample 0.
    const int first = (samples == 4 && (layout & kLayoutAlphaFirst)) ? 1 : 0;
    const int byteInSample = (p.sixteenBit && (layout & kLayoutUpperByte)) ? 1 : 0;
    const bool redFirst = (layout & kLayoutRedFirst) != 0;
    // With four 16-bit samples, alpha first and blue before red, the offsets are blue 2, green 4
    // and red 6 in an 8-byte pixel. The upper-byte flag adds 1 to each.
    p.red = (first + (redFirst ? 0 : 2)) * p.sampleBytes + byteInSample;
    p.green = (first + 1) * p.sampleBytes + byteInSample;
    p.blue = (first + (redFirst ? 2 : 0)) * p.sampleBytes + byteInSample;
    return p;
}

unsigned long datatypeFromLMVFormat(int format, int* bytesPerPixel, bool* sixteenBit,
                                    bool* hasAlpha) {
    static const unsigned long kWords[8] = {0, 1, 3, 24, 26, 2, 25, 27};
    // A format outside 0 to 7 gets the same word as format 1 instead of an error. Each output
    // pointer may be null.
    const unsigned long word = (format >= 0 && format < 8) ? kWords[format] : 1;
    const NoisePixelLayout p = noisePixelLayout(word);
    if (bytesPerPixel) *bytesPerPixel = p.pixelBytes;
    if (sixteenBit) *sixteenBit = p.sixteenBit;
    if (hasAlpha) *hasAlpha = (word & kLayoutFourSamples) != 0;
    return word;
}

namespace {

const char* const kClass1[] = {
    "Canon EOS-1D", "Canon EOS-1D Mark II", "Canon EOS-1D Mark III", "Canon EOS-1D Mark II N",
    "Canon EOS-1DS", "Canon EOS-1Ds Mark II", "Canon EOS-1Ds Mark III", "Canon EOS 5D",
    "Canon EOS 5D Mark II", "Contax N Digital", "DCS Pro SLR/c", "DCS Pro SLR/n",
};

const char* const kClass2[] = {
    "Canon EOS 10D", "Canon EOS 20D", "Canon EOS 20Da", "Canon EOS 30D", "Canon EOS 40D",
    "Canon EOS 50D", "Canon EOS 300D Digital", "Canon EOS 350D Digital",
    "Canon EOS 400D DIGITAL", "Canon EOS 450D", "Canon EOS 500D", "DCS 14n", "Nikon D1",
    "Nikon D1H", "Nikon D2H", "Nikon D2Hs", "Nikon D2X", "Nikon D2Xs", "Nikon D1X", "Nikon D3",
    "Nikon D3X", "Nikon D700",
};

const char* const kClass3[] = {
    "Canon EOS D60", "Canon EOS DIGITAL REBEL", "FinePix S3Pro", "FinePix S5Pro",
    "FinePixS2Pro", "FinePix S5700", "FinePix S6500fd", "FinePix S9000", "FinePix S9100",
    "FinePix S9500", "FinePix S9600", "FinePix IS-1", "Dynax 5D", "Dynax 7D", "Maxxum 5D",
    "Maxxum 7D", "Nikon D40", "Nikon D40X", "Nikon D50", "Nikon D60", "Nikon D70",
    "Nikon D70s", "Nikon D80", "Nikon D90", "Nikon D100", "Nikon D200", "Nikon D300",
    "Nikon D3000", "Nikon D5000", "E-1", "E-3", "E-10", "E-20", "E-30", "E-300", "E-330",
    "E-500", "E-510", "E-520", "E-400", "E-410", "E-420", "E-450", "E-620", "DMC-L1",
    "DMC-L10", "DMC-FZ50", "Pentax *ist DS", "Pentax *ist DS2", "Pentax *ist DL2",
    "PENTAX K100D", "PENTAX K200D", "PENTAX K10D", "PENTAX K110D", "Samsung GX-1S",
    "Samsung GX-1L", "Samsung GX-10", "Samsung GX-20", "DSC-R1", "DSLR-A100", "DSLR-A200",
    "DSLR-A230", "DSLR-A300", "DSLR-A330", "DSLR-A350", "DSLR-A380", "DSLR-A700", "DSLR-A900",
    "SIGMA SD9", "SIGMA SD10", "SIGMA SD14", "SIGMA SD15",
};

// A missing comma would silently join two neighbouring names into one string; the counts turn that
// into a build error. Update them whenever a list changes.
static_assert(sizeof(kClass1) / sizeof(kClass1[0]) == 12, "camera class 1");
static_assert(sizeof(kClass2) / sizeof(kClass2[0]) == 22, "camera class 2");
static_assert(sizeof(kClass3) / sizeof(kClass3[0]) == 72, "camera class 3");

template <size_t N>
bool listHolds(const char* const (&list)[N], const char* model) {
    // The whole name must match, ignoring case, so "Canon EOS 5D" does not match "Canon EOS 5D
    // Mark II".
    for (const char* name : list)
        if (strcasecmp(name, model) == 0) return true;
    return false;
}

}  // namespace

// Returns 0 both for a null model and for one in no list.
int CameraTypeFromModelString(const char* model) {
    if (!model) return 0;
    if (listHolds(kClass1, model)) return 1;
    if (listHolds(kClass2, model)) return 2;
    if (listHolds(kClass3, model)) return 3;
    return 0;
}

// A negative phone gives -1 and zero gives 0, whatever the ISO. Otherwise each upper bound is
// exclusive: ISO 199 gives 2, ISO 200 gives 3, and 800 or more gives 6.
int GetProfileIndex(int iso, int phone) {
    if (phone < 0) return -1;
    if (phone == 0) return 0;
    if (iso < 100) return 1;
    if (iso < 200) return 2;
    if (iso < 300) return 3;
    if (iso < 500) return 4;
    if (iso < 800) return 5;
    return 6;
}

double GetProfileParams(int index, LMVNProfile* out) {
    // An index of -1 also falls back to set 0, so a caller that treats it as "no profile" must
    // test it before this call.
    if (index < 1 || index > 6) index = 0;
    if (out) {
        for (int plane = 0; plane < kNoisePlanes; ++plane) {
            // Each set takes three rows, one a plane: index 6 reads rows 18 to 20. In a row the
            // level factors start after 36 sigma values, so that offset must follow any change in
            // levels or bins.
            const double* rec = kBuiltinNoiseRecords[3 * index + plane];
            std::memcpy(out->sigma[plane], rec, sizeof(out->sigma[plane]));
            std::memcpy(out->levelFactor[plane], rec + 36, sizeof(out->levelFactor[plane]));
        }
    }
    // The same value is returned for every index, even when out is null.
    return 60.0;
}

namespace {

// One pyramid level of one profile across the three planes.
struct NoiseLevel {
    double sigma[kNoisePlanes][kNoiseBins];
    double factor[kNoisePlanes];
};

// Stands for a level with no measured noise: sigma 0 and a neutral factor of 1. Blending from it
// fades sigma in from zero while the factor moves away from 1.
NoiseLevel emptyLevel() {
    NoiseLevel e{};
    for (double& f : e.factor) f = 1.0;
    return e;
}

NoiseLevel levelOf(const LMVNProfile& p, int level) {
    NoiseLevel l;
    for (int plane = 0; plane < kNoisePlanes; ++plane) {
        for (int b = 0; b < kNoiseBins; ++b) l.sigma[plane][b] = p.sigma[plane][level][b];
        l.factor[plane] = p.levelFactor[plane][level];
    }
    return l;
}

void putLevel(LMVNProfile& p, int level, const NoiseLevel& l) {
    for (int plane = 0; plane < kNoisePlanes; ++plane) {
        for (int b = 0; b < kNoiseBins; ++b) p.sigma[plane][level][b] = l.sigma[plane][b];
        p.levelFactor[plane][level] = l.factor[plane];
    }
}

// Weight 0 gives a and 1 gives b. The weight is not clamped here, so callers must keep it in that
// range.
NoiseLevel blend(const NoiseLevel& a, const NoiseLevel& b, double w) {
    NoiseLevel r;
    for (int plane = 0; plane < kNoisePlanes; ++plane) {
        for (int i = 0; i < kNoiseBins; ++i)
            r.sigma[plane][i] = a.sigma[plane][i] + (b.sigma[plane][i] - a.sigma[plane][i]) * w;
        r.factor[plane] = a.factor[plane] + (b.factor[plane] - a.factor[plane]) * w;
    }
    return r;
}

}  // namespace

// Halving the image moves each level's noise one level down, and scales between are blended. The
// input must hold a complete profile. A null pointer returns 4 and writes nothing.
int ScaledownNoiseProfile(LMVNProfile* out, double* in, double scale) {
    if (!in || !out) return 4;
    // A scale outside 0 to 1 reports 3 but still writes a profile for the clamped scale, so 1.5
    // yields a plain copy.
    const int status = (scale < 0.0 || scale > 1.0) ? 3 : 0;
    double x = scale;
    if (x < 0.125) x = 0.125;
    if (x > 1.0) x = 1.0;

    // Copy first: out may be the same block as in.
    LMVNProfile src;
    std::memcpy(&src, in, sizeof(src));
    NoiseLevel L[4];
    for (int i = 0; i < 4; ++i) L[i] = levelOf(src, i);
    const NoiseLevel E = emptyLevel();

    // Levels that the chosen branch does not set stay empty.
    NoiseLevel o[4] = {E, E, E, E};
    // Bounds are the single-precision results of 0.8, 0.6, 0.4, 0.3, 0.2 and 0.15.
    if (x > 0.7999999970) {
        for (int i = 0; i < 4; ++i) o[i] = L[i];
    } else if (x > 0.6000000015) {
        // Maps 0.5 to 0 and 1 to 1, between a one-level shift and no shift. At 0.7 the weight is
        // 0.4, so level 1 is 0.6 of old level 0 plus 0.4 of old level 1.
        const double w = (x - 0.5) / 0.5;
        o[0] = blend(E, L[0], w);
        for (int i = 1; i < 4; ++i) o[i] = blend(L[i - 1], L[i], w);
    } else if (x > 0.3999999985) {
        // Exactly 0.6 and exactly 0.4 both land here. Old level 3 has no place left and is
        // dropped.
        for (int i = 0; i < 3; ++i) o[i + 1] = L[i];
    } else if (x > 0.3000000007) {
        const double w = (x - 0.25) / 0.25;
        o[1] = blend(E, L[0], w);
        for (int i = 2; i < 4; ++i) o[i] = blend(L[i - 2], L[i - 1], w);
    } else if (x > 0.1999999993) {
        o[2] = L[0];
        o[3] = L[1];
    } else if (x > 0.1500000004) {
        const double w = (x - 0.125) / 0.125;
        // At 0.175 the weight is 0.4: level 2 gets 0.4 of the old level 0 sigma.
        o[2] = blend(E, L[0], w);
        o[3] = blend(L[0], L[1], w);
    } else {
        o[3] = L[0];
    }
    for (int i = 0; i < 4; ++i) putLevel(*out, i, o[i]);
    return status;
}
