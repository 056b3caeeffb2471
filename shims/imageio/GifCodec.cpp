// GIF files: the first frame, placed on the logical screen, through giflib. A transparent colour
// becomes an alpha channel. Records are read one by one up to the first frame, so the frames
// after it are never decoded, and sizes are checked against the file before anything is allocated.
#include <gif_lib.h>

#include <memory>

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
    const int fd = lmv::openRegularFile(path.c_str());
    if (fd < 0) {
        error = "cannot open '" + path + "'";
        return false;
    }
    // giflib closes the descriptor itself, also when it fails.
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileHandle(fd, &code));
    if (!gif) {
        error = bad + gifError(code);
        return false;
    }
    const uint64_t fileSize = fileSizeOf(path);
    int transparent = -1;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (record != IMAGE_DESC_RECORD_TYPE) {
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK) {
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
        if (function == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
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
    const int w = gif->SWidth > 0 ? gif->SWidth : desc.Width;
    const int h = gif->SHeight > 0 ? gif->SHeight : desc.Height;
    if (desc.Width <= 0 || desc.Height <= 0 || !plausibleSize(uint64_t(desc.Width), uint64_t(desc.Height), kLzwBytesPerByte, fileSize) ||
        !plausibleSize(uint64_t(w), uint64_t(h), kLzwBytesPerByte, fileSize)) {
        error = bad + "the header claims " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, more than the file can hold";
        return false;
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
