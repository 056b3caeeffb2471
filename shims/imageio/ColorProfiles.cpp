// ICC colour conversion through lcms2.
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>

#include "Codecs.h"
#include "lmv/ProfileDamage.h"
#include "ColorProfiles.h"

namespace lmv::imageio {

namespace {

struct Profile {
    cmsHPROFILE h = nullptr;
    explicit Profile(const std::vector<uint8_t>& icc)
    {
        h = icc.empty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    }
    ~Profile()
    {
        if (h)
            cmsCloseProfile(h);
    }
    bool rgb() const { return h && cmsGetColorSpace(h) == cmsSigRgbData; }
};

void silence(cmsContext, cmsUInt32Number, const char*) {}

}  // namespace

bool isUsableRgbProfile(const std::vector<uint8_t>& icc)
{
    cmsSetLogErrorHandler(silence);
    if (icc.empty())
        return false;
    Profile p(icc);
    return p.rgb() && cmsIsIntentSupported(p.h, INTENT_RELATIVE_COLORIMETRIC, LCMS_USED_AS_OUTPUT);
}

namespace detail {

std::string profileDamage(const std::vector<uint8_t>& icc) { return lmv::profileDamage(icc.data(), icc.size()); }

}  // namespace detail

std::vector<uint8_t> builtinSrgbProfile()
{
    // Made once, with a fixed creation date in place of the moment it was made, so that two saves
    // of one picture give the same bytes.
    static const std::vector<uint8_t> bytes = [] {
        Profile p({});
        cmsUInt32Number size = 0;
        if (!p.h || !cmsSaveProfileToMem(p.h, nullptr, &size) || size < 128)
            return std::vector<uint8_t>();
        std::vector<uint8_t> made(size);
        if (!cmsSaveProfileToMem(p.h, made.data(), &size))
            return std::vector<uint8_t>();
        // The header's date: six big-endian 16-bit numbers at byte 24, 2000-01-01 00:00:00.
        static const uint8_t kDate[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
        std::copy(std::begin(kDate), std::end(kDate), made.begin() + 24);
        // A profile ID (bytes 84 to 99) would cover the date; none is written, but clear it anyway.
        std::fill(made.begin() + 84, made.begin() + 100, uint8_t(0));
        return made;
    }();
    return bytes;
}

namespace detail {
std::vector<uint8_t> resavedProfile(const std::vector<uint8_t>& icc)
{
    cmsSetLogErrorHandler(silence);
    if (icc.empty())
        return {};
    Profile p(icc);
    cmsUInt32Number size = 0;
    if (!p.h || !cmsSaveProfileToMem(p.h, nullptr, &size) || size < 128)
        return {};
    std::vector<uint8_t> made(size);
    if (!cmsSaveProfileToMem(p.h, made.data(), &size))
        return {};
    made.resize(size);
    return made;
}
}  // namespace detail

namespace {

// Within these an ICC profile's numbers are sRGB's: the colorants of the sRGB profiles in the
// field differ from lcms's own by up to 0.0003 (s15.16 rounding and the adaptation's), their
// curves by 0.00002; the nearest other spaces (PAL's colorants, Rec. 709's curve) by 0.019 and 0.047.
constexpr double kColorantTolerance = 0.001;
constexpr double kCurveTolerance = 0.001;
constexpr double kWhiteTolerance = 0.001;

bool nearXYZ(const cmsCIEXYZ* a, const cmsCIEXYZ& b, double tolerance)
{
    return a && std::fabs(a->X - b.X) <= tolerance && std::fabs(a->Y - b.Y) <= tolerance &&
           std::fabs(a->Z - b.Z) <= tolerance;
}

bool describesSrgb(cmsHPROFILE h)
{
    if (!h || cmsGetColorSpace(h) != cmsSigRgbData || cmsGetPCS(h) != cmsSigXYZData || !cmsIsMatrixShaper(h))
        return false;
    // A table for the conversion would be used before the matrix and curves.
    static const cmsTagSignature kTables[] = {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigBToA0Tag,
                                              cmsSigBToA1Tag, cmsSigBToA2Tag, cmsSigDToB0Tag, cmsSigDToB1Tag,
                                              cmsSigDToB2Tag, cmsSigBToD0Tag, cmsSigBToD1Tag, cmsSigBToD2Tag};
    for (cmsTagSignature t : kTables)
        if (cmsIsTag(h, t))
            return false;
    static const struct Reference {
        cmsCIEXYZ colorant[3];
        std::vector<float> curve;  // the sRGB curve at 4097 points
    } ref = [] {
        Reference r;
        const Profile srgb({});
        const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
        for (int c = 0; c < 3; ++c)
            r.colorant[c] = *static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb.h, tags[c]));
        const cmsToneCurve* curve = static_cast<const cmsToneCurve*>(cmsReadTag(srgb.h, cmsSigRedTRCTag));
        for (int k = 0; k <= 4096; ++k)
            r.curve.push_back(cmsEvalToneCurveFloat(curve, float(k) / 4096));
        return r;
    }();
    // Display profiles of version 2 name the white of the space (D65), later ones that of the
    // connection space (D50); the colorants are adapted to D50 either way.
    const cmsCIEXYZ* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(h, cmsSigMediaWhitePointTag));
    static const cmsCIEXYZ kD65 = {0.9505, 1.0, 1.0890};
    if (white && !nearXYZ(white, *cmsD50_XYZ(), kWhiteTolerance) && !nearXYZ(white, kD65, kWhiteTolerance))
        return false;
    const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        if (!nearXYZ(static_cast<const cmsCIEXYZ*>(cmsReadTag(h, colorants[c])), ref.colorant[c], kColorantTolerance))
            return false;
        const cmsToneCurve* curve = static_cast<const cmsToneCurve*>(cmsReadTag(h, curves[c]));
        if (!curve)
            return false;
        for (int k = 0; k <= 4096; ++k)
            if (std::fabs(cmsEvalToneCurveFloat(curve, float(k) / 4096) - ref.curve[size_t(k)]) > kCurveTolerance)
                return false;
    }
    return true;
}

// Between two profiles that both describe sRGB, lcms's 8-bit transform still moves a few colours
// by one level (its fixed-point matrix: dark reds, well under 1 % of all colours). Those are the
// only pixels converted: the bytes are the whole conversion's, for a small part of its cost. The
// colours moved are found a red and green at a time (all 256 blues through the transform), for
// those a photograph holds, and kept for the photographs after it.
struct Moved {
    cmsHTRANSFORM transform = nullptr;
    std::vector<uint8_t> key;            // both profiles and the pixel layout
    std::mutex finding;                  // held while rows are found
    std::vector<uint8_t> found;          // by red << 8 | green: its blues found
    std::vector<uint8_t> anyOf;          // by red << 8 | green: some blue of it moves
    std::vector<uint64_t> bits;          // by red << 16 | green << 8 | blue
    // Every red and green found (set before the pair is kept): an image's own need not be looked for.
    bool complete = false;
    ~Moved()
    {
        if (transform)
            cmsDeleteTransform(transform);
    }
    // Of a colour whose red and green are found.
    bool moves(const uint8_t* px) const
    {
        const unsigned rg = unsigned(px[0]) << 8 | px[1];
        return anyOf[rg] && (bits[(rg << 2) | (px[2] >> 6)] >> (px[2] & 63) & 1);
    }
};

// The pairs met in this process, the latest last: a session converts photograph after
// photograph with the same profiles.
constexpr size_t kMovedKept = 4;
std::mutex g_movedLock;
std::vector<std::shared_ptr<Moved>> g_moved;

std::shared_ptr<Moved> keptMoved(const std::vector<uint8_t>& key)
{
    std::lock_guard<std::mutex> guard(g_movedLock);
    for (const auto& m : g_moved)
        if (m->key == key)
            return m;
    return nullptr;
}

void keepMoved(const std::shared_ptr<Moved>& moved)
{
    std::lock_guard<std::mutex> guard(g_movedLock);
    // One a pair: two conversions of it may have made one each at once.
    for (const auto& m : g_moved)
        if (m == moved || m->key == moved->key)
            return;
    if (g_moved.size() >= kMovedKept)
        g_moved.erase(g_moved.begin());
    g_moved.push_back(moved);
}

// Transforms of the other pairs met in this process, the latest last, by the pixel layout and both
// profiles' bytes: a session converts photograph after photograph with the same profiles, and
// each transform made costs some milliseconds on the request's one thread.
constexpr size_t kTransformsKept = 4;
struct KeptTransform {
    std::vector<uint8_t> key;
    std::shared_ptr<void> transform;
};
std::mutex g_transformLock;
std::vector<KeptTransform> g_transforms;

std::shared_ptr<void> keptTransform(const std::vector<uint8_t>& key)
{
    std::lock_guard<std::mutex> guard(g_transformLock);
    for (auto it = g_transforms.begin(); it != g_transforms.end(); ++it)
        if (it->key == key) {
            KeptTransform kept = std::move(*it);
            g_transforms.erase(it);
            g_transforms.push_back(std::move(kept));
            return g_transforms.back().transform;
        }
    return nullptr;
}

// The formats, the flags and both profiles, the source's length first.
std::vector<uint8_t> transformKeyOf(cmsUInt32Number inFormat, cmsUInt32Number outFormat, cmsUInt32Number flags,
                                    const std::vector<uint8_t>& fromIcc, const std::vector<uint8_t>& toIcc)
{
    const uint32_t head[4] = {uint32_t(inFormat), uint32_t(outFormat), uint32_t(flags), uint32_t(fromIcc.size())};
    const uint8_t* h = reinterpret_cast<const uint8_t*>(head);
    std::vector<uint8_t> key(h, h + sizeof head);
    key.insert(key.end(), fromIcc.begin(), fromIcc.end());
    key.insert(key.end(), toIcc.begin(), toIcc.end());
    return key;
}

void keepTransform(std::vector<uint8_t> key, const std::shared_ptr<void>& transform)
{
    std::lock_guard<std::mutex> guard(g_transformLock);
    if (g_transforms.size() >= kTransformsKept)
        g_transforms.erase(g_transforms.begin());
    g_transforms.push_back(KeptTransform{std::move(key), transform});
}

struct TransformDelete {
    void operator()(void* t) const { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(t)); }
};

// Runs a transform just made, then keeps it for the next conversion under `key` (empty: not kept).
// Owned before anything can throw: a shared owner that cannot be made leaves it with `own`.
template <typename Run>
void runAndKeep(cmsHTRANSFORM t, const Run& run, std::vector<uint8_t> key)
{
    std::unique_ptr<void, TransformDelete> own(t);
    run(t);
    if (key.empty())
        return;
    try {
        keepTransform(std::move(key), std::shared_ptr<void>(std::move(own)));
    } catch (const std::bad_alloc&) {
        // not kept: made again next time
    }
}

// Each red and green of `rows` (red << 8 | green): its 256 blues through the transform, those it
// changes marked. Rows apart write apart: each owns its words of the bits.
void findMoved(Moved& m, int channels, const unsigned* rows, size_t count)
{
    std::vector<uint8_t> in(size_t(256) * channels), out(in.size());
    for (size_t k = 0; k < count; ++k) {
        const unsigned rg = rows[k];
        for (int b = 0; b < 256; ++b) {
            uint8_t* px = in.data() + size_t(b) * channels;
            px[0] = uint8_t(rg >> 8);
            px[1] = uint8_t(rg);
            px[2] = uint8_t(b);
            if (channels == 4)
                px[3] = 255;
        }
        cmsDoTransform(m.transform, in.data(), out.data(), 256);
        for (int b = 0; b < 256; ++b) {
            const uint8_t* a = in.data() + size_t(b) * channels;
            const uint8_t* o = out.data() + size_t(b) * channels;
            if (a[0] != o[0] || a[1] != o[1] || a[2] != o[2]) {
                m.bits[(rg << 2) | unsigned(b >> 6)] |= uint64_t(1) << (b & 63);
                m.anyOf[rg] = 1;
            }
        }
    }
}

// The colours moved between the sRGB most photographs carry and the built-in one, found when the
// suite was built (for the lcms it was built with): a process that opens one photograph would
// otherwise find them again for every photograph.
struct BuiltMovedRow {
    uint16_t rg;
    uint64_t bits[4];
};
#include "SrgbMovedBuilt.inc"

template <size_t N>
void takeRows(Moved& m, const BuiltMovedRow (&rows)[N])
{
    for (const BuiltMovedRow& r : rows) {
        m.anyOf[r.rg] = 1;
        for (unsigned k = 0; k < 4; ++k)
            m.bits[(unsigned(r.rg) << 2) | k] = r.bits[k];
    }
    std::fill(m.found.begin(), m.found.end(), uint8_t(1));
}

// True when the pair is the built one: every colour of `m` is then found.
bool takeBuiltMoved(Moved& m, const std::vector<uint8_t>& fromIcc, const std::vector<uint8_t>& toIcc)
{
    if (cmsGetEncodedCMMversion() != kBuiltMovedLcms)
        return false;
    const auto built = [](const std::vector<uint8_t>& icc) {
        return icc.size() == sizeof kBuiltMovedProfile && std::equal(icc.begin(), icc.end(), kBuiltMovedProfile);
    };
    if (toIcc.empty() && built(fromIcc))
        takeRows(m, kBuiltMovedIn);
    else if (fromIcc.empty() && built(toIcc))
        takeRows(m, kBuiltMovedOut);
    else
        return false;
    m.complete = true;
    return true;
}

// Converts the moved pixels of rows [y0, y1), gathered a run at a time.
void convertMoved(const Moved& m, Image& image, int y0, int y1)
{
    constexpr int kRun = 256;
    const size_t ch = size_t(image.channels);
    uint8_t run[kRun * 4];
    int at[kRun];
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = image.row(y);
        int n = 0;
        auto flush = [&] {
            cmsDoTransform(m.transform, run, run, cmsUInt32Number(n));
            for (int i = 0; i < n; ++i)
                std::copy_n(run + size_t(i) * ch, ch, row + size_t(at[i]) * ch);
            n = 0;
        };
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* px = row + size_t(x) * ch;
            if (!m.moves(px))
                continue;
            std::copy_n(px, ch, run + size_t(n) * ch);
            at[n++] = x;
            if (n == kRun)
                flush();
        }
        if (n)
            flush();
    }
}

void inJobs(const ParallelJobs& jobs, int count, const std::function<void(int)>& job)
{
    if (count <= 1 || !jobs.run) {
        for (int i = 0; i < count; ++i)
            job(i);
        return;
    }
    jobs.run(count, job);
}

// Rows [0, height) in at most `jobs.threads` bands of at least 16 rows.
void inBands(const ParallelJobs& jobs, int height, const std::function<void(int, int)>& rows)
{
    const int bands = std::max(1, std::min(jobs.run ? jobs.threads : 1, height / 16));
    inJobs(jobs, bands, [&](int i) { rows(int(int64_t(height) * i / bands), int(int64_t(height) * (i + 1) / bands)); });
}

// The key of a pair's moved colours: both profiles and the samples of a pixel.
std::vector<uint8_t> movedKeyOf(const std::vector<uint8_t>& fromIcc, const std::vector<uint8_t>& toIcc, int channels)
{
    const uint32_t lengths[3] = {uint32_t(fromIcc.size()), uint32_t(toIcc.size()), uint32_t(channels)};
    const uint8_t* l = reinterpret_cast<const uint8_t*>(lengths);
    std::vector<uint8_t> key(l, l + sizeof lengths);
    key.insert(key.end(), fromIcc.begin(), fromIcc.end());
    key.insert(key.end(), toIcc.begin(), toIcc.end());
    return key;
}

bool makeTransform(Moved& moved, const Profile& from, const Profile& to, int channels)
{
    const cmsUInt32Number format = channels == 4 ? TYPE_RGBA_8 : TYPE_RGB_8;
    moved.transform = cmsCreateTransform(from.h, format, to.h, format, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_COPY_ALPHA | cmsFLAGS_BLACKPOINTCOMPENSATION);
    return moved.transform != nullptr;
}

// The moved colours of two profiles that both describe sRGB, for 8-bit pixels of `channels`
// samples: kept from an earlier image, or made (all found where the pair is the built one). Null
// with `error` when lcms makes no transform between them. May throw std::bad_alloc.
std::shared_ptr<Moved> movedFor(const Profile& from, const Profile& to, const std::vector<uint8_t>& fromIcc,
                                const std::vector<uint8_t>& toIcc, int channels, std::string& error,
                                bool transformLater = false)
{
    std::vector<uint8_t> key = movedKeyOf(fromIcc, toIcc, channels);
    if (std::shared_ptr<Moved> kept = keptMoved(key))
        return kept;
    auto moved = std::make_shared<Moved>();
    moved->key = std::move(key);
    moved->found.assign(size_t(1) << 16, 0);
    moved->anyOf.assign(size_t(1) << 16, 0);
    moved->bits.assign(size_t(1) << 18, 0);
    // The built pair's transform may be made by the caller while it works on the pixels.
    if (takeBuiltMoved(*moved, fromIcc, toIcc) && transformLater)
        return moved;
    if (!makeTransform(*moved, from, to, channels)) {
        error = "no colour transform between the two profiles";
        return nullptr;
    }
    return moved;
}

// Finds the moved colours among the reds and greens `image` holds that are not found yet; with
// every one found there is nothing to look for. True when finding them would cost more than
// converting the image whole. May throw std::bad_alloc before anything is found.
bool findHeld(Moved& moved, const Image& image, const ParallelJobs& jobs)
{
    if (moved.complete)
        return false;
    // The reds and greens the image holds, each band's apart.
    const int bands = std::max(1, std::min(jobs.run ? jobs.threads : 1, std::max(1, image.height / 16)));
    std::vector<std::vector<uint8_t>> held(size_t(bands), std::vector<uint8_t>(size_t(1) << 16, 0));
    inJobs(jobs, bands, [&](int i) {
        uint8_t* mark = held[size_t(i)].data();
        const size_t ch = size_t(image.channels);
        for (int y = int(int64_t(image.height) * i / bands); y < int(int64_t(image.height) * (i + 1) / bands); ++y) {
            const uint8_t* px = image.row(y);
            for (int x = 0; x < image.width; ++x, px += ch)
                mark[unsigned(px[0]) << 8 | px[1]] = 1;
        }
    });
    std::lock_guard<std::mutex> guard(moved.finding);
    std::vector<unsigned> wanted;
    for (unsigned rg = 0; rg < (1u << 16); ++rg) {
        if (moved.found[rg])
            continue;
        for (const auto& h : held)
            if (h[rg]) {
                wanted.push_back(rg);
                break;
            }
    }
    // Finding costs 256 colours a row: where that is more than the image, it is converted whole.
    if (wanted.size() * 256 > size_t(image.width) * size_t(image.height))
        return true;
    if (!wanted.empty()) {
        const int parts = std::max(1, std::min(jobs.run ? jobs.threads : 1, int(wanted.size() / 64) + 1));
        inJobs(jobs, parts, [&](int i) {
            const size_t a = wanted.size() * size_t(i) / size_t(parts);
            const size_t b = wanted.size() * size_t(i + 1) / size_t(parts);
            findMoved(moved, image.channels, wanted.data() + a, b - a);
        });
        for (unsigned rg : wanted)
            moved.found[rg] = 1;
    }
    return false;
}

// Converts `image` between the pair of `moved` in bands on `jobs`, and keeps the pair.
void convertWithMoved(const std::shared_ptr<Moved>& moved, Image& image, const ParallelJobs& jobs)
{
    const bool whole = findHeld(*moved, image, jobs);
    keepMoved(moved);
    const Moved& m = *moved;
    if (whole) {
        inBands(jobs, image.height, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                cmsDoTransform(m.transform, image.row(y), image.row(y), cmsUInt32Number(image.width));
        });
    } else {
        inBands(jobs, image.height, [&](int y0, int y1) { convertMoved(m, image, y0, y1); });
    }
}

}  // namespace

bool describesSrgb(const std::vector<uint8_t>& icc)
{
    cmsSetLogErrorHandler(silence);
    if (icc.empty())
        return true;
    Profile p(icc);
    return describesSrgb(p.h);
}

bool convertProfile(Image& image, const std::vector<uint8_t>& fromIcc, const std::vector<uint8_t>& toIcc,
                    std::string& error, const ParallelJobs& jobs)
{
    cmsSetLogErrorHandler(silence);
    if (fromIcc == toIcc)
        return true;
    const bool is16 = image.bitsPerSample == 16;
    const cmsUInt32Number format = image.channels == 4 ? (is16 ? TYPE_RGBA_16 : TYPE_RGBA_8)
                                                       : (is16 ? TYPE_RGB_16 : TYPE_RGB_8);
    const cmsUInt32Number flags = cmsFLAGS_COPY_ALPHA | cmsFLAGS_BLACKPOINTCOMPENSATION;
    const auto inBandsWith = [&](cmsHTRANSFORM t) {
        // lcms's transforms may run on several threads at once.
        inBands(jobs, image.height, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                cmsDoTransform(t, image.row(y), image.row(y), cmsUInt32Number(image.width));
        });
    };
    // A pair converted before in this process: its profiles were read and judged then.
    const bool srgbLayout = !is16 && (image.channels == 3 || image.channels == 4);
    if (srgbLayout) {
        try {
            if (const std::shared_ptr<Moved> kept = keptMoved(movedKeyOf(fromIcc, toIcc, image.channels))) {
                convertWithMoved(kept, image, jobs);
                return true;
            }
        } catch (const std::bad_alloc&) {
            // judged afresh below
        }
    }
    std::vector<uint8_t> transformKey;
    try {
        transformKey = transformKeyOf(format, format, flags, fromIcc, toIcc);
        if (const std::shared_ptr<void> kept = keptTransform(transformKey)) {
            inBandsWith(static_cast<cmsHTRANSFORM>(kept.get()));
            return true;
        }
    } catch (const std::bad_alloc&) {
        transformKey.clear();  // made afresh below, and not kept
    }
    Profile from(fromIcc), to(toIcc);
    if (!from.rgb() || !to.rgb()) {
        error = "the colour profile is unusable or not an RGB profile";
        return false;
    }
    // Both sides sRGB: only the colours the transform moves are converted.
    const bool bothSrgb = srgbLayout && describesSrgb(from.h) && describesSrgb(to.h);
    if (bothSrgb) {
        try {
            const std::shared_ptr<Moved> moved = movedFor(from, to, fromIcc, toIcc, image.channels, error);
            if (!moved)
                return false;
            convertWithMoved(moved, image, jobs);
            return true;
        } catch (const std::bad_alloc&) {
            // Converted whole below.
        }
    }
    cmsHTRANSFORM t = cmsCreateTransform(from.h, format, to.h, format, INTENT_RELATIVE_COLORIMETRIC, flags);
    if (!t) {
        error = "no colour transform between the two profiles";
        return false;
    }
    runAndKeep(t, inBandsWith, std::move(transformKey));
    return true;
}


void prepareConversion(const std::vector<uint8_t>& fromIcc, const std::vector<uint8_t>& toIcc, int channels,
                       int bitsPerSample)
{
    cmsSetLogErrorHandler(silence);
    if (fromIcc == toIcc || (channels != 3 && channels != 4) || (bitsPerSample != 8 && bitsPerSample != 16))
        return;
    const bool is16 = bitsPerSample == 16;
    const cmsUInt32Number format = channels == 4 ? (is16 ? TYPE_RGBA_16 : TYPE_RGBA_8) : (is16 ? TYPE_RGB_16 : TYPE_RGB_8);
    const cmsUInt32Number flags = cmsFLAGS_COPY_ALPHA | cmsFLAGS_BLACKPOINTCOMPENSATION;
    try {
        if (!is16 && keptMoved(movedKeyOf(fromIcc, toIcc, channels)))
            return;
        std::vector<uint8_t> transformKey = transformKeyOf(format, format, flags, fromIcc, toIcc);
        if (keptTransform(transformKey))
            return;
        Profile from(fromIcc), to(toIcc);
        if (!from.rgb() || !to.rgb())
            return;  // the conversion says why
        if (!is16 && describesSrgb(from.h) && describesSrgb(to.h)) {
            std::string ignored;
            if (const std::shared_ptr<Moved> moved = movedFor(from, to, fromIcc, toIcc, channels, ignored))
                keepMoved(moved);
            return;
        }
        cmsHTRANSFORM t = cmsCreateTransform(from.h, format, to.h, format, INTENT_RELATIVE_COLORIMETRIC, flags);
        if (t)
            runAndKeep(t, [](cmsHTRANSFORM) {}, std::move(transformKey));
    } catch (const std::bad_alloc&) {
        // made by the conversion itself
    }
}

bool convertProfileWidened(const Image& image, Image& into, const std::vector<uint8_t>& fromIcc,
                           const std::vector<uint8_t>& toIcc, std::string& error, const ParallelJobs& jobs)
{
    cmsSetLogErrorHandler(silence);
    if (image.channels != 3 || image.bitsPerSample != 8 || into.channels != 4 || into.bitsPerSample != 8 ||
        into.width != image.width || into.height != image.height) {
        error = "the conversion's images do not match";
        return false;
    }
    const auto widen = [&](int y, cmsHTRANSFORM t) {
        const uint8_t* s = image.row(y);
        uint8_t* d = into.row(y);
        if (t) {
            cmsDoTransform(t, s, d, cmsUInt32Number(image.width));
            for (int x = 0; x < image.width; ++x)
                d[size_t(x) * 4 + 3] = 255;
            return;
        }
        for (int x = 0; x < image.width; ++x, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    };
    const auto inBandsWith = [&](cmsHTRANSFORM t) {
        inBands(jobs, image.height, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                widen(y, t);
        });
    };
    if (fromIcc == toIcc) {
        inBandsWith(nullptr);
        return true;
    }
    // Two sRGBs move few colours: those are converted after the widening, in the same band where
    // every colour moved is known (else the image's are found first, over the whole of it).
    // The profiles a transform still to be made is made from.
    std::optional<Profile> from, to;
    std::once_flag transformMade;
    const auto widenWithMoved = [&](const std::shared_ptr<Moved>& moved) {
        if (!moved->complete) {
            inBandsWith(nullptr);
            convertWithMoved(moved, into, jobs);
            return true;
        }
        inBands(jobs, image.height, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                widen(y, nullptr);
            // The first band widened makes the transform, beside the others' widening.
            std::call_once(transformMade, [&] {
                if (!moved->transform)
                    makeTransform(*moved, *from, *to, 4);
            });
            if (moved->transform)
                convertMoved(*moved, into, y0, y1);
        });
        if (!moved->transform)
            return false;
        keepMoved(moved);
        return true;
    };
    // A pair of sRGBs converted before in this process: judged then.
    try {
        if (const std::shared_ptr<Moved> kept = keptMoved(movedKeyOf(fromIcc, toIcc, 4))) {
            widenWithMoved(kept);  // made with its transform
            return true;
        }
    } catch (const std::bad_alloc&) {
        // judged afresh below
    }
    // Three samples in, four out: the alpha is the caller's, set to opaque row by row.
    const cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION;
    std::vector<uint8_t> transformKey;
    try {
        transformKey = transformKeyOf(TYPE_RGB_8, TYPE_RGBA_8, flags, fromIcc, toIcc);
        if (const std::shared_ptr<void> kept = keptTransform(transformKey)) {
            inBandsWith(static_cast<cmsHTRANSFORM>(kept.get()));
            return true;
        }
    } catch (const std::bad_alloc&) {
        transformKey.clear();
    }
    from.emplace(fromIcc);
    to.emplace(toIcc);
    if (!from->rgb() || !to->rgb()) {
        error = "the colour profile is unusable or not an RGB profile";
        return false;
    }
    if (!(describesSrgb(from->h) && describesSrgb(to->h))) {
        cmsHTRANSFORM t = cmsCreateTransform(from->h, TYPE_RGB_8, to->h, TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC, flags);
        if (!t) {
            error = "no colour transform between the two profiles";
            return false;
        }
        runAndKeep(t, inBandsWith, std::move(transformKey));
        return true;
    }
    try {
        const std::shared_ptr<Moved> moved = movedFor(*from, *to, fromIcc, toIcc, 4, error, true);
        if (!moved)
            return false;
        if (!widenWithMoved(moved)) {
            error = "no colour transform between the two profiles";
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        // converted whole below
    }
    from.reset();
    to.reset();
    inBandsWith(nullptr);
    return convertProfile(into, fromIcc, toIcc, error, jobs);
}

bool convertProfile(Image& image, const std::vector<uint8_t>& fromIcc, const std::vector<uint8_t>& toIcc,
                    std::string& error)
{
    return convertProfile(image, fromIcc, toIcc, error, ParallelJobs());
}

}  // namespace lmv::imageio
