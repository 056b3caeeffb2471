// Noise measurement and removal on 8-bit and 16-bit RGB pixels: the gradient and signal
// measures, the block-based noise estimator, and the dithered YCbCr pyramid filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "KnownProfiles.h"

// Tables of one detection or filter call, built once per call so that concurrent calls share
// nothing mutable. One allocation of 665,872 bytes.
struct NoiseTables {
    uint8_t sqrtTable[10000];        // floor(sqrt(i))
    uint8_t directionTable[512 * 512];  // four direction classes over (gx, gy)
    uint8_t rTable[65536];           // [Y * 256 + Cr] -> red
    uint8_t bTable[65536];           // [Y * 256 + Cb] -> blue
    int16_t greenOffset[65536];      // [Cb * 256 + Cr] -> Y - green
    uint8_t clampTable[512];         // [i] = clamp(i - 128, 0, 255)
    uint8_t smallDither[65536];      // values 0..15
    uint8_t largeDither[65536];      // values 0..31

    // Entry (0, 0) of the direction table; (gx, gy) lies at gx + 512 * gy from here.
    const uint8_t* directionCentre() const { return directionTable + 255 * 512 + 255; }
};
static_assert(sizeof(NoiseTables) == 665872, "noise tables are one block of fixed size");

// Allocates and fills the tables (dither generator seeded with 1); null when out of memory.
NoiseTables* CreateNoiseTables();
void ReleaseNoiseTables(NoiseTables* tables);
// One set of the tables for the whole process, never released; std::bad_alloc when short of memory.
const NoiseTables& SharedNoiseTables();

void FillSqrtTable(uint8_t* table);       // 10,000 entries
void FillDirectionTable(uint8_t* table);  // 512 x 512 entries, centre at row 255, column 255

uint8_t* MyNew(size_t size);
void MyDelete(uint8_t* p);

// --- gradient and signal measures ---------------------------------------------------------

// Gradient magnitude (0..99) and direction class (0..3) of every pixel. The grey image is read
// with `stride`; module and direction are dense width x height planes. directionTable points
// at the centre entry (see NoiseTables::directionCentre).
void CalcModuleAndOrientationOfGradients(uint8_t* module, uint8_t* direction,
                                         const uint8_t* image, int width, int height, int stride,
                                         const uint8_t* sqrtTable,
                                         const uint8_t* directionTable);

// The octant of a gradient (dx, dy), 0..7 counter-clockwise from the positive x axis, over
// dx, dy in -255..256: entry (dy + 255) * 512 + (dx + 255).
void FillOctantTable(uint8_t* table);
// Built once a process; its centre entry (dx = dy = 0).
const uint8_t* SharedOctantCentre();

// CalcModuleAndOrientationOfGradients with an octant table in place of the class table. With
// the shared square-root table and SharedOctantCentre the rows are computed (on AVX2, 16
// pixels at a time) to exactly the values the tables give.
void CalcModuleAndOctantOfGradients(uint8_t* module, uint8_t* octant, const uint8_t* image, int width, int height,
                                    int stride, const uint8_t* sqrtTable, const uint8_t* octantCentre);

// Neighbourhood counts over 3x3 windows; all planes share `stride`. threshold is per pixel.
// CalcProbSignal also replaces each direction by the dominant class of its neighbourhood
// (4 where the module is 0).
void CalcProbSignal(uint8_t* strongProbability, uint8_t* directionProbability,
                    const uint8_t* module, uint8_t* direction, int width, int height, int stride,
                    const uint8_t* threshold);
void CalcProbWeakSignal(uint8_t* probability, const uint8_t* module, int width, int height,
                        int stride, const uint8_t* threshold);

// --- detection -----------------------------------------------------------------------------

double BlockSigma(const uint8_t* block, int size);

// The shares a noise block is judged by at a detection sensitivity (0..5): more than
// `strongShare` of its pixels with a strong gradient and less than `directionShare` in one
// direction.
void NoiseBlockShares(int sensitivity, double* strongShare, double* directionShare);

bool IsNoiseOrSignalBlock(int size, int directions, double& strongShare, double& directionShare,
                          double& strongShareOut, double& directionShareOut,
                          const uint8_t* module, const uint8_t* direction, int stride, int x,
                          int y, double a, double sigma, double c, double d, double reserved,
                          double e, double f, bool& flatWithDirection);

int TestNoiseBlock(const uint8_t* block, int size, double k, double minProbability,
                   double sigma, const uint8_t* sqrtTable, const uint8_t* directionTable);

void RefineSigmaProfile(double* bins, double multiplier, bool chroma, double ceiling);

// 1 measured, 0 no noise block survived (out untouched), 2 cancelled. `threads` measure bands
// side by side; the result is the same for any number.
int CalcNoiseProfile(const uint8_t* data, unsigned long layout, int width, int height,
                     int stride, int sensitivity, int iso, LMVNProgress progress,
                     LMVNProfile* out, int threads = 1);

// The profiles of two sensitivities (1, 0 or 2 each, as CalcNoiseProfile), the image read once
// for both: the results of two CalcNoiseProfile calls without progress.
void CalcNoiseProfilePair(const uint8_t* data, unsigned long layout, int width, int height,
                          int stride, const int sensitivity[2], int iso, LMVNProfile* const out[2],
                          int result[2], int threads = 1);

// 0 measured or built-in, 1 cancelled, 3 bad parameters, 4 no noise measurable.
LMVN_API int NoiseDetect(LMVNParams* params, unsigned char* data, unsigned long layout,
                         int width, int height, int stride, LMVNProgress progress, void* host,
                         LMVNProfile* out);
// The same on `threads` threads (the engine's own count), with the same result.
int NoiseDetectThreaded(LMVNParams* params, unsigned char* data, unsigned long layout, int width,
                        int height, int stride, LMVNProgress progress, LMVNProfile* out,
                        int threads);

// Two detections of one image, as two NoiseDetectThreaded calls without progress would give,
// measured together when both measure.
void NoiseDetectPair(LMVNParams* const params[2], unsigned char* data, unsigned long layout,
                     int width, int height, int stride, LMVNProfile* const out[2], int result[2],
                     int threads);

void debugVisualizeBlocks();

// --- pyramid transforms --------------------------------------------------------------------

// Copies `length` samples to work + 4 with two mirrored samples on each side. halfSample
// repeats the last sample on the right instead of mirroring it (the expanding transform).
void ExpandDataByteAligned(uint8_t* work, const uint8_t* line, int length, bool halfSample);

// Halves a line of even `length` in place (result at the start of line).
void Transform1DByte(uint8_t* line, uint8_t* work, int length, int* position,
                     const uint8_t* largeDither);
// Doubles a line: reads length/2 samples from line, writes `length` samples to line.
void Invert1DByte(uint8_t* line, uint8_t* work, int length, int* position,
                  const uint8_t* smallDither, const uint8_t* largeDither);

// Reduces an even-sized width x height image to (width/2) x (height/2), packed in place.
void Transform2DByte(uint8_t* image, int width, int height, int* position,
                     const uint8_t* largeDither);
// Expands a packed (width/2) x (height/2) image to width x height in place.
void Invert2DByte(uint8_t* image, int width, int height, int* position,
                  const uint8_t* smallDither, const uint8_t* largeDither);

// --- filter --------------------------------------------------------------------------------

void CalcSigmaThresholds(bool chroma, uint8_t* threshold, uint8_t* weakThreshold,
                         const uint8_t* intensity, int width, int height, int stride,
                         const double* sigmas, int bins, int low, int high, double k,
                         double weakRatio);

// Row buffers of the filtering of one band (grown to the widest band filtered with them).
struct NoiseBandScratch;

// One band's coefficients filtered against its signal. The direction plane receives the
// band's directions; signalMask (levels above 0) which pixels hold signal.
void FilterLuminosity(uint8_t* signalMask, uint8_t* coefficients, const uint8_t* lowPass,
                      const uint8_t* levelImage, const uint8_t* coarseMask,
                      const uint8_t* coarseDirection, uint8_t* direction, int width, int height,
                      const double* sigmas, int iterations, int bins, int low, int high, double k,
                      double t, double u, double p, double weakRatio, const NoiseTables& tables,
                      NoiseBandScratch& scratch);

void FilterCroma(uint8_t* coefficients, uint8_t* direction, const uint8_t* lowPass, const uint8_t* levelImage,
                 int width, int height, const double* sigmas, int iterations, int bins, int low,
                 int high, double k, double t, double u, double p, const NoiseTables& tables,
                 NoiseBandScratch& scratch);

// The first 11 rows of a piece's plane (rows `width` apart) blended with the 11 rows kept from
// the previous piece: row r becomes (current * r + kept * (11 - r) + 5) / 11.
void BlendPieceSeam(uint8_t* plane, const uint8_t* kept, int width);

// Filters one plane (out is its work plane); false when the profile is missing.
bool ProcessYUVPyramid(uint8_t* plane, uint8_t* out, int width, int height, int levels,
                       int blockSize, int planeIndex, int bins, int low, int high,
                       double weakRatio, int detail, const LMVNProfile* profile,
                       const NoiseTables& tables, int* position);

// The work planes of the filter, kept between calls by a caller that filters many strips.
struct NoiseFilterScratch;
NoiseFilterScratch* CreateNoiseFilterScratch();  // empty; null when out of memory
void ReleaseNoiseFilterScratch(NoiseFilterScratch* scratch);
// Grows the scratch to what a NoiseFilter call on `height` rows of `width` pixels takes; false
// when short of memory. A call within the reserved size allocates nothing of frame size.
bool ReserveNoiseFilterScratch(NoiseFilterScratch* scratch, int width, int height, int stride,
                               double stripMegabytes);
// The working planes' bytes that ReserveNoiseFilterScratch reserves for such a call (strip size
// 0), with or without a crew.
size_t NoiseFilterScratchBytes(int width, int height, int stride, bool crew);

// What one thread needs of its own to filter a band of a plane's rows (rings of rows, row
// measures), kept across the calls it helps.
struct NoiseRowScratch;
NoiseRowScratch* CreateNoiseRowScratch();  // empty; null when out of memory
void ReleaseNoiseRowScratch(NoiseRowScratch* scratch);
// Grows the scratch to the rows of an image `width` pixels wide; false when short of memory.
bool ReserveNoiseRowScratch(NoiseRowScratch* scratch, int width);

// Threads that take parts of a filter call's row work beside the calling one. `run` calls
// task(i, who) for every i in [0, parts) on the caller and the crew's threads and returns when all
// are done; `who` names the thread that runs the part, and rows[who] is that thread's own scratch.
// A part count of `parts` is used for every split: the bytes do not depend on it.
struct NoiseCrew {
    int parts = 1;
    int threads = 0;  // entries of rows
    // A pyramid level above the finest of fewer pixels a part than this is filtered by the caller
    // alone: not worth waking threads for.
    long long leastPixels = 64 * 1024;
    std::function<void(int parts, const std::function<void(int part, int who)>& task)> run;
    NoiseRowScratch* const* rows = nullptr;
};
// The crew the filter calls with this scratch split their rows among (null: none); call it before
// ReserveNoiseFilterScratch, which also reserves what the crew's parts keep apart.
bool SetNoiseFilterCrew(NoiseFilterScratch* scratch, const NoiseCrew* crew);

// 1 done, 0 cancelled, 3 failure. Rows are read from data; row r is written to outRows[r], or
// back in place when outRows is null (a row written elsewhere keeps the bytes there that the
// filter does not write: alpha, low bytes of 16-bit samples). A null scratch is made per call.
int NoiseFilterInternal(const unsigned char* data, unsigned char* const* outRows, unsigned long layout, int width,
                        int height, int stride, int levels, double weakRatio, int strength, int detail,
                        double stripMegabytes, LMVNProgress progress, LMVNProfile* profile,
                        NoiseFilterScratch* scratch);

// What NoiseFilter refuses before reading a pixel: 3 bad parameters, 2 more than 250,000,000
// pixels, 0 none.
int NoiseFilterRefusal(const LMVNParams* params, unsigned long layout, int width, int height, int stride);

// NoiseFilter reading from data and writing row r to outRows[r] (in place when null), with the
// caller's scratch (or one of its own when null).
int NoiseFilterRows(LMVNParams* params, int mode, const unsigned char* data, unsigned char* const* outRows,
                    unsigned long layout, int width, int height, int stride, double stripMegabytes,
                    LMVNProgress progress, double* profile, NoiseFilterScratch* scratch);

// 0 done, 1 cancelled, 2 more than 250,000,000 pixels, 3 bad parameters or failure.
LMVN_API int NoiseFilter(LMVNParams* params, int mode, unsigned char* data,
                         unsigned long layout, int width, int height, double stripMegabytes,
                         int stride, LMVNProgress progress, void* host, double* profile);
