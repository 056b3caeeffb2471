// GIF files: the first frame, placed on the logical screen, through giflib. A transparent colour
// becomes an alpha channel.
#include <gif_lib.h>

#include "Codecs.h"

namespace lmv::imageio::detail {

bool readGif(const std::string& path, Image& out, SourceInfo& info, std::string& error)
{
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (!gif) {
        error = "'" + path + "' is not a readable GIF file: " + GifErrorString(code);
        return false;
    }
    const std::string bad = "'" + path + "' is not a readable GIF file: ";
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        error = bad + (gif->Error ? GifErrorString(gif->Error) : "no image");
        DGifCloseFile(gif, &code);
        return false;
    }
    const SavedImage& frame = gif->SavedImages[0];
    const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    int transparent = -1;
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK)
        transparent = gcb.TransparentColor;
    const int w = gif->SWidth > 0 ? gif->SWidth : frame.ImageDesc.Width;
    const int h = gif->SHeight > 0 ? gif->SHeight : frame.ImageDesc.Height;
    info.model = ColorModel::Indexed;
    info.hasAlpha = transparent >= 0;
    if (!map || !out.allocate(w, h, transparent >= 0 ? 4 : 3, 8)) {
        error = map ? "'" + path + "': image too large" : bad + "no colour table";
        DGifCloseFile(gif, &code);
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
    const GifImageDesc& desc = frame.ImageDesc;
    for (int y = 0; y < desc.Height; ++y) {
        const int ty = desc.Top + y;
        if (ty < 0 || ty >= h)
            continue;
        for (int x = 0; x < desc.Width; ++x) {
            const int tx = desc.Left + x;
            if (tx < 0 || tx >= w)
                continue;
            const int index = frame.RasterBits[size_t(y) * desc.Width + x];
            uint8_t* d = out.row(ty) + size_t(tx) * channels;
            if (index == transparent)
                continue;
            const GifColorType& c = map->Colors[index < map->ColorCount ? index : 0];
            d[0] = c.Red;
            d[1] = c.Green;
            d[2] = c.Blue;
            if (channels == 4)
                d[3] = 255;
        }
    }
    DGifCloseFile(gif, &code);
    return true;
}

}  // namespace lmv::imageio::detail
