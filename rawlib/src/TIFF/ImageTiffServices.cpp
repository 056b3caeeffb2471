// The TIFF client I/O's side of Utilities/Image/ImageServices.h.
#include "Utilities/Image/ImageServices.h"

#include "TIFF/TiffClientIo.h"

// TiffProcs and RawProcs are separate types, so the callbacks are moved over one by one. Because
// procs is taken by value, the moves empty this function's own copy; a callback left out here
// would reach TiffClientIo::open unset.
TIFF* ImageServices::openTiff(TiffProcs procs, const char* name, const char* mode)
{
    TiffClientIo::RawProcs raw;
    raw.read = std::move(procs.read);
    raw.write = std::move(procs.write);
    raw.seek = std::move(procs.seek);
    raw.size = std::move(procs.size);
    raw.close = std::move(procs.close);
    return TiffClientIo::open(std::move(raw), name, mode);
}

TIFF* ImageServices::openTiffFile(QFileDevice* file, const char* name, const char* mode)
{
    return TiffClientIo::openQFile(file, name, mode);
}

void ImageServices::registerTiffFields(TIFF* tif) { TiffClientIo::registerExtendedFields(tif); }
