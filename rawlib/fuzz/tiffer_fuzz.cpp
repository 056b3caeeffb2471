// Feeds outside bytes to the library's own TIFF directory reader (every directory of the chain,
// all entries, every entry's data, a mini directory), to the maker-note reader, to the metadata
// list's loaders over the directory reader and over the TIFF codec, and writes what the codec
// loader took back out as EXIF and GPS directories.
#include "Utilities/BError.h"
#include "Metadata/ExifList.h"
#include "TIFF/Tiffer/MakerData.h"
#include "TIFF/MemoryFiles.h"
#include "Options/OptionList.h"
#include "TIFF/Tiffer/Tiffer.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

namespace {

void readAll(ITiffer::IIfdBase& ifd)
{
    ifd.parse({}, true);
    for (unsigned short tag : ifd.tagData().keys()) {
        QByteArray bytes;
        ifd.read(tag, bytes, true);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool built = [] {
        OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        return true;
    }();
    (void)built;
    if (size > 1 << 20)
        return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer device(&bytes);
    try {
        Tiffer tiffer(device, 0);
        for (int i = 0; i < tiffer.numIfds(); ++i)
            readAll(*tiffer.getIfd(i));
        ExifList list;
        list.loadExif(tiffer);
    } catch (const IBError&) {
    }
    try {
        Tiffer::MiniIfd mini(device, 0, 0, size > 0 && data[0] == 'I', 0);
        readAll(mini);
    } catch (const IBError&) {
    }
    // The codec loader reads from a memory file over the input; closing the handle closes it.
    const long fd = mfs_open(bytes.data(), bytes.size(), bytes.size(), "r");
    if (fd >= 0) {
        ExifList list;
        if (TIFF* tif = TIFFMemOpen(int(fd), "fuzz", "rmc"))
            list.loadExifCommon(tif);
        else
            mfs_close(fd);
        mfs_destroy(fd, false);
        const long out = mfs_open(nullptr, 0, 0, "w");
        if (out >= 0) {
            if (TIFF* tif = TIFFMemOpen(int(out), "out", size > 3 && (data[3] & 1) ? "wb" : "wl")) {
                list.outputExifIFD(tif);
                TIFFClose(tif);
            } else {
                mfs_close(out);
            }
            mfs_destroy(out, true);
        }
    }
    const unsigned start = size > 0 ? data[0] % 16 : 0;
    MakerData maker({0x4b, 0x4c, 0x51, 0xB027, 0x01, 0x02});
    maker.parse(data, unsigned(size), size > 1 ? data[1] : 0, size > 2 && (data[2] & 1), QString(), start);
    return 0;
}
