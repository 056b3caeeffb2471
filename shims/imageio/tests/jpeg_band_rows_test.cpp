// A JPEG decoded in bands makes each row once: a band's decoder passes over the rows before its
// own without making them, and the rows it makes are its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "Codecs.h"
#include "ImageIO.h"
#include "JpegFileWriter.h"
#include "TempDir.h"

namespace io = lmv::imageio;

// Where libjpeg made each row: the library's calls come here first, then go to libjpeg.
namespace {
std::mutex g_lock;
std::vector<const void*> g_madeAt;
}
extern "C" JDIMENSION jpeg_read_scanlines(j_decompress_ptr cinfo, JSAMPARRAY rows, JDIMENSION most)
{
    using Read = JDIMENSION (*)(j_decompress_ptr, JSAMPARRAY, JDIMENSION);
    static const Read jpeg = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "jpeg_read_scanlines"));
    const JDIMENSION made = jpeg(cinfo, rows, most);
    std::lock_guard<std::mutex> hold(g_lock);
    for (JDIMENSION i = 0; i < made; ++i)
        g_madeAt.push_back(rows[i]);
    return made;
}

namespace {

// A grainy picture coded by libjpeg with a restart marker after each `restartRows` rows of blocks
// (none: 0), in 4:2:0.
std::string Encoded(const std::string& path, int width, int height, int restartRows)
{
    JpegFileWriter w(path, width, height, 3);
    jpeg_set_quality(&w.cinfo, 90, TRUE);
    w.cinfo.restart_in_rows = restartRows;
    uint32_t state = 99;
    w.writeRows([&](int y, uint8_t* row) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                state = state * 1664525u + 1013904223u;
                row[size_t(x) * 3 + size_t(c)] = uint8_t(((x / 16 + y / 24) % 4) * 60 + (state >> 27) + c * 9);
            }
    });
    return path;
}

// Every way the bands are read: each band's decoder passing over the data before its rows
// (restart markers), or the first band's alone while the others start near their own rows.
TEST(JpegBandRows, EachRowIsMadeOnceWhateverTheNumberOfBands)
{
    TempDir dir;
    const struct {
        const char* what;
        int restartRows;
    } files[] = {{"restart markers: every band passes over", 1}, {"one scan: the bands start on their own", 0}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        const std::string path = Encoded(dir / "picture.jpg", 640, 480, file.restartRows);
        io::Image whole;
        io::SourceInfo info;
        std::string error;
        ASSERT_TRUE(io::detail::readJpegInBands(path, whole, info, error, false, 1)) << error;
        for (bool rgba : {false, true})
            for (int bands : {1, 2, 3, 5}) {
                SCOPED_TRACE(testing::Message() << bands << " bands" << (rgba ? ", RGBA" : ""));
                io::Image banded;
                {
                    std::lock_guard<std::mutex> hold(g_lock);
                    g_madeAt.clear();
                }
                ASSERT_TRUE(io::detail::readJpegInBands(path, banded, info, error, rgba, bands)) << error;
                ASSERT_EQ(banded.height, whole.height);
                // Rows a band makes only to pass over (or to give its first rows their
                // neighbours) go elsewhere: into the picture each row goes once.
                std::map<const void*, int> times;
                for (const void* at : g_madeAt)
                    ++times[at];
                for (int y = 0; y < banded.height; ++y)
                    ASSERT_EQ(times[banded.row(y)], 1) << "row " << y;
                for (int y = 0; y < whole.height; ++y)
                    for (int x = 0; x < whole.width; ++x)
                        ASSERT_EQ(std::memcmp(banded.row(y) + size_t(x) * size_t(banded.channels),
                                              whole.row(y) + size_t(x) * 3, 3),
                                  0)
                            << "pixel " << x << ", " << y;
            }
    }
}

}  // namespace
