#pragma once
// The layer between the TIFF codec and the files it reads: every handle of the library is
// opened through client procedures that add what the raw readers need on top of a stock
// codec: a start offset (the file position at open, so a TIFF embedded in a container is
// read in place), the MakerNote and RW2 raw-data offsets of the last directory read,
// acceptance of the RW2 and ORF header versions, and arrays of rationals set by index.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <tiffio.h>

namespace TiffClientIo {

struct RawProcs {
    std::function<int64_t(void*, int64_t)> read;
    std::function<int64_t(const void*, int64_t)> write;
    std::function<int64_t(int64_t, int)> seek; // absolute file positions
    std::function<int64_t()> size;
    std::function<int()> close;
};

// One entry of the directory read last, as stored: its value bytes are read on demand.
struct RawEntry {
    uint16_t type = 0;
    uint32_t count = 0;
    unsigned char field[4] = {0, 0, 0, 0}; // the value field in file order
};

struct HandleData {
    RawProcs raw;
    int64_t startOffset = 0;
    uint32_t makerDataOffset = 0;
    uint32_t rw2DataOffset = 0;
    bool bigEndian = false;
    // Exact numerator and denominator pairs per tag, 32-bit words in host order: those of the
    // rational entries of the directory read last, or those a writer set for the next
    // directory written (see writeExactRationals).
    std::map<unsigned, QByteArray> rationals;
    std::map<unsigned, RawEntry> entries; // every entry of the directory read last
};

TIFF* open(RawProcs procs, const char* name, const char* mode);
TIFF* openQFile(QFileDevice* file, const char* name, const char* mode); // the caller keeps the file open
TIFF* openPath(const char* path, const char* mode);
// The handle owns the open file: closing the handle, or a failed open, deletes it.
TIFF* openOwnedFile(QFile* file, const char* name, const char* mode);

// A placeholder that stands for "no TIFF structure" where a handle is expected; it was never
// opened and must never be passed to the codec.
TIFF* emptyHandle();
bool isEmptyHandle(TIFF* tif);

// Null for handles not opened through this layer.
HandleData* data(TIFF* tif);

// Re-reads the raw entries of the current directory for the MakerNote and RW2 offsets.
void scanCurrentDirectory(TIFF* tif);

// The value bytes of an entry of the directory read last, in file order (count x type width),
// read through the client procedures; false when the tag is absent, its type unknown or its
// value does not lie inside the file.
bool entryBytes(TIFF* tif, unsigned tag, QByteArray& bytes);
const RawEntry* entry(TIFF* tif, unsigned tag);
// Bytes per value of a TIFF type; 0 for an unknown type.
int typeWidth(int type);
// The offset of the first directory of the main chain and the next-directory offset of the
// directory at `dirOffset`; 0 when there is none or it cannot be read.
uint64_t firstDirectoryOffset(TIFF* tif);
uint64_t nextDirectoryOffset(TIFF* tif, uint64_t dirOffset);
// Overwrites the value of every RATIONAL and SRATIONAL entry of the directory at `dirOffset`
// with the pairs kept for its tag in `rationals` (the codec writes its own conversions of
// single-precision values). True when every kept pair that belongs there was written.
bool writeExactRationals(TIFF* tif, uint64_t dirOffset);

// Why the EXIF data the current directory holds are damaged, as a line for the user; empty when
// they are whole. The current directory and the EXIF, GPS and interoperability directories it
// points to are walked as stored: a directory past the end of the file or cut short by it, an
// entry of a type of no width (a writer's private tag, 32768 and up, excepted), a count whose
// bytes overflow, data that lie past the end.
QString exifDamage(TIFF* tif);
// The same for TIFF-structured data read from `device` (a raw file whose first directory the codec
// does not open) or held as bytes (a JPEG's EXIF segment after its "Exif" mark), walked from the
// first directory the header names. The header's byte order mark is checked, not its number (some
// raw formats put their own there); data without that mark are damaged.
QString exifDamage(QIODevice& device);
QString exifDamage(const QByteArray& tiff);

// Bit shift that extracts a value of a TIFF type from a 4-byte value field.
int typeShift(TIFF* tif, int type);

void registerExtendedFields(TIFF* tif);

// The codec's state flags that public queries reveal (byte swapping, tiles, up-sampling,
// BigTIFF), in the codec's own bit positions.
unsigned codecFlags(TIFF* tif);

// Header versions accepted besides 42: Panasonic RW2 (85) and the two Olympus ORF forms.
bool isAcceptedVersion(uint16_t version);

} // namespace TiffClientIo
