// Feeds outside bytes to the three lossless JPEG readers: the raw decoder (plain and sliced),
// the DNG decoder over buffers (with and without a white-balance table) and over plain memory,
// and the row reader for reduced-size raw. The first four bytes pick the raw size and layout.
#include "Utilities/BError.h"
#include "Utilities/Image/BufferedPointer.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "Utilities/Image/CancellationSource.h"
#include "Utilities/Jpeg/LosslessJpeg.h"
#include "Utilities/Jpeg/LosslessJpegDecoder.h"
#include "Utilities/Jpeg/LosslessJpegDngDecoder.h"
#include "CameraReader.Utils/WhiteBalanceLookupTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

// Runs one input through four decoding passes in turn. Each pass has its own try block, so an
// IBError thrown by one reader ends that pass alone and the later readers still see the same
// bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 1 << 20)
        return 0;
    // The width is even, 2 to 128, and the height 1 to 64, so a raw image holds at most 8192
    // samples.
    const int rawW = 2 * (1 + data[0] % 64);
    const int rawH = 1 + data[1] % 64;
    const bool sliced = data[2] & 1;
    // The flag bit of the third byte is shifted out before its other bits are used. With bytes
    // 0x07 and 0xC5 the input is sliced and the slices are 1, 8 and 8: 197 % 4, 2 * (1 + 197 / 64)
    // and 2 * (1 + 3 % 8).
    const unsigned short slice[3] = {(unsigned short)(data[3] % 4), (unsigned short)(2 * (1 + data[3] / 64)),
                                     (unsigned short)(2 * (1 + (data[2] >> 1) % 8))};
    data += 4;
    size -= 4;

    CameraReader engine(nullptr, new CameraDescriptor, BString("/fuzz.raw"));
    engine.setRawWidth(rawW);
    engine.setRawHeight(rawH);
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> in(createNewUint8Buffer());
    // An input of just the four header bytes ends here, before a zero-sized buffer is asked for.
    if (size == 0)
        return 0;
    in->allocate((unsigned long)size, -1);
    in->seek(0);
    in->copy(data, (unsigned long)size);
    CancellationSource never;

    // Each buffer decoder gets a fresh output, so nothing written by one pass reaches the next.
    auto output = [&] {
        std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
        out->allocate((unsigned long)(rawW * rawH), rawW);
        return out;
    };
    try {
        in->seek(0);
        auto out = output();
        LosslessJpegDecoder dec(&engine);
        if (sliced)
            dec.setCr2Slice(slice);
        dec.decode(*out, *in, never);
    } catch (const IBError&) {
    } catch (const std::bad_alloc&) {
    }
    try {
        // The input buffer is shared and the previous pass moved its position, so it is rewound
        // first.
        in->seek(0);
        auto out = output();
        CLosslessJpegDngDecoder dng(&engine);
        if (sliced)
            dng.setCr2Slice(slice);
        // The decoder owns the table it is given.
        WhiteBalanceLookupTable* table = nullptr;
        // The same flag chooses slicing and the table, so the unsliced run covers decoding with a
        // null table.
        if (sliced) {
            table = new WhiteBalanceLookupTable;
            const float gains[4] = {1, 1, 1, 1};
            table->init(12, 0, 4095, gains);
        }
        dng.decode(*out, *in, never, table);
    } catch (const IBError&) {
    } catch (const std::bad_alloc&) {
    }
    try {
        std::vector<uint16_t> plain(size_t(rawW * rawH));
        CLosslessJpegDngDecoder dng(&engine);
        std::vector<unsigned char> copy(data, data + size);
        // The output size is passed in bytes, two for each sample.
        dng.decode(copy.data(), int(copy.size()), reinterpret_cast<unsigned char*>(plain.data()),
                   int(plain.size() * 2), nullptr);
    } catch (const IBError&) {
    } catch (const std::bad_alloc&) {
    }
    try {
        in->seek(0);
        LosslessJpeg lj;
        if (lj.init(*in)) {
            if (sliced)
                lj.setWide(lj.wide() / 2);
            // This reader is not given the engine, so rawH does not bound its rows; the cap of 256
            // does.
            for (int r = 0; r < lj.high() && r < 256; ++r)
                lj.decodeRow(r, *in);
        }
    } catch (const IBError&) {
    }
    return 0;
}
