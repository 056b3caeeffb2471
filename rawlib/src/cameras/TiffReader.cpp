#include "cameras/TiffReader.h"

#include "CameraReader/ICameraReaderEngine.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "cameras/RenderedImageSupport.h"
#include "../../../shims/imageio/TiffDamage.h"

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
    QByteArray icc;
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &count, &data) && data && count > 0)
        icc = QByteArray(static_cast<const char*>(data), int(count));
    {
        // One verdict on the file in every program: what the image layer refuses before it
        // decodes (its entries, a profile stored under another tag, a damaged profile) is refused.
        std::string outside = lmv::tiffdamage::dataOutsideTheFile(tif.get(), false);
        QString why = QString::fromStdString(outside);
        std::unique_ptr<QFile> file(m_engine->openFile());
        if (why.isEmpty() && file)
            why = RenderedImageSupport::renderedTiffDamage(*file, icc);
        if (!why.isEmpty()) {
            // What the EXIF reading found first is told first.
            if (list->exifDamage().isEmpty())
                list->setExifDamage(why);
            return 0;
        }
    }
    if (!icc.isEmpty()) {
        if (m_engine->isValidIccProfile(icc)) {
            m_engine->setProfileData(icc);
            m_engine->setProfileName(BString(RenderedImageSupport::profileName(icc)));
        }
    }
    tif.reset();
    applyFrameSize();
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

bool TiffReader::applyFrameSize()
{
    // The EXIF may come from the catalogue, so the size is read from the file itself, once.
    if (m_frameWidth < 0) {
        m_frameWidth = m_frameHeight = 0;
        TiffHandle tif(m_engine->openTiffDefault());
        uint32_t width = 0, height = 0;
        if (tif && TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) &&
            TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) && width <= 0x7fffffff &&
            height <= 0x7fffffff) {
            m_frameWidth = int(width);
            m_frameHeight = int(height);
        }
    }
    if (m_frameWidth <= 0 || m_frameHeight <= 0)
        return false;
    m_engine->setRawWidth(m_frameWidth);
    m_engine->setRawHeight(m_frameHeight);
    m_engine->rawClipRect() = QRect(0, 0, m_frameWidth, m_frameHeight);
    return true;
}

// Both steps only add the frame size; the engine's own steps follow (-1).
int TiffReader::parseMaker(ICameraImageExifList*)
{
    if (m_engine)
        applyFrameSize();
    return -1;
}

int TiffReader::setupFromExif(ICameraImageExifList*)
{
    if (m_engine)
        applyFrameSize();
    return -1;
}
