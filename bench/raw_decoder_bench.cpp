// The raw unpackers and the lossless JPEG decoders on a 24-megapixel sensor image (6,000 x
// 4,000 samples), in MB/s of decoded 16-bit samples.
#include <benchmark/benchmark.h>

#include "../rawlib/testsupport/LosslessJpegWriter.h"

#include "Utilities/Image/BufferedPointer.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "Utilities/Image/CancellationSource.h"
#include "Utilities/Jpeg/LosslessJpegDecoder.h"
#include "Utilities/Jpeg/LosslessJpegDngDecoder.h"

#include <memory>

namespace {

// Times five decoding routes on generated input, with no camera file read. engine supplies the
// CameraReader, a byte ramp or sensor supplies the content, and bytes wraps it in an
// IMemoryBufferPtr; the timed loop then decodes that same input again and again. Generating and
// encoding happen before the loop, so their cost stays out of the result. The two lossless JPEG
// decoders get streams that LosslessJpegWriter made from the same sensor pattern, which makes
// their figures comparable.
constexpr int kWidth = 6000, kHeight = 4000;
// One decoded image is 24,000,000 samples of 2 bytes, 48,000,000 bytes. The type is 64-bit because
// the value is later multiplied by the iteration count.
constexpr int64_t kOutBytes = int64_t(kWidth) * kHeight * 2;

// White level 4095 is the largest 12-bit value, so a benchmark with deeper samples has to raise it
// after this call.
std::unique_ptr<CameraReader> engine()
{
    std::unique_ptr<CameraReader> r(new CameraReader(nullptr, new CameraDescriptor, BString("/bench.raw")));
    r->setRawWidth(kWidth);
    r->setRawHeight(kHeight);
    r->setWhiteLevel(4095);
    return r;
}

// The span is the byte length of one row, or -1 for a compressed stream, whose rows have no fixed
// length. The last seek puts the position back to the start after the copy, where a decoder is to
// begin.
std::unique_ptr<IMemoryBufferPtr<unsigned char>> bytes(const unsigned char* data, size_t n, int span)
{
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> b(createNewUint8Buffer());
    b->allocate((unsigned long)n, span);
    b->seek(0);
    b->copy(data, (unsigned long)n);
    b->seek(0);
    return b;
}

// Mixes a gradient with a product so that neighbouring samples differ, then masks to the
// precision. At x = 5, y = 3 and 12 bits: (15 + 15) ^ 15 = 17, and 17 & 4095 stays 17.
std::vector<uint16_t> sensor(int precision)
{
    std::vector<uint16_t> v(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            v[size_t(y) * kWidth + size_t(x)] = uint16_t(((x * 3 + y * 5) ^ (x * y)) & ((1 << precision) - 1));
    return v;
}

void BM_DecodePacked12(benchmark::State& state)
{
    auto r = engine();
    // Two 12-bit samples share 3 bytes, so the image takes 36,000,000 bytes and a row 9,000. The
    // multiplier below is odd, so the ramp runs through all 256 byte values before it repeats.
    std::vector<unsigned char> packed(size_t(kWidth) * kHeight * 3 / 2);
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = (unsigned char)(i * 131);
    auto src = bytes(packed.data(), packed.size(), kWidth * 3 / 2);
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    CancellationSource never;
    for (auto _ : state)
        benchmark::DoNotOptimize(r->decodePacked12(*out, *src, never, false));
    // Counts decoded output and not packed input, which keeps routes of different packing density
    // comparable: an iteration of 100 ms reads as 480 million bytes per second.
    state.SetBytesProcessed(state.iterations() * kOutBytes);
}
BENCHMARK(BM_DecodePacked12)->Unit(benchmark::kMillisecond);

void BM_DecodePacked14BigEndian(benchmark::State& state)
{
    auto r = engine();
    // Replaces the 12-bit level from engine with the largest 14-bit value.
    r->setWhiteLevel(16383);
    // Four 14-bit samples fill 7 bytes: 42,000,000 bytes for the image, 10,500 for a row.
    std::vector<unsigned char> packed(size_t(kWidth) * kHeight * 14 / 8);
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = (unsigned char)(i * 77);
    auto src = bytes(packed.data(), packed.size(), kWidth * 14 / 8);
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    CancellationSource never;
    for (auto _ : state)
        benchmark::DoNotOptimize(r->decodePacked14BigEndian(*out, *src, never));
    state.SetBytesProcessed(state.iterations() * kOutBytes);
}
BENCHMARK(BM_DecodePacked14BigEndian)->Unit(benchmark::kMillisecond);

void BM_DecodeUncompressed16(benchmark::State& state)
{
    auto r = engine();
    const auto v = sensor(12);
    auto src = bytes(reinterpret_cast<const unsigned char*>(v.data()), v.size() * 2, kWidth * 2);
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    CancellationSource never;
    for (auto _ : state)
        benchmark::DoNotOptimize(r->decodeUncompressed16(*out, *src, never, false, nullptr));
    state.SetBytesProcessed(state.iterations() * kOutBytes);
}
BENCHMARK(BM_DecodeUncompressed16)->Unit(benchmark::kMillisecond);

QByteArray losslessStream(int components)
{
    const auto v = sensor(12);
    LosslessJpegWriter::Options o;
    o.frameComponents = components;
    // The frame is narrowed by the component count so that a row still holds 6,000 samples: 3,000
    // columns of 2 components or 1,500 of 4. A count that does not divide 6,000 would lose
    // samples.
    return LosslessJpegWriter::encode(v, kWidth / components, kHeight, o);
}

void BM_LosslessJpegDecoder(benchmark::State& state)
{
    auto r = engine();
    const QByteArray s = losslessStream(int(state.range(0)));
    auto in = bytes(reinterpret_cast<const unsigned char*>(s.constData()), size_t(s.size()), -1);
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    CancellationSource never;
    for (auto _ : state) {
        // Allocation and the construction of the decoder are inside the timed loop, so both are
        // part of the reported rate.
        out->allocate((unsigned long)kWidth * kHeight, kWidth);
        LosslessJpegDecoder dec(r.get());
        if (!dec.decode(*out, *in, never))
            state.SkipWithError("decode failed");
    }
    state.SetBytesProcessed(state.iterations() * kOutBytes);
}
// The arguments are component counts and reach losslessStream through state.range(0).
BENCHMARK(BM_LosslessJpegDecoder)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_LosslessJpegDngDecoder(benchmark::State& state)
{
    auto r = engine();
    const QByteArray s = losslessStream(int(state.range(0)));
    auto in = bytes(reinterpret_cast<const unsigned char*>(s.constData()), size_t(s.size()), -1);
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    CancellationSource never;
    for (auto _ : state) {
        out->allocate((unsigned long)kWidth * kHeight, kWidth);
        CLosslessJpegDngDecoder dec(r.get());
        if (!dec.decode(*out, *in, never, nullptr))
            state.SkipWithError("decode failed");
    }
    state.SetBytesProcessed(state.iterations() * kOutBytes);
}
BENCHMARK(BM_LosslessJpegDngDecoder)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
