/*
 * Casts the settings' reader asset to its own type and waits for it before handing out the camera
 * reader.
 */
#include "Pipe/PipeCameraReader.h"

#include "Asset/CameraReaderAsset.h"
#include "Pipe/LayerFilter.h"
#include "Pipe/PipeSettings.h"

namespace PipeCameraReader {

CameraReaderAsset* asset(const PipeSettings& pipe)
{
    // The cast gives null for an empty pointer and for an asset of another type; both waiting
    // functions then return a null reader.
    return dynamic_cast<CameraReaderAsset*>(pipe.cameraReader().asset());
}

CameraReader* waitReader(const PipeSettings& pipe, AutoUser& users)
{
    CameraReaderAsset* a = asset(pipe);
    if (!a)
        return nullptr;
    LayerFilter::waitValid(a, users);
    return a->cameraReader();
}

CameraReader* blockReader(const PipeSettings& pipe, AutoUser& users)
{
    CameraReaderAsset* a = asset(pipe);
    if (!a)
        return nullptr;
    a->waitBlock(users);
    return a->cameraReader();
}

} // namespace PipeCameraReader
