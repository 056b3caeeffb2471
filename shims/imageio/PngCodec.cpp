#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "Codecs.h"

namespace lmv::imageio::detail {

namespace {

struct PngError {
    std::string message;
};

void onError(png_structp png, png_const_charp msg)
{
    auto* err = static_cast<PngError*>(png_get_error_ptr(png));
    err->message = msg ? msg : "unknown error";
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Limits every real photograph passes: the metadata a camera or editor writes (profiles and XMP
// packets of a few megabytes) and sides no frame reaches. libpng refuses beyond them before it
// allocates, also for text that only inflates past them.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(64) << 20;
constexpr png_uint_32 kMaxChunksKept = 1000;
constexpr png_uint_32 kMaxSide = png_uint_32(1) << 20;

// The file read for libpng, each chunk's length checked against what the file holds before
// libpng sees it (it would allocate what a chunk claims, then find the file shorter); libpng's
// warnings of a CRC or zlib error kept, as the read fails on them.
struct PngSource {
    FILE* file = nullptr;
    uint64_t size = 0;
    uint64_t at = 0;
    uint64_t nextChunk = 8;  // past the signature
    std::string damage;
    // The data of each profile chunk as libpng read them: libpng takes a profile whose compressed
    // data fail zlib's check without a word, so the reader inflates them itself.
    struct Held {
        uint64_t from = 0, to = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<Held> profiles;
    std::string leftOut;  // the first damaged chunk that carries nothing of the picture
};

// Chunks that carry neither pixels, orientation nor colour: one libpng finds damaged is left out
// and the photograph read.
bool chunkOutsideThePicture(const char* message)
{
    static const char* const kChunks[] = {"bKGD", "tEXt", "zTXt", "iTXt", "tIME", "pHYs",
                                          "hIST", "sPLT", "oFFs", "pCAL", "sCAL"};
    for (const char* c : kChunks)
        if (std::strncmp(message, c, 4) == 0 && message[4] == ':')
            return true;
    return false;
}

// Warnings of data libpng could not read: a CRC that does not match, a zlib stream that does not
// inflate (libpng goes on without the chunk, or with the rows it has).
bool isDamage(const char* message)
{
    static const char* const kDamage[] = {
        "CRC error", "incorrect header check", "incorrect data check", "incorrect length check",
        "unknown compression method", "invalid", "unknown header flags", "header crc mismatch",
        "too many length or distance symbols", "LZ stream", "LZ dictionary", "zlib", "damaged",
        "Extra compressed data", "Too much image data", "Not enough image data", "truncated",
        "insufficient memory", "exceeds", "too large", "too long", "unknown compression type"};
    for (const char* d : kDamage)
        if (std::strstr(message, d))
            return true;
    return false;
}

void onReadWarning(png_structp png, png_const_charp message)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // The profile is inflated and judged from its chunk's bytes, as every profile is; libpng's own
    // words on it are no verdict but for a CRC that does not match.
    if (message && std::strncmp(message, "iCCP:", 5) == 0 && !std::strstr(message, "CRC error"))
        return;
    if (message && chunkOutsideThePicture(message)) {
        if (src->leftOut.empty()) {
            // No string of the heap may throw past libpng: a note that does not fit is dropped.
            try {
                src->leftOut = std::string("its ") + std::string(message, 4) + " chunk was left out (" +
                               std::string(message + 5 + (message[5] == ' ')) + ")";
            } catch (const std::bad_alloc&) {
                src->leftOut.clear();
            }
        }
        return;
    }
    if (src->damage.empty() && message && isDamage(message))
        src->damage = message;
}

void readFromFile(png_structp png, png_bytep data, png_size_t length)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (fread(data, 1, length, src->file) != length)
        png_error(png, "the file ends early");
    const uint64_t from = src->at;
    src->at += length;
    bool held = true;
    try {
        for (PngSource::Held& h : src->profiles) {
            const uint64_t a = std::max(from, h.from + h.bytes.size()), b = std::min(src->at, h.to);
            if (a == h.from + h.bytes.size() && a < b)
                h.bytes.insert(h.bytes.end(), data + (a - from), data + (b - from));
        }
    } catch (const std::bad_alloc&) {
        held = false;  // said below, past the handler: libpng's error jumps over C++ frames
    }
    if (!held)
        png_error(png, "out of memory");
    // libpng reads each chunk's length and name in one piece.
    if (from == src->nextChunk && length >= 8) {
        const uint64_t claimed = (uint64_t(data[0]) << 24) | (uint64_t(data[1]) << 16) | (uint64_t(data[2]) << 8) | data[3];
        const uint64_t left = src->size > src->at ? src->size - src->at : 0;
        if (claimed + 4 > left) {
            // No string of the heap: png_error jumps past its destructor.
            char text[96];
            snprintf(text, sizeof text, "its %.4s chunk claims %llu bytes, more than the file holds",
                     reinterpret_cast<const char*>(data) + 4, static_cast<unsigned long long>(claimed));
            png_error(png, text);
        }
        src->nextChunk = src->at + claimed + 4;
        if (std::memcmp(data + 4, "iCCP", 4) == 0) {
            bool kept = true;
            try {
                src->profiles.emplace_back();
                src->profiles.back().from = src->at;
                src->profiles.back().to = src->at + claimed;
                src->profiles.back().bytes.reserve(size_t(claimed));
            } catch (const std::bad_alloc&) {
                kept = false;
            }
            if (!kept)
                png_error(png, "out of memory");
        }
    }
}

// The profile the data of a profile chunk (its name, a zero, the method and a zlib stream) hold,
// in `profile`; or why they hold no whole one: zlib must end the stream cleanly, its check
// included, at the chunk's end. The profile is taken from the chunk, not from libpng: libpng
// leaves out a profile whose space does not fit the pixels or whose header claims another size,
// where the other formats' readers take it and judge it as every profile is judged.
std::string inflatedProfile(const std::vector<uint8_t>& chunk, std::vector<uint8_t>& profile)
{
    profile.clear();
    const auto name = std::find(chunk.begin(), chunk.end(), uint8_t(0));
    if (name == chunk.end() || chunk.end() - name < 2)
        return "its colour profile chunk is cut short";
    if (name[1] != PNG_COMPRESSION_TYPE_BASE)
        return "its colour profile chunk names an unknown compression method (" + std::to_string(int(name[1])) + ")";
    const size_t start = size_t(name - chunk.begin()) + 2;
    std::vector<uint8_t> out(64 * 1024);  // before zlib's state: a failure leaves nothing to free
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return "out of memory";
    z.next_in = const_cast<Bytef*>(chunk.data() + start);
    z.avail_in = uInt(chunk.size() - start);
    int ret = Z_OK;
    bool tooLarge = false;
    try {
        while (ret == Z_OK) {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            ret = inflate(&z, Z_NO_FLUSH);
            const size_t n = out.size() - z.avail_out;
            if (profile.size() + n > kMaxChunkBytes) {
                tooLarge = true;
                break;
            }
            profile.insert(profile.end(), out.data(), out.data() + n);
            if (ret == Z_BUF_ERROR && z.avail_in == 0)
                break;  // the stream goes on past the chunk
            if (ret == Z_OK && n == 0 && z.avail_in == 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        inflateEnd(&z);
        throw;
    }
    const char* const zlib = z.msg ? z.msg : "";  // zlib's own texts: they outlive its state
    const uInt left = z.avail_in;
    inflateEnd(&z);
    std::string why;
    if (tooLarge)
        why = "its colour profile's compressed data are damaged (they give more than a profile holds)";
    else if (ret != Z_STREAM_END)
        why = "its colour profile's compressed data are damaged (" +
              (*zlib ? std::string(zlib) : std::string("they end before the profile does")) + ")";
    else if (left > 0)
        why = "its colour profile's compressed data are damaged (data follow their end)";
    if (!why.empty())
        profile.clear();
    return why;
}

// Turns the rows of palette indexes read into `out` (one byte a pixel at the start of each row)
// into the table's colours, with the alpha of tRNS when `out` has four channels, in place from the
// right; `depth` is the file's bits an index. Empty, or why the indexes do not fit the table
// (tRNS gives alphas to the table's entries, it adds none).
std::string expandPalette(png_structp png, png_infop info, int depth, Image& out)
{
    png_colorp palette = nullptr;
    int entries = 0;
    if (!png_get_PLTE(png, info, &palette, &entries) || !palette || entries <= 0)
        return "it has no palette";
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (out.channels == 4)
        png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
    const size_t w = size_t(out.width);
    // A table of 2^depth entries holds every index the depth can write.
    if (entries < (1 << depth)) {
        int most = 0;
        for (int y = 0; y < out.height; ++y) {
            const uint8_t* row = out.row(y);
            for (size_t x = 0; x < w; ++x)
                most = std::max(most, int(row[x]));
        }
        if (most >= entries)
            return "a palette index (" + std::to_string(most) + ") past its " + std::to_string(entries) + " colours";
    }
    const size_t ch = size_t(out.channels);
    for (int y = 0; y < out.height; ++y) {
        uint8_t* row = out.row(y);
        for (size_t x = w; x-- > 0;) {
            const int i = row[x];
            uint8_t* p = row + x * ch;
            p[0] = palette[i].red;
            p[1] = palette[i].green;
            p[2] = palette[i].blue;
            if (ch == 4)
                p[3] = i < alphaCount && alphas ? alphas[i] : 255;
        }
    }
    return std::string();
}

}  // namespace

bool readPng(const std::string& path, Image& out, SourceInfo& sinfo, std::string& error)
{
    FILE* f = lmv::openRegularStream(path.c_str());
    if (!f) {
        error = "cannot open '" + path + "'";
        return false;
    }
    PngError err;
    PngSource source;
    source.file = f;
    source.size = fileSizeOf(path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, onError, onReadWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        // Read only: closing it loses nothing.
        (void)fclose(f);
        error = "out of memory reading '" + path + "'";
        return false;
    }
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        // Read only: closing it loses nothing.
        (void)fclose(f);
        error = "'" + path + "' is not a readable PNG file: " + err.message;
        return false;
    }
    png_set_read_fn(png, &source, readFromFile);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxChunksKept);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // A CRC error in a chunk of the picture ends the read; in another chunk it is a warning,
    // which ends it below.
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_WARN_DISCARD);
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    {
        // Deflate cannot shrink the rows more than 1032 times.
        const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        const int bitsPerPixel = depth * png_get_channels(png, info);
        if (!plausibleSize(w, h, kDeflateBytesPerByte * 8 / bitsPerPixel, fileSizeOf(path))) {
            png_destroy_read_struct(&png, &info, nullptr);
            // Read only: closing it loses nothing.
            (void)fclose(f);
            error = "'" + path + "' is not a readable PNG file: its header claims " + std::to_string(w) + " x " +
                    std::to_string(h) + " pixels, more than the file can hold";
            return false;
        }
    }
    sinfo.model = (colorType & PNG_COLOR_MASK_COLOR) == 0 ? ColorModel::Grey
                  : colorType == PNG_COLOR_TYPE_PALETTE   ? ColorModel::Indexed
                                                          : ColorModel::Rgb;
    sinfo.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    for (const PngSource::Held& held : source.profiles) {
        std::string why;
        std::vector<uint8_t> profile;
        try {
            why = inflatedProfile(held.bytes, profile);
            // The first profile is the file's (as libpng reads it); the others are judged only.
            if (why.empty() && &held == &source.profiles.front())
                sinfo.iccProfile.swap(profile);
        } catch (const std::bad_alloc&) {
            // Passed on, with the file closed and libpng's state freed.
            png_destroy_read_struct(&png, &info, nullptr);
            // Read only: closing it loses nothing.
            (void)fclose(f);
            throw;
        }
        if (!why.empty()) {
            png_destroy_read_struct(&png, &info, nullptr);
            // Read only: closing it loses nothing.
            (void)fclose(f);
            error = "'" + path + "' is not a readable PNG file: " + why;
            return false;
        }
    }
    // A palette image is read as its indexes, one byte each, and looked up here: libpng gives an
    // index past the table the colour of none (black) without a word.
    const bool indexed = colorType == PNG_COLOR_TYPE_PALETTE;
    if (indexed)
        png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (!indexed && png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (depth == 16)
        png_set_swap(png);  // native little-endian samples
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = indexed ? (png_get_valid(png, info, PNG_INFO_tRNS) ? 4 : 3) : png_get_channels(png, info);
    const int bits = png_get_bit_depth(png, info);
    if (!out.allocate(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)), channels, bits,
                      Image::Fill::None)) {
        png_destroy_read_struct(&png, &info, nullptr);
        // Read only: closing it loses nothing.
        (void)fclose(f);
        error = "'" + path + "': unsupported PNG layout or image too large";
        return false;
    }
    try {
        rows.resize(size_t(out.height));
    } catch (const std::bad_alloc&) {
        png_destroy_read_struct(&png, &info, nullptr);
        // Read only: closing it loses nothing.
        (void)fclose(f);
        out = Image();
        throw;
    }
    for (int y = 0; y < out.height; ++y)
        rows[size_t(y)] = out.row(y);
    png_read_image(png, rows.data());
    if (indexed && source.damage.empty())
        source.damage = expandPalette(png, info, depth, out);
    png_read_end(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    // Read only: closing it loses nothing.
    (void)fclose(f);
    if (!source.damage.empty()) {
        out = Image();
        error = "'" + path + "' is not a readable PNG file: " + source.damage;
        return false;
    }
    // Bytes after the end chunk are no part of the picture: left out, and said.
    if (source.leftOut.empty() && source.at < source.size)
        source.leftOut = source.size - source.at == 1 ? std::string("1 byte after its end chunk was left out")
                                                      : std::to_string(source.size - source.at) +
                                                            " bytes after its end chunk were left out";
    sinfo.leftOut = source.leftOut;
    return true;
}

namespace {
void appendToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}
void flushNothing(png_structp) {}

// Whether libpng takes `icc` as an iCCP chunk; `why` gets its refusal. It refuses some common
// profiles outright (the widespread sRGB profile it knows as incorrect), so this is asked on a
// scratch struct before the real one, where a refusal would end the whole write.
bool pngAcceptsProfile(const std::vector<uint8_t>& icc, std::string& why)
{
    PngError err;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        why = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        why = err.message;
        return false;
    }
    png_set_IHDR(png, info, 1, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, icc.data(), png_uint_32(icc.size()));
    const bool taken = png_get_valid(png, info, PNG_INFO_iCCP) != 0;
    png_destroy_write_struct(&png, &info);
    if (!taken)
        why = "the profile is not usable in a PNG file";
    return taken;
}

enum class ProfileChunk { None, Icc, Srgb };
struct PngProfile {
    ProfileChunk form = ProfileChunk::None;
    const std::vector<uint8_t>* icc = nullptr;
    std::vector<uint8_t> resaved;
};

// How the file states its colour space. A profile libpng refuses is written in a form it takes:
// an sRGB profile as the sRGB chunk, any other as the profile saved afresh by lcms (a clean
// header and tag table); the pixels stay as they are, so the file never loses its colours.
bool choosePngProfile(const std::vector<uint8_t>& icc, PngProfile& chosen, std::string& error)
{
    if (icc.empty())
        return true;
    std::string why;
    if (pngAcceptsProfile(icc, why)) {
        chosen.form = ProfileChunk::Icc;
        chosen.icc = &icc;
        return true;
    }
    if (why.find("sRGB") != std::string::npos) {
        chosen.form = ProfileChunk::Srgb;
        return true;
    }
    std::string again;
    chosen.resaved = resavedProfile(icc);
    if (!chosen.resaved.empty() && pngAcceptsProfile(chosen.resaved, again)) {
        chosen.form = ProfileChunk::Icc;
        chosen.icc = &chosen.resaved;
        return true;
    }
    error = "the colour profile cannot be written into a PNG file (" + why + ")";
    return false;
}

}  // namespace

bool writePng(const Image& image, const WriteOptions& options, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    PngProfile profile;
    if (!choosePngProfile(options.iccProfile, profile, error))
        return false;
    // Before libpng's state: a failed allocation then leaves nothing to free.
    std::vector<png_bytep> rows(size_t(image.height));
    PngError err;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = err.message;
        return false;
    }
    png_set_write_fn(png, &out, appendToVector, flushNothing);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), image.bitsPerSample,
                 image.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    switch (profile.form) {
    case ProfileChunk::None:
        break;
    case ProfileChunk::Icc:
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, profile.icc->data(),
                     png_uint_32(profile.icc->size()));
        break;
    case ProfileChunk::Srgb:
        png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
        break;
    }
    png_write_info(png, info);
    if (image.bitsPerSample == 16)
        png_set_swap(png);
    for (int y = 0; y < image.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(image.row(y));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace lmv::imageio::detail
