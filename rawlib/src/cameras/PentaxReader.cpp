#include "cameras/PentaxReader.h"

#include "cameras/CameraTableRow.h"
#include "cameras/RawReaderSkeleton.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/PentaxCameras.inc"
};
} // namespace

PentaxReader::PentaxReader(ICameraReaderEngine* engine) : m_engine(engine) {}

const CameraTableRow* PentaxReader::builtinCameras() { return kCameras; }

const CameraTableRow* PentaxReader::cameras() const { return kCameras; }

int PentaxReader::extractRawData(IMemoryBufferPtr<unsigned char>&)
{
    return RawReaderSkeleton::refuseDecoding("Pentax", "extractRawData");
}

int PentaxReader::decompressRawData(IMemoryBufferPtr<unsigned short>&, IMemoryBufferPtr<unsigned char>&, int*,
                                const ICancellationSource&)
{
    return RawReaderSkeleton::refuseDecoding("Pentax", "decompressRawData");
}
