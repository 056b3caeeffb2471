// A scripted stand-in for the face detector, so tests of face-dependent code do not depend on
// what the cascades find. While a ScopedFake lives, FdDetectorCreate builds fake detectors that
// hand back the script's results in the script's order and record what they were asked.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "FdDetector.h"

namespace fdfake {

using Result = std::array<int32_t, kFdResultWords>;

// A result with a face rectangle; the other words 0.
Result Face(int left, int top, int width, int height);
// The same with eye rectangles and scores filled in.
Result Face(int left, int top, int width, int height, const int eye1[4], const int eye2[4], int smile, int blink);

struct Script {
    std::vector<Result> results;
    int failCreates = 0;      // the first n creations fail
    bool failDetect = false;  // detection returns an error

    // Observed.
    std::vector<uint32_t> createFlags;  // flags word of every creation attempt
    std::vector<FdRequest> requests;
    std::vector<uint8_t> packed;        // the pixels of the last request, rowBytes x height
    int alive = 0;                      // detectors created and not destroyed
};

class ScopedFake {
public:
    explicit ScopedFake(Script& script);
    ~ScopedFake();
    ScopedFake(const ScopedFake&) = delete;
    ScopedFake& operator=(const ScopedFake&) = delete;

private:
    FdCreateHook m_previous;
};

}  // namespace fdfake
