// Faces and eyes on a grey plane with the Haar cascades of the system's OpenCV data.
#pragma once

#include <cstdint>
#include <vector>

namespace facekit {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct FoundFace {
    Rect face;
    int hits = 0;           // neighbouring detections that voted for the face
    Rect eyes[2];           // left to right; width 0 when not found
    int eyeCount = 0;
    Rect smile;             // width 0 when none
    int smileHits = 0;
};

struct DetectOptions {
    int minNeighbours = 5;
    int minFacePermille = 50;  // smallest face side in thousandths of the shorter image side
    bool eyes = true;
    bool smiles = true;
};

// True when the face cascade (and, when asked, the eye and smile cascades) can be loaded.
bool CascadesAvailable(bool eyesAndSmiles);

// Faces of a grey plane in reading order (rows of faces top to bottom, each left to right);
// every rectangle lies inside the plane. Empty when a cascade cannot be loaded.
std::vector<FoundFace> DetectFaces(const uint8_t* grey, int width, int height, int stride,
                                   const DetectOptions& options);

}  // namespace facekit
