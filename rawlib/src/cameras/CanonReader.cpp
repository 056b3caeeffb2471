#include "cameras/CanonReader.h"

#include "cameras/CameraTableRow.h"
#include "CameraReader/ICameraReaderEngine.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "Metadata/ExifIds.h"
#include "cameras/RawReaderSkeleton.h"

#include <algorithm>

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/CanonCameras.inc"
};
} // namespace

CanonReader::CanonReader(ICameraReaderEngine* engine) : m_engine(engine) {}

const CameraTableRow* CanonReader::builtinCameras() { return kCameras; }

const CameraTableRow* CanonReader::cameras() const { return kCameras; }

void CanonReader::prepareDngInfo(ICameraImageExifList* list)
{
    if (!m_engine)
        return;
    static const unsigned char kRggb[4] = {0, 1, 1, 2};
    QString model = m_engine->model();
    if (model.isEmpty() && list) {
        bool found = false;
        model = list->getString(int(ExifId::kModel), 0, found).simplified();
    }
    m_engine->resetDngInfo(model, 3, 3, 3);
    tag_dngcamerainfo& info = m_engine->dngInfo();
    std::fill_n(info.colorMatrix1, 9, 0.0f);
    std::fill_n(info.colorMatrix2, 9, 0.0f);
    m_engine->resetDngCfaPattern(2, 2, kRggb);
}

int CanonReader::extractRawData(IMemoryBufferPtr<unsigned char>&)
{
    return RawReaderSkeleton::refuseDecoding("Canon", "extractRawData");
}

int CanonReader::decompressRawData(IMemoryBufferPtr<unsigned short>&, IMemoryBufferPtr<unsigned char>&, int*,
                                const ICancellationSource&)
{
    return RawReaderSkeleton::refuseDecoding("Canon", "decompressRawData");
}
