// Writes small seed inputs for codec_fuzz: a JPEG with ICC, XMP and IPTC segments and a
// strip TIFF, each behind its selector byte. Usage: make_seeds OUTPUT_FOLDER
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Utilities/Jpeg/JpegCompressor.h"
#include "TIFF/MemoryFiles.h"

// Compresses a 16 by 16 JPEG in memory and writes a small TIFF to a memory file, then saves four
// seeds, each a selector byte followed by its payload. One resource block is shared: it goes into
// the JPEG, into a TIFF tag and out as a seed of its own. A seed whose file cannot be opened is
// skipped.
static void save(const std::string& path, unsigned char selector, const unsigned char* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fputc(selector, f);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string out = argv[1];
    JpegCompressor c;
    c.create();
    std::unique_ptr<IBufferedJpegCompressor> dest(c.createAndInitBufferedCompressor());
    c.setImageWidth(16);
    c.setImageHeight(16);
    c.setInputComponents(3);
    c.setInputColorSpace(2);
    c.setDefaults();
    c.setQuality(80, true);
    c.start(true);
    std::vector<unsigned char> icc(300, 7), xmp(60, 'x');
    c.writeIccProfile(icc.data(), unsigned(icc.size()));
    c.writeXmpProfile(xmp.data(), unsigned(xmp.size()));
    // The closing 30 is the length of what the next lines append: 4 + 24 + 2 bytes. Change it
    // together with them.
    std::vector<unsigned char> iptc = {'8', 'B', 'I', 'M', 4, 12, 0, 0, 0, 0, 0, 30};
    iptc.insert(iptc.end(), {0, 0, 0, 1});
    iptc.resize(iptc.size() + 24, 0);
    iptc.insert(iptc.end(), {0xFF, 0xD8});
    c.writeIptcProfile(iptc.data(), unsigned(iptc.size()));
    std::vector<unsigned char> row(16 * 3);
    for (int y = 0; y < 16; ++y) {
        // Values wrap at 256: the last byte of the last row is 47 * 5 + 15 * 9 = 370, stored as
        // 114.
        for (int x = 0; x < 48; ++x)
            row[size_t(x)] = static_cast<unsigned char>(x * 5 + y * 9);
        unsigned char* rows[1] = {row.data()};
        c.writeScanlines(rows, 1);
    }
    c.finish();
    // The size is taken after finish, when the compressed stream is complete.
    std::vector<unsigned char> jpeg(dest->size());
    dest->serializeData(jpeg.data());
    save(out + "/jpeg-markers", 0, jpeg.data(), jpeg.size());

    const long fd = mfs_open(nullptr, 0, 0, "w");
    TIFF* tif = TIFFMemOpen(int(fd), "seed", "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(8));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(4));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    // Four rows at two per strip give two strips.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(2));
    TIFFSetField(tif, TIFFTAG_PHOTOSHOP, uint32_t(iptc.size()), iptc.data());
    std::vector<uint16_t> line(8 * 3, 1234);
    for (uint32_t y = 0; y < 4; ++y)
        TIFFWriteScanline(tif, line.data(), y, 0);
    // Closing writes out the TIFF directory, so the memory file is mapped only afterwards.
    TIFFClose(tif);
    char* base = nullptr;
    unsigned long size = 0;
    mfs_map(fd, &base, &size);
    save(out + "/tiff-strips", 1, reinterpret_cast<unsigned char*>(base), size);
    // Comes after the save, which still reads through the mapped pointer.
    mfs_destroy(fd, true);
    save(out + "/resources", 2, iptc.data(), iptc.size());
    // This seed starts with two bytes before the JPEG: the 3 that save writes, then this 2.
    std::vector<unsigned char> loader = {2};
    loader.insert(loader.end(), jpeg.begin(), jpeg.end());
    save(out + "/image-loader", 3, loader.data(), loader.size());
    return 0;
}
