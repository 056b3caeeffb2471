// Feeds outside bytes to the DNG reader's parse (the layout of the raw image, its previews and
// colour data) and, when the layout is taken and small, to the decoding of its strips or tiles
// through a lookup table, lossless JPEG pieces included.
#include "Utilities/BError.h"
#include "Utilities/Image/BufferedPointer.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "Utilities/Image/CancellationSource.h"
#include "cameras/DngLayout.h"
#include "cameras/DngRawDecoder.h"
#include "Utilities/Jpeg/LosslessJpegDngDecoder.h"
#include "CameraReader.Utils/WhiteBalanceLookupTable.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer device(&bytes);
    if (!device.open(QIODevice::ReadOnly))
        return 0;
    DngLayout layout;
    QString error;
    if (!DngLayoutReader::read(device, layout, error))
        return 0;
    // Decoding allocates the whole image: keep it to what a fuzzing run can hold.
    if (uint64_t(layout.width) * uint64_t(layout.height) > (uint64_t(1) << 22))
        return 0;
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    if (!DngRawDecoder::gather(layout, device, *raw, error))
        return 0;
    CameraReader engine(nullptr, new CameraDescriptor, BString("/fuzz.dng"));
    engine.setRawWidth(layout.width);
    engine.setRawHeight(layout.height);
    WhiteBalanceLookupTable table;
    unsigned blacks[4] = {unsigned(layout.black[0]), unsigned(layout.black[1]), unsigned(layout.black[2]),
                          unsigned(layout.black[3])};
    const float gains[4] = {1.5f, 1.0f, 1.0f, 2.0f};
    table.init(layout.lookupBits(), blacks, layout.whiteLevel, gains);
    CLosslessJpegDngDecoder jpeg(&engine);
    CancellationSource never;
    try {
        DngRawDecoder::decode(layout, *raw, *out, table, &jpeg, never, error);
    } catch (const IBError&) {
    }
    return 0;
}
