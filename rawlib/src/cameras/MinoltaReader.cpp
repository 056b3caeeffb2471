#include "cameras/MinoltaReader.h"

#include "cameras/CameraTableRow.h"
#include "cameras/RawReaderSkeleton.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/MinoltaCameras.inc"
};
} // namespace

MinoltaReader::MinoltaReader(ICameraReaderEngine* engine) : m_engine(engine) {}

const CameraTableRow* MinoltaReader::builtinCameras() { return kCameras; }

const CameraTableRow* MinoltaReader::cameras() const { return kCameras; }

int MinoltaReader::extractRawData(IMemoryBufferPtr<unsigned char>&)
{
    return RawReaderSkeleton::refuseDecoding("Minolta", "extractRawData");
}

int MinoltaReader::decompressRawData(IMemoryBufferPtr<unsigned short>&, IMemoryBufferPtr<unsigned char>&, int*,
                                const ICancellationSource&)
{
    return RawReaderSkeleton::refuseDecoding("Minolta", "decompressRawData");
}
