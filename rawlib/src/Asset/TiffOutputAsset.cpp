/*
 * Turns incoming scanlines into a TIFF file through libtiff. setupOutput() opens a temporary file
 * and sets the tags before the first row, outputScanline() writes the line buffer as one row and
 * counts it, and cleanupOutput() checks that count against the height before the file may take its
 * final name. abandon() ends a failed or unfinished output by closing the handle and discarding
 * the temporary file.
 */
#include "Asset/TiffOutputAsset.h"

#include "Metadata/ExifFieldInfo.h"
#include "Metadata/ExifList.h"
#include "Utilities/FileUtilities.h"
#include "Tasks/ResourceManager.h"
#include "Asset/SafeFileCommit.h"

#include <QDebug>
#include <QFile>

#include <tiffio.h>

#include <vector>

TiffOutputAsset::TiffOutputAsset(const BaseAssetPtr& parent) : OutputAsset(parent) {}

TiffOutputAsset::~TiffOutputAsset() { abandon(); }

TMResource* TiffOutputAsset::resource() const { return ResourceManager::io(QString()); }

void TiffOutputAsset::abandon()
{
    // The handle is closed before the file is discarded, and both members are reset, so a repeated
    // call finds no handle to close twice.
    if (m_tiff) {
        TIFFClose(m_tiff);
        m_tiff = nullptr;
    }
    SafeFileCommit::discard(m_tempPath);
    m_tempPath.clear();
}

bool TiffOutputAsset::setupOutput()
{
    // Drops what an earlier setup on the same object left unfinished, before m_tiff and m_tempPath
    // are overwritten.
    abandon();
    QString name = fileName().toQString();
    if (!allowOverwrite()) {
        const QString unique = uniqueName(name);
        if (unique != name) {
            qDebug().noquote() << QStringLiteral("Output file collision - changing \"%1\" to \"%2\"").arg(name, unique);
            name = unique;
            // Stored back because cleanupOutput() reads fileName() again and must commit to the
            // name chosen here.
            setFileName(BString(name));
        }
    }
    QFile temp;
    if (name.isEmpty() || !SafeFileCommit::openTemporary(name, temp, m_tempPath)) {
        qDebug().noquote() << QStringLiteral("Couldn't open file for writing \"%1\"").arg(name);
        return false;
    }
    // The QFile only created the temporary file; libtiff opens it again by path. In its mode
    // string, "l" forces little-endian byte order.
    temp.close();
    m_tiff = TIFFOpen(QFile::encodeName(m_tempPath).constData(), "wl");
    if (!m_tiff) {
        qDebug().noquote() << QStringLiteral("Couldn't open file for writing \"%1\"").arg(name);
        abandon();
        return false;
    }
    // libtiff refuses tags it has no description of, so the extra ones are made known to this
    // handle before tags are set.
    TIFFMergeFieldInfo(m_tiff, xtiffFieldInfo, xtiffFieldInfoCount);
    const QSize out = outputSize();
    // Three samples of two bytes, the 16-bit case: a width of 4000 gives 24000 bytes, of which an
    // 8-bit row uses the first 12000.
    m_lineBuffer.assign(size_t(out.width()) * 6, 0);
    m_rowsWritten = 0;
    // A tag libtiff refused would be missing from the file (a size, the profile, the metadata):
    // such a file is not made.
    bool tagsSet = true;
    // TIFFSetField is variadic and checks no types, so callers cast each value to what the tag
    // expects. A refusal is only remembered here; the check after the last tag acts on it.
    const auto set = [&](auto... values) {
        if (TIFFSetField(m_tiff, values...) != 1)
            tagsSet = false;
    };
    set(TIFFTAG_IMAGEWIDTH, uint32_t(out.width()));
    set(TIFFTAG_IMAGELENGTH, uint32_t(out.height()));
    set(TIFFTAG_BITSPERSAMPLE, uint16_t(is16Bit() ? 16 : 8));
    set(TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    set(TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    set(TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    set(TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    set(TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    set(TIFFTAG_ROWSPERSTRIP, uint32_t(1));

    ExifList* exif = exifList();
    OptionList* options = optionList();
    if (dpi() != 0) {
        applyResolutionToExif();
        set(TIFFTAG_XRESOLUTION, float(dpi()));
        set(TIFFTAG_YRESOLUTION, float(dpi()));
        set(TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    }
    copySettingsMetadata();

    const QByteArray icc = iccProfileBytes();
    if (!icc.isEmpty())
        set(TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.constData());

    if (exif && m_embedExif) {
        bool found = false;
        const QByteArray make = exif->getString(QStringLiteral("TIFFTAG_MAKE"), 0, found).toQString().toLatin1();
        const QByteArray model = exif->getString(QStringLiteral("TIFFTAG_MODEL"), 0, found).toQString().toLatin1();
        set(TIFFTAG_MAKE, make.constData());
        set(TIFFTAG_MODEL, model.constData());
        if (options)
            exif->outputExifIFD(m_tiff);
    }

    if (exif && options && m_embedIPTC) {
        const QByteArray block = iptcBlock();
        const int n = block.size();
        if (n > 26) {
            // Rounds up to whole 32-bit words and adds three. With n = 100 that is 25 + 3 = 28
            // words, or 112 bytes: 74 are copied from offset 26 and the remaining 38 stay zero.
            const int count = (n + 3) / 4 + 3;
            std::vector<uint32_t> words(size_t(count), 0);
            memcpy(words.data(), block.constData() + 26, size_t(n - 26));
            // Versions of the codec differ in the type they give the tag: LONG takes the count in
            // words, the byte form in bytes.
            const TIFFField* field = TIFFFieldWithTag(m_tiff, TIFFTAG_RICHTIFFIPTC);
            const bool inWords = field && TIFFFieldDataType(field) == TIFF_LONG;
            set(TIFFTAG_RICHTIFFIPTC, uint32_t(inWords ? count : count * 4), words.data());
        }
    }

    const QString copyright = copyrightText();
    if (!copyright.isEmpty())
        set(TIFFTAG_COPYRIGHT, copyright.toLatin1().constData());

    if (exif && options && m_embedXMP) {
        const QByteArray xmp = xmpPacket(true);
        if (!xmp.isEmpty())
            set(TIFFTAG_XMLPACKET, uint32_t(xmp.size()), xmp.constData());
    }
    if (!tagsSet) {
        qWarning().noquote() << QStringLiteral("\"%1\" was not written: the TIFF writer refused one of its tags")
                                    .arg(name);
        abandon();
        return false;
    }
    return true;
}

// Writes whatever m_lineBuffer holds at the moment, so the caller fills it first. Rows are
// counted, not identified: each must be sent once for the final count to mean a complete image.
bool TiffOutputAsset::outputScanline(int line)
{
    if (!m_tiff)
        return false;
    if (TIFFWriteScanline(m_tiff, m_lineBuffer.data(), uint32_t(line), 0) != 1)
        return false;
    ++m_rowsWritten;
    return true;
}

bool TiffOutputAsset::cleanupOutput()
{
    if (!m_tiff)
        return false;
    // Only a file whose every row was written, and whose directory was written, takes the name.
    const bool rowsComplete = m_rowsWritten == outputSize().height();
    // TIFFClose returns nothing, so the explicit flush is what reveals a failed write. An
    // incomplete file is not flushed at all.
    const bool closed = rowsComplete && TIFFFlush(m_tiff) == 1;
    TIFFClose(m_tiff);
    m_tiff = nullptr;
    if (!closed) {
        abandon();
        return false;
    }
    QString name = fileName().toQString();
    const QString wanted = name;
    const bool committed = SafeFileCommit::commit(m_tempPath, name, allowOverwrite());
    // Forgotten whatever the outcome, so a later abandon() does not act on this path again.
    m_tempPath.clear();
    if (!committed) {
        qDebug().noquote() << QStringLiteral("Couldn't open file for writing \"%1\"").arg(wanted);
        return false;
    }
    // commit() may settle on another name than the one wanted; the asset then reports the name
    // really used.
    if (name != wanted)
        setFileName(BString(name));
    return true;
}
