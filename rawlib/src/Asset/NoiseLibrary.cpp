/*
 * Reads the noise library's handle and entry points from the globals, casting slots 0, 1 and 2 to
 * their function types; without globals the result is null.
 */
#include "Asset/NoiseLibrary.h"

#include "Globals/Globals.h"

namespace NoiseLibraryEntries {
void* handle() { return globals ? globals->noiseLibrary : nullptr; }

SetDefaults setDefaults()
{
    return globals ? reinterpret_cast<SetDefaults>(globals->noiseEntryPoints[0]) : nullptr;
}

MeasureProfile measureProfile()
{
    return globals ? reinterpret_cast<MeasureProfile>(globals->noiseEntryPoints[1]) : nullptr;
}

FilterImage filterImage()
{
    return globals ? reinterpret_cast<FilterImage>(globals->noiseEntryPoints[2]) : nullptr;
}
} // namespace NoiseLibraryEntries
