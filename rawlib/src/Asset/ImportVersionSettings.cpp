#include "ImportVersionSettings.h"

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

} // namespace ImportVersionSettings
