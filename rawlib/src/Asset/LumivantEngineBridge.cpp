// Adapters from the raw library to the correction engine, which is linked in statically with its
// symbols kept out of the library's export table. Only this file sees the engine's headers: the
// engine has records and functions of the same names as the raw library's own forms.
#include "Asset/LumivantClassic.h"

#include "engine/Bias.h"
#include "engine/Core.h"
#include "engine/Curves.h"
#include "engine/LMVNoise.h"
#include "engine/SkinTone.h"
#include "engine/Tint.h"
#include "engine/nr.h"

#include <cstddef>

// AllocImageBlob() and FreeImageBlob() below cast pointers between the two sets of records without
// converting anything. Equal size and an equal offset of the last member make the build stop if
// one side gains, loses or resizes a field.
static_assert(sizeof(lvclassic::LUMIVANTIMAGEBLOB) == sizeof(::LUMIVANTIMAGEBLOB), "blob layouts agree");
static_assert(offsetof(lvclassic::LUMIVANTIMAGEBLOB, iStride) == offsetof(::LUMIVANTIMAGEBLOB, iStride),
              "blob layouts agree");
static_assert(sizeof(lvclassic::LumivantImageTransfer) == sizeof(::LumivantImageTransfer), "transfers agree");
static_assert(offsetof(lvclassic::LumivantImageTransfer, pBlue) == offsetof(::LumivantImageTransfer, pBlue),
              "transfers agree");
static_assert(sizeof(::LMVNParams) == 24, "the noise parameter record is 24 bytes");
static_assert(sizeof(::LMVNProfile) == 960, "the noise profile is 960 bytes");

namespace lvclassic {

// The engine's form takes one more argument, between window and share, which is fixed at 0 here
// and in the 16-bit form, so callers cannot choose it.
int TintCore8Quad(uint8_t* c0, uint8_t* c1, uint8_t* c2, int rows, int columns, int stride, int pixelStep, int mode,
                  int window, float* share, float* start, float* f0, float* f1, float* f2)
{
    return ::TintCore8Quad(c0, c1, c2, rows, columns, stride, pixelStep, mode, window, 0, share, start, f0, f1, f2);
}

int TintCore16Quad(uint16_t* c0, uint16_t* c1, uint16_t* c2, int rows, int columns, int stride, int pixelStep,
                   int mode, int window, float* share, float* start, float* f0, float* f1, float* f2)
{
    return ::TintCore16Quad(c0, c1, c2, rows, columns, stride, pixelStep, mode, window, 0, share, start, f0, f1, f2);
}

// The curve adapters hand their arguments on in the same order. Knee, linearShadows and strength
// are all ints, so two of them swapped would still compile and quietly give another curve.
int dualCurve5(float* t1, float* t2, int knee, int linearShadows, int strength, float degree, int levels)
{
    return ::s_vfsp_dual_cor5_univ_1a(t1, t2, knee, linearShadows, strength, degree, levels);
}

int dualCurve11(float* t1, float* t2, int knee, int linearShadows, int strength, float blend, int divisor,
                float slope, int levels)
{
    return ::s_vfsp_dual_cor11_univ_1a(t1, t2, knee, linearShadows, strength, blend, divisor, slope, levels);
}

int dualCurve20(float* t1, float* t2, int knee, int strength, float blend, int levels)
{
    return ::s_vfsp_dual_cor20_univ_1a(t1, t2, knee, strength, blend, levels);
}

// Selectors 1 to 3 pick their own curve; any other value, 0 and negatives included, falls to the
// fourth, so no selector leaves without a call.
void voskCurve(int which, float* table, float strength)
{
    switch (which) {
    case 1: ::s_vosk_cur1_1a(table, strength); break;
    case 2: ::s_vosk_cur2_1a(table, strength); break;
    case 3: ::s_vosk_cur3_1a(table, strength); break;
    default: ::s_vosk_cur4_1a(table, strength); break;
    }
}

int Bias16S(uint16_t* p0, uint16_t* p1, uint16_t* p2, const float* work, int width, int height, int pixelStep,
            int rowLength, int curve, float scale)
{
    // The leading :: is essential: this adapter has the same name and parameters as the engine's
    // function, and without it the call would resolve to the adapter itself and recurse without
    // end.
    return ::Bias16S(p0, p1, p2, work, width, height, pixelStep, rowLength, curve, scale);
}

void skin8(uint8_t* p0, uint8_t* p1, uint8_t* p2, int rows, int columns, int pixelStep, int rowLength, float scale)
{
    ::sdf_modi_skin_ia8(p0, p1, p2, rows, columns, pixelStep, rowLength, scale);
}

bool skin16(uint16_t* p0, uint16_t* p1, uint16_t* p2, int rows, int columns, int pixelStep, int rowLength,
            float scale)
{
    // Turns the engine's int result into a bool: any nonzero value counts as success.
    return ::sdf_modi_skin_ia16(p0, p1, p2, rows, columns, pixelStep, rowLength, scale) != 0;
}

// The blob comes from the engine's own allocator and is only relabelled as this namespace's type,
// so it should go back through FreeImageBlob() below.
LUMIVANTIMAGEBLOB* AllocImageBlob(const LumivantImageTransfer* transfer)
{
    return reinterpret_cast<LUMIVANTIMAGEBLOB*>(
        ::AllocImageBlob(reinterpret_cast<const ::LumivantImageTransfer*>(transfer)));
}

void FreeImageBlob(LUMIVANTIMAGEBLOB* blob) { ::FreeImageBlob(reinterpret_cast<::LUMIVANTIMAGEBLOB*>(blob)); }

} // namespace lvclassic

namespace NoiseLibraryEntries {
// The handle of a linked-in library: any non-null marker.
static char s_linkedIn;

// Writes three entries, so the array must have room for them. The order is the contract: a void
// pointer carries no signature, and the caller has to cast each slot back to the right function
// type.
void fill(void** handle, void* entries[3])
{
    entries[0] = reinterpret_cast<void*>(&::PrefillParams);
    entries[1] = reinterpret_cast<void*>(&::NoiseDetect);
    entries[2] = reinterpret_cast<void*>(&::NoiseFilter);
    *handle = &s_linkedIn;
}
} // namespace NoiseLibraryEntries
