// The walk for the bands' starts reads a block's AC codes by a table for the short ones and code by
// code for the longer: an end of block, a run of sixteen zeros and a value are each taken for what
// they are whatever their length, so such a file's bands start on their own rows and give the
// pixels of a decode in one piece.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "Codecs.h"
#include "ImageIO.h"
#include "JpegFileWriter.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

// Every AC symbol (run << 4 | size) libjpeg may write: the end of block, the run of sixteen
// zeros, and runs 0..15 before sizes 1..10.
std::vector<int> AcSymbols()
{
    std::vector<int> s = {0x00, 0xF0};
    for (int run = 0; run < 16; ++run)
        for (int size = 1; size <= 10; ++size)
            s.push_back(run << 4 | size);
    return s;
}

// A table giving each symbol the length `lengthOf` says.
void SetAcTable(JHUFF_TBL& t, int (*lengthOf)(int symbol))
{
    std::memset(t.bits, 0, sizeof t.bits);
    int k = 0;
    for (int len = 1; len <= 16; ++len)
        for (int s : AcSymbols())
            if (lengthOf(s) == len) {
                ++t.bits[len];
                t.huffval[k++] = UINT8(s);
            }
    t.sent_table = FALSE;
}

// A grey file of these coefficients: runs of zeros of every length, blocks that end early and
// blocks whose last coefficient is set (no end of block), DC values that wander.
std::string Written(const std::string& path, int width, int height, int (*lengthOf)(int))
{
    JpegFileWriter w(path, width, height, 1);
    jpeg_compress_struct& cinfo = w.cinfo;
    cinfo.optimize_coding = FALSE;
    SetAcTable(*cinfo.ac_huff_tbl_ptrs[0], lengthOf);
    const JDIMENSION across = JDIMENSION((width + 7) / 8), down = JDIMENSION((height + 7) / 8);
    jvirt_barray_ptr coefs[1] = {(*cinfo.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                                      JPOOL_IMAGE, TRUE, across, down, 1)};
    jpeg_write_coefficients(&cinfo, coefs);
    unsigned seed = 7;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (JDIMENSION by = 0; by < down; ++by) {
        JBLOCKARRAY row = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), coefs[0], by, 1, TRUE);
        for (JDIMENSION bx = 0; bx < across; ++bx) {
            JCOEF* b = row[0][bx];
            std::memset(b, 0, sizeof(JBLOCK));
            b[0] = JCOEF(int((bx * 3 + by * 5) % 40) - 20);
            // Places in the block's own order: the zigzag walk meets them with runs of every length.
            int z = 0;
            const int kind = int(next() % 4);
            if (kind == 0)
                continue;  // end of block at once
            while (true) {
                z += 1 + int(next() % (kind == 1 ? 40 : 20));
                if (z > 63)
                    break;
                const int v = 1 + int(next() % 300);
                b[z] = JCOEF(next() & 1 ? v : -v);
            }
            if (kind == 3)
                b[63] = JCOEF(next() & 1 ? 3 : -5);  // no end of block
        }
    }
    w.finish();
    return path;
}

int AllShort(int) { return 8; }
int EndAndSixteenZerosLong(int s) { return s == 0x00 || s == 0xF0 ? 16 : 8; }
int EndLong(int s) { return s == 0x00 ? 12 : 8; }
int SixteenZerosLong(int s) { return s == 0xF0 ? 13 : 8; }
int EveryCodeLong(int) { return 12; }

}  // namespace

TEST(JpegBandWalk, CodesOfAnyLengthGiveTheBandsTheirOwnStarts)
{
    TempDir dir;
    const struct {
        const char* what;
        int (*lengthOf)(int);
    } tables[] = {
        {"every code short", AllShort},
        {"end of block and sixteen zeros long", EndAndSixteenZerosLong},
        {"end of block long", EndLong},
        {"sixteen zeros long", SixteenZerosLong},
        {"every code long", EveryCodeLong},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.what);
        const std::string path = Written(dir / "coded.jpg", 328, 520, t.lengthOf);
        io::Image whole;
        io::SourceInfo info;
        std::string error;
        ASSERT_TRUE(io::detail::readJpegInBands(path, whole, info, error, false, 1)) << error;
        for (int bands : {2, 3, 5}) {
            SCOPED_TRACE(bands);
            io::Image banded;
            const int fromStart = io::testing::jpegBandsReadFromTheirStart();
            ASSERT_TRUE(io::detail::readJpegInBands(path, banded, info, error, false, bands)) << error;
            EXPECT_EQ(io::testing::jpegBandsReadFromTheirStart() - fromStart, bands - 1);
            ASSERT_EQ(banded.height, whole.height);
            ASSERT_EQ(banded.width, whole.width);
            for (int y = 0; y < whole.height; ++y)
                ASSERT_EQ(std::memcmp(banded.row(y), whole.row(y), size_t(whole.width) * whole.bytesPerPixel()), 0)
                    << "row " << y;
        }
    }
}
