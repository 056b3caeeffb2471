/*
 * Builds the report's test material in memory: damaged copies of a photograph and seven drawn
 * scenes. degrade applies one entry of degradationTable to the 8-bit levels, except that exposure
 * goes through linear light and JPEG through a temporary file. The scene functions behind
 * generatedScenes draw in painter's order, later shapes over earlier ones, with paint and coverage
 * giving soft edges. Random numbers come from engines created with fixed seeds inside each call,
 * so no state passes from one call to the next. Only the deep-sky scene fills the faint and sky
 * masks; for the others they stay empty, which callers use to tell them apart.
 */
#include "Scenes.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <stdlib.h>
#include <unistd.h>

#include "ImageIO.h"

namespace io = lmv::imageio;

namespace {

// Rounds to the nearest level, halves upwards, and limits to 0 to 255: 127.5 becomes 128 and -3
// becomes 0.
uint8_t clamp8(double v)
{
    return uint8_t(std::min(255.0, std::max(0.0, std::floor(v + 0.5))));
}

// Box-Muller over a fixed engine: the same noise on every standard library.
struct Gauss {
    std::mt19937 rng;
    explicit Gauss(uint32_t seed) : rng(seed) {}
    // The added half keeps the value strictly between 0 and 1, so the logarithm below never gets a
    // zero.
    double uniform() { return (double(rng()) + 0.5) / 4294967296.0; }
    double operator()()
    {
        // Two separate declarations fix the order of the two draws. Each call uses up two numbers
        // of the engine and returns one normal value of mean 0 and deviation 1.
        const double u = uniform(), v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }
};

double toLinear(double v) { return std::pow(v / 255.0, 2.2); }
double toLevel(double lin) { return 255.0 * std::pow(std::max(0.0, lin), 1.0 / 2.2); }

// Coverage of a shape at (x, y), 4 x 4 samples a pixel, for soft edges as a drawing program
// renders them.
template <typename Inside>
double coverage(int x, int y, Inside inside)
{
    // The samples lie at 1/8, 3/8, 5/8 and 7/8 of the pixel each way, so the result moves in steps
    // of 1/16.
    int n = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            n += inside(x + (i + 0.5) / 4.0, y + (j + 0.5) / 4.0) ? 1 : 0;
    return n / 16.0;
}

// Blends one colour over the image by coverage. inside gets continuous coordinates in which pixel
// x spans x to x + 1. A quarter-covered pixel of red 220 on white 255 becomes 255 x 0.75 + 220 x
// 0.25 = 246.
template <typename Inside>
void paint(Rgb8& img, const uint8_t rgb[3], Inside inside)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const double c = coverage(x, y, inside);
            if (c <= 0)
                continue;
            uint8_t* p = img.at(x, y);
            for (int k = 0; k < 3; ++k)
                p[k] = clamp8(p[k] * (1 - c) + rgb[k] * c);
        }
}

void fill(Rgb8& img, uint8_t r, uint8_t g, uint8_t b)
{
    for (size_t i = 0; i < img.pixels(); ++i) {
        img.px[i * 3] = r;
        img.px[i * 3 + 1] = g;
        img.px[i * 3 + 2] = b;
    }
}

// h is in degrees and must not be negative; 360 wraps round to 0. s and v run from 0 to 1. For h =
// 90 with s and v at 1, hp is 1.5 and x is 0.5, which gives 128, 255, 0.
void hsvToRgb(double h, double s, double v, uint8_t out[3])
{
    const double c = v * s, hp = std::fmod(h, 360.0) / 60.0, x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1) r = c, g = x;
    else if (hp < 2) r = x, g = c;
    else if (hp < 3) g = c, b = x;
    else if (hp < 4) g = x, b = c;
    else if (hp < 5) r = x, b = c;
    else r = c, b = x;
    const double m = v - c;
    out[0] = clamp8((r + m) * 255);
    out[1] = clamp8((g + m) * 255);
    out[2] = clamp8((b + m) * 255);
}

// A flat-colour logo on white: soft-edged shapes and a black word-like band.
Scene logo()
{
    Scene s{"logo", Rgb8::make(480, 320), {}, {}};
    fill(s.image, 255, 255, 255);
    const uint8_t red[3] = {220, 30, 40}, blue[3] = {20, 70, 200}, yellow[3] = {250, 200, 20}, black[3] = {20, 20, 20};
    paint(s.image, red, [](double x, double y) { return (x - 120) * (x - 120) + (y - 130) * (y - 130) < 70 * 70; });
    paint(s.image, blue, [](double x, double y) { return x > 200 && x < 330 && y > 60 && y < 200; });
    // A triangle with its tip at y = 60 that widens by 0.45 a side with each row, up to 63 either
    // side of x = 400.
    paint(s.image, yellow, [](double x, double y) { return y < 200 && y > 60 && std::fabs(x - 400) < (y - 60) * 0.45; });
    for (int i = 0; i < 7; ++i)
        paint(s.image, black, [i](double x, double y) {
            // Seven bars 38 wide, 52 apart. Bars 1 and 4 have a gap 10 high cut through them,
            // which makes the row look less regular.
            return y > 240 && y < 280 && x > 60 + i * 52 && x < 60 + i * 52 + 38 && !(i % 3 == 1 && y > 255 && y < 265);
        });
    return s;
}

// A cartoon: a graded sky, flat hills, a figure in flat fills with dark outlines and banded shading.
Scene cartoon()
{
    Scene s{"cartoon", Rgb8::make(480, 360), {}, {}};
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 480; ++x) {
            uint8_t* p = s.image.at(x, y);
            // Bands run from 0 to 14, so the colour goes from 110, 170 at the top to 194, 226 at
            // the bottom and stays within a byte.
            const int band = y / 24;  // posterised sky, as cel shading draws it
            p[0] = uint8_t(110 + band * 6);
            p[1] = uint8_t(170 + band * 4);
            p[2] = 240;
        }
    const uint8_t hill[3] = {90, 170, 60}, dark[3] = {30, 30, 40}, skin[3] = {250, 205, 160},
                  shirt[3] = {230, 60, 50}, shade[3] = {180, 40, 35}, sun[3] = {255, 220, 60};
    paint(s.image, sun, [](double x, double y) { return (x - 400) * (x - 400) + (y - 60) * (y - 60) < 35 * 35; });
    paint(s.image, hill, [](double x, double y) { return y > 250 + 30 * std::sin(x / 60.0); });
    // The grown shape has to be painted first: the fill then covers all of it but a dark border 4
    // pixels wide.
    auto outlined = [&](const uint8_t* col, auto inside, auto insideGrown) {
        paint(s.image, dark, insideGrown);
        paint(s.image, col, inside);
    };
    outlined(shirt, [](double x, double y) { return std::fabs(x - 240) < 60 && y > 190 && y < 300; },
             [](double x, double y) { return std::fabs(x - 240) < 64 && y > 186 && y < 304; });
    paint(s.image, shade, [](double x, double y) { return x > 262 && x < 300 && y > 190 && y < 300; });
    outlined(skin, [](double x, double y) { return (x - 240) * (x - 240) + (y - 140) * (y - 140) < 50 * 50; },
             [](double x, double y) { return (x - 240) * (x - 240) + (y - 140) * (y - 140) < 54 * 54; });
    // Drawn after the skin, which would otherwise hide it: two dots of radius 6 and a curved line
    // about 4 thick.
    paint(s.image, dark, [](double x, double y) {
        return (x - 222) * (x - 222) + (y - 130) * (y - 130) < 36 || (x - 258) * (x - 258) + (y - 130) * (y - 130) < 36 ||
               (std::fabs(y - 160 - (x - 240) * (x - 240) / 60.0) < 2 && std::fabs(x - 240) < 18);
    });
    return s;
}

// A hue wheel, saturation rising to full at the rim, at the given value on a plain backdrop.
Scene colourWheel(const char* name, double value, uint8_t backdrop)
{
    Scene s{name, Rgb8::make(400, 400), {}, {}};
    fill(s.image, backdrop, backdrop, backdrop);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            const double dx = x + 0.5 - 200, dy = y + 0.5 - 200, r = std::sqrt(dx * dx + dy * dy);
            // The disc ends at radius 180, but saturation is already full at 150, which leaves a
            // ring of fully saturated colour.
            if (r >= 180)
                continue;
            uint8_t c[3];
            // atan2 gives -180 to 180 degrees; adding 180 brings the hue into the range hsvToRgb
            // needs.
            hsvToRgb(std::atan2(dy, dx) * 57.29577951308232 + 180, std::min(1.0, r / 150.0), value, c);
            std::copy(c, c + 3, s.image.at(x, y));
        }
    return s;
}

// A chart of 24 flat patches (our own colours: primaries, secondaries, skin, foliage, sky, greys)
// in a dark frame.
Scene colourChart()
{
    static const uint8_t patches[24][3] = {
        {115, 82, 68},  {194, 150, 130}, {98, 122, 157},  {87, 108, 67},   {133, 128, 177}, {103, 189, 170},
        {214, 126, 44}, {80, 91, 166},   {193, 90, 99},   {94, 60, 108},   {157, 188, 64},  {224, 163, 46},
        {56, 61, 150},  {70, 148, 73},   {175, 54, 60},   {231, 199, 31},  {187, 86, 149},  {8, 133, 161},
        {243, 243, 242}, {200, 200, 200}, {160, 160, 160}, {122, 122, 121}, {85, 85, 85},   {52, 52, 52}};
    Scene s{"chart", Rgb8::make(480, 320), {}, {}};
    fill(s.image, 30, 30, 30);
    for (int i = 0; i < 24; ++i) {
        // Six columns and four rows with 8 pixels of frame between the patches. The last patch
        // ends at x = 470, y = 306, inside the 480 x 320 image.
        const int cx = 10 + (i % 6) * 78, cy = 10 + (i / 6) * 76;
        for (int y = cy; y < cy + 68; ++y)
            for (int x = cx; x < cx + 70; ++x)
                std::copy(patches[i], patches[i] + 3, s.image.at(x, y));
    }
    return s;
}

// A grey ramp with a band of the same levels: neutral must stay neutral.
Scene greyRamp()
{
    Scene s{"grey ramp", Rgb8::make(512, 128), {}, {}};
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 512; ++x) {
            // Each level is two pixels wide: 0 to 255 from left to right in the upper 96 rows, and
            // the reverse below.
            const uint8_t v = uint8_t(y < 96 ? x / 2 : 255 - x / 2);
            uint8_t* p = s.image.at(x, y);
            p[0] = p[1] = p[2] = v;
        }
    return s;
}

// A deep-sky field: a black sky with sensor noise, stars of every brightness and faint galaxies a
// few levels above the sky.
Scene deepSky()
{
    const int w = 640, h = 427;
    // No pixel starts out as faint and every one as sky; addBlob then marks galaxy cores and takes
    // away the sky that a blob lights up.
    Scene s{"deep sky", Rgb8::make(w, h), std::vector<uint8_t>(size_t(w) * h, 0), std::vector<uint8_t>(size_t(w) * h, 1)};
    // Light is summed unrounded and unlimited, so overlapping blobs add up and rounding happens
    // once, together with the noise.
    std::vector<double> lum(size_t(w) * h * 3, 0.0);
    std::mt19937 rng(2026);
    auto uni = [&](double a, double b) { return a + (b - a) * (double(rng()) / 4294967295.0); };
    auto addBlob = [&](double cx, double cy, double sx, double sy, double angle, double peak, const double tint[3],
                       bool isFaint) {
        const double ca = std::cos(angle), sa = std::sin(angle);
        // Beyond four sigmas the blob is below 0.0004 of its peak, so the loops leave the rest of
        // the image alone.
        const int reach = int(4 * std::max(sx, sy)) + 1;
        for (int y = std::max(0, int(cy) - reach); y < std::min(h, int(cy) + reach); ++y)
            for (int x = std::max(0, int(cx) - reach); x < std::min(w, int(cx) + reach); ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                // Turns the offset into the blob's own axes and measures it in sigmas, so one
                // formula serves round stars and tilted galaxies.
                const double u = (dx * ca + dy * sa) / sx, v = (-dx * sa + dy * ca) / sy;
                const double f = std::exp(-0.5 * (u * u + v * v));
                const size_t i = size_t(y) * w + x;
                for (int k = 0; k < 3; ++k)
                    lum[i * 3 + k] += peak * f * tint[k];
                // A share of 0.02 is reached about 2.8 sigmas out, so the glow around a star is
                // not taken for empty sky.
                if (f > 0.02)
                    s.sky[i] = 0;
                // Within one sigma a galaxy still has at least 0.6 of its peak, so the mask covers
                // only the part that can be told from the sky.
                if (isFaint && u * u + v * v < 1.0)
                    s.faint[i] = 1;
            }
    };
    const double white[3] = {1, 1, 1}, warm[3] = {1.0, 0.9, 0.75}, blue[3] = {0.8, 0.9, 1.0};
    for (int i = 0; i < 400; ++i) {
        // The cube makes most stars dim: a draw of 0.5 gives a peak of 12 + 30 = 42 and a sigma of
        // 0.9. Brighter stars are also drawn larger.
        const double peak = 12 + 240 * std::pow(uni(0, 1), 3.0), sigma = 0.7 + 1.2 * peak / 255;
        addBlob(uni(0, w), uni(0, h), sigma, sigma, 0, peak, i % 3 ? white : (i % 2 ? warm : blue), false);
    }
    // Eight galaxies on a grid of four by two, each shifted by up to 20 pixels. Their peaks of 6
    // to 10 levels stand not far above the noise added below.
    for (int i = 0; i < 8; ++i)
        addBlob(60 + (i % 4) * 160 + uni(-20, 20), 110 + (i / 4) * 200 + uni(-20, 20), uni(8, 14), uni(3, 6),
                uni(0, 3.14), uni(6, 10), i % 2 ? warm : white, true);
    Gauss g(7);
    // The sky sits at level 12 with noise of sigma 2, six sigmas above black, so the limit at 0
    // hardly bends the noise.
    for (size_t i = 0; i < size_t(w) * h; ++i)
        for (int k = 0; k < 3; ++k)
            s.image.px[i * 3 + k] = clamp8(12 + lum[i * 3 + k] + 2.0 * g());
    return s;
}

}  // namespace

std::vector<Degradation> degradationTable()
{
    using D = Degradation;
    // The order matters: a case's degradation is found by its place in this table. Gains that are
    // left out keep their default of 1.
    return {
        {"original", D::None},
        {"exposure x0.45", D::Exposure, 0.45f},
        {"exposure x1.6", D::Exposure, 1.6f},
        {"warm strong", D::Cast, 1.0f, 0.85f, 0.70f},
        {"warm mild", D::Cast, 1.0f, 0.93f, 0.85f},
        {"cool strong", D::Cast, 0.70f, 0.85f, 1.0f},
        {"cool mild", D::Cast, 0.85f, 0.93f, 1.0f},
        {"green strong", D::Cast, 0.80f, 1.0f, 0.80f},
        {"green mild", D::Cast, 0.90f, 1.0f, 0.90f},
        {"magenta strong", D::Cast, 1.0f, 0.80f, 1.0f},
        {"magenta mild", D::Cast, 1.0f, 0.90f, 1.0f},
        {"noise s4", D::Noise, 4},
        {"noise s8", D::Noise, 8},
        {"noise s12", D::Noise, 12},
        {"jpeg q30", D::Jpeg, 30},
    };
}

// out starts as a copy, which also gives it its size, so every kind only overwrites samples. Only
// the JPEG kind can fail; error then holds the reason and out is still the undegraded copy.
bool degrade(const Rgb8& in, const Degradation& d, Rgb8& out, std::string& error)
{
    out = in;
    const size_t n = in.pixels() * 3;
    switch (d.kind) {
    case Degradation::None:
        break;
    // At a factor of 0.45, level 200 becomes 139 and not 90, since the levels change by 0.45 to
    // the power 1 / 2.2.
    case Degradation::Exposure:
        // Exposure scales light, not levels.
        for (size_t i = 0; i < n; ++i)
            out.px[i] = clamp8(toLevel(toLinear(in.px[i]) * d.a));
        break;
    case Degradation::Cast: {
        const float gain[3] = {d.a, d.b, d.c};
        for (size_t i = 0; i < n; ++i)
            out.px[i] = clamp8(in.px[i] * double(gain[i % 3]));
        break;
    }
    case Degradation::Noise: {
        // The seed depends on sigma alone, so each photograph gets the same sequence of noise at a
        // given strength, and the strengths differ from one another.
        Gauss g(uint32_t(1000 + d.a));
        for (size_t i = 0; i < n; ++i)
            out.px[i] = clamp8(in.px[i] + d.a * g());
        break;
    }
    case Degradation::Jpeg: {
        io::Image img;
        img.allocate(in.width, in.height, 3, 8);
        for (int y = 0; y < in.height; ++y)
            std::copy(in.at(0, y), in.at(0, y) + size_t(in.width) * 3, img.row(y));
        char name[] = "/tmp/lmv-quality-XXXXXX";
        // mkstemp reserves a unique name by creating the file. The JPEG goes beside it under that
        // name plus an extension, which is why two files are removed below.
        const int fd = mkstemp(name);
        if (fd < 0) {
            error = "cannot make a temporary file";
            return false;
        }
        (void)close(fd);  // an empty probe file: it holds nothing to lose
        const std::string path = std::string(name) + ".jpg";
        io::WriteOptions wo;
        wo.jpegQuality = int(d.a);
        io::Image back;
        // The read is skipped when the write has failed, and error keeps the reason of whichever
        // step it was.
        const bool ok = io::writeImage(path, img, io::FileType::Jpeg, wo, error) && io::readImage(path, back, error);
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)unlink(path.c_str());
        (void)unlink(name);
        if (!ok)
            return false;
        // Steps by the decoded image's own pixel size and takes three bytes, so a wider pixel
        // would still land in the right place.
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x)
                std::copy(back.row(y) + size_t(x) * back.bytesPerPixel(), back.row(y) + size_t(x) * back.bytesPerPixel() + 3,
                          out.at(x, y));
        break;
    }
    }
    return true;
}

std::vector<Scene> generatedScenes()
{
    return {logo(), cartoon(), colourWheel("wheel", 1.0, 255), colourWheel("dark wheel", 0.7, 0), colourChart(), greyRamp(),
            deepSky()};
}
