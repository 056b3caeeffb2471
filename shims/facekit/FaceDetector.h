// Face, eye and smile detection on an 8-bit grey plane with OpenCV's Haar cascades. The
// results come in a stable order: faces by position (top, then left), eyes left to right, so
// callers and tests see the same list for the same picture every time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lmv::facekit {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

struct DetectedFace {
    Rect face;
    std::vector<Rect> eyes;  // 0, 1 or 2, left to right
    bool mouthFound = false; // mouth from the smile detector; otherwise estimated
    Rect mouth;
};

class FaceDetector {
public:
    // The folder that holds the cascade files; empty: the one found when the suite was built.
    explicit FaceDetector(const std::string& cascadeFolder = std::string());
    ~FaceDetector();
    FaceDetector(const FaceDetector&) = delete;
    FaceDetector& operator=(const FaceDetector&) = delete;

    // false when the face cascade could not be read.
    bool isReady() const;

    // grey: width x height bytes, rows stride bytes apart. Faces come in reading order: rows top to
    // bottom (a face whose centre lies within a row's first face joins that row), each left to right.
    // A plane of the same size and pixels as one of the last few asked about gets that answer
    // again without a second detection.
    std::vector<DetectedFace> detect(const uint8_t* grey, int width, int height, int stride) const;
    // Eyes inside a region of the plane (usually the upper half of a face), left to right.
    std::vector<Rect> detectEyes(const uint8_t* grey, int width, int height, int stride, const Rect& region) const;

    static std::string defaultCascadeFolder();
    // One detector for the whole module, made on first use: loading the cascades takes longer
    // than a detection, and the detector serialises its own detections.
    static const FaceDetector& shared();
    // How many detectors of this process have read the cascade files: one, the shared one, when
    // the platform, the engine and the red-eye library all use it.
    static int cascadeLoads();
    // How many detections this process has run (answers given again do not count).
    static int detections();

private:
    std::vector<DetectedFace> detectOnce(const uint8_t* grey, int width, int height, int stride) const;

    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace lmv::facekit
