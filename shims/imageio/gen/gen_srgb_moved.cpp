// Writes the colours lcms's 8-bit transform moves between the sRGB profile most photographs carry
// (the 3,144-byte one, read from a PNG's iCCP chunk) and the built-in sRGB, both ways (RGB and
// RGBA alike). A one-photograph process would otherwise find them anew for each photograph it opens.
//
//     gen_srgb_moved PHOTO.png OUT.inc
#include <lcms2.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool readProfile(const char* path, std::vector<uint8_t>& icc)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info && !setjmp(png_jmpbuf(png))) {
        // The profile wanted is the one libpng knows as an incorrect sRGB and warns of on every
        // read (the build's only line that is no step): its check is of no use here.
        png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
        png_init_io(png, f);
        png_read_info(png, info);
        png_charp name = nullptr;
        int compression = 0;
        png_bytep data = nullptr;
        png_uint_32 length = 0;
        if (png_get_iCCP(png, info, &name, &compression, &data, &length)) {
            icc.assign(data, data + length);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    // Read only: closing it loses nothing.
    (void)std::fclose(f);
    return ok;
}

// As the conversion makes its transform between two sRGBs.
std::vector<uint16_t> movedRows(const std::vector<uint8_t>& fromIcc, const std::vector<uint8_t>& toIcc, int channels,
                                std::vector<uint64_t>& bits)
{
    auto open = [](const std::vector<uint8_t>& icc) {
        return icc.empty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    };
    cmsHPROFILE from = open(fromIcc), to = open(toIcc);
    const cmsUInt32Number format = channels == 4 ? TYPE_RGBA_8 : TYPE_RGB_8;
    cmsHTRANSFORM t = cmsCreateTransform(from, format, to, format, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_COPY_ALPHA | cmsFLAGS_BLACKPOINTCOMPENSATION);
    std::vector<uint16_t> rows;
    std::vector<uint8_t> in(size_t(256) * channels), out(in.size());
    for (unsigned rg = 0; t && rg < (1u << 16); ++rg) {
        for (int b = 0; b < 256; ++b) {
            uint8_t* px = in.data() + size_t(b) * channels;
            px[0] = uint8_t(rg >> 8);
            px[1] = uint8_t(rg);
            px[2] = uint8_t(b);
            if (channels == 4)
                px[3] = 255;
        }
        cmsDoTransform(t, in.data(), out.data(), 256);
        uint64_t row[4] = {0, 0, 0, 0};
        for (int b = 0; b < 256; ++b) {
            const uint8_t* a = in.data() + size_t(b) * channels;
            const uint8_t* o = out.data() + size_t(b) * channels;
            if (a[0] != o[0] || a[1] != o[1] || a[2] != o[2])
                row[b >> 6] |= uint64_t(1) << (b & 63);
        }
        if (row[0] | row[1] | row[2] | row[3]) {
            rows.push_back(uint16_t(rg));
            bits.insert(bits.end(), row, row + 4);
        }
    }
    if (t)
        cmsDeleteTransform(t);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    return rows;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_srgb_moved PHOTO.png OUT.inc\n");
        return 2;
    }
    std::vector<uint8_t> icc;
    if (!readProfile(argv[1], icc) || icc.empty()) {
        std::fprintf(stderr, "gen_srgb_moved: %s carries no colour profile\n", argv[1]);
        return 1;
    }
    std::string text = "// Made by gen_srgb_moved at build time: not to be edited.\n";
    text += "constexpr int kBuiltMovedLcms = " + std::to_string(cmsGetEncodedCMMversion()) + ";\n";
    text += "constexpr unsigned char kBuiltMovedProfile[] = {";
    for (size_t i = 0; i < icc.size(); ++i)
        text += (i % 24 ? "" : "\n    ") + std::to_string(icc[i]) + ",";
    text += "\n};\n";
    // RGB and RGBA move the same colours (the alpha is copied): one table a way, checked on both.
    const struct {
        const char* name;
        bool toWorking;
    } tables[] = {{"kBuiltMovedIn", true}, {"kBuiltMovedOut", false}};
    for (const auto& t : tables) {
        std::vector<uint64_t> bits, bits4;
        const std::vector<uint16_t> rows = t.toWorking ? movedRows(icc, {}, 3, bits) : movedRows({}, icc, 3, bits);
        const std::vector<uint16_t> rows4 = t.toWorking ? movedRows(icc, {}, 4, bits4) : movedRows({}, icc, 4, bits4);
        if (rows.empty()) {
            std::fprintf(stderr, "gen_srgb_moved: no transform or no colour moved (%s)\n", t.name);
            return 1;
        }
        if (rows != rows4 || bits != bits4) {
            std::fprintf(stderr, "gen_srgb_moved: RGB and RGBA move other colours (%s)\n", t.name);
            return 1;
        }
        text += std::string("constexpr BuiltMovedRow ") + t.name + "[] = {";
        for (size_t i = 0; i < rows.size(); ++i) {
            char line[160];
            std::snprintf(line, sizeof line, "\n    {%u, {0x%llxull, 0x%llxull, 0x%llxull, 0x%llxull}},", unsigned(rows[i]),
                          (unsigned long long)bits[i * 4], (unsigned long long)bits[i * 4 + 1],
                          (unsigned long long)bits[i * 4 + 2], (unsigned long long)bits[i * 4 + 3]);
            text += line;
        }
        text += "\n};\n";
    }
    const std::string tmp = std::string(argv[2]) + ".part";
    FILE* out = std::fopen(tmp.c_str(), "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0 ||
        std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "gen_srgb_moved: cannot write %s\n", argv[2]);
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
