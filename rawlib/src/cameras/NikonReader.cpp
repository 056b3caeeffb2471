#include "NikonReader.h"

#include "CameraTableRow.h"
#include "RawReaderSkeleton.h"

namespace {
const CameraTableRow kCameras[] = {
#include "tables/NikonCameras.inc"
};
} // namespace

NikonReader::NikonReader(ICameraReaderEngine* engine) : m_engine(engine) {}

const CameraTableRow* NikonReader::builtinCameras() { return kCameras; }

const CameraTableRow* NikonReader::cameras() const { return kCameras; }

int NikonReader::extractRawData(IMemoryBufferPtr<unsigned char>&)
{
    return RawReaderSkeleton::refuseDecoding("Nikon", "extractRawData");
}

int NikonReader::decompressRawData(IMemoryBufferPtr<unsigned short>&, IMemoryBufferPtr<unsigned char>&, int*,
                                const ICancellationSource&)
{
    return RawReaderSkeleton::refuseDecoding("Nikon", "decompressRawData");
}
