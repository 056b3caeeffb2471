// IPTC-IIM data sets read into a metadata list, and the IPTC resource block written from one; the
// written block is read back by exiv2 as an independent check.
#include "MetadataTestSupport.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Builds one data set: marker 0x1C, record, number, a two-byte length with the high byte first,
// then the value. dataset(2, 5, "title") is 1C 02 05 00 05 and five letters, ten bytes in all. A
// value must not exceed 32767 bytes, because the top bit of the length marks the extended form.
QByteArray dataset(int record, int number, const QByteArray& value)
{
    QByteArray out;
    out.append(char(0x1C));
    out.append(char(record));
    out.append(char(number));
    out.append(char((value.size() >> 8) & 0xFF));
    out.append(char(value.size() & 0xFF));
    out.append(value);
    return out;
}

const QByteArray kUtf8Escape("\x1b\x25\x47", 3);
// Data set 1:90 holding the UTF-8 escape (8 bytes), then 2:00 holding the version 4 (7 bytes). The
// length is given because the bytes contain zeros, at which a plain C string would end.
const QByteArray kHeaderAndVersion("\x1c\x01\x5a\x00\x03\x1b\x25\x47\x1c\x02\x00\x00\x02\x00\x04", 15);

// Reads a block from a buffer of exactly its size, so that any read past it is caught by the
// address sanitizer.
void parse(ExifList& list, const QByteArray& block)
{
    std::unique_ptr<char[]> exact(new char[size_t(block.size()) + (block.isEmpty() ? 1 : 0)]);
    std::memcpy(exact.get(), block.constData(), size_t(block.size()));
    // The result is expected to be false for whole, damaged and empty blocks alike, so the tests
    // judge a parse by what ends up in the list.
    EXPECT_FALSE(list.parseIPTC(exact.get(), block.size()));
}

// The "<absent>" marker keeps a field that was never set apart from one that holds an empty
// string.
QString text(const ExifList& list, const char* name)
{
    return list.contains(name, 0) ? QString(list.getString(name)) : QString("<absent>");
}

// The record-2 data sets of a written block, after its fixed header, 1:90 and 2:00.
std::vector<std::pair<int, QByteArray>> record2(const QByteArray& block)
{
    std::vector<std::pair<int, QByteArray>> sets;
    // The fixed header takes 26 bytes: 14 for the Photoshop signature, 4 for 8BIM, 2 for the
    // resource number, 2 for the empty name and 4 for the size. The other 15 are
    // kHeaderAndVersion.
    int position = 26 + 15;
    // A pad byte is zero, not 0x1C, so it ends the walk. An empty block fails the size check at
    // once and gives an empty list.
    while (position + 5 <= block.size() && block[position] == char(0x1C)) {
        // The casts matter where char is signed: 2000 is 0x07D0, and 0xD0 would otherwise widen to
        // a negative number and spoil the length.
        const int length = (uchar(block[position + 3]) << 8) | uchar(block[position + 4]);
        sets.emplace_back(uchar(block[position + 2]), block.mid(position + 5, length));
        position += 5 + length;
    }
    return sets;
}

class IptcBlock : public ::testing::Test {
protected:
    // The tables are built once for the suite, before the first list exists; each test still gets
    // a fresh list, since gtest constructs a new fixture object per test.
    static void SetUpTestSuite() { buildMetadataTables(); }
    ExifList list;
};

} // namespace

TEST_F(IptcBlock, NothingToWriteGivesAnEmptyBlock)
{
    EXPECT_TRUE(list.encodeIPTC().isEmpty());
    // Neither a field without an IPTC counterpart nor an empty title may cause even the fixed
    // header to be written.
    list.setString("TIFFTAG_MAKE", 0, "Maker");
    list.setString("title", 0, "");
    EXPECT_TRUE(list.encodeIPTC().isEmpty());
}

TEST_F(IptcBlock, BlockLayout)
{
    // Comma, semicolon and bar all separate keywords. The four entries b, a, a, c come out sorted
    // and without the duplicate, as a, b, c.
    list.setString("subject", 0, "b,a;a|c");
    const QByteArray block = list.encodeIPTC();
    ASSERT_GE(block.size(), 41);
    EXPECT_EQ(block.left(22), QByteArray("Photoshop 3.0\0" "8BIM\x04\x04\0\0", 22));
    EXPECT_EQ(block.mid(22, 4), QByteArray("\0\0\0\x22", 4)); // 34: the block less its 26 header bytes
    EXPECT_EQ(block.mid(26, 15), kHeaderAndVersion);
    EXPECT_EQ(block.size() % 2, 0);
    const auto sets = record2(block);
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0], std::make_pair(25, QByteArray("a")));
    EXPECT_EQ(sets[1], std::make_pair(25, QByteArray("b")));
    EXPECT_EQ(sets[2], std::make_pair(25, QByteArray("c")));
    // 41 + 3 * 6 = 59 bytes: one pad byte, counted in the size.
    EXPECT_EQ(block.size(), 60);
    EXPECT_EQ(block.at(59), '\0');
}

TEST_F(IptcBlock, WrittenValues)
{
    // Limits count UTF-16 units, not bytes: three umlauts fill CountryCode's three units yet take
    // six bytes. A character outside the basic plane takes two units, so after 63 letters it would
    // straddle the title's limit of 64 and is dropped, while after 62 it just fits. Keywords are
    // not trimmed, and " b" sorts before "a" because of its space.
    const struct {
        const char* name;
        QString value;
        std::vector<std::pair<int, QByteArray>> expected;
    } cases[] = {
        {"subject", "a, b", {{25, " b"}, {25, "a"}}},
        {"SupplementalCategory", "x;y,x", {{20, "x"}, {20, "y"}}},
        {"title", QString(70, 'T'), {{5, QByteArray(64, 'T')}}},
        {"CountryCode", QString::fromUtf8("ÄÖÜ"), {{100, QString::fromUtf8("ÄÖÜ").toUtf8()}}},
        {"CountryCode", "DEUX", {{100, "DEU"}}},
        // A character outside the basic plane at the cut goes whole or not at all.
        {"CountryCode", QString::fromUtf8("DE\xF0\x9F\x98\x80"), {{100, "DE"}}},
        {"title", QString(63, 'T') + QString::fromUtf8("\xF0\x9F\x98\x80"), {{5, QByteArray(63, 'T')}}},
        {"title", QString(62, 'T') + QString::fromUtf8("\xF0\x9F\x98\x80!"),
         {{5, QByteArray(62, 'T') + QByteArray("\xF0\x9F\x98\x80")}}},
        {"Date", "2019-07-04 extra", {{55, "2019-07-04"}}},
        {"description", QString(2500, 'd'), {{120, QByteArray(2000, 'd')}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExifList one;
        one.setString(c.name, 0, c.value);
        EXPECT_EQ(record2(one.encodeIPTC()), c.expected);
    }
}

TEST_F(IptcBlock, WriteOrderFollowsTheRecord)
{
    list.setString("Source", 0, "S");
    list.setString("Date", 0, "20190704");
    list.setString("subject", 0, "k");
    list.setString("creator", 0, "C");
    // Priority is set but expected to be missing from the written block, although the reader does
    // fill it from 2:10.
    list.setInt("Priority", 0, 5);
    const auto sets = record2(list.encodeIPTC());
    std::vector<int> numbers;
    for (const auto& set : sets)
        numbers.push_back(set.first);
    // Ascending data set numbers, whatever order the fields were set in: subject 25, Date 55,
    // creator 80, Source 115.
    EXPECT_EQ(numbers, (std::vector<int>{25, 55, 80, 115}));
}

TEST_F(IptcBlock, ReadValues)
{
    const QByteArray caption = QString::fromUtf8("Café").toUtf8();
    parse(list, dataset(2, 120, caption));
    // Without a 1:90 data set the bytes count as Latin-1, so the two UTF-8 bytes of the accented
    // letter become two characters.
    EXPECT_EQ(text(list, "description"), QString::fromLatin1(caption));

    ExifList utf8;
    parse(utf8, dataset(1, 90, kUtf8Escape) + dataset(2, 120, caption));
    EXPECT_EQ(text(utf8, "description"), QString::fromUtf8("Café"));

    DebugLines lines;
    ExifList other;
    // An escape other than the UTF-8 one is logged once, and the text falls back to Latin-1.
    parse(other, dataset(1, 90, QByteArray("\x1b\x2d\x41", 3)) + dataset(2, 120, caption));
    EXPECT_EQ(lines.count("Codec escape code not recognized"), 1);
    EXPECT_EQ(text(other, "description"), QString::fromLatin1(caption));

    ExifList lists;
    lists.setString("subject", 0, "k");
    // Keywords are added to those already in the list, while a repeated title replaces the earlier
    // one. Unknown number 2:99 is skipped, and so is 3:5, which shares the title's number but
    // belongs to another record.
    parse(lists, dataset(2, 25, "x") + dataset(2, 25, "y") + dataset(2, 5, "first") + dataset(2, 5, "second") +
                     dataset(2, 20, "cat") + dataset(2, 10, "3") + dataset(2, 99, "skipped") + dataset(3, 5, "other"));
    EXPECT_EQ(text(lists, "subject"), "k,x,y");
    EXPECT_EQ(text(lists, "title"), "second");
    EXPECT_EQ(text(lists, "SupplementalCategory"), "cat");
    EXPECT_EQ(lists.getInt("Priority"), 3);

    ExifList untouched;
    untouched.setString("title", 0, "kept");
    // Values end at their first zero byte. One that is empty, or begins with a zero, leaves the
    // existing field alone.
    parse(untouched, dataset(2, 5, "") + dataset(2, 5, QByteArray("\0late", 5)) + dataset(2, 40, QByteArray("cut\0off", 7)));
    EXPECT_EQ(text(untouched, "title"), "kept");
    EXPECT_EQ(text(untouched, "Instructions"), "cut");
}

// The urgency (2:10) is one digit in the block; whatever a file gives there is held to 0 to 9.
TEST_F(IptcBlock, UrgencyIsHeldToOneDigit)
{
    // The text is read as a number before it is clamped: "1e30" gives 9 rather than 1, so the
    // exponent counts, and values too large for an int also end at 9. Text that is no number gives
    // 0.
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"-1", 0}, {"0", 0}, {"5", 5}, {" 7 ", 7}, {"1e30", 9}, {"2147483647", 9}, {"99999999999", 9},
        {"nan", 0}, {"high", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ExifList read;
        parse(read, dataset(2, 10, c.value));
        EXPECT_EQ(read.getInt("Priority"), c.expected);
    }
}

TEST_F(IptcBlock, WalkStopsAtTheBlockEnd)
{
    const QByteArray good = dataset(2, 5, "title");
    const QByteArray next = dataset(2, 80, "creator");
    // Each block starts with a sound title, which must survive the damage after it. The extended
    // case has length 0x8004, whose top bit ends the walk. After a wrong marker the walk does not
    // search for the next one, so the intact creator stays unread.
    const struct {
        const char* label;
        QByteArray block;
    } cases[] = {
        {"value past the end", good + next.left(next.size() - 1)},
        {"header past the end", good + next.left(3)},
        {"extended length", good + QByteArray("\x1c\x02\x50\x80\x04", 5) + QByteArray(4, 'x')},
        {"no marker", good + QByteArray("\x1d") + next},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ExifList one;
        parse(one, c.block);
        EXPECT_EQ(text(one, "title"), "title");
        EXPECT_EQ(text(one, "creator"), "<absent>");
    }
    ExifList none;
    parse(none, QByteArray("x") + good);
    parse(none, QByteArray());
    EXPECT_EQ(none.count(), 0);

    // Random and cut-down blocks: nothing may be read outside them.
    std::mt19937 random(25);
    const QByteArray sample = dataset(1, 90, kUtf8Escape) + good + next + dataset(2, 25, "kw");
    for (int round = 0; round < 400; ++round) {
        // Adding one to the size lets the cut range from an empty block to the whole sample. The
        // fixed seed repeats the same blocks on every run.
        QByteArray block = sample.left(int(random() % uint(sample.size() + 1)));
        // Up to three bytes are overwritten. An empty block is left out, as the remainder by its
        // size would divide by zero.
        for (int flips = int(random() % 4); flips > 0 && !block.isEmpty(); --flips)
            block[int(random() % uint(block.size()))] = char(random());
        ExifList fuzzed;
        parse(fuzzed, block);
    }
}

TEST_F(IptcBlock, RoundTripAndIndependentReader)
{
    list.setString("subject", 0, QString::fromUtf8("Straße,beach;sun"));
    list.setString("title", 0, QString::fromUtf8("Über"));
    list.setString("City", 0, "Porto");
    list.setString("description", 0, "A caption");
    const QByteArray block = list.encodeIPTC();

    ExifList back;
    // The parser expects the data sets themselves, so the 26 header bytes are cut off. The
    // separators are not stored, which is why the semicolon comes back as a comma.
    parse(back, block.mid(26));
    EXPECT_EQ(text(back, "subject"), QString::fromUtf8("Straße,beach,sun"));
    EXPECT_EQ(text(back, "title"), QString::fromUtf8("Über"));
    EXPECT_EQ(text(back, "City"), "Porto");

    const Exiv2::byte* record = nullptr;
    uint32_t headerSize = 0;
    uint32_t dataSize = 0;
    // The search starts at 8BIM, past the 14 signature bytes. The position returned is that of the
    // resource's own header, so headerSize is added before decoding.
    ASSERT_EQ(Exiv2::Photoshop::locateIptcIrb(reinterpret_cast<const Exiv2::byte*>(block.constData()) + 14,
                                              long(block.size() - 14), &record, &headerSize, &dataSize),
              0);
    Exiv2::IptcData iptc;
    ASSERT_EQ(Exiv2::IptcParser::decode(iptc, record + headerSize, dataSize), 0);
    // Keywords repeat under one key, and a multimap keeps equal keys in insertion order, so the
    // comparison below also checks their order in the block.
    std::multimap<std::string, std::string> values;
    for (const auto& datum : iptc)
        values.emplace(datum.key(), datum.toString());
    EXPECT_EQ(values.count("Iptc.Application2.Keywords"), 3u);
    auto keywords = values.equal_range("Iptc.Application2.Keywords");
    std::vector<std::string> words;
    for (auto it = keywords.first; it != keywords.second; ++it)
        words.push_back(it->second);
    EXPECT_EQ(words, (std::vector<std::string>{"Straße", "beach", "sun"}));
    EXPECT_EQ(values.find("Iptc.Application2.ObjectName")->second, "Über");
    EXPECT_EQ(values.find("Iptc.Application2.City")->second, "Porto");
    EXPECT_EQ(values.find("Iptc.Application2.Caption")->second, "A caption");
    EXPECT_EQ(values.find("Iptc.Envelope.CharacterSet")->second, "\x1b%G");
    EXPECT_EQ(values.find("Iptc.Application2.RecordVersion")->second, "4");
}

// The block ends where an inaccessible page starts: a read of even one byte past it faults.
TEST_F(IptcBlock, NothingPastTheBlockIsReadEvenWithoutASanitizer)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    char* pages = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
    const QByteArray good = dataset(2, 5, "title");
    // A header is five bytes, so one to four bytes cover each incomplete length that still begins
    // with a marker.
    for (int kept = 1; kept < 5; ++kept) {
        SCOPED_TRACE(kept);
        // A data set marker with less than a header behind it.
        const QByteArray block = good + dataset(2, 80, "creator").left(kept);
        // Places the block's last byte directly before the protected page. parseIPTC is called
        // directly because the parse helper would copy the block to the heap and lose this
        // placement.
        char* at = pages + page - size_t(block.size());
        std::memcpy(at, block.constData(), size_t(block.size()));
        ExifList one;
        EXPECT_FALSE(one.parseIPTC(at, block.size()));
        EXPECT_EQ(text(one, "title"), "title");
        EXPECT_EQ(text(one, "creator"), "<absent>");
    }
    munmap(pages, 2 * page);
}

// 32767 bytes is the longest value of the standard form, and it is read whole.
TEST_F(IptcBlock, ValueOfTheLargestStandardLengthIsRead)
{
    // 32767 is 0x7FFF; one more would set the top bit of the length. The title behind it shows
    // that the walk goes on at the right byte after so long a value.
    const QByteArray longest(32767, 'a');
    parse(list, dataset(2, 120, longest) + dataset(2, 5, "after"));
    EXPECT_EQ(text(list, "description"), QString::fromLatin1(longest));
    EXPECT_EQ(text(list, "title"), "after");
}
