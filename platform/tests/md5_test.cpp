/*
 * Compares the MD5 class with published digests and with Qt's implementation, then pins down its
 * life cycle. Input goes in through the one-call md5 or through update calls closed by finalize,
 * and the digest can be read only after that. init makes a finished object usable again.
 */
#include "MD5.h"
#include "TestFolders.h"

#include <QCryptographicHash>

#include <sstream>

TEST(MD5, TestSuiteOfTheStandard)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(md5(text), digest) << '"' << text << '"';
}

// Padding adds one marker byte and an eight-byte length, so 55 bytes still fit one 64-byte block
// while 56 spill into a second; 119 and 120 repeat this one block later.
TEST(MD5, PaddingBoundariesAndPiecewiseInput)
{
    // Lengths around the 56-byte padding limit and the 64-byte block, fed whole and in
    // uneven pieces, against an independent digest.
    for (size_t length : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += static_cast<char>((i * 131 + 7) & 0xff);
        const std::string expected =
            QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
        EXPECT_EQ(md5(text), expected) << length;

        MD5 pieces;
        size_t at = 0, step = 1;
        while (at < text.size()) {
            const size_t n = std::min(step, text.size() - at);
            pieces.update(text.data() + at, static_cast<MD5::size_type>(n));
            at += n;
            // Pieces grow as 1, 4, 13, 40, 121. The 121-byte piece starts at offset 58, so it
            // fills a buffered block with 6 bytes, passes one whole block and leaves 51 buffered.
            step = step * 3 + 1;
        }
        EXPECT_EQ(pieces.finalize().hexdigest(), expected) << length;
    }
}

TEST(MD5, DigestIsOnlyAvailableOnceFinalised)
{
    MD5 open;
    open.update("abc", 3);
    EXPECT_EQ(open.hexdigest(), "");
    EXPECT_EQ(open.string(), "");
    open.finalize();
    const std::string first = open.hexdigest();
    open.finalize();
    EXPECT_EQ(open.hexdigest(), first) << "a second finalize changes nothing";
    EXPECT_EQ(first, "900150983cd24fb0d6963f7d28e17f72");

    std::ostringstream out;
    out << open;
    EXPECT_EQ(out.str(), first);

    open.init();
    open.finalize();
    EXPECT_EQ(open.hexdigest(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5, RawDigestEndsAtItsFirstZeroByte)
{
    // Find an input whose digest holds a zero byte before its end.
    for (int i = 0; i < 100000; ++i) {
        const MD5 d("x" + std::to_string(i));
        const QByteArray raw = QByteArray::fromHex(QByteArray::fromStdString(d.hexdigest()));
        const int zero = raw.indexOf('\0');
        // A zero at index 12 or earlier leaves at least three digest bytes behind it, so the
        // shortened string differs clearly from the full 16 bytes.
        if (zero < 0 || zero > 12)
            continue;
        EXPECT_EQ(d.string(), raw.left(zero).toStdString());
        return;
    }
    FAIL() << "no digest with an early zero byte found";
}
