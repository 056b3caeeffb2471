// Feeds outside bytes to the IPTC-IIM reader of the metadata list, then writes the values it took
// back out as a resource block.
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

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
    // A copy of exactly the input's size, so that any read past it is caught.
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    ExifList list;
    list.parseIPTC(bytes.get(), int(size));
    list.encodeIPTC();
    return 0;
}
