// exiftool's lines of -validate, as the judge of damage sorts them: a strip or tile count larger
// than its rows need is damage (the raw readers refuse it), as are bad directories and loops; its
// other minor notes, and its notes on values, are not.
#include <gtest/gtest.h>

#include "../fuzz/StrictTools.h"

namespace {

TEST(StrictToolsExiftoolLines, OversizedByteCountsAreDamageOtherMinorNotesAreNot)
{
    const struct {
        const char* line;
        bool structural;
    } cases[] = {
        {"Warning                         : [minor] Oversized IFD0 StripByteCounts", true},
        {"Warning                         : [minor] Oversized SubIFD TileByteCounts", true},
        {"Warning                         : Bad IFD1 directory", true},
        {"Warning                         : IFD0 pointer references previous IFD0 directory (loop)", true},
        {"Warning                         : [minor] Non-standard ExifIFD tag 0x0100 ImageWidth", false},
        {"Warning                         : [minor] Oversized ThumbnailLength", false},
        {"Warning                         : Missing required IFD0 tag 0x011a XResolution", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stricttools::exiftoolStructural(c.line), c.structural) << c.line;
}

} // namespace
