// Feeds outside bytes to the library's own TIFF directory reader (every directory of the chain,
// all entries, every entry's data, a mini directory), to the maker-note reader, and to the
// metadata list's loader over the directory reader.
#include "ExifList.h"
#include "MakerData.h"
#include "OptionList.h"
#include "Tiffer.h"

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
    const unsigned start = size > 0 ? data[0] % 16 : 0;
    MakerData maker({0x4b, 0x4c, 0x51, 0xB027, 0x01, 0x02});
    maker.parse(data, unsigned(size), size > 1 ? data[1] : 0, size > 2 && (data[2] & 1), QString(), start);
    return 0;
}
