// Which of libtiff's messages, and libjpeg's passed on by its JPEG codecs, make a TIFF read fail:
// the one rule every reader over libtiff shares.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "JpegDamage.h"
#include "TiffDamage.h"

namespace td = lmv::tiffdamage;

namespace {

std::string Padding(int count, const char* marker)
{
    return "Corrupt JPEG data: " + std::to_string(count) + " extraneous bytes before marker " + marker;
}

int Say(int (*handler)(TIFF*, void*, const char*, const char*, va_list), td::Messages& m, const char* module,
        const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int r = handler(nullptr, &m, module, fmt, ap);
    va_end(ap);
    return r;
}

}  // namespace

// Every warning is damage, those on headers included (a scan header cut short decodes the wrong
// coefficients, a profile's chunks that do not add up read as none); bytes before the end marker are
// padding only when the strip's own bytes there are zeros (tiff_jpeg_padding_test.cpp), which
// without a file to look at they are not.
TEST(TiffWarningRule, LibjpegWarningsInsideStripsAreJudgedAsForAJpeg)
{
    const int most = lmv::jpegdamage::kPaddingBeforeEnd;
    const struct {
        std::string text;
        bool damage;
    } cases[] = {
        {Padding(1, "0xd9"), true},
        {Padding(most, "0xd9"), true},
        {Padding(most + 1, "0xd9"), true},
        {Padding(1, "0xd8"), true},
        {Padding(1, "0xda"), true},
        {Padding(most, "0xc4"), true},
        {"Unknown Adobe color transform code 7", true},
        {"Warning: unknown JFIF revision number 3.01", true},
        {"Invalid SOS parameters for sequential JPEG", true},
        {"Corrupt JPEG data: bad ICC marker", true},
        {"Corrupt JPEG data: premature end of data segment", true},
        {"Corrupt JPEG data: bad Huffman code", true},
        {"Premature end of JPEG file", true},
        {"Invalid JPEG file structure: two SOI markers", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(td::jpegWarningIsDamage(nullptr, c.text.c_str()), c.damage);
        // Both names libtiff's JPEG codecs report under go to the same judgement.
        EXPECT_EQ(td::warningIsDamage(nullptr, "JPEGLib", c.text.c_str()), c.damage);
        EXPECT_EQ(td::warningIsDamage(nullptr, "LibJpeg", c.text.c_str()), c.damage);
    }
}

// Outside libjpeg every warning is damage, from the directory to the codecs, as tiffinfo and tiffcp
// have it, but libtiff's note on a writer's private tag (32768 and up) it does not know.
TEST(TiffWarningRule, EveryWarningButAPrivateTagsNoteIsDamage)
{
    const struct {
        const char* module;
        const char* text;
        bool damage;
    } cases[] = {
        {"Fax3Decode1D", "Line length mismatch at line 4 of strip 0 (got 1700, expected 1728)", true},
        {"Fax3Decode2D", "Premature EOL at line 9 of strip 0 (got 12, expected 1728)", true},
        {"Fax3Decode2D", "Bad code word at line 2 of strip 0 (x 0)", true},
        {"LZWDecode", "Corrupted LZW table at scanline 3", true},
        {"TIFFFillStrip", "Read error; got 10 bytes, expected 400", true},
        {"ZIPDecode", "Not enough data at scanline 7 (short 20 bytes)", true},
        {"PackBitsDecode", "Discarding 3 bytes to avoid buffer overrun", true},
        {"TIFFFetchNormalTag", "IO error during reading of \"ICC Profile\"; tag ignored", true},
        {"TIFFFetchNormalTag", "IO error during reading of \"XMLPacket\"; tag ignored", true},
        {"TIFFReadCustomDirectory", "IO error during reading of \"Tag 50000\"; tag ignored", true},
        {"TIFFFetchNormalTag", "Sanity check on size of \"ImageDescription\" value failed; tag ignored", true},
        {"TIFFReadDirectory", "Incompatible type for \"ICC Profile\"; tag ignored", true},
        {"TIFFFetchNormalTag", "Incorrect count for \"ICC Profile\"; tag ignored", true},
        {"TIFFFetchNormalTag", "Incorrect count for \"XResolution\"; tag ignored", true},
        {"TIFFFetchNormalTag",
         "ASCII value for tag \"DocumentName\" contains null byte in value; value incorrectly truncated during "
         "reading due to implementation limitations",
         true},
        {"TIFFReadDirectory", "Wrong \"StripByteCounts\" field, ignoring and calculating from imagelength", true},
        {"TIFFReadDirectory", "Unknown field with tag 50000 (0xc350) encountered", false},
        {"TIFFReadDirectory", "Unknown field with tag 32768 (0x8000) encountered", false},
        // Below the private range no writer may use a number of its own: a damaged entry.
        {"TIFFReadDirectory", "Unknown field with tag 32767 (0x7fff) encountered", true},
        {"TIFFReadDirectory", "Photometric tag value assumed incorrect, assuming data is YCbCr instead of RGB", true},
        {"TIFFReadDirectory", "TIFF directory is missing required \"StripOffsets\" field", true},
        {"JPEGPreDecode", "Improper JPEG strip/tile size, expected 16x16, got 32x16", true},
        {"LZWDecode", "LZWDecode: Strip 0 not terminated with EOI code", true},
        {nullptr, "Corrupt data", true},
        // Only libjpeg's own names get its rule: elsewhere its padding text is damage.
        {"OJPEG", "Corrupt JPEG data: 1 extraneous bytes before marker 0xd9", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(td::warningIsDamage(nullptr, c.module, c.text), c.damage);
    }
}

// The first damage is the read's reason, named with its module (a tag cut off said as what
// happened to the file); a warning counts in every phase of the read as an error does; both are
// kept from the process-wide handlers.
TEST(TiffWarningRule, TheFirstDamageIsKeptWithItsModule)
{
    td::Messages cut;
    EXPECT_EQ(Say(td::onWarning, cut, "TIFFFetchNormalTag", "IO error during reading of \"%s\"; tag ignored",
                  "ICC Profile"),
              1);
    EXPECT_EQ(cut.error, "its \"ICC Profile\" data lie past the end of the file (cut off or damaged)");

    td::Messages m;
    Say(td::onWarning, m, "TIFFReadDirectory", "Unknown field with tag %u", 50000u);
    EXPECT_EQ(m.error, "");
    Say(td::onWarning, m, "ZIPDecode", "Not enough data at scanline %d", 3);
    EXPECT_EQ(m.error, "ZIPDecode: Not enough data at scanline 3");
    EXPECT_EQ(Say(td::onError, m, "TIFFReadEncodedStrip", "Read error at %s", "strip 1"), 1);
    EXPECT_EQ(m.error, "ZIPDecode: Not enough data at scanline 3") << "the first damage stays the reason";

    td::Messages e;  // an error counts before the pixels too
    Say(td::onError, e, "TIFFFetchNormalTag", "Incorrect count for \"%s\"", "XResolution");
    EXPECT_EQ(e.error, "TIFFFetchNormalTag: Incorrect count for \"XResolution\"");
    Say(td::onWarning, e, "ZIPDecode", "Not enough data");
    EXPECT_EQ(e.error, "TIFFFetchNormalTag: Incorrect count for \"XResolution\"");

    td::Messages bare;
    Say(td::onWarning, bare, "", "Premature EOL at line %d", 2);
    EXPECT_EQ(bare.error, "Premature EOL at line 2") << "no module: no prefix";
}

TEST(TiffWarningRule, ATilesUnsetStripNumberIsNamedAsTheTile)
{
    EXPECT_EQ(td::withModule("ZIPDecode", "Decoding error at scanline 0, Strip 4294967295"),
              "ZIPDecode: Decoding error at scanline 0, a tile's data");
    EXPECT_EQ(td::withModule("ZIPDecode", "Decoding error, Strip 42949672"), "ZIPDecode: Decoding error, Strip 42949672");
    EXPECT_EQ(td::withModule(nullptr, "Strip 4294967295 cut"), "a tile's data cut");
}
