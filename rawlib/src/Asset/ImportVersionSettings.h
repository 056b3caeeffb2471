#pragma once
// Pieces of a newly imported version's settings that depend only on the file's data.

#include <QFileInfo>
#include <QString>

class BaseOptionList;

namespace ImportVersionSettings {

// Quarter turns of the "autorotate" option for an EXIF orientation; 0 for no orientation (any
// value other than 3, 6 and 8, mirrored ones included).
int autorotateForOrientation(int orientation);
// The same from the file's EXIF list ("TIFFTAG_ORIENTATION"); 0 without a list or a value.
int autorotateFromExif(const BaseOptionList* exif);

// The XMP sidecar beside a file: the whole file name + ".xmp" (or ".XMP"), else the base name +
// ".xmp" (or ".XMP") where only that exists; empty when none exists.
QString xmpSidecar(const QFileInfo& file);
// The old-format sidecar: the whole file name + ".dor"; empty when it does not exist.
QString dorSidecar(const QFileInfo& file);
// The file's last change in UTC as the "Date" option holds it.
QString fileDate(const QFileInfo& file);
// The file of a settings preset in the presets folder; empty for a name that is not one plain
// file name (a separator, "." or ".."), so that no name reaches outside the folder.
QString presetFile(const QString& presetsFolder, const QString& name);

} // namespace ImportVersionSettings
