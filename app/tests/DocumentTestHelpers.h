// Helpers of the document tests: a settable clock for undo commands and small changes of a
// parameter block.
#pragma once

#include "LmvImage.h"
#include "Preset.h"
#include "StackManager.h"

#include <QUndoStack>

namespace doctest {

inline qint64 g_now = 1000000;
inline qint64 fakeNow() { return g_now; }

// Puts the settable clock in for one test and takes it out again.
struct FakeClock {
    FakeClock() { undoclock::setClock(&fakeNow); }
    ~FakeClock() { undoclock::setClock(nullptr); }
    void advance(qint64 ms) { g_now += ms; }
};

// Block 0 of the document's preset with its contrast changed.
inline LMVParams withContrast(const LmvImage& image, float contrast)
{
    LMVParams p = *image.preset()->params(0);
    p.contrastOn = true;
    p.contrast = contrast;
    return p;
}

}  // namespace doctest
