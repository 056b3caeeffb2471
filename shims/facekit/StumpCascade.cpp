#include "StumpCascade.h"

#include <opencv2/core/ocl.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace lmv::facekit {

namespace {

// OpenCV's pool throws when the system refuses it a thread; the whole range then runs on the
// calling thread. Each body redoes its items from the start, so an item that ran before the
// refusal is done again, not counted twice.
template <class Body> void inParallel(const cv::Range& range, const Body& body)
{
    try {
        cv::parallel_for_(range, body);
    } catch (const std::runtime_error&) {
        body(range);
    }
}

// OpenCV lowers every stage threshold by this much when it reads a cascade.
constexpr float kThresholdEps = 1e-5f;
// Extra sum columns past a scaled plane's right edge: an eight-window block that starts at the
// last window reads seven windows further.
constexpr int kPad = 8;
// A block of eight windows goes on through the stages while at least this many of its windows
// are still in (one: a stage for eight costs little more than for one); the rest go on one
// window at a time.
constexpr int kMinLanes = 1;
constexpr int kPending = 1 << 20;  // a window still in after the block's stages, plus its next stage

struct Feature {
    int ofs[3][4];
    float weight[3];
    bool third;
};

struct Scale {
    float factor = 0;
    int ystep = 1;
    cv::Size plane;    // the scaled plane
    cv::Size windows;  // window positions: columns and rows
    cv::Size window;   // a window's size in the input plane
    int32_t* sum = nullptr;     // (plane.height + 1) rows of `step`
    int32_t* square = nullptr;
    uint8_t* pixels = nullptr;  // the scaled plane, rows of plane.width
};

// CV_SUM_OFS order: top left, top right, bottom left, bottom right.
void offsetsOf(const cv::Rect& r, int step, int out[4])
{
    out[0] = r.x + step * r.y;
    out[1] = r.x + r.width + step * r.y;
    out[2] = r.x + step * (r.y + r.height);
    out[3] = r.x + r.width + step * (r.y + r.height);
}

// In unsigned arithmetic: the sums of a large plane wrap, as OpenCV's 32-bit sums do.
inline int boxSum(const int32_t* p, const int o[4])
{
    return int(uint32_t(p[o[0]]) - uint32_t(p[o[1]]) - uint32_t(p[o[2]]) + uint32_t(p[o[3]]));
}

#define LMV_AVX2 __attribute__((target("avx2"), always_inline)) inline

LMV_AVX2 __m256i load8(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Eight neighbouring windows' box sums, in boxSum's order (wrapping as the int sums do).
LMV_AVX2 __m256i box(const int32_t* p, const int o[4])
{
    return _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(load8(p + o[0]), load8(p + o[1])), load8(p + o[2])),
                            load8(p + o[3]));
}

// Four unsigned 32-bit values as doubles (exactly: every one fits).
LMV_AVX2 __m256d widenUnsigned(__m128i v)
{
    const __m256d d = _mm256_cvtepi32_pd(v);
    const __m256d negative = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_srai_epi32(v, 31)));
    return _mm256_add_pd(d, _mm256_and_pd(negative, _mm256_set1_pd(4294967296.0)));
}

struct Scan {
    const std::vector<StumpCascade::Stump>& stumps;
    const std::vector<StumpCascade::Stage>& stages;
    std::vector<Feature> features;
    int norm[4];
    double area;

    // runAt's window test: false for a window too flat to judge; its variance factor otherwise.
    bool varianceOf(const int32_t* s, const int32_t* q, float* factor) const
    {
        const int valsum = boxSum(s, norm);
        const unsigned valsqsum = unsigned(q[norm[0]]) - unsigned(q[norm[1]]) - unsigned(q[norm[2]]) + unsigned(q[norm[3]]);
        double nf = area * valsqsum - double(valsum) * valsum;
        if (nf > 0.) {
            nf = std::sqrt(nf);
            *factor = float(1. / nf);
            return area * *factor < 1e-1;
        }
        *factor = 1.f;
        return false;
    }

    float featureValue(const Feature& f, const int32_t* s, float factor) const
    {
        float v = f.weight[0] * float(boxSum(s, f.ofs[0])) + f.weight[1] * float(boxSum(s, f.ofs[1]));
        if (f.third)
            v += f.weight[2] * float(boxSum(s, f.ofs[2]));
        return v * factor;
    }

    // 1 when the window passes every stage from `from` on; minus the stage that rejects it otherwise.
    int finish(const int32_t* s, float factor, int from) const
    {
        for (int si = from; si < int(stages.size()); ++si) {
            const StumpCascade::Stage& stage = stages[size_t(si)];
            double sum = 0;
            const StumpCascade::Stump* st = stumps.data() + stage.first;
            for (int i = 0; i < stage.count; ++i) {
                const float value = featureValue(features[size_t(st[i].feature)], s, factor);
                sum += value < st[i].threshold ? st[i].left : st[i].right;
            }
            if (sum < stage.threshold)
                return -si;
        }
        return 1;
    }

    // The plain row: each window's state as runAt leaves it, one at a time.
    void rowPlain(const int32_t* s, const int32_t* q, int count, float* factor, int* state) const
    {
        for (int x = 0; x < count; ++x) {
            if (!varianceOf(s + x, q + x, &factor[x]))
                state[x] = -1;
            else
                state[x] = kPending;
        }
    }

    // Eight windows at a time: the variance factors, then stage after stage while enough of the
    // block is still in. Each lane does runAt's arithmetic in runAt's order.
    __attribute__((target("avx2"))) void rowBlocks(const int32_t* s, const int32_t* q, int count, float* factor,
                                                   int* state) const
    {
        const __m256d vArea = _mm256_set1_pd(area), vTenth = _mm256_set1_pd(1e-1), vZero = _mm256_setzero_pd();
        const __m256d vOne = _mm256_set1_pd(1.0);
        for (int x0 = 0; x0 < count; x0 += 8) {
            const int32_t* ps = s + x0;
            const __m256i vs = box(ps, norm), vq = box(q + x0, norm);
            __m128 f[2];
            __m256d valid[2];
            for (int h = 0; h < 2; ++h) {
                const __m128i s4 = h ? _mm256_extracti128_si256(vs, 1) : _mm256_castsi256_si128(vs);
                const __m128i q4 = h ? _mm256_extracti128_si256(vq, 1) : _mm256_castsi256_si128(vq);
                const __m256d ds = _mm256_cvtepi32_pd(s4), dq = widenUnsigned(q4);
                const __m256d nf = _mm256_sub_pd(_mm256_mul_pd(vArea, dq), _mm256_mul_pd(ds, ds));
                const __m256d positive = _mm256_cmp_pd(nf, vZero, _CMP_GT_OQ);
                const __m256d inv = _mm256_div_pd(vOne, _mm256_sqrt_pd(_mm256_blendv_pd(vOne, nf, positive)));
                f[h] = _mm256_cvtpd_ps(inv);
                const __m256d flat = _mm256_cmp_pd(_mm256_mul_pd(vArea, _mm256_cvtps_pd(f[h])), vTenth, _CMP_LT_OQ);
                valid[h] = _mm256_and_pd(positive, flat);
            }
            const __m256 vFactor = _mm256_set_m128(f[1], f[0]);
            // Lanes still in: valid windows, and only those inside the row.
            const int inRow = std::min(8, count - x0);
            int alive = (_mm256_movemask_pd(valid[0]) | _mm256_movemask_pd(valid[1]) << 4) & ((1 << inRow) - 1);
            int lane[8];
            float laneFactor[8];
            _mm256_storeu_ps(laneFactor, vFactor);
            for (int i = 0; i < 8; ++i)
                lane[i] = (alive >> i & 1) ? kPending : -1;
            int si = 0;
            for (; si < int(stages.size()) && __builtin_popcount(unsigned(alive)) >= kMinLanes; ++si) {
                const StumpCascade::Stage& stage = stages[size_t(si)];
                const StumpCascade::Stump* st = stumps.data() + stage.first;
                __m256d sum0 = _mm256_setzero_pd(), sum1 = _mm256_setzero_pd();
                for (int i = 0; i < stage.count; ++i) {
                    const Feature& ft = features[size_t(st[i].feature)];
                    __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(ft.weight[0]), _mm256_cvtepi32_ps(box(ps, ft.ofs[0]))),
                                             _mm256_mul_ps(_mm256_set1_ps(ft.weight[1]), _mm256_cvtepi32_ps(box(ps, ft.ofs[1]))));
                    if (ft.third)
                        v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_set1_ps(ft.weight[2]), _mm256_cvtepi32_ps(box(ps, ft.ofs[2]))));
                    v = _mm256_mul_ps(v, vFactor);
                    const __m256 lower = _mm256_cmp_ps(v, _mm256_set1_ps(st[i].threshold), _CMP_LT_OQ);
                    const __m256 leaf = _mm256_blendv_ps(_mm256_set1_ps(st[i].right), _mm256_set1_ps(st[i].left), lower);
                    sum0 = _mm256_add_pd(sum0, _mm256_cvtps_pd(_mm256_castps256_ps128(leaf)));
                    sum1 = _mm256_add_pd(sum1, _mm256_cvtps_pd(_mm256_extractf128_ps(leaf, 1)));
                }
                const __m256d t = _mm256_set1_pd(double(stage.threshold));
                const int rejected = _mm256_movemask_pd(_mm256_cmp_pd(sum0, t, _CMP_LT_OQ)) |
                                     _mm256_movemask_pd(_mm256_cmp_pd(sum1, t, _CMP_LT_OQ)) << 4;
                const int out = alive & rejected;
                for (int i = 0; i < 8; ++i)
                    if (out >> i & 1)
                        lane[i] = -si;
                alive &= ~rejected;
            }
            for (int i = 0; i < inRow; ++i) {
                factor[x0 + i] = laneFactor[i];
                state[x0 + i] = (alive >> i & 1) ? kPending + si : lane[i];
            }
        }
    }
};

bool blocksAvailable()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

}  // namespace

bool StumpCascade::load(const std::string& file)
{
    m_stages.clear();
    m_stumps.clear();
    m_features.clear();
    try {
        return read(file);
    } catch (const cv::Exception&) {
        return false;  // a file OpenCV cannot parse either
    }
}

bool StumpCascade::read(const std::string& file)
{
    // OpenCV runs a cascade on an OpenCL device when one is in use; its answers are that device's.
    if (cv::ocl::useOpenCL() && cv::ocl::Device::getDefault().type() != cv::ocl::Device::TYPE_CPU)
        return false;
    cv::FileStorage fs;
    if (!fs.open(file, cv::FileStorage::READ))
        return false;
    const cv::FileNode root = fs.getFirstTopLevelNode();
    if (std::string(root["stageType"]) != "BOOST" || std::string(root["featureType"]) != "HAAR")
        return false;
    m_window = cv::Size(int(root["width"]), int(root["height"]));
    const cv::FileNode params = root["featureParams"];
    if (m_window.width <= 0 || m_window.height <= 0 || params.empty() || int(params["maxCatCount"]) != 0)
        return false;
    std::vector<Stage> stages;
    std::vector<Stump> stumps;
    const cv::FileNode stageNodes = root["stages"];
    if (stageNodes.empty())
        return false;
    for (cv::FileNodeIterator it = stageNodes.begin(); it != stageNodes.end(); ++it) {
        const cv::FileNode s = *it;
        Stage stage;
        stage.threshold = float(s["stageThreshold"]) - kThresholdEps;
        const cv::FileNode weak = s["weakClassifiers"];
        if (weak.empty())
            return false;
        stage.first = int(stumps.size());
        stage.count = int(weak.size());
        for (cv::FileNodeIterator w = weak.begin(); w != weak.end(); ++w) {
            const cv::FileNode nodes = (*w)["internalNodes"], leaves = (*w)["leafValues"];
            if (nodes.size() != 4 || leaves.size() != 2)
                return false;  // a deeper tree than one split
            Stump st;
            cv::FileNodeIterator n = nodes.begin();
            ++n;  // left and right: a single split's leaves
            ++n;
            st.feature = int(*n);
            ++n;
            st.threshold = float(*n);
            cv::FileNodeIterator l = leaves.begin();
            st.left = float(*l);
            ++l;
            st.right = float(*l);
            stumps.push_back(st);
        }
        stages.push_back(stage);
    }
    // A list of no stage would pass every window as a face; OpenCV refuses it too.
    if (stages.empty())
        return false;
    const cv::FileNode featureNodes = root["features"];
    std::vector<Rect3> features;
    for (cv::FileNodeIterator it = featureNodes.begin(); it != featureNodes.end(); ++it) {
        if (int((*it)["tilted"]) != 0)
            return false;
        Rect3 f;
        const cv::FileNode rects = (*it)["rects"];
        if (rects.size() > 3)
            return false;
        int ri = 0;
        for (cv::FileNodeIterator r = rects.begin(); r != rects.end(); ++r, ++ri) {
            cv::FileNodeIterator v = (*r).begin();
            v >> f.r[ri].x >> f.r[ri].y >> f.r[ri].width >> f.r[ri].height >> f.weight[ri];
            // The scan reads nothing outside a window's sums.
            const cv::Rect& b = f.r[ri];
            if (b.x < 0 || b.y < 0 || b.width < 0 || b.height < 0 || b.x + b.width > m_window.width ||
                b.y + b.height > m_window.height)
                return false;
        }
        features.push_back(f);
    }
    for (const Stump& st : stumps)
        if (st.feature < 0 || st.feature >= int(features.size()))
            return false;
    m_stages = std::move(stages);
    m_stumps = std::move(stumps);
    m_features = std::move(features);
    return true;
}

void StumpCascade::candidates(const cv::Mat& grey, std::vector<cv::Rect>& out, double scaleFactor, cv::Size minSize,
                              cv::Size maxSize) const
{
    out.clear();
    // A step of 1 or less would never reach the plane's size (OpenCV refuses it too).
    if (empty() || grey.empty() || grey.type() != CV_8UC1 || !(scaleFactor > 1))
        return;
    const cv::Size image = grey.size();
    if (maxSize.height == 0 || maxSize.width == 0)
        maxSize = image;
    if (image.height < m_window.height || image.width < m_window.width)
        return;

    // The scales OpenCV picks: every one whose window fits the plane, then those within the sizes
    // asked for (or, with none, the one nearest the smallest size).
    std::vector<float> all, picked;
    for (double factor = 1;; factor *= scaleFactor) {
        const cv::Size w(cvRound(m_window.width * factor), cvRound(m_window.height * factor));
        if (w.width > image.width || w.height > image.height)
            break;
        all.push_back(float(factor));
    }
    for (const float f : all) {
        const cv::Size w(cvRound(m_window.width * f), cvRound(m_window.height * f));
        if (w.width > maxSize.width || w.height > maxSize.height)
            break;
        if (w.width < minSize.width || w.height < minSize.height)
            continue;
        picked.push_back(f);
    }
    if (picked.empty() && !all.empty()) {
        size_t best = 0;
        double bestDistance = 0;
        for (size_t v = 0; v < all.size(); ++v) {
            const cv::Size w(cvRound(m_window.width * all[v]), cvRound(m_window.height * all[v]));
            const double d = double((minSize.width - w.width) * (minSize.width - w.width) +
                                    (minSize.height - w.height) * (minSize.height - w.height));
            if (v == 0 || bestDistance > d) {
                bestDistance = d;
                best = v;
            }
        }
        picked.push_back(all[best]);
    }
    if (picked.empty())
        return;

    // One row step for every scaled sum plane, so one set of feature offsets serves them all.
    const int step = int(cv::alignSize(size_t(cvRound(image.width / picked[0]) + 1 + kPad), 16));
    std::vector<Scale> scales(picked.size());
    for (size_t i = 0; i < picked.size(); ++i) {
        Scale& s = scales[i];
        s.factor = picked[i];
        s.ystep = s.factor >= 2 ? 1 : 2;
        s.plane = cv::Size(cvRound(image.width / s.factor), cvRound(image.height / s.factor));
        s.windows = cv::Size(std::max(s.plane.width + 1 - m_window.width, 0), std::max(s.plane.height + 1 - m_window.height, 0));
        s.window = cv::Size(cvRound(m_window.width * s.factor), cvRound(m_window.height * s.factor));
    }
    // Every scale's planes in one block taken by the calling thread: the pool's threads keep no
    // memory of their own after the scan.
    size_t sums = 0, pixels = 0;
    for (const Scale& s : scales) {
        sums += size_t(step) * size_t(s.plane.height + 1);
        pixels += size_t(s.plane.area());
    }
    std::unique_ptr<int32_t[]> sumBlock(new int32_t[2 * sums]);
    std::unique_ptr<uint8_t[]> pixelBlock(new uint8_t[pixels]);
    sums = pixels = 0;
    for (Scale& s : scales) {
        s.sum = sumBlock.get() + sums;
        sums += size_t(step) * size_t(s.plane.height + 1);
        s.square = sumBlock.get() + sums;
        sums += size_t(step) * size_t(s.plane.height + 1);
        s.pixels = pixelBlock.get() + pixels;
        pixels += size_t(s.plane.area());
    }
    inParallel(cv::Range(0, int(scales.size())), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            Scale& s = scales[size_t(i)];
            cv::Mat small(s.plane, CV_8UC1, s.pixels);
            cv::resize(grey, small, s.plane, 1. / s.factor, 1. / s.factor, cv::INTER_LINEAR_EXACT);
            cv::Mat sum(s.plane.height + 1, s.plane.width + 1, CV_32S, s.sum, size_t(step) * 4);
            cv::Mat square(s.plane.height + 1, s.plane.width + 1, CV_32S, s.square, size_t(step) * 4);
            cv::integral(small, sum, square, CV_32S, CV_32S);
            // The columns past the plane are read by a row's last block only for windows it drops.
            for (int y = 0; y <= s.plane.height; ++y) {
                std::fill_n(s.sum + size_t(y) * size_t(step) + size_t(s.plane.width + 1), step - s.plane.width - 1, 0);
                std::fill_n(s.square + size_t(y) * size_t(step) + size_t(s.plane.width + 1), step - s.plane.width - 1, 0);
            }
        }
    });

    Scan scan{m_stumps, m_stages, {}, {}, 0};
    offsetsOf(cv::Rect(1, 1, m_window.width - 2, m_window.height - 2), step, scan.norm);
    scan.area = double((m_window.width - 2) * (m_window.height - 2));
    scan.features.resize(m_features.size());
    for (size_t i = 0; i < m_features.size(); ++i) {
        Feature& f = scan.features[i];
        for (int r = 0; r < 3; ++r) {
            f.weight[r] = m_features[i].weight[r];
            // A third rectangle only counts with a positive weight (OpenCV reads nothing for it else).
            const cv::Rect rect = r < 2 || f.weight[r] > 0 ? m_features[i].r[r] : cv::Rect();
            offsetsOf(rect, step, f.ofs[r]);
        }
        f.third = f.weight[2] != 0.0f;
    }

    // Bands of rows, each its own task; the candidates come back in scale, row and column order.
    struct Band {
        int scale, y0, y1;
    };
    // OpenCV splits every scale's rows into as many stripes as the first scale has 32-column
    // groups; at a step of 2 the stripes can end short of the last row, which it then never tries.
    const int stripes = cvCeil(scales[0].windows.width / 32.);
    std::vector<Band> bands;
    for (size_t i = 0; i < scales.size(); ++i) {
        const Scale& s = scales[i];
        const int stripe = std::max((s.windows.height / s.ystep + stripes - 1) / std::max(stripes, 1), 1) * s.ystep;
        const int last = std::min(s.windows.height, stripes * stripe);
        const int rows = 8 * s.ystep;
        for (int y = 0; y < last; y += rows)
            bands.push_back(Band{int(i), y, std::min(last, y + rows)});
    }
    std::vector<std::vector<cv::Rect>> found(bands.size());
    const bool blocks = m_blocks && blocksAvailable();
    inParallel(cv::Range(0, int(bands.size())), [&](const cv::Range& range) {
        std::vector<float> factor;
        std::vector<int> state;
        for (int b = range.start; b < range.end; ++b) {
            const Band& band = bands[size_t(b)];
            found[size_t(b)].clear();
            const Scale& s = scales[size_t(band.scale)];
            const int count = s.windows.width;
            factor.resize(size_t(count) + 8);
            state.resize(size_t(count) + 8);
            for (int y = band.y0; y < band.y1; y += s.ystep) {
                const int32_t* rowSum = s.sum + size_t(y) * size_t(step);
                const int32_t* rowSquare = s.square + size_t(y) * size_t(step);
                if (blocks)
                    scan.rowBlocks(rowSum, rowSquare, count, factor.data(), state.data());
                else
                    scan.rowPlain(rowSum, rowSquare, count, factor.data(), state.data());
                // OpenCV's walk along the row: a window the first stage rejects skips its neighbour.
                for (int x = 0; x < count; x += s.ystep) {
                    int result = state[size_t(x)];
                    if (result >= kPending)
                        result = scan.finish(rowSum + x, factor[size_t(x)], result - kPending);
                    if (result > 0)
                        found[size_t(b)].emplace_back(cvRound(x * s.factor), cvRound(y * s.factor), s.window.width,
                                                      s.window.height);
                    if (result == 0)
                        x += s.ystep;
                }
            }
        }
    });
    for (const auto& f : found)
        out.insert(out.end(), f.begin(), f.end());
}

void StumpCascade::detectMultiScale(const cv::Mat& grey, std::vector<cv::Rect>& objects, double scaleFactor,
                                    int minNeighbors, cv::Size minSize, cv::Size maxSize) const
{
    candidates(grey, objects, scaleFactor, minSize, maxSize);
    cv::groupRectangles(objects, minNeighbors, 0.2);
    // Cut to the plane; nothing left of a rectangle drops it.
    const cv::Rect whole(0, 0, grey.cols, grey.rows);
    size_t kept = 0;
    for (const cv::Rect& r : objects) {
        const cv::Rect c = whole & r;
        if (c.area() > 0)
            objects[kept++] = c;
    }
    objects.resize(kept);
}

}  // namespace lmv::facekit
