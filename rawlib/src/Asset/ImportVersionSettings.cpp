#include "ImportVersionSettings.h"

#include "BaseOptionList.h"

namespace ImportVersionSettings {

int autorotateForOrientation(int orientation)
{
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

} // namespace ImportVersionSettings
