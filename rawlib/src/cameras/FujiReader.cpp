#include "cameras/FujiReader.h"

#include "cameras/CameraTableRow.h"
#include "cameras/RawReaderSkeleton.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/FujiCameras.inc"
};
} // namespace

FujiReader::FujiReader(ICameraReaderEngine* engine) : m_engine(engine) {}

const CameraTableRow* FujiReader::builtinCameras() { return kCameras; }

const CameraTableRow* FujiReader::cameras() const { return kCameras; }

int FujiReader::extractRawData(IMemoryBufferPtr<unsigned char>&)
{
    return RawReaderSkeleton::refuseDecoding("Fuji", "extractRawData");
}

int FujiReader::decompressRawData(IMemoryBufferPtr<unsigned short>&, IMemoryBufferPtr<unsigned char>&, int*,
                                const ICancellationSource&)
{
    return RawReaderSkeleton::refuseDecoding("Fuji", "decompressRawData");
}
