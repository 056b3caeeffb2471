// libtiff's open of a file for reading, through lmv/RegularFile.h: only a regular file, opened
// without waiting, and read rather than mapped ("m"): a map of a file cut short while it is read
// kills the reader where a read fails with an error.
#pragma once

#include "lmv/RegularFile.h"

#include <string>

#include <tiffio.h>

namespace lmv {

// `mode` is libtiff's read mode without the "m", which is always added; `options` as for
// TIFFOpenExt. nullptr when the file is no regular file or libtiff refuses it.
inline TIFF* openRegularTiff(const char* path, const char* mode = "r", TIFFOpenOptions* options = nullptr)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return nullptr;
    const std::string unmapped = std::string(mode) + "m";
    TIFF* tif = options ? TIFFFdOpenExt(fd, path, unmapped.c_str(), options) : TIFFFdOpen(fd, path, unmapped.c_str());
    if (!tif)
        (void)::close(fd);  // opened for reading only: closing it loses nothing
    return tif;
}

}  // namespace lmv
