// The reader engine's side of Utilities/Jpeg/LosslessJpegServices.h.
#include "Utilities/Jpeg/LosslessJpegServices.h"

#include "CameraReader/ICameraReaderEngine.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "CameraReader.Utils/WhiteBalanceLookupTable.h"

// Answers the lossless JPEG decoder's questions by passing them to the reader engine, and hands
// out white-balance tables from the engine's factory or the library's own class.
int LosslessJpegServices::rawWidth(const ICameraReaderEngine* engine) { return engine->rawWidth(); }

int LosslessJpegServices::rawHeight(const ICameraReaderEngine* engine) { return engine->rawHeight(); }

int LosslessJpegServices::grx(const ICameraReaderEngine* engine) { return engine->grx(); }

int LosslessJpegServices::gry(const ICameraReaderEngine* engine) { return engine->gry(); }

IWhiteBalanceLookupTable* LosslessJpegServices::engineTable(const ICameraReaderEngine* engine)
{
    // A missing engine or factory ends in null, so callers must test the result. The table
    // returned is theirs to delete.
    if (engine && engine->objectsFactory())
        return engine->objectsFactory()->createWhiteBalanceLookupTable();
    return nullptr;
}

IWhiteBalanceLookupTable* LosslessJpegServices::libraryTable() { return new WhiteBalanceLookupTable; }
