#include "cameras/OlympusReader.h"

#include "cameras/CameraTableRow.h"
#include "cameras/RawReaderSkeleton.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/OlympusCameras.inc"
};
} // namespace

OlympusReader::OlympusReader(ICameraReaderEngine* engine) : m_engine(engine) {}

const CameraTableRow* OlympusReader::builtinCameras() { return kCameras; }

const CameraTableRow* OlympusReader::cameras() const { return kCameras; }

int OlympusReader::extractRawData(IMemoryBufferPtr<unsigned char>&)
{
    return RawReaderSkeleton::refuseDecoding("Olympus", "extractRawData");
}

int OlympusReader::decompressRawData(IMemoryBufferPtr<unsigned short>&, IMemoryBufferPtr<unsigned char>&, int*,
                                const ICancellationSource&)
{
    return RawReaderSkeleton::refuseDecoding("Olympus", "decompressRawData");
}
