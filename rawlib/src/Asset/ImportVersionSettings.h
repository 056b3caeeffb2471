#pragma once
// Pieces of a newly imported version's settings that depend only on the file's data.

class BaseOptionList;

namespace ImportVersionSettings {

// Quarter turns of the "autorotate" option for an EXIF orientation; 0 for no orientation (any
// value other than 3, 6 and 8, mirrored ones included).
int autorotateForOrientation(int orientation);
// The same from the file's EXIF list ("TIFFTAG_ORIENTATION"); 0 without a list or a value.
int autorotateFromExif(const BaseOptionList* exif);

} // namespace ImportVersionSettings
