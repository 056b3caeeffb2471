// Face lists: the faces of an 8-bit image as found by the face-detector kit on a UYVY copy.
#pragma once

#include <cstdint>

#include "LMV.h"

struct FD_HEAP;

// Faces found on an 8-bit copy of an image with a column step of at least 3 (the copy's pixels
// are converted to UYVY and used up), in the detector's order; NULL when there is none or the
// detector cannot be set up. `mode` is not used. Every rectangle lies inside the copy.
LMVFACEINFO* CreateFaceList(int mode, LumivantImageTransfer image);
// Frees every record of a list; NULL is accepted. Returns NULL.
extern "C" LMV_API LMVFACEINFO* FreeFaceInfoList(LMVFACEINFO* head);
// Converts an 8-bit image in place to UYVY 4:2:2 rows of 2 x width bytes starting at the lower of
// the red and blue addresses. Returns 0.
int TR_RGB_To_UYVY422(LumivantImageTransfer* image);
// The detector's stateless heap. Returns 0.
int fd_heapCreate(FD_HEAP** out);

// BT.601 studio-range samples of the conversion above.
inline int UyvyU(int r, int g, int b) { return ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128; }
inline int UyvyV(int r, int g, int b) { return ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128; }
inline int UyvyY(int r, int g, int b) { return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16; }
