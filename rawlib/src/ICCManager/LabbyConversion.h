/*
 * Carries colours between Lab, XYZ and RGB by combining per-space matrices with lookup tables. One
 * of the Init overloads has to fill an SLabbyParam first, because a default one holds zero
 * matrices and null tables. The static pixel conversions then read it through a const pointer,
 * while CreateRgbToRgbMatrix takes two of them and yields a single FMatrixType. The matrix
 * wrappers need only that result and raw table pointers, not the parameter objects. Whole-image
 * Lab conversion is different: it runs on a CLabbyConversion object, which keeps its own
 * parameters and table pointers.
 */
#pragma once
// Working-space arithmetic of the colour pipeline: the description of one RGB working space
// (SLabbyParam), per-pixel and whole-image conversions between Lab, XYZ and RGB
// (CLabbyConversion) and the table-driven 3x3 matrix kernels between RGB spaces.

#include <QImage>
#include <QMutex>
#include <cstdint>
#include <lcms2_plugin.h>

// A forward declaration is enough here because BImage appears only behind pointers; code that
// dereferences one needs the full definition.
class BImage;

// Indexing is unchecked, so i must be 0 to 2. The const overload is what lets functions taking a
// const UPixelF& read channels by index.
struct UPixelF {
    float c[3];
    float& operator[](int i) { return c[i]; }
    float operator[](int i) const { return c[i]; }
};
struct UPixel16 {
    uint16_t c[3];
    uint16_t& operator[](int i) { return c[i]; }
    uint16_t operator[](int i) const { return c[i]; }
};
// Three rows of four floats, whereas cmsMAT3 is 3x3 in doubles, so the fourth column has no
// counterpart there and values lose precision on the way back to float.
struct FMatrixType {
    float m[3][4];
};

struct SLabbyParam {
    float gamma = 0.0f;
    bool hasGammaLut = false;
    bool srgbCurve = false;
    float whitePoint[3] = {0, 0, 0};
    FMatrixType xyzToRgb{};
    FMatrixType rgbToXyz{};
    uint16_t* gammaLut = nullptr;
    uint16_t* inverseGammaLut = nullptr;
    uint8_t* gammaLut8 = nullptr;
    uint8_t* inverseGammaLut8 = nullptr;
    // Decides the table layout: 3 means three consecutive blocks of 65536 entries, so
    // gammaLutChannel(2) starts at entry 131072. With any other value, every channel gets the
    // start of the same table.
    int curveKind = 0;
    void* clGammaLut = nullptr; // device copy; this build runs without OpenCL
    // Mutable so that const methods can lock it. A QMutex cannot be copied, which alone rules out
    // compiler-generated copying of this struct.
    mutable QMutex clLock;

    SLabbyParam() = default;
    // Written by hand because a member-by-member copy would also leave two objects pointing at the
    // same tables.
    SLabbyParam(const SLabbyParam& o);
    SLabbyParam& operator=(const SLabbyParam& o);
    ~SLabbyParam();

    bool Init(float gamma, float X, float Y, float Z, const FMatrixType* xyzToRgb, bool srgbCurve);
    bool Init(float gamma, UPixelF white, UPixelF red, UPixelF green, UPixelF blue, bool srgbCurve);
    bool Init(const QString& path);
    // Any non-const object pointer converts to void*, so the compiler cannot catch an argument
    // that is not a profile handle.
    bool Init(void* profile);
    // Being const, this cannot store into the table members itself; the table comes back as the
    // return value and its curve kind through the reference.
    uint16_t* createGammaLut(void* profile, int& kind, bool reverse, bool sixteenBit) const;
    bool InitInverseGamma(void* profile);
    bool Init8bitGamma(void* profile);
    void* gammaLutCL() const;

    // Views of the per-channel tables (the red table when one curve serves all three).
    const uint16_t* gammaLutChannel(int c) const { return gammaLut ? gammaLut + (curveKind == 3 ? c * 65536 : 0) : nullptr; }

    static void toCmsMAT3(cmsMAT3& out, const FMatrixType& in);
    static void toFMatrix(FMatrixType& out, const cmsMAT3& in);

private:
    void freeTables();
    void copyFrom(const SLabbyParam& o);
};

class CLabbyConversion
{
public:
    CLabbyConversion();
    ~CLabbyConversion();
    CLabbyConversion(const CLabbyConversion&) = delete;
    CLabbyConversion& operator=(const CLabbyConversion&) = delete;

    static void LabToXYZ(const UPixelF& lab, UPixelF* xyz, const SLabbyParam* p);
    static void XYZToRGB(const UPixelF& xyz, UPixelF* rgb, const SLabbyParam* p);
    static void LabToRGB(const UPixelF& lab, UPixelF* rgb, const SLabbyParam* p);
    static void RGBToXYZ(const UPixelF& rgb, UPixelF* xyz, const SLabbyParam* p);
    static void XYZToLab(const UPixelF& xyz, UPixelF* lab, const SLabbyParam* p);
    static void RGBToLab(const UPixelF& rgb, UPixelF* lab, const SLabbyParam* p);
    // Converting a float to uint16_t is undefined in C++ when the truncated value lies outside 0
    // to 65535, so range matters on this path.
    static void RGBFToRGB16(const UPixelF& in, UPixel16* out);
    static void RGB16ToRGBF(const UPixel16& in, UPixelF* out);
    static void LabFToLab16(const UPixelF& in, UPixel16* out);
    static void Lab16ToLabF(const UPixel16& in, UPixelF* out);

    // Unlike the static conversions, this takes no working space argument; the settings live in
    // members such as m_param.
    void ConvertLabToRGBSingle(BImage* image);
    void ConvertLabToRGBScalar(BImage* image);
    static void ConvertMatrixRgbToLab(BImage* image, const cmsCIEXYZ& white, const cmsMAT3& rgbToXyz, int width,
                                      int height);
    static void CreateRgbToRgbMatrix(FMatrixType& out, const SLabbyParam* from, const SLabbyParam* to);
    // Matrix products depend on order, so swapping a and b gives a different transform.
    static void MatrixMult(FMatrixType& out, const FMatrixType& a, const FMatrixType& b);
    static void createMatrix(void* transform, cmsMAT3& m);
    void InitGammaLut();
    // Reports true whatever the argument, so a caller cannot use it to detect a missing
    // instruction set.
    static bool CheckSIMD(bool sse2) { (void)sse2; return true; }

    // 16-bit planar wrappers (BImage) and 8-bit wrappers (32-bit QImage)
    static void matrixLinearRgbToRgb_P16(BImage* image, const FMatrixType& m, const uint16_t* outLut, int inMax, int outMax, int w, int h);
    // All six 16-bit wrappers take an output table, but the two linear ones have no input table
    // parameter. Tables that hold one curve per channel must be paired with a variant that expects
    // three, since a shared-curve table is only a third as long.
    static void matrixLinearRgbToRgbGamma3_P16(BImage* image, const FMatrixType& m, const uint16_t* outLut, int inMax, int outMax, int w, int h);
    static void matrixRgbToRgb_P16(BImage* image, const FMatrixType& m, const uint16_t* inLut, const uint16_t* outLut, int inMax, int outMax, int w, int h);
    static void matrixRgbGamma3ToRgb_P16(BImage* image, const FMatrixType& m, const uint16_t* inLut, const uint16_t* outLut, int inMax, int outMax, int w, int h);
    static void matrixRgbToRgbGamma3_P16(BImage* image, const FMatrixType& m, const uint16_t* inLut, const uint16_t* outLut, int inMax, int outMax, int w, int h);
    static void matrixRgbGamma3ToRgbGamma3_P16(BImage* image, const FMatrixType& m, const uint16_t* inLut, const uint16_t* outLut, int inMax, int outMax, int w, int h);
    // The 8-bit set mirrors the 16-bit one but takes uint8_t tables, so gammaLut and
    // inverseGammaLut cannot be passed here.
    static void matrixLinearRgbToRgb_C8(QImage* image, const FMatrixType& m, const uint8_t* outLut, int inMax, int outMax, int w, int h);
    static void matrixLinearRgbToRgbGamma3_C8(QImage* image, const FMatrixType& m, const uint8_t* outLut, int inMax, int outMax, int w, int h);
    static void matrixRgbToRgb_C8(QImage* image, const FMatrixType& m, const uint8_t* inLut, const uint8_t* outLut, int inMax, int outMax, int w, int h);
    static void matrixRgbGamma3ToRgb_C8(QImage* image, const FMatrixType& m, const uint8_t* inLut, const uint8_t* outLut, int inMax, int outMax, int w, int h);
    static void matrixRgbToRgbGamma3_C8(QImage* image, const FMatrixType& m, const uint8_t* inLut, const uint8_t* outLut, int inMax, int outMax, int w, int h);
    static void matrixRgbGamma3ToRgbGamma3_C8(QImage* image, const FMatrixType& m, const uint8_t* inLut, const uint8_t* outLut, int inMax, int outMax, int w, int h);

    static const float* xyzLut();

    int m_row = 0;
    int m_rowCount = 4;
    BImage* m_image = nullptr;
    SLabbyParam m_param;
    BImage* m_xyzImage = nullptr;
    const uint16_t* m_gammaLut = nullptr;
    // Starts at -1 while SLabbyParam::gamma starts at 0, so the two differ on a new object.
    float m_lutGamma = -1.0f;
    bool m_lutSrgb = false;

    // Static, hence shared by all converters: a change made through one is seen by the rest.
    static bool m_sbHasSIMD;
    static bool m_sbHasSSE2;
    static int s_nSIMDVersion;

private:
    void convertLabToRgb(BImage* image, bool vector);
    uint16_t* m_ownedLut = nullptr;
};

// The matrix kernels, templated on the input and output curve kinds (0 none, 1 one shared
// curve, 3 one curve per channel).
namespace Labby {
// In and Out are fixed at compile time, so each pairing is a separate function. Only the
// declaration is here, so a pairing used from another source file must be explicitly instantiated
// where the body is defined. The int parameters accept values other than 0, 1 and 3 at this point.
template <int In, int Out>
void matrixRgbToRgbPlanar16(BImage* image, const FMatrixType& m, const uint16_t* inLut, const uint16_t* outLut,
                            int inMax, int outMax, int width, int height);
// Shares its signature with the plain planar kernel, so a caller can switch between them without
// changing arguments.
template <int In, int Out>
void matrixRgbToRgbPlanar16SIMD(BImage* image, const FMatrixType& m, const uint16_t* inLut, const uint16_t* outLut,
                                int inMax, int outMax, int width, int height);
template <int In, int Out>
void matrixRgbToRgbChunky8(QImage* image, const FMatrixType& m, const uint8_t* inLut, const uint8_t* outLut,
                           int inMax, int outMax, int width, int height);
} // namespace Labby
