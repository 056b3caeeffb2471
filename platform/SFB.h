// The bridge between the platform layer and the face beautification engine of the face kit:
// the engine, its face set, the recommended configurations and the image converted to planar
// YUV 4:2:0 live in the image's PrecalcParams; a layer's face and make-up settings become the
// engine's per-face configuration.
#pragma once

#include "LMV.h"
#include "LMVPlatform.h"
#include "SfbEngine.h"

class ParametersLV;
class PrecalcParams;

bool SFB_InitAnalyze(LumivantImageTransfer* image, LumivantImageTransfer* preview, bool analyseConfigs, bool bgr,
                     bool faceDetection, PrecalcParams* params, const LMV_FACE* faces, int faceCount);
bool SFB_InitAnalyze_YUV(SFB_IMAGE* yuv, bool analyseConfigs, PrecalcParams* params, const LMV_FACE* faces,
                         int faceCount);
bool SFB_DetectFaces(PrecalcParams* params, LumivantImageTransfer* image, bool bgr);
bool SFB_AnalyzeFaces(PrecalcParams* params, bool wantConfigs, LumivantImageTransfer* image, bool bgr);
bool SFB_AddFaces(PrecalcParams* params, const LMV_FACE* faces, int count);
bool SFB_ReplaceFace(PrecalcParams* params, const LMV_FACE* face);
bool SFB_GetFaceList(PrecalcParams* params, LMV_FACE** faces, int* count);
void SFB_FillEmptyEyeCenters(PrecalcParams* params, SFB_FACE* faces, int count);

// The face rectangle and roll angle that follow from the two eye centres.
void SFB_updateFaceRectAndAngle(SFB_FACE* face);
void SFB_InitFaceWithIdAndEyeCenters(SFB_FACE* out, const LMV_FACE* in);

bool SFB_Process(const ParametersLV& parameters, LumivantImageTransfer* image, bool bgr, bool useAnalysedConfigs,
                 bool relativeToAnalysis, PrecalcParams* params);

// The engine configuration of a layer: startFrom is the configuration the face starts from (its
// recommendation), or null for the no-face configuration; modulate works relative to it.
void SFB_ConfigFromParameters(const ParametersLV& parameters, const SFB_CONFIG* startFrom, bool modulate,
                              SFB_CONFIG* out);

void SFB_AllocFullYUV(PrecalcParams* params, LumivantImageTransfer* image, bool bgr);
void SFB_FreeFullYUV(PrecalcParams* params);
void SFB_DestroyFaceSet(PrecalcParams* params);
void SFB_Free(PrecalcParams* params);

int SFB_GetChromaSize420(int width, int height);
void SFB_RGB888toUYVY_420_P3(const LumivantImageTransfer* image, uint8_t* yuv, bool bgr);
void SFB_UYVY_420_P3toRGB888(LumivantImageTransfer* image, const uint8_t* yuv, bool bgr);

// Packed 4:2:2 (U, Y, V, Y a pixel pair) in place over an 8-bit RGB buffer (3 bytes a pixel, 4
// with alpha); the _DEBUG form packs the rows at 2 x width bytes.
void SFB_RGB888toUYVY_422(uint8_t* pixels, int width, int height, int stride, bool bgr, bool alpha);
void SFB_RGB888toUYVY_422_DEBUG(uint8_t* pixels, int width, int height, int stride, bool bgr, bool alpha);
bool SFB_UYVY_422toRGB888(uint8_t* pixels, int width, int height, int stride, bool bgr, bool alpha,
                          PrecalcParams* params);
// Writes the pixels to "<prefix>_<name>_<w>x<h>_stride_<s>.raw" and the configuration, when
// given, to the same name ending in ".config".
void SFB_dump_data(const char* prefix, const uint8_t* data, const char* name, int width, int height, int stride,
                   const SFB_CONFIG* config);
