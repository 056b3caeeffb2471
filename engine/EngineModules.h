// The modules whose steps the drivers and kernels call, gathered in one include.
#pragma once

#include <cstdint>

#include "ImageBlob.h"
#include "LMV.h"
#include "LmvBackground.h"
#include "LmvSharpness.h"
#include "re.h"

#include "AutoStrength.h"
#include "Calculate.h"

// ---- Unified apply kernels (result: non-zero on success, 0 on failure or cancel) -----------------
// The 8-bit kernel is provided by the apply module.
#include "Apply.h"
// The 16-bit kernel is provided by its own module.
#include "Apply16.h"

// ---- Fidelity correction and light diffusion: provided by their module -------------------------
#include "dcf.h"

// ---- Clip-art descriptors, faces, face-aware exposure, face beautification ---------------------
#include "LmvFAE.h"
#include "LmvFaces.h"
#include "Sfb.h"
#include "cd_detect.h"

// ---- V7/V8 precalculation and apply: provided by the V8 modules ---------------------------------
#include "VibDrCVX.h"

// ---- Noise ----------------------------------------------------------------------------------------
// Provided by the noise module.
#include "LMVNoise.h"


