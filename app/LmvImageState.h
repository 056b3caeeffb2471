// The correction state of an image document, a value switched as a whole: its preset, the
// strength record, the RAW development settings and the crop. A change copies the current state,
// edits the copy and switches to it; undo and redo switch between stored states.
#pragma once

#include "LMVPlatform.h"
#include "LMVRecords.h"
#include "TransformModel.h"

#include <QMetaType>
#include <QSharedPointer>

class Preset;

// The strength record of an image state: the main block at the moment the strength base was
// taken, the strength slider value and the offset it had then.
struct UberSettings {
    LMVParams params{};
    int uberStrength = 100;
    int uberOffset = 0;
};

// How a change enters the undo history.
enum PushOption {
    IMMEDIATE = 0,  // a command of its own
    DELAYED = 1,    // merges with the previous DELAYED command of its name within 700 ms (slider drags)
    NONE = 2,       // applied, not recorded
};

class LmvImageState {
public:
    // A default preset, strength 100 on a zero base, an unfilled RAW record, no crop.
    LmvImageState();
    // A deep copy: every member becomes the copy's own.
    explicit LmvImageState(const LmvImageState* other);

    QSharedPointer<Preset> preset;
    QSharedPointer<UberSettings> uber;
    QSharedPointer<LMVRAWParams> rawParams;
    CropSettings cropSettings;
};

using SharedLmvImageState = QSharedPointer<LmvImageState>;
Q_DECLARE_METATYPE(SharedLmvImageState)
