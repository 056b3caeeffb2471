// quality_report [--photos DIR] [--detail FILE] [--only NAME]
// quality_report --presets SHEETS [--preset NAME] [--jobs N]
// Corrects degraded copies of the sample photographs, and generated drawings, charts and a
// deep-sky field, through the engine (presets 0, 2, 7, 8) and through the platform object, and
// prints what the analysis found and how far each correction moved the image. Photographs are
// measured against their undegraded original; generated scenes by the change itself.
// With --presets it judges the built-in presets on the look set instead (PresetReport.cpp).
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>

#include "EngineLibrary.h"
#include "ImageIO.h"
#include "LMVParamsDefaults.h"
#include "LMVPlatform.h"
#include "LMVRecords.h"
#include "PresetReport.h"
#include "Scenes.h"
#include "lmv/SameFile.h"

namespace io = lmv::imageio;

namespace {

// One line: a refusal is one line on standard error, as with every staged program.
const char* const kUsage = "usage: quality_report [--photos DIR] [--detail FILE] [--only NAME] [--jobs 1-16]"
                           " | quality_report --presets SHEETS [--preset NAME] [--jobs 1-16]";
// The engine's corrections: built-in presets as they are, and preset 7 with its tint correction
// switched on (no preset switches it on), once at the preset's own mode and strength and once at
// the default mode and full strength.
struct EngineMode {
    int preset;
    // Written to the parameters in every mode, so false switches the tint correction off whatever
    // the preset holds.
    bool tint;
    int tintMode;      // -1: the preset's
    float tintScale;   // below 0: the preset's
};
// The order fixes the index of each result array and has to match kModeNames. scenesReport also
// picks entry 2 by its number.
const EngineMode kEngineModes[] = {{0, false, -1, -1}, {2, false, -1, -1}, {7, false, -1, -1},
                                   {8, false, -1, -1}, {7, true, -1, -1},  {7, true, 1, 1.0f}};
const int kEngine = int(sizeof kEngineModes / sizeof kEngineModes[0]);
const int kPlatform = kEngine;  // the platform's correction comes after the engine's
const int kModes = kEngine + 1;
// Column headings, engine modes first and the platform last. A mode added to kEngineModes needs
// its name before the last entry; the array would otherwise end in a null pointer that the
// printing code passes to %s.
const char* const kModeNames[kModes] = {"p0", "p2", "p7", "p8", "p7t", "t1f", "plat"};
const char* const kPhotos[] = {"astronaut.png", "camera.png", "chelsea.png", "coffee.png", "rocket.jpg"};

// What the analysis of one image found.
struct Findings {
    // Indexed by the mode number 0 to 3 that is passed to AbnormalTintDetected.
    bool tint[4] = {};
    bool noiseBase = false, noiseSensitive = false;
    bool clipart = false;
    // Both stay 0 when the descriptor query does not answer with the expected count, and clipart
    // then stays false.
    float clipScore = 0, clipThreshold = 0;
    int faces = 0;
    bool platTint = false, platNoise = false, platClipart = false;
};

// How far an image moved from a reference.
struct Measure {
    double mae = 0;          // mean absolute difference, levels, all samples
    double dMean[3] = {};    // mean colour difference per channel
    double cast = 0;         // the part of dMean that is colour, not brightness
    double clipAdded = 0;    // largest growth of a channel's share at 0 or 255, percent
    double changed = 0;      // share of pixels with a sample moved by more than 2 levels, percent
    double satRatio = 0;     // mean saturation afterwards / before, over coloured pixels
    double fringe = 0;       // 99th percentile of chroma (max - min) added to neutral pixels
    double noise = 0;        // noise cases: RMS difference from the same correction of the clean photograph
};

// Both images must have the same size and at least one sample. The result is in levels over all
// three channels together.
double rmsDifference(const Rgb8& a, const Rgb8& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
        sum += double(int(a.px[i]) - int(b.px[i])) * (int(a.px[i]) - int(b.px[i]));
    return std::sqrt(sum / double(a.px.size()));
}

// Compares img with ref for every measure but clipping, which is counted against input, the image
// the correction was given. All three must have the same size and not be empty. One pass gathers
// sums and counts; the means, shares and percentile are worked out afterwards.
Measure measure(const Rgb8& ref, const Rgb8& img, const Rgb8& input)
{
    Measure m;
    const size_t n = ref.pixels();
    double sum = 0, sumRef[3] = {}, sumImg[3] = {}, satRef = 0, satImg = 0;
    size_t changed = 0, clipIn[6] = {}, clipOut[6] = {};
    std::vector<int> fringe;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t *r = &ref.px[i * 3], *p = &img.px[i * 3], *q = &input.px[i * 3];
        bool moved = false;
        for (int k = 0; k < 3; ++k) {
            const int d = std::abs(int(p[k]) - int(r[k]));
            sum += d;
            // One channel is enough, and a pixel counts once however many of its channels moved.
            // Differences of 1 or 2 levels pass as rounding.
            moved |= d > 2;
            sumRef[k] += r[k];
            sumImg[k] += p[k];
            // Slots 0 to 2 count samples at 0 and slots 3 to 5 samples at 255, one slot per
            // channel. Counting the input as well keeps clipping that the degradation caused from
            // being charged to the correction.
            clipIn[k] += q[k] == 0;
            clipIn[k + 3] += q[k] == 255;
            clipOut[k] += p[k] == 0;
            clipOut[k + 3] += p[k] == 255;
        }
        changed += moved;
        const int rMax = std::max({r[0], r[1], r[2]}), rMin = std::min({r[0], r[1], r[2]});
        const int pMax = std::max({p[0], p[1], p[2]}), pMin = std::min({p[0], p[1], p[2]});
        // Only pixels coloured in the reference take part: 100, 90, 70 does, as its spread of 30
        // is above 20. Very dark ones are left out, because a level or two there already changes
        // the saturation a lot.
        if (rMax > 20 && rMax - rMin > 0.2 * rMax) {
            satRef += double(rMax - rMin) / rMax;
            // A pixel corrected to pure black has no saturation, and the test avoids dividing by
            // its zero maximum.
            satImg += pMax ? double(pMax - pMin) / pMax : 0.0;
        }
        // Neutral means a spread of at most 2 levels in the reference. Pixels that gained no
        // colour are entered as 0, so the percentile is taken over all neutral pixels and not just
        // the tinted ones.
        if (rMax - rMin <= 2)
            fringe.push_back(std::max(0, (pMax - pMin) - (rMax - rMin)));
    }
    m.mae = sum / (3.0 * n);
    for (int k = 0; k < 3; ++k)
        m.dMean[k] = (sumImg[k] - sumRef[k]) / n;
    // The mean shift is brightness, and what is left is colour. Shifts of 10, 4 and 1 have a mean
    // of 5 and give a cast of 5; a shift of 8 in all three gives 0.
    const double avg = (m.dMean[0] + m.dMean[1] + m.dMean[2]) / 3;
    for (int k = 0; k < 3; ++k)
        m.cast = std::max(m.cast, std::fabs(m.dMean[k] - avg));
    // Starts from 0, so a correction that reduces clipping shows 0 and never a negative figure.
    for (int k = 0; k < 6; ++k)
        m.clipAdded = std::max(m.clipAdded, 100.0 * (double(clipOut[k]) - double(clipIn[k])) / n);
    m.changed = 100.0 * changed / n;
    // With no coloured pixel in the reference there is nothing to compare, and 1 says unchanged.
    m.satRatio = satRef > 0 ? satImg / satRef : 1.0;
    if (!fringe.empty()) {
        // Puts just the wanted element in its place, which is cheaper than a full sort. The index
        // is below the size for any list that is not empty: 200 entries give 198.
        std::nth_element(fringe.begin(), fringe.begin() + fringe.size() * 99 / 100, fringe.end());
        m.fringe = fringe[fringe.size() * 99 / 100];
    }
    return m;
}

io::Image toIo(const Rgb8& in)
{
    io::Image img;
    img.allocate(in.width, in.height, 3, 8);
    for (int y = 0; y < in.height; ++y)
        std::copy(in.at(0, y), in.at(0, y) + size_t(in.width) * 3, img.row(y));
    return img;
}

// Accepts 8-bit images only and returns false for others without setting a message. Three bytes
// are taken from the start of each pixel, so a fourth one such as alpha is dropped.
bool fromIo(const io::Image& img, Rgb8& out)
{
    if (img.bitsPerSample != 8)
        return false;
    out = Rgb8::make(img.width, img.height);
    const size_t bpp = img.bytesPerPixel();
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            std::copy(img.row(y) + x * bpp, img.row(y) + x * bpp + 3, out.at(x, y));
    return true;
}

// Owns one engine and the library it comes from. load must have succeeded before run is called,
// since run uses the function pointers and the engine unchecked. Each process that needs an engine
// makes its own.
struct Engine {
    EngineLibrary lib;
    // The type is taken from the header's declaration, so the pointer follows if the function's
    // signature changes.
    decltype(&LMV_GetCartoonDetectionDescriptors) cartoon = nullptr;
    LMVENGINE* engine = nullptr;
    bool load(std::string& error)
    {
        if (!lib.load(error))
            return false;
        // RTLD_NOLOAD gives a handle only if the library is loaded already, so this cannot bring
        // in a second one. The handle is one more reference; closing it leaves the library mapped
        // through lib, and cartoon stays valid.
        void* h = dlopen(lib.path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        cartoon = h ? reinterpret_cast<decltype(cartoon)>(dlsym(h, "LMV_GetCartoonDetectionDescriptors")) : nullptr;
        if (h)
            dlclose(h);
        engine = lib.CreateEngine();
        // Whichever of the two is missing, the destructor copes: it destroys the engine only if
        // there is one.
        if (!cartoon || !engine) {
            error = "the engine offers no clip-art query or cannot be created";
            return false;
        }
        return true;
    }
    ~Engine()
    {
        if (engine)
            lib.DestroyEngine(engine);
    }

    // Copies no pixels: the result points into img, which must stay alive and keep its size while
    // the view is in use. The third value is the row length in bytes, without padding.
    LMVIMAGE view(Rgb8& img) { return LMVIMAGE{img.width, img.height, img.width * 3, LMV_PF_RGB8, img.px.data()}; }

    // Analyses `in` and corrects a copy in each engine mode; options as LMV_Calc takes them.
    bool run(const Rgb8& in, int options, Findings& f, Rgb8 out[kEngine], int* coreStatus = nullptr)
    {
        // A view needs pixels that can be written to, so the analysis gets its own copy and the
        // caller's image stays constant.
        Rgb8 work = in;
        LMVIMAGE img = view(work);
        // The analysis is done once, and its profile then serves all the corrections below.
        LMVPROFILE* profile = lib.Calc(&img, nullptr, engine, 0x83, -1, nullptr, nullptr, nullptr, options);
        if (!profile)
            return false;
        if (coreStatus)
            *coreStatus = profile->iCoreStatus;
        for (int m = 0; m < 4; ++m)
            f.tint[m] = lib.AbnormalTintDetected(profile, m);
        f.noiseBase = lib.IsNoiseDetected(profile, 0);
        f.noiseSensitive = lib.IsNoiseDetected(profile, 4);
        f.faces = lib.FAEFaceCount(profile);
        int count = 0, narrow = 0, valid = 0;
        float values[90];
        // The first call passes no buffer and only asks for the number of descriptors. The second
        // runs only if that number is the size of values, so the buffer always fits.
        cartoon(profile, nullptr, &count, nullptr, nullptr, nullptr, nullptr);
        if (count == 90) {
            cartoon(profile, values, &count, &f.clipThreshold, &f.clipScore, &narrow, &valid);
            f.clipart = f.clipScore > f.clipThreshold;
        }
        for (int p = 0; p < kEngine; ++p) {
            const EngineMode& e = kEngineModes[p];
            // Each mode starts again from the input, so the corrections are compared side by side
            // and do not build on one another.
            out[p] = in;
            LMVIMAGE o = view(out[p]);
            LMVPARAM param;
            // The preset has to come first, as the lines below change single fields of what it
            // filled in.
            lib.SetParam(&param, e.preset);
            param.core.bAbnormalTintRemoval = e.tint;
            // Negative values in the table mean that the preset's own mode and strength are kept.
            if (e.tintMode >= 0)
                param.core.eTintMode = TINTCORRECTION(e.tintMode);
            if (e.tintScale >= 0)
                param.core.fTintScale = e.tintScale;
            lib.Apply(&o, engine, profile, &param, nullptr, 100, nullptr);
        }
        // Released only after the last Apply, which still reads it.
        lib.ReleaseProfile(profile);
        return true;
    }
};

// The platform object's default correction, as the applications render and save it.
struct Platform {
    std::string libDir, work;
    Platform() : libDir(executableDir() + "/../lib/lumivant"), work(QDir::tempPath().toStdString()) {}

    // The platform object works on files, so the image goes out and comes back as PNG, which loses
    // nothing. The folder is new for each call, so workers running side by side do not meet in it.
    bool run(const Rgb8& in, Findings& f, Rgb8& out, std::string& error)
    {
        char dir[] = "/tmp/lmv-quality-XXXXXX";
        if (!mkdtemp(dir)) {
            error = "cannot make a temporary folder";
            return false;
        }
        const std::string src = std::string(dir) + "/in.png", dst = std::string(dir) + "/out.png";
        // Each step runs only if the ones before it went well, while the removal at the end runs
        // in any case. Removing a file that was never written just fails without effect.
        bool ok = io::writeImage(src, toIo(in), io::FileType::Png, io::WriteOptions(), error);
        if (ok)
            ok = correct(src, dst, f, error);
        io::Image back;
        if (ok)
            ok = io::readImage(dst, back, error) && fromIo(back, out);
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)unlink(src.c_str());
        (void)unlink(dst.c_str());
        (void)rmdir(dir);
        return ok;
    }

private:
    // Loads the picture, lets the platform analyse it into correction and detector, then renders
    // src to dst with that same correction. The order is fixed, since the save takes the stack
    // that ApplyCorrection has filled.
    bool correct(const std::string& src, const std::string& dst, Findings& f, std::string& error)
    {
        ILMVPlatform* p = LmvPlatformCreate("quality_report", libDir.c_str(), work.c_str(), "", false, false);
        if (!p) {
            error = "cannot create the platform object";
            return false;
        }
        float scaling = 0;
        bool ok = p->LoadImageFromPath(src.c_str(), nullptr, 1200, &scaling, nullptr, nullptr, nullptr) == LMVSTATUS_OK;
        if (ok) {
            DefaultCorrectionStack correction;
            LMVDetector detector{};
            p->ApplyCorrection(&correction.stack, &detector, false);
            f.platNoise = detector.bNoiseDetected;
            f.platTint = detector.bTintDetected;
            f.platClipart = detector.CartoonDetected;
            LMVSaveSettings save{};
            save.fJpegQuality = 0.92f;
            ok = p->ProcessImageFromPath(src.c_str(), dst.c_str(), &correction.stack, false, &save, &correction.crop, true, "", nullptr,
                                         nullptr, nullptr, 1, 1, nullptr, nullptr, nullptr) == LMVSTATUS_OK;
            if (!ok)
                error = "the platform's save failed";
        } else {
            error = "the platform cannot load " + src;
        }
        // Reached on success and on failure alike, so the platform object is given back on every
        // path that created it.
        p->Release();
        return ok;
    }
};

// Declared apart from its definition to carry the attribute, with which the compiler checks the
// arguments against the format string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    // Text beyond 1023 characters is cut off, so long tables are put together from several calls.
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// One character for each mode: a cast found in modes 0 and 3 only reads "+..+".
std::string tintText(const Findings& f)
{
    std::string s;
    for (bool t : f.tint)
        s += t ? '+' : '.';
    return s;
}

// One photograph case: the measures of the degraded input and of each correction.
struct CaseResult {
    // The parent's form of a case. The name is looked up there from the case number, as a string
    // could not travel in a raw record.
    std::string photo;
    Findings f;
    Measure in, out[kModes];
};

// One case as a worker process hands it back.
struct CaseRecord {
    // Written and read back as raw bytes by processes of the same program, so the members must
    // stay plain values: a string or vector would hand over an address of the worker's memory.
    // index says which case it is, so the order of the records is free.
    int index;
    Findings f;
    Measure in, out[kModes];
};

// Across the photographs, per degradation.
std::string modeHeader()
{
    // Each name takes six characters, the same as a number in modeValues, which keeps headings and
    // columns in line.
    std::string h;
    for (const char* name : kModeNames)
        h += format(" %5s", name);
    return h;
}

std::string modeValues(const double v[kModes])
{
    std::string h;
    for (int m = 0; m < kModes; ++m)
        h += format(" %5.1f", v[m]);
    return h;
}

// results must be ordered photograph by photograph, with one entry per degradation in table order.
// photos must not be 0, because the means divide by it.
void printSummary(const std::vector<Degradation>& table, const std::vector<CaseResult>& results, int photos)
{
    printf("\nSummary over %d photographs (means; tint: photographs with a cast found in mode 0 1 2 3 and by the "
           "platform; noise: found by the base, sensitive and platform detection; clip: judged clip art; MAE and "
           "cast (colour part of the mean colour difference) against the original, in levels)\n",
           photos);
    printf("%-15s %-10s %-6s %-4s | %5s%s | %5s%s | %s\n", "degradation", "tint", "noise", "clip", "MAE",
           modeHeader().c_str(), "cast", modeHeader().c_str(), "clip+%");
    for (size_t d = 0; d < table.size(); ++d) {
        int tint[4] = {}, platTint = 0, nb = 0, ns = 0, np = 0, clip = 0;
        double maeIn = 0, castIn = 0, mae[kModes] = {}, cast[kModes] = {}, clipMax = 0;
        // Picks one degradation from every photograph: the table has 15 entries, so d = 2 visits
        // cases 2, 17, 32 and so on.
        for (size_t i = d; i < results.size(); i += table.size()) {
            const CaseResult& r = results[i];
            for (int m = 0; m < 4; ++m)
                tint[m] += r.f.tint[m];
            platTint += r.f.platTint;
            nb += r.f.noiseBase;
            ns += r.f.noiseSensitive;
            np += r.f.platNoise;
            // Counts a photograph once, whether the engine, the platform or both took it for clip
            // art.
            clip += r.f.clipart || r.f.platClipart;
            maeIn += r.in.mae / photos;
            castIn += r.in.cast / photos;
            for (int m = 0; m < kModes; ++m) {
                mae[m] += r.out[m].mae / photos;
                cast[m] += r.out[m].cast / photos;
                // The worst single value over all photographs and corrections, unlike the means
                // beside it, so one badly clipped picture is not averaged away.
                clipMax = std::max(clipMax, r.out[m].clipAdded);
            }
        }
        const std::string t = format("%d%d%d%d/%d", tint[0], tint[1], tint[2], tint[3], platTint);
        const std::string n = format("%d%d/%d", nb, ns, np);
        printf("%-15s %-10s %-6s %-4d | %5.1f%s | %5.1f%s | %.1f\n", table[d].name.c_str(), t.c_str(), n.c_str(), clip,
               maeIn, modeValues(mae).c_str(), castIn, modeValues(cast).c_str(), clipMax);
    }
    printf("\nNoise left (RMS levels against the same correction of the clean photograph, mean over the photographs)\n");
    printf("%-15s %5s |%s\n", "degradation", "in", modeHeader().c_str());
    for (size_t d = 0; d < table.size(); ++d) {
        // The noise figures are filled in for these cases only; for the others they are still 0.
        if (table[d].kind != Degradation::Noise)
            continue;
        double in = 0, out[kModes] = {};
        for (size_t i = d; i < results.size(); i += table.size()) {
            in += results[i].in.noise / photos;
            for (int m = 0; m < kModes; ++m)
                out[m] += results[i].out[m].noise / photos;
        }
        printf("%-15s %5.1f |%s\n", table[d].name.c_str(), in, modeValues(out).c_str());
    }
}

void printDetail(FILE* out, const CaseResult& r, const std::string& deg)
{
    fprintf(out, "%-13s %-15s tint %s/%c noise %c%c/%c clip %c%c (%.2f>%.2f) faces %d | in MAE %5.1f d %+5.1f %+5.1f %+5.1f",
            r.photo.c_str(), deg.c_str(), tintText(r.f).c_str(), r.f.platTint ? '+' : '.', r.f.noiseBase ? '+' : '.',
            r.f.noiseSensitive ? '+' : '.', r.f.platNoise ? '+' : '.', r.f.clipart ? '+' : '.',
            r.f.platClipart ? '+' : '.', r.f.clipScore, r.f.clipThreshold, r.f.faces, r.in.mae, r.in.dMean[0],
            r.in.dMean[1], r.in.dMean[2]);
    // One group for each correction: its mean absolute error, the shift of R, G and B, and after
    // the letter c the clipping it added.
    for (int m = 0; m < kModes; ++m)
        fprintf(out, " | %s %5.1f %+5.1f %+5.1f %+5.1f c%+.1f", kModeNames[m], r.out[m].mae, r.out[m].dMean[0],
                r.out[m].dMean[1], r.out[m].dMean[2], r.out[m].clipAdded);
    fprintf(out, "\n");
}

// Deep sky: sky level and how much of the faint galaxies' contrast survives.
void skyMeasures(const Scene& s, const Rgb8& img, double& sky, double& faint)
{
    // The masks must belong to a scene of the same size as img. Pixels in neither mask, such as
    // stars and the outer parts of galaxies, are left out of both means.
    double skySum = 0, faintSum = 0;
    size_t skyN = 0, faintN = 0;
    for (size_t i = 0; i < img.pixels(); ++i) {
        const double v = (img.px[i * 3] + img.px[i * 3 + 1] + img.px[i * 3 + 2]) / 3.0;
        if (s.sky[i])
            skySum += v, ++skyN;
        if (s.faint[i])
            faintSum += v, ++faintN;
    }
    sky = skyN ? skySum / skyN : 0;
    // Needs sky from the line above, as the contrast is what lies over it: galaxies at 18.5 on a
    // sky of 12 give 6.5.
    faint = (faintN ? faintSum / faintN : 0) - sky;
}

// The generated scenes: what the analysis found and the change each correction made.
bool scenesReport(std::string& out, std::string& error)
{
    // The table is collected as text and not printed, since this runs while the workers are busy
    // and belongs after the photograph tables.
    Engine engine;
    if (!engine.load(error))
        return false;
    Platform platform;
    out += format("\nGenerated scenes, change made by each correction (changed: pixels moved > 2 levels, %%; sat: saturation "
           "after / before; fringe: chroma added to neutral pixels, 99th percentile; rejected: the engine's answer "
           "when asked to reject clip art)\n");
    out += format("%-10s %-6s %-13s %-5s %-8s", "scene", "tint", "clip (s>t)", "noise", "rejected");
    // Only the first column carries the legend of its four figures; the others follow the same
    // order.
    for (const char* name : kModeNames)
        out += format(" | %-4s %-18s", name, name == kModeNames[0] ? "chg/MAE/sat/fringe" : "");
    out += "\n";
    for (const Scene& s : generatedScenes()) {
        Findings f;
        Rgb8 corrected[kModes];
        Findings rejected;
        Rgb8 unused[kEngine];
        int coreStatus = 0;
        // The two runs fill different fields of the same findings. The third asks the engine to
        // reject clip art and keeps its status and images apart.
        if (!engine.run(s.image, 0, f, corrected) || !platform.run(s.image, f, corrected[kPlatform], error) ||
            !engine.run(s.image, 0x02, rejected, unused, &coreStatus)) {
            error = s.name + ": " + error;
            return false;
        }
        char clip[32];
        snprintf(clip, sizeof clip, "%c%c %.2f>%.2f", f.clipart ? '+' : '.', f.platClipart ? '+' : '.', f.clipScore,
                 f.clipThreshold);
        // Entry 2 is preset 7 without tint correction, from the run that was asked to reject clip
        // art. It tells whether a rejected image really came back as it was.
        const Measure before = measure(s.image, unused[2], s.image);
        // For status 7 the last column adds whether the image was kept, meaning that no pixel
        // moved by more than 2 levels. Any other status is printed as a bare number.
        out += format("%-10s %s/%c %-13s %c%c/%c  %-8s", s.name.c_str(), tintText(f).c_str(), f.platTint ? '+' : '.',
                      clip, f.noiseBase ? '+' : '.', f.noiseSensitive ? '+' : '.', f.platNoise ? '+' : '.',
                      coreStatus == 7 ? (before.changed == 0 ? "7, kept" : "7, moved")
                                      : std::to_string(coreStatus).c_str());
        for (int m = 0; m < kModes; ++m) {
            const Measure c = measure(s.image, corrected[m], s.image);
            char cell[40];
            snprintf(cell, sizeof cell, "%5.1f/%4.1f/%4.2f/%3.0f", c.changed, c.mae, c.satRatio, c.fringe);
            // 23 characters, the same as the name, space and legend in the heading row.
            out += format(" | %-23s", cell);
        }
        out += format("\n");
        // Only a scene with a mask for faint objects gets this extra line.
        if (!s.faint.empty()) {
            double sky0, faint0;
            skyMeasures(s, s.image, sky0, faint0);
            out += format("%-10s sky level %.1f, faint galaxies %.1f above it; after:", "", sky0, faint0);
            for (int m = 0; m < kModes; ++m) {
                double sky, faint;
                skyMeasures(s, corrected[m], sky, faint);
                // The percentage is the share of the input's contrast that is left: 6 levels out
                // of 8 print as 75 %.
                out += format(" %s sky %.1f faint %.1f (%.0f%%);", kModeNames[m], sky, faint, 100.0 * faint / faint0);
            }
            out += format("\n");
        }
    }
    return true;
}

}  // namespace

// Checks the whole command line first, then forks workers for the photograph cases, measures the
// drawn scenes itself, and collects and prints the results. Returns 2 for a wrong command line and
// 1 for a failure while working.
int main(int argc, char** argv)
{
    std::string photoDir = std::string(LMV_SOURCE_DIR) + "/testdata/photos", detailPath, only, jobsText = "4";
    std::string sheets, preset;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // "--" ends the options; the report takes no other arguments.
        if (a == "--") {
            // A closing "--" is accepted, but nothing may follow it.
            if (i + 1 < argc) {
                fprintf(stderr, "%s\n", kUsage);
                return 2;
            }
            break;
        }
        if (a == "--help" || a == "-h") {
            printf("%s\n", kUsage);
            return 0;
        }
        const bool known = a == "--photos" || a == "--detail" || a == "--only" || a == "--jobs" ||
                           a == "--presets" || a == "--preset";
        // The chain of conditions yields a reference to one of the strings, which then takes the
        // next argument. Its last branch catches everything left over, so a new option has to be
        // added both to known and to the chain, or its value would land in jobsText.
        if (known && i + 1 < argc) {
            (a == "--photos"    ? photoDir
             : a == "--detail"  ? detailPath
             : a == "--only"    ? only
             : a == "--presets" ? sheets
             : a == "--preset"  ? preset
                                : jobsText) = argv[++i];
        } else if (!known && a.size() > 1 && a[0] == '-') {
            fprintf(stderr, "quality_report: unknown option '%s' (%s)\n", a.c_str(), kUsage);
            return 2;
        } else {
            // Reached by a known option without its value and by any plain word.
            fprintf(stderr, "%s\n", kUsage);
            return 2;
        }
    }
    // Text that does not start with a number gives 0, which the range check refuses.
    const int jobs = std::atoi(jobsText.c_str());
    if (jobs < 1 || jobs > 16) {
        fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    // The platform logs every load and save; the report keeps warnings only.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    // The look set is its own report: the degradation table's options do not apply to it.
    if (!sheets.empty() || !preset.empty()) {
        // --preset alone has no folder to write its sheet to, so it is refused as well.
        if (sheets.empty() || !only.empty() || !detailPath.empty()) {
            fprintf(stderr, "%s\n", kUsage);
            return 2;
        }
        QCoreApplication app(argc, argv);
        return presetReport(sheets, preset, jobs);
    }
    // --only names one photograph, with or without its extension; a name that matches none is a
    // wrong command line, said before any work (it used to run no case without a word).
    if (!only.empty()) {
        std::string matched, listed;
        for (const char* name : kPhotos) {
            const std::string n = name;
            // Both "rocket" and "rocket.jpg" match rocket.jpg.
            if (only == n || only == n.substr(0, n.rfind('.')))
                matched = n;
            listed += (listed.empty() ? "" : ", ") + n;
        }
        if (matched.empty()) {
            fprintf(stderr, "quality_report: --only '%s' names none of the photographs (%s)\n", only.c_str(),
                    listed.c_str());
            return 2;
        }
        // From here on the full file name is used, so the loop that loads the photographs can
        // compare exactly.
        only = matched;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    // Has to come before the file is opened for writing, which would already have emptied the
    // photograph.
    for (const char* name : kPhotos)
        if (!detailPath.empty() && lmv::sameFile(photoDir + "/" + name, detailPath)) {
            fprintf(stderr, "quality_report: %s is the photograph %s, which the report reads\n", detailPath.c_str(),
                    name);
            return 2;
        }
    // Opened before the long work, so a path that cannot be written is reported at once.
    FILE* detail = detailPath.empty() ? stdout : fopen(detailPath.c_str(), "w");
    if (!detail) {
        fprintf(stderr, "quality_report: cannot write %s\n", detailPath.c_str());
        return 1;
    }

    const std::vector<Degradation> table = degradationTable();
    std::vector<std::string> names;
    std::vector<Rgb8> originals;
    // Decoded before the fork, so the workers find the originals in their memory and need not read
    // them again.
    for (const char* name : kPhotos) {
        if (!only.empty() && only != name)
            continue;
        io::Image loaded;
        Rgb8 original;
        if (!io::readImage(photoDir + "/" + name, loaded, error) || !fromIo(loaded, original)) {
            fprintf(stderr, "quality_report: %s: %s\n", name, error.c_str());
            return 1;
        }
        names.push_back(name);
        originals.push_back(std::move(original));
    }
    const int photos = int(names.size());
    // The photograph cases run in child processes, each with its own engine and platform object;
    // the parent measures the generated scenes meanwhile.
    const int cases = photos * int(table.size());
    // Sized in advance, so a record's index is also its place here, whichever worker it comes
    // from.
    std::vector<CaseResult> results(static_cast<size_t>(cases));
    // The process number keeps two reports running at the same time from using each other's files.
    const std::string resultBase = QDir::tempPath().toStdString() + "/lmv-quality-" + std::to_string(getpid()) + "-";
    std::vector<pid_t> children;
    for (int k = 0; k < jobs; ++k) {
        const pid_t pid = fork();
        if (pid < 0) {
            perror("quality_report: fork");
            return 1;
        }
        if (pid == 0) {
            Engine childEngine;
            Platform platform;
            FILE* out = fopen((resultBase + std::to_string(k)).c_str(), "wb");
            if (!out || !childEngine.load(error))
                _exit(1);
            // Worker k takes cases k, k + jobs and so on. This spreads the costly noise cases,
            // which correct two images, over the workers.
            for (int c = k; c < cases; c += jobs) {
                CaseRecord r{};
                r.index = c;
                // Cases run through the whole table for one photograph before the next: with 15
                // degradations, case 32 is photograph 2, degradation 2.
                const Rgb8& original = originals[size_t(c) / table.size()];
                const Degradation& d = table[size_t(c) % table.size()];
                Rgb8 input, corrected[kModes];
                if (!degrade(original, d, input, error) || !childEngine.run(input, 0, r.f, corrected) ||
                    !platform.run(input, r.f, corrected[kPlatform], error)) {
                    fprintf(stderr, "quality_report: %s, %s: %s\n", names[size_t(c) / table.size()].c_str(),
                            d.name.c_str(), error.c_str());
                    _exit(1);
                }
                // The input stands in for the corrected image too, so its own figure for added
                // clipping is 0.
                r.in = measure(original, input, input);
                for (int m = 0; m < kModes; ++m)
                    r.out[m] = measure(original, corrected[m], input);
                if (d.kind == Degradation::Noise) {
                    // Noise left after a correction: against the same correction of the clean photograph.
                    Findings unused;
                    Rgb8 clean[kModes];
                    if (!childEngine.run(original, 0, unused, clean) || !platform.run(original, unused, clean[kPlatform], error))
                        _exit(1);
                    // The noise put in, as the starting point for what is left after each
                    // correction. Comparing each corrected image with its clean counterpart leaves
                    // out the change that the correction makes by itself.
                    r.in.noise = rmsDifference(input, original);
                    for (int m = 0; m < kModes; ++m)
                        r.out[m].noise = rmsDifference(corrected[m], clean[m]);
                }
                if (fwrite(&r, sizeof r, 1, out) != 1)
                    _exit(1);
            }
            // _exit writes out no buffers, so the file must be closed here first, and an error
            // such as a full disk shows up only in that close. Leaving by _exit also keeps text
            // buffered by the parent from being printed twice.
            _exit(fclose(out) == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }

    std::string sceneTable;
    if (!scenesReport(sceneTable, error)) {
        fprintf(stderr, "quality_report: %s\n", error.c_str());
        return 1;
    }

    bool childFailed = false;
    // Each worker is waited for before its file is read, so no record is still being written. The
    // loop goes through all of them even after a failure, which removes every file before the run
    // gives up below.
    for (size_t k = 0; k < children.size(); ++k) {
        int status = 0;
        waitpid(children[k], &status, 0);
        childFailed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        const std::string path = resultBase + std::to_string(k);
        if (FILE* in = fopen(path.c_str(), "rb")) {
            CaseRecord r;
            while (fread(&r, sizeof r, 1, in) == 1)
                if (r.index >= 0 && r.index < cases) {
                    CaseResult& c = results[size_t(r.index)];
                    c.photo = names[size_t(r.index) / table.size()];
                    c.f = r.f;
                    c.in = r.in;
                    std::copy(r.out, r.out + kModes, c.out);
                }
            // Read only: closing it loses nothing.
            (void)fclose(in);
        }
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)unlink(path.c_str());
    }
    if (childFailed) {
        fprintf(stderr, "quality_report: a worker failed\n");
        return 1;
    }
    fprintf(detail, "Per case: tint per mode 0-3 / platform; noise base, sensitive / platform; clip art engine, platform "
                    "(score > threshold); faces; mean absolute error and mean colour difference R G B against the "
                    "original, before and after each correction; c: clipping added, percent\n");
    for (size_t i = 0; i < results.size(); ++i)
        printDetail(detail, results[i], table[i % table.size()].name);
    // The summary divides by the number of photographs.
    if (photos)
        printSummary(table, results, photos);

    fputs(sceneTable.c_str(), stdout);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage self {}, workers {};
    getrusage(RUSAGE_SELF, &self);
    // Counts only children that have been waited for, so it has to stay after the loop that
    // collects the workers.
    getrusage(RUSAGE_CHILDREN, &workers);
    const double cpu = double(self.ru_utime.tv_sec + workers.ru_utime.tv_sec) +
                       double(self.ru_utime.tv_usec + workers.ru_utime.tv_usec) / 1e6;
    printf("\n%zu photograph cases and the generated scenes in %.1f s (%.1f s of processor time, %d workers)\n",
           results.size(), seconds, cpu, jobs);
    // Closing writes the last of the buffer, so a report cut short by a full disk is noticed here.
    // Standard output is not closed by this function.
    if (detail != stdout && fclose(detail) != 0) {
        perror("quality_report: the detail report");
        return 1;
    }
    return 0;
}
