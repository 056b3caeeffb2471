#include "ICCManager/MatrixShaperLink.h"
#include "ICCManager/Matrix3.h"

#include "Utilities/Image/BImage.h"
#include "Utilities/BString.h"
#include "ICCManager/ICCManager.h"

#include <algorithm>
#include <cmath>

namespace {

bool colorants(cmsHPROFILE p, double m[9])
{
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, tags[c]));
        if (!xyz)
            return false;
        m[c] = xyz->X;
        m[3 + c] = xyz->Y;
        m[6 + c] = xyz->Z;
    }
    return true;
}

using matrix3::invert;

bool curves(cmsHPROFILE p, cmsToneCurve* out[3])
{
    const cmsTagSignature tags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<cmsToneCurve*>(cmsReadTag(p, tags[c]));
        if (!out[c])
            return false;
    }
    return true;
}

inline uint16_t toCode(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 65535;
    return uint16_t(v * 65535.0f + 0.5f);
}

} // namespace

std::unique_ptr<MatrixShaperLink> MatrixShaperLink::create(cmsHPROFILE input, cmsHPROFILE output)
{
    if (!input || !output || cmsGetColorSpace(input) != cmsSigRgbData || cmsGetColorSpace(output) != cmsSigRgbData ||
        cmsGetPCS(input) != cmsSigXYZData || !cmsIsMatrixShaper(input) || !cmsIsMatrixShaper(output))
        return nullptr;
    double in[9], out[9], outInverse[9];
    cmsToneCurve* inCurves[3];
    cmsToneCurve* outCurves[3];
    if (!colorants(input, in) || !colorants(output, out) || !invert(out, outInverse) || !curves(input, inCurves) ||
        !curves(output, outCurves))
        return nullptr;
    std::unique_ptr<MatrixShaperLink> link(new MatrixShaperLink);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            link->m_matrix[r * 3 + c] =
                outInverse[r * 3] * in[c] + outInverse[r * 3 + 1] * in[3 + c] + outInverse[r * 3 + 2] * in[6 + c];
    link->m_inputLinear = true;
    for (int c = 0; c < 3; ++c) {
        link->m_in[c].resize(65536);
        for (int v = 0; v < 65536; ++v) {
            const float x = float(v) / 65535.0f;
            const float y = cmsEvalToneCurveFloat(inCurves[c], x);
            link->m_in[c][size_t(v)] = double(y);
            if (y != x)
                link->m_inputLinear = false;
        }
        // The same reversal lcms2 makes of an output curve (exact for parametric curves).
        cmsToneCurve* reversed = cmsReverseToneCurveEx(4096, outCurves[c]);
        if (!reversed)
            return nullptr;
        if (cmsGetToneCurveParametricType(reversed) == 0) {
            cmsFreeToneCurve(reversed);
            return nullptr;
        }
        link->m_out[c].resize(kCurveSamples + 2);
        for (int i = 0; i <= kCurveSamples; ++i) {
            const double t = double(i) / kCurveSamples;
            link->m_out[c][size_t(i)] = cmsEvalToneCurveFloat(reversed, float(t * t));
        }
        link->m_out[c][kCurveSamples + 1] = link->m_out[c][kCurveSamples];
        cmsFreeToneCurve(reversed);
    }
    return link;
}

const MatrixShaperLink* MatrixShaperLink::shared(const QString& input, const QString& output)
{
    static QMutex lock;
    static std::map<std::pair<QString, QString>, std::unique_ptr<MatrixShaperLink>> links;
    QMutexLocker hold(&lock);
    const auto key = std::make_pair(input, output);
    auto it = links.find(key);
    if (it != links.end())
        return it->second.get();
    BString names[2] = {BString(input), BString(output)};
    QSharedPointer<ICCProfile> a = ICCManager::instance()->getProfile(names[0], nullptr, CM_LCMS);
    QSharedPointer<ICCProfile> b = ICCManager::instance()->getProfile(names[1], nullptr, CM_LCMS);
    std::unique_ptr<MatrixShaperLink> link;
    if (a && b && a->getType() == CM_LCMS && b->getType() == CM_LCMS) {
        a->lock();
        b->lock();
        link = create(static_cast<LCMSICCProfile*>(a.data())->handle(), static_cast<LCMSICCProfile*>(b.data())->handle());
        b->unlock();
        a->unlock();
    }
    // A failure is not kept: the profile may be installed later.
    if (!link)
        return nullptr;
    return links.emplace(key, std::move(link)).first->second.get();
}

inline void MatrixShaperLink::convert(uint16_t& r, uint16_t& g, uint16_t& b) const
{
    double x0, x1, x2;
    if (m_inputLinear) {
        x0 = double(float(r) / 65535.0f);
        x1 = double(float(g) / 65535.0f);
        x2 = double(float(b) / 65535.0f);
    } else {
        x0 = m_in[0][r];
        x1 = m_in[1][g];
        x2 = m_in[2][b];
    }
    const double* m = m_matrix;
    const double y[3] = {m[0] * x0 + m[1] * x1 + m[2] * x2, m[3] * x0 + m[4] * x1 + m[5] * x2,
                         m[6] * x0 + m[7] * x1 + m[8] * x2};
    uint16_t* dst[3] = {&r, &g, &b};
    for (int c = 0; c < 3; ++c) {
        const float v = float(std::min(1.0, std::max(0.0, y[c])));
        const float* lut = m_out[c].data();
        const float pos = std::sqrt(v) * float(kCurveSamples);
        const int i = int(pos);
        const float f = pos - float(i);
        *dst[c] = toCode(lut[i] + f * (lut[i + 1] - lut[i]));
    }
}

void MatrixShaperLink::applyPlanar(uint16_t* data, size_t count, size_t plane) const
{
    uint16_t* r = data;
    uint16_t* g = data + plane;
    uint16_t* b = data + 2 * plane;
    for (size_t i = 0; i < count; ++i)
        convert(r[i], g[i], b[i]);
}

void MatrixShaperLink::applyInterleaved(uint16_t* rgb, size_t count) const
{
    for (size_t i = 0; i < count; ++i, rgb += 3)
        convert(rgb[0], rgb[1], rgb[2]);
}

bool MatrixShaperLink::apply(BImage* image) const
{
    if (!image || !image->data16 || !image->stripes || image->bytesPerChannel != 2 || image->numChannels < 3)
        return false;
    const BImage* first = image->stripes[0];
    if (image->planar) {
        const size_t n = size_t(first->planeBytes / 2);
        applyPlanar(image->data16, n, n);
    } else {
        applyInterleaved(image->data16, size_t(image->rowBytes / 6) * size_t(image->height + 2 * image->padLines));
    }
    return true;
}
