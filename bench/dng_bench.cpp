// The DNG reader on a 24-megapixel raw image (6,000 x 4,000 samples) written at start by the
// test generator, uncompressed and as lossless JPEG tiles: reading its layout, gathering and
// decoding its samples through the lookup table, and the Bayer demosaic of the whole image.
// Times per megapixel in the "s/MP" counter.
#include "BenchMain.h"

#include "../rawlib/testsupport/DngFixture.h"

#include "cameras/BayerDemosaic.h"
#include "Utilities/Image/BufferedPointer.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "Utilities/Image/CancellationSource.h"
#include "cameras/DngLayout.h"
#include "cameras/DngRawDecoder.h"
#include "Utilities/Jpeg/LosslessJpegDngDecoder.h"
#include "CameraReader.Utils/WhiteBalanceLookupTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
// One factor is converted to double so the product is not formed in int; the result is 24.0.
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

// Created on the first call and removed with its files when the program ends.
QTemporaryDir* folder()
{
    static QTemporaryDir dir;
    return &dir;
}

// Writer and reader both take the path from here, so they cannot disagree. Storage other than
// lossless JPEG maps to the plain file.
QString fileFor(DngFixture::Storage storage)
{
    return folder()->filePath(storage == DngFixture::Storage::LosslessJpeg ? QStringLiteral("lossless.dng")
                                                                            : QStringLiteral("plain.dng"));
}

// Writes both test files and stops with false at the first that fails. It must have run before a
// Decoder is constructed, as that opens one of them.
bool writeFiles()
{
    // scaled() ignores the aspect ratio by default, so the photo is stretched to exactly 6,000 x
    // 4,000.
    const QImage photo =
        QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png")).scaled(kWidth, kHeight).convertToFormat(QImage::Format_RGB888);
    for (DngFixture::Storage s : {DngFixture::Storage::Uncompressed16, DngFixture::Storage::LosslessJpeg}) {
        DngFixture::Options o;
        o.photo = photo;
        o.width = kWidth;
        o.height = kHeight;
        // No margins and a crop of the full size, so the samples decoded are the 24 megapixels
        // that the counters divide by.
        o.marginLeft = o.marginTop = o.marginRight = o.marginBottom = 0;
        o.cropX = o.cropY = 0;
        o.cropWidth = kWidth;
        o.cropHeight = kHeight;
        o.storage = s;
        o.tiled = true;
        o.tileWidth = o.tileHeight = 256;
        o.preview = false;
        DngFixture::Result r;
        if (!DngFixture::write(fileFor(s), o, r)) {
            std::fprintf(stderr, "could not write the benchmark DNG\n");
            return false;
        }
    }
    return true;
}

// What decoding needs besides the file's samples, prepared once per benchmark outside the timed
// loop.
struct Decoder
{
    DngLayout layout;
    QFile file;
    std::unique_ptr<CameraReader> engine;
    WhiteBalanceLookupTable table;

    explicit Decoder(DngFixture::Storage s) : file(fileFor(s))
    {
        QString error;
        file.open(QIODevice::ReadOnly);
        // The layout comes first, since the engine's raw size and the table's bit depth and white
        // level are taken from it.
        DngLayoutReader::read(file, layout, error);
        engine.reset(new CameraReader(nullptr, new CameraDescriptor, BString(fileFor(s))));
        engine->setRawWidth(layout.width);
        engine->setRawHeight(layout.height);
        unsigned blacks[4] = {512, 512, 512, 512};
        const float gains[4] = {1.8f, 1.0f, 1.0f, 1.4f};
        table.init(layout.lookupBits(), blacks, layout.whiteLevel, gains);
    }
};

// Times the whole path from parsing the layout through gathering the samples to decoding them. The
// two buffers are kept between iterations, while the layout is read anew in each.
void decode(benchmark::State& state, DngFixture::Storage s)
{
    Decoder d(s);
    CLosslessJpegDngDecoder jpeg(d.engine.get());
    // Nothing cancels this source; it is there because decode takes one.
    CancellationSource never;
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    QString error;
    for (auto _ : state) {
        // The previous pass has moved the file position, so each one starts again from the
        // beginning.
        d.file.seek(0);
        DngLayout layout;
        DngLayoutReader::read(d.file, layout, error);
        // The || decodes only after gather has succeeded, so decode never runs on samples that
        // failed to load, and error holds the message of the stage that stopped.
        if (!DngRawDecoder::gather(layout, d.file, *raw, error) ||
            !DngRawDecoder::decode(layout, *raw, *out, d.table, &jpeg, never, error)) {
            state.SkipWithError(error.toUtf8().constData());
            // SkipWithError does not leave a range-based loop by itself, so the break is needed.
            break;
        }
    }
    // The flags scale the 24 megapixels by the iteration count and invert the rate: 10 iterations
    // in 4.8 s give 4.8 / 240 = 0.02 s per megapixel.
    state.counters["s/MP"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

void BM_DecodeUncompressed(benchmark::State& state) { decode(state, DngFixture::Storage::Uncompressed16); }
void BM_DecodeLosslessJpeg(benchmark::State& state) { decode(state, DngFixture::Storage::LosslessJpeg); }

// Decodes the plain file once, copies it into a bordered image and then times just the demosaic
// over its tiles.
void BM_Demosaic(benchmark::State& state)
{
    Decoder d(DngFixture::Storage::Uncompressed16);
    CancellationSource never;
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    QString error;
    DngRawDecoder::gather(d.layout, d.file, *raw, error);
    DngRawDecoder::decode(d.layout, *raw, *out, d.table, nullptr, never, error);
    // The decoded image with a border of 8 (edge samples repeated in phase), demosaiced in the
    // pipeline's tiles of 512 x 512 with an output pad of 4.
    constexpr int tile = 512, border = 8, pad = 4;
    const int w = d.layout.width, h = d.layout.height, stride = w + 2 * border;
    // Maps a position outside 0 to n - 1 to an edge sample of the same parity, so that the border
    // continues the Bayer pattern: -1 becomes 1, and for n = 6,000 position 6,000 becomes 5,998
    // and 6,001 becomes 5,999. This needs an even n.
    auto inPhase = [](int v, int n) { return v < 0 ? (v & 1) : v >= n ? n - 2 + (v & 1) : v; };
    std::vector<uint16_t> whole(size_t(stride) * size_t(h + 2 * border));
    std::vector<uint16_t> line(static_cast<size_t>(w));
    for (int y = -border; y < h + border; ++y) {
        // The position is counted in samples, not bytes. Rows above and below the image come from
        // the mapped row, so the border is filled on all four sides.
        out->seek((unsigned long)(size_t(inPhase(y, h)) * size_t(w)));
        out->copyTo(line.data(), (unsigned long)w);
        uint16_t* dst = &whole[size_t(y + border) * size_t(stride)];
        for (int x = -border; x < w + border; ++x)
            dst[x + border] = line[size_t(inPhase(x, w))];
    }
    // Room for one padded tile of 520 x 520 pixels with three samples each, overwritten by one
    // tile after the other.
    std::vector<uint16_t> planes(size_t(tile + 2 * pad) * size_t(tile + 2 * pad) * 3);
    for (auto _ : state) {
        for (int ty = 0; ty < h; ty += tile)
            for (int tx = 0; tx < w; tx += tile) {
                // Tiles at the right and bottom are cut to the image: of 12 columns the last is
                // 6,000 - 5,632 = 368 wide, and of 8 rows the last is 416 high.
                const int tw = std::min(tile, w - tx), th = std::min(tile, h - ty);
                // Points at the tile's first real sample, past the border, so reads of up to 8
                // samples to any side stay inside the bordered image.
                BayerDemosaic::Mosaic in{&whole[size_t(ty + border) * size_t(stride) + size_t(tx + border)], 1, stride,
                                         border};
                // The output starts inside the pad: (4 x 520 + 4) x 3 = 6,252 samples in. Pixels
                // are 3 samples apart, rows 1,560 and channels 1.
                BayerDemosaic::Planes o{&planes[(size_t(pad) * size_t(tile + 2 * pad) + size_t(pad)) * 3], 3,
                                        (tile + 2 * pad) * 3, 1, pad};
                // The tile's position goes in along with the layout's pattern offsets, as the
                // colour of a sample depends on where it lies in the whole image.
                BayerDemosaic::run(in, o, tw, th, tx, ty, d.layout.grx, d.layout.gry, 85);
                // Keeps the compiler from dropping the work, as nothing else reads the planes.
                benchmark::DoNotOptimize(planes.data());
            }
    }
    state.counters["s/MP"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

BENCHMARK(BM_DecodeUncompressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeLosslessJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Demosaic)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // writeFiles is handed over as the preparation step, whose result tells whether both files
    // were written.
    return runBenchmarks(argc, argv,
                         "Decodes and demosaics a generated 24-megapixel DNG (uncompressed and lossless JPEG).",
                         writeFiles);
}
