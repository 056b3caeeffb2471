// The file utilities' question which suffixes the camera readers take, answered by the
// reader registry. Kept in a file of its own so that programs with their own answer link
// without the registry.

#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Utilities/FileUtilities.h"

namespace FileUtilitiesServices {
bool supportedUpperCaseExtension(const QString& dotSuffix)
{
    return CameraReaderFactory::supportedUpperCaseExtension(dotSuffix);
}
}
