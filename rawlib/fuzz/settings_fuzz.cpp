// Feeds outside text to the settings reader of the string form (presets, clipboard, default
// settings), then writes what it read and reads that back.
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Utilities/XQString.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool built = [] {
        OptionList::buildFactoryDefaults();
        return true;
    }();
    (void)built;
    if (size > 1 << 18)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    Settings settings(true);
    if (!settings.readFromString(XQString(text)))
        return 0;
    XQString written;
    if (settings.writeToString(written)) {
        Settings again(false);
        again.readFromString(written);
    }
    return 0;
}
