// Every prefix of a GIF with extensions before its frame (a graphic control block, a comment of
// two sub-blocks): refused with the reason, nothing handed out, or read whole as the full file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ImageIO.h"
#include "MalformedFiles.h"
#include "TempDir.h"

namespace io = lmv::imageio;
using malformed::Bytes;
using malformed::hugeGif;

namespace {

TEST(GifPrefixes, APrefixIsRefusedWithItsReasonOrReadWhole)
{
    Bytes whole = hugeGif(4, 4);
    // After the header (6), the screen (7) and the two colours (6).
    const Bytes extensions = {0x21, 0xF9, 4, 0, 0, 0, 0, 0,                // graphic control, no transparency
                              0x21, 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0};  // comment
    whole.insert(whole.begin() + 19, extensions.begin(), extensions.end());
    TempDir dir;
    const std::string path = dir / "p.gif";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), std::streamsize(whole.size()));
    io::Image full;
    std::string error;
    ASSERT_TRUE(io::readImage(path, full, error)) << error;
    ASSERT_EQ(full.width, 4);
    ASSERT_EQ(full.height, 4);
    int refused = 0;
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(testing::Message() << n << " of " << whole.size() << " bytes");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(whole.data()), std::streamsize(n));
        io::Image img;
        error.clear();
        if (!io::readImage(path, img, error)) {
            ++refused;
            EXPECT_NE(error.find("'" + path + "'"), std::string::npos) << error;
            EXPECT_TRUE(img.pixels.empty());
            continue;
        }
        EXPECT_EQ(img.width, full.width);
        EXPECT_EQ(img.height, full.height);
        EXPECT_EQ(img.pixels, full.pixels);
    }
    // Every cut up to the frame's data is refused.
    EXPECT_GE(refused, 19 + int(extensions.size()) + 10);
}

}  // namespace
