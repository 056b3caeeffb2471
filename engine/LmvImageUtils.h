// Image utilities over the imaging core: resizing, EXIF orientation, unsharp-mask sharpening
// and the aspect-ratio crop. The exported LMV_ entries are declared in LMV.h; this header holds
// the glue between engine images and imaging-core images.
#pragma once

#include "Imaging.h"
#include "LMV.h"

// Codec-state lookups: store the shuffler and its bit count, 0 on success, -1 when none exists.
LMV_API int get_unpacker(ImagingCodecState state, Imaging image, const char *rawmode);
LMV_API int get_packer(ImagingCodecState state, Imaging image, const char *rawmode);

// Moves an engine image's rows into a core image of the same size (and back).
LMV_API bool ImagingFromRGB(Imaging image, LMVIMAGE *source, const char *rawmode);
LMV_API bool RGBFromImaging(LMVIMAGE *target, Imaging image, const char *rawmode);

// 8-bit helpers; `mode` is "RGBa" for formats with alpha, else "RGB".
LMV_API void resize8(LMVIMAGE *source, LMVIMAGE *target, const char *mode);
LMV_API bool gaussianBlur8(LMVIMAGE *image, const char *mode, float radius);

// 16-bit images as two 8-bit planes of the same size (3 or 4 bytes a pixel, rows packed):
// `hi` holds each sample's high byte and `lo` its low byte, so that combining gives every
// sample back exactly. The planes' records must carry buffers of width x height x bytes.
LMV_API void splitToLoHi(LMVIMAGE *source, LMVIMAGE *hi, LMVIMAGE *lo);
LMV_API void combineLoHi(LMVIMAGE *target, LMVIMAGE *hi, LMVIMAGE *lo);
