/*
 * Writes ICC, XMP and IPTC data into the marker segments of a JPEG being compressed, and finds
 * them again among the markers libjpeg saved while reading a header. An ICC profile may span
 * several numbered segments, which the reader puts together in a new buffer; the XMP and IPTC
 * readers return pointers into libjpeg's own marker list. Readers see only marker types registered
 * with jpeg_save_markers before the header was read. The second half walks the "8BIM" blocks of
 * image resources, hands the block with a wanted id to a handler, and copies a JPEG thumbnail out
 * of it.
 */
#include "Utilities/Jpeg/JpegMarkers.h"

#include <QDebug>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {
constexpr int kIccMarker = JPEG_APP0 + 2;
constexpr int kXmpMarker = JPEG_APP0 + 1;
constexpr int kIptcMarker = JPEG_APP0 + 13;
constexpr unsigned kIccOverhead = 14;
constexpr unsigned kChunk = 65486; // payload per APP2 / APP13 segment
const char kIccId[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
const char kXmpId[] = "http://ns.adobe.com/xap/1.0/";
constexpr unsigned kXmpSignature = 29; // identifier and its zero byte
const char kPhotoshopId[14] = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};

// Each byte is widened to unsigned before the shift, as a first byte of 0x80 or more would not fit
// a signed int.
uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t be16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }
} // namespace

// Splits the profile into numbered APP2 segments: 100000 bytes make two, with 65486 and 34514
// bytes. Like the other writers, it must run after jpeg_start_compress and before the first row,
// where libjpeg accepts markers.
void write_icc_profile(jpeg_compress_struct* cinfo, const unsigned char* data, unsigned length)
{
    if (length == 0 || !data)
        return;
    unsigned count = length / kChunk + (length % kChunk ? 1 : 0);
    unsigned seq = 1;
    while (length > 0) {
        unsigned n = length < kChunk ? length : kChunk;
        length -= n;
        jpeg_write_m_header(cinfo, kIccMarker, n + kIccOverhead);
        for (char c : kIccId)
            jpeg_write_m_byte(cinfo, c);
        // The number counts from 1 and stands, with the total, in every segment; read_icc_profile
        // orders and checks the segments by these two bytes.
        jpeg_write_m_byte(cinfo, int(seq & 0xFF));
        jpeg_write_m_byte(cinfo, int(count & 0xFF));
        while (n--)
            jpeg_write_m_byte(cinfo, *data++);
        ++seq;
    }
}

void write_xmp_profile(jpeg_compress_struct* cinfo, const unsigned char* packet, unsigned length)
{
    // A segment holds at most 65533 bytes after its length field, and 65504 plus the 29 of the
    // identifier is just that. The packet is not split, so a longer one is left out.
    if (length > 65504) {
        qDebug("XMP packet is too large for one JPEG marker. No data written");
        return;
    }
    std::vector<unsigned char> buffer(length + kXmpSignature);
    std::memcpy(buffer.data(), kXmpId, kXmpSignature); // includes the terminating zero
    if (length)
        std::memcpy(buffer.data() + kXmpSignature, packet, length);
    jpeg_write_m_header(cinfo, kXmpMarker, length + kXmpSignature);
    for (unsigned char b : buffer)
        jpeg_write_m_byte(cinfo, b);
}

void write_iptc_profile(jpeg_compress_struct* cinfo, const unsigned char* data, unsigned length)
{
    if (!data)
        return;
    while (length > 0) {
        unsigned n = length < kChunk ? length : kChunk;
        length -= n;
        jpeg_write_m_header(cinfo, kIptcMarker, n + 14);
        for (char c : kPhotoshopId)
            jpeg_write_m_byte(cinfo, c);
        while (n--)
            jpeg_write_m_byte(cinfo, *data++);
    }
}

void setup_read_icc_profile(jpeg_decompress_struct* cinfo)
{
    // Covers APP2 only; for XMP and IPTC the caller has to register APP1 and APP13 itself.
    jpeg_save_markers(cinfo, kIccMarker, 0xFFFF);
}

// Joins the segments in the order of their numbers, whatever their order in the file. A repeated,
// missing or out of range number, or totals that differ, make it return false with null and 0. On
// success the caller owns the buffer and releases it with free.
bool read_icc_profile(jpeg_decompress_struct* cinfo, unsigned char** data, unsigned* length)
{
    *data = nullptr;
    *length = 0;
    unsigned count = 0;
    unsigned payload[256] = {0};
    bool seen[256] = {false};
    auto isIcc = [](jpeg_saved_marker_ptr m) {
        return m->marker == kIccMarker && m->data_length >= kIccOverhead &&
               std::memcmp(m->data, kIccId, sizeof kIccId) == 0;
    };
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (!isIcc(m))
            continue;
        unsigned s = m->data[12], c = m->data[13];
        if (count == 0)
            count = c;
        else if (c != count)
            return false;
        // The number is one byte, so it fits the 256-entry arrays. A stated total of 0 also ends
        // here, as no number lies between 1 and 0.
        if (s == 0 || s > count || seen[s])
            return false;
        seen[s] = true;
        payload[s] = m->data_length - kIccOverhead;
    }
    if (count == 0)
        return false;
    unsigned offset[256] = {0};
    unsigned total = 0;
    for (unsigned s = 1; s <= count; ++s) {
        if (!seen[s])
            return false;
        // Payloads of 65486 and 34514 bytes get the offsets 0 and 65486, and a total of 100000.
        offset[s] = total;
        total += payload[s];
    }
    if (total == 0)
        return false;
    unsigned char* out = static_cast<unsigned char*>(std::malloc(total));
    if (!out)
        return false;
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (!isIcc(m))
            continue;
        unsigned s = m->data[12];
        std::memcpy(out + offset[s], m->data + kIccOverhead, payload[s]);
    }
    *data = out;
    *length = total;
    return true;
}

// The result points into the saved marker, so it must not be freed and lasts only as long as the
// marker list. The first segment with the identifier decides; callers must go by the return value,
// since the outputs may be set even when it is false.
bool read_xmp_packet(jpeg_decompress_struct* cinfo, unsigned char** data, unsigned* length)
{
    *data = nullptr;
    *length = 0;
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker != kXmpMarker || m->data_length < kXmpSignature || std::memcmp(m->data, kXmpId, 27) != 0)
            continue;
        if (m->data_length == kXmpSignature)
            return false; // an empty packet has no first byte to look at
        *data = m->data + kXmpSignature;
        *length = m->data_length - kXmpSignature;
        // One stray zero byte before the packet is stepped over; a second one makes the packet
        // unusable.
        if (**data != 0)
            return true;
        qDebug("Badly formed embedded xmp. Attempting to skip extra NULL");
        *data = m->data + kXmpSignature + 1;
        *length = m->data_length - kXmpSignature - 1;
        return *length > 0 && **data != 0;
    }
    return false;
}

bool read_iptc_profile(jpeg_decompress_struct* cinfo, unsigned char** data, unsigned* length)
{
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        // Only the first 12 bytes of the identifier are compared, up to the dot. The result
        // includes the identifier and belongs to the marker list; without a match the outputs keep
        // their values.
        if (m->marker == kIptcMarker && m->data_length >= 16 && std::memcmp(m->data, kPhotoshopId, 12) == 0) {
            *data = m->data;
            *length = m->data_length;
            return true;
        }
    }
    return false;
}

namespace Utilities {

namespace {
// Length of the block at p of at most avail bytes, or -1 for a bad signature, -2 when the
// block does not fit.
int64_t blockLength(const unsigned char* p, uint64_t avail, uint16_t* id, uint32_t* size,
                    const unsigned char** dataPtr)
{
    if (avail < 4 || std::memcmp(p, "8BIM", 4) != 0)
        return -1;
    if (avail < 7)
        return -2;
    // The name is a length byte and k characters, padded to an even size: k = 0 takes 2 bytes, k =
    // 4 and k = 5 both take 6.
    unsigned k = p[6];
    unsigned E = (1 + k + 1) & ~1u;
    if (avail < uint64_t(6) + E + 4)
        return -2;
    *id = be16(p + 4);
    *size = be32(p + 6 + E);
    *dataPtr = p + 10 + E;
    // An unnamed block with 5 data bytes is 10 + 2 + 5 + 1 = 18 bytes long, the last being the
    // pad.
    int64_t len = int64_t(10) + E + *size + (*size & 1);
    // The final pad byte of an odd-sized last block is often missing; the data must fit.
    if (uint64_t(10) + E + *size > avail)
        return -2;
    return len;
}
} // namespace

int PhotoshopApp13::parse(const char* block)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(block);
    if (std::memcmp(p, "8BIM", 4) != 0)
        return -1;
    unsigned k = p[6];
    unsigned E = (1 + k + 1) & ~1u;
    m_id = be16(p + 4);
    m_size = be32(p + 6 + E);
    // Points into the caller's block, which has to outlive this object's use.
    m_data = p + 10 + E;
    return int(10 + E + m_size + (m_size & 1));
}

// The JPEG follows a 28-byte header whose first word must be 1. On success the caller owns the
// copy and releases it with delete[]; the length can be 0.
bool PhotoshopApp13::createJpegThumbnail(char** data, int* length) const
{
    if (!m_data || m_size < 28 || be32(m_data) != 1)
        return false;
    const uint32_t n = m_size - 28;
    char* out = new char[n ? n : 1];
    std::memcpy(out, m_data + 28, n);
    *data = out;
    *length = int(n);
    return true;
}

// The data must begin at a "8BIM" signature, so the identifier that read_iptc_profile leaves in
// front has to be skipped first. The first block with the id settles the result, even when the
// handler returns false; a malformed block before it ends the walk.
bool PhotoshopApp13::extractResource(const SourceData& source, Resource id, const Handler& handler)
{
    if (!handler)
        throw std::invalid_argument("PhotoshopApp13::extractResource: no handler");
    const unsigned char* base = reinterpret_cast<const unsigned char*>(source.data);
    uint64_t offset = 0;
    while (base && offset < source.size) {
        PhotoshopApp13 r;
        int64_t len = blockLength(base + offset, source.size - offset, &r.m_id, &r.m_size, &r.m_data);
        if (len < 0)
            return false;
        if (r.m_id == id.id)
            return handler(r);
        // A last block without its pad byte moves the offset one past the size, and the loop
        // condition then ends the walk.
        offset += uint64_t(len);
    }
    return false;
}

bool PhotoshopApp13::extractJpegThumbnail(const SourceData& source, char** data, int* length)
{
    Resource id;
    id.id = 1036;
    // Capturing by reference works because the handler runs before extractResource returns.
    return extractResource(source, id, [&](const PhotoshopApp13& r) { return r.createJpegThumbnail(data, length); });
}

} // namespace Utilities
