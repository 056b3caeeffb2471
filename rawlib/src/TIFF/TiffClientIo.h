#pragma once
// The layer between the TIFF codec and the files it reads: every handle of the library is
// opened through client procedures that add what the raw readers need on top of a stock
// codec: a start offset (the file position at open, so a TIFF embedded in a container is
// read in place), the MakerNote and RW2 raw-data offsets of the last directory read,
// acceptance of the RW2 and ORF header versions, and arrays of rationals set by index.

#include <QByteArray>
#include <QFile>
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

struct HandleData {
    RawProcs raw;
    int64_t startOffset = 0;
    uint32_t makerDataOffset = 0;
    uint32_t rw2DataOffset = 0;
    bool bigEndian = false;
    std::map<unsigned, QByteArray> rationals;
};

TIFF* open(RawProcs procs, const char* name, const char* mode);
TIFF* openQFile(QFileDevice* file, const char* name, const char* mode); // the caller keeps the file open
TIFF* openPath(const char* path, const char* mode);

// Null for handles not opened through this layer.
HandleData* data(TIFF* tif);

// Re-reads the raw entries of the current directory for the MakerNote and RW2 offsets.
void scanCurrentDirectory(TIFF* tif);

// Bit shift that extracts a value of a TIFF type from a 4-byte value field.
int typeShift(TIFF* tif, int type);

void registerExtendedFields(TIFF* tif);

// The codec's state flags that public queries reveal (byte swapping, tiles, up-sampling,
// BigTIFF), in the codec's own bit positions.
unsigned codecFlags(TIFF* tif);

// Header versions accepted besides 42: Panasonic RW2 (85) and the two Olympus ORF forms.
bool isAcceptedVersion(uint16_t version);

} // namespace TiffClientIo
