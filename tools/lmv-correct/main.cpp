// lmv-correct [--preset N] [--threads 1|4] [--mask HEX] [--json] INPUT OUTPUT
// lmv-correct --platform [--json] INPUT OUTPUT
// Corrects one photograph end to end through the engine library loaded at run time, or with
// --platform through the platform object and its full-scale save.
#include "lmv/FileSizeSignal.h"
#include "lmv/PrintableText.h"
#include "lmv/SameFile.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QFile>

#include "BitmapUtils.h"
#include "EngineLibrary.h"
#include "ImageIO.h"
#include "PlatformMode.h"
#include "WorkPool.h"

namespace io = lmv::imageio;

namespace {

const char* const kHelp =
    "usage: lmv-correct [--preset N] [--threads 1|4] [--mask HEX] [--json] INPUT OUTPUT\n"
    "       lmv-correct --platform [--json] INPUT OUTPUT\n"
    "Corrects one photograph and writes the type the OUTPUT's extension names.\n"
    "\n"
    "  --platform     correct through the platform object, as the applications do\n"
    "                 (reads JPEG, PNG, TIFF, BMP and GIF; saves .jpg, .jpeg, .png, .tif, .tiff)\n"
    "  --preset N     the engine's built-in preset, 0 to 8 (default 7)\n"
    "  --threads T    1 or 4 engine threads (default 4)\n"
    "  --mask HEX     the analysis mask (default 0x83)\n"
    "  --json         print one JSON object with what the run found\n"
    "  -h, --help     print this help and exit\n"
    "\n"
    "Without --platform the engine library alone corrects JPEG, PNG or TIFF (8 and 16 bit).\n"
    "Exit status: 0 done, 1 the input or the output failed, 2 a wrong command line.\n";
const char* const kSeeHelp = " (see lmv-correct --help)";
constexpr int kLastPreset = 8;

struct Options {
    int preset = 7;          // the standard built-in preset
    int threads = 4;
    int mask = 0x83;         // core and noise analysis, V8 data and the face clip-art check
    bool json = false;
    bool platform = false;
    bool help = false;
    std::string engineOnly;  // the first option given that only the engine mode uses
    std::string input, output;
};

// One line, whatever the names in it hold.
int fail(const std::string& message, int status = 1)
{
    fprintf(stderr, "lmv-correct: %s\n", lmv::printableText(message).c_str());
    return status;
}

bool parseInt(const std::string& text, int base, int& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = strtol(text.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX)
        return false;
    out = int(v);
    return true;
}

bool parseArgs(int argc, char** argv, Options& o, std::string& error)
{
    // Help wins over everything else on the line (before a "--"), and does no work.
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            o.help = true;
            return true;
        }
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // "--" ends the options: what follows are files, whatever they start with.
        if (a == "--") {
            positional.insert(positional.end(), argv + i + 1, argv + argc);
            break;
        }
        if ((a == "--preset" || a == "--threads" || a == "--mask") && o.engineOnly.empty())
            o.engineOnly = a;
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = "option " + a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--json") {
            o.json = true;
        } else if (a == "--platform") {
            o.platform = true;
        } else if (a == "--preset") {
            if (!value(v))
                return false;
            if (!parseInt(v, 10, o.preset) || o.preset < 0 || o.preset > kLastPreset) {
                error = "--preset must be a whole number from 0 to " + std::to_string(kLastPreset) + ", not '" + v +
                        "'";
                return false;
            }
        } else if (a == "--threads") {
            if (!value(v))
                return false;
            if (v != "1" && v != "4") {
                error = "--threads must be 1 or 4, not '" + v + "'";
                return false;
            }
            o.threads = v == "1" ? 1 : 4;
        } else if (a == "--mask") {
            if (!value(v))
                return false;
            std::string hex = v;
            if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X'))
                hex = hex.substr(2);
            if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || !parseInt(hex, 16, o.mask) ||
                o.mask < 0) {
                error = "--mask needs a hexadecimal number, not '" + v + "'";
                return false;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option '" + a + "'" + kSeeHelp;
            return false;
        } else {
            positional.push_back(a);
        }
    }
    if (o.platform && !o.engineOnly.empty()) {
        error = o.engineOnly + " is not used with --platform" + kSeeHelp;
        return false;
    }
    if (positional.size() != 2) {
        error = std::string(positional.size() < 2 ? "needs" : "takes only") + " an INPUT and an OUTPUT file" + kSeeHelp;
        return false;
    }
    o.input = positional[0];
    o.output = positional[1];
    return true;
}

std::string jsonString(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

LMVPIXELFORMAT formatOf(const io::Image& image)
{
    if (image.bitsPerSample == 16)
        return image.channels == 4 ? LMV_PF_RGBA16 : LMV_PF_RGB16;
    return image.channels == 4 ? LMV_PF_RGBA8 : LMV_PF_RGB8;
}

// Releases the engine and the profile on every way out.
struct Session {
    EngineLibrary& lib;
    LMVENGINE* engine = nullptr;
    LMVPROFILE* profile = nullptr;
    explicit Session(EngineLibrary& l) : lib(l) {}
    ~Session()
    {
        if (profile)
            lib.ReleaseProfile(profile);
        if (engine)
            lib.DestroyEngine(engine);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    lmv::ignoreFileSizeSignal();
    // One photograph's steps take turns on the same threads instead of each starting its own.
    LmvWorkKeepThreads();
    Options o;
    std::string error;
    if (!parseArgs(argc, argv, o, error))
        return fail(error, 2);
    if (o.help) {
        fputs(kHelp, stdout);
        return 0;
    }
    const io::FileType outType = io::fileTypeFromName(o.output);
    if (outType == io::FileType::Unknown)
        return fail("cannot tell the file type of '" + o.output + "' (use .jpg, .jpeg, .png, .tif or .tiff)", 2);
    if (lmv::sameFile(o.input, o.output))
        return fail("'" + o.output + "' is the input itself; name another OUTPUT file", 2);
    // Neither mode develops a camera raw (the platform opens no raw library here): say so, not
    // what the image reading makes of a raw's TIFF structure.
    const QString input = QFile::decodeName(QByteArray::fromStdString(o.input));
    if (BitmapUtils::isCameraRaw(input))
        return fail(BitmapUtils::cameraRawRefusal(input).toStdString());
    if (o.platform)
        return runThroughPlatform(executableDir() + "/../lib/lumivant", o.input, o.output, o.json);

    io::Image image;
    io::SourceInfo source;
    if (!io::readImage(o.input, image, source, error))
        return fail(error);
    // A part of the file that carries nothing of the picture, damaged: read without it, and said.
    if (!source.leftOut.empty())
        fprintf(stderr, "lmv-correct: %s\n", lmv::printableText("'" + o.input + "': " + source.leftOut).c_str());
    // The engine works in sRGB, as the platform does: pixels in another embedded profile (the
    // ProPhoto RGB of a development, say) would otherwise be corrected with shifted hues. A
    // profile that cannot be used leaves them read as sRGB, as the platform leaves them.
    if (!source.iccProfile.empty() && io::isUsableRgbProfile(source.iccProfile) &&
        !io::convertProfile(image, source.iccProfile, {}, error))
        return fail("cannot convert '" + o.input + "' to sRGB: " + error);
    if (image.stride > size_t(INT_MAX))
        return fail("'" + o.input + "' is too large for the engine");

    EngineLibrary lib;
    if (!lib.load(error))
        return fail(error);
    Session session(lib);
    session.engine = lib.CreateEngine();
    if (!session.engine)
        return fail("cannot create an engine (out of memory)");
    if (o.threads == 1)
        lib.SetSingleThreadedEngine(session.engine, true);

    LMVIMAGE img{image.width, image.height, int32_t(image.stride), formatOf(image), image.pixels.data()};
    LMVPARAM param;
    lib.SetParam(&param, o.preset);
    session.profile = lib.Calc(&img, nullptr, session.engine, o.mask, -1, nullptr, nullptr, nullptr, 0);
    if (!session.profile)
        return fail("the analysis of '" + o.input + "' produced no profile");
    const int analysed[4] = {session.profile->iCoreStatus, session.profile->iNoiseStatus,
                             session.profile->iFBStatus, session.profile->iRedEyeStatus};
    // The automatic exposure strength the analysis chose for the preset's aggressiveness and tint
    // settings, whether or not the preset itself asks for it.
    LMVCOREPARAM autoIn = param.core;
    autoIn.bUseAutomaticStrengthSelection = 1;
    LMVCOREPARAM autoOut = autoIn;
    lib.GetRecommendedParam(session.profile, &autoOut, &autoIn);
    const bool haveAuto = session.profile->pCore != nullptr;
    const int result = lib.Apply(&img, session.engine, session.profile, &param, nullptr, 100, nullptr);
    if (result < 0)
        return fail("the correction failed with code " + std::to_string(result));

    if (!io::writeImage(o.output, image, outType, io::WriteOptions(), error))
        return fail(error);

    if (o.json) {
        const LMVPROFILE* p = session.profile;
        std::string j = "{";
        j += "\"input\":" + jsonString(o.input) + ",\"output\":" + jsonString(o.output);
        j += ",\"engine\":" + jsonString(lib.path);
        j += ",\"width\":" + std::to_string(image.width) + ",\"height\":" + std::to_string(image.height);
        j += ",\"bits\":" + std::to_string(image.bitsPerSample) + ",\"format\":" + std::to_string(int(img.format));
        j += ",\"preset\":" + std::to_string(o.preset) + ",\"threads\":" + std::to_string(o.threads);
        j += ",\"analysis_status\":{\"core\":" + std::to_string(analysed[0]) + ",\"noise\":" +
             std::to_string(analysed[1]) + ",\"face_beautification\":" + std::to_string(analysed[2]) +
             ",\"red_eye\":" + std::to_string(analysed[3]) + "}";
        j += ",\"status\":{\"core\":" + std::to_string(p->iCoreStatus) + ",\"noise\":" +
             std::to_string(p->iNoiseStatus) + ",\"face_beautification\":" + std::to_string(p->iFBStatus) +
             ",\"red_eye\":" + std::to_string(p->iRedEyeStatus) + "}";
        j += ",\"failure_bits\":" + std::to_string(p->iFailureBits);
        j += ",\"feature_mask\":" + std::to_string(p->iFeatureMask);
        j += ",\"apply_result\":" + std::to_string(result);
        j += ",\"core_strength\":" + std::to_string(param.core.iStrength);
        j += ",\"auto_strength\":" + (haveAuto ? std::to_string(autoOut.iStrength) : std::string("null"));
        const int faces = lib.FAEFaceCount(session.profile);
        j += ",\"fae_face_count\":" + std::to_string(faces) + ",\"fae_faces\":[";
        bool first = true;
        for (LMVFACEINFO* f = lib.EnumFAEFaceRect(session.profile, nullptr); f;
             f = lib.EnumFAEFaceRect(session.profile, f)) {
            j += first ? "" : ",";
            first = false;
            j += "{\"left\":" + std::to_string(f->face[0]) + ",\"top\":" + std::to_string(f->face[1]) +
                 ",\"width\":" + std::to_string(f->face[2]) + ",\"height\":" + std::to_string(f->face[3]) + "}";
        }
        j += "],\"abnormal_tint\":[";
        for (int m = 0; m < 4; ++m)
            j += std::string(m ? "," : "") + (lib.AbnormalTintDetected(session.profile, m) ? "true" : "false");
        j += "],\"noise_detected\":{\"preset0\":";
        j += lib.IsNoiseDetected(session.profile, 0) ? "true" : "false";
        j += ",\"preset4\":";
        j += lib.IsNoiseDetected(session.profile, 4) ? "true" : "false";
        j += "}}";
        printf("%s\n", j.c_str());
    }
    return 0;
}
