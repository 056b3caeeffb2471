/*
 * Derives option values and paths for a new version from a file's EXIF list, its name, its date
 * and the files beside it. The functions share no state, and a missing list, tag or sidecar gives
 * 0 or an empty string.
 */
#include "Asset/ImportVersionSettings.h"

#include "Options/BaseOptionList.h"

#include <QDateTime>
#include <QDir>

namespace ImportVersionSettings {

int autorotateForOrientation(int orientation)
{
    // Orientation 6 needs a clockwise quarter turn to stand upright and gives 3, so the turns
    // count counter-clockwise; 8 gives 1.
    switch (orientation) {
    case 3:
        return 2;
    case 6:
        return 3;
    case 8:
        return 1;
    default:
        return 0;
    }
}

int autorotateFromExif(const BaseOptionList* exif)
{
    if (!exif)
        return 0;
    bool found = false;
    const int orientation = exif->getInt(QStringLiteral("TIFFTAG_ORIENTATION"), 0, found);
    return found ? autorotateForOrientation(orientation) : 0;
}

QString xmpSidecar(const QFileInfo& file)
{
    // The library's own name first (what it writes and the folder watcher watches), so that an
    // outside edit of that file is what the import reads back.
    const QString whole = file.absoluteFilePath();
    const QString stem = file.absolutePath() + QLatin1Char('/') + file.completeBaseName();
    // For "a.nef" the order is a.nef.xmp, a.nef.XMP, a.xmp, a.XMP.
    for (const QString& base : {whole, stem})
        for (const char* suffix : {".xmp", ".XMP"}) {
            const QString path = base + QLatin1String(suffix);
            if (QFileInfo::exists(path))
                return path;
        }
    return QString();
}

QString dorSidecar(const QFileInfo& file)
{
    const QString path = file.absoluteFilePath() + QStringLiteral(".dor");
    return QFileInfo::exists(path) ? path : QString();
}

QString fileDate(const QFileInfo& file)
{
    return file.lastModified().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString presetFile(const QString& presetsHome, const QString& name)
{
    if (name.isEmpty() || name.contains(QChar(0)))
        return QString();
    const QString home = QDir::cleanPath(QFileInfo(presetsHome).absoluteFilePath());
    // The name already starts with the home folder's own name, so it is joined to the parent:
    // "/x/Presets" and "Presets/a" give "/x/Presets/a.xmp".
    const QString file = QDir::cleanPath(QFileInfo(home).absolutePath() + QLatin1Char('/') + name +
                                         QStringLiteral(".xmp"));
    // cleanPath has resolved any "..", so "Presets/../b" has become "/x/b.xmp" and fails here.
    return file.startsWith(home + QLatin1Char('/')) ? file : QString();
}

} // namespace ImportVersionSettings
