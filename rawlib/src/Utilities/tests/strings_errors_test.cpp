#include "Utilities/BError.h"
#include "Utilities/BString.h"
#include "Utilities/BUuid.h"
#include "Utilities/FileManipulations.h"
#include "Utilities/Oner.h"
#include "Utilities/XQString.h"
#include "Utilities/md5.h"

#include <gtest/gtest.h>

#include <QSet>
#include <cstring>
#include <thread>
#include <vector>

TEST(BString, CachedFormsFollowChanges)
{
    BString s("abc");
    EXPECT_STREQ(s.latin1(), "abc");
    s += "d\xC3\xA9"; // UTF-8 e-acute
    EXPECT_STREQ(s.local8Bit(), "abcd\xC3\xA9");
    EXPECT_STREQ(s.latin1(), "abcd\xE9");
    const char* before = s.latin1();
    EXPECT_EQ(before, s.latin1()) << "unchanged text hands out the same buffer";
}

TEST(BString, NullAppendKeepsTextAndStillRebuilds)
{
    BString s("x");
    const char* p = s.latin1();
    s += static_cast<const char*>(nullptr);
    EXPECT_EQ(s.toQString(), QString("x"));
    EXPECT_STREQ(s.latin1(), "x");
    (void)p;
    BString n(static_cast<const char*>(nullptr));
    EXPECT_TRUE(n.isEmpty());
}

TEST(BString, ContainsIsCaseSensitiveAndOrderingIsUtf16)
{
    BString hay("HELLO world");
    EXPECT_TRUE(hay.contains(BString("world")));
    EXPECT_FALSE(hay.contains(BString("hello")));
    EXPECT_TRUE(BString("B") < BString("a"));
    EXPECT_FALSE(BString("a") < BString("a"));
    EXPECT_EQ(BString("aBc").upper().toQString(), QString("ABC"));
    EXPECT_EQ(BString("aBc").lower().toQString(), QString("abc"));
    EXPECT_EQ(BString("abcdef").mid(2, 3).toQString(), QString("cde"));
}

TEST(BString, ConcurrentReadersAndWriterStayConsistent)
{
    BString shared("start");
    std::vector<std::thread> readers;
    std::atomic<bool> done{false};
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!done) {
                BString copy = shared;
                EXPECT_TRUE(copy.toQString() == "start" || copy.toQString() == "other");
                EXPECT_TRUE(std::strcmp(copy.latin1(), "start") == 0 || std::strcmp(copy.latin1(), "other") == 0);
            }
        });
    for (int i = 0; i < 2000; ++i)
        shared = BString(i % 2 ? "start" : "other");
    done = true;
    for (auto& t : readers)
        t.join();
}

// A "%N" in the message or the file name is text of the message, never a place for a later value.
TEST(BError, PlaceholderLikeTextInTheMessageAndFileStays)
{
    BError e("cannot read 'r%2s %3.jpg'", IBError::NullImage, "in%1/%4.cpp", 12);
    EXPECT_EQ(e.errorMessage(), QString("BError: type = 1003, \"cannot read 'r%2s %3.jpg'\" in file in%1/%4.cpp:12"));
}

TEST(BError, ErrorMessageSubstitutesAllFour)
{
    BError e("Old tile list", IBError::StaleTileList, QString(), -1);
    EXPECT_EQ(e.errorMessage(), QString("BError: type = 1032, \"Old tile list\" in file :-1"));
    BError f("image is NULL", IBError::NullImage, "Asset/OutputAsset.cpp", 17);
    EXPECT_EQ(f.errorMessage(), QString("BError: type = 1003, \"image is NULL\" in file Asset/OutputAsset.cpp:17"));
    try {
        THROW_BERROR(QString("Unsupported CFA Layout: %1").arg(3), IBError::UnsupportedCfaLayout);
    } catch (IBError& err) {
        EXPECT_EQ(err.type(), 1028);
        EXPECT_TRUE(err.file().endsWith("strings_errors_test.cpp"));
        EXPECT_GT(err.line(), 0);
        err.printMessage();
    }
}

TEST(BError, CodeTableValues)
{
    struct Row { IBError::eType t; int code; };
    const Row rows[] = {{IBError::Unspecified, -1},       {IBError::NullSettingsLayer, 1001},
                        {IBError::UnknownFileType, 1009}, {IBError::NullRegion, 1011},
                        {IBError::CorruptJpegData, 1014}, {IBError::ReadError, 1019},
                        {IBError::TooManyHuffmanTables, 1021}, {IBError::InvalidTile, 1024},
                        {IBError::DngVersion, 1026},      {IBError::StaleTileList, 1032},
                        {IBError::InvalidDrop, 1034},     {IBError::TiffWriteFailed, 1037},
                        {IBError::ProfilerError, 1041},   {IBError::MakerNoteError, 1043},
                        {IBError::LibraryNotLoaded, 1045}, {IBError::MissingImage, 1047}};
    for (const Row& r : rows)
        EXPECT_EQ(static_cast<int>(r.t), r.code);
}

TEST(FileManipulations, ComposeMessage)
{
    EXPECT_EQ(FileManipulations::composeMessageFromFilePath("%1 in %2", "/a/b/c.tif"), QString("c.tif in /a/b"));
    EXPECT_EQ(FileManipulations::composeMessageFromFilePath("%1 in %2", "c.tif"), QString("c.tif in ."));
}

static QString md5Hex(const char* text, int chunk)
{
    md5_state_s st;
    md5_init(&st);
    int n = int(std::strlen(text));
    for (int i = 0; i < n; i += chunk)
        md5_append(&st, reinterpret_cast<const md5_byte_t*>(text + i), std::min(chunk, n - i));
    md5_byte_t d[16];
    md5_finish(&st, d);
    return QString(QByteArray(reinterpret_cast<char*>(d), 16).toHex());
}

TEST(Md5, Rfc1321Vectors)
{
    struct Row { const char* in; const char* hex; };
    const Row rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"}};
    for (const Row& r : rows)
        for (int chunk : {1, 7, 64, 1000})
            EXPECT_EQ(md5Hex(r.in, chunk), QString(r.hex)) << r.in << " chunk " << chunk;
}

TEST(Md5, NonPositiveLengthChangesNothing)
{
    md5_state_s a, b;
    md5_init(&a);
    md5_init(&b);
    const md5_byte_t x[4] = {1, 2, 3, 4};
    md5_append(&a, x, 0);
    md5_append(&a, x, -5);
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
}

TEST(BUuid, CreatesDistinctIds)
{
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i)
        seen.insert(BUuid::createUuid().toString());
    EXPECT_EQ(seen.size(), 100);
    EXPECT_TRUE(BUuid::createUuid().toString().startsWith('{'));
}

TEST(XQString, AssignMeasuresMarkedLength)
{
    XQString s;
    s.assign("h\xC3\xA9llo", size_t(0xFFFFFFFFu));
    EXPECT_EQ(s.value(), QString::fromUtf8("h\xC3\xA9llo"));
    EXPECT_STREQ(s.c_str(), "h\xC3\xA9llo");
    s.assign("abcdef", 3);
    EXPECT_STREQ(s.c_str(), "abc");
    s.assign(nullptr, size_t(0xFFFFFFFFu));
    EXPECT_TRUE(s.value().isEmpty());
}

TEST(Oner, LastDeclaredIsTheOne)
{
    Oner a("DBViewTest"), b("DBViewTest");
    EXPECT_FALSE(a.theOne());
    EXPECT_FALSE(a.anyOne());
    a.beOne();
    b.beOne();
    EXPECT_FALSE(a.theOne());
    EXPECT_TRUE(b.theOne());
    EXPECT_TRUE(a.anyOne());
}
