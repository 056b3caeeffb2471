// The LibRaw binding of the camera raw readers; see LibRawSource.h.

#include "cameras/LibRawSource.h"
#include "lmv/RegularQFile.h"

#include "cameras/CanonLosslessJpeg.h"
#include "cameras/CiffHeap.h"
#include "cameras/ImageDataCheck.h"
#include "cameras/RawExtents.h"
#include "cameras/SideBySide.h"

#include "Utilities/Image/BufferedPointer.h"

#include <libraw/libraw.h>

#include <QFile>
#include <QImage>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <unistd.h>
#include <endian.h>
#include <strings.h>

namespace {

// The least bits per sample any supported compression spends: a claimed size beyond the
// file's bits at this rate cannot be real data.
constexpr int64_t kMinBitsPerSample = 1;

int tableBits(int white)
{
    int b = 8;
    while (b < 16 && (1 << b) < white)
        ++b;
    return b;
}

// The EXIF orientation of LibRaw's flip code (its bit 0 mirrors left to right, bit 1 top to
// bottom, bit 2 exchanges the axes); the mirrored ones too, so the file's value is kept.
int orientationOfFlip(int flip)
{
    static const int orientation[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip < 8 ? orientation[flip] : 1;
}

// Bytes per value of a TIFF field type; 0 for a type no reader knows.
int typeBytes(unsigned type)
{
    switch (type) {
    case 1: case 2: case 6: case 7:
        return 1;
    case 3: case 8:
        return 2;
    case 4: case 9: case 11: case 13:
        return 4;
    case 5: case 10: case 12:
        return 8;
    default:
        return 0;
    }
}

bool isCiff(const unsigned char* bytes, uint64_t size) { return size >= 14 && std::memcmp(bytes + 6, "HEAPCCDR", 8) == 0; }

// The maker note (tag 37500) at `at`, of `bytes` bytes: its first directory walked as the
// container's, each entry's data within the file (a white balance or a black level pointing past
// the end would be read from beyond it). Makers whose notes start with a mark of their own have
// their directory's place and base read from it; any other note that holds a directory where it
// starts is walked with its offsets counted from the file's start, as most makers count them (a
// note counting from its own start then points further still, so none is refused that lies
// inside). A note that holds no directory passes.
bool makerNoteInside(const unsigned char* file, uint64_t size, uint64_t at, uint64_t bytes, bool little,
                     const QByteArray& make, QString& why)
{
    const unsigned char* m = file + at;
    uint64_t ifd = 0, base = 0;  // the directory's place and what its offsets count from
    bool order = little;
    // Whether the directory must be there: a mark names one; a bare note may be text or a table.
    bool marked = true;
    const auto byteOrder = [&](const unsigned char* p) { return std::memcmp(p, "II", 2) == 0 || std::memcmp(p, "MM", 2) == 0; };
    if (bytes >= 18 && std::memcmp(m, "Nikon\0\x02", 7) == 0 && byteOrder(m + 10)) {
        base = at + 10;  // a TIFF header of its own
        order = m[10] == 'I';
        const auto h32 = [&](uint64_t a) {
            return order ? uint64_t(file[a]) | uint64_t(file[a + 1]) << 8 | uint64_t(file[a + 2]) << 16 | uint64_t(file[a + 3]) << 24
                         : uint64_t(file[a]) << 24 | uint64_t(file[a + 1]) << 16 | uint64_t(file[a + 2]) << 8 | file[a + 3];
        };
        ifd = base + h32(base + 4);
    } else if (bytes >= 10 && std::memcmp(m, "Nikon\0\x01", 7) == 0) {
        ifd = at + 8;
    } else if (bytes >= 14 && (std::memcmp(m, "SONY DSC \0\0\0", 12) == 0 || std::memcmp(m, "SONY CAM \0\0\0", 12) == 0 ||
                               std::memcmp(m, "Panasonic\0\0\0", 12) == 0)) {
        ifd = at + 12;
    } else if (bytes >= 16 && std::memcmp(m, "OLYMPUS\0", 8) == 0 && byteOrder(m + 8)) {
        base = at;
        order = m[8] == 'I';
        ifd = at + 12;
    } else if (bytes >= 10 && (std::memcmp(m, "OLYMP\0", 6) == 0 || std::memcmp(m, "EPSON\0", 6) == 0)) {
        ifd = at + 8;
    } else if (bytes >= 12 && std::memcmp(m, "FUJIFILM", 8) == 0) {
        base = at;
        order = true;
        ifd = at + (uint64_t(m[8]) | uint64_t(m[9]) << 8 | uint64_t(m[10]) << 16 | uint64_t(m[11]) << 24);
    } else if (bytes >= 8 && (std::memcmp(m, "AOC\0", 4) == 0 || std::memcmp(m, "QVC\0", 4) == 0)) {
        // Pentax (and Casio): a byte order of its own after the mark, if any; offsets from the
        // file's start.
        if (byteOrder(m + 4))
            order = m[4] == 'I';
        ifd = at + 6;
    } else if (bytes >= 12 && std::memcmp(m, "PENTAX \0", 8) == 0 && byteOrder(m + 8)) {
        base = at;  // offsets from the note's start
        order = m[8] == 'I';
        ifd = at + 10;
    } else if (size >= 10 && std::memcmp(file + 8, "CR", 2) == 0) {
        ifd = at;  // a CR2's Canon note: a directory as it stands, offsets from the file's start
    } else if (bytes >= 2) {
        ifd = at;
        marked = false;
        if (make.startsWith("SAMSUNG"))
            base = at;  // Samsung's count from the note's start
    } else {
        return true;
    }
    const auto u16 = [&](uint64_t a) -> uint64_t {
        return order ? uint64_t(file[a]) | uint64_t(file[a + 1]) << 8 : uint64_t(file[a]) << 8 | file[a + 1];
    };
    const auto u32 = [&](uint64_t a) -> uint64_t { return order ? u16(a) | u16(a + 2) << 16 : u16(a) << 16 | u16(a + 2); };
    if (ifd + 2 > size) {
        why = QStringLiteral("its maker note's directory lies outside the file");
        return false;
    }
    const uint64_t count = u16(ifd);
    if (!marked) {
        // A directory of the note's own bytes, each entry of a type a directory holds.
        if (count == 0 || 2 + count * 12 > bytes)
            return true;
        for (uint64_t i = 0; i < count; ++i)
            if (typeBytes(unsigned(u16(ifd + 2 + i * 12 + 2))) == 0)
                return true;
    }
    if (ifd + 2 + count * 12 > size) {
        why = QStringLiteral("its maker note's directory runs past the file's end");
        return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t e = ifd + 2 + i * 12;
        const unsigned tag = unsigned(u16(e)), type = unsigned(u16(e + 2));
        const uint64_t length = u32(e + 4) * uint64_t(typeBytes(type));
        if (typeBytes(type) == 0 || length <= 4)
            continue;
        const uint64_t data = base + u32(e + 8);
        if (data > size || length > size - data) {
            why = QStringLiteral("its maker note's entry for tag %1 points outside the file").arg(tag);
            return false;
        }
    }
    return true;
}

// The strips (or tiles) of one image directory, as its tags give them.
struct ImagePieces
{
    struct Piece
    {
        uint64_t offset, bytes;
    };
    std::vector<Piece> pieces;
    bool tiled = false;
    uint64_t width = 0, height = 0, rowsPerStrip = 0, bits = 0, samples = 1, planes = 1;
};

// A directory's pieces within the file, and no piece starting inside another: doubled byte counts
// run into the next strip or past the end. Pieces at one offset (some writers share one strip's
// bytes) and gaps between pieces pass.
bool piecesInside(const ImagePieces& image, uint64_t size, QString& why)
{
    const char* kind = image.tiled ? "tile" : "strip";
    std::vector<size_t> order;
    for (size_t i = 0; i < image.pieces.size(); ++i) {
        const ImagePieces::Piece& p = image.pieces[i];
        // One that starts inside the file and runs past its end is what a cut copy leaves (or a
        // byte count that lies); one that starts past it has a damaged offset.
        if (p.offset > size || p.bytes > size - p.offset) {
            why = QStringLiteral("%1its %2 %3 (%4 bytes at offset %5) lies past the end of the file (%6 bytes)")
                      .arg(p.offset < size ? QStringLiteral("unexpected end of file: ") : QString(), QLatin1String(kind),
                           QString::number(i), QString::number(p.bytes), QString::number(p.offset),
                           QString::number(size));
            return false;
        }
        if (p.bytes > 0)
            order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return image.pieces[a].offset < image.pieces[b].offset ||
               (image.pieces[a].offset == image.pieces[b].offset && a < b);
    });
    for (size_t k = 1; k < order.size(); ++k) {
        const ImagePieces::Piece &a = image.pieces[order[k - 1]], &b = image.pieces[order[k]];
        if (b.offset != a.offset && b.offset < a.offset + a.bytes) {
            why = QStringLiteral("its %1 %2 (%3 bytes at offset %4) runs into %1 %5 at offset %6 (its byte count "
                                 "does not match)")
                      .arg(QLatin1String(kind), QString::number(order[k - 1]), QString::number(a.bytes),
                           QString::number(a.offset), QString::number(order[k]), QString::number(b.offset));
            return false;
        }
    }
    return true;
}

using rawextents::Extent;

// An image's pieces clear of the container's structure (see RawExtents.h).
bool piecesClearOfStructure(const ImagePieces& image, const std::vector<Extent>& extents, QString& why)
{
    std::vector<rawextents::Piece> pieces;
    for (const ImagePieces::Piece& p : image.pieces)
        pieces.push_back({p.offset, p.bytes});
    why = rawextents::overlap(pieces, image.tiled, extents);
    return why.isEmpty();
}

// LibRaw takes a TIFF directory entry's data from wherever its offset points and can read a
// pattern or matrix of garbage past the file's end (a crash in its 0.20 parser). A TIFF-based
// container (the main chain, its sub-directories and the EXIF directory) is therefore checked
// first: every entry's data must lie inside the file, and so must every image's strips or tiles
// (see piecesInside), clear of the container's own bytes (see RawExtents.h), and no directory may
// be reached twice (a loop). Other containers pass unchecked. The images' pieces go to `images`.
bool tiffEntriesInside(const unsigned char* bytes, uint64_t size, QString& why, std::vector<ImagePieces>& images)
{
    if (size < 8 || !((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')))
        return true;
    const bool little = bytes[0] == 'I';
    auto u16 = [&](uint64_t at) -> unsigned {
        return little ? unsigned(bytes[at]) | unsigned(bytes[at + 1]) << 8 : unsigned(bytes[at]) << 8 | bytes[at + 1];
    };
    auto u32 = [&](uint64_t at) -> uint64_t {
        return little ? uint64_t(u16(at)) | uint64_t(u16(at + 2)) << 16 : uint64_t(u16(at)) << 16 | u16(at + 2);
    };
    // LibRaw reads any file with a TIFF byte order as a TIFF whatever its version number (ORF
    // and RW2 have their own), except Canon's CRW heap, whose directory comes last.
    if (isCiff(bytes, size))
        return CiffHeap::directoryInside(bytes, size, why);
    const bool panasonic = little && bytes[2] == 'U' && bytes[3] == 0;
    std::vector<uint64_t> pending{u32(4)}, seen;
    std::vector<Extent> extents;
    // A CR2's header goes on with its mark and the raw directory's place.
    extents.push_back({0, size >= 16 && std::memcmp(bytes + 8, "CR", 2) == 0 ? 16u : 8u, 0});
    const size_t kMaxDirectories = 64;
    uint64_t makerNote = 0, makerNoteBytes = 0;
    QByteArray make;
    while (!pending.empty() && seen.size() < kMaxDirectories) {
        const uint64_t at = pending.back();
        pending.pop_back();
        if (at == 0)
            continue;
        if (std::find(seen.begin(), seen.end(), at) != seen.end()) {
            why = rawextents::loop(at);
            return false;
        }
        seen.push_back(at);
        if (at + 2 > size) {
            why = QStringLiteral("a directory lies outside the file");
            return false;
        }
        const unsigned count = u16(at);
        if (at + 2 + uint64_t(count) * 12 + 4 > size) {
            why = QStringLiteral("a directory runs past the file's end");
            return false;
        }
        extents.push_back({at, at + 2 + uint64_t(count) * 12 + 4, 0});
        ImagePieces image;
        std::vector<uint64_t> offsets, counts;
        for (unsigned i = 0; i < count; ++i) {
            const uint64_t e = at + 2 + uint64_t(i) * 12;
            const unsigned tag = u16(e), type = u16(e + 2);
            const uint64_t n = u32(e + 4), length = n * uint64_t(typeBytes(type));
            const uint64_t data = length <= 4 ? e + 8 : u32(e + 8);
            if (typeBytes(type) == 0 || length == 0)
                continue;
            if (data + length > size) {
                why = QStringLiteral("its directory entry for tag %1 points outside the file").arg(tag);
                return false;
            }
            if (length > 4)
                extents.push_back({data, data + length, tag});
            // A whole number of the entry, and all of them for the pieces' places and sizes.
            const bool whole = type == 3 || type == 4 || type == 13;
            const auto value = [&](uint64_t k) -> uint64_t { return type == 3 ? u16(data + 2 * k) : u32(data + 4 * k); };
            const auto all = [&](std::vector<uint64_t>& to) {
                to.clear();
                for (uint64_t k = 0; k < n; ++k)
                    to.push_back(value(k));
            };
            if (whole) {
                switch (tag) {
                case 256: image.width = value(0); break;
                case 257: image.height = value(0); break;
                case 258: image.bits = value(0); break;
                case 277: image.samples = value(0); break;
                case 278: image.rowsPerStrip = value(0); break;
                case 284: image.planes = value(0); break;
                case 273: all(offsets); break;
                case 279: all(counts); break;
                case 324: all(offsets); image.tiled = true; break;
                case 325: all(counts); break;
                // Panasonic's raw data offset, beside its strip byte count.
                case 280:
                    if (panasonic)
                        all(offsets);
                    break;
                default: break;
                }
            }
            // Sub-directories and the EXIF directory are walked too.
            if ((tag == 330 || tag == 34665) && (type == 4 || type == 13))
                for (uint64_t k = 0; k < std::min<uint64_t>(n, 16); ++k)
                    pending.push_back(u32(data + 4 * k));
            if (tag == 37500) {
                makerNote = data;
                makerNoteBytes = length;
            }
            if (tag == 271 && type == 2 && make.isEmpty())
                make = QByteArray(reinterpret_cast<const char*>(bytes + data), int(std::min<uint64_t>(length, 64)));
        }
        if (!offsets.empty() && offsets.size() == counts.size()) {
            for (size_t k = 0; k < offsets.size(); ++k)
                image.pieces.push_back({offsets[k], counts[k]});
            if (!piecesInside(image, size, why))
                return false;
            images.push_back(std::move(image));
        }
        pending.push_back(u32(at + 2 + uint64_t(count) * 12));
    }
    for (const ImagePieces& image : images)
        if (!piecesClearOfStructure(image, extents, why))
            return false;
    return makerNoteBytes == 0 || makerNoteInside(bytes, size, makerNote, makerNoteBytes, little, make, why);
}

// Raw data that need bytes past their strips, which the file holds: the strips' byte counts lie.
QString pastStripsReason()
{
    return QStringLiteral("its raw data run past the end of their strips (their byte count does not match)");
}

// The image whose pieces hold the raw data LibRaw unpacks from `dataOffset`; null when none does.
const ImagePieces* rawImage(const std::vector<ImagePieces>& images, uint64_t dataOffset)
{
    for (const ImagePieces& image : images)
        if (!image.pieces.empty() && image.pieces.front().offset == dataOffset)
            return &image;
    return nullptr;
}

// LibRaw's loaders of plain samples read rows x width x bits / 8 bytes of the strips (16 bits a
// sample for the unpacked loader, 8 for the 8-bit one, whatever the bits the file states): a strip
// that holds fewer (a halved byte count) leaves them short of rows, or has LibRaw take the data for
// another packing; one that holds a whole row more, or more strips than the rows fill, has a width,
// a height or bits per sample that lie (the rows would be read sheared, in part, or as another
// packing). Less than a row more is a writer's padding, and rows in a layout of LibRaw's load flags
// are judged only for what they lack. Only those loaders are judged: compressed
// strips have no fixed size (and some makers' compressed data are marked uncompressed).
bool stripsHoldTheirRows(const ImagePieces& image, const char* loader, unsigned loadFlags, QString& why)
{
    static const char* const plain[] = {"packed_load_raw()", "unpacked_load_raw()", "eight_bit_load_raw()"};
    if (std::none_of(std::begin(plain), std::end(plain), [&](const char* p) { return std::strcmp(p, loader) == 0; }))
        return true;
    if (image.tiled || image.width == 0 || image.height == 0 || image.bits == 0 || image.bits > 32 ||
        image.samples == 0 || image.samples > 16)
        return true;
    const uint64_t bits = std::strcmp(loader, "unpacked_load_raw()") == 0 && image.bits <= 16 ? 16
                          : std::strcmp(loader, "eight_bit_load_raw()") == 0              ? 8
                                                                                          : image.bits;
    const uint64_t rows = image.rowsPerStrip > 0 && image.rowsPerStrip < image.height ? image.rowsPerStrip : image.height;
    const uint64_t perPlane = image.planes == 2 ? 1 : image.samples;
    const uint64_t strips = (image.height + rows - 1) / rows;
    const uint64_t planes = image.planes == 2 ? image.samples : 1;
    // Strips of every plane one after another when they are separate; too few strips for the
    // rows is not judged here.
    if (image.pieces.size() < strips)
        return true;
    if (loadFlags == 0 && image.pieces.size() > strips * planes) {
        why = QStringLiteral("it has %1 strips, its %2 rows fill %3 (its height or rows per strip does not match)")
                  .arg(QString::number(image.pieces.size()), QString::number(image.height),
                       QString::number(strips * planes));
        return false;
    }
    const uint64_t rowBytes = image.width * bits * perPlane / 8;
    for (size_t i = 0; i < image.pieces.size(); ++i) {
        const uint64_t first = (i % strips) * rows, inStrip = std::min(rows, image.height - first);
        const uint64_t need = inStrip * image.width * bits * perPlane / 8;
        // Rows in a layout of the loader's flags (padded, say) hold more than their samples.
        const bool over = loadFlags == 0 && image.pieces[i].bytes >= need + std::max<uint64_t>(rowBytes, 1);
        if (image.pieces[i].bytes < need || over) {
            why = QStringLiteral("its strip %1 holds %2 bytes, its rows need %3 (its byte count does not match)")
                      .arg(QString::number(i), QString::number(image.pieces[i].bytes), QString::number(need));
            return false;
        }
    }
    return true;
}

// The file's bytes as LibRaw's loaders read them while they unpack, with `fill` served for up to
// `padding` bytes past the end instead of the end of the file, and a note of whether any was
// served. A loader that runs past the end does not always say so (a packed row missing its last
// bytes is read as bits of ones), but it always reads there: its samples then either do not
// depend on the fill (it only read ahead), or the data are cut short.
// The raw data's strips [stripFrom, stripTo), when known, end the data the same way for a loader
// that reads on from inside them (one that seeks elsewhere, to a table say, reads the file): a
// loader whose samples depend on what follows the strips needs more bytes than their counts give.
class EdgeStream : public LibRaw_abstract_datastream
{
public:
    EdgeStream(const unsigned char* data, uint64_t size, uint64_t padding, unsigned char fill, uint64_t stripFrom = 0,
               uint64_t stripTo = 0)
        : m_data(data), m_size(size), m_end(size + padding), m_fill(fill), m_stripFrom(stripFrom),
          m_stripTo(stripTo < size ? stripTo : 0), m_inner(const_cast<unsigned char*>(data), size_t(size))
    {
    }
    bool pastEnd() const { return m_pastEnd || m_pastStrips; }
    bool pastStrips() const { return m_pastStrips; }

    int valid() override { return 1; }
    int read(void* to, size_t size, size_t count) override
    {
        if (size == 0 || count == 0)
            return 0;
        const uint64_t want = uint64_t(size) * uint64_t(count);
        const uint64_t n = m_at < m_end ? std::min(want, m_end - m_at) : 0;
        const uint64_t last = dataEnd();
        const uint64_t real = m_at < last ? std::min(n, last - m_at) : 0;
        std::memcpy(to, m_data + m_at, size_t(real));
        if (n > real) {
            std::memset(static_cast<unsigned char*>(to) + real, m_fill, size_t(n - real));
            notePast(m_at + n);
        }
        if (want > n)
            m_pastEnd = true;
        m_at += n;
        // As LibRaw's own stream over memory counts them: a part of an item read is an item.
        return int((n + size - 1) / size);
    }
    int seek(INT64 offset, int whence) override
    {
        int64_t to = offset;
        if (whence == SEEK_CUR)
            to += int64_t(m_at);
        else if (whence == SEEK_END)
            to += int64_t(m_size);
        m_at = to < 0 ? 0 : std::min<uint64_t>(uint64_t(to), m_end);
        m_inStrips = m_stripTo > 0 && m_at >= m_stripFrom && m_at < m_stripTo;
        return 0;
    }
    INT64 tell() override { return INT64(m_at); }
    INT64 size() override { return INT64(m_size); }
    int get_char() override
    {
        if (m_at >= m_end) {
            m_pastEnd = true;
            return -1;
        }
        if (m_at >= dataEnd()) {
            notePast(m_at + 1);
            ++m_at;
            return m_fill;
        }
        return m_data[m_at++];
    }
    char* gets(char* s, int n) override
    {
        if (n <= 0)
            return nullptr;
        int i = 0;
        while (i < n - 1) {
            const int c = get_char();
            if (c < 0)
                break;
            s[i++] = char(c);
            if (c == '\n')
                break;
        }
        s[i] = '\0';
        return i ? s : nullptr;
    }
    // Text and JPEG data are read by the library's own stream, from the file's bytes alone.
    int scanf_one(const char* format, void* value) override
    {
        if (m_at >= m_size)
            m_pastEnd = true;
        m_inner.seek(INT64(std::min(m_at, m_size)), SEEK_SET);
        const int r = m_inner.scanf_one(format, value);
        m_at = uint64_t(m_inner.tell());
        return r;
    }
    int jpeg_src(void* jpeg) override
    {
        m_inner.seek(INT64(std::min(m_at, m_size)), SEEK_SET);
        return m_inner.jpeg_src(jpeg);
    }
    int eof() override { return m_at >= m_end; }
    void* make_jas_stream() override { return nullptr; }

private:
    // Where the bytes a read at the cursor may take end: the strips' end for a read from inside them.
    uint64_t dataEnd() const { return m_inStrips ? m_stripTo : m_size; }
    void notePast(uint64_t reached)
    {
        m_pastStrips = m_pastStrips || m_inStrips;
        m_pastEnd = m_pastEnd || reached > m_size;
    }

    const unsigned char* m_data;
    uint64_t m_size, m_end, m_at = 0;
    unsigned char m_fill;
    uint64_t m_stripFrom, m_stripTo;
    bool m_inStrips = false;
    bool m_pastEnd = false, m_pastStrips = false;
    LibRaw_buffer_datastream m_inner;
};

} // namespace

int CameraRawInfo::channelAt(int x, int y) const
{
    if (xtrans) {
        const int c = xtransPattern[((y % 6) + 6) % 6][((x % 6) + 6) % 6];
        return c == 0 ? 0 : c == 2 ? 3 : 1;
    }
    const bool redRow = (y & 1) == (gry & 1);
    const bool greenColumn = (x & 1) == (grx & 1);
    if (redRow)
        return greenColumn ? 1 : 0;
    return greenColumn ? 3 : 2;
}

bool LibRawSource::cameraMatrix(const float camXyz[4][3], const float rgbCam[3][4], const float preMul[4],
                                QVector<double>& matrix, QString& why)
{
    matrix = QVector<double>(9, 0.0);
    bool any = false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            matrix[i * 3 + j] = double(camXyz[i][j]);
            any = any || camXyz[i][j] != 0;
        }
    if (any)
        return true;
    // sRGB = rgbCam * balanced camera values, balanced = raw * preMul: raw = preMul^-1 *
    // rgbCam^-1 * (XYZ to sRGB) * XYZ.
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = double(rgbCam[i][j]);
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (!(std::fabs(det) > 1e-9)) {
        why = QStringLiteral("LibRaw gives no colour matrix for its camera");
        return false;
    }
    // LibRaw starts every file from the identity, so that a camera it has no colour data for
    // keeps it: taken as it stands, the sensor would be said to see sRGB's primaries.
    bool identity = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            identity = identity && m[i][j] == (i == j ? 1.0 : 0.0);
    if (identity) {
        why = QStringLiteral("LibRaw has no colour data for its camera (only its identity default)");
        return false;
    }
    double inverse[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            inverse[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
        }
    static const double xyzToSrgb[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                           {-0.9692660, 1.8760108, 0.0415560},
                                           {0.0556434, -0.2040259, 1.0572252}};
    const bool multipliers = preMul[0] > 0 && preMul[1] > 0 && preMul[2] > 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += inverse[i][k] * xyzToSrgb[k][j];
            matrix[i * 3 + j] = multipliers ? v / double(preMul[i]) : v;
        }
    return true;
}

class LibRawSource::Private : public LibRaw
{
public:
    Private() : LibRaw(LIBRAW_OPTIONS_NONE)
    {
        imgdata.params.max_raw_memory_mb = kMaxMemoryMb;
        set_dataerror_handler(&Private::dataError, this);
        set_memerror_handler(&Private::memoryError, this);
    }

    bool fail(Failure f, const QString& why)
    {
        failure = f;
        error = why;
        return false;
    }

    // Failure of a LibRaw call: its own reason, or the first data error it reported.
    bool failLibRaw(int code, bool opening)
    {
        if (!dataReason.isEmpty())
            return fail(Failure::Damaged, dataReason);
        // A CRW heap that LibRaw cannot read has lost what names its camera: LibRaw reads every
        // camera's heap.
        if (opening && code == LIBRAW_FILE_UNSUPPORTED && ciff)
            return fail(Failure::Damaged, QStringLiteral("its heap names no camera (a cut-off file?)"));
        if (opening && code == LIBRAW_FILE_UNSUPPORTED)
            return fail(Failure::Unsupported, QStringLiteral("its format is not one LibRaw can read"));
        if (code == LIBRAW_UNSUFFICIENT_MEMORY || code == LIBRAW_TOO_BIG)
            return fail(Failure::Damaged, QStringLiteral("it claims more data than can be held (%1)")
                                              .arg(QString::fromUtf8(libraw_strerror(code))));
        return fail(Failure::Damaged, QString::fromUtf8(libraw_strerror(code)).toLower());
    }

    bool identify(int64_t fileBytes);

    // LibRaw's unpacking, its loaders reading the file's bytes through an EdgeStream that serves
    // `fill` past the end (and, with `stripsEnd`, past the raw data's strips); `pastEnd` says
    // whether they read past either, `pastStrips` whether past the strips.
    int unpackFilled(unsigned char fill, bool& pastEnd, bool stripsEnd = false, bool* pastStrips = nullptr)
    {
        limitToStrips = stripsEnd && stripTo > 0;
        internal_data_t* const data = &libraw_internal_data.internal_data;
        LibRaw_abstract_datastream* const own = data->input;
        const int ownInternal = data->input_internal;
        EdgeStream edge(memory, memorySize, padding(), fill, stripsEnd ? stripFrom : 0, stripsEnd ? stripTo : 0);
        // LibRaw lets go of everything after an error, its stream too: not of this one.
        struct Restore
        {
            internal_data_t* data;
            LibRaw_abstract_datastream *own, *edge;
            int ownInternal;
            ~Restore()
            {
                if (data->input == edge) {
                    data->input = own;
                    data->input_internal = ownInternal;
                } else if (ownInternal) {
                    delete own;
                }
            }
        } restore{data, own, &edge, ownInternal};
        data->input = &edge;
        data->input_internal = 0;
        const int rc = LibRaw::unpack();
        pastEnd = edge.pastEnd();
        if (pastStrips)
            *pastStrips = edge.pastStrips();
        return rc;
    }
    // How far past the end the loaders find the fill: as far as two bytes a sample reach, within
    // a bound (data claimed beyond it find the end of the file at once).
    uint64_t padding() const
    {
        const uint64_t bytes = uint64_t(info.rawWidth) * uint64_t(info.rawHeight) * 2 + 4096;
        return bytes <= kMaxPadding ? bytes : 0;
    }
    static constexpr uint64_t kMaxPadding = uint64_t(512) << 20;
    // The samples of the raw area as unpacked, row by row.
    std::vector<uint16_t> rawSamples() const
    {
        const libraw_rawdata_t& raw = imgdata.rawdata;
        std::vector<uint16_t> out;
        if (!raw.raw_image || raw.sizes.raw_pitch < raw.sizes.raw_width * 2)
            return out;
        out.reserve(size_t(raw.sizes.raw_width) * raw.sizes.raw_height);
        for (unsigned y = 0; y < raw.sizes.raw_height; ++y) {
            const uint16_t* row = raw.raw_image + size_t(y) * (raw.sizes.raw_pitch / 2);
            out.insert(out.end(), row, row + raw.sizes.raw_width);
        }
        return out;
    }
    void readLevels();

    // LibRaw's loader of Canon's lossless JPEG, replaced for the unpacking by the faster one of
    // CanonLosslessJpeg where the file's bytes are in memory; frames it does not take go to
    // LibRaw's own.
    void useCanonLossless()
    {
        if (!memory || std::strcmp(unpack_function_name(), "lossless_jpeg_load_raw()") != 0 ||
            QString::fromUtf8(imgdata.idata.make).compare(QLatin1String("Canon"), Qt::CaseInsensitive) != 0)
            return;
        libRawLoader = load_raw;
        load_raw = static_cast<void (LibRaw::*)()>(&Private::canonLosslessLoadRaw);
    }
    // LibRaw's loaders of plain bit-packed and of 16-bit samples take the bytes one call at a
    // time (or copy, then swap them) on one thread: where the file's bytes are in memory and
    // hold all the data, the rows are unpacked here on a few threads, to the same values. Any
    // other layout (load flags), and samples LibRaw would call corrupt, go to LibRaw's own.
    void useRowLoaders()
    {
        if (!memory || libRawLoader || get_internal_data_pointer()->unpacker_data.load_flags != 0)
            return;
        const char* name = unpack_function_name();
        void (LibRaw::*mine)() = nullptr;
        if (std::strcmp(name, "packed_load_raw()") == 0)
            mine = static_cast<void (LibRaw::*)()>(&Private::packedLoadRaw);
        // LibRaw lifts the white level of a Hasselblad's unpacked data for the unpacking (and,
        // as below, a Nikon's): such files keep LibRaw's loader.
        else if (std::strcmp(name, "unpacked_load_raw()") == 0 && strcasecmp(imgdata.idata.make, "Hasselblad") != 0)
            mine = static_cast<void (LibRaw::*)()>(&Private::unpackedLoadRaw);
        if (!mine)
            return;
        libRawLoader = load_raw;
        load_raw = mine;
    }
    // Runs work(from, to) over bands of `rows` rows on up to kRowThreads threads.
    template <class Work> static void inBands(int rows, const Work& work)
    {
        const int threads = std::max(1, std::min({kRowThreads, int(std::thread::hardware_concurrency()), rows / 64}));
        const int step = (rows + threads - 1) / threads;
        runSideBySide(threads, [&](int k) { work(k * step, std::min(rows, (k + 1) * step)); });
    }
    static constexpr int kRowThreads = 8;
    void packedLoadRaw()
    {
        const libraw_internal_data_t* internal = get_internal_data_pointer();
        const int64_t at = internal->unpacker_data.data_offset;
        const int bps = internal->unpacker_data.tiff_bps;
        const int W = imgdata.sizes.raw_width, H = imgdata.sizes.raw_height;
        uint16_t* out = imgdata.rawdata.raw_image;
        // Each row starts a whole number of bytes on (LibRaw skips or reads again the bits
        // between); the bytes LibRaw would read must all be in the file.
        const int64_t rowBytes = int64_t(W) * bps / 8;
        const int64_t used = H > 0 ? ((int64_t(H) - 1) * rowBytes * 8 + int64_t(W) * bps + 7) / 8 : 0;
        // Rows that end inside a byte, which no camera writes, are left to LibRaw's own loader.
        if (bps < 1 || bps > 16 || W <= 0 || H <= 0 || !out || at <= 0 || (int64_t(W) * bps) % 8 != 0) {
            (this->*libRawLoader)();
            return;
        }
        // Data that run past the file's end, by a byte or more: LibRaw's loader would fill the
        // missing bits and carry on without a word.
        if (uint64_t(at) + uint64_t(used) > memorySize) {
            if (dataReason.isEmpty())
                dataReason = QStringLiteral("unexpected end of file");
            return;
        }
        const unsigned char* const data = memory + at;
        const unsigned char* const end = memory + memorySize;
        inBands(H, [&](int from, int to) {
            for (int row = from; row < to; ++row) {
                const unsigned char* line = data + int64_t(row) * rowBytes;
                uint16_t* dst = out + size_t(row) * size_t(W);
                for (int col = 0; col < W; ++col) {
                    const int64_t bit = int64_t(col) * bps;
                    const unsigned char* p = line + (bit >> 3);
                    uint64_t v = 0;
                    if (end - p >= 8) {
                        std::memcpy(&v, p, 8);
                        v = be64toh(v);
                    } else {
                        for (int k = 0; k < 8; ++k)
                            v = v << 8 | (p + k < end ? p[k] : 0);
                    }
                    dst[col] = uint16_t(v << (bit & 7) >> (64 - bps));
                }
            }
        });
        // Where LibRaw's reading would have left the file.
        internal->internal_data.input->seek(at + used, SEEK_SET);
    }
    void unpackedLoadRaw()
    {
        const libraw_internal_data_t* internal = get_internal_data_pointer();
        const int64_t at = internal->unpacker_data.data_offset;
        const int W = imgdata.sizes.raw_width, H = imgdata.sizes.raw_height;
        uint16_t* out = imgdata.rawdata.raw_image;
        const uint64_t bytes = uint64_t(W) * uint64_t(H) * 2;
        // A sample of the image area above its white level's bits is corrupt data, except for a
        // Nikon, whose level LibRaw lifts to 65535 for the unpacking (when its own loader runs).
        const bool nikon = strcasecmp(imgdata.idata.make, "Nikon") == 0;
        const auto libRaws = [&]() {
            const unsigned level = imgdata.color.maximum;
            if (nikon)
                imgdata.color.maximum = 65535;
            loadWithLibRaw();
            imgdata.color.maximum = level;
        };
        if (W <= 0 || H <= 0 || !out || at <= 0) {
            libRaws();
            return;
        }
        // Data that run past the file's end: LibRaw's reading from memory counts a last sample
        // missing its second byte as read, so a file one byte short would pass without a word.
        if (uint64_t(at) + bytes > memorySize) {
            if (dataReason.isEmpty())
                dataReason = QStringLiteral("unexpected end of file");
            return;
        }
        // As LibRaw's: samples in the file's byte order.
        const bool swap = (internal->unpacker_data.order == 0x4949) == (ntohs(0x1234) == 0x1234);
        int bits = 0;
        while (1 << ++bits < int(imgdata.color.maximum))
            ;
        const bool checked = imgdata.color.maximum < 0xffff && !nikon;
        const unsigned top = imgdata.sizes.top_margin, left = imgdata.sizes.left_margin;
        const unsigned height = imgdata.sizes.height, width = imgdata.sizes.width;
        const unsigned char* const data = memory + at;
        std::atomic<bool> corrupt{false};
        inBands(H, [&](int from, int to) {
            bool bad = false;
            for (int row = from; row < to; ++row) {
                uint16_t* dst = out + size_t(row) * size_t(W);
                const unsigned char* src = data + size_t(row) * size_t(W) * 2;
                if (swap) {
                    for (int col = 0; col < W; ++col)
                        dst[col] = uint16_t(src[2 * col] << 8 | src[2 * col + 1]);
                } else {
                    std::memcpy(dst, src, size_t(W) * 2);
                }
                if (checked && unsigned(row) - top < height)
                    for (unsigned col = left; col < left + width && col < unsigned(W); ++col)
                        bad |= (dst[col] >> bits) != 0;
            }
            if (bad)
                corrupt = true;
        });
        if (corrupt) {
            // LibRaw says where, as it reads.
            internal->internal_data.input->seek(at, SEEK_SET);
            libRaws();
            return;
        }
        internal->internal_data.input->seek(at + int64_t(bytes) - 2, SEEK_SET);
    }
    void canonLosslessLoadRaw()
    {
        const libraw_internal_data_t* internal = get_internal_data_pointer();
        const int64_t at = internal->unpacker_data.data_offset;
        uint16_t* out = imgdata.rawdata.raw_image;
        const size_t pitch = imgdata.sizes.raw_pitch ? imgdata.sizes.raw_pitch / 2 : imgdata.sizes.raw_width;
        std::string why;
        const auto decode = [&](uint64_t end) {
            return at > 0 && uint64_t(at) < end && out
                       ? CanonLosslessJpeg::decode(memory + at, size_t(end - uint64_t(at)), imgdata.sizes.raw_width,
                                                   imgdata.sizes.raw_height, internal->unpacker_data.cr2_slice, out,
                                                   pitch, why)
                       : CanonLosslessJpeg::Result::NotTaken;
        };
        // The stream within its strips: one that needs more is the count's fault only when the
        // file's bytes after them complete it.
        const bool inStrips = limitToStrips && stripTo > uint64_t(at) && stripFrom <= uint64_t(at);
        CanonLosslessJpeg::Result r = decode(inStrips ? stripTo : memorySize);
        if (r == CanonLosslessJpeg::Result::Damaged && inStrips) {
            why.clear();
            r = decode(memorySize);
            if (r == CanonLosslessJpeg::Result::Decoded && dataReason.isEmpty())
                dataReason = pastStripsReason();
        }
        if (r == CanonLosslessJpeg::Result::NotTaken)
            (this->*libRawLoader)();
        else if (r == CanonLosslessJpeg::Result::Damaged && dataReason.isEmpty())
            dataReason = QString::fromStdString(why);
    }

    void clearDataErrors() { libraw_internal_data.unpacker_data.data_error = 0; }

    // LibRaw's own loader of the file's kind, as unpack chose it.
    void loadWithLibRaw() { (this->*libRawLoader)(); }

    static void dataError(void* self, const char*, const int offset)
    {
        auto* p = static_cast<Private*>(self);
        if (!p->dataReason.isEmpty())
            return;
        p->dataReason = offset < 0 ? QStringLiteral("unexpected end of file")
                                   : QStringLiteral("corrupt data at offset %1").arg(offset);
    }
    static void memoryError(void* self, const char*, const char* where)
    {
        auto* p = static_cast<Private*>(self);
        if (p->dataReason.isEmpty())
            p->dataReason = QStringLiteral("memory for its data could not be had (%1)").arg(QString::fromUtf8(where));
    }

    CameraRawInfo info;
    Failure failure = Failure::None;
    QString error;
    QString dataReason;
    // The whole file when opened from a buffer; every byte is copied in, so none is cleared first.
    std::unique_ptr<unsigned char[]> bytes;
    size_t byteCount = 0;
    const unsigned char* memory = nullptr; // the file's bytes when opened from memory
    uint64_t memorySize = 0;
    void (LibRaw::*libRawLoader)() = nullptr;
    bool unpacked = false;
    bool ciff = false;  // the file starts with a CRW heap's header
    // The place of the strips that hold the raw data, [stripFrom, stripTo); stripTo 0 when unknown.
    uint64_t stripFrom = 0, stripTo = 0;
    bool limitToStrips = false; // the unpacking under way ends the raw data with their strips
};

bool LibRawSource::Private::identify(int64_t fileBytes)
{
    const libraw_iparams_t& id = imgdata.idata;
    const libraw_image_sizes_t& s = imgdata.sizes;
    info = CameraRawInfo();
    info.maker = QString::fromUtf8(id.make).simplified();
    info.model = QString::fromUtf8(id.model).simplified();
    const QString camera = (info.maker + QLatin1Char(' ') + info.model).simplified();
    if (id.dng_version)
        return fail(Failure::Unsupported, QStringLiteral("it is a DNG file (%1)").arg(camera));
    if (is_fuji_rotated())
        return fail(Failure::Unsupported, QStringLiteral("its sensor (%1) has a rotated SuperCCD layout").arg(camera));
    if (id.is_foveon || id.filters == 0)
        return fail(Failure::Unsupported,
                    is_sraw() ? QStringLiteral("it is a reduced-size raw (%1)").arg(camera)
                              : QStringLiteral("its sensor (%1) has no colour filter mosaic").arg(camera));
    if (id.colors != 3)
        return fail(Failure::Unsupported, QStringLiteral("its sensor (%1) has a four-colour filter").arg(camera));

    info.rawWidth = s.raw_width;
    info.rawHeight = s.raw_height;
    const int64_t samples = int64_t(s.raw_width) * int64_t(s.raw_height);
    if (samples <= 0 || s.width == 0 || s.height == 0)
        return fail(Failure::Damaged, QStringLiteral("it gives no image size"));
    if (samples > kMaxSamples || samples > fileBytes * 8 / kMinBitsPerSample)
        return fail(Failure::Damaged, QStringLiteral("it claims %1 x %2 samples, more than its %3 bytes can hold")
                                          .arg(QString::number(s.raw_width),
                                               QString::number(s.raw_height),
                                               QString::number(fileBytes)));
    if (int64_t(s.left_margin) + s.width > s.raw_width || int64_t(s.top_margin) + s.height > s.raw_height)
        return fail(Failure::Damaged, QStringLiteral("its image area lies outside its raw data"));
    info.crop = QRect(s.left_margin, s.top_margin, s.width, s.height);

    if (id.filters == 9) {
        info.xtrans = true;
        std::memcpy(info.xtransPattern, id.xtrans_abs, sizeof info.xtransPattern);
        for (auto& row : info.xtransPattern)
            for (char& c : row) {
                if (c == 3)
                    c = 1;
                if (c < 0 || c > 2)
                    return fail(Failure::Unsupported, QStringLiteral("its X-Trans layout is not one of three colours"));
            }
    } else if (id.filters < 1000) {
        return fail(Failure::Unsupported, QStringLiteral("its sensor (%1) has a colour filter layout other than "
                                                         "Bayer or X-Trans")
                                              .arg(camera));
    } else {
        // Colours at raw positions; LibRaw's pattern is laid on the visible area.
        auto colour = [&](int y, int x) {
            // FC takes the row modulo 8 and the column modulo 2, as non-negative numbers.
            int c = FC(((y - int(s.top_margin)) % 8 + 8) % 8, ((x - int(s.left_margin)) % 2 + 2) % 2);
            return c == 3 ? 1 : c;
        };
        int red = 0, blue = 0, green = 0, rx = 0, ry = 0;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                const int c = colour(y, x);
                if (c == 0) {
                    ++red;
                    rx = x;
                    ry = y;
                } else if (c == 2) {
                    ++blue;
                } else {
                    ++green;
                }
            }
        bool periodic = true;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 2; ++x)
                periodic = periodic && colour(y, x) == colour(y % 2, x);
        if (red != 1 || blue != 1 || green != 2 || !periodic)
            return fail(Failure::Unsupported, QStringLiteral("its sensor (%1) has a colour filter layout other than "
                                                             "Bayer or X-Trans")
                                                  .arg(camera));
        info.gry = ry;
        info.grx = 1 - rx;
    }

    info.iso = int(imgdata.other.iso_speed + 0.5f);
    info.shutter = double(imgdata.other.shutter);
    info.aperture = double(imgdata.other.aperture);
    info.focalLength = double(imgdata.other.focal_len);
    info.timestamp = int64_t(imgdata.other.timestamp);
    info.orientation = orientationOfFlip(s.flip);

    const float* mul = imgdata.color.cam_mul;
    const float* pre = imgdata.color.pre_mul;
    // LibRaw marks a shot whose camera chose its white itself (and keeps no figures of it) with
    // a red multiplier of -1; until its own picture is measured, that shot takes daylight.
    info.cameraChoseWhite = mul[0] == -1.0f;
    if (mul[0] > 0 && mul[1] > 0 && mul[2] > 0) {
        info.asShot[0] = double(mul[0]) / mul[1];
        info.asShot[1] = 1;
        info.asShot[2] = double(mul[2]) / mul[1];
        info.whiteSource = CameraRawInfo::White::AsShot;
    } else if (pre[0] > 0 && pre[1] > 0 && pre[2] > 0) {
        info.asShot[0] = double(pre[0]) / pre[1];
        info.asShot[1] = 1;
        info.asShot[2] = double(pre[2]) / pre[1];
        info.whiteSource = CameraRawInfo::White::Daylight;
    }

    QString why;
    if (!LibRawSource::cameraMatrix(imgdata.color.cam_xyz, imgdata.color.rgb_cam, imgdata.color.pre_mul,
                                    info.colorMatrix, why))
        return fail(Failure::Unsupported, QStringLiteral("%1 (%2)").arg(why, camera));

    const libraw_internal_data_t* internal = const_cast<Private*>(this)->get_internal_data_pointer();
    // The embedded preview when it is a JPEG that lies in the file (LibRaw tells its kind only
    // when it unpacks it: the stream's first bytes tell it here).
    const int64_t previewAt = internal->internal_data.toffset, previewLength = imgdata.thumbnail.tlength;
    LibRaw_abstract_datastream* input = internal->internal_data.input;
    if (input && previewAt > 0 && previewLength > 2 && previewAt + previewLength <= fileBytes &&
        input->seek(previewAt, SEEK_SET) == 0) {
        unsigned char soi[2] = {0, 0};
        if (input->read(soi, 1, 2) == 2 && soi[0] == 0xFF && soi[1] == 0xD8) {
            info.previewOffset = previewAt;
            info.previewLength = previewLength;
        }
    }
    info.dataOffset = internal->unpacker_data.data_offset;
    info.dataLength = internal->unpacker_data.data_size;
    info.compressedXtrans = info.xtrans && std::strstr(unpack_function_name(), "fuji_compressed") != nullptr;

    readLevels();
    if (info.white <= 0 || info.white > 65535)
        return fail(Failure::Damaged, QStringLiteral("it gives no white level"));
    for (unsigned b : info.black)
        if (b >= unsigned(info.white))
            return fail(Failure::Damaged, QStringLiteral("its black level is not below its white level"));
    return true;
}

void LibRawSource::Private::readLevels()
{
    const libraw_colordata_t& c = imgdata.color;
    const libraw_image_sizes_t& s = imgdata.sizes;
    info.white = int(c.maximum);
    info.bits = tableBits(info.white);
    // Over one period of the layout: an X-Trans 2x2 corner may hold greens alone.
    const int period = info.xtrans ? 6 : 2;
    for (int y = 0; y < period; ++y)
        for (int x = 0; x < period; ++x) {
            const int rawX = int(s.left_margin) + x, rawY = int(s.top_margin) + y;
            unsigned black = c.black;
            if (!info.xtrans) {
                const int fc = FC(y, x);
                if (fc >= 0 && fc < 4)
                    black += c.cblack[fc];
            }
            if (c.cblack[4] > 0 && c.cblack[5] > 0 && c.cblack[4] * c.cblack[5] <= LIBRAW_CBLACK_SIZE - 6)
                black += c.cblack[6 + (y % c.cblack[4]) * c.cblack[5] + x % c.cblack[5]];
            const int ch = info.channelAt(rawX, rawY);
            info.black[ch] = black;
            // Both greens of an X-Trans sensor share one part of the table.
            if (info.xtrans && ch == 1)
                info.black[2] = black;
        }
    if (info.xtrans) {
        // The 2x2 corner may miss a colour: every channel takes the common level then.
        for (unsigned& b : info.black)
            if (b == 0)
                b = c.black + c.cblack[0];
    }
}

QString CameraRawInfo::whiteText() const
{
    switch (whiteSource) {
    case White::AsShot:
        return QStringLiteral("as shot");
    case White::Daylight:
        return cameraChoseWhite ? QStringLiteral("daylight (the camera chose its white itself and keeps no figures of it)")
                                : QStringLiteral("daylight (the file keeps no as-shot white)");
    case White::CameraPicture:
        return QStringLiteral("the camera's own, as its embedded picture shows it");
    case White::None:
        break;
    }
    return QStringLiteral("none (unit gains)");
}

bool LibRawSource::whiteOfPicture(const uint16_t* samples, int pitch, const CameraRawInfo& info, const QImage& picture,
                                  double multipliers[3])
{
    const QRect crop = info.crop;
    const int pw = picture.width(), ph = picture.height();
    if (!samples || info.colorMatrix.size() != 9 || pw < 8 || ph < 8 || crop.width() < pw || crop.height() < ph ||
        info.xtrans)
        return false;
    // The same framing: a picture turned or cut otherwise than the visible area is no reference.
    const double sx = double(crop.width()) / pw, sy = double(crop.height()) / ph;
    if (std::fabs(sx / sy - 1) > 0.03)
        return false;
    // Balanced camera values of sRGB's primaries, each row scaled to 1 at sRGB's white: what the
    // camera's rendering takes back to the values its white made neutral.
    static const double srgbToXyz[3][3] = {{0.412453, 0.357580, 0.180423},
                                           {0.212671, 0.715160, 0.072169},
                                           {0.019334, 0.119193, 0.950227}};
    double camRgb[3][3];
    for (int i = 0; i < 3; ++i) {
        double sum = 0;
        for (int j = 0; j < 3; ++j) {
            camRgb[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                camRgb[i][j] += info.colorMatrix[i * 3 + k] * srgbToXyz[k][j];
            sum += camRgb[i][j];
        }
        if (!(sum > 0))
            return false;
        for (int j = 0; j < 3; ++j)
            camRgb[i][j] /= sum;
    }
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    double linear[256];
    for (int v = 0; v < 256; ++v) {
        const double u = v / 255.0;
        linear[v] = u <= 0.04045 ? u / 12.92 : std::pow((u + 0.055) / 1.055, 2.4);
    }
    const double black = (info.black[0] + info.black[1] + info.black[2] + info.black[3]) / 4.0;
    const double clip = 0.95 * (info.white - black);
    double balanced[3] = {0, 0, 0}, raw[3] = {0, 0, 0};
    long long used = 0;
    for (int py = 0; py < ph; ++py) {
        const uchar* line = rgb.constScanLine(py);
        const int y0 = crop.top() + int(py * sy), y1 = crop.top() + std::max(int((py + 1) * sy), int(py * sy) + 2);
        for (int px = 0; px < pw; ++px) {
            const uchar* p = line + px * 3;
            // Clipped or near black in the picture: its tone curve says nothing of the white there.
            if (std::max({p[0], p[1], p[2]}) >= 250 || std::min({p[0], p[1], p[2]}) <= 5)
                continue;
            const int x0 = crop.left() + int(px * sx), x1 = crop.left() + std::max(int((px + 1) * sx), int(px * sx) + 2);
            double sum[3] = {0, 0, 0};
            int count[3] = {0, 0, 0};
            bool clipped = false;
            for (int y = y0; y < y1 && y < crop.bottom() + 1 && !clipped; ++y)
                for (int x = x0; x < x1 && x < crop.right() + 1; ++x) {
                    const int ch = info.channelAt(x, y);
                    const double v = double(samples[size_t(y) * size_t(pitch) + size_t(x)]) - info.black[ch];
                    if (v >= clip) {
                        clipped = true;
                        break;
                    }
                    const int c = ch == 0 ? 0 : ch == 3 ? 2 : 1;
                    sum[c] += v;
                    ++count[c];
                }
            if (clipped || !count[0] || !count[1] || !count[2])
                continue;
            const double s[3] = {linear[p[0]], linear[p[1]], linear[p[2]]};
            for (int i = 0; i < 3; ++i) {
                balanced[i] += camRgb[i][0] * s[0] + camRgb[i][1] * s[1] + camRgb[i][2] * s[2];
                raw[i] += sum[i] / count[i];
            }
            ++used;
        }
    }
    // Too few places measured (a picture mostly clipped or black) say nothing reliable.
    if (used * 20 < qint64(pw) * ph || !(raw[0] > 0 && raw[1] > 0 && raw[2] > 0 && balanced[1] > 0))
        return false;
    const double green = balanced[1] / raw[1];
    const double red = balanced[0] / raw[0] / green, blue = balanced[2] / raw[2] / green;
    if (!(red > 0 && blue > 0 && std::isfinite(red) && std::isfinite(blue)))
        return false;
    multipliers[0] = red;
    multipliers[1] = 1;
    multipliers[2] = blue;
    return true;
}

bool LibRawSource::pictureShowsShot(const uint16_t* samples, int pitch, const CameraRawInfo& info, const QImage& picture,
                                    double* agreement)
{
    const QRect crop = info.crop;
    const int pw = picture.width(), ph = picture.height();
    if (!samples || pw < 8 || ph < 8 || crop.width() < pw || crop.height() < ph)
        return false;
    // Cells of the picture and the same places of the visible area: the picture's brightness
    // (linear, as sRGB weighs it) against the greens' above their black.
    const int columns = std::min(pw, kSceneCells);
    const int rows = std::max(1, std::min(ph, int(std::lround(double(columns) * ph / pw))));
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    double linear[256];
    for (int v = 0; v < 256; ++v) {
        const double u = v / 255.0;
        linear[v] = u <= 0.04045 ? u / 12.92 : std::pow((u + 0.055) / 1.055, 2.4);
    }
    std::vector<double> seen, sensed;
    seen.reserve(size_t(columns) * size_t(rows));
    sensed.reserve(seen.capacity());
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < columns; ++cx) {
            const int px0 = cx * pw / columns, px1 = (cx + 1) * pw / columns;
            const int py0 = cy * ph / rows, py1 = (cy + 1) * ph / rows;
            double y = 0;
            for (int py = py0; py < py1; ++py) {
                const uchar* p = rgb.constScanLine(py) + px0 * 3;
                for (int px = px0; px < px1; ++px, p += 3)
                    y += 0.2126 * linear[p[0]] + 0.7152 * linear[p[1]] + 0.0722 * linear[p[2]];
            }
            const int x0 = crop.left() + int(int64_t(px0) * crop.width() / pw),
                      x1 = crop.left() + int(int64_t(px1) * crop.width() / pw);
            const int y0 = crop.top() + int(int64_t(py0) * crop.height() / ph),
                      y1 = crop.top() + int(int64_t(py1) * crop.height() / ph);
            double g = 0;
            int n = 0;
            for (int ry = y0; ry < y1; ++ry)
                for (int rx = x0; rx < x1; ++rx) {
                    const int ch = info.channelAt(rx, ry);
                    if (ch != 1 && ch != 2)
                        continue;
                    g += double(samples[size_t(ry) * size_t(pitch) + size_t(rx)]) - info.black[ch];
                    ++n;
                }
            if (n == 0 || py1 <= py0 || px1 <= px0)
                continue;
            seen.push_back(y / double((py1 - py0) * (px1 - px0)));
            sensed.push_back(g / n);
        }
    if (seen.size() < 16)
        return false;
    // Their order agrees (Spearman's rank correlation): any tone curve keeps it.
    const auto ranks = [](const std::vector<double>& v) {
        std::vector<size_t> order(v.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v[a] < v[b]; });
        std::vector<double> r(v.size());
        for (size_t i = 0; i < order.size();) {
            size_t j = i;
            while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]])
                ++j;
            for (size_t k = i; k <= j; ++k)
                r[order[k]] = (double(i) + double(j)) / 2;
            i = j + 1;
        }
        return r;
    };
    const std::vector<double> a = ranks(seen), b = ranks(sensed);
    const double mean = (double(a.size()) - 1) / 2;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - mean) * (b[i] - mean);
        aa += (a[i] - mean) * (a[i] - mean);
        bb += (b[i] - mean) * (b[i] - mean);
    }
    const double rho = aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
    if (agreement)
        *agreement = rho;
    return rho >= kSceneAgreement;
}

bool LibRawSource::takeWhiteFromCameraPicture()
{
    CameraRawInfo& info = d->info;
    if (!info.cameraChoseWhite || info.previewLength <= 0 || info.previewLength > (int64_t(64) << 20))
        return false;
    LibRaw_abstract_datastream* input = d->get_internal_data_pointer()->internal_data.input;
    QByteArray bytes(int(info.previewLength), Qt::Uninitialized);
    if (!input || input->seek(info.previewOffset, SEEK_SET) != 0 ||
        input->read(bytes.data(), 1, int(bytes.size())) != int(bytes.size()))
        return false;
    // Read by the JPEG rule of the suite's readers: a damaged picture shows no white.
    QString why;
    const QImage picture = ImageDataCheck::jpegPicture(bytes, why);
    if (picture.isNull() || !unpack())
        return false;
    double m[3];
    // A picture of another shot (the same framing, another scene) shows another white.
    if (!pictureShowsShot(samples(), pitch(), info, picture) || !whiteOfPicture(samples(), pitch(), info, picture, m))
        return false;
    // Far from daylight beyond any light a camera balances: a picture that is no rendering of
    // this shot; daylight stays.
    if (info.whiteSource == CameraRawInfo::White::Daylight &&
        (m[0] / info.asShot[0] > 4 || info.asShot[0] / m[0] > 4 || m[2] / info.asShot[2] > 4 ||
         info.asShot[2] / m[2] > 4))
        return false;
    std::copy(m, m + 3, info.asShot);
    info.whiteSource = CameraRawInfo::White::CameraPicture;
    return true;
}

namespace {
// A file's bytes are copied in up to this many parts, each at least this large.
const uint64_t kCopyParts = 4;
const uint64_t kCopyPartBytes = 8u << 20;
} // namespace

namespace {
// A large file is read in parts side by side, each by pread at its place: most of a read's time
// is the fresh memory's first touch, which the cores then share. False when any part comes
// short (the file was cut while it was read) or a read fails.
bool readInParts(int fd, unsigned char* to, uint64_t size)
{
    if (fd < 0)
        return false;
    const int parts = int(std::max<uint64_t>(1, std::min<uint64_t>(kCopyParts, size / kCopyPartBytes)));
    const uint64_t part = (size + uint64_t(parts) - 1) / uint64_t(parts);
    std::atomic<bool> whole{true};
    const auto readPart = [&](int k) {
        const uint64_t from = uint64_t(k) * part, end = std::min(size, from + part);
        for (uint64_t at = from; at < end && whole.load(std::memory_order_relaxed);) {
            const ssize_t n = ::pread(fd, to + at, size_t(end - at), off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                whole = false;
                return;
            }
            at += uint64_t(n);
        }
    };
    runSideBySide(parts, readPart);
    return whole.load();
}
} // namespace

LibRawSource::LibRawSource() : d(new Private) {}

LibRawSource::~LibRawSource() = default;

bool LibRawSource::openFile(const QString& path)
{
    d->failure = Failure::None;
    d->error.clear();
    d->dataReason.clear();
    d->unpacked = false;
    const QFileInfo file(path);
    if (!file.isFile())
        return d->fail(Failure::CannotOpen, QStringLiteral("the file cannot be opened"));
    if (file.size() == 0)
        return d->fail(Failure::Damaged, QStringLiteral("the file is empty"));
    if (file.size() > kMaxFileBytes)
        return d->fail(Failure::Unsupported, QStringLiteral("the file is larger than 2 GiB"));
    // The file is read once, into memory, and LibRaw reads it there: read, not mapped, as a map of
    // a file cut short while it is read kills the reader; and opened once, as only a regular file
    // (LibRaw opening the name itself would wait for ever on a pipe swapped in since).
    QFile held(path);
    if (!lmv::openRegular(held))
        return d->fail(Failure::CannotOpen, QStringLiteral("the file cannot be opened"));
    const qint64 size = held.size();
    if (size == 0)
        return d->fail(Failure::Damaged, QStringLiteral("the file is empty"));
    if (size > kMaxFileBytes)
        return d->fail(Failure::Unsupported, QStringLiteral("the file is larger than 2 GiB"));
    d->recycle();
    d->bytes.reset();
    d->byteCount = 0;
    d->bytes.reset(new (std::nothrow) unsigned char[size_t(size)]);
    if (!d->bytes)
        return d->fail(Failure::Damaged, QStringLiteral("memory for the file could not be had"));
    if (!readInParts(held.handle(), d->bytes.get(), uint64_t(size)))
        return d->fail(Failure::CannotOpen, QStringLiteral("the file cannot be read (it was cut short while it was read)"));
    d->byteCount = size_t(size);
    return openMemory(d->bytes.get(), d->byteCount);
}


bool LibRawSource::openBuffer(const IMemoryBufferPtr<unsigned char>& bytes)
{
    d->failure = Failure::None;
    d->error.clear();
    d->dataReason.clear();
    d->unpacked = false;
    const uint64_t size = bytes.size();
    if (size == 0)
        return d->fail(Failure::Damaged, QStringLiteral("the file is empty"));
    if (size > uint64_t(kMaxFileBytes))
        return d->fail(Failure::Unsupported, QStringLiteral("the file is larger than 2 GiB"));
    // LibRaw reads from one block of memory; the library's buffers come in blocks of their own.
    d->recycle();
    d->bytes.reset();
    d->byteCount = 0;
    d->bytes.reset(new unsigned char[size_t(size)]);
    d->byteCount = size_t(size);
    // A large file is copied in parts side by side (each part with a cursor of its own): the
    // copy's time is mostly the new memory's first touch, which the cores then share.
    const int parts = int(std::max<uint64_t>(1, std::min<uint64_t>(kCopyParts, size / kCopyPartBytes)));
    const uint64_t part = (size + uint64_t(parts) - 1) / uint64_t(parts);
    std::vector<std::unique_ptr<IMemoryBufferPtr<unsigned char>>> cursors;
    for (int k = 0; k < parts; ++k) {
        cursors.emplace_back(bytes.clonedPtr());
        cursors.back()->seek((unsigned long)(uint64_t(k) * part));
    }
    unsigned char* to = d->bytes.get();
    const auto copyPart = [&](int k) {
        const uint64_t from = uint64_t(k) * part;
        cursors[size_t(k)]->copyTo(to + from, (unsigned long)(std::min(size, from + part) - from));
    };
    runSideBySide(parts, copyPart);
    cursors.clear();
    return openMemory(d->bytes.get(), d->byteCount);
}

bool LibRawSource::openMemory(const void* data, size_t size)
{
    d->failure = Failure::None;
    d->error.clear();
    d->dataReason.clear();
    d->unpacked = false;
    // LibRaw's own opening of memory forgets, without freeing it, the reader of a file it holds.
    d->recycle();
    if (!data || size == 0)
        return d->fail(Failure::Damaged, QStringLiteral("the file is empty"));
    if (size > size_t(kMaxFileBytes))
        return d->fail(Failure::Unsupported, QStringLiteral("the file is larger than 2 GiB"));
    QString why;
    d->ciff = isCiff(static_cast<const unsigned char*>(data), size);
    d->stripFrom = d->stripTo = 0;
    std::vector<ImagePieces> images;
    if (!tiffEntriesInside(static_cast<const unsigned char*>(data), size, why, images))
        return d->fail(Failure::Damaged, why);
    d->memory = nullptr;
    d->memorySize = 0;
    const int rc = d->open_buffer(const_cast<void*>(data), size);
    if (rc != LIBRAW_SUCCESS)
        return d->failLibRaw(rc, true);
    d->memory = static_cast<const unsigned char*>(data);
    d->memorySize = size;
    if (!d->identify(int64_t(size)))
        return false;
    // The strips LibRaw takes its raw data from: their rows held, and their end the data's end.
    const int64_t dataOffset = d->get_internal_data_pointer()->unpacker_data.data_offset;
    if (const ImagePieces* raw = dataOffset >= 0 ? rawImage(images, uint64_t(dataOffset)) : nullptr) {
        if (!stripsHoldTheirRows(*raw, d->unpack_function_name(),
                                 unsigned(d->get_internal_data_pointer()->unpacker_data.load_flags), why))
            return d->fail(Failure::Damaged, why);
        d->stripFrom = raw->pieces.front().offset;
        for (const ImagePieces::Piece& p : raw->pieces)
            d->stripTo = std::max(d->stripTo, p.offset + p.bytes);
        // A count of nothing gives no end.
        if (d->stripTo <= d->stripFrom)
            d->stripFrom = d->stripTo = 0;
    }
    return true;
}

const CameraRawInfo& LibRawSource::info() const { return d->info; }

bool LibRawSource::unpack()
{
    if (d->failure != Failure::None)
        return false;
    if (d->info.rawWidth <= 0)
        return d->fail(Failure::Damaged, QStringLiteral("nothing was opened"));
    d->dataReason.clear();
    int rc = LIBRAW_SUCCESS;
    // LibRaw's lossless JPEG loader divides by the slice widths a file gives (0.20 has no check).
    const unsigned short* slice = d->get_internal_data_pointer()->unpacker_data.cr2_slice;
    if (std::strcmp(d->unpack_function_name(), "lossless_jpeg_load_raw()") == 0 && slice[0] &&
        (slice[1] == 0 || slice[2] == 0))
        return d->fail(Failure::Damaged, QStringLiteral("its raw data's slices have no width"));
    try {
        d->useCanonLossless();
        d->useRowLoaders();
        const unsigned stage = d->imgdata.progress_flags;
        const auto clean = [&]() { return rc == LIBRAW_SUCCESS && d->dataReason.isEmpty() && d->error_count() == 0; };
        // One unpacking, the loader's data ending where the file ends or, with `stripsEnd`, where
        // the raw data's strips end; whether it read past that end (`past`, `pastStrips`) and its
        // samples then depend on what it found there (`cut`).
        bool pastStrips = false, cut = false;
        const auto run = [&](bool stripsEnd) {
            bool past = false;
            d->imgdata.progress_flags = stage; // LibRaw unpacks once unless told it has not
            d->dataReason.clear();
            d->clearDataErrors();
            rc = d->unpackFilled(0x00, past, stripsEnd, &pastStrips);
            cut = false;
            // A loader that read past the end and took what it found there: its samples must come
            // out the same whatever lies there, or the data run past the end (LibRaw's packed
            // loader, say, carries on without a word, inventing the missing bits). One that
            // stopped there on an error is judged as any other error below.
            if (past && clean()) {
                bool same = d->padding() > 0;
                if (same) {
                    const std::vector<uint16_t> zeros = d->rawSamples();
                    bool again = false;
                    d->imgdata.progress_flags = stage;
                    rc = d->unpackFilled(0xff, again, stripsEnd);
                    same = clean() && d->rawSamples() == zeros;
                }
                cut = !same;
            }
        };
        run(d->stripTo > 0);
        // Data that need more than their strips hold: the byte counts lie when the file's own
        // bytes after the strips make whole data of them.
        if (pastStrips && (cut || !clean())) {
            run(false);
            if (!cut && clean())
                return d->fail(Failure::Damaged, pastStripsReason());
        }
        if (cut)
            return d->fail(Failure::Damaged, QStringLiteral("unexpected end of file"));
    } catch (const std::bad_alloc&) {
        return d->fail(Failure::Damaged, QStringLiteral("memory for its data could not be had"));
    }
    // Bytes in memory cannot fail to be read: a loader that fails on them without a word, inside
    // the file, met data it could not take.
    if (rc == LIBRAW_IO_ERROR && d->dataReason.isEmpty())
        return d->fail(Failure::Damaged, QStringLiteral("corrupt data"));
    if (rc != LIBRAW_SUCCESS)
        return d->failLibRaw(rc, false);
    // LibRaw fills what a truncated or corrupt stream lacks and carries on: such data is refused.
    if (!d->dataReason.isEmpty() || d->error_count() > 0)
        return d->fail(Failure::Damaged, d->dataReason.isEmpty() ? QStringLiteral("corrupt data") : d->dataReason);
    const libraw_rawdata_t& raw = d->imgdata.rawdata;
    if (!raw.raw_image)
        return d->fail(Failure::Unsupported, QStringLiteral("its data is not a colour filter mosaic"));
    if (raw.sizes.raw_width != unsigned(d->info.rawWidth) || raw.sizes.raw_height != unsigned(d->info.rawHeight) ||
        raw.sizes.raw_pitch < raw.sizes.raw_width * 2)
        return d->fail(Failure::Damaged, QStringLiteral("its data does not have the size its header gives"));
    d->readLevels();
    if (d->info.white <= 0)
        return d->fail(Failure::Damaged, QStringLiteral("it gives no white level"));
    for (unsigned b : d->info.black)
        if (b >= unsigned(d->info.white))
            return d->fail(Failure::Damaged, QStringLiteral("its black level is not below its white level"));
    d->unpacked = true;
    return true;
}

const uint16_t* LibRawSource::samples() const { return d->unpacked ? d->imgdata.rawdata.raw_image : nullptr; }

int LibRawSource::pitch() const { return d->unpacked ? int(d->imgdata.rawdata.sizes.raw_pitch / 2) : 0; }

LibRawSource::Failure LibRawSource::failure() const { return d->failure; }

QString LibRawSource::error() const { return d->error; }
