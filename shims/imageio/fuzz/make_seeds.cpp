// Writes the fuzz target's starting inputs: one small file of each format and layout the readers
// know, into the folder given as the argument.
#include <gif_lib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ImageIO.h"

namespace io = lmv::imageio;

namespace {

io::Image pattern(int w, int h, int channels, int bits)
{
    io::Image img;
    img.allocate(w, h, channels, bits);
    for (size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = uint8_t(i * 37 + i / 11);
    return img;
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& v)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(v.data(), 1, v.size(), f) == v.size();
    return fclose(f) == 0 && ok;
}

void le16(std::vector<uint8_t>& v, uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
void le32(std::vector<uint8_t>& v, uint32_t x) { le16(v, x & 0xFFFF); le16(v, x >> 16); }

// 4 x 2 pixels, RLE8 with a two-colour palette.
std::vector<uint8_t> rleBmp()
{
    const std::vector<uint8_t> data = {2, 1, 2, 0, 0, 0, 4, 1, 0, 1};
    std::vector<uint8_t> v = {'B', 'M'};
    le32(v, uint32_t(14 + 40 + 8 + data.size()));
    le32(v, 0);
    le32(v, 14 + 40 + 8);
    le32(v, 40);
    le32(v, 4);
    le32(v, 2);
    le16(v, 1);
    le16(v, 8);
    le32(v, 1);
    le32(v, uint32_t(data.size()));
    le32(v, 2835);
    le32(v, 2835);
    le32(v, 2);
    le32(v, 0);
    for (uint8_t b : {0, 0, 255, 0, 255, 0, 0, 0})
        v.push_back(b);
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

bool gif(const std::string& path, bool interlaced)
{
    int err = 0;
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
    if (!g)
        return false;
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(g, true);
    EGifPutScreenDesc(g, 6, 4, 2, 0, map);
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 0;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(g, 1, 0, 4, 4, interlaced, nullptr);
    for (int y = 0; y < 4; ++y) {
        GifPixelType row[4] = {GifPixelType(y & 3), 1, 2, 3};
        EGifPutLine(g, row, 4);
    }
    EGifCloseFile(g, &err);
    GifFreeMapObject(map);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::string error;
    io::WriteOptions profile;
    profile.iccProfile = io::builtinSrgbProfile();
    io::WriteOptions tagged;
    tagged.metadata.orientation = 6;
    tagged.metadata.software = "seed";
    const struct {
        const char* name;
        io::Image image;
        io::FileType type;
        const io::WriteOptions* options;
    } files[] = {
        {"rgb.jpg", pattern(16, 8, 3, 8), io::FileType::Jpeg, &tagged},
        {"rgba.png", pattern(5, 4, 4, 8), io::FileType::Png, nullptr},
        {"rgb16.png", pattern(4, 3, 3, 16), io::FileType::Png, nullptr},
        {"rgb.tif", pattern(5, 3, 3, 8), io::FileType::Tiff, &tagged},
        {"rgba16.tif", pattern(3, 3, 4, 16), io::FileType::Tiff, nullptr},
        {"rgb.bmp", pattern(5, 3, 3, 8), io::FileType::Bmp, nullptr},
        {"rgba-profile.bmp", pattern(2, 2, 4, 8), io::FileType::Bmp, &profile},
    };
    bool ok = true;
    for (const auto& f : files)
        ok = io::writeImage(dir + "/" + f.name, f.image, f.type, f.options ? *f.options : io::WriteOptions(), error) && ok;
    ok = writeBytes(dir + "/rle8.bmp", rleBmp()) && ok;
    ok = gif(dir + "/frame.gif", false) && ok;
    ok = gif(dir + "/interlaced.gif", true) && ok;
    if (!ok)
        fprintf(stderr, "%s\n", error.c_str());
    return ok ? 0 : 1;
}
