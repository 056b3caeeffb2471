#include "cameras/PanasonicReader.h"

#include "cameras/CameraTableRow.h"
#include "cameras/RawReaderSkeleton.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/PanasonicCameras.inc"
};
} // namespace

PanasonicReader::PanasonicReader(ICameraReaderEngine* engine) : m_engine(engine) {}

const CameraTableRow* PanasonicReader::builtinCameras() { return kCameras; }

const CameraTableRow* PanasonicReader::cameras() const { return kCameras; }

int PanasonicReader::extractRawData(IMemoryBufferPtr<unsigned char>&)
{
    return RawReaderSkeleton::refuseDecoding("Panasonic", "extractRawData");
}

int PanasonicReader::decompressRawData(IMemoryBufferPtr<unsigned short>&, IMemoryBufferPtr<unsigned char>&, int*,
                                const ICancellationSource&)
{
    return RawReaderSkeleton::refuseDecoding("Panasonic", "decompressRawData");
}
