// Face-aware exposure: the exposure each face would need, blended with the image-wide strength.
#pragma once

#include <cstdint>

#include "Calculate.h"
#include "LMV.h"

// Builds the face list of an 8-bit image and fills the record's face-aware fields (the list moves
// into the record). skip: only iFAEFaceCount is written (0). reduced: measures a smaller copy.
// Always 0.
extern "C" LMV_API int FaceAwareExposure(LumivantImageTransfer* image, LVIMAGEPARAM* stats, int reduced, int skip);

// FaceAwareExposure in two halves: the faces and the copies they are measured on depend on the
// image alone, so they can be found while the record is still being computed.
struct FaeFaces {
    LumivantImageTransfer work{}, scratch{};
    bool haveWork = false, haveScratch = false;
    LMVFACEINFO* faces = nullptr;
};
void FindFaeFaces(LumivantImageTransfer* image, int reduced, FaeFaces* found);
void ReleaseFaeFaces(FaeFaces* found);
// The measuring half; releases `found` (the face list moves into the record). A null `found` is an
// image without faces.
int FaceAwareExposureOf(LVIMAGEPARAM* stats, int skip, FaeFaces* found);

// The strengths a face rectangle needs per AGGRESSIVENESS level in out[0..2]; with wantClass, the
// histogram class in out[4] and its confidence (a float) in out[5]. The rectangle is shrunk by
// margin on every side and kept inside the image. Returns out.
int32_t* CalcLocalExposure(int32_t out[8], LumivantImageTransfer* image, int left, int top, int width,
                           int height, float margin, bool wantClass);
// Share of the (shrunk, clamped) rectangle's pixels with a sample above 250; NaN for no pixels.
float ClipRatio(LumivantImageTransfer* image, int left, int top, int width, int height, float margin);
// Blend of a face's strength f with the image's g under the cap c (see FaceAwareExposure).
int SmartFaceExposure2(int faceStrength, int imageStrength, int cap, float faceArea, float clipRatio);
