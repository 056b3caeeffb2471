#pragma once
// The custom field definitions that every TIFF writer of the library merges into its handles
// (TIFFMergeFieldInfo), so that EXIF, GPS and DNG entries get their types and counts.

#include <tiffio.h>

constexpr int xtiffFieldInfoCount = 105;
extern const TIFFFieldInfo xtiffFieldInfo[xtiffFieldInfoCount];
