/*
 * Builds correction states, either with defaults or as deep copies, so that editing a clone leaves
 * the state it came from unchanged.
 */
#include "LmvImageState.h"

#include "Preset.h"

LmvImageState::LmvImageState()
    : preset(new Preset()),
      uber(new UberSettings()),
      rawParams(new LMVRAWParams{})
{
}

LmvImageState::LmvImageState(const LmvImageState* other)
    : preset(new Preset()),
      uber(new UberSettings(*other->uber)),
      rawParams(new LMVRAWParams(*other->rawParams)),
      cropSettings(other->cropSettings)
{
    // Copies values into the new preset; sharing the pointer would let edits reach stored states.
    preset->copyValues(other->preset);
}
