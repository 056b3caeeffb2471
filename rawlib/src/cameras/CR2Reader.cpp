#include "cameras/CR2Reader.h"

#include "cameras/CheckedTiff.h"
#include "CameraReader/ICameraReaderEngine.h"

#include <QSet>

namespace {
const uint16_t kTagStripOffsets = 273;
const int kMaxDirectories = 16;
const uint64_t kMaxHeaderScan = 64 * 1024; // the lossless JPEG header lies at the stream's start

// The SOF3 sampling factors of the first component of the JPEG stream at `offset`, or 0.
int firstComponentSampling(CheckedTiff& tiff, uint64_t offset)
{
    QByteArray bytes;
    if (!tiff.read(offset, 2, bytes) || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xD8)
        return 0;
    uint64_t at = offset + 2;
    while (at - offset < kMaxHeaderScan) {
        if (!tiff.read(at, 4, bytes) || uchar(bytes[0]) != 0xFF)
            return 0;
        if (uchar(bytes[1]) == 0xFF) {  // a fill byte before the marker
            ++at;
            continue;
        }
        const int marker = uchar(bytes[1]);
        const uint64_t length = uint64_t(uchar(bytes[2])) << 8 | uchar(bytes[3]);
        if (length < 2 || marker == 0xDA || marker == 0xD9)
            return 0; // the header ended without a lossless frame
        if (marker == 0xC3) {
            if (length < 2 + 8 || !tiff.read(at + 4, 8, bytes))
                return 0;
            return uchar(bytes[7]);
        }
        at += 2 + length;
    }
    return 0;
}
} // namespace

CR2Reader::CR2Reader(ICameraReaderEngine* engine) : CanonReader(engine) {}

int CR2Reader::parseMaker(ICameraImageExifList* list)
{
    if (!engine())
        return -1;
    // A reduced-size raw is marked as such; LibRaw's reading then refuses it by name.
    if (isReducedSizeRaw(QString(engine()->fileName())))
        engine()->setDataFormat(kDataFormatReducedRaw);
    return CanonReader::parseMaker(list);
}

bool CR2Reader::isReducedSizeRaw(QString const& path)
{
    CheckedTiff tiff(path);
    if (!tiff.open())
        return false;
    uint64_t rawStream = 0;
    QSet<uint64_t> seen;
    uint64_t offset = tiff.firstIfd();
    for (int n = 0; offset != 0 && n < kMaxDirectories && !seen.contains(offset); ++n) {
        seen.insert(offset);
        QList<CheckedTiff::Entry> entries;
        if (!tiff.directory(offset, tiff.size(), entries))
            break;
        if (const CheckedTiff::Entry* strips = CheckedTiff::find(entries, kTagStripOffsets))
            rawStream = tiff.firstLong(*strips);
        if (!tiff.nextDirectory(offset, entries.size(), offset))
            break;
    }
    if (rawStream == 0)
        return false;
    const int sampling = firstComponentSampling(tiff, rawStream);
    const int samples = (sampling >> 4) * (sampling & 15);
    return samples > 1 && ((samples - 1) & 3) != 0;
}
