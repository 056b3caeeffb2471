/*
 * Encodes rows into a JPEG in memory. setupOutput() gathers the metadata, starts the compressor
 * and writes the marker segments; outputScanline() then sends the shared line buffer once per row,
 * and cleanupOutput() closes the stream. The encoded bytes first sit in the blocks of the buffered
 * destination; data() moves them into one flat array, so size() and both writeOutput() forms look
 * at that array first and at the blocks second.
 */
#include "Asset/JpegOutputAsset.h"

#include "Metadata/ExifFieldInfo.h"
#include "Metadata/ExifList.h"
#include "Utilities/Jpeg/JpegCompressor.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>

#include <tiffio.h>

#include <cstring>
#include <vector>

namespace {

// A growing byte buffer that libtiff writes the EXIF block into.
struct MemoryTiff
{
    std::vector<char> bytes;
    toff_t pos = 0;

    static tsize_t read(thandle_t h, tdata_t buf, tsize_t n)
    {
        auto* m = static_cast<MemoryTiff*>(h);
        // A seek may have left the position beyond the end; the test also keeps the unsigned
        // subtraction below from wrapping.
        if (m->pos >= m->bytes.size())
            return 0;
        const tsize_t avail = tsize_t(m->bytes.size() - m->pos);
        n = std::min(n, avail);
        memcpy(buf, m->bytes.data() + m->pos, size_t(n));
        m->pos += toff_t(n);
        return n;
    }
    static tsize_t write(thandle_t h, tdata_t buf, tsize_t n)
    {
        auto* m = static_cast<MemoryTiff*>(h);
        // Writing beyond the end grows the buffer and fills the gap with zeros: 4 bytes held,
        // position 10 and 2 bytes written give 12 bytes, with 4 to 9 zero.
        if (m->pos + toff_t(n) > m->bytes.size())
            m->bytes.resize(size_t(m->pos + toff_t(n)));
        memcpy(m->bytes.data() + m->pos, buf, size_t(n));
        m->pos += toff_t(n);
        return n;
    }
    static toff_t seek(thandle_t h, toff_t off, int whence)
    {
        auto* m = static_cast<MemoryTiff*>(h);
        // Moves the position only; the buffer grows when something is written there.
        toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? toff_t(m->bytes.size()) : 0;
        m->pos = base + off;
        return m->pos;
    }
    // Nothing to release: the buffer belongs to the caller, who reads it after TIFFClose().
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t h) { return toff_t(static_cast<MemoryTiff*>(h)->bytes.size()); }
    // Returning 0 tells libtiff that the data cannot be mapped, so it goes through read() instead.
    static int map(thandle_t, tdata_t*, toff_t*) { return 0; }
    static void unmap(thandle_t, tdata_t, toff_t) {}
};

} // namespace

JpegOutputAsset::JpegOutputAsset(const BaseAssetPtr& parent) : OutputAsset(parent) {}

JpegOutputAsset::~JpegOutputAsset()
{
    // The compressor writes into the buffered destination, so it is taken down before that
    // destination.
    destroyCompressor();
    if (m_buffered) {
        m_buffered->destroy();
        delete m_buffered;
    }
}

void JpegOutputAsset::destroyCompressor()
{
    // May be called repeatedly. The null pointer it leaves is what outputScanline() and
    // cleanupOutput() take as "no output in progress".
    if (m_compressor) {
        m_compressor->destroy();
        m_compressor.reset();
    }
}

QByteArray JpegOutputAsset::buildExifBlock() const
{
    ExifList* exif = exifList();
    if (!exif)
        return QByteArray();
    MemoryTiff memory;
    // In libtiff's mode string the "b" asks for big-endian byte order, not for a binary file. The
    // handle keeps a pointer to `memory`, which therefore has to outlive it.
    TIFF* tif = TIFFClientOpen("JFIF", "wb", &memory, &MemoryTiff::read, &MemoryTiff::write, &MemoryTiff::seek,
                               &MemoryTiff::close, &MemoryTiff::size, &MemoryTiff::map, &MemoryTiff::unmap);
    if (!tif) {
        qDebug("Error opening tif file for exif output in jpoa");
        return QByteArray();
    }
    // Has to come before the fields are set, because libtiff refuses tags it has not been told
    // about.
    TIFFMergeFieldInfo(tif, xtiffFieldInfo, xtiffFieldInfoCount);
    // A tag libtiff refused would be missing from the block: no block is made, as when it cannot
    // be flushed.
    bool tagsSet = true;
    // TIFFSetField is variadic and cannot convert its arguments, so callers pass the exact type
    // each tag expects; hence the float and uint16_t casts below.
    const auto set = [&](auto... values) {
        if (TIFFSetField(tif, values...) != 1)
            tagsSet = false;
    };
    if (dpi() != 0) {
        set(TIFFTAG_XRESOLUTION, float(dpi()));
        set(TIFFTAG_YRESOLUTION, float(dpi()));
        set(TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    }
    if (m_embedExif) {
        const QByteArray software =
            (QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()).toLatin1();
        set(TIFFTAG_SOFTWARE, software.constData());
        bool found = false;
        // `found` is not consulted: an empty string is what leaves the tag out.
        const QByteArray make = exif->getString(QStringLiteral("TIFFTAG_MAKE"), 0, found).toQString().toLatin1();
        const QByteArray model = exif->getString(QStringLiteral("TIFFTAG_MODEL"), 0, found).toQString().toLatin1();
        if (!make.isEmpty())
            set(TIFFTAG_MAKE, make.constData());
        if (!model.isEmpty())
            set(TIFFTAG_MODEL, model.constData());
        exif->outputExifIFD(tif);
    }
    const QString copyright = copyrightText();
    // Written whether or not EXIF embedding is on. The temporary byte array lives until the call
    // ends, and libtiff keeps its own copy of the string.
    if (!copyright.isEmpty())
        set(TIFFTAG_COPYRIGHT, copyright.toLatin1().constData());
    // TIFFClose() returns nothing, so the flush is made separately to learn whether the block was
    // written. The handle is closed on either outcome.
    const bool flushed = tagsSet && TIFFFlush(tif) == 1;
    TIFFClose(tif);
    if (!flushed)
        return QByteArray();
    return QByteArray(memory.bytes.data(), int(memory.bytes.size()));
}

bool JpegOutputAsset::setupOutput()
{
    try {
        destroyCompressor();
        m_compressor.reset(new JpegCompressor);
        m_compressor->create();
        ExifList* exif = exifList();

        const QByteArray icc = iccProfileBytes();
        QByteArray xmp, iptc, exifBlock;
        if (exif) {
            applyResolutionToExif();
            copySettingsMetadata();
            if (m_embedXMP) {
                xmp = xmpPacket(false);
                if (xmp.size() >= 65535)
                    xmp.clear();
            }
            if (optionList() && m_embedIPTC)
                iptc = iptcBlock();
            // Built before JFIF is given up: only a complete block that fits a segment replaces it.
            exifBlock = buildExifBlock();
            // The limit is 65,535 less 2 length bytes and the 6 bytes of "Exif\0\0": a block of
            // 65,527 just fits, one of 65,528 does not.
            if (exifBlock.size() > kMaxExifBlock) {
                qDebug("JpegOutputAsset - EXIF block too large for a segment; keeping JFIF");
                exifBlock.clear();
            }
        }

        // Drops what an earlier run encoded. If the flat array were not cleared too, data() and
        // size() would keep answering with the old picture.
        if (m_buffered) {
            m_buffered->destroy();
            delete m_buffered;
        }
        m_buffered = m_compressor->createAndInitBufferedCompressor();
        m_encodedData.clear();
        m_encodedSize = 0;

        const QSize out = outputSize();
        // Room for one row at 3 bytes per pixel: a width of 100 needs 300 bytes.
        m_lineBuffer.assign(size_t(out.width()) * 3, 0);
        m_compressor->setImageWidth(unsigned(out.width()));
        m_compressor->setImageHeight(unsigned(out.height()));
        m_compressor->setInputComponents(3);
        m_compressor->setInputColorSpace(JCS_RGB);
        // libjpeg derives its defaults from the input colour space, so that is set first; quality
        // and sampling factors follow because the defaults would overwrite them.
        m_compressor->setDefaults();
        m_compressor->setQuality(m_quality, true);
        // The default samples luma 2 by 2 against chroma; setting component 0 to 1 by 1 keeps
        // chroma at full resolution from quality 85 up.
        if (m_quality >= 85) {
            m_compressor->setComponentHorizontalSamplingFactor(0, 1);
            m_compressor->setComponentVerticalSamplingFactor(0, 1);
        }
        // libjpeg writes the JFIF header while starting, so clearing the flag after start() would
        // have no effect.
        if (!exifBlock.isEmpty())
            m_compressor->codec()->write_JFIF_header = FALSE;
        // libjpeg accepts marker segments only between the start and the first scanline, which
        // fixes the place of the writes below.
        m_compressor->start(true);
        if (!exifBlock.isEmpty()) {
            // The explicit length keeps the two zero bytes of the identifier; without it the array
            // would end at the first of them.
            QByteArray segment("Exif\0\0", 6);
            segment.append(exifBlock);
            jpeg_write_marker(m_compressor->codec(), JPEG_APP0 + 1,
                              reinterpret_cast<const JOCTET*>(segment.constData()), unsigned(segment.size()));
        }
        if (!xmp.isEmpty())
            m_compressor->writeXmpProfile(reinterpret_cast<const unsigned char*>(xmp.constData()), unsigned(xmp.size()));
        if (!icc.isEmpty())
            m_compressor->writeIccProfile(reinterpret_cast<const unsigned char*>(icc.constData()), unsigned(icc.size()));
        // The first 14 bytes are not passed on, so a block of 14 bytes or fewer writes no segment.
        if (iptc.size() > 14)
            m_compressor->writeIptcProfile(reinterpret_cast<const unsigned char*>(iptc.constData()) + 14,
                                           unsigned(iptc.size() - 14));
        return true;
    } catch (const LibjpegError& e) {
        qDebug() << "JpegOutputAsset::setupOutput -" << e.what();
        destroyCompressor();
        return false;
    }
}

bool JpegOutputAsset::outputScanline(int)
{
    if (!m_compressor)
        return false;
    try {
        // The row number is ignored: libjpeg appends rows, so the caller has to fill the line
        // buffer and call in order from the top.
        unsigned char* row = m_lineBuffer.data();
        return m_compressor->writeScanlines(&row, 1) == 1;
    } catch (const LibjpegError& e) {
        // With the compressor gone, a later cleanupOutput() returns false instead of finishing a
        // broken stream.
        destroyCompressor();
        throw Error(e.what(), 1046);
    }
}

bool JpegOutputAsset::cleanupOutput()
{
    if (!m_compressor)
        return false;
    // libjpeg raises an error when finished with rows missing, so an output stopped at row 99 of
    // 100 is dropped and reported as false.
    const bool whole = m_compressor->nextScanline() >= m_compressor->imageHeight();
    if (whole) {
        try {
            m_compressor->finish();
        } catch (const LibjpegError& e) {
            destroyCompressor();
            throw Error(e.what(), 1046);
        }
    }
    destroyCompressor();
    return whole;
}

int JpegOutputAsset::size()
{
    if (!m_encodedData.empty())
        return m_encodedSize;
    return m_buffered ? int(m_buffered->size()) : 0;
}

const char* JpegOutputAsset::data()
{
    // The first call flattens the blocks and frees them, so the bytes are not held twice; later
    // calls return the same array. The pointer holds until setupOutput() runs again or the asset
    // goes.
    if (m_encodedData.empty() && m_buffered) {
        const int n = int(m_buffered->size());
        if (n > 0) {
            m_encodedData.resize(size_t(n));
            m_buffered->serializeData(reinterpret_cast<unsigned char*>(m_encodedData.data()));
            m_encodedSize = n;
            m_buffered->destroy();
            delete m_buffered;
            m_buffered = nullptr;
        }
    }
    return m_encodedData.empty() ? nullptr : m_encodedData.data();
}

bool JpegOutputAsset::writeOutput(QFile& file)
{
    // Checked first because data() may already have freed the blocks. A short write counts as
    // failure.
    if (!m_encodedData.empty())
        return file.write(m_encodedData.data(), m_encodedSize) == m_encodedSize;
    if (!m_buffered)
        return false;
    const unsigned n = m_buffered->size();
    return m_buffered->writeOutput(file) == n;
}

bool JpegOutputAsset::writeOutput(QDataStream& stream)
{
    if (!m_encodedData.empty())
        return stream.writeRawData(m_encodedData.data(), m_encodedSize) == m_encodedSize;
    if (!m_buffered)
        return false;
    const unsigned n = m_buffered->size();
    return m_buffered->writeOutput(stream) == n;
}
