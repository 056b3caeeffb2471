#include "cameras/JpegReader.h"

#include "lmv/ExifSegment.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BufferedPointer.h"
#include "CameraReader/ICameraReaderEngine.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "Utilities/Jpeg/JpegDecompressor.h"
#include "TIFF/MemoryFiles.h"
#include "cameras/RenderedImageSupport.h"
#include "TIFF/TiffClientIo.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <memory>

JpegReader::JpegReader(ICameraReaderEngine* engine) : m_engine(engine)
{
    if (m_engine)
        m_engine->setDataFormat(kDataFormatRendered);
}

JpegReader::~JpegReader() { releaseClosedFiles(); }

void JpegReader::releaseClosedFiles()
{
    // A memory file is given back once the handle over it was closed; one still open stays.
    QVector<long> open;
    for (long fd : m_files)
        if (mfs_destroy(fd, false) != 0)
            open.append(fd);
    m_files = open;
}

bool JpegReader::loadSegments()
{
    if (!m_engine)
        return false;
    std::unique_ptr<QFile> file(m_engine->openFile());
    if (!file)
        return false;
    const RenderedImageSupport::JpegSegments s = RenderedImageSupport::readJpegSegments(*file);
    if (!m_loaded && m_files.isEmpty()) {
        m_exif = s.exif;
        m_exifIdentifierDamaged = s.exifIdentifierDamaged;
        m_damage = s.damage;
    }
    m_loaded = true;
    if (!s.valid)
        return false;
    if (!s.xmp.isEmpty())
        m_engine->setEmbeddedXMP(s.xmp);
    if (!s.icc.isEmpty() && m_engine->isValidIccProfile(s.icc)) {
        m_engine->setProfileData(s.icc);
        m_engine->setProfileName(BString(RenderedImageSupport::profileName(s.icc)));
    }
    qint64 offset = 0, length = 0;
    if (RenderedImageSupport::exifThumbnail(s.exif, offset, length)) {
        m_engine->setThumbnailOffset(int(s.exifStart + offset));
        m_engine->setThumbnailLength(int(length));
    }
    // The preview of a JPEG is the file itself.
    m_engine->setPreviewOffset(0);
    m_engine->setPreviewLength(int(std::min<qint64>(file->size(), 0x7fffffff)));
    m_iptc = s.iptc;
    applyFrameSize();
    return true;
}

bool JpegReader::applyFrameSize()
{
    // The EXIF may come from the catalogue, so the size is read from the file itself, once.
    if (m_frameWidth < 0) {
        m_frameWidth = m_frameHeight = 0;
        std::unique_ptr<QFile> file(m_engine->openFile());
        ICameraReaderObjectsFactory* factory = m_engine->objectsFactory();
        std::unique_ptr<IJpegDecompressor> codec(factory ? factory->createJpegDecompressor() : nullptr);
        if (file && codec) {
            try {
                codec->create();
                codec->setSourceFile(file.get());
                codec->readHeader(true);
                m_frameWidth = int(codec->imageWidth());
                m_frameHeight = int(codec->imageHeight());
            } catch (const LibjpegError& e) {
                qWarning("JpegReader: %s: %s", QFile::encodeName(QString(m_engine->fileName())).constData(), e.what());
                m_frameWidth = m_frameHeight = 0;
            }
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
int JpegReader::parseMaker(ICameraImageExifList*)
{
    if (m_engine)
        applyFrameSize();
    return -1;
}

int JpegReader::setupFromExif(ICameraImageExifList*)
{
    if (m_engine)
        applyFrameSize();
    return -1;
}

int JpegReader::openTiff(TiffHandle& handle)
{
    handle.reset();
    if (!m_loaded)
        loadSegments();
    if (m_exif.isEmpty())
        return 1; // no EXIF: no handle (readExif loads the empty handle itself)
    const long fd = mfs_open(m_exif.data(), m_exif.size(), m_exif.size(), "r");
    if (fd < 0)
        return 1;
    TIFF* tif = TIFFMemOpen(int(fd), "exif", "rmc");
    if (!tif) {
        mfs_close(fd);
        mfs_destroy(fd, false);
        return 1;
    }
    m_files.append(fd);
    handle.reset(tif);
    return 1;
}

int JpegReader::extractRawData(IMemoryBufferPtr<unsigned char>& raw)
{
    if (!m_engine)
        return 0;
    std::unique_ptr<QFile> file(m_engine->openFile());
    if (!file)
        return 0;
    const qint64 size = file->size();
    if (size <= 0 || uint64_t(size) > kMaxBufferedElements)
        return 0;
    raw.allocate(static_cast<unsigned long>(size), -1);
    raw.seek(0);
    // A file cut short while read leaves no half-filled buffer behind.
    if (raw.read(file.get(), 0, static_cast<unsigned long>(size), nullptr) != size) {
        raw.dealloc();
        return 0;
    }
    raw.seek(0);
    return 1;
}

int JpegReader::readExif(ICameraImageExifList* list)
{
    if (!m_engine || !list)
        return 0;
    const bool jpeg = loadSegments();
    if (m_exifIdentifierDamaged) {
        list->setExifDamage(QStringLiteral("its EXIF data are damaged: ") + QLatin1String(lmv::exifIdentifierDamage()));
        return 0;
    }
    if (!m_exif.isEmpty()) {
        // Judged as stored, before either parser reads any of it: damaged EXIF data are no
        // file without EXIF.
        const QString damage = TiffClientIo::exifDamage(m_exif);
        if (!damage.isEmpty()) {
            list->setExifDamage(QStringLiteral("its EXIF data are damaged: ") + damage);
            return 0;
        }
    }
    // One verdict on the file in every program: what the image layer refuses before it decodes
    // is refused here.
    if (!m_damage.isEmpty()) {
        list->setExifDamage(m_damage);
        return 0;
    }
    if (!m_exif.isEmpty()) {
        const bool common = m_engine->readCommonExif(list);
        releaseClosedFiles();
        if (!common)
            readExifDirectories(list);
    } else if (jpeg) {
        // No EXIF segment: the list loads the empty handle, the ISO step runs as usual.
        list->loadExifCommon(TiffClientIo::emptyHandle());
        m_engine->parseMakerDefault(list);
    }
    if (!m_iptc.isEmpty())
        list->parseIPTC(m_iptc.constData(), m_iptc.size());
    return jpeg ? 1 : 0;
}

void JpegReader::readExifDirectories(ICameraImageExifList* list)
{
    // The codec will not open an EXIF structure without image dimensions (as cameras write
    // it); the directory parser reads it as it is.
    ICameraReaderObjectsFactory* factory = m_engine->objectsFactory();
    if (!factory)
        return;
    QByteArray copy = m_exif;
    QBuffer device(&copy);
    if (!device.open(QIODevice::ReadOnly))
        return;
    try {
        std::unique_ptr<ITiffer> tiffer(factory->createTiffer(device, 0));
        if (tiffer)
            list->loadExif(*tiffer);
    } catch (const IBError& e) {
        e.printMessage();
        return;
    }
    m_engine->parseMakerDefault(list);
}

int JpegReader::extractJpegThumb(char**, int*)
{
    if (m_engine && !m_loaded)
        loadSegments();
    return -1;
}

int JpegReader::defaultProfile(QString& name) const
{
    name = m_engine ? m_engine->defaultJPEGProfile() : QString();
    if (name.isEmpty())
        name = QStringLiteral("srgb.icm");
    return 1;
}

int JpegReader::calcTemp(float r, float g, float b, int* temp, int* tint)
{
    return m_engine ? RenderedImageSupport::calcTemp(*m_engine, r, g, b, temp, tint) : 0;
}

int JpegReader::getWB(float& r, float& g, float& b, int mode)
{
    return RenderedImageSupport::presetWb(r, g, b, mode);
}
