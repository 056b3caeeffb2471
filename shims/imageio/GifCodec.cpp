// GIF files: the first frame, placed on the logical screen, through giflib. A transparent colour
// becomes an alpha channel. Records are read one by one up to the first frame, so the frames
// after it are never decoded, and sizes are checked against the file before anything is allocated.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Codecs.h"

namespace lmv::imageio::detail {

namespace {

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int code = 0;
        DGifCloseFile(gif, &code);
    }
};

// The file in memory for giflib, with where it has read to.
struct GifBytes {
    std::string data;
    size_t at = 0;
};

int readGifBytes(GifFileType* gif, GifByteType* out, int n)
{
    auto* b = static_cast<GifBytes*>(gif->UserData);
    const size_t k = std::min(size_t(n > 0 ? n : 0), b->data.size() - b->at);
    std::memcpy(out, b->data.data() + b->at, k);
    b->at += k;
    return int(k);
}

// Why the LZW codes of a frame's data (its sub-blocks from `at`, codes of `minimum` + 1 bits at
// first) are not whole, empty when they are: giflib takes a code past the table as made up rows
// of its own, where the decoder of Pillow and every strict one refuses it. The codes must give
// `pixels` pixels before the end code or the end of the data.
std::string lzwDamage(const std::string& d, size_t at, int minimum, uint64_t pixels)
{
    if (minimum < 1 || minimum > 11)
        return "its LZW code size (" + std::to_string(minimum) + ") is not one there is";
    const uint32_t clear = 1u << minimum, end = clear + 1;
    uint32_t size = uint32_t(minimum) + 1, next = clear + 2;
    std::vector<uint16_t> length(4096, 0);  // pixels each code stands for
    for (uint32_t k = 0; k < clear; ++k)
        length[k] = 1;
    uint64_t made = 0;
    int prev = -1;
    uint32_t bits = 0, held = 0;
    size_t block = 0;  // bytes left in the sub-block
    while (made < pixels) {
        while (held < size) {
            if (block == 0) {
                if (at >= d.size() || d[at] == 0)
                    return "its image data end before its last pixel";
                block = uint8_t(d[at++]);
            }
            if (at >= d.size())
                return "its image data end before its last pixel";
            bits |= uint32_t(uint8_t(d[at++])) << held;
            held += 8;
            --block;
        }
        const uint32_t code = bits & ((1u << size) - 1);
        bits >>= size;
        held -= size;
        if (code == clear) {
            size = uint32_t(minimum) + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (code == end)
            return made < pixels ? "its image data end before its last pixel" : std::string();
        if (prev < 0) {
            if (code >= clear)
                return "an LZW code (" + std::to_string(code) + ") past its table";
            made += 1;
        } else {
            if (code > next || (code == next && next >= 4096))
                return "an LZW code (" + std::to_string(code) + ") past its table";
            const uint32_t got = code == next ? uint32_t(length[size_t(prev)]) + 1 : length[code];
            made += got;
            if (next < 4096) {
                length[next] = uint16_t(std::min<uint32_t>(uint32_t(length[size_t(prev)]) + 1, 65535));
                ++next;
            }
            if (next == (1u << size) && size < 12)
                ++size;
        }
        prev = int(code);
    }
    return std::string();
}

// giflib gives no text for some codes.
std::string gifError(int code)
{
    const char* text = GifErrorString(code);
    return text ? text : "error " + std::to_string(code);
}

}  // namespace

bool readGif(const std::string& path, Image& out, SourceInfo& info, std::string& error)
{
    const std::string bad = "'" + path + "' is not a readable GIF file: ";
    int code = 0;
    // Read whole: the frame's codes are walked from the bytes as giflib reads them.
    GifBytes bytes;
    if (!lmv::readRegularFile(path.c_str(), bytes.data)) {
        error = "cannot open '" + path + "'";
        return false;
    }
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&bytes, readGifBytes, &code));
    if (!gif) {
        error = bad + gifError(code);
        return false;
    }
    const uint64_t fileSize = fileSizeOf(path);
    int transparent = -1;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (record != IMAGE_DESC_RECORD_TYPE) {
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK) {
            // A stray byte between records is passed over, as the tolerant readers do.
            if (gif->Error == D_GIF_ERR_WRONG_RECORD) {
                record = UNDEFINED_RECORD_TYPE;
                continue;
            }
            error = bad + gifError(gif->Error);
            return false;
        }
        if (record == TERMINATE_RECORD_TYPE) {
            error = bad + "no image";
            return false;
        }
        if (record != EXTENSION_RECORD_TYPE)
            continue;
        int function = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &function, &block) != GIF_OK) {
            error = bad + gifError(gif->Error);
            return false;
        }
        // The four kinds of extension there are; the tolerant readers refuse a file of another.
        if (function != GRAPHICS_EXT_FUNC_CODE && function != COMMENT_EXT_FUNC_CODE &&
            function != PLAINTEXT_EXT_FUNC_CODE && function != APPLICATION_EXT_FUNC_CODE) {
            error = bad + "an extension of no kind there is (" + std::to_string(function) + ")";
            return false;
        }
        // A graphic control block holds four bytes: the tolerant readers refuse a shorter one.
        if (function == GRAPHICS_EXT_FUNC_CODE && (!block || block[0] < 4)) {
            error = bad + "its graphic control extension is cut short";
            return false;
        }
        if (function == GRAPHICS_EXT_FUNC_CODE) {
            GraphicsControlBlock gcb;
            if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                transparent = gcb.TransparentColor;
        }
        while (block) {
            if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) {
                error = bad + gifError(gif->Error);
                return false;
            }
        }
    }
    if (DGifGetImageDesc(gif.get()) != GIF_OK) {
        error = bad + gifError(gif->Error);
        return false;
    }
    const GifImageDesc desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount < 1) {
        error = bad + "no colour table";
        return false;
    }
    // A frame reaching past the logical screen widens it (as Pillow and the browsers show it), rather
    // than being cut to it. A small frame placed far off widens it past what the file holds: up to
    // 2^24 pixels (a screen of 4096 x 4096) that is taken, beyond it the offset is no photograph's.
    const int w = std::max(gif->SWidth > 0 ? gif->SWidth : 0, desc.Left + desc.Width);
    const int h = std::max(gif->SHeight > 0 ? gif->SHeight : 0, desc.Top + desc.Height);
    constexpr uint64_t kWidenedAtMost = uint64_t(1) << 24;
    const bool screenHeld = gif->SWidth <= 0 || gif->SHeight <= 0 ||
                            plausibleSize(uint64_t(gif->SWidth), uint64_t(gif->SHeight), kLzwBytesPerByte, fileSize);
    if (desc.Width <= 0 || desc.Height <= 0 ||
        !plausibleSize(uint64_t(desc.Width), uint64_t(desc.Height), kLzwBytesPerByte, fileSize) || !screenHeld ||
        (!plausibleSize(uint64_t(w), uint64_t(h), kLzwBytesPerByte, fileSize) && uint64_t(w) * uint64_t(h) > kWidenedAtMost)) {
        error = bad + "the header claims " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, more than the file can hold";
        return false;
    }
    // giflib has read the frame's code size: its sub-blocks follow.
    if (bytes.at >= 1) {
        const std::string why = lzwDamage(bytes.data, bytes.at, uint8_t(bytes.data[bytes.at - 1]),
                                          uint64_t(desc.Width) * uint64_t(desc.Height));
        if (!why.empty()) {
            error = bad + why;
            return false;
        }
    }
    info.model = ColorModel::Indexed;
    info.hasAlpha = transparent >= 0;
    if (!out.allocate(w, h, transparent >= 0 ? 4 : 3, 8)) {
        error = "'" + path + "': image too large";
        return false;
    }
    const int channels = out.channels;
    // Outside the frame: the background colour, or transparent.
    const int bg = gif->SBackGroundColor < map->ColorCount ? gif->SBackGroundColor : 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* d = out.row(y) + size_t(x) * channels;
            d[0] = map->Colors[bg].Red;
            d[1] = map->Colors[bg].Green;
            d[2] = map->Colors[bg].Blue;
            if (channels == 4)
                d[3] = 0;
        }
    // Interlaced frames store their rows in four passes.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    std::vector<GifPixelType> line(size_t(desc.Width));
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = desc.Interlace ? kStart[pass] : 0; y < desc.Height; y += desc.Interlace ? kStep[pass] : 1) {
            if (DGifGetLine(gif.get(), line.data(), desc.Width) != GIF_OK) {
                out = Image();
                error = bad + gifError(gif->Error);
                return false;
            }
            const int ty = desc.Top + y;
            if (ty < 0 || ty >= h)
                continue;
            for (int x = 0; x < desc.Width; ++x) {
                const int tx = desc.Left + x;
                if (tx < 0 || tx >= w)
                    continue;
                const int index = line[size_t(x)];
                if (index == transparent)
                    continue;
                uint8_t* d = out.row(ty) + size_t(tx) * channels;
                if (index >= map->ColorCount) {
                    // An index past the colour table has no colour.
                    out = Image();
                    error = bad + "a colour index (" + std::to_string(index) + ") past its table of " +
                            std::to_string(map->ColorCount) + " colours";
                    return false;
                }
                const GifColorType& c = map->Colors[index];
                d[0] = c.Red;
                d[1] = c.Green;
                d[2] = c.Blue;
                if (channels == 4)
                    d[3] = 255;
            }
        }
    return true;
}

}  // namespace lmv::imageio::detail
