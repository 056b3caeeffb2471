#include "cameras/NikonReader.h"

#include "cameras/CameraTableRow.h"
#include "CameraReader/ICameraReaderEngine.h"
#include "cameras/RawReaderSkeleton.h"

#include <QDebug>

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/NikonCameras.inc"
};
} // namespace

NikonReader::NikonReader(ICameraReaderEngine* engine) : m_engine(engine) {}

const CameraTableRow* NikonReader::builtinCameras() { return kCameras; }

const CameraTableRow* NikonReader::cameras() const { return kCameras; }

int NikonReader::readExif(ICameraImageExifList* list)
{
    if (!list || !m_engine)
        return -1;
    if (m_engine->readTifferExif(list))
        return 1;
    TIFF* exif = m_engine->openExif();
    if (!exif)
        return 0;
    TIFFClose(exif);
    qDebug() << "Nikon: reading the common EXIF of" << QString(m_engine->fileName()) << "through libtiff";
    return m_engine->readCommonExif(list) ? 1 : 0;
}

int NikonReader::extractRawData(IMemoryBufferPtr<unsigned char>&)
{
    return RawReaderSkeleton::refuseDecoding("Nikon", "extractRawData");
}

int NikonReader::decompressRawData(IMemoryBufferPtr<unsigned short>&, IMemoryBufferPtr<unsigned char>&, int*,
                                const ICancellationSource&)
{
    return RawReaderSkeleton::refuseDecoding("Nikon", "decompressRawData");
}
