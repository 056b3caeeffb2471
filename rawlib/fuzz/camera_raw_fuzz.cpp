// Feeds outside bytes to the camera raw binding: LibRaw's identification under the library's
// limits, the figures taken from it, and, when the file is taken, the unpacking and a walk over
// every sample by the channel map the readers decode with.
#include "cameras/LibRawSource.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    LibRawSource source;
    if (!source.openMemory(data, size))
        return 0;
    const CameraRawInfo& info = source.info();
    if (!source.unpack())
        return 0;
    const uint16_t* samples = source.samples();
    uint64_t sum = 0;
    for (int y = 0; y < info.rawHeight; ++y)
        for (int x = 0; x < info.rawWidth; ++x)
            sum += uint64_t(samples[size_t(y) * size_t(source.pitch()) + size_t(x)]) * unsigned(info.channelAt(x, y) + 1);
    return sum == 1 ? 1 : 0;
}
