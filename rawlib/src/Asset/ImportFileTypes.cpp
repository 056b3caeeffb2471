/*
 * Tests a file for import in two independent ways: one holds its suffix against the numeric type
 * preference, the other rejects folders and dot files and asks the reader factory about the name.
 */
#include "Asset/ImportFileTypes.h"

#include "Utilities/BString.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Globals/Globals.h"

#include <QMutexLocker>

namespace ImportFileTypes {

bool filterAdmits(const QFileInfo& file, int filter, bool unknownAdmits)
{
    // Only the part after the last dot counts: "a.b.jpg" gives ".JPG". The browse-type lookup
    // below is case-sensitive, so it relies on this upper-casing.
    const QString dotted = QLatin1Char('.') + file.suffix().toUpper();
    switch (filter) {
    case AllTypes:
        return true;
    case AllButJpeg:
        return dotted != QLatin1String(".JPG");
    case BrowseTypesOnly: {
        if (!globals)
            return false;
        QMutexLocker hold(&globals->browseTypesLock);
        return globals->browseTypes.contains(dotted, Qt::CaseSensitive);
    }
    default:
        return unknownAdmits;
    }
}

bool readableFile(const QFileInfo& file)
{
    if (file.isDir())
        return false;
    const QString name = file.fileName();
    if (name.startsWith(QLatin1Char('.')))
        return false;
    return CameraReaderFactory::supportedExtension(BString(name));
}

} // namespace ImportFileTypes
