// libFuzzer target for the outside-input readers of the raw library: the JPEG marker
// readers (ICC, XMP, IPTC and image resources) over the codec wrapper, and TIFF read
// through a memory file, and the image loader. The first byte chooses the reader. A decode the
// codec finds whole, of an input libjpeg at its strictest calls damaged, is a finding.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Utilities/Image/BImage.h"
#include "Utilities/Jpeg/JpegDecompressor.h"
#include "Utilities/Jpeg/JpegMarkers.h"
#include "TIFF/MemoryFiles.h"

#include "../../shims/imageio/fuzz/StrictDecode.h"

namespace {
void fuzzJpeg(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> copy(data, data + size);
    // What the codec met, once it decoded every row; Truncated while it has not.
    JpegDecompressor::Damage damage = JpegDecompressor::Damage::Truncated;
    try {
        JpegDecompressor d;
        d.create();
        d.saveMarkers(JPEG_APP0 + 1, 0xFFFF);
        d.saveMarkers(JPEG_APP0 + 13, 0xFFFF);
        d.setupReadIccProfile();
        d.setSourceMemory(copy.data(), copy.size());
        if (d.readHeader(true) != 1)
            return;
        unsigned char* icc = nullptr;
        unsigned len = 0;
        if (d.readIccProfile(&icc, &len))
            std::free(icc);
        unsigned char* xmp = nullptr;
        d.readXmpPacket(&xmp, &len);
        unsigned char* iptc = nullptr;
        if (d.readIptcProfile(&iptc, &len) && len >= 14) {
            Utilities::PhotoshopApp13::SourceData src{reinterpret_cast<const char*>(iptc + 14), len - 14};
            char* thumb = nullptr;
            int tlen = 0;
            if (Utilities::PhotoshopApp13::extractJpegThumbnail(src, &thumb, &tlen))
                delete[] thumb;
        }
        if (uint64_t(d.imageWidth()) * d.imageHeight() > 4000000)
            return;
        d.setupScaleForSize(256);
        if (!d.start())
            return;
        std::vector<unsigned char> row(size_t(d.outputWidth()) * size_t(d.outputComponetsNumber()));
        while (d.outputScanline() < d.outputHeight() && d.damage() == JpegDecompressor::Damage::None) {
            unsigned char* rows[1] = {row.data()};
            if (d.readScanlines(rows, 1) != 1)
                break;
        }
        if (d.damage() == JpegDecompressor::Damage::None && d.outputScanline() == d.outputHeight())
            d.finish();
        if (d.outputScanline() == d.outputHeight() || d.damage() != JpegDecompressor::Damage::None)
            damage = d.damage();
    } catch (const LibjpegError&) {
        return;
    }
    // The codec saw no damage where libjpeg at its strictest does: a finding.
    if (damage == JpegDecompressor::Damage::None) {
        const strict::Verdict verdict = strict::jpeg::decode(data, size);
        if (verdict.damaged) {
            fprintf(stderr, "the codec took an input the strict decode calls damaged (%s)\n", verdict.why.c_str());
            abort();
        }
    }
}

void fuzzTiff(const uint8_t* data, size_t size)
{
    std::vector<char> copy(data, data + size);
    const long fd = mfs_open(copy.data(), int(copy.size()), int(copy.size()), "r");
    if (fd < 0)
        return;
    if (TIFF* tif = TIFFMemOpen(int(fd), "fuzz", "r")) {
        for (int dir = 0; dir < 4; ++dir) {
            uint32_t w = 0, h = 0;
            TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
            const tmsize_t strip = TIFFStripSize(tif);
            if (strip > 0 && strip < (1 << 22) && uint64_t(w) * h < 4000000) {
                std::vector<char> buf(static_cast<size_t>(strip));
                for (uint32_t s = 0; s < TIFFNumberOfStrips(tif) && s < 64; ++s)
                    TIFFReadEncodedStrip(tif, s, buf.data(), strip);
            }
            void* resources = nullptr;
            uint32_t count = 0;
            if (TIFFGetField(tif, TIFFTAG_PHOTOSHOP, &count, &resources) && resources) {
                Utilities::PhotoshopApp13::SourceData src{static_cast<const char*>(resources), count};
                char* thumb = nullptr;
                int tlen = 0;
                if (Utilities::PhotoshopApp13::extractJpegThumbnail(src, &thumb, &tlen))
                    delete[] thumb;
            }
            if (!TIFFReadDirectory(tif))
                break;
        }
        TIFFClose(tif);
    } else {
        mfs_close(fd);
    }
    mfs_destroy(fd, false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    switch (data[0] % 4) {
    case 3: {
        // The image loader over the same streams: 16-bit planar, scaled by the second byte.
        if (size < 2)
            break;
        delete BImage::loadJpegMemory(data + 2, int(size - 2), 16, data[1] % 9, 1, true, nullptr);
        break;
    }
    case 0:
        fuzzJpeg(data + 1, size - 1);
        break;
    case 1:
        fuzzTiff(data + 1, size - 1);
        break;
    default: {
        Utilities::PhotoshopApp13::SourceData src{reinterpret_cast<const char*>(data + 1), size - 1};
        char* thumb = nullptr;
        int len = 0;
        if (Utilities::PhotoshopApp13::extractJpegThumbnail(src, &thumb, &len))
            delete[] thumb;
    }
    }
    return 0;
}
