// A Haar cascade of single-split trees (the frontal-face cascade) scanned without OpenCV's
// per-window calls: the window's first stages run on eight neighbouring windows at once, and
// the rest of the cascade on the few windows left. It finds what CascadeClassifier finds on
// the same plane with the same settings, window for window: the same scaled planes and sums,
// the same arithmetic in the same order, the same skipping of a rejected window's neighbour
// and the same grouping.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace lmv::facekit {

class StumpCascade {
public:
    // false when the file is not a boosted cascade of upright Haar features in single-split
    // trees (the caller keeps OpenCV's classifier for those).
    bool load(const std::string& file);
    bool empty() const { return m_stages.empty(); }
    // Off: one window at a time, as on a processor without AVX2 (on elsewhere by default).
    void setBlocks(bool on) { m_blocks = on; }

    // CascadeClassifier::detectMultiScale(grey, objects, scaleFactor, minNeighbors, 0, minSize,
    // maxSize) on an 8-bit plane.
    void detectMultiScale(const cv::Mat& grey, std::vector<cv::Rect>& objects, double scaleFactor, int minNeighbors,
                          cv::Size minSize, cv::Size maxSize = cv::Size()) const;
    // Every window the cascade accepts, before grouping, in scale, row and column order.
    void candidates(const cv::Mat& grey, std::vector<cv::Rect>& out, double scaleFactor, cv::Size minSize,
                    cv::Size maxSize = cv::Size()) const;

    struct Rect3 {
        cv::Rect r[3];
        float weight[3] = {0, 0, 0};
    };
    struct Stump {
        int feature;
        float threshold, left, right;
    };
    struct Stage {
        int first, count;
        float threshold;
    };

private:
    bool read(const std::string& file);

    bool m_blocks = true;
    cv::Size m_window;
    std::vector<Rect3> m_features;
    std::vector<Stump> m_stumps;
    std::vector<Stage> m_stages;
};

}  // namespace lmv::facekit
