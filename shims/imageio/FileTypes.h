// The one table of the image file types this layer reads and writes: their names, their file
// name extensions and what a written file of each type can hold. Code above the image layer asks
// this table instead of spelling extensions out, so a type is added or changed in one place.
#pragma once

#include "ImageIO.h"

#include <string>
#include <vector>

namespace lmv::imageio {

struct FileTypeInfo {
    FileType type;
    const char* name;            // as printed: "JPEG"
    const char* extensions[2];   // lower case, without the dot; the first is the one written files
                                 // get; the second is null when the type has only one
    bool writable;               // writeImage writes it (GIF is read only)
    bool metadata;               // written files carry the source's Exif, IPTC and XMP
    bool orientationTag;         // readers honour the EXIF orientation of its files
    bool sixteenBits;            // written files keep 16-bit samples (the others get 8)
    bool alpha;                  // written files keep an alpha channel
};

// Every known type, in the order its extensions are listed to users: TIFF, JPEG, BMP, PNG, GIF.
const std::vector<FileTypeInfo>& fileTypes();
// The row of a type; null for Unknown.
const FileTypeInfo* fileTypeInfo(FileType type);
// The row whose extensions hold `extension` (without the dot, any ASCII case); null when none.
const FileTypeInfo* fileTypeInfoOfExtension(const std::string& extension);
// The type of an extension (without the dot, any ASCII case); Unknown when none.
FileType fileTypeOfExtension(const std::string& extension);
// The extension written files of the type get ("jpg"); empty for Unknown.
std::string preferredExtension(FileType type);

}  // namespace lmv::imageio
