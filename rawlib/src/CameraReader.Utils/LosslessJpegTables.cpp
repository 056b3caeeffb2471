// The reader engine's side of Utilities/Jpeg/LosslessJpegServices.h.
#include "Utilities/Jpeg/LosslessJpegServices.h"

#include "CameraReader/ICameraReaderEngine.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "CameraReader.Utils/WhiteBalanceLookupTable.h"

IWhiteBalanceLookupTable* LosslessJpegServices::engineTable(const ICameraReaderEngine* engine)
{
    if (engine && engine->objectsFactory())
        return engine->objectsFactory()->createWhiteBalanceLookupTable();
    return nullptr;
}

IWhiteBalanceLookupTable* LosslessJpegServices::libraryTable() { return new WhiteBalanceLookupTable; }
