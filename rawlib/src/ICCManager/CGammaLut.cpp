/*
 * Fills two tables of 65536 entries that convert 16-bit samples between encoded and linear values.
 * The variants of init that take a name or bytes open a profile, hand it to the one that takes a
 * handle, and close it again. When a profile cannot be opened or its curves are unusable, both
 * pointers are null afterwards, so a caller finds either the pair or nothing.
 */
#include "ICCManager/CGammaLut.h"

#include <QDebug>
#include <cmath>

#include "ICCManager/ICCManager.h"

namespace {
// Rounds half up and clamps: 0.5 gives trunc(32767.5 + 0.5) = 32768, and 1.2 gives 65535.
uint16_t toEntry(double y)
{
    double v = std::trunc(y * 65535.0 + 0.5);
    return uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v);
}
} // namespace

CGammaLut::~CGammaLut() { freeTables(); }

void CGammaLut::freeTables()
{
    delete[] m_lut;
    delete[] m_inverseLut;
    m_lut = m_inverseLut = nullptr;
}

bool CGammaLut::init(BString name)
{
    BString path;
    ICCManager::getProfileFullPathName(name, path);
    cmsHPROFILE p = path.isEmpty() ? nullptr : cmsOpenProfileFromFile(path.local8Bit(), "r");
    if (!p) {
        qDebug("CGammaLut::init Error opening profile");
        freeTables();
        return false;
    }
    const bool ok = init(static_cast<void*>(p));
    cmsCloseProfile(p);
    return ok;
}

bool CGammaLut::init(QByteArray& data)
{
    cmsHPROFILE p = data.isEmpty() ? nullptr : cmsOpenProfileFromMem(data.constData(), cmsUInt32Number(data.size()));
    if (!p) {
        qDebug("CGammaLut::init Error opening profile");
        freeTables();
        return false;
    }
    const bool ok = init(static_cast<void*>(p));
    cmsCloseProfile(p);
    return ok;
}

bool CGammaLut::init(void* handle)
{
    freeTables();
    cmsHPROFILE p = static_cast<cmsHPROFILE>(handle);
    if (!p)
        return false;
    // The curves that cmsReadTag returns belong to the profile and are not freed here; the
    // reversed copies made below are.
    auto* r = static_cast<cmsToneCurve*>(cmsReadTag(p, cmsSigRedTRCTag));
    auto* g = static_cast<cmsToneCurve*>(cmsReadTag(p, cmsSigGreenTRCTag));
    auto* b = static_cast<cmsToneCurve*>(cmsReadTag(p, cmsSigBlueTRCTag));
    // A profile with no tone curve at all gets the sRGB pair; one with only one or two of the
    // three enters neither branch and fails below.
    if (!r && !g && !b) {
        m_inverseLut = create_sRGBLut();
        m_lut = create_sRGBInverseLut();
    } else if (r && g && b) {
        m_lut = createLut(r, g, b);
        cmsToneCurve* rr = cmsReverseToneCurve(r);
        cmsToneCurve* rg = cmsReverseToneCurve(g);
        cmsToneCurve* rb = cmsReverseToneCurve(b);
        m_inverseLut = createLut(rr, rg, rb);
        for (cmsToneCurve* c : {rr, rg, rb})
            if (c)
                cmsFreeToneCurve(c);
    }
    if (m_lut && m_inverseLut)
        return true;
    freeTables();
    return false;
}

bool CGammaLut::init(double power)
{
    // Zero is turned away before the division below, and tables from an earlier call stay as they
    // were.
    if (power == 0.0)
        return false;
    freeTables();
    m_inverseLut = createLut(power);
    m_lut = createLut(1.0 / power);
    return true;
}

uint16_t* CGammaLut::createLut(double power)
{
    uint16_t* t = new uint16_t[65536];
    for (int i = 0; i < 65536; ++i)
        t[i] = toEntry(std::pow(double(i) / 65536.0, power));
    return t;
}

uint16_t* CGammaLut::create_sRGBLut()
{
    uint16_t* t = new uint16_t[65536];
    for (int i = 0; i < 65536; ++i) {
        const float x = float(i) / 65536.0f;
        // The linear piece ends at entry 205, since 0.0031308 * 65536 is about 205.2; that entry
        // becomes 2649.
        const float y = x > 0.0031308f ? 1.055f * std::pow(x, 0.41666666f) - 0.055f : 12.92f * x;
        t[i] = toEntry(y);
    }
    return t;
}

uint16_t* CGammaLut::create_sRGBInverseLut()
{
    uint16_t* t = new uint16_t[65536];
    for (int i = 0; i < 65536; ++i) {
        const float x = float(i) / 65536.0f;
        const float y = x > 0.04045f ? std::pow((x + 0.055f) * 0.94786733f, 2.4f) : x * 0.07739938f;
        t[i] = toEntry(y);
    }
    return t;
}

uint16_t* CGammaLut::createLut(const cmsToneCurve* red, const cmsToneCurve* green, const cmsToneCurve* blue)
{
    if (!red || !green || !blue)
        return nullptr;
    uint16_t* t = new uint16_t[65536];
    for (int i = 0; i < 65536; ++i) {
        const cmsUInt16Number v = cmsEvalToneCurve16(red, cmsUInt16Number(i));
        // One table serves all three channels, so a difference of a single step at any entry
        // rejects the curves.
        if (v != cmsEvalToneCurve16(green, cmsUInt16Number(i)) || v != cmsEvalToneCurve16(blue, cmsUInt16Number(i))) {
            qDebug("CGammaLut::createLut: Tone Curve mismatch.");
            delete[] t;
            return nullptr;
        }
        t[i] = v;
    }
    return t;
}
