#include "CanonReader.h"

#include "CameraTableRow.h"
#include "RawReaderSkeleton.h"

namespace {
const CameraTableRow kCameras[] = {
#include "tables/CanonCameras.inc"
};
} // namespace

CanonReader::CanonReader(ICameraReaderEngine* engine) : m_engine(engine) {}

const CameraTableRow* CanonReader::builtinCameras() { return kCameras; }

const CameraTableRow* CanonReader::cameras() const { return kCameras; }

int CanonReader::extractRawData(IMemoryBufferPtr<unsigned char>&)
{
    return RawReaderSkeleton::refuseDecoding("Canon", "extractRawData");
}

int CanonReader::decompressRawData(IMemoryBufferPtr<unsigned short>&, IMemoryBufferPtr<unsigned char>&, int*,
                                const ICancellationSource&)
{
    return RawReaderSkeleton::refuseDecoding("Canon", "decompressRawData");
}
