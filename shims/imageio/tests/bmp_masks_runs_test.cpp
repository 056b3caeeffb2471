// BMP bit-field masks by header size, and runs longer than their row. The headers of 56 bytes and
// more hold an alpha mask after the three colour masks; the 40-byte header with BI_BITFIELDS has
// three masks after it (BI_ALPHABITFIELDS, which the tolerant readers refuse, is refused); the
// 52-byte one holds three. A run that goes
// past its row's end is cut there: the next row keeps its own pixels, and on the last row nothing
// is written past the picture (this program runs in the address-checked stage).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DamagedPhotos.h"
#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;
using damaged::Bytes;

namespace {

void p16(Bytes& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void p32(Bytes& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

// A file of `headerSize` bytes of header, `bpp` bits, `compression`; `masks` (when any) in the
// header's place for them (after 40 bytes), the header padded to its size; then `palette` (BGR0
// entries) and `pixels`.
Bytes bmp(uint32_t headerSize, int w, int h, uint16_t bpp, uint32_t compression, const std::vector<uint32_t>& masks,
          const Bytes& palette, const Bytes& pixels)
{
    Bytes head;
    p32(head, headerSize);
    p32(head, uint32_t(w));
    p32(head, uint32_t(h));
    p16(head, 1);
    p16(head, bpp);
    p32(head, compression);
    p32(head, uint32_t(pixels.size()));
    p32(head, 2835);
    p32(head, 2835);
    p32(head, uint32_t(palette.size() / 4));
    p32(head, 0);
    for (uint32_t m : masks)
        p32(head, m);
    while (head.size() < headerSize)
        head.push_back(0);
    const uint32_t dataAt = uint32_t(14 + head.size() + palette.size());
    Bytes v = {'B', 'M'};
    p32(v, dataAt + uint32_t(pixels.size()));
    p32(v, 0);
    p32(v, dataAt);
    v.insert(v.end(), head.begin(), head.end());
    v.insert(v.end(), palette.begin(), palette.end());
    v.insert(v.end(), pixels.begin(), pixels.end());
    return v;
}

bool readBmp(const TempDir& dir, const std::string& name, const Bytes& bytes, io::Image& img, io::SourceInfo& info,
             std::string& error)
{
    const std::string path = dir / name;
    if (!damaged::writeFile(path, bytes)) {
        error = "not written";
        return false;
    }
    return io::readImage(path, img, info, error);
}

}  // namespace

TEST(BmpMasks, TheAlphaMaskIsReadFromEveryHeaderThatHoldsOne)
{
    // 2 x 1 pixels, 32 bits, each with its own alpha: ARGB 0x80102030 and 0x40405060.
    Bytes pixels;
    p32(pixels, 0x80102030u);
    p32(pixels, 0x40405060u);
    const std::vector<uint32_t> rgb = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    const std::vector<uint32_t> rgba = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
    const struct {
        const char* name;
        uint32_t headerSize;
        uint32_t compression;
        bool alpha;
    } cases[] = {
        {"40 bytes, three masks after it", 40, kBitFields, false},
        {"52 bytes (version 2): three masks in it", 52, kBitFields, false},
        {"56 bytes (version 3): four masks in it", 56, kBitFields, true},
        {"108 bytes (version 4)", 108, kBitFields, true},
        {"124 bytes (version 5)", 124, kBitFields, true},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        io::Image img;
        io::SourceInfo info;
        std::string error;
        // The 40-byte header's masks lie after it, where the larger headers hold theirs.
        ASSERT_TRUE(readBmp(dir, "masks.bmp", bmp(c.headerSize, 2, 1, 32, c.compression, rgba, {}, pixels), img, info,
                            error))
            << error;
        EXPECT_EQ(info.hasAlpha, c.alpha);
        ASSERT_EQ(img.channels, c.alpha ? 4 : 3);
        const uint8_t* p = img.row(0);
        const int n = img.channels;
        EXPECT_EQ(int(p[0]), 0x10);
        EXPECT_EQ(int(p[1]), 0x20);
        EXPECT_EQ(int(p[2]), 0x30);
        EXPECT_EQ(int(p[n + 0]), 0x40);
        EXPECT_EQ(int(p[n + 1]), 0x50);
        EXPECT_EQ(int(p[n + 2]), 0x60);
        if (c.alpha) {
            EXPECT_EQ(int(p[3]), 0x80);
            EXPECT_EQ(int(p[n + 3]), 0x40);
        }
    }
    // Alpha bit fields (compression 6), after a 40-byte header or in a larger one: refused.
    for (const uint32_t headerSize : {40u, 124u}) {
        SCOPED_TRACE(headerSize);
        io::Image img;
        io::SourceInfo info;
        std::string error;
        EXPECT_FALSE(readBmp(dir, "alpha fields.bmp", bmp(headerSize, 2, 1, 32, kAlphaBitFields, rgba, {}, pixels), img,
                             info, error));
        EXPECT_NE(error.find("unsupported layout (32 bits, compression 6)"), std::string::npos) << error;
    }
    // A version 3 header whose alpha mask is zero: opaque.
    io::Image img;
    io::SourceInfo info;
    std::string error;
    ASSERT_TRUE(readBmp(dir, "zero.bmp", bmp(56, 2, 1, 32, kBitFields, {rgb[0], rgb[1], rgb[2], 0}, {}, pixels), img,
                        info, error))
        << error;
    EXPECT_FALSE(info.hasAlpha);
    EXPECT_EQ(img.channels, 3);
}

// Runs of 8 and 4 bits, repeated and literal, each of six pixels in a row of four. The first row
// stored (the bottom one) is the long run, the next row is left to the end code: index 0 (red)
// in every pixel. Alone on the last row, the run would write past the picture.
TEST(BmpRuns, ARunLongerThanItsRowStopsAtTheRowsEnd)
{
    // Index 0 red, index 1 blue (stored B, G, R, 0).
    const Bytes palette = {0, 0, 255, 0, 255, 0, 0, 0};
    const Bytes palette16 = [&] {
        Bytes p = palette;
        p.resize(16 * 4, 0);
        return p;
    }();
    const struct {
        const char* name;
        uint16_t bpp;
        uint32_t compression;
        Bytes run;  // the long run, without the end of its row
    } cases[] = {
        {"RLE8 repeated", 8, kRle8, {6, 1}},
        {"RLE8 literal", 8, kRle8, {0, 6, 1, 1, 1, 1, 1, 1}},
        {"RLE4 repeated", 4, kRle4, {6, 0x11}},
        {"RLE4 literal", 4, kRle4, {0, 6, 0x11, 0x11, 0x11, 0}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        for (const int rows : {2, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << rows << " row(s)");
            Bytes data = c.run;
            data.insert(data.end(), {0, 0});  // the row's end
            if (rows == 2)
                data.insert(data.end(), {4, 0, 0, 0});  // the next row red, and its end
            data.insert(data.end(), {0, 1});  // the picture's end
            const Bytes& pal = c.bpp == 4 ? palette16 : palette;
            io::Image img;
            io::SourceInfo info;
            std::string error;
            ASSERT_TRUE(readBmp(dir, "runs.bmp", bmp(40, 4, rows, c.bpp, c.compression, {}, pal, data), img, info,
                                error))
                << error;
            ASSERT_EQ(img.width, 4);
            ASSERT_EQ(img.height, rows);
            for (int y = 0; y < rows; ++y) {
                // Rows are stored bottom-up: the long run is the last row of the picture.
                const bool blue = y == rows - 1;
                for (int x = 0; x < 4; ++x) {
                    const uint8_t* px = img.row(y) + x * img.channels;
                    EXPECT_EQ(int(px[0]), blue ? 0 : 255) << x << "," << y;
                    EXPECT_EQ(int(px[2]), blue ? 255 : 0) << x << "," << y;
                }
            }
        }
    }
}
