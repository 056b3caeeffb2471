#include "TiffReader.h"

#include "ICameraReaderEngine.h"
#include "RenderedImageSupport.h"

#include <QFile>

#include <memory>

TiffReader::TiffReader(ICameraReaderEngine* engine) : m_engine(engine)
{
    if (m_engine)
        m_engine->setDataFormat(kDataFormatRendered);
}

int TiffReader::readExif(ICameraImageExifList* list)
{
    if (!m_engine || !list)
        return 0;
    const bool exif = m_engine->readCommonExif(list);
    TiffHandle tif(m_engine->openTiffDefault());
    if (!tif)
        return 0;
    uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_XMLPACKET, &count, &data) && data && count > 0)
        m_engine->setEmbeddedXMP(QByteArray(static_cast<const char*>(data), int(count)));
    count = 0;
    data = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &count, &data) && data && count > 0) {
        const QByteArray icc(static_cast<const char*>(data), int(count));
        if (m_engine->isValidIccProfile(icc)) {
            m_engine->setProfileData(icc);
            m_engine->setProfileName(BString(RenderedImageSupport::profileName(icc)));
        }
    }
    tif.reset();
    // A JPEG thumbnail in the second directory, as EXIF writes it.
    std::unique_ptr<QFile> file(m_engine->openFile());
    if (file) {
        qint64 offset = 0, length = 0;
        if (RenderedImageSupport::exifThumbnail(*file, offset, length) && offset <= 0x7fffffff &&
            length <= 0x7fffffff) {
            m_engine->setThumbnailOffset(int(offset));
            m_engine->setThumbnailLength(int(length));
        }
    }
    return exif ? 1 : 0;
}

int TiffReader::defaultProfile(QString& name) const
{
    name = m_engine ? m_engine->defaultTIFFProfile() : QString();
    if (name.isEmpty())
        name = QStringLiteral("srgb.icm");
    return 1;
}

int TiffReader::calcTemp(float r, float g, float b, int* temp, int* tint)
{
    return m_engine ? RenderedImageSupport::calcTemp(*m_engine, r, g, b, temp, tint) : 0;
}

int TiffReader::getWB(float& r, float& g, float& b, int mode)
{
    return RenderedImageSupport::presetWb(r, g, b, mode);
}
