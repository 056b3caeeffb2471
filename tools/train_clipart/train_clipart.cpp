// Trains the engine's clip-art classifier and writes it as engine/ClipartModel.inc.
//
// Clip art: icon PNGs (composited over plain or graded backdrops, rescaled, some saved as JPEG)
// and drawings made here (flat shapes, outlines, lines, lettering). Photographs: crops, rescales,
// flips and colour, exposure, focus, noise and JPEG variants of the given photographs (one by one
// with --photo, or a list of "name path" lines with --photo-list), photo-like scenes made here
// (graded skies with sensor noise over fractal ground) and wide skies made here (curved
// gradients, sun glow, clouds, wires, land or water, reduced as a camera's file is). Every
// sample's descriptors come from the engine's own analysis pass, so the model sees exactly what
// the engine computes. A fifth of the icon names, drawings and photo variants is held out; the
// committed model is the one trained without them, and its held-out figures are printed. C is
// chosen by cross-validation whose folds split by source (icon name, photograph), unless --C
// fixes it. Leave-one-out figures (--leave-out NAME, or all) train without any variant of a
// photograph and test on all of them; --test-photo photographs are never trained on, only tested.
//
// usage: train_clipart OUT.inc --icons DIR [--icons DIR...] [--photo FILE...] [--photo-list FILE]
//                      [--test-photo FILE...] [--leave-out NAME|all...] [--max-icons N] [--drawings N]
//                      [--variants N] [--scenes N] [--skies N] [--photo-weight W] [--seed N] [--jobs N]
//                      [--show-misses 0|1] [--dump DIR] [--C C]
#include <svm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <fstream>
#include <sstream>
#include <atomic>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Calculate.h"
#include "Core.h"
#include "LmvDrivers.h"
#include "cd_detect.h"

namespace fs = std::filesystem;

namespace {

const int kFeatureNumbers[kCdFeatures] = {1,  2,  4,  5,  7,  8,  10, 11, 13, 14, 16, 17, 19, 20, 22, 23, 25, 26, 28, 29,
                                          31, 32, 34, 35, 37, 38, 40, 41, 43, 44, 46, 47, 49, 50, 51, 54, 55, 56, 59, 60,
                                          61, 64, 65, 66, 69, 70, 71, 74, 75, 76, 79, 80, 81, 84, 85, 86, 88, 89, 90};

struct Sample {
    std::array<double, kCdDescriptors> d;
    int label;          // +1 clip art, -1 photograph
    std::string group;  // icon name, drawing number, photo name, or scene or sky number
    bool heldOut;
    int kind;           // see Kind
    std::string what;   // how a photograph's variant was made
};

enum Kind { kIcon, kDrawing, kPhoto, kScene, kSky, kTestPhoto };

// Runs fn(0..n-1) on up to `jobs` threads.
template <class Fn>
void parallelFor(int n, int jobs, Fn fn)
{
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < std::max(1, std::min(jobs, n)); ++t)
        pool.emplace_back([&]() {
            for (int i; (i = next++) < n;)
                fn(i);
        });
    for (auto& th : pool)
        th.join();
}

// The engine's descriptors of a BGR image; false when the pass gives no record.
bool describe(const cv::Mat& bgr, std::array<double, kCdDescriptors>& out)
{
    cv::Mat img = bgr.isContinuous() ? bgr : bgr.clone();
    LumivantImageTransfer view{};
    view.iFormat = 0;
    view.iWidth = img.cols;
    view.iHeight = img.rows;
    view.iStride = (int)img.step;
    view.iColumnStep = 3;
    view.pBlue = img.data;
    view.pGreen = img.data + 1;
    view.pRed = img.data + 2;
    LUMIVANTIMAGEBLOB* blob = AllocImageBlob(&view);
    if (!blob)
        return false;
    void* result = CalcImageBlobParam(blob, 0x80, 0, nullptr, nullptr, 1);
    FreeImageBlob(blob);
    if (reinterpret_cast<uintptr_t>(result) <= 3)
        return false;
    auto* p = static_cast<LVIMAGEPARAM*>(result);
    for (int i = 0; i < kCdDescriptors; ++i)
        out[i] = getCdDescriptor(p, i);
    ReleaseLMVBlock(p);
    return true;
}

uint32_t hashOf(const std::string& s)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : s)
        h = (h ^ c) * 16777619u;
    return h;
}

cv::Scalar randomColour(std::mt19937& rng, int lo = 0, int hi = 255)
{
    std::uniform_int_distribution<int> u(lo, hi);
    return cv::Scalar(u(rng), u(rng), u(rng));
}

cv::Mat backdrop(std::mt19937& rng, int w, int h)
{
    std::uniform_real_distribution<double> u(0, 1);
    const double kind = u(rng);
    cv::Mat m(h, w, CV_8UC3);
    if (kind < 0.5)
        m.setTo(cv::Scalar(255, 255, 255));
    else if (kind < 0.75)
        m.setTo(randomColour(rng, 180, 255));
    else if (kind < 0.9)
        m.setTo(randomColour(rng));
    else {
        const cv::Scalar a = randomColour(rng), b = randomColour(rng);
        for (int y = 0; y < h; ++y) {
            const double t = h > 1 ? (double)y / (h - 1) : 0.0;
            m.row(y).setTo(a * (1 - t) + b * t);
        }
    }
    return m;
}

// The JPEG quality used, or 0.
int maybeJpeg(std::mt19937& rng, cv::Mat& img, double chance, int qLo, int qHi)
{
    std::uniform_real_distribution<double> u(0, 1);
    if (u(rng) >= chance)
        return 0;
    std::vector<uchar> bytes;
    const int q = std::uniform_int_distribution<int>(qLo, qHi)(rng);
    cv::imencode(".jpg", img, bytes, {cv::IMWRITE_JPEG_QUALITY, q});
    img = cv::imdecode(bytes, cv::IMREAD_COLOR);
    return q;
}

cv::Mat iconSample(std::mt19937& rng, const cv::Mat& icon)
{
    std::uniform_real_distribution<double> u(0, 1);
    const int target = std::uniform_int_distribution<int>(128, 512)(rng);
    const double scale = (double)target / std::max(icon.cols, icon.rows);
    const int interp = u(rng) < 0.1 ? cv::INTER_NEAREST : u(rng) < 0.5 ? cv::INTER_LINEAR : cv::INTER_CUBIC;
    cv::Mat scaled;
    cv::resize(icon, scaled, cv::Size(), scale, scale, interp);
    const double margin = u(rng) * 0.4;
    const int w = (int)(scaled.cols * (1 + margin)) + 1, h = (int)(scaled.rows * (1 + margin)) + 1;
    cv::Mat canvas = backdrop(rng, w, h);
    const int x0 = std::uniform_int_distribution<int>(0, w - scaled.cols)(rng);
    const int y0 = std::uniform_int_distribution<int>(0, h - scaled.rows)(rng);
    for (int y = 0; y < scaled.rows; ++y)
        for (int x = 0; x < scaled.cols; ++x) {
            cv::Vec3b& dst = canvas.at<cv::Vec3b>(y0 + y, x0 + x);
            if (scaled.channels() == 4) {
                const cv::Vec4b s = scaled.at<cv::Vec4b>(y, x);
                const int a = s[3];
                for (int c = 0; c < 3; ++c)
                    dst[c] = (uchar)((s[c] * a + dst[c] * (255 - a) + 127) / 255);
            } else {
                const cv::Vec3b s = scaled.at<cv::Vec3b>(y, x);
                dst = s;
            }
        }
    maybeJpeg(rng, canvas, 0.3, 70, 95);
    return canvas;
}

cv::Mat drawingSample(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0, 1);
    const int w = std::uniform_int_distribution<int>(200, 600)(rng);
    const int h = std::uniform_int_distribution<int>(200, 600)(rng);
    cv::Mat m = backdrop(rng, w, h);
    std::vector<cv::Scalar> palette;
    const int colours = std::uniform_int_distribution<int>(2, 8)(rng);
    for (int i = 0; i < colours; ++i)
        palette.push_back(randomColour(rng));
    const int lineType = u(rng) < 0.5 ? cv::LINE_AA : cv::LINE_8;
    const int shapes = std::uniform_int_distribution<int>(3, 25)(rng);
    auto pt = [&]() { return cv::Point(std::uniform_int_distribution<int>(0, w - 1)(rng), std::uniform_int_distribution<int>(0, h - 1)(rng)); };
    for (int i = 0; i < shapes; ++i) {
        const cv::Scalar c = palette[std::uniform_int_distribution<int>(0, colours - 1)(rng)];
        const int outline = u(rng) < 0.4 ? std::uniform_int_distribution<int>(1, 5)(rng) : 0;
        const int kind = std::uniform_int_distribution<int>(0, 5)(rng);
        const int r = std::uniform_int_distribution<int>(5, std::max(6, std::min(w, h) / 3))(rng);
        const cv::Point a = pt(), b = pt();
        switch (kind) {
        case 0:
            cv::rectangle(m, a, b, c, cv::FILLED, lineType);
            if (outline)
                cv::rectangle(m, a, b, cv::Scalar(0, 0, 0), outline, lineType);
            break;
        case 1:
            cv::circle(m, a, r, c, cv::FILLED, lineType);
            if (outline)
                cv::circle(m, a, r, cv::Scalar(0, 0, 0), outline, lineType);
            break;
        case 2:
            cv::ellipse(m, a, cv::Size(r, r / 2 + 1), u(rng) * 180, 0, 360, c, cv::FILLED, lineType);
            break;
        case 3: {
            std::vector<cv::Point> poly;
            const int n = std::uniform_int_distribution<int>(3, 7)(rng);
            for (int k = 0; k < n; ++k)
                poly.push_back(pt());
            cv::fillPoly(m, std::vector<std::vector<cv::Point>>{poly}, c, lineType);
            if (outline)
                cv::polylines(m, std::vector<std::vector<cv::Point>>{poly}, true, cv::Scalar(0, 0, 0), outline, lineType);
            break;
        }
        case 4:
            cv::line(m, a, b, c, std::uniform_int_distribution<int>(1, 8)(rng), lineType);
            break;
        default: {
            static const char* words[] = {"SALE", "Hello", "OK", "Menu", "42", "Open", "Logo", "Team"};
            cv::putText(m, words[std::uniform_int_distribution<int>(0, 7)(rng)], a,
                        std::uniform_int_distribution<int>(0, 7)(rng), 0.5 + u(rng) * 3, c,
                        std::uniform_int_distribution<int>(1, 4)(rng), lineType);
        }
        }
    }
    maybeJpeg(rng, m, 0.3, 70, 95);
    return m;
}

// A variant of a photograph; `what` says how it was made.
cv::Mat photoSample(std::mt19937& rng, const cv::Mat& photo, std::string& what)
{
    std::uniform_real_distribution<double> u(0, 1);
    const double fw = 0.25 + 0.75 * u(rng), fh = std::clamp(fw * (0.7 + 0.6 * u(rng)), 0.25, 1.0);
    const int cw = std::max(32, (int)(photo.cols * fw)), ch = std::max(32, (int)(photo.rows * fh));
    const int x0 = std::uniform_int_distribution<int>(0, photo.cols - cw)(rng);
    const int y0 = std::uniform_int_distribution<int>(0, photo.rows - ch)(rng);
    cv::Mat crop = photo(cv::Rect(x0, y0, cw, ch)).clone();
    const int target = std::uniform_int_distribution<int>(160, 640)(rng);
    const double scale = (double)target / std::max(cw, ch);
    cv::resize(crop, crop, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);
    if (u(rng) < 0.5)
        cv::flip(crop, crop, 1);

    // Colour: gamma, saturation, channel gains, brightness.
    cv::Mat f;
    crop.convertTo(f, CV_32FC3, 1.0 / 255.0);
    const double gamma = 0.7 + 0.7 * u(rng);
    cv::pow(f, gamma, f);
    const double sat = u(rng) < 0.1 ? 0.0 : 0.5 + u(rng);  // some black-and-white
    cv::Mat grey;
    cv::cvtColor(f, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(grey, grey, cv::COLOR_GRAY2BGR);
    f = grey + (f - grey) * sat;
    const cv::Scalar gains(0.85 + 0.3 * u(rng), 0.85 + 0.3 * u(rng), 0.85 + 0.3 * u(rng));
    cv::multiply(f, gains, f);
    f += cv::Scalar::all((u(rng) - 0.5) * 0.15);
    // Some overexposed, with highlights clipped flat as a camera clips them, some underexposed.
    const double exposureKind = u(rng);
    const double exposure = exposureKind < 0.2 ? 1.1 + 0.5 * u(rng) : exposureKind < 0.4 ? 0.55 + 0.35 * u(rng) : 1.0;
    f *= exposure;
    f.convertTo(crop, CV_8UC3, 255.0);
    double blur = 0, sigma = 0;
    const double blurKind = u(rng);
    if (blurKind < 0.2)
        blur = 0.5 + u(rng) * 1.5;
    else if (blurKind < 0.3)
        blur = 2.0 + u(rng) * 4.0;  // out of focus
    if (blur > 0)
        cv::GaussianBlur(crop, crop, cv::Size(0, 0), blur);
    if (u(rng) < 0.5) {
        sigma = 1 + u(rng) * 5;
        cv::Mat noise(crop.size(), CV_16SC3);
        cv::randn(noise, 0, sigma);
        cv::Mat wide;
        crop.convertTo(wide, CV_16SC3);
        wide += noise;
        wide.convertTo(crop, CV_8UC3);
    }
    const int q = maybeJpeg(rng, crop, 0.4, 60, 95);
    char text[200];
    snprintf(text, sizeof text, "crop %dx%d at %d,%d to %dx%d, gamma %.2f, saturation %.2f, exposure %.2f, blur %.2f, noise %.1f, jpeg %d",
             cw, ch, x0, y0, crop.cols, crop.rows, gamma, sat, exposure, blur, sigma, q);
    what = text;
    return crop;
}

// A photo-like scene made here: a graded sky with sensor-like noise over ground of fractal
// texture, soft and noisy as a camera records it. Five source photographs show few skies.
cv::Mat sceneSample(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0, 1);
    const int w = std::uniform_int_distribution<int>(200, 600)(rng);
    const int h = std::uniform_int_distribution<int>(200, 600)(rng);
    cv::Mat f(h, w, CV_32FC3);
    const cv::Vec3f top(0.55 + 0.4 * u(rng), 0.35 + 0.4 * u(rng), 0.1 + 0.4 * u(rng));  // blue, green, red
    const cv::Vec3f bottom = top * (float)(0.6 + 0.5 * u(rng)) + cv::Vec3f(0.15f, 0.15f, 0.15f) * (float)u(rng);
    const int horizon = (int)(h * (0.3 + 0.6 * u(rng)));
    // Ground: octaves of smoothly enlarged random noise, tinted.
    cv::Mat ground(h, w, CV_32FC1, cv::Scalar(0));
    float amplitude = 0.5f;
    for (int cell = 64; cell >= 2; cell /= 2) {
        cv::Mat small(std::max(2, h / cell), std::max(2, w / cell), CV_32FC1);
        cv::randu(small, 0.0, 1.0);
        cv::Mat big;
        cv::resize(small, big, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
        ground += big * amplitude;
        amplitude *= 0.6f;
    }
    const cv::Vec3f tint(0.1 + 0.3 * u(rng), 0.2 + 0.4 * u(rng), 0.15 + 0.4 * u(rng));
    for (int y = 0; y < h; ++y) {
        const float t = (float)y / (float)std::max(1, horizon);
        for (int x = 0; x < w; ++x) {
            if (y < horizon)
                f.at<cv::Vec3f>(y, x) = top * (1.0f - t) + bottom * t;
            else
                f.at<cv::Vec3f>(y, x) = tint * (0.4f + ground.at<float>(y, x));
        }
    }
    cv::GaussianBlur(f, f, cv::Size(0, 0), 0.6 + u(rng));
    cv::Mat noise(h, w, CV_32FC3);
    cv::randn(noise, 0.0, (1.0 + 4.0 * u(rng)) / 255.0);
    f += noise;
    cv::Mat out;
    f.convertTo(out, CV_8UC3, 255.0);
    if (u(rng) < 0.1) {
        cv::cvtColor(out, out, cv::COLOR_BGR2GRAY);
        cv::cvtColor(out, out, cv::COLOR_GRAY2BGR);
    }
    maybeJpeg(rng, out, 0.5, 70, 95);
    return out;
}

// Octaves of smoothly enlarged random noise, about 0 to 1; `coarsest` is the largest cell.
cv::Mat fractal(int w, int h, int coarsest, float falloff)
{
    cv::Mat sum(h, w, CV_32FC1, cv::Scalar(0));
    float amplitude = 0.5f;
    for (int cell = coarsest; cell >= 2; cell /= 2) {
        cv::Mat small(std::max(2, h / cell), std::max(2, w / cell), CV_32FC1);
        cv::randu(small, 0.0, 1.0);
        cv::Mat big;
        cv::resize(small, big, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
        sum += big * amplitude;
        amplitude *= falloff;
    }
    return sum;
}

// A wide-sky photograph as a camera and a reduction leave it: a curved gradient from zenith to
// horizon in the colours of day, dusk or overcast, maybe a glow around the sun, faint clouds,
// thin dark lines (wires, masts, branches) and a strip of land or water; drawn at twice the size
// and reduced, which smooths away most of the sensor noise. Such skies are the photographs most
// easily taken for a graded backdrop.
cv::Mat skySample(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0, 1);
    const int w = 2 * std::uniform_int_distribution<int>(100, 320)(rng);
    const int h = 2 * std::uniform_int_distribution<int>(100, 320)(rng);
    auto colour = [&](double lo, double hi) {
        const double kind = u(rng);
        cv::Vec3f c;  // blue, green, red
        if (kind < 0.45)
            c = cv::Vec3f(0.6 + 0.4 * u(rng), 0.35 + 0.4 * u(rng), 0.1 + 0.35 * u(rng));  // blue
        else if (kind < 0.65)
            c = cv::Vec3f(0.5 + 0.4 * u(rng), 0.3 + 0.3 * u(rng), 0.4 + 0.4 * u(rng));  // violet
        else if (kind < 0.85)
            c = cv::Vec3f(0.2 + 0.4 * u(rng), 0.4 + 0.4 * u(rng), 0.6 + 0.4 * u(rng));  // warm
        else {
            const float g = (float)(0.4 + 0.5 * u(rng));  // overcast
            c = cv::Vec3f(g, g, g) + cv::Vec3f(0.05f, 0.0f, -0.03f) * (float)u(rng);
        }
        return c * (float)(lo + (hi - lo) * u(rng));
    };
    const cv::Vec3f zenith = colour(0.4, 1.0), horizonColour = colour(0.7, 1.1);
    const double power = 0.5 + 1.5 * u(rng);
    const int horizon = u(rng) < 0.15 ? h : (int)(h * (0.45 + 0.5 * u(rng)));
    const bool glow = u(rng) < 0.35;
    const double sunX = u(rng) * w, sunY = horizon * (0.6 + 0.4 * u(rng)), sunR = (0.1 + 0.4 * u(rng)) * w;
    cv::Mat clouds;
    const double cloudAmount = u(rng) < 0.5 ? 0.05 + 0.3 * u(rng) : 0.0;
    if (cloudAmount > 0)
        clouds = fractal(w, h, 128, 0.55f);
    const cv::Vec3f groundTint(0.1 + 0.3 * u(rng), 0.15 + 0.35 * u(rng), 0.1 + 0.35 * u(rng));
    const int groundKind = std::uniform_int_distribution<int>(0, 2)(rng);  // land, water, silhouette
    cv::Mat ground = fractal(w, h, 64, 0.6f);
    cv::Mat f(h, w, CV_32FC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            cv::Vec3f& px = f.at<cv::Vec3f>(y, x);
            const int sy = y < horizon ? y : std::max(0, 2 * horizon - y);  // water mirrors the sky
            const double t = std::pow((double)sy / std::max(1, horizon), power);
            cv::Vec3f sky = zenith * (float)(1 - t) + horizonColour * (float)t;
            if (glow) {
                const double d = std::hypot(x - sunX, sy - sunY) / sunR;
                sky += cv::Vec3f(0.15f, 0.3f, 0.45f) * (float)std::exp(-d * d);
            }
            if (cloudAmount > 0) {
                const double c = std::clamp((clouds.at<float>(sy, x) - 0.55) * 4.0, 0.0, 1.0) * cloudAmount;
                sky = sky * (float)(1 - c) + cv::Vec3f(0.95f, 0.95f, 0.95f) * (float)c;
            }
            if (y < horizon)
                px = sky;
            else if (groundKind == 0)
                px = groundTint * (0.4f + ground.at<float>(y, x));
            else if (groundKind == 1)
                px = sky * (float)(0.6 + 0.2 * ground.at<float>(y, x / 8 * 8));
            else
                px = groundTint * (0.1f + 0.2f * ground.at<float>(y, x));
        }
    if (u(rng) < 0.3) {
        const int lines = std::uniform_int_distribution<int>(1, 4)(rng);
        const cv::Scalar dark = cv::Scalar::all(0.05 + 0.2 * u(rng));
        for (int i = 0; i < lines; ++i) {
            const cv::Point a(std::uniform_int_distribution<int>(0, w - 1)(rng), std::uniform_int_distribution<int>(0, horizon - 1)(rng));
            const cv::Point b(std::uniform_int_distribution<int>(0, w - 1)(rng), std::uniform_int_distribution<int>(0, h - 1)(rng));
            cv::line(f, a, b, dark, std::uniform_int_distribution<int>(1, 4)(rng), cv::LINE_AA);
        }
    }
    cv::GaussianBlur(f, f, cv::Size(0, 0), 0.5 + u(rng));
    const double sigma = u(rng) < 0.4 ? 0.0 : (0.5 + 4.0 * u(rng)) / 255.0;
    if (sigma > 0) {
        cv::Mat noise(h, w, CV_32FC3);
        cv::randn(noise, 0.0, sigma);
        f += noise;
    }
    cv::resize(f, f, cv::Size(w / 2, h / 2), 0, 0, cv::INTER_AREA);
    cv::Mat out;
    f.convertTo(out, CV_8UC3, 255.0);
    if (u(rng) < 0.1) {
        cv::cvtColor(out, out, cv::COLOR_BGR2GRAY);
        cv::cvtColor(out, out, cv::COLOR_GRAY2BGR);
    }
    maybeJpeg(rng, out, 0.5, 60, 95);
    return out;
}

struct Scaling {
    float lo[kCdFeatures], hi[kCdFeatures];
};

Scaling rangesOf(const std::vector<const Sample*>& set)
{
    Scaling s;
    for (int f = 0; f < kCdFeatures; ++f) {
        double lo = 1e300, hi = -1e300;
        for (const Sample* x : set) {
            lo = std::min(lo, x->d[kFeatureNumbers[f] - 1]);
            hi = std::max(hi, x->d[kFeatureNumbers[f] - 1]);
        }
        s.lo[f] = (float)lo;
        s.hi[f] = (float)hi;
    }
    return s;
}

cd_model headerFor(const Scaling& s)
{
    cd_model m{};
    m.gamma = 0.5f;
    std::memcpy(m.features, kFeatureNumbers, sizeof m.features);
    m.lower = -1.0f;
    m.upper = 1.0f;
    for (int f = 0; f < kCdFeatures; ++f) {
        m.range[f][0] = s.lo[f];
        m.range[f][1] = s.hi[f];
    }
    return m;
}

struct Trained {
    cd_model header;
    std::vector<std::array<float, kCdFeatures + 1>> sv;
};

// Trains on `set` (clip art first so that +1 is libsvm's first label).
double g_photoWeight = 3.0;

Trained train(std::vector<const Sample*> set, double C)
{
    std::stable_sort(set.begin(), set.end(), [](const Sample* a, const Sample* b) { return a->label > b->label; });
    Trained t;
    t.header = headerFor(rangesOf(set));
    const int l = (int)set.size();
    std::vector<svm_node> nodes((size_t)l * (kCdFeatures + 1));
    std::vector<svm_node*> x(l);
    std::vector<double> y(l);
    for (int i = 0; i < l; ++i) {
        svm_node* n = &nodes[(size_t)i * (kCdFeatures + 1)];
        for (int f = 0; f < kCdFeatures; ++f) {
            n[f].index = kFeatureNumbers[f];
            n[f].value = cdScaleFeature(&t.header, f, set[i]->d[kFeatureNumbers[f] - 1]);
        }
        n[kCdFeatures].index = -1;
        x[i] = n;
        y[i] = set[i]->label;
    }
    svm_problem prob{l, y.data(), x.data()};
    svm_parameter param{};
    param.svm_type = C_SVC;
    param.kernel_type = RBF;
    param.gamma = 0.5;
    param.C = C;
    param.cache_size = 200;
    param.eps = 1e-3;
    param.shrinking = 1;
    // Calling a photograph clip art holds its correction back: that error costs more.
    int weightLabel[1] = {-1};
    double weight[1] = {g_photoWeight};
    param.nr_weight = 1;
    param.weight_label = weightLabel;
    param.weight = weight;
    if (const char* err = svm_check_parameter(&prob, &param)) {
        fprintf(stderr, "libsvm: %s\n", err);
        exit(1);
    }
    // C-SVC without probability estimates draws no random numbers: the same set gives the same model.
    svm_model* model = svm_train(&prob, &param);
    if (model->label[0] != 1) {
        fprintf(stderr, "unexpected label order\n");
        exit(1);
    }
    t.header.rho = (float)model->rho[0];
    t.header.nSV = model->l;
    t.header.nSVClass[0] = model->nSV[0];
    t.header.nSVClass[1] = model->nSV[1];
    for (int i = 0; i < model->l; ++i) {
        std::array<float, kCdFeatures + 1> row{};
        row[0] = (float)model->sv_coef[0][i];
        for (const svm_node* n = model->SV[i]; n->index != -1; ++n)
            for (int f = 0; f < kCdFeatures; ++f)
                if (kFeatureNumbers[f] == n->index)
                    row[1 + f] = (float)n->value;
        t.sv.push_back(row);
    }
    svm_free_and_destroy_model(&model);
    return t;
}

// Accuracy of the float table through the engine's own classifier.
struct Score {
    int clipRight = 0, clipTotal = 0, photoRight = 0, photoTotal = 0;
    std::vector<std::string> misses;  // how the misjudged photographs were made
    double all() const { return (double)(clipRight + photoRight) / std::max(1, clipTotal + photoTotal); }
};

Score evaluate(Trained& t, const std::vector<const Sample*>& set)
{
    cd_model m = t.header;
    m.sv = reinterpret_cast<const float(*)[kCdFeatures + 1]>(t.sv.data());
    auto* p = static_cast<LVIMAGEPARAM*>(calloc(1, sizeof(LVIMAGEPARAM)));
    Score s;
    for (const Sample* x : set) {
        std::memcpy(&p->dBrightShare, x->d.data(), sizeof(double) * kCdDescriptors);
        const bool clip = isCartoonWithModel(&m, p, 0);
        if (x->label > 0) {
            ++s.clipTotal;
            s.clipRight += clip;
        } else {
            ++s.photoTotal;
            s.photoRight += !clip;
            if (clip)
                s.misses.push_back(x->what);
        }
    }
    free(p);
    return s;
}

// A float literal: always with a point or an exponent before the suffix.
std::string lit(float v)
{
    char text[64];
    snprintf(text, sizeof text, "%.9g", v);
    std::string s = text;
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s + "f";
}

void writeInc(const char* path, const Trained& t, const std::string& note)
{
    FILE* f = fopen((std::string(path) + ".tmp").c_str(), "w");
    if (!f) {
        perror(path);
        exit(1);
    }
    fprintf(f, "// The clip-art classifier, written by tools/train_clipart (see that program); do not edit.\n");
    fprintf(f, "// %s\n", note.c_str());
    fprintf(f, "const float kCdSupportVectors[%d][%d] = {\n", (int)t.sv.size(), kCdFeatures + 1);
    for (const auto& row : t.sv) {
        fprintf(f, "    {");
        for (int i = 0; i <= kCdFeatures; ++i)
            fprintf(f, "%s%s", i ? ", " : "", lit(row[i]).c_str());
        fprintf(f, "},\n");
    }
    fprintf(f, "};\n");
    fprintf(f, "const cd_model kCdModel = {%s, %s, %d, {%d, %d},\n    {", lit(t.header.gamma).c_str(), lit(t.header.rho).c_str(),
            t.header.nSV, t.header.nSVClass[0], t.header.nSVClass[1]);
    for (int i = 0; i < kCdFeatures; ++i)
        fprintf(f, "%s%d", i ? ", " : "", t.header.features[i]);
    fprintf(f, "},\n    %s, %s,\n    {", lit(t.header.lower).c_str(), lit(t.header.upper).c_str());
    for (int i = 0; i < kCdFeatures; ++i)
        fprintf(f, "%s{%s, %s}", i ? ", " : "", lit(t.header.range[i][0]).c_str(), lit(t.header.range[i][1]).c_str());
    fprintf(f, "},\n    kCdSupportVectors};\n");
    // A table that did not reach the disk whole never replaces the one there.
    if (ferror(f) || fclose(f) != 0) {
        perror(path);
        std::exit(1);
    }
    fs::rename(std::string(path) + ".tmp", path);
}


// Reads a photograph, reduced so that its longer side is at most 1600 pixels (variants are
// 160 to 640 pixels wide, so nothing is lost and large wallpapers stay quick to crop).
cv::Mat readPhoto(const std::string& path)
{
    cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
    if (photo.empty())
        return photo;
    const int longer = std::max(photo.cols, photo.rows);
    if (longer > 1600) {
        const double s = 1600.0 / longer;
        cv::resize(photo, photo, cv::Size(), s, s, cv::INTER_AREA);
    }
    return photo;
}

// "name path" lines; '#' starts a comment line.
bool readPhotoList(const std::string& file, std::vector<std::pair<std::string, std::string>>& out)
{
    std::ifstream in(file);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, path;
        if (!(fields >> name >> path)) {
            fprintf(stderr, "%s:%d: expected \"name path\"\n", file.c_str(), number);
            return false;
        }
        out.push_back({name, path});
    }
    return true;
}

std::string percent(int right, int total)
{
    char text[64];
    snprintf(text, sizeof text, "%d/%d (%.1f%%)", right, total, total ? 100.0 * right / total : 0.0);
    return text;
}

const char* const kHelp =
    "usage: train_clipart OUT.inc --icons DIR [--icons DIR...] [--photo FILE...] [--photo-list FILE]\n"
    "                     [--test-photo FILE...] [--leave-out NAME|all...] [--max-icons N] [--drawings N]\n"
    "                     [--variants N] [--scenes N] [--skies N] [--photo-weight W] [--seed N] [--jobs N]\n"
    "                     [--show-misses 0|1] [--dump DIR] [--C C]\n"
    "Trains the clip-art classifier on icons, drawings, photographs and generated scenes and writes\n"
    "it to OUT.inc (engine/ClipartModel.inc; see docs/DEVELOPERS.md for the command that made it).\n"
    "\n"
    "  --icons DIR         an icon theme folder (its PNGs of 48 pixels and more)\n"
    "  --photo FILE        a photograph to make variants of\n"
    "  --photo-list FILE   a list of \"name path\" lines of photographs\n"
    "  --test-photo FILE   a photograph only tested on, never trained on\n"
    "  --leave-out NAME    leave-one-out figures for a photograph, or all of them\n"
    "  --max-icons N       at most N icons (2500)    --drawings N   drawings made here (800)\n"
    "  --variants N        variants a photograph (100) --scenes N   photo-like scenes (800)\n"
    "  --skies N           wide skies (1600)         --jobs N       threads (4)\n"
    "  --photo-weight W    weight of photographs against clip art (3)\n"
    "  --seed N            the random seed           --C C          fixes C (else cross-validation)\n"
    "  --show-misses 0|1   say how each misjudged sample was made\n"
    "  --dump DIR          write the first samples of each kind there as PNG files\n"
    "  -h, --help          print this help and exit\n";

int usageError(const std::string& message)
{
    fprintf(stderr, "train_clipart: %s (see train_clipart --help)\n", message.c_str());
    return 2;
}

// A whole number of at least `least`.
bool parseWhole(const char* text, long least, long& out)
{
    char* end = nullptr;
    errno = 0;
    out = strtol(text, &end, 10);
    return *text && errno == 0 && *end == '\0' && out >= least && out <= INT_MAX;
}

bool parsePositive(const char* text, double& out)
{
    char* end = nullptr;
    errno = 0;
    out = strtod(text, &end);
    return *text && errno == 0 && *end == '\0' && std::isfinite(out) && out > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(kHelp, stdout);
            return 0;
        }
    if (argc < 2)
        return usageError("needs the output file OUT.inc");
    if (argv[1][0] == '-')
        return usageError(std::string("the first argument is the output file OUT.inc, not '") + argv[1] + "'");
    const char* out = argv[1];
    std::vector<std::string> iconDirs, leaveOut;
    std::vector<std::pair<std::string, std::string>> photos, testPhotos;  // name, path
    int maxIcons = 2500, drawings = 800, variants = 100, scenes = 800, skies = 1600, jobs = 4;
    bool showMisses = false;
    double fixedC = 0;  // > 0: no search
    std::string dumpDir;  // the first samples of each kind go there as PNG files
    unsigned seed = 20261217;
    const std::map<std::string, int*> counts = {{"--max-icons", &maxIcons}, {"--drawings", &drawings},
                                                {"--variants", &variants},  {"--scenes", &scenes},
                                                {"--skies", &skies},        {"--jobs", &jobs}};
    for (int i = 2; i < argc; i += 2) {
        const std::string a = argv[i];
        static const std::set<std::string> known = {
            "--icons",  "--photo",  "--photo-list", "--test-photo", "--leave-out", "--max-icons", "--drawings",
            "--variants", "--scenes", "--skies", "--photo-weight", "--seed", "--C", "--dump", "--show-misses",
            "--jobs"};
        if (!known.count(a))
            return usageError(a[0] == '-' ? "unknown option '" + a + "'" : "unexpected argument '" + a + "'");
        if (i + 1 >= argc)
            return usageError("option " + a + " needs a value");
        const char* v = argv[i + 1];
        long whole = 0;
        double real = 0;
        if (a == "--icons")
            iconDirs.push_back(v);
        else if (a == "--photo")
            photos.push_back({fs::path(v).stem().string(), v});
        else if (a == "--photo-list") {
            if (!readPhotoList(v, photos))
                return 1;
        } else if (a == "--test-photo")
            testPhotos.push_back({fs::path(v).stem().string(), v});
        else if (a == "--leave-out")
            leaveOut.push_back(v);
        else if (counts.count(a)) {
            if (!parseWhole(v, a == "--jobs" ? 1 : 0, whole))
                return usageError(a + " needs a whole number" + (a == "--jobs" ? " from 1" : "") + ", not '" + v + "'");
            *counts.at(a) = int(whole);
        } else if (a == "--photo-weight" || a == "--C") {
            if (!parsePositive(v, real))
                return usageError(a + " needs a number above 0, not '" + v + "'");
            (a == "--C" ? fixedC : g_photoWeight) = real;
        } else if (a == "--seed") {
            if (!parseWhole(v, 0, whole))
                return usageError("--seed needs a whole number, not '" + std::string(v) + "'");
            seed = unsigned(whole);
        } else if (a == "--dump")
            dumpDir = v;
        else if (a == "--show-misses") {
            if (strcmp(v, "0") != 0 && strcmp(v, "1") != 0)
                return usageError("--show-misses must be 0 or 1, not '" + std::string(v) + "'");
            showMisses = v[0] == '1';
        }
    }
    {
        std::set<std::string> names;
        for (const auto& [name, path] : photos)
            if (!names.insert(name).second) {
                fprintf(stderr, "two photographs are named %s\n", name.c_str());
                return 2;
            }
    }
    svm_set_print_string_function([](const char*) {});
    std::mt19937 rng(seed);

    // Icons: the largest PNG of each (theme, name), at least 48 pixels.
    std::map<std::string, std::pair<int, std::string>> best;
    for (const std::string& dir : iconDirs) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec || !it->is_regular_file() || it->path().extension() != ".png")
                continue;
            const std::string path = it->path().string();
            if (path.find("cursor") != std::string::npos)
                continue;
            int size = 0;
            for (const auto& part : it->path())
                if (sscanf(part.string().c_str(), "%dx", &size) == 1)
                    break;
            if (size < 48 && size != 0)
                continue;
            const std::string key = dir + ":" + it->path().stem().string();
            if (best.find(key) == best.end() || size > best[key].first)
                best[key] = {size, path};
        }
    }
    std::vector<std::pair<std::string, std::string>> icons;
    for (const auto& [key, v] : best)
        icons.push_back({key, v.second});
    std::shuffle(icons.begin(), icons.end(), rng);
    if ((int)icons.size() > maxIcons)
        icons.resize(maxIcons);
    std::sort(icons.begin(), icons.end());

    std::vector<Sample> samples;
    std::map<int, int> dumped;
    auto add = [&](const cv::Mat& img, int label, const std::string& group, bool heldOut, int kind, const std::string& what = "whole") {
        if (!dumpDir.empty() && !img.empty() && dumped[kind]++ < 12)
            cv::imwrite(dumpDir + "/" + std::to_string(kind) + "_" + std::to_string(dumped[kind]) + ".png", img);
        Sample s;
        s.what = what;
        if (img.empty() || !describe(img, s.d))
            return;
        s.label = label;
        s.group = group;
        s.heldOut = heldOut;
        s.kind = kind;
        samples.push_back(s);
    };
    int n = 0;
    for (const auto& [key, path] : icons) {
        cv::Mat icon = cv::imread(path, cv::IMREAD_UNCHANGED);
        if (icon.empty() || icon.depth() != CV_8U)
            continue;
        if (icon.channels() == 1)
            cv::cvtColor(icon, icon, cv::COLOR_GRAY2BGR);
        add(iconSample(rng, icon), 1, key, hashOf(fs::path(path).stem().string()) % 5 == 0, kIcon);
        if (++n % 500 == 0)
            fprintf(stderr, "icons %d/%zu\n", n, icons.size());
    }
    for (int i = 0; i < drawings; ++i)
        add(drawingSample(rng), 1, "drawing" + std::to_string(i), i % 5 == 0, kDrawing);
    auto addPhoto = [&](const std::string& name, const std::string& path, int kind) {
        cv::Mat photo = readPhoto(path);
        if (photo.empty()) {
            fprintf(stderr, "cannot read %s (is the package that ships it installed? see docs/DEVELOPERS.md)\n", path.c_str());
            exit(1);
        }
        add(photo, -1, name, false, kind);
        for (int v = 0; v < variants; ++v) {
            std::string what;
            cv::Mat variant = photoSample(rng, photo, what);
            add(variant, -1, name, v % 5 == 0, kind, what);
        }
    };
    for (const auto& [name, path] : photos)
        addPhoto(name, path, kPhoto);
    fprintf(stderr, "%zu photographs done\n", photos.size());
    for (const auto& [name, path] : testPhotos)
        addPhoto(name, path, kTestPhoto);
    for (int i = 0; i < scenes; ++i)
        add(sceneSample(rng), -1, "scene" + std::to_string(i), i % 5 == 0, kScene);
    for (int i = 0; i < skies; ++i)
        add(skySample(rng), -1, "sky" + std::to_string(i), i % 5 == 0, kSky);

    std::vector<const Sample*> trainSet, testSet;
    for (const Sample& s : samples)
        if (s.kind != kTestPhoto)
            (s.heldOut ? testSet : trainSet).push_back(&s);
    fprintf(stderr, "%zu samples: %zu for training, %zu held out\n", samples.size(), trainSet.size(), testSet.size());

    // C by five-fold cross-validation on the training set, folds split by source (scenes and
    // drawings are each their own source).
    const std::vector<double> Cs = fixedC > 0 ? std::vector<double>{fixedC} : std::vector<double>{1.0, 4.0, 16.0, 64.0, 256.0};
    auto foldOf = [](const Sample* s) {
        return (int)(hashOf(s->group) % 5);
    };
    std::vector<Score> cvScores(Cs.size() * 5);
    parallelFor((int)cvScores.size(), jobs, [&](int k) {
        const int fold = k % 5;
        std::vector<const Sample*> fit, check;
        for (const Sample* s : trainSet)
            (foldOf(s) == fold ? check : fit).push_back(s);
        Trained m = train(fit, Cs[k / 5]);
        cvScores[k] = evaluate(m, check);
    });
    double bestC = 1, bestAcc = -1;
    for (size_t c = 0; c < Cs.size(); ++c) {
        Score sum;
        for (int fold = 0; fold < 5; ++fold) {
            const Score& f = cvScores[c * 5 + fold];
            sum.clipRight += f.clipRight;
            sum.clipTotal += f.clipTotal;
            sum.photoRight += f.photoRight;
            sum.photoTotal += f.photoTotal;
        }
        // Mean of the two classes' rates: the photographs outnumber the clip art.
        const double acc = 0.5 * ((double)sum.clipRight / std::max(1, sum.clipTotal) + (double)sum.photoRight / std::max(1, sum.photoTotal));
        fprintf(stderr, "C %g: cross-validation clip art %s, photographs %s\n", Cs[c], percent(sum.clipRight, sum.clipTotal).c_str(),
                percent(sum.photoRight, sum.photoTotal).c_str());
        if (acc > bestAcc) {
            bestAcc = acc;
            bestC = Cs[c];
        }
    }
    Trained model = train(trainSet, bestC);
    const Score held = evaluate(model, testSet);
    auto subset = [&](const std::vector<const Sample*>& from, int kind) {
        std::vector<const Sample*> out;
        for (const Sample* x : from)
            if (x->kind == kind)
                out.push_back(x);
        return out;
    };
    const Score heldIcons = evaluate(model, subset(testSet, kIcon));
    const Score heldDrawings = evaluate(model, subset(testSet, kDrawing));
    const Score heldPhotos = evaluate(model, subset(testSet, kPhoto));
    const Score seen = evaluate(model, trainSet);
    char note[900];
    snprintf(note, sizeof note,
             "C %g, gamma 0.5, photo weight %g, %d support vectors (%d clip art, %d photo); held out: %d/%d clip art "
             "(icons %d/%d, drawings %d/%d), %d/%d photo (%.2f%%; variants of the photographs alone %d/%d); training set %.2f%%",
             bestC, g_photoWeight, model.header.nSV, model.header.nSVClass[0], model.header.nSVClass[1], held.clipRight,
             held.clipTotal, heldIcons.clipRight, heldIcons.clipTotal, heldDrawings.clipRight, heldDrawings.clipTotal,
             held.photoRight, held.photoTotal, 100 * held.all(), heldPhotos.photoRight, heldPhotos.photoTotal, 100 * seen.all());
    printf("%s\n", note);
    fflush(stdout);
    for (const auto& [name, path] : testPhotos) {
        std::vector<const Sample*> only;
        for (const Sample& s : samples)
            if (s.kind == kTestPhoto && s.group == name)
                only.push_back(&s);
        const Score sc = evaluate(model, only);
        printf("never trained on %s: %s of its variants judged photographs\n", name.c_str(), percent(sc.photoRight, sc.photoTotal).c_str());
        if (showMisses)
            for (const std::string& w : sc.misses)
                printf("    missed: %s\n", w.c_str());
    }
    writeInc(out, model, note);

    // Leave one photograph out: trained without any variant of it, tested on all of its variants.
    std::vector<std::string> names;
    for (const auto& [name, path] : photos)
        if (std::find(leaveOut.begin(), leaveOut.end(), "all") != leaveOut.end() ||
            std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end())
            names.push_back(name);
    std::vector<Score> loo(names.size());
    parallelFor((int)names.size(), jobs, [&](int k) {
        std::vector<const Sample*> without, only;
        for (const Sample* s : trainSet)
            if (s->group != names[k])
                without.push_back(s);
        for (const Sample& s : samples)
            if (s.group == names[k])
                only.push_back(&s);
        Trained m = train(without, bestC);
        loo[k] = evaluate(m, only);
    });
    for (size_t k = 0; k < names.size(); ++k) {
        printf("without %s: %s of its variants judged photographs\n", names[k].c_str(), percent(loo[k].photoRight, loo[k].photoTotal).c_str());
        if (showMisses)
            for (const std::string& w : loo[k].misses)
                printf("    missed: %s\n", w.c_str());
    }
    return 0;
}
