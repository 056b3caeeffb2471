/*
 * Converts RGB images between two matrix-and-curve profiles with one of six conversion routines.
 * The constructor does the choosing: it checks the flags and profiles, has the tables it needs
 * built, and stores the routine's number in m_mode and the joint matrix in m_matrix. Apply and
 * ApplyToQImage then only read these and pass the curve tables on, 16-bit for a BImage and 8-bit
 * for a QImage. A chain that does not fit ends in an exception, so no half-prepared object exists.
 */
#include "ICCManager/DorrinIccTransform.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"

namespace {
// The reported line is that of this throw whichever check failed, since __LINE__ is expanded here.
[[noreturn]] void refuse()
{
    throw BError(QString("DorrinCMS: Unsupported Transform"), IBError::eType(1031), "src/ICCManager", __LINE__);
}
} // namespace

DorrinIccTransform::DorrinIccTransform(QSharedPointer<ICCProfile>* profiles, int count, int flags)
{
    // 0xA0 asks for planar 16-bit samples and 0x110 for 8-bit BGRA: 0x111 passes as the latter,
    // while 0x89 and 0x109 match neither. Flags that contain both patterns count as 16-bit.
    const bool planar16 = (flags & 0xA0) == 0xA0;
    const bool bgra8 = (flags & 0x110) == 0x110;
    if (!planar16 && !bgra8)
        refuse();
    const bool eightBit = !planar16;
    // Flag 2 is how ICCManager::getTransform is asked for the absolute colorimetric intent, which
    // is left to lcms2.
    if (count != 2 || (flags & 2) != 0 || !profiles || !profiles[0] || !profiles[1])
        refuse();
    ICCProfile* src = profiles[0].data();
    ICCProfile* dst = profiles[1].data();
    if (!src->isRgb() || !dst->isRgb() || !src->isMatrixOnly() || !dst->isMatrixOnly())
        refuse();
    SLabbyParam* p0 = src->rgbToXyzParam();
    SLabbyParam* p1 = dst->rgbToXyzParam();
    // No tone tables when a curve cannot be read (curveKind 0): a linear source asks for none
    // below, and would be converted through a table that is not there or as if all linear.
    if (!p0 || !p1 || p0->curveKind == 0 || p1->curveKind == 0)
        refuse();
    // A linear source needs no table of its own, so only the target's 8-bit tables are prepared.
    if (p0->gamma == 1.0f) {
        if (eightBit && !dst->init8bitGamma())
            refuse();
        m_mode = (p1->gamma == 1.0f || p1->curveKind == 1) ? 0 : 1;
    } else {
        if (eightBit) {
            if (!src->init8bitGamma() || !dst->init8bitGamma())
                refuse();
        } else if (!src->initGammaToLinear()) {
            refuse();
        }
        // The pair of curve kinds picks the routine: source kind 1 with target kind 3, for
        // example, gives mode 4. Other kinds are refused.
        const int k0 = p0->curveKind, k1 = p1->curveKind;
        if (k0 == 1 && k1 == 1)
            m_mode = 2;
        else if (k0 == 3 && k1 == 1)
            m_mode = 3;
        else if (k0 == 1 && k1 == 3)
            m_mode = 4;
        else if (k0 == 3 && k1 == 3)
            m_mode = 5;
        else
            refuse();
    }
    // Holding the shared pointers keeps the parameters and tables that the apply methods read
    // alive as long as the transform.
    m_profiles[0] = profiles[0];
    m_profiles[1] = profiles[1];
    m_profileCount = 2;
    m_flags = flags;
    CLabbyConversion::CreateRgbToRgbMatrix(m_matrix, p0, p1);
}

// The cancel flag and the stripe number are not used: the image goes to the routine in one call.
// The parameters need no null check, as the constructor has already obtained both.
bool DorrinIccTransform::Apply(BImage* image, volatile bool&, int, int, bool, int)
{
    SLabbyParam* p0 = m_profiles[0]->rgbToXyzParam();
    SLabbyParam* p1 = m_profiles[1]->rgbToXyzParam();
    switch (m_mode) {
    case 0:
        CLabbyConversion::matrixLinearRgbToRgb_P16(image, m_matrix, p1->gammaLut, 65535, 65535, -1, -1);
        return true;
    case 1:
        CLabbyConversion::matrixLinearRgbToRgbGamma3_P16(image, m_matrix, p1->gammaLut, 65535, 65535, -1, -1);
        return true;
    case 2:
        CLabbyConversion::matrixRgbToRgb_P16(image, m_matrix, p0->inverseGammaLut, p1->gammaLut, 65535, 65535, -1, -1);
        return true;
    case 3:
        CLabbyConversion::matrixRgbGamma3ToRgb_P16(image, m_matrix, p0->inverseGammaLut, p1->gammaLut, 65535, 65535, -1, -1);
        return true;
    case 4:
        CLabbyConversion::matrixRgbToRgbGamma3_P16(image, m_matrix, p0->inverseGammaLut, p1->gammaLut, 65535, 65535, -1, -1);
        return true;
    case 5:
        CLabbyConversion::matrixRgbGamma3ToRgbGamma3_P16(image, m_matrix, p0->inverseGammaLut, p1->gammaLut, 65535, 65535, -1, -1);
        return true;
    default:
        return false;
    }
}

// Uses the 8-bit tables, which the constructor prepares only for the BGRA flags.
bool DorrinIccTransform::ApplyToQImage(QImage* image, volatile bool&, int, int, bool, int)
{
    SLabbyParam* p0 = m_profiles[0]->rgbToXyzParam();
    SLabbyParam* p1 = m_profiles[1]->rgbToXyzParam();
    switch (m_mode) {
    case 0:
        CLabbyConversion::matrixLinearRgbToRgb_C8(image, m_matrix, p1->gammaLut8, 255, 255, -1, -1);
        return true;
    case 1:
        CLabbyConversion::matrixLinearRgbToRgbGamma3_C8(image, m_matrix, p1->gammaLut8, 255, 255, -1, -1);
        return true;
    case 2:
        CLabbyConversion::matrixRgbToRgb_C8(image, m_matrix, p0->inverseGammaLut8, p1->gammaLut8, 255, 255, -1, -1);
        return true;
    case 3:
        CLabbyConversion::matrixRgbGamma3ToRgb_C8(image, m_matrix, p0->inverseGammaLut8, p1->gammaLut8, 255, 255, -1, -1);
        return true;
    case 4:
        CLabbyConversion::matrixRgbToRgbGamma3_C8(image, m_matrix, p0->inverseGammaLut8, p1->gammaLut8, 255, 255, -1, -1);
        return true;
    case 5:
        CLabbyConversion::matrixRgbGamma3ToRgbGamma3_C8(image, m_matrix, p0->inverseGammaLut8, p1->gammaLut8, 255, 255, -1, -1);
        return true;
    default:
        return false;
    }
}

// No flags that the constructor accepts lead here; answer false rather than end the process.
bool DorrinIccTransform::ApplyToQImage(BImage*, QImage*, volatile bool&, int, int, bool, int) { return false; }
bool DorrinIccTransform::Apply8(BImage*, uint8_t*, int, volatile bool&, int, int, bool, int) { return false; }
