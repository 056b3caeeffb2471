// Recording a run's correction in the host's scripting descriptor and reading it back.
#pragma once

#include "LMVPlatform.h"
#include "LMVRecords.h"

#include <cstdint>
#include <string>

namespace psplugin {

// The host's faces can size a list; more than this many is taken as a broken descriptor.
constexpr uint32_t kMaxRecordedFaces = 1000;

// Puts the defaults into every layer record and mask and into the crop record; the layer count
// and the face list are left alone.
void setParamsToDefault(LMVParamsStack* stack);

// Resets the stack to the defaults and fills it from the descriptor the host handed in, which is
// then disposed. showWindow: 1 when the window is to be shown; readBack: 1 when parameters came
// from the descriptor; fingerprint: the image fingerprint recorded with them. Returns 0, -1715
// without a showWindow pointer, -19 for an unknown key or a list longer than the stack, or the
// host's status of a value that could not be read (the stack is then back at the defaults).
int ReadScriptParameters(LMVParamsStack& stack, uint8_t* showWindow, uint8_t* readBack, std::string* fingerprint);

// Records the stack, the platform's image fingerprint and its faces as the host's new
// descriptor. 0, or -1715 when the host's writer does not open.
int16_t WriteScriptParameters(const LMVParamsStack& stack, ILMVPlatform* platform);

}  // namespace psplugin
