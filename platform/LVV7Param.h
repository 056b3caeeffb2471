// A layer's settings as the engine's parameter record for its core correction. Red eyes,
// faces and looks are the platform's own steps, so their groups of the record stay zero.
#pragma once

#include "LMV.h"
#include "ParametersLV.h"

extern "C" LMV_API void setLVV7Param(LMVPARAM* out, const ParametersLV* layer);
