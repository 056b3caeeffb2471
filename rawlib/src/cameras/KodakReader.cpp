#include "cameras/KodakReader.h"

#include "cameras/CameraTableRow.h"
#include "cameras/RawReaderSkeleton.h"

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/KodakCameras.inc"
};
} // namespace

KodakReader::KodakReader(ICameraReaderEngine* engine) : m_engine(engine) {}

const CameraTableRow* KodakReader::builtinCameras() { return kCameras; }

const CameraTableRow* KodakReader::cameras() const { return kCameras; }

int KodakReader::extractRawData(IMemoryBufferPtr<unsigned char>&)
{
    return RawReaderSkeleton::refuseDecoding("Kodak", "extractRawData");
}

int KodakReader::decompressRawData(IMemoryBufferPtr<unsigned short>&, IMemoryBufferPtr<unsigned char>&, int*,
                                const ICancellationSource&)
{
    return RawReaderSkeleton::refuseDecoding("Kodak", "decompressRawData");
}
