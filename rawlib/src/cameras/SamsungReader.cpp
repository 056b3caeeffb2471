#include "cameras/SamsungReader.h"

#include "cameras/CameraTableRow.h"
#include "cameras/RawReaderSkeleton.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/SamsungCameras.inc"
};
} // namespace

SamsungReader::SamsungReader(ICameraReaderEngine* engine) : m_engine(engine) {}

const CameraTableRow* SamsungReader::builtinCameras() { return kCameras; }

const CameraTableRow* SamsungReader::cameras() const { return kCameras; }

int SamsungReader::extractRawData(IMemoryBufferPtr<unsigned char>&)
{
    return RawReaderSkeleton::refuseDecoding("Samsung", "extractRawData");
}

int SamsungReader::decompressRawData(IMemoryBufferPtr<unsigned short>&, IMemoryBufferPtr<unsigned char>&, int*,
                                const ICancellationSource&)
{
    return RawReaderSkeleton::refuseDecoding("Samsung", "decompressRawData");
}
