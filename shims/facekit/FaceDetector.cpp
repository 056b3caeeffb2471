#include "FaceDetector.h"

#include "StumpCascade.h"

#include <atomic>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
#include <future>
#include <mutex>
#include <string>
#include <utility>

#ifndef LMV_HAAR_FOLDER
#define LMV_HAAR_FOLDER ""
#endif

namespace lmv::facekit {

namespace {

// Reading order: faces whose centre lies within the height of a row's first face share that row,
// rows go top to bottom and each row left to right. Sorting by exact tops would let a face one
// pixel higher jump ahead of its row.
void readingOrder(std::vector<DetectedFace>& faces)
{
    auto before = [](const DetectedFace& a, const DetectedFace& b) {
        if (a.face.y != b.face.y)
            return a.face.y < b.face.y;
        if (a.face.x != b.face.x)
            return a.face.x < b.face.x;
        return a.face.width < b.face.width;
    };
    std::sort(faces.begin(), faces.end(), before);
    std::vector<DetectedFace> ordered;
    std::vector<bool> used(faces.size(), false);
    for (size_t i = 0; i < faces.size(); ++i) {
        if (used[i])
            continue;
        const Rect lead = faces[i].face;
        std::vector<DetectedFace> row;
        for (size_t j = i; j < faces.size(); ++j) {
            const int cy = faces[j].face.centreY();
            if (!used[j] && cy >= lead.y && cy < lead.y + lead.height) {
                used[j] = true;
                row.push_back(faces[j]);
            }
        }
        std::sort(row.begin(), row.end(), [&](const DetectedFace& a, const DetectedFace& b) {
            return a.face.x != b.face.x ? a.face.x < b.face.x : before(a, b);
        });
        ordered.insert(ordered.end(), row.begin(), row.end());
    }
    faces.swap(ordered);
}

// The detections of the last few planes, keyed by their size and two independent 64-bit hashes
// of their rows: the platform, the engine and the face retouching each ask about the same
// analysis image, and a detection costs far more than hashing the plane.
struct PlaneKey {
    int width = 0, height = 0;
    uint64_t a = 0, b = 0;
    bool operator==(const PlaneKey& o) const
    {
        return width == o.width && height == o.height && a == o.a && b == o.b;
    }
};

PlaneKey keyOf(const uint8_t* grey, int width, int height, int stride)
{
    PlaneKey k{width, height, 0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full};
    auto mix = [&k](uint64_t w) {
        k.a = (k.a ^ w) * 0x100000001b3ull;
        k.a ^= k.a >> 29;
        k.b = (k.b + w) * 0xff51afd7ed558ccdull;
        k.b ^= k.b >> 32;
    };
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = grey + size_t(y) * size_t(stride);
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t w;
            std::memcpy(&w, row + x, 8);
            mix(w);
        }
        uint64_t tail = uint64_t(y) << 32 | uint64_t(width - x);
        for (; x < width; ++x)
            tail = tail << 8 | row[x];
        mix(tail);
    }
    return k;
}

constexpr size_t kRememberedPlanes = 4;

}  // namespace

struct FaceDetector::Impl {
    cv::CascadeClassifier face;
    // The face cascade scanned several windows at a time; it keeps no scratch state, so face
    // scans need no lock. `face` is read only for a file it cannot scan.
    StumpCascade faceScan;
    cv::CascadeClassifier eye;
    StumpCascade eyeScan;  // the eye cascade likewise, `eye` only for a file it cannot scan
    cv::CascadeClassifier smile;
    // A cascade classifier keeps scratch state: one detection at a time.
    mutable std::mutex lock;
    // Newest first; guarded by `remembered`'s own lock, so a hit never waits for a detection.
    mutable std::mutex rememberedLock;
    mutable std::vector<std::pair<PlaneKey, std::vector<DetectedFace>>> remembered;
    // Planes being detected now (same lock): a second caller with the same plane waits for that
    // detection instead of running it again.
    mutable std::vector<std::pair<PlaneKey, std::shared_future<std::vector<DetectedFace>>>> detecting;
    // The eye and smile cascades are read when a face first needs them: a photograph without
    // faces never does.
    std::string folder;
    std::once_flag featuresRead;
    void readFeatures()
    {
        std::call_once(featuresRead, [this] {
            if (folder.empty())
                return;
            if (!eyeScan.load(folder + "/haarcascade_eye.xml"))
                eye.load(folder + "/haarcascade_eye.xml");
            smile.load(folder + "/haarcascade_smile.xml");
        });
    }
};

std::string FaceDetector::defaultCascadeFolder() { return LMV_HAAR_FOLDER; }

namespace {
std::atomic<int> s_cascadeLoads{0};
std::atomic<int> s_detections{0};
}

int FaceDetector::cascadeLoads() { return s_cascadeLoads.load(); }

int FaceDetector::detections() { return s_detections.load(); }

FaceDetector::FaceDetector(const std::string& cascadeFolder) : m(std::make_unique<Impl>())
{
#if defined(__SANITIZE_THREAD__)
    // OpenCV's thread pool is not built for the sanitizer: its hand-offs are invisible to it, so
    // detection runs on the calling thread and every report left is about our own code.
    static std::once_flag s_singleThreaded;
    std::call_once(s_singleThreaded, [] { cv::setNumThreads(0); });
#endif
    const std::string folder = cascadeFolder.empty() ? defaultCascadeFolder() : cascadeFolder;
    if (folder.empty())
        return;
    ++s_cascadeLoads;
    if (!m->faceScan.load(folder + "/haarcascade_frontalface_default.xml"))
        m->face.load(folder + "/haarcascade_frontalface_default.xml");
    m->folder = folder;
}

FaceDetector::~FaceDetector() = default;

bool FaceDetector::isReady() const { return !m->faceScan.empty() || !m->face.empty(); }

namespace {

cv::Mat wrap(const uint8_t* grey, int width, int height, int stride)
{
    return cv::Mat(height, width, CV_8UC1, const_cast<uint8_t*>(grey), size_t(stride));
}

Rect fromCv(const cv::Rect& r) { return Rect{r.x, r.y, r.width, r.height}; }

cv::Rect clampTo(const Rect& r, int width, int height)
{
    return cv::Rect(r.x, r.y, r.width, r.height) & cv::Rect(0, 0, width, height);
}

}  // namespace

std::vector<Rect> FaceDetector::detectEyes(const uint8_t* grey, int width, int height, int stride,
                                           const Rect& region) const
{
    std::vector<Rect> out;
    if (!grey || width <= 0 || height <= 0)
        return out;
    m->readFeatures();
    if (m->eyeScan.empty() && m->eye.empty())
        return out;
    const cv::Rect roi = clampTo(region, width, height);
    if (roi.width < 12 || roi.height < 8)
        return out;
    const cv::Mat plane = wrap(grey, width, height, stride)(roi);
    std::vector<cv::Rect> found;
    if (!m->eyeScan.empty()) {
        m->eyeScan.detectMultiScale(plane, found, 1.1, 4, cv::Size(roi.width / 8, roi.width / 8),
                                    cv::Size(roi.width / 2, roi.width / 2));
    } else {
        std::lock_guard<std::mutex> guard(m->lock);
        m->eye.detectMultiScale(plane, found, 1.1, 4, 0, cv::Size(roi.width / 8, roi.width / 8),
                                cv::Size(roi.width / 2, roi.width / 2));
    }
    // Keep the two largest, then order them left to right.
    std::sort(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) {
        return a.area() != b.area() ? a.area() > b.area() : (a.x != b.x ? a.x < b.x : a.y < b.y);
    });
    std::vector<cv::Rect> kept;
    for (const cv::Rect& r : found) {
        bool overlaps = false;
        for (const cv::Rect& k : kept)
            overlaps |= (r & k).area() > 0;
        if (!overlaps)
            kept.push_back(r);
        if (kept.size() == 2)
            break;
    }
    std::sort(kept.begin(), kept.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; });
    for (const cv::Rect& r : kept)
        out.push_back(fromCv(r + roi.tl()));
    return out;
}

std::vector<DetectedFace> FaceDetector::detect(const uint8_t* grey, int width, int height, int stride) const
{
    if (!grey || width <= 0 || height <= 0 || stride < width || !isReady())
        return {};
    const PlaneKey key = keyOf(grey, width, height, stride);
    std::promise<std::vector<DetectedFace>> promise;
    {
        std::shared_future<std::vector<DetectedFace>> running;
        {
            std::lock_guard<std::mutex> guard(m->rememberedLock);
            for (auto it = m->remembered.begin(); it != m->remembered.end(); ++it)
                if (it->first == key) {
                    std::rotate(m->remembered.begin(), it, it + 1);
                    return m->remembered.front().second;
                }
            for (const auto& d : m->detecting)
                if (d.first == key)
                    running = d.second;
            if (!running.valid())
                m->detecting.emplace_back(key, promise.get_future().share());
        }
        if (running.valid())
            return running.get();
    }
    auto finished = [&] {
        std::lock_guard<std::mutex> guard(m->rememberedLock);
        for (auto it = m->detecting.begin(); it != m->detecting.end(); ++it)
            if (it->first == key) {
                m->detecting.erase(it);
                break;
            }
    };
    std::vector<DetectedFace> out;
    try {
        out = detectOnce(grey, width, height, stride);
    } catch (...) {
        finished();
        promise.set_exception(std::current_exception());
        throw;
    }
    {
        std::lock_guard<std::mutex> guard(m->rememberedLock);
        m->remembered.insert(m->remembered.begin(), {key, out});
        if (m->remembered.size() > kRememberedPlanes)
            m->remembered.pop_back();
    }
    finished();
    promise.set_value(out);
    return out;
}

std::vector<DetectedFace> FaceDetector::detectOnce(const uint8_t* grey, int width, int height, int stride) const
{
    std::vector<DetectedFace> out;
    ++s_detections;
    const cv::Mat plane = wrap(grey, width, height, stride);
    cv::Mat equalised;
    cv::equalizeHist(plane, equalised);
    const int minSide = std::max(24, std::min(width, height) / 10);
    std::vector<cv::Rect> faces;
    if (!m->faceScan.empty()) {
        m->faceScan.detectMultiScale(equalised, faces, 1.1, 5, cv::Size(minSide, minSide));
    } else {
        std::lock_guard<std::mutex> guard(m->lock);
        m->face.detectMultiScale(equalised, faces, 1.1, 5, 0, cv::Size(minSide, minSide));
    }
    if (!faces.empty())
        m->readFeatures();
    for (const cv::Rect& f : faces) {
        DetectedFace face;
        face.face = fromCv(f);
        const Rect upper{f.x, f.y + f.height / 8, f.width, f.height / 2};
        face.eyes = detectEyes(equalised.data, width, height, int(equalised.step), upper);
        if (!m->smile.empty()) {
            const cv::Rect lower = cv::Rect(f.x + f.width / 6, f.y + f.height * 3 / 5, f.width * 2 / 3,
                                            f.height * 2 / 5) &
                                   cv::Rect(0, 0, width, height);
            std::vector<cv::Rect> smiles;
            if (lower.width >= 16 && lower.height >= 8) {
                std::lock_guard<std::mutex> guard(m->lock);
                m->smile.detectMultiScale(equalised(lower), smiles, 1.1, 12, 0,
                                          cv::Size(lower.width / 3, lower.height / 4));
            }
            if (!smiles.empty()) {
                const auto widest = std::max_element(smiles.begin(), smiles.end(), [](const cv::Rect& a, const cv::Rect& b) {
                    return a.width < b.width;
                });
                face.mouth = fromCv(*widest + lower.tl());
                face.mouthFound = true;
            }
        }
        if (!face.mouthFound)
            face.mouth = Rect{f.x + f.width * 3 / 10, f.y + f.height * 7 / 10, f.width * 2 / 5, f.height / 6};
        out.push_back(face);
    }
    readingOrder(out);
    return out;
}

const FaceDetector& FaceDetector::shared()
{
    // Never destroyed: a detection still running on a pool thread when the process exits
    // would otherwise use cascades that the exit has already torn down.
    static const FaceDetector* const instance = new FaceDetector;
    return *instance;
}

}  // namespace lmv::facekit
