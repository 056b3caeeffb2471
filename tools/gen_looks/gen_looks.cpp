// Writes the built-in look tables into a folder (the build's stage/lib/lumivant/lut):
//   sky/             Royal, Cerulean, Aquamarine, NightEnhance, NightSky, Sunset (+ localize.xml)
//   foliage/green/   MaxGreen, Goldenrod, Evergreen, TropicalJungle, ForestGreen (+ localize.xml)
//   foliage/brown/   Mahogany, BurntSienna, Sepia, Clay, Autumn (+ localize.xml)
//   finishing/       the ten tables the platform asks for by identifier
//   aliases          identifier text and path (relative to this folder) of every table that the
//                    parameter records name by a fixed identifier
// Every table has 16 points per axis, the most the platform's engine holds. Sky looks act on
// blue hues only, foliage looks on greens or (darker) browns only; greys and skin stay. The
// finishing tables move the image as named; neutral density darkens and keeps hue.
//
//   gen_looks OUTPUT_FOLDER
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kSize = 16;
const double kPi = 3.14159265358979323846;

struct Rgb {
    double r, g, b;
};

using Transform = std::function<Rgb(Rgb)>;

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

double smoothstep(double e0, double e1, double x)
{
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// ---- HSV ------------------------------------------------------------------------------------

struct Hsv {
    double h, s, v;  // h in degrees [0, 360)
};

Hsv toHsv(Rgb c)
{
    const double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    const double d = mx - mn;
    double h = 0;
    if (d > 0) {
        if (mx == c.r)
            h = 60 * std::fmod((c.g - c.b) / d, 6.0);
        else if (mx == c.g)
            h = 60 * ((c.b - c.r) / d + 2);
        else
            h = 60 * ((c.r - c.g) / d + 4);
    }
    if (h < 0)
        h += 360;
    return {h, mx > 0 ? d / mx : 0, mx};
}

Rgb toRgb(Hsv x)
{
    double h = std::fmod(x.h, 360.0);
    if (h < 0)
        h += 360;
    const double c = x.v * x.s, hp = h / 60, q = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1)), m = x.v - c;
    Rgb o{0, 0, 0};
    if (hp < 1)
        o = {c, q, 0};
    else if (hp < 2)
        o = {q, c, 0};
    else if (hp < 3)
        o = {0, c, q};
    else if (hp < 4)
        o = {0, q, c};
    else if (hp < 5)
        o = {q, 0, c};
    else
        o = {c, 0, q};
    return {o.r + m, o.g + m, o.b + m};
}

double hueDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    return d > 180 ? 360 - d : d;
}

// ---- selective looks ---------------------------------------------------------------------------

// A hue band (centre, half width) of coloured pixels; brightness limits keep light skin out of
// the brown band.
struct Band {
    double centre, halfWidth;
    double maxValue;  // pixels brighter than this are left alone (1: no limit)
};

struct Shift {
    double hue;         // degrees added at full weight
    double saturation;  // factor at full weight
    double value;       // factor at full weight
};

double weight(const Band& band, const Hsv& c)
{
    const double d = hueDistance(c.h, band.centre);
    if (d >= band.halfWidth)
        return 0;
    const double hue = 0.5 * (1 + std::cos(kPi * d / band.halfWidth));
    const double chroma = smoothstep(0.04, 0.2, c.s * c.v);  // greys stay
    const double bright = band.maxValue >= 1 ? 1 : 1 - smoothstep(band.maxValue - 0.2, band.maxValue, c.v);
    return hue * chroma * bright;
}

Transform selective(Band band, Shift shift)
{
    return [band, shift](Rgb in) {
        const Hsv c = toHsv(in);
        const double w = weight(band, c);
        if (w <= 0)
            return in;
        const Hsv out{c.h + shift.hue * w, clamp01(c.s * (1 + (shift.saturation - 1) * w)),
                      clamp01(c.v * (1 + (shift.value - 1) * w))};
        return toRgb(out);
    };
}

const Band kSky{215, 50, 1};
const Band kGreen{110, 55, 1};
const Band kBrown{28, 24, 0.7};

// ---- global tables -------------------------------------------------------------------------------

double luma(Rgb c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// Chroma around the pixel's luma scaled by `k(saturation)`.
Transform chroma(std::function<double(double)> k)
{
    return [k](Rgb in) {
        const double l = luma(in), f = k(toHsv(in).s);
        return Rgb{clamp01(l + (in.r - l) * f), clamp01(l + (in.g - l) * f), clamp01(l + (in.b - l) * f)};
    };
}

Transform gains(double r, double g, double b)
{
    return [r, g, b](Rgb in) { return Rgb{clamp01(in.r * r), clamp01(in.g * g), clamp01(in.b * b)}; };
}

// ---- files -----------------------------------------------------------------------------------

bool makeFolder(const std::string& path)
{
    std::string partial;
    size_t from = 0;
    while (from <= path.size()) {
        const size_t slash = path.find('/', from);
        partial = path.substr(0, slash == std::string::npos ? path.size() : slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    return true;
}

// Written beside the target and renamed over it: a failed run leaves the old file.
bool writeFile(const std::string& path, const std::string& content)
{
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)std::remove(temp.c_str());
        return false;
    }
    return true;
}

std::string cube(const std::string& title, const Transform& t)
{
    std::string text = "TITLE \"" + title + "\"\nLUT_3D_SIZE " + std::to_string(kSize) +
                       "\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n\n";
    char line[64];
    for (int b = 0; b < kSize; ++b)
        for (int g = 0; g < kSize; ++g)
            for (int r = 0; r < kSize; ++r) {  // red runs fastest
                const double step = 1.0 / (kSize - 1);
                const Rgb o = t({r * step, g * step, b * step});
                std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", clamp01(o.r), clamp01(o.g), clamp01(o.b));
                text += line;
            }
    return text;
}

struct LookRecipe {
    const char* name;
    Transform transform;
};

struct Folder {
    const char* path;  // relative to the output folder
    const char* group;
    std::vector<LookRecipe> looks;
};

std::string localize(const Folder& f)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><looks><group><names><name lang=\"en\">";
    xml += f.group;
    xml += "</name></names>";
    int order = 0;
    for (const LookRecipe& l : f.looks)
        xml += std::string("<look><names><name lang=\"en\">") + l.name + "</name></names><filename>" + l.name +
               ".cube</filename><order>" + std::to_string(order++) + "</order></look>";
    return xml + "</group></looks>\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_looks OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::vector<Folder> folders = {
        {"sky",
         "Sky",
         {{"Royal", selective(kSky, {6, 1.35, 0.88})},
          {"Cerulean", selective(kSky, {-10, 1.2, 1.05})},
          {"Aquamarine", selective(kSky, {-28, 1.15, 1.0})},
          {"NightEnhance", selective(kSky, {0, 1.2, 0.75})},
          {"NightSky", selective(kSky, {15, 1.3, 0.6})},
          {"Sunset", selective(kSky, {40, 1.1, 0.9})}}},
        {"foliage/green",
         "Green foliage",
         {{"MaxGreen", selective(kGreen, {0, 1.4, 1.05})},
          {"Goldenrod", selective(kGreen, {-30, 1.2, 1.0})},
          {"Evergreen", selective(kGreen, {15, 1.1, 0.85})},
          {"TropicalJungle", selective(kGreen, {5, 1.5, 0.95})},
          {"ForestGreen", selective(kGreen, {0, 1.15, 0.75})}}},
        {"foliage/brown",
         "Brown foliage",
         {{"Mahogany", selective(kBrown, {-12, 1.25, 0.9})},
          {"BurntSienna", selective(kBrown, {-6, 1.4, 1.0})},
          {"Sepia", selective(kBrown, {5, 0.6, 1.0})},
          {"Clay", selective(kBrown, {0, 0.8, 1.08})},
          {"Autumn", selective(kBrown, {8, 1.35, 1.0})}}},
        {"finishing",
         "Finishing",
         {{"vibrancy", chroma([](double s) { return 1 + 0.5 * (1 - s); })},
          {"neutral-density", gains(0.6, 0.6, 0.6)},
          {"saturation-minus", chroma([](double) { return 0.5; })},
          {"saturation-plus", chroma([](double) { return 1.5; })},
          {"temperature-minus", gains(0.9, 0.97, 1.1)},
          {"temperature-plus", gains(1.1, 1.0, 0.88)},
          {"tint-minus", gains(0.95, 1.06, 0.95)},
          {"tint-plus", gains(1.06, 0.94, 1.06)},
          {"vibrance-minus", chroma([](double s) { return 1 - 0.5 * (1 - s); })},
          {"vibrance-plus", chroma([](double s) { return 1 + 0.6 * (1 - s); })}}},
    };
    for (const Folder& f : folders) {
        const std::string folder = out + "/" + f.path;
        if (!makeFolder(folder)) {
            std::fprintf(stderr, "gen_looks: cannot create %s\n", folder.c_str());
            return 1;
        }
        for (const LookRecipe& l : f.looks) {
            const std::string path = folder + "/" + l.name + ".cube";
            if (!writeFile(path, cube(l.name, l.transform))) {
                std::fprintf(stderr, "gen_looks: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        // The finishing tables are found by identifier only; they form no look group.
        if (std::strcmp(f.path, "finishing") != 0 && !writeFile(folder + "/localize.xml", localize(f))) {
            std::fprintf(stderr, "gen_looks: cannot write %s/localize.xml\n", folder.c_str());
            return 1;
        }
    }
    // The identifiers that parameter records and the platform use for these tables.
    const char* const aliases[][2] = {
        {"9b898c586addc5d7f27a03b2790523f4", "sky/Royal.cube"},
        {"1e4b9d7a94e52ea08ee4114e99cd5b2f", "sky/Sunset.cube"},
        {"acbcb87325e4eeab427daab1ddb6bda3", "foliage/green/MaxGreen.cube"},
        {"a150dd7b4dd12da3fa540df95dde938f", "foliage/green/Goldenrod.cube"},
        {"7215dd55be396c262099798f7d37f084", "foliage/green/Evergreen.cube"},
        {"c38430dc8256b608db843e07b649dd98", "foliage/brown/BurntSienna.cube"},
        {"a5dc5b180d3e730407cdf780dd7e3a8c", "foliage/brown/Autumn.cube"},
        {"a6a3452137ae3e0e5bb2bbf6baacce92", "finishing/vibrancy.cube"},
        {"9797fcf45953921075dfb2d373c1e8fd", "finishing/neutral-density.cube"},
        {"ce27d4546def1065c939f91a3f50f939", "finishing/saturation-minus.cube"},
        {"c9349a16c36319d67d3e379f87b1bd75", "finishing/saturation-plus.cube"},
        {"8e3a0b3100c52d0fd831ecc197cc1d31", "finishing/temperature-minus.cube"},
        {"a41b6ff52b78417c80598886fb483013", "finishing/temperature-plus.cube"},
        {"dfc07639510386f5efe7d0820184f2ab", "finishing/tint-minus.cube"},
        {"aad5d9869cf2ad59c079e375cc4f8231", "finishing/tint-plus.cube"},
        {"ef0f6b5a6499e293fd67902dff4ccbd0", "finishing/vibrance-minus.cube"},
        {"184b5ad4e50a0ef7fcbe7b0de53a1905", "finishing/vibrance-plus.cube"},
    };
    std::string table = "# identifier, table path relative to this folder (written by tools/gen_looks)\n";
    for (const auto& a : aliases)
        table += std::string(a[0]) + " " + a[1] + "\n";
    if (!writeFile(out + "/aliases", table)) {
        std::fprintf(stderr, "gen_looks: cannot write %s/aliases\n", out.c_str());
        return 1;
    }
    return 0;
}
