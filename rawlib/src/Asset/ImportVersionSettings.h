#pragma once
// Pieces of a newly imported version's settings that depend only on the file's data.

namespace ImportVersionSettings {

// Quarter turns of the "autorotate" option for an EXIF orientation; 0 for no orientation (any
// value other than 3, 6 and 8, mirrored ones included).
int autorotateForOrientation(int orientation);

} // namespace ImportVersionSettings
