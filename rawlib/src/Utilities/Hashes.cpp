// Digest texts, TIFF directory checks and byte swaps.

#include "Utilities/Hashes.h"
#include "lmv/RegularQFile.h"

#include "Utilities/md5.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QtEndian>
#include <cfloat>
#include <cstring>

namespace {
const char _base32[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Each byte in base 32 (digits 0-9, a-v) without leading zeros.
QString byteDigits(const QByteArray& digest)
{
    // Widths vary, as 5 gives "5", 32 gives "10" and 255 gives "7v" (7 * 32 + 31), so the text
    // cannot be split back into bytes.
    QString out;
    for (unsigned char byte : digest)
        out += QString::number(byte, 32);
    return out;
}

// Writes 'B' and 26 digits: 25 groups of five bits, most significant bit first, cover bits 0 to
// 124, and the last digit carries the remaining three.
QString bitGroups(const md5_byte_t digest[16])
{
    QString out(QLatin1Char('B'));
    int bit = 0;
    auto bitAt = [&](int i) { return (digest[i / 8] >> (7 - i % 8)) & 1; };
    for (int g = 0; g < 25; ++g) {
        int v = 0;
        for (int k = 0; k < 5; ++k)
            v = (v << 1) | bitAt(bit++);
        out += QLatin1Char(_base32[v]);
    }
    // The three bits left are weighted 8, 4 and 2: 1, 0, 1 gives 10, the digit 'a'.
    const int last = bitAt(125) * 8 + bitAt(126) * 4 + bitAt(127) * 2;
    out += QLatin1Char(_base32[last]);
    return out;
}

quint16 read16(const unsigned char* p, bool swap)
{
    quint16 v;
    std::memcpy(&v, p, 2);
    return swap ? qbswap(v) : v;
}

quint32 read32(const unsigned char* p, bool swap)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return swap ? qbswap(v) : v;
}
} // namespace

// A file that cannot be opened leaves the bytes empty, so out becomes the digest of no data and no
// error is reported.
void HashMDF(BString* path, BString& out)
{
    QByteArray bytes;
    QFile file(path ? QString(*path) : QString());
    if (lmv::openRegular(file))
        bytes = file.readAll();
    out = byteDigits(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
}

void Hash(BString* path, BString& out)
{
    HashMDF(path, out);
}

// Digests data when it is given, else the start of the file at path. The text has the 'B' form of
// bitGroups(), so it never equals one from HashMDF(), whose digits are lower case.
void _Hash(BString* path, unsigned char* data, int length, BString& out)
{
    md5_state_t state;
    md5_init(&state);
    if (data) {
        md5_append(&state, data, length);
    } else {
        // Exactly 8196 bytes are digested: a shorter file counts as padded with zeros, and one
        // that cannot be opened as all zeros.
        QByteArray buffer(8196, '\0');
        QFile file(path ? QString(*path) : QString());
        if (lmv::openRegular(file, nullptr, QIODevice::Unbuffered))
            file.read(buffer.data(), buffer.size());
        md5_append(&state, reinterpret_cast<const md5_byte_t*>(buffer.constData()), buffer.size());
    }
    md5_byte_t digest[16];
    md5_finish(&state, digest);
    out = bitGroups(digest);
}

void HashMem(unsigned char* data, int length, BString& out)
{
    _Hash(nullptr, data, length, out);
}

namespace {
// Whether a file starts with a TIFF header whose first directory lies inside it.
bool looksLikeTiff(QFile& file)
{
    const QByteArray head = file.read(8);
    if (head.size() < 8)
        return false;
    const bool little = head.startsWith("II");
    if (!little && !head.startsWith("MM"))
        return false;
    const bool swap = little != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const auto* p = reinterpret_cast<const unsigned char*>(head.constData());
    if (read16(p + 2, swap) != 42)
        return false;
    const quint32 first = read32(p + 4, swap);
    // The directory must start behind the 8-byte header and leave room for its 16-bit entry count:
    // offset 8 needs at least 10 bytes of file.
    return first >= 8 && qint64(first) + 2 <= file.size();
}
} // namespace

// Probes for TIFF first, then walks the JPEG segments for an EXIF block. The caller owns the
// returned file and must delete it.
QFile* openHandleTiff(BString& path)
{
    {
        QFile probe{QString(path)};
        if (!lmv::openRegular(probe, nullptr, QIODevice::Unbuffered))
            return nullptr;
        if (looksLikeTiff(probe)) {
            // A second handle, since the probe has already read 8 bytes; this one is handed out at
            // position 0.
            QFile* file = new QFile(QString(path));
            if (lmv::openRegular(*file, nullptr, QIODevice::Unbuffered))
                return file;
            delete file;
            return nullptr;
        }
    }
    QFile* file = new QFile(QString(path));
    if (!lmv::openRegular(*file, nullptr, QIODevice::Unbuffered)) {
        delete file;
        return nullptr;
    }
    const QByteArray head = file->read(12);
    if (head.size() == 12 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8) {
        qint64 marker = 2;
        for (;;) {
            if (!file->seek(marker))
                break;
            const QByteArray seg = file->read(4);
            if (seg.size() < 4 || uchar(seg[0]) != 0xFF)
                break;
            // The length is big-endian and counts its own two bytes but not the marker's two: a
            // segment at 2 with length 16 is followed by one at 20.
            const int length = (uchar(seg[2]) << 8) | uchar(seg[3]);
            if (uchar(seg[1]) == 0xE1) {
                // Reading all six identifier bytes leaves the file at the TIFF header behind them.
                const QByteArray id = file->read(6);
                if (id.size() >= 4 && id.left(4).toUpper() == "EXIF")
                    return file;
            }
            marker += 2 + length;
        }
    }
    file->close();
    delete file;
    return nullptr;
}

bool validateTIFFDirectory(unsigned char* buffer, int length, unsigned char* directory, bool swap)
{
    const unsigned char* end = buffer + length;
    if (directory < buffer || directory + 2 >= end)
        return false;
    const int n = read16(directory, swap);
    // Two bytes of count, 12 per entry and 4 for the next offset: three entries take 42 bytes.
    if (directory + 12 * n + 6 >= end)
        return false;
    for (int i = 0; i < n; ++i) {
        const int type = read16(directory + 2 + 12 * i + 2, swap);
        if (type < 1 || type > 12)
            return false;
    }
    return true;
}

// Follows the chain of directories until a next offset of 0. An offset of 0 in the header passes
// too, with no directory looked at.
bool validateTIFF(unsigned char* buffer, int length, int)
{
    if (!buffer || length < 12)
        return false;
    const bool little = buffer[0] == 'I';
    const bool swap = little != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    quint32 offset = read32(buffer + 4, swap);
    QSet<quint32> seen;
    for (;;) {
        if (offset == 0)
            return true;
        // A chain that comes back to a directory it has seen would never end.
        if (seen.contains(offset))
            return false;
        seen.insert(offset);
        if (qint64(offset) + 2 >= length)
            return false;
        const int n = read16(buffer + offset, swap);
        // Must come before the next offset is read: it proves that the entries and the link behind
        // them lie in the buffer.
        if (!validateTIFFDirectory(buffer, length, buffer + offset, swap))
            return false;
        offset = read32(buffer + offset + 2 + 12 * n, swap);
    }
}

void swapEndianArray16(unsigned short* values, unsigned long count)
{
    if (!values)
        return;
    for (unsigned long i = 0; i < count; ++i)
        values[i] = qbswap(values[i]);
}

void swapEndianArray32(unsigned int* values, unsigned long count)
{
    if (!values)
        return;
    for (unsigned long i = 0; i < count; ++i)
        values[i] = qbswap(values[i]);
}

void swapEndianArray64(unsigned long long* values, unsigned long count)
{
    if (!values)
        return;
    for (unsigned long i = 0; i < count; ++i)
        values[i] = qbswap(quint64(values[i]));
}

bool areClose(double a, double b)
{
    if (a < 1 && b > a * DBL_MAX)
        return false;
    if (a > 1 && b < a * DBL_MIN)
        return false;
    const double r = b / a;
    // 0 / 0 is NaN, the one value unequal to itself: two zeros count as close.
    if (r != r)
        return true;
    return r >= 0.9999 && r <= 1.0001;
}
