// One face of a document's face model: the face as shown and edited, its last accepted state,
// and whether it is being edited and known to the platform.
#pragma once

#include "LMVRecords.h"

#include <QMetaType>

#include <cstdint>

// An eye centre in full-resolution image pixels.
struct LMV_POINT {
    int32_t x;
    int32_t y;
};

struct SFBFace {
    LMV_FACE face{};
    LMV_FACE savedFace{};
    bool editing = false;
    bool confirmed = false;
    int id = -1;  // the platform's id when confirmed, negative while created, -1 for the empty face

    bool isEmpty() const { return id == -1; }
    // An eye centre of (0, 0) counts as not set.
    bool isValid() const
    {
        return (face.eye1X != 0 || face.eye1Y != 0) && (face.eye2X != 0 || face.eye2Y != 0);
    }
};

Q_DECLARE_METATYPE(SFBFace)
