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
// The file of a settings preset named as the import's preset list names it, "Presets/<name>" or
// "Presets/<folder>/<name>": relative to the folder that holds the presets home, as batch output
// and printing read them. Empty for a name whose file would lie outside the presets home.
QString presetFile(const QString& presetsHome, const QString& name);

} // namespace ImportVersionSettings
