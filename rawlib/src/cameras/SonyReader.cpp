#include "cameras/SonyReader.h"

#include "cameras/CameraTableRow.h"
#include "cameras/RawReaderSkeleton.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/SonyCameras.inc"
};
} // namespace

SonyReader::SonyReader(ICameraReaderEngine* engine) : m_engine(engine) {}

const CameraTableRow* SonyReader::builtinCameras() { return kCameras; }

const CameraTableRow* SonyReader::cameras() const { return kCameras; }

int SonyReader::extractRawData(IMemoryBufferPtr<unsigned char>&)
{
    return RawReaderSkeleton::refuseDecoding("Sony", "extractRawData");
}

int SonyReader::decompressRawData(IMemoryBufferPtr<unsigned short>&, IMemoryBufferPtr<unsigned char>&, int*,
                                const ICancellationSource&)
{
    return RawReaderSkeleton::refuseDecoding("Sony", "decompressRawData");
}
