// Reader metadata: EXIF and maker-note steps, the make-and-model key, per-ISO levels, file
// openers, embedded XMP, thumbnails and previews.

#include "CameraReader/CameraReaderPrivate.h"
#include "lmv/RegularQFile.h"

#include "Metadata/ExifIds.h"
#include "Utilities/BError.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "Utilities/Jpeg/JpegCompressor.h"
#include "Utilities/Jpeg/JpegDecompressor.h"
#include "TIFF/TiffClientIo.h"
#include "TIFF/TiffIoProcessor.h"
#include "TIFF/Tiffer/Tiffer.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

// Opens path through a heap QFile, because the TIFF handle reads through that object after this
// function returns. It is deleted here when the open fails; otherwise it is handed on to
// openOwnedFile.
TIFF* openTiffOver(const QString& path)
{
    auto* file = new QFile(path);
    if (!lmv::openRegular(*file)) {
        delete file;
        return nullptr;
    }
    return TiffClientIo::openOwnedFile(file, QFile::encodeName(path).constData(), "rm");
}

// The per-ISO rule of the engine: the smallest key not below iso, else the largest key.
const QString* engineLookup(const QMap<int, QString>& map, int iso)
{
    // Stepping back from the end of an empty map would be invalid, so that case leaves first.
    if (map.isEmpty())
        return nullptr;
    // With keys 100, 400 and 1600, ISO 200 gives the entry of 400 and ISO 3200 that of 1600. The
    // pointer returned refers into the map, so it must be used before the map changes.
    auto it = map.lowerBound(iso);
    if (it == map.constEnd())
        --it;
    return &it.value();
}

// Turns each run of characters other than ASCII letters, digits and underscores into one
// underscore, so "X-10 b" becomes "X_10_b".
QString keyPart(const QString& text)
{
    static const QRegularExpression nonWord(QStringLiteral("\\W+"));
    QString s = text;
    return s.replace(nonWord, QStringLiteral("_"));
}
} // namespace

// The caller owns the returned file and must delete it; null means it could not be opened.
QFile* CameraReader::openFile()
{
    auto* file = new QFile(QString(d->fileName));
    if (!lmv::openRegular(*file)) {
        delete file;
        return nullptr;
    }
    return file;
}

TIFF* CameraReader::openTiffDefault()
{
    const QString path = QString(d->fileName);
    if (path.isEmpty())
        return nullptr;
    TIFF* tif = openTiffOver(path);
    // The byte order is recorded as a side effect of a successful open; after a failed one the
    // earlier value stays.
    if (tif)
        d->bigEndian = TIFFIsBigEndian(tif) != 0;
    return tif;
}

// Returns a handle already positioned on the EXIF subdirectory, which the caller must close. When
// the tag is absent or the directory cannot be read, the handle is closed here and null is
// returned.
TIFF* CameraReader::openExif()
{
    TIFF* tif = openTiff();
    if (!tif)
        return nullptr;
    // libtiff writes the tag through an untyped variadic argument, so this variable must have the
    // width of a file offset.
    toff_t offset = 0;
    if (TIFFGetField(tif, TIFFTAG_EXIFIFD, &offset) && TIFFSetSubDirectory(tif, offset))
        return tif;
    TIFFClose(tif);
    return nullptr;
}

TIFF* CameraReader::openThm()
{
    const QFileInfo info(QString(d->fileName));
    // completeBaseName drops just the last suffix: "a.b.raw" leads to "a.b.THM" in the same
    // directory.
    const QString path = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".THM");
    return openTiffOver(path);
}

bool CameraReader::readExif(ICameraImageExifList& list)
{
    // An answer of 1 or 0 is final, and after 1 the maker step is not run from here. Other answers
    // fall through to the list's own loader followed by parseMaker.
    const int rc = plug()->readExif(&list);
    if (rc == 1)
        return true;
    if (rc == 0)
        return false;
    QString path = QString(d->fileName);
    if (list.loadExif(path) != 0) {
        qDebug() << "Failed to load EXIF for " << path << "in" << typeid(*plug()).name();
        return false;
    }
    return parseMaker(&list) != -1;
}

bool CameraReader::readTifferExif(ICameraImageExifList* list)
{
    if (!list)
        return false;
    // Declared outside the try block so that the file outlives the Tiffer reading from it.
    QFile file{QString(d->fileName)};
    try {
        QString why;
        if (!lmv::openRegular(file, &why))
            throw BError(QStringLiteral("Unable to open device for reading: ") + why,
                         IBError::OpenFailed, QStringLiteral("src/CameraReader"), __LINE__);
        Tiffer tiffer(file, 0);
        list->loadExif(tiffer);
    } catch (const IBError& e) {
        e.printMessage();
        qDebug() << "Failed to load EXIF for " << QString(d->fileName) << " in" << typeid(*plug()).name();
        return false;
    }
    return parseMaker(list) != -1;
}

// Loads through openTiff(), so a plug-in's own way of opening the file applies. No path here
// closes the handle, since a second close would free it twice.
bool CameraReader::readCommonExif(ICameraImageExifList* list)
{
    if (!list)
        return false;
    TIFF* tif = openTiff();
    if (!tif)
        return false;
    // The list's loader closes the handle.
    if (list->loadExifCommon(tif) == 0)
        return parseMaker(list) >= 0;
    qDebug() << "Failed to load EXIF for " << QString(d->fileName) << " in" << typeid(*plug()).name();
    return false;
}

// A missing or non-positive ISO is no failure: d->iso keeps its value and the step still succeeds.
bool CameraReader::parseMakerDefault(ICameraImageExifList* list)
{
    if (!list)
        return false;
    const int iso = list->getInt(QStringLiteral("TIFFTAG_ISO"));
    if (iso > 0)
        d->iso = iso;
    return true;
}

// A null list counts as success and changes nothing, while a list without make or model fails.
bool CameraReader::buildMakeAndModelString(ICameraImageExifList* list)
{
    if (!list)
        return true;
    if (!list->contains(int(ExifId::kMake), 0) || !list->contains(int(ExifId::kModel), 0)) {
        qDebug() << "Exif list doesn't have the information we need to create the make and model";
        return false;
    }
    bool found = false;
    const QString make = list->getString(int(ExifId::kMake), 0, found).simplified();
    if (!found)
        return false;
    d->make = make;
    // Make and model are cleaned separately and then joined: "Acme Corp." and "X-10" give
    // "Acme_Corp__X_10", with two underscores because the final dot becomes one too.
    d->makeAndModel = keyPart(make);
    const QString model = list->getString(int(ExifId::kModel), 0, found).simplified();
    if (!found)
        return false;
    setModel(model);
    d->makeAndModel += QLatin1Char('_') + keyPart(model);
    // The software string is optional; without it the previous value stays and the call still
    // succeeds.
    const QString software = list->getString(int(ExifId::kSoftware), 0, found);
    if (found)
        d->software = software.simplified();
    return true;
}

void CameraReader::setupFromExifDefault(ICameraImageExifList* list)
{
    if (!list) {
        qDebug() << "No EXIF list in setupFromExif() for " << QString(d->fileName);
        return;
    }
    // Has to run first: the lens fields and the software comparison further down read the make,
    // model and software it stores. Its result is not checked, so the remaining fields are filled
    // in even when it fails.
    buildMakeAndModelString(list);

    // The engine's own temp and tint are the outputs either way: the import gives the new
    // version both, and a tint left at 0 tints every temperature setting green.
    int temp = d->temp, tint = d->tint;
    // Only -1 hands the calculation to the camera profile. The locals start from the current
    // values, so an output that is not written keeps its old setting.
    if (plug()->calcTemp(d->oWbRed, d->oWbGreen, d->oWbBlue, &temp, &tint) == -1)
        calcTempFromCameraProfile(d->oWbRed, d->oWbGreen, d->oWbBlue, &temp, &tint);
    d->temp = temp;
    d->tint = tint;

    bool found = false;
    if (list->contains(int(ExifId::kCFAPatternValues), 0) && list->contains(int(ExifId::kCFAPatternColumns), 0)) {
        // Both dimensions are capped at 4, which also limits how many values the size test below
        // can ask for: at most 16.
        const int columns = qMin(list->getInt(int(ExifId::kCFAPatternColumns), 0, found), 4);
        bool rowsFound = false;
        const int rows = qMin(list->getInt(int(ExifId::kCFAPatternRows), 0, rowsFound), 4);
        const QStringList values =
            list->getString(int(ExifId::kCFAPatternValues), 0, found).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A pattern whose size is missing, not positive or larger than its values keeps the
        // current phase.
        if (rowsFound && columns > 0 && rows > 0 && values.size() >= columns * rows && values.size() >= 3) {
            // Value 0 marks red. The binning code takes red at rows whose parity equals gry and
            // columns whose parity differs from grx. So "0 1 1 2" gives gry 0, grx 1, and "1 0 2
            // 1" gives gry 0, grx 0.
            const int v0 = values[0].toInt(), v1 = values[1].toInt();
            const int third = values[2].toInt();
            // No red in the first two values puts it in the second row, which the third value
            // opens in a two-column pattern: "1 2 0 1" gives gry 1, grx 1, and "2 1 1 0" gives gry
            // 1, grx 0.
            if (v0 != 0 && v1 != 0) {
                set_gry(1);
                set_grx(third == 0 ? 1 : 0);
            } else {
                set_gry(0);
                set_grx(v0 == 0 ? 1 : 0);
            }
        }
    }

    // Must precede the per-ISO lookups below, which use d->iso. A missing or zero entry keeps the
    // ISO set earlier, for example by parseMakerDefault.
    const int iso = list->getInt(int(ExifId::kIso), 0, found);
    if (found && iso != 0)
        d->iso = iso;

    d->lensInfoMake = QString(d->make);
    d->lensInfoModel = QString(d->model);
    // The lens numbers are rounded to single precision before being stored: 5.6 is kept as about
    // 5.5999999, so an exact comparison with the double 5.6 fails.
    double v = list->getDouble(int(ExifId::kFocallength), 0, found);
    if (found)
        d->focalLength = double(float(v));
    v = list->getDouble(int(ExifId::kFocalmax), 0, found);
    if (found)
        d->focalMax = double(float(v));
    v = list->getDouble(int(ExifId::kFocalmin), 0, found);
    if (found)
        d->focalMin = double(float(v));
    v = list->getDouble(int(ExifId::kAperture), 0, found);
    if (found)
        d->apertureValue = double(float(v));

    // Levels are looked up only for plug-ins with a camera table, and an empty map leaves its
    // level unchanged.
    if (plug()->cameras()) {
        if (const QString* black = engineLookup(d->blackByIso, d->iso))
            d->blackLevel = black->toInt();
        // Has to follow the black lookup, which would otherwise overwrite the 0.
        if (QString(d->software) == QLatin1String("COOLPIX P7000V1.2"))
            d->blackLevel = 0;
        if (const QString* white = engineLookup(d->whiteByIso, d->iso))
            d->whiteLevel = white->toInt();
        if (const QString* threshold = engineLookup(d->thresholdByIso, d->iso))
            d->interpThresh = threshold->toInt();
    }
}

void CameraReader::readEmbeddedXMP(ITiffIoProcessor& processor)
{
    uint32_t count = 0;
    void* data = nullptr;
    // QByteArray copies the bytes, so the packet need not outlive the processor's buffer.
    if (processor.getField(TIFFTAG_XMLPACKET, &count, &data) && data && count > 0)
        setEmbeddedXMP(QByteArray(static_cast<const char*>(data), int(count)));
}

bool CameraReader::extractJpegThumbnailDefault(char** data, int* size)
{
    // A zero offset or length means no thumbnail position is recorded, so one is made from the
    // preview instead.
    if (d->thumbnailOffset == 0 || d->thumbnailLength == 0)
        return extractJpegThumbFromPreview(data, size);
    return extractRawData(d->fileName, data, size, d->thumbnailLength, d->thumbnailOffset);
}

bool CameraReader::extractJpegPreviewDefault(char** data, int* size)
{
    return extractRawData(d->fileName, data, size, d->previewLength, d->previewOffset);
}

// On success the caller owns *data and frees it with delete[]; size may be null. On failure
// neither output is touched.
bool CameraReader::extractJpegThumbFromPreview(char** data, int* size)
{
    if (!data)
        return false;
    char* preview = nullptr;
    int previewSize = 0;
    if (!extractJpegPreviewDefault(&preview, &previewSize))
        return false;
    unsigned char* out = nullptr;
    unsigned outLength = 0;
    const bool ok = createThumbJpegFromJpegMem(&out, outLength, reinterpret_cast<unsigned char*>(preview),
                                               unsigned(previewSize));
    // Freed whether or not the conversion worked, as the result never shares the preview's memory.
    delete[] preview;
    if (ok) {
        *data = reinterpret_cast<char*>(out);
        if (size)
            *size = int(outLength);
    }
    return ok;
}

bool CameraReader::createThumbJpegFromJpegMem(unsigned char** out, unsigned& outLength, unsigned char* jpeg,
                                              unsigned length)
{
    if (!out || !jpeg || length == 0)
        return false;
    try {
        JpegDecompressor decoder;
        decoder.create();
        decoder.setUseIPP(false);
        decoder.setOutputColorSpace(2);
        decoder.setSourceMemory(jpeg, length);
        if (decoder.readHeader(true) != 1)
            return false;
        // A picture whose longer side is at most 1023 is copied byte for byte, without
        // recompression: 1000x750 is copied, 1024x768 is scaled and encoded again.
        if (qMax(decoder.imageWidth(), decoder.imageHeight()) <= 1023) {
            *out = new unsigned char[length];
            std::memcpy(*out, jpeg, length);
            outLength = length;
            return true;
        }
        decoder.setupScaleForSize(512);
        if (!decoder.start())
            return false;
        // The scaled size is read after start(), when libjpeg has settled the output dimensions.
        const unsigned w = decoder.outputWidth(), h = decoder.outputHeight();
        // Room for the uncompressed pixels plus a reserve: 640x480 gives 921600 + 16384 = 937984
        // bytes.
        const int capacity = int(w * h * 3 + 16384);
        std::unique_ptr<unsigned char[]> dest(new unsigned char[size_t(capacity)]);
        JpegCompressor encoder;
        encoder.create();
        encoder.setMemoryDestination(dest.get(), capacity);
        encoder.setImageWidth(w);
        encoder.setImageHeight(h);
        encoder.setInputComponents(3);
        // Must match the decoder's output colour space, because its rows go to the encoder
        // unchanged, three bytes per pixel.
        encoder.setInputColorSpace(2);
        // libjpeg derives its defaults from the input colour space and resets the quality tables
        // with them, so this belongs after the former and before setQuality.
        encoder.setDefaults();
        encoder.setQuality(70, true);
        encoder.start(true);
        std::vector<unsigned char> row(size_t(w) * 3);
        unsigned char* rows[1] = {row.data()};
        while (decoder.outputScanline() < h) {
            // Reading a row advances outputScanline and so ends the loop; a read that yields no
            // row abandons the thumbnail.
            if (decoder.readScanlines(rows, 1) != 1)
                return false;
            encoder.writeScanlines(rows, 1);
        }
        decoder.finish();
        encoder.finish();
        // The size is final only after finish() has flushed the encoder; the result is then copied
        // into a block of exactly that size.
        outLength = unsigned(encoder.compressedSize());
        *out = new unsigned char[outLength];
        std::memcpy(*out, dest.get(), outLength);
        return true;
    } catch (const LibjpegError&) {
        return false;
    }
}
