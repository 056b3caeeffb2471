/*
 * Finds frontal faces on an 8-bit grey plane with OpenCV Haar cascades, then looks for eyes and a
 * smile inside each face. The classifiers live in one process-wide object, built on first use and
 * shared by the availability check and the detection. Detection equalises the plane, scans it for
 * faces, clips each hit to the image, searches the halves of the face and finally sorts the faces
 * into reading order. One mutex covers all three classifiers, but is held only during a scan, so
 * concurrent callers can take turns between scans.
 */
#include "FaceDetectCore.h"

#include <algorithm>
#include <mutex>
#include <string>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#ifndef LMV_HAAR_DIR
#define LMV_HAAR_DIR "/usr/share/opencv4/haarcascades"
#endif

namespace facekit {
namespace {

// Loaded once; detectMultiScale on one classifier is not made for concurrent callers, so every
// use holds the lock.
struct Cascades {
    std::mutex lock;
    cv::CascadeClassifier face, eye, smile;
    bool faceOk = false, eyeOk = false, smileOk = false;
    Cascades()
    {
        // A cascade that fails to load only clears its own flag: without the eye or smile file,
        // faces are still found.
        const std::string dir = LMV_HAAR_DIR;
        faceOk = face.load(dir + "/haarcascade_frontalface_default.xml");
        eyeOk = eye.load(dir + "/haarcascade_eye.xml");
        smileOk = smile.load(dir + "/haarcascade_smile.xml");
    }
};

Cascades& cascades()
{
    // The language makes this first-call construction thread-safe. A failed load is not tried
    // again while the process runs.
    static Cascades c;
    return c;
}

Rect clampRect(const cv::Rect& r, int width, int height)
{
    // Both corners are clamped, not the size, so a rectangle is cut rather than shifted: x -5 with
    // width 30 becomes x 0 with width 25. One wholly outside ends with a zero side.
    const int x0 = std::clamp(r.x, 0, width), y0 = std::clamp(r.y, 0, height);
    const int x1 = std::clamp(r.x + r.width, 0, width), y1 = std::clamp(r.y + r.height, 0, height);
    Rect out;
    out.x = x0;
    out.y = y0;
    out.width = x1 - x0;
    out.height = y1 - y0;
    return out;
}

bool before(const Rect& a, const Rect& b)
{
    if (a.y != b.y)
        return a.y < b.y;
    if (a.x != b.x)
        return a.x < b.x;
    return a.width < b.width;
}

// Reading order: faces whose centre lies within the height of a row's first face share that row,
// rows go top to bottom and each row left to right. Exact tops alone would let a face one pixel
// higher jump ahead of its row.
void readingOrder(std::vector<FoundFace>& faces)
{
    std::sort(faces.begin(), faces.end(), [](const FoundFace& a, const FoundFace& b) { return before(a.face, b.face); });
    std::vector<FoundFace> ordered;
    std::vector<bool> used(faces.size(), false);
    for (size_t i = 0; i < faces.size(); ++i) {
        if (used[i])
            continue;
        // The reference stays valid because `faces` is left untouched until the final swap.
        const Rect& lead = faces[i].face;
        std::vector<FoundFace> row;
        for (size_t j = i; j < faces.size(); ++j) {
            const int cy = faces[j].face.y + faces[j].face.height / 2;
            // A lead always joins its own row as long as its height is positive; with height 0 it
            // would match nothing and be lost. DetectFaces drops empty faces beforehand.
            if (!used[j] && cy >= lead.y && cy < lead.y + lead.height) {
                used[j] = true;
                row.push_back(faces[j]);
            }
        }
        std::sort(row.begin(), row.end(), [](const FoundFace& a, const FoundFace& b) {
            if (a.face.x != b.face.x)
                return a.face.x < b.face.x;
            return before(a.face, b.face);
        });
        ordered.insert(ordered.end(), row.begin(), row.end());
    }
    faces.swap(ordered);
}

}  // namespace

bool CascadesAvailable(bool eyesAndSmiles)
{
    Cascades& c = cascades();
    return c.faceOk && (!eyesAndSmiles || (c.eyeOk && c.smileOk));
}

std::vector<FoundFace> DetectFaces(const uint8_t* grey, int width, int height, int stride,
                                   const DetectOptions& options)
{
    std::vector<FoundFace> out;
    Cascades& c = cascades();
    if (!c.faceOk || !grey || width < 24 || height < 24)
        return out;
    // Wraps the caller's pixels without copying. The const_cast only satisfies the constructor:
    // equalisation writes to the separate `plane`.
    const cv::Mat source(height, width, CV_8UC1, const_cast<uint8_t*>(grey), (size_t)stride);
    cv::Mat plane;
    cv::equalizeHist(source, plane);

    const int shorter = std::min(width, height);
    // The product is taken in 64 bits so that it cannot overflow. At 50 permille, a shorter side
    // of 3000 gives 150 pixels, while 300 gives 15 and is raised to 24.
    const int minSide = std::max(24, (int)((int64_t)shorter * std::max(0, options.minFacePermille) / 1000));
    std::vector<cv::Rect> faces;
    std::vector<int> hits;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        c.face.detectMultiScale(plane, faces, hits, 1.1, std::max(1, options.minNeighbours), 0,
                                cv::Size(minSide, minSide));
    }
    for (size_t i = 0; i < faces.size(); ++i) {
        FoundFace f;
        f.face = clampRect(faces[i], width, height);
        if (f.face.width <= 0 || f.face.height <= 0)
            continue;
        f.hits = i < hits.size() ? hits[i] : 0;
        const cv::Rect faceRect(f.face.x, f.face.y, f.face.width, f.face.height);

        if (options.eyes && c.eyeOk) {
            // Eyes sit in the upper half of a frontal face.
            const cv::Rect upper(faceRect.x, faceRect.y, faceRect.width, std::max(1, faceRect.height / 2));
            std::vector<cv::Rect> eyes;
            const int eyeMin = std::max(8, faceRect.width / 8);
            {
                std::lock_guard<std::mutex> guard(c.lock);
                c.eye.detectMultiScale(plane(upper), eyes, 1.1, 3, 0, cv::Size(eyeMin, eyeMin),
                                       cv::Size(faceRect.width / 2 + 1, faceRect.height / 2 + 1));
            }
            // The two largest, then left to right.
            std::sort(eyes.begin(), eyes.end(), [](const cv::Rect& a, const cv::Rect& b) {
                if (a.area() != b.area())
                    return a.area() > b.area();
                // Breaking ties by position makes the choice of two repeatable when areas are
                // equal.
                return a.x != b.x ? a.x < b.x : a.y < b.y;
            });
            if (eyes.size() > 2)
                eyes.resize(2);
            std::sort(eyes.begin(), eyes.end(), [](const cv::Rect& a, const cv::Rect& b) {
                return a.x != b.x ? a.x < b.x : a.y < b.y;
            });
            // Hits are relative to the searched half, so its top-left corner is added to return to
            // image coordinates.
            for (size_t e = 0; e < eyes.size(); ++e)
                f.eyes[e] = clampRect(eyes[e] + upper.tl(), width, height);
            f.eyeCount = (int)eyes.size();
        }
        if (options.smiles && c.smileOk) {
            // The lower half takes the odd row: a face 81 high is split into 40 rows above and 41
            // here.
            const cv::Rect lower(faceRect.x, faceRect.y + faceRect.height / 2, faceRect.width,
                                 std::max(1, faceRect.height - faceRect.height / 2));
            std::vector<cv::Rect> smiles;
            std::vector<int> smileHits;
            {
                std::lock_guard<std::mutex> guard(c.lock);
                c.smile.detectMultiScale(plane(lower), smiles, smileHits, 1.1, 15, 0,
                                         cv::Size(std::max(8, faceRect.width / 4), std::max(6, faceRect.height / 8)));
            }
            // An index equal to the size means none chosen yet. The strict comparison below keeps
            // the earliest of equally voted smiles.
            size_t best = smiles.size();
            for (size_t s = 0; s < smiles.size(); ++s)
                if (best == smiles.size() || smileHits[s] > smileHits[best])
                    best = s;
            if (best < smiles.size()) {
                f.smile = clampRect(smiles[best] + lower.tl(), width, height);
                f.smileHits = smileHits[best];
            }
        }
        out.push_back(f);
    }
    readingOrder(out);
    return out;
}

}  // namespace facekit
