// Clip-art detection: gradient descriptors, the support-vector verdict on the descriptor vector,
// the re-check on the largest face, and the histogram-mode test of face-aware exposure.
#pragma once

#include <cstdint>

#include "Calculate.h"
#include "LMV.h"

struct svm_model;

constexpr int kCdDescriptors = 90;
constexpr int kCdFeatures = 59;

// A classifier table: an RBF C-SVC over 59 of the descriptors, scaled into [lower, upper] by the
// training set's ranges. Support vectors are (coefficient, 59 scaled values), class +1 first.
struct cd_model {
    float gamma;
    float rho;
    int32_t nSV;
    int32_t nSVClass[2];         // label +1 (clip art), label -1
    int32_t features[kCdFeatures];  // 1-based descriptor numbers
    float lower, upper;
    float range[kCdFeatures][2];  // min, max
    const float (*sv)[kCdFeatures + 1];
};

// The built-in model.
const cd_model& cdBuiltinModel();

void initCartoonDetector(LVIMAGEPARAM* p);
// Descriptors 47 to 88 from 3-byte pixels, rows rowBytes apart; false when out of memory.
bool calcGradientDescriptors(LVIMAGEPARAM* p, const unsigned char* rgb, int height, int width, int rowBytes);
// The same from the brightest sample of each pixel, rows `width` apart.
bool gradientDescriptorsOfBrightest(LVIMAGEPARAM* p, const uint8_t* brightest, int height, int width);
// The built-in model's verdict (true: clip art); writes the threshold, score and verdict. The
// sensitivity (-100..100) moves the threshold between -8 and 6. False when the model cannot be built.
bool isCartoon(LVIMAGEPARAM* p, int sensitivity);
// The same with another table.
bool isCartoonWithModel(const cd_model* model, LVIMAGEPARAM* p, int sensitivity);
// Descriptor n (0..89); 0.0 for any other n.
double getCdDescriptor(LVIMAGEPARAM* p, int n);
// Scaled feature value of a descriptor under a model's range for feature f (0..58).
double cdScaleFeature(const cd_model* model, int f, double value);

void fill_model_header(svm_model* m, const cd_model* c);
// A libsvm model that owns its vectors (free with svm_free_and_destroy_model), or NULL.
svm_model* create_model(const cd_model* c);

// Re-checks a clip-art verdict on a crop around the widest face; `view` is narrowed in place.
extern "C" LMV_API void detectCartoonInFaceCrop(LVIMAGEPARAM* p, LumivantImageTransfer* view, int threads);

// Histogram class of 256 counts: *lowMode 1 for a low-key mode, 0 otherwise, and its confidence
// (1.0 with one peak, 0.5 with two). Always true.
bool getHistogramMode(const uint64_t hist[256], int* lowMode, double* confidence);
