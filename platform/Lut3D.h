// 3D lookup tables: look files ("dat", "3dl", "cube", "m3d") loaded into a table of at most
// 16 points per axis, applied to 8-bit or 16-bit RGB buffers at a strength of 0..200, and
// folded into one another so a stack of looks runs in one pass. Plain functions over an
// opaque context; no global state, no threads of their own, no locks.
#pragma once

#include <cstdint>
#include <functional>

#define LUT3D_MAX_SIZE 16
#define LUT3D_PATH_SIZE 1000
#define LUT3D_ERROR_INVALIDDATA (-1094995529)  // bit pattern 0xBEBBB1B7
#define LUT3D_ERROR_INVAL 22

enum Lut3dInterpolation {
    LUT3D_INTERPOLATE_NEAREST = 0,
    LUT3D_INTERPOLATE_TRILINEAR = 1,
    LUT3D_INTERPOLATE_TETRAHEDRAL = 2,
};

struct rgbvec {
    float r, g, b;
};

struct AVFilterContext;
typedef int (*Lut3dSliceWorker)(AVFilterContext* ctx, void* slice, int job, int jobCount);

// The table record of a context, allocated zero-filled with it.
struct Lut3dData {
    void* leading;                 // never set
    char* path;                    // LUT3D_PATH_SIZE bytes; the caller writes a UTF-8 path
    uint8_t rgba_map[4];           // sample positions of red, green, blue, alpha
    int32_t step;                  // samples per pixel, 3 or 4
    Lut3dSliceWorker interp;       // chosen by the last apply
    int32_t lutsize;               // points per axis; 0: empty
    rgbvec lut[LUT3D_MAX_SIZE][LUT3D_MAX_SIZE][LUT3D_MAX_SIZE];  // [r][g][b]
};

struct AVFilterContext {
    Lut3dData* priv;
    void* internal;  // never set or read
};

// What a slice worker processes.
struct Lut3dSlice {
    uint8_t* data;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t is16bit;
    int32_t hasAlpha;
    int32_t strength;  // already limited to 200
};

AVFilterContext* createLutContext();
void deleteLutContext(AVFilterContext* ctx);

// Loads the file named in the path buffer as `type` (case-insensitive). 0 on success,
// LUT3D_ERROR_INVAL for an unknown type or a table larger than LUT3D_MAX_SIZE points per axis
// (also a "dat" file without a size line, or a "3dl" file), LUT3D_ERROR_INVALIDDATA otherwise.
int lut3d_init(AVFilterContext* ctx, const char* type);

int apply_lut_lmv(AVFilterContext* ctx, uint8_t* pixels, int stride, int width, int height,
                  int is16bit, int blueFirst, int hasAlpha, int interpolation, int strength);

// Folds `src` at `strength` into `dst`: 1 on success or when there is nothing to do, 0 when
// the tables cannot be combined.
// apply_lut_lmv with the slice worker handed to `run`, which calls it for jobs of its choosing
// (job k of n processes rows [k * height / n, (k + 1) * height / n)) and returns 0 when they all
// ran. The pixels of a job depend on nothing outside its rows.
int apply_lut_lmv_in_jobs(AVFilterContext* ctx, uint8_t* pixels, int stride, int width, int height, int is16bit,
                          int blueFirst, int hasAlpha, int interpolation, int strength,
                          const std::function<int(Lut3dSliceWorker, AVFilterContext*, Lut3dSlice*)>& run);

int combineWithLutContext(AVFilterContext* dst, AVFilterContext* src, int strength);

int ff_fill_rgba_map_lmv(uint8_t* map, int blueFirst);

int interp_8_nearest(AVFilterContext* ctx, void* slice, int job, int jobCount);
int interp_8_trilinear(AVFilterContext* ctx, void* slice, int job, int jobCount);
int interp_8_tetrahedral(AVFilterContext* ctx, void* slice, int job, int jobCount);
int interp_16_nearest(AVFilterContext* ctx, void* slice, int job, int jobCount);
int interp_16_trilinear(AVFilterContext* ctx, void* slice, int job, int jobCount);
int interp_16_tetrahedral(AVFilterContext* ctx, void* slice, int job, int jobCount);

// One lookup at a point in grid units; points outside the grid are clamped onto it.
rgbvec interp_nearest(const Lut3dData* lut, const rgbvec* s);
rgbvec interp_trilinear(const Lut3dData* lut, const rgbvec* s);
rgbvec interp_tetrahedral(const Lut3dData* lut, const rgbvec* s);
