#pragma once
// Metadata segments of JPEG streams: ICC profiles in APP2, XMP in APP1 and IPTC inside
// image resources in APP13; and the walk over image resource blocks ("8BIM").

#include <cstdint>
#include <cstdio>
#include <functional>
#include <jpeglib.h>

void write_icc_profile(jpeg_compress_struct* cinfo, const unsigned char* data, unsigned length);
void write_xmp_profile(jpeg_compress_struct* cinfo, const unsigned char* packet, unsigned length);
void write_iptc_profile(jpeg_compress_struct* cinfo, const unsigned char* data, unsigned length);

void setup_read_icc_profile(jpeg_decompress_struct* cinfo);
bool read_icc_profile(jpeg_decompress_struct* cinfo, unsigned char** data, unsigned* length);
bool read_xmp_packet(jpeg_decompress_struct* cinfo, unsigned char** data, unsigned* length);
bool read_iptc_profile(jpeg_decompress_struct* cinfo, unsigned char** data, unsigned* length);

namespace Utilities {

class PhotoshopApp13
{
public:
    struct SourceData {
        const char* data = nullptr;
        uint64_t size = 0;
    };
    struct Resource {
        uint16_t id = 0;
    };
    using Handler = std::function<bool(const PhotoshopApp13&)>;

    // Reads one block; the block length, or -1 when it does not start with "8BIM".
    // The caller guarantees the block's bytes are readable; extractResource checks bounds.
    int parse(const char* block);
    bool createJpegThumbnail(char** data, int* length) const;

    static bool extractResource(const SourceData& source, Resource id, const Handler& handler);
    static bool extractJpegThumbnail(const SourceData& source, char** data, int* length);

    uint16_t resourceId() const { return m_id; }
    uint32_t dataSize() const { return m_size; }
    const unsigned char* data() const { return m_data; }

private:
    uint16_t m_id = 0;
    uint32_t m_size = 0;
    const unsigned char* m_data = nullptr;
};

} // namespace Utilities
