/*
 * Describes an image by 90 numbers and lets a two-class support-vector machine decide from them
 * whether it is clip art. The numbers sit in LVIMAGEPARAM: the gradient part is computed here from
 * the brightest sample of each pixel, and isCartoonWithModel picks and scales the 59 that a model
 * asks for. Score, threshold and verdict go back into the same structure, where
 * detectCartoonInFaceCrop reads them, so the descriptors must be complete before the verdict and
 * the verdict before the face check. getHistogramMode stands apart and needs only a 256-bin
 * histogram.
 */
#include "cd_detect.h"

#include <svm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Core.h"
#include "LmvDrivers.h"
#include "nr.h"

namespace {

#include "ClipartModel.inc"

// Reads the structure as an array, so dBrightShare must be the first of kCdDescriptors adjacent
// doubles in descriptor order. Moving or inserting a field within that run renumbers the
// descriptors, and a model's feature numbers would then pick other values.
double* descriptors(LVIMAGEPARAM* p) { return &p->dBrightShare; }

}  // namespace

const cd_model& cdBuiltinModel() { return kCdModel; }

// Gives each descriptor a defined value, so one whose calculation is skipped or fails enters the
// model as 0.
void initCartoonDetector(LVIMAGEPARAM* p)
{
    if (!p)
        return;
    double* d = descriptors(p);
    for (int i = 0; i < kCdDescriptors; ++i)
        d[i] = 0.0;
}

// Reduces the pixels to one grey plane without row padding and hands it on. Missing or empty input
// counts as success and writes nothing.
bool calcGradientDescriptors(LVIMAGEPARAM* p, const unsigned char* rgb, int height, int width, int rowBytes)
{
    if (!p || !rgb || width <= 0 || height <= 0)
        return true;
    const size_t n = (size_t)width * height;
    std::vector<uint8_t> grey;
    try {
        grey.resize(n);
    } catch (const std::bad_alloc&) {
        return false;  // the descriptors stay 0: no verdict can be drawn from them
    }
    // 1. Brightest sample of each pixel.
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = rgb + (size_t)y * rowBytes;
        uint8_t* out = grey.data() + (size_t)y * width;
        // The maximum treats the three samples alike, so RGB and BGR pixels give the same result.
        for (int x = 0; x < width; ++x)
            out[x] = std::max({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
    }
    return gradientDescriptorsOfBrightest(p, grey.data(), height, width);
}

bool gradientDescriptorsOfBrightest(LVIMAGEPARAM* p, const uint8_t* grey, int height, int width)
{
    if (!p || !grey || width <= 0 || height <= 0)
        return true;
    const size_t n = (size_t)width * height;
    std::vector<uint8_t> module, direction;
    const NoiseTables* tables = nullptr;
    try {
        module.resize(n);
        direction.resize(n);
        tables = &SharedNoiseTables();
    } catch (const std::bad_alloc&) {
        return false;  // the descriptors stay 0: no verdict can be drawn from them
    }
    // 2.-4. The shared square roots and octants (the same tables as filled here before).
    CalcModuleAndOctantOfGradients(module.data(), direction.data(), grey, width, height, width, tables->sqrtTable,
                                   SharedOctantCentre());

    // 5.-7. Bins 1 to 40 of strength level and octant; bin 40 (level 5 of octant 7) has its own
    // counter but no descriptor: it needs a module above 223, and modules stop at 99.
    // Counts and the module sum are whole numbers, exact in integers as in doubles; the running
    // single-precision sum and the spread keep their order.
    uint8_t levelOf[256];
    // Rounding puts modules 0 to 31 in level 1, 32 to 95 in level 2 and 96 to 159 in level 3.
    // Module 50 gives 50 / 255 * 4 = 0.78, rounded to 1, so level 2.
    for (int m = 0; m < 256; ++m)
        levelOf[m] = (uint8_t)((int)std::round((float)m / 255.0f * 4.0f) + 1);
    int64_t counts[41] = {};
    int64_t moduleSum = 0;
    float running = 0.0f;
    double spread = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const int m = module[i];
        // Level 2 of octant 3 lands in bin 5 * 3 + 2 = 17. Levels start at 1, so bin 0 stays
        // empty.
        const int bin = 5 * direction[i] + levelOf[m];
        if (bin <= 40)
            ++counts[bin];
        moduleSum += m;
        running += (float)m;
        const double count = (double)(i + 1);
        if (i > 0) {
            // Updates the sum of squared deviations in one pass, without knowing the mean
            // beforehand. The running sum must already include m. For modules 10 and 20 the second
            // step has diff = 2 * 20 - 30 = 10 and adds 100 / 2 = 50, which is 25 + 25 around the
            // mean of 15.
            const double diff = count * m - (double)running;
            spread += diff * diff / (count * (count - 1.0));
        }
    }
    double bins[41];
    for (int b = 0; b <= 40; ++b)
        bins[b] = (double)counts[b];
    for (int b = 0; b < 40; ++b)
        p->dGradientHistogram[b] = bins[b] / (double)n;
    p->dGradientMean = (double)moduleSum / (255.0 * (double)n);
    // Sample deviation with divisor n - 1; a single pixel would divide by zero and gets 0 instead.
    // The division by 255 puts it on the same scale as the mean.
    p->dGradientDeviation = n > 1 ? std::sqrt(spread / (double)(n - 1)) / 255.0 : 0.0;
    return true;
}

// Counts from 0, whereas the feature numbers in a cd_model count from 1.
double getCdDescriptor(LVIMAGEPARAM* p, int n)
{
    if (!p || n < 0 || n >= kCdDescriptors)
        return 0.0;
    return descriptors(p)[n];
}

// Linear map from the training range to [lower, upper]. The two ends return their bound exactly,
// free of rounding. Values outside the range are extrapolated, not clamped: with bounds -1 and 1
// and a range of 0 to 4, 3 gives 0.5 and 6 gives 2.
double cdScaleFeature(const cd_model* c, int f, double d)
{
    const double lo = c->range[f][0], hi = c->range[f][1];
    if (d == lo)
        return c->lower;
    if (d == hi)
        return c->upper;
    if (hi == lo)  // a feature the training set never varied carries nothing
        return c->lower;
    return c->lower + (double)(c->upper - c->lower) * (d - lo) / (hi - lo);
}

void fill_model_header(svm_model* m, const cd_model* c)
{
    std::memset(&m->param, 0, sizeof m->param);
    m->param.svm_type = C_SVC;
    m->param.kernel_type = RBF;
    m->param.degree = 0;
    m->param.gamma = c->gamma;
    m->param.coef0 = 0.0;
    m->nr_class = 2;
    m->l = c->nSV;
    m->probA = nullptr;
    m->probB = nullptr;
    m->sv_indices = nullptr;
    // Tells libsvm that the model owns its vectors: on release it frees SV[0], which is why
    // create_model puts all nodes into one block starting there.
    m->free_sv = 1;
}

svm_model* create_model(const cd_model* c)
{
    // The class counts must add up to nSV, because libsvm uses them to find where each class
    // starts among the vectors.
    if (!c || c->nSV <= 0 || c->nSVClass[0] + c->nSVClass[1] != c->nSV)
        return nullptr;
    auto* m = static_cast<svm_model*>(calloc(1, sizeof(svm_model)));
    if (!m)
        return nullptr;
    fill_model_header(m, c);
    const int l = c->nSV;
    m->rho = static_cast<double*>(malloc(sizeof(double)));
    m->label = static_cast<int*>(malloc(2 * sizeof(int)));
    m->nSV = static_cast<int*>(malloc(2 * sizeof(int)));
    m->sv_coef = static_cast<double**>(malloc(sizeof(double*)));
    m->SV = static_cast<svm_node**>(malloc((size_t)l * sizeof(svm_node*)));
    auto* coef = static_cast<double*>(malloc((size_t)l * sizeof(double)));
    auto* nodes = static_cast<svm_node*>(malloc((size_t)l * (kCdFeatures + 1) * sizeof(svm_node)));
    // Neither block is attached to the model yet, so both are freed by hand. SV, l and sv_coef[0]
    // are then reset, since libsvm would otherwise free through pointers that were never filled
    // in.
    if (!m->rho || !m->label || !m->nSV || !m->sv_coef || !m->SV || !coef || !nodes) {
        free(coef);
        free(nodes);
        free(m->SV);
        m->SV = nullptr;
        if (m->sv_coef)
            m->sv_coef[0] = nullptr;
        m->l = 0;
        svm_free_and_destroy_model(&m);
        return nullptr;
    }
    m->rho[0] = c->rho;
    // With two classes libsvm returns the first label for a decision value above 0 and the second
    // otherwise, so a value of exactly 0 is not clip art.
    m->label[0] = 1;
    m->label[1] = -1;
    m->nSV[0] = c->nSVClass[0];
    m->nSV[1] = c->nSVClass[1];
    m->sv_coef[0] = coef;
    for (int i = 0; i < l; ++i) {
        svm_node* x = nodes + (size_t)i * (kCdFeatures + 1);
        m->SV[i] = x;
        coef[i] = c->sv[i][0];
        for (int f = 0; f < kCdFeatures; ++f) {
            x[f].index = c->features[f];
            x[f].value = c->sv[i][1 + f];
        }
        // Index -1 ends a vector in libsvm, hence the one extra node per vector.
        x[kCdFeatures].index = -1;
        x[kCdFeatures].value = 0.0;
    }
    return m;
}

// Builds a libsvm model for this one call and frees it before returning. If that fails, the score,
// threshold and verdict in p keep their earlier values.
bool isCartoonWithModel(const cd_model* c, LVIMAGEPARAM* p, int s)
{
    if (!p)
        return false;
    svm_model* model = create_model(c);
    if (!model)
        return false;
    svm_node x[kCdFeatures + 1];
    const double* d = descriptors(p);
    for (int f = 0; f < kCdFeatures; ++f) {
        const int number = c->features[f];
        x[f].index = number;
        // Features keep the order used for the support vectors, so indices match node by node. A
        // number outside 1 to 90 is fed in as 0 rather than read past the descriptors.
        x[f].value = (number >= 1 && number <= kCdDescriptors) ? cdScaleFeature(c, f, d[number - 1]) : 0.0;
    }
    x[kCdFeatures].index = -1;
    x[kCdFeatures].value = 0.0;

    float r = c->rho;
    // Moves the threshold by s percent of the way to 6, or to -8 for negative s. From a rho of 1,
    // s = 50 gives 1 + 50 * 5 / 100 = 3.5 and s = -50 gives 1 - 50 * 9 / 100 = -3.5. A higher
    // threshold means fewer clip-art verdicts.
    if (s > 0)
        r = r + (float)s * (6.0f - r) / 100.0f;
    else
        r = r + (float)s * (r + 8.0f) / 100.0f;
    model->rho[0] = r;

    double dec = 0.0;
    const double label = svm_predict_values(model, x, &dec);
    const bool verdict = label > 0;
    p->dCartoonThreshold = r;
    // libsvm has already subtracted rho from the decision value. Adding it back gives a score that
    // does not depend on the sensitivity and can be compared with dCartoonThreshold.
    p->dCartoonScore = dec + (double)r;
    p->bCartoon = verdict;
    svm_free_and_destroy_model(&model);
    return verdict;
}

bool isCartoon(LVIMAGEPARAM* p, int sensitivity) { return isCartoonWithModel(&kCdModel, p, sensitivity); }

// With values null it only reports how many floats the array needs. The remaining outputs, valid
// among them, are written only when the values are too, so the caller should preset them.
void LMV_GetCartoonDetectionDescriptors(LMVPROFILE* profile, float* values, int* count, float* threshold,
                                        float* score, int* narrowHistogram, int* valid)
{
    if (count)
        *count = 0;
    if (!profile || !profile->pCore)
        return;
    if (count)
        *count = kCdDescriptors;
    if (!values)
        return;
    LVIMAGEPARAM* p = profile->pCore;
    const double* d = descriptors(p);
    for (int i = 0; i < kCdDescriptors; ++i)
        values[i] = (float)d[i];
    if (threshold)
        *threshold = (float)p->dCartoonThreshold;
    if (score)
        *score = (float)p->dCartoonScore;
    if (narrowHistogram)
        *narrowHistogram = p->bNarrowHistogram ? 1 : 0;
    if (valid)
        *valid = 1;
}

void detectCartoonInFaceCrop(LVIMAGEPARAM* p, LumivantImageTransfer* view, int threads)
{
    // 1.-2. Only a clip-art verdict on an image with faces is looked at again.
    if (!p || !view || view->iWidth <= 0 || view->iHeight <= 0)
        return;
    if (!(p->dCartoonScore > p->dCartoonThreshold))
        return;
    if (p->iFAEFaceCount <= 0 || !p->pFAEFaces)
        return;
    const LMVFACEINFO* widest = p->pFAEFaces;
    // The strict comparison keeps the first of several equally wide faces.
    for (const LMVFACEINFO* f = widest->pNext; f; f = f->pNext)
        if (f->face[2] > widest->face[2])
            widest = f;
    if (widest->iAnalysedWidth <= 0)
        return;

    // 3.-4. The face in the view's pixels, enlarged by half about its centre, inside the view.
    const double scale = (double)view->iWidth / (double)widest->iAnalysedWidth;
    const int left = (int)(widest->face[0] * scale), top = (int)(widest->face[1] * scale);
    const int width = (int)(widest->face[2] * scale), height = (int)(widest->face[3] * scale);
    // Half the enlargement goes to each side: a face at 100 with width 80 starts its crop at 100 -
    // 20 = 80 and is 120 wide, so it ends at 200.
    int cl = (int)(left + width * (1.0 - 1.5) / 2.0);
    int ct = (int)(top + height * (1.0 - 1.5) / 2.0);
    int cw = (int)(1.5 * width), ch = (int)(1.5 * height);
    cl = std::clamp(cl, 0, view->iWidth);
    ct = std::clamp(ct, 0, view->iHeight);
    if (cl + cw > view->iWidth)
        cw = view->iWidth - cl;
    if (ct + ch > view->iHeight)
        ch = view->iHeight - ct;
    // Last exit that leaves the view untouched; from here on it stays narrowed, even if the crop
    // cannot be analysed.
    if (cw <= 0 || ch <= 0)
        return;

    // 5.
    const ptrdiff_t offset = (ptrdiff_t)ct * view->iStride + (ptrdiff_t)cl * view->iColumnStep;
    view->iWidth = cw;
    view->iHeight = ch;
    view->pRed += offset;
    view->pGreen += offset;
    view->pBlue += offset;

    // 6.-7. The crop's own descriptors and verdict.
    LUMIVANTIMAGEBLOB* blob = AllocImageBlob(view);
    if (!blob)
        return;
    void* result = CalcImageBlobParam(blob, 0x80, 0, nullptr, nullptr, threads);
    FreeImageBlob(blob);
    // Values up to 3 are treated as status codes, not addresses, so they are neither read nor
    // released.
    if (reinterpret_cast<uintptr_t>(result) <= 3)
        return;
    auto* crop = static_cast<LVIMAGEPARAM*>(result);
    p->dCartoonScore = crop->dCartoonScore;
    p->bCartoon = crop->bCartoon;
    ReleaseLMVBlock(crop);
}

bool getHistogramMode(const uint64_t hist[256], int* lowMode, double* confidence)
{
    // 1. Centred moving mean, narrower near the ends.
    double smooth[256];
    for (int i = 0; i < 256; ++i) {
        // The window shrinks with the distance to the nearer end, so it stays centred and inside
        // the array: 1 bin at level 0, 7 bins at level 3, 15 from level 7 on.
        const int w = std::min({7, i, 255 - i});
        double sum = 0.0;
        for (int k = i - w; k <= i + w; ++k)
            sum += (double)hist[k];
        smooth[i] = sum / (2 * w + 1);
    }
    // 2. Highest peak and a second one.
    double best = 0.0, second = 0.0;
    int p1 = 0, p2 = 0;
    for (int i = 1; i < 255; ++i) {
        // Strict on the left only, so a flat top counts once, at its left edge. The scan starts at
        // 1, which leaves 0 free to mean that no peak was found.
        if (!(smooth[i] > smooth[i - 1] && smooth[i] >= smooth[i + 1]))
            continue;
        if (smooth[i] > best) {
            best = smooth[i];
            p1 = i;
        } else if (smooth[i] > second) {
            second = smooth[i];
            p2 = i;
        }
    }
    auto integrate = [&](int c) {
        double sum = smooth[c];
        for (int k = -7; k <= 6; ++k)
            if (c + k >= 0 && c + k <= 255)
                sum += smooth[c + k];
        return sum;
    };
    auto fullMode = [&](int a, int b) {
        const double A = integrate(a), B = integrate(b);
        // The upper peak counts only if it is broad, with a window sum above 10.5 times its
        // height, and outweighs the lower one. A peak is higher than its left neighbour, so the
        // divisor is above 0.
        return A / (21.0 * smooth[a]) > 0.5 && A > B;
    };
    // 3.-5.
    const double split = 178.5;
    int low;
    double conf;
    // An empty histogram also ends here, with p1 = 0, and reports a low mode with confidence 1.
    if (p2 == 0) {
        low = p1 < split ? 1 : 0;
        conf = 1.0;
    } else {
        conf = 0.5;
        if (p1 < split && p2 < split)
            low = 1;
        else if (p1 > split && p2 > split)
            low = 0;
        else {
            const int upper = std::max(p1, p2), lower = std::min(p1, p2);
            low = fullMode(upper, lower) ? 0 : 1;
        }
    }
    if (lowMode)
        *lowMode = low;
    if (confidence)
        *confidence = conf;
    return true;
}
