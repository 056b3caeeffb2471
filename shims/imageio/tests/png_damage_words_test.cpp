// The PNG reader's damage words, every one of them: the list is read from the reader's own source,
// so a word added there joins this test by itself (and fails it until it has a file here). Each
// word has a file that makes libpng say it, checked on a read of libpng's own beside the reader's;
// the reader refuses each with libpng's words. Words libpng's reader never says are named with the
// reason; a warning the reader refuses only for its word is one whose removal shows the file.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "DamagedPhotos.h"
#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;
using damaged::Bytes;

namespace {

// The entries of the reader's list, in its order.
std::vector<std::string> damageWordsOfTheReader()
{
    std::ifstream f(std::string(LMV_TESTDATA_DIR) + "/../shims/imageio/PngCodec.cpp");
    const std::string source((std::istreambuf_iterator<char>(f)), {});
    const size_t at = source.find("kDamage[] = {");
    if (at == std::string::npos)
        return {};
    const std::string list = source.substr(at, source.find("};", at) - at);
    std::vector<std::string> words;
    const std::regex quoted("\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted); it != std::sregex_iterator(); ++it)
        words.push_back((*it)[1]);
    return words;
}

void be32(Bytes& v, uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}

Bytes chunk(const char* type, const Bytes& data, bool wrongCrc = false)
{
    Bytes c;
    be32(c, uint32_t(data.size()));
    c.insert(c.end(), type, type + 4);
    c.insert(c.end(), data.begin(), data.end());
    const uint32_t crc = uint32_t(crc32(0, c.data() + 4, uInt(c.size() - 4)));
    be32(c, wrongCrc ? crc ^ 1 : crc);
    return c;
}

Bytes deflated(const Bytes& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9);
    out.resize(size);
    return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The rows of a 32 x `rows` RGB picture, each with its filter byte.
Bytes rowsOf(int rows)
{
    Bytes raw;
    for (int y = 0; y < rows; ++y) {
        raw.push_back(0);
        for (int x = 0; x < 32 * 3; ++x)
            raw.push_back(uint8_t(x * 7 + y * 13));
    }
    return raw;
}

// A 32 x 8 RGB PNG: its header, the chunks given, the picture's data (or the data given), its end.
Bytes pngWith(const std::vector<Bytes>& before, const std::vector<Bytes>& idats = {})
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    be32(ihdr, 32);
    be32(ihdr, 8);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    const Bytes header = chunk("IHDR", ihdr);
    png.insert(png.end(), header.begin(), header.end());
    for (const Bytes& c : before)
        png.insert(png.end(), c.begin(), c.end());
    const std::vector<Bytes> data = idats.empty() ? std::vector<Bytes>{deflated(rowsOf(8))} : idats;
    for (const Bytes& d : data) {
        const Bytes c = chunk("IDAT", d);
        png.insert(png.end(), c.begin(), c.end());
    }
    const Bytes end = chunk("IEND", {});
    png.insert(png.end(), end.begin(), end.end());
    return png;
}

// A compressed text chunk whose stream is `stream`.
Bytes zTXt(const Bytes& stream)
{
    Bytes d = text("Comment");
    d.push_back(0);
    d.push_back(0);  // deflate
    d.insert(d.end(), stream.begin(), stream.end());
    return chunk("zTXt", d);
}

// A zlib header of method `cmf` whose check bits hold, `flags` in its upper bits.
Bytes zlibHeader(uint8_t cmf, uint8_t flags)
{
    for (uint8_t check = 0; check < 32; ++check)
        if ((cmf * 256 + (flags | check)) % 31 == 0)
            return {cmf, uint8_t(flags | check)};
    return {};
}

const Bytes kComment = deflated(text("a comment written by an editor"));

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An ICC profile of the sizes libpng checks: the installed sRGB one.
Bytes srgbProfile()
{
    return damaged::readFile(std::string(LMV_TESTDATA_DIR) + "/profiles/colord-sRGB.icc");
}

Bytes iCCP(const Bytes& profile)
{
    Bytes d = text("icc");
    d.push_back(0);
    d.push_back(0);
    const Bytes z = deflated(profile);
    d.insert(d.end(), z.begin(), z.end());
    return chunk("iCCP", d);
}

// What libpng itself says of a file, read as the reader reads it (same limits, CRC rule and
// transformations): its warnings and its error.
struct Said {
    std::vector<std::string> warnings;
    std::string error;
};

void onSaidError(png_structp png, png_const_charp message)
{
    static_cast<Said*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}
void onSaidWarning(png_structp png, png_const_charp message)
{
    static_cast<Said*>(png_get_error_ptr(png))->warnings.push_back(message);
}

Said whatLibpngSays(const std::string& path)
{
    Said said;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return said;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &said, onSaidError, onSaidWarning);
    png_infop info = png_create_info_struct(png);
    std::vector<Bytes> rows;
    std::vector<png_bytep> pointers;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return said;
    }
    png_init_io(png, f);
    png_set_chunk_malloc_max(png, png_alloc_size_t(64) << 20);
    png_set_chunk_cache_max(png, 1000);
    png_set_user_limits(png, 1u << 20, 1u << 20);
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_WARN_DISCARD);
    png_read_info(png, info);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    rows.assign(png_get_image_height(png, info), Bytes(png_get_rowbytes(png, info)));
    for (Bytes& r : rows)
        pointers.push_back(r.data());
    png_read_image(png, pointers.data());
    png_read_end(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return said;
}

bool says(const Said& said, const std::string& word, bool asWarning)
{
    if (!asWarning)
        return said.error.find(word) != std::string::npos;
    return std::any_of(said.warnings.begin(), said.warnings.end(),
                       [&](const std::string& w) { return w.find(word) != std::string::npos; });
}

// A read of the image layer in a child process whose address space ends `room` bytes above what
// it uses: the reader's error, or "taken: " and what it left out when it read the file.
std::string readWithLittleRoom(const std::string& path, size_t room)
{
    int out[2];
    if (pipe(out) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        std::ifstream status("/proc/self/statm");
        size_t pages = 0;
        status >> pages;
        const rlim_t limit = rlim_t(pages) * size_t(sysconf(_SC_PAGESIZE)) + room;
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_AS, &r);
        io::Image img;
        io::SourceInfo info;
        std::string error;
        const bool read = io::readImage(path, img, info, error);
        const std::string said = read ? "taken: " + info.leftOut : error.empty() ? std::string("?") : error;
        if (write(out[1], said.data(), said.size()) < 0)
            _exit(2);
        _exit(0);
    }
    close(out[1]);
    std::string said;
    char buffer[512];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return said;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct WordCase {
    // The file that makes libpng say the word; empty where libpng's reader never says it.
    std::function<Bytes()> file;
    // As a warning (the read goes on without the chunk or the rows: the word is what refuses it),
    // or as libpng's error (which ends the read whatever the list holds).
    bool asWarning = true;
    // Where libpng's reader never says the word: why.
    const char* never = nullptr;
    // The file is read with this little address space left (a refused allocation).
    size_t room = 0;
    // Where the reader's own check of the chunk refuses the file before libpng's word reaches it:
    // the reason it gives instead.
    const char* readerSays = nullptr;
    // The chunk the file damages, where it carries nothing of the picture (a text): the photograph
    // is then read without it, and what was left out names it and the word.
    const char* leftOutOf = nullptr;
};

const char kGzipOnly[] = "zlib says it of gzip streams only; libpng inflates zlib streams";

std::map<std::string, WordCase> cases()
{
    std::map<std::string, WordCase> c;
    c["CRC error"] = {[] { return pngWith({chunk("tEXt", text(std::string("Software\0x", 10)), true)}); }};
    c["CRC error"].leftOutOf = "tEXt";
    c["incorrect header check"] = {[] {
        Bytes z = kComment;
        z[1] ^= 1;
        return pngWith({zTXt(z)});
    }};
    c["incorrect header check"].leftOutOf = "zTXt";
    c["incorrect data check"] = {[] {
        Bytes z = kComment;
        z.back() ^= 1;
        return pngWith({zTXt(z)});
    }};
    c["incorrect data check"].leftOutOf = "zTXt";
    c["incorrect length check"] = {nullptr, true, kGzipOnly};
    c["unknown compression method"] = {
        [] { return pngWith({zTXt(concat(zlibHeader(0x79, 0), Bytes(kComment.begin() + 2, kComment.end())))}); }};
    c["unknown compression method"].leftOutOf = "zTXt";
    // A compressed text chunk of a compression method other than deflate (the only one).
    c["unknown compression type"] = {[] {
        Bytes d = text("Comment");
        d.push_back(0);
        d.push_back(1);
        d.insert(d.end(), kComment.begin(), kComment.end());
        return pngWith({chunk("zTXt", d)});
    }};
    c["unknown compression type"].leftOutOf = "zTXt";
    // A block type that does not exist.
    c["invalid"] = {[] {
        Bytes z = kComment;
        z[2] |= 6;
        return pngWith({zTXt(z)});
    }};
    c["invalid"].leftOutOf = "zTXt";
    c["unknown header flags"] = {nullptr, true, kGzipOnly};
    c["header crc mismatch"] = {nullptr, true, kGzipOnly};
    // A dynamic block claiming 288 length codes, two more than there are.
    c["too many length or distance symbols"] = {[] {
        const int bits = 1 | (2 << 1) | (31 << 3);
        return pngWith({zTXt(concat(zlibHeader(0x78, 0xC0), {uint8_t(bits), uint8_t(bits >> 8), 0xFF, 0xFF}))});
    }};
    c["too many length or distance symbols"].leftOutOf = "zTXt";
    c["LZ stream"] = {nullptr, true,
                      "libpng says it (\"damaged LZ stream\", \"unexpected end of LZ stream\") only where zlib left no "
                      "message of its own, which zlib always leaves, or of a stream whose size changed between its "
                      "two inflations of one chunk"};
    // A stream that asks for a preset dictionary.
    c["LZ dictionary"] = {[] { return pngWith({zTXt(concat(zlibHeader(0x78, 0x20), {0, 0, 0, 1, 0x03, 0x00}))}); }};
    c["LZ dictionary"].leftOutOf = "zTXt";
    // A profile whose stream ends before the length its header gives: "unexpected zlib return code".
    c["zlib"] = {[] {
        Bytes profile = srgbProfile();
        profile.resize(200);
        return pngWith({iCCP(profile)});
    }};
    // The reader judges the profile it inflates as every profile is judged.
    c["zlib"].readerSays = "its colour profile claims";
    c["damaged"] = {nullptr, true, "libpng's \"damaged LZ stream\": see \"LZ stream\""};
    // The stream of the rows goes on after its end code.
    c["Extra compressed data"] = {[] { return pngWith({}, {concat(deflated(rowsOf(8)), text("junk"))}); }};
    // The stream holds more rows than the header gives.
    c["Too much image data"] = {[] { return pngWith({}, {deflated(rowsOf(10))}); }};
    // The stream holds fewer rows than the header gives: libpng 1.6 ends the read on it.
    c["Not enough image data"] = {[] { return pngWith({}, {deflated(rowsOf(6))}); }, false};
    c["truncated"] = {[] { return pngWith({zTXt(Bytes(kComment.begin(), kComment.end() - 8))}); }};
    c["truncated"].leftOutOf = "zTXt";
    // The inflated text needs more memory than the process may have.
    c["insufficient memory"] = {[] { return pngWith({zTXt(deflated(Bytes(size_t(40) << 20, 'a')))}); }, true,
                                nullptr, size_t(24) << 20};
    c["insufficient memory"].leftOutOf = "zTXt";
    // A profile that inflates past the reader's 64 MiB limit.
    // The reader inflates a profile itself and refuses this one first, for its own reason.
    c["exceeds"] = {[] { return pngWith({iCCP(Bytes(size_t(80) << 20, 'a'))}); }};
    c["exceeds"].readerSays = "its colour profile's compressed data are damaged";
    // A profile whose tag count could not fit in it.
    c["too large"] = {[] {
        Bytes profile = srgbProfile();
        profile[128] = 0x7F;
        profile[129] = profile[130] = profile[131] = 0xFF;
        return pngWith({iCCP(profile)});
    }};
    c["too large"].readerSays = "its colour profile's tag table claims";
    c["too long"] = {nullptr, true,
                     "libpng's texts of it (\"text too long\", \"uncompressed text too long\", \"compressed data too "
                     "long\") are its writer's"};
    return c;
}

}  // namespace

TEST(PngDamageWords, EveryWordOfTheReadersListHasAFileThatMakesLibpngSayItAndIsRefusedOrItsTextLeftOut)
{
    const std::vector<std::string> words = damageWordsOfTheReader();
    ASSERT_GE(words.size(), 10u) << "the list was not found in the reader's source";
    ASSERT_EQ(srgbProfile().size() > 132, true) << "no profile to damage";
    const std::map<std::string, WordCase> table = cases();
    for (const std::string& word : words)
        EXPECT_NE(table.find(word), table.end()) << "'" << word << "': a word of the list without a file here";
    // Every file of the table is refused for its word, whether or not the list still has it.
    TempDir dir;
    int files = 0;
    for (const auto& row : table) {
        const std::string& word = row.first;
        const WordCase& c = row.second;
        SCOPED_TRACE(word);
        if (!c.file) {
            EXPECT_NE(c.never, nullptr);
            continue;
        }
        if (c.room && kSanitized)
            continue;  // a sanitizer's runtime needs address space of its own
        const std::string path = dir / ("word" + std::to_string(files) + ".png");
        ASSERT_TRUE(damaged::writeFile(path, c.file()));
        ++files;
        if (!c.room) {
            const Said said = whatLibpngSays(path);
            EXPECT_TRUE(says(said, word, c.asWarning))
                << "libpng's error: " << said.error << "; its warnings: " << said.warnings.size();
            // Among the list's words, libpng says only this one of this file (or the file would
            // be refused for another).
            if (c.asWarning) {
                EXPECT_TRUE(said.error.empty()) << said.error;
                for (const std::string& w : said.warnings)
                    for (const auto& other : table)
                        if (other.first != word && w.find(other.first) != std::string::npos)
                            ADD_FAILURE() << "'" << w << "' also holds the word '" << other.first << "'";
            }
        }
        std::string error;
        io::SourceInfo info;
        if (c.room) {
            error = readWithLittleRoom(path, c.room);
            if (error.rfind("taken: ", 0) == 0) {
                info.leftOut = error.substr(7);
                error.clear();
            }
        } else {
            io::Image img;
            const bool read = io::readImage(path, img, info, error);
            EXPECT_EQ(read, c.leftOutOf != nullptr) << error;
            EXPECT_EQ(img.pixels.empty(), c.leftOutOf == nullptr);
        }
        if (c.leftOutOf) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(info.leftOut.rfind("its " + std::string(c.leftOutOf) + " chunk was left out (", 0), 0u)
                << info.leftOut;
            EXPECT_NE(info.leftOut.find(word), std::string::npos) << info.leftOut;
            continue;
        }
        EXPECT_EQ(error.rfind("'" + path + "' is not a readable PNG file: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.readerSays ? c.readerSays : word), std::string::npos) << error;
    }
    EXPECT_GT(files, 10);
}
