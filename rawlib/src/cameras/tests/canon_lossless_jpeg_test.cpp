// Canon's lossless JPEG decoder takes the frames it is written for (predictor 1) and leaves
// every other predictor to LibRaw, writing nothing.
#include "cameras/CanonLosslessJpeg.h"

#include "../../../testsupport/LosslessJpegWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A 12-bit frame of two components, 4 columns and 2 rows: the first difference +1, the rest 0.
std::vector<uint8_t> frame(int predictor, uint8_t table = 0)
{
    std::vector<uint8_t> f = {0xFF, 0xD8};
    // One table (of id `table`): three 2-bit codes for differences of 0, 1 and 2 bits.
    const uint8_t dht[] = {0xFF, 0xC4, 0x00, 22, table, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2};
    const uint8_t sof[] = {0xFF, 0xC3, 0x00, 14, 12, 0, 2, 0, 4, 2, 1, 0x11, 0, 2, 0x11, 0};
    const uint8_t sos[] = {0xFF, 0xDA, 0x00, 10, 2, 1, uint8_t(table << 4), 2, uint8_t(table << 4), uint8_t(predictor), 0, 0};
    f.insert(f.end(), std::begin(dht), std::end(dht));
    f.insert(f.end(), std::begin(sof), std::end(sof));
    f.insert(f.end(), std::begin(sos), std::end(sos));
    // "01" "1" (+1), then fifteen "00"; padded with ones.
    const uint8_t data[] = {0x60, 0x00, 0x00, 0x00, 0x7F};
    f.insert(f.end(), std::begin(data), std::end(data));
    f.push_back(0xFF);
    f.push_back(0xD9);
    return f;
}

} // namespace

TEST(CanonLosslessJpeg, OnlyPredictorOneFramesAreTaken)
{
    const unsigned short noSlices[3] = {0, 0, 0};
    for (int predictor = 0; predictor <= 7; ++predictor) {
        SCOPED_TRACE(predictor);
        const std::vector<uint8_t> f = frame(predictor);
        std::vector<uint16_t> out(16, 7);
        std::string error;
        const auto result = CanonLosslessJpeg::decode(f.data(), f.size(), 8, 2, noSlices, out.data(), 8, error);
        if (predictor == 1) {
            ASSERT_EQ(result, CanonLosslessJpeg::Result::Decoded) << error;
            // The first component starts one above the middle of the 12-bit range, the second at it.
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(out[size_t(k)], k % 2 == 0 ? 2049 : 2048) << k;
        } else {
            EXPECT_EQ(result, CanonLosslessJpeg::Result::NotTaken);
            EXPECT_EQ(out, std::vector<uint16_t>(16, 7)) << "nothing written";
        }
    }
}

TEST(CanonLosslessJpeg, EveryTableIdUpToThreeIsTaken)
{
    const unsigned short noSlices[3] = {0, 0, 0};
    for (uint8_t table = 0; table <= 3; ++table) {
        SCOPED_TRACE(int(table));
        const std::vector<uint8_t> f = frame(1, table);
        std::vector<uint16_t> out(16, 7);
        std::string error;
        ASSERT_EQ(CanonLosslessJpeg::decode(f.data(), f.size(), 8, 2, noSlices, out.data(), 8, error),
                  CanonLosslessJpeg::Result::Decoded)
            << error;
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(out[size_t(k)], k % 2 == 0 ? 2049 : 2048) << k;
    }
    // Id 4 is no table of a frame.
    const std::vector<uint8_t> f = frame(1, 4);
    std::vector<uint16_t> out(16, 7);
    std::string error;
    EXPECT_EQ(CanonLosslessJpeg::decode(f.data(), f.size(), 8, 2, noSlices, out.data(), 8, error),
              CanonLosslessJpeg::Result::Damaged);
}

// Codes longer than the lookup's bits are decoded by their canonical tables, each to its own
// length: a 13-bit code after a 12-bit one of the same prefix, then 1-bit codes.
TEST(CanonLosslessJpeg, CodesLongerThanTheLookupKeepTheirLengths)
{
    std::vector<uint8_t> f = {0xFF, 0xD8};
    // Codes "0" (difference of 0 bits), "100000000000" (1 bit) and "1000000000010" (2 bits).
    const uint8_t dht[] = {0xFF, 0xC4, 0x00, 22, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 2};
    const uint8_t sof[] = {0xFF, 0xC3, 0x00, 14, 12, 0, 2, 0, 4, 2, 1, 0x11, 0, 2, 0x11, 0};
    const uint8_t sos[] = {0xFF, 0xDA, 0x00, 10, 2, 1, 0, 2, 0, 1, 0, 0};
    // The 13-bit code and "11" (+3), the 12-bit code and "1" (+1), fourteen "0"; padded with ones.
    const uint8_t data[] = {0x80, 0x17, 0x00, 0x10, 0x00, 0x3F};
    for (const auto& part : {std::vector<uint8_t>(std::begin(dht), std::end(dht)),
                             std::vector<uint8_t>(std::begin(sof), std::end(sof)),
                             std::vector<uint8_t>(std::begin(sos), std::end(sos)),
                             std::vector<uint8_t>(std::begin(data), std::end(data))})
        f.insert(f.end(), part.begin(), part.end());
    f.push_back(0xFF);
    f.push_back(0xD9);
    const unsigned short noSlices[3] = {0, 0, 0};
    std::vector<uint16_t> out(16, 7);
    std::string error;
    ASSERT_EQ(CanonLosslessJpeg::decode(f.data(), f.size(), 8, 2, noSlices, out.data(), 8, error),
              CanonLosslessJpeg::Result::Decoded)
        << error;
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(out[size_t(k)], k % 2 == 0 ? 2051 : 2049) << k;
}

namespace {

// A 12-bit frame of `comps` components and 2 rows of `width` columns: the first pixel's
// differences are 0, 1, 2 and 3 by component, every other difference 0.
std::vector<uint8_t> frameOf(int comps, int width)
{
    std::vector<uint8_t> f = {0xFF, 0xD8};
    const uint8_t dht[] = {0xFF, 0xC4, 0x00, 22, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2};
    f.insert(f.end(), std::begin(dht), std::end(dht));
    const uint8_t sof[] = {0xFF, 0xC3, 0x00, uint8_t(8 + 3 * comps), 12, 0, 2, 0, uint8_t(width), uint8_t(comps)};
    f.insert(f.end(), std::begin(sof), std::end(sof));
    for (int c = 0; c < comps; ++c)
        f.insert(f.end(), {uint8_t(c + 1), 0x11, 0});
    const uint8_t sos[] = {0xFF, 0xDA, 0x00, uint8_t(6 + 2 * comps), uint8_t(comps)};
    f.insert(f.end(), std::begin(sos), std::end(sos));
    for (int c = 0; c < comps; ++c)
        f.insert(f.end(), {uint8_t(c + 1), 0});
    f.insert(f.end(), {1, 0, 0});
    // Codes "00", "01" and "10" for differences of 0, 1 and 2 bits.
    std::string bits;
    for (int i = 0; i < 2 * width * comps; ++i) {
        const int d = i < comps ? i : 0;
        bits += d == 0 ? "00" : d == 1 ? "011" : d == 2 ? "1010" : "1011";
    }
    while (bits.size() % 8)
        bits += '1';
    for (size_t k = 0; k < bits.size(); k += 8) {
        const uint8_t b = uint8_t(std::stoi(bits.substr(k, 8), nullptr, 2));
        f.push_back(b);
        if (b == 0xFF)
            f.push_back(0);
    }
    f.insert(f.end(), {0xFF, 0xD9});
    return f;
}

} // namespace

// Each component is predicted from its own left neighbour, whatever the number of components.
TEST(CanonLosslessJpeg, EachComponentFollowsItsOwnLeftNeighbour)
{
    const unsigned short noSlices[3] = {0, 0, 0};
    for (int comps = 1; comps <= 4; ++comps) {
        SCOPED_TRACE(comps);
        const int width = 6, samples = width * comps;
        const std::vector<uint8_t> f = frameOf(comps, width);
        std::vector<uint16_t> out(size_t(2 * samples), 7);
        std::string error;
        ASSERT_EQ(CanonLosslessJpeg::decode(f.data(), f.size(), samples, 2, noSlices, out.data(), size_t(samples), error),
                  CanonLosslessJpeg::Result::Decoded)
            << error;
        for (int k = 0; k < 2 * samples; ++k)
            EXPECT_EQ(out[size_t(k)], 2048 + k % comps) << k;
    }
}

// Any samples come back as they were written, whatever the table's code lengths (codes that fit
// the lookup with their difference's bits, codes that fit without them, codes longer than it),
// the sample depth, the number of components, the row's length, and the stuffed bytes and
// differences of every size the data holds: a frame of each kind decoded against its samples.
// (To 15 bits: the test writer takes a 16-bit difference as it is, not modulo 2^16.)
TEST(CanonLosslessJpeg, EveryFrameComesBackSampleForSample)
{
    using LosslessJpegWriter::Table;
    const unsigned short noSlices[3] = {0, 0, 0};
    uint32_t seed = 12345;
    auto next = [&]() { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (const Table table : {Table::Balanced, Table::Unary, Table::Long})
        for (const int precision : {8, 12, 14, 15})
            for (int comps = 1; comps <= 4; ++comps)
                for (const int width : {1, 7, 64}) {
                    SCOPED_TRACE(testing::Message() << "table " << int(table) << ", " << precision << " bits, " << comps
                                                    << " components, " << width << " columns");
                    const int height = 5, rowSamples = width * comps;
                    std::vector<uint16_t> samples(size_t(rowSamples * height));
                    const uint32_t top = (1u << precision) - 1;
                    for (size_t k = 0; k < samples.size(); ++k) {
                        // Mostly small steps, some of any size, and runs of the extremes.
                        const uint32_t r = next();
                        const uint16_t before = k >= size_t(comps) ? samples[k - size_t(comps)] : uint16_t(top / 2);
                        samples[k] = r % 7 == 0 ? uint16_t(next() & top)
                                     : r % 11 == 0 ? uint16_t(r % 2 ? top : 0)
                                                   : uint16_t((before + (r % 9) - 4) & top);
                    }
                    LosslessJpegWriter::Options o;
                    o.precision = precision;
                    o.frameComponents = comps;
                    o.tables = {table};
                    const QByteArray f = LosslessJpegWriter::encode(samples, width, height, o);
                    std::vector<uint16_t> out(samples.size(), 7);
                    std::string error;
                    ASSERT_EQ(CanonLosslessJpeg::decode(reinterpret_cast<const uint8_t*>(f.constData()), size_t(f.size()),
                                                        rowSamples, height, noSlices, out.data(), size_t(rowSamples), error),
                              CanonLosslessJpeg::Result::Decoded)
                        << error;
                    for (size_t k = 0; k < samples.size(); ++k)
                        ASSERT_EQ(out[k], samples[k]) << "sample " << k;
                }
}

// Fill bytes may stand before any marker (libjpeg steps over them): a frame with one to three of
// them before each of its segments decodes to the samples of the frame without them.
TEST(CanonLosslessJpeg, FillBytesBeforeTheMarkersAreSteppedOver)
{
    const unsigned short noSlices[3] = {0, 0, 0};
    const int width = 24, height = 6, comps = 2, rowSamples = width * comps;
    std::vector<uint16_t> samples(size_t(rowSamples * height));
    for (size_t k = 0; k < samples.size(); ++k)
        samples[k] = uint16_t((k * 37 + k / 5) & 4095);
    LosslessJpegWriter::Options o;
    o.precision = 12;
    o.frameComponents = comps;
    const QByteArray plain = LosslessJpegWriter::encode(samples, width, height, o);
    QByteArray filled = plain.left(2);
    int at = 2, fills = 0;
    while (at + 4 <= plain.size()) {
        ASSERT_EQ(uchar(plain[at]), 0xFF);
        const int marker = uchar(plain[at + 1]);
        filled.append(QByteArray(1 + fills % 3, char(0xFF)));
        ++fills;
        if (marker == 0xDA) {
            filled.append(plain.mid(at));
            break;
        }
        const int length = uchar(plain[at + 2]) << 8 | uchar(plain[at + 3]);
        filled.append(plain.mid(at, 2 + length));
        at += 2 + length;
    }
    ASSERT_GE(fills, 3) << "a frame, its table and its scan";
    std::vector<uint16_t> out(samples.size(), 7);
    std::string error;
    ASSERT_EQ(CanonLosslessJpeg::decode(reinterpret_cast<const uint8_t*>(filled.constData()), size_t(filled.size()),
                                        rowSamples, height, noSlices, out.data(), size_t(rowSamples), error),
              CanonLosslessJpeg::Result::Decoded)
        << error;
    EXPECT_EQ(out, samples);
}

// Every way a stream's headers can fail, each with its result and its reason: a stream the
// decoder is not written for goes to LibRaw untouched (NotTaken), a damaged one is refused
// (Damaged), and the raw image is written only when the whole frame decodes.
TEST(CanonLosslessJpeg, EachHeaderFaultHasItsResultAndReason)
{
    // Offsets in frame(1): DHT at 2 (length at 4, code counts from 7), SOF at 26 (length at 28,
    // precision 30, height 31-32, width 33-34, components 35, first sampling 37, second 40),
    // SOS at 42 (length at 44, components 46, second table 50, predictor 51, point transform 53),
    // entropy data 54-58, EOI 59.
    using R = CanonLosslessJpeg::Result;
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    auto set = [](size_t at, std::vector<uint8_t> bytes) {
        return Edit([at, bytes](std::vector<uint8_t>& f) { std::copy(bytes.begin(), bytes.end(), f.begin() + long(at)); });
    };
    const unsigned short noSlices[3] = {0, 0, 0}, fill[3] = {1, 4, 4}, short_[3] = {1, 4, 3}, wide[3] = {1, 4, 5};
    const struct
    {
        const char* name;
        Edit edit;
        R result;
        const char* error; // nullptr: any
        const unsigned short* slices = nullptr;
        uint16_t first = 0, second = 0; // the decoded samples (even, odd) when Decoded
    } cases[] = {
        {"the frame as written", [](std::vector<uint8_t>&) {}, R::Decoded, nullptr, nullptr, 2049, 2048},
        {"no start of image", set(1, {0xD9}), R::NotTaken, nullptr},
        {"ends among the headers", [](std::vector<uint8_t>& f) { f.resize(40); }, R::Damaged, "unexpected end of file"},
        {"a table's length past the end", set(4, {0x00, 0xFF}), R::Damaged, "unexpected end of file"},
        {"the last header's length past the end", set(44, {0x00, 18}), R::Damaged, "unexpected end of file"},
        {"a header's length below two", set(28, {0x00, 0x01}), R::Damaged, "unexpected end of file"},
        {"a header's length of nothing", set(28, {0x00, 0x00}), R::Damaged, "unexpected end of file"},
        {"a marker missing", set(26, {0x00}), R::Damaged, "unexpected end of file"},
        {"more codes of a length than it holds", set(7, {3, 0}), R::Damaged, "corrupt Huffman table"},
        {"a table a value short of its codes", set(4, {0x00, 21}), R::Damaged, "corrupt Huffman table"},
        {"a frame header of five bytes", set(28, {0x00, 7}), R::Damaged, "corrupt frame header"},
        {"no components", set(35, {0}), R::Damaged, "corrupt frame header"},
        {"five components", set(35, {5}), R::Damaged, "corrupt frame header"},
        {"three components in the room of two", set(35, {3}), R::Damaged, "corrupt frame header"},
        {"five components, each given",
         [](std::vector<uint8_t>& f) {
             f[29] = 8 + 3 * 5;
             f[35] = 5;
             f.insert(f.begin() + 42, {3, 0x11, 0, 4, 0x11, 0, 5, 0x11, 0});
         },
         R::Damaged, "corrupt frame header"},
        {"a subsampled first component", set(37, {0x21}), R::NotTaken, "subsampled components"},
        {"a second component of sampling 0x01", set(40, {0x01}), R::NotTaken, "subsampled components"},
        {"a scan of one of two components", set(46, {1}), R::Damaged, "corrupt scan header"},
        {"a scan header a byte short", set(44, {0x00, 9}), R::Damaged, "corrupt scan header"},
        {"precision 1", set(30, {1}), R::NotTaken, "a frame the decoder does not take"},
        {"precision 2", set(30, {2}), R::Decoded, nullptr, nullptr, 3, 2},
        {"precision 16", set(30, {16}), R::Decoded, nullptr, nullptr, 32769, 32768},
        {"precision 17", set(30, {17}), R::NotTaken, "a frame the decoder does not take"},
        {"a point transform", set(53, {1}), R::NotTaken, "a frame the decoder does not take"},
        {"no rows", set(31, {0, 0}), R::NotTaken, "a frame the decoder does not take"},
        {"no columns", set(33, {0, 0}), R::NotTaken, "a frame the decoder does not take"},
        {"a row more than the raw image", set(31, {0, 3}), R::NotTaken, "a frame the decoder does not take"},
        {"a table no header gave", set(50, {0x10}), R::NotTaken, "a missing Huffman table"},
        {"slices filling the raw width", [](std::vector<uint8_t>&) {}, R::Decoded, nullptr, fill, 2049, 2048},
        {"slices a column short", [](std::vector<uint8_t>&) {}, R::Damaged, "its slices do not fill the raw width", short_},
        {"slices a column wide", [](std::vector<uint8_t>&) {}, R::Damaged, "its slices do not fill the raw width", wide},
        {"a code no table holds", set(54, {0xC0}), R::Damaged, "corrupt data"},
        {"the data cut short",
         [](std::vector<uint8_t>& f) { f.erase(f.begin() + 55, f.begin() + 59); }, R::Damaged, "unexpected end of file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> f = frame(1);
        ASSERT_EQ(f.size(), 61u);
        c.edit(f);
        std::vector<uint16_t> out(16, 7);
        std::string error;
        const R result = CanonLosslessJpeg::decode(f.data(), f.size(), 8, 2, c.slices ? c.slices : noSlices, out.data(),
                                                   8, error);
        EXPECT_EQ(result, c.result) << error;
        if (c.error) {
            EXPECT_EQ(error, c.error);
        }
        if (result == R::Decoded) {
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(out[size_t(k)], k % 2 == 0 ? c.first : c.second) << k;
        } else if (result == R::NotTaken) {
            EXPECT_EQ(out, std::vector<uint16_t>(16, 7)) << "nothing written";
        }
    }
}
