/*
 * Extracts the wanted tags from a directory of 12-byte entries in a memory buffer, falling back to
 * the named file for values that lie outside it. Each parse discards the previous results, walks
 * the entries once and stores owned TagData objects by tag. A single number becomes a QVariant,
 * while arrays and rationals stay as bytes that fixEndianness turns into host order.
 */
#include "TIFF/Tiffer/MakerData.h"
#include "lmv/RegularQFile.h"

#include "TIFF/Tiffer/Tiffer.h"

#include <QDebug>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// The pointer may be unaligned, hence qFromUnaligned. It reads in host order, so swap means that
// the data's byte order differs from the host's.
quint16 get16(const unsigned char* p, bool swap)
{
    const quint16 v = qFromUnaligned<quint16>(p);
    return swap ? qbswap(v) : v;
}

quint32 get32(const unsigned char* p, bool swap)
{
    const quint32 v = qFromUnaligned<quint32>(p);
    return swap ? qbswap(v) : v;
}

// Width of the unit to be byte-swapped, not of the whole value: a rational (5, 10) is two 32-bit
// numbers and so gives 4.
unsigned wordWidth(int type)
{
    switch (type) {
    case 3: case 8: return 2;
    case 4: case 5: case 9: case 10: case 11: return 4;
    case 12: return 8;
    default: return 1;
    }
}

} // namespace

// Counts swap units, so one rational of 8 bytes reports 2.
unsigned int MakerData::TagData::size() const
{
    return unsigned(m_data.size()) / wordWidth(m_type);
}

void MakerData::TagData::fixEndianness(bool swap)
{
    const unsigned w = wordWidth(m_type);
    // Single bytes have no order, and codes above 12 have no known layout here.
    if (!swap || w == 1 || m_type > 12)
        return;
    char* p = m_data.data();
    for (unsigned i = 0, n = size(); i < n; ++i, p += w)
        std::reverse(p, p + w);
}

MakerData::~MakerData() { clear(); }

void MakerData::clear()
{
    qDeleteAll(m_tags);
    m_tags.clear();
}

void MakerData::parse(const unsigned char* buffer, unsigned int bufferSize, unsigned int baseOffset, bool swap,
                      QString fileName, unsigned int start)
{
    clear();
    // Works on a copy, so tags can be struck off as they are handled while m_wanted stays intact
    // for the next parse.
    QSet<unsigned short> wanted = m_wanted;
    if (wanted.isEmpty())
        return;
    QFile file(fileName);
    if (quint64(start) + 2 > bufferSize)
        return;
    const unsigned count = get16(buffer + start, swap);
    quint64 pos = quint64(start) + 2;
    // Stops early once no tag is wanted or the next entry would not fit. With start 0, count 3 and
    // a 30-byte buffer, entries at 2 and 14 are read, and the one at 26 would end at 38.
    for (unsigned i = 0; i < count && !wanted.isEmpty() && pos + 12 <= bufferSize; ++i, pos += 12) {
        const unsigned char* e = buffer + pos;
        const quint16 tag = get16(e, swap);
        if (!wanted.contains(tag))
            continue;
        const int type = get16(e + 2, swap);
        const quint32 n32 = get32(e + 4, swap);
        const quint32 field = get32(e + 8, swap);
        // 64 bits, so that a huge count cannot wrap round to a small size.
        const quint64 n = quint64(n32) * Tiffer::typeWidth(type);

        QByteArray bytes;
        // Up to four bytes sit in the entry's own value field; anything longer is stored elsewhere
        // and the field holds its offset.
        if (n >= 5) {
            const quint64 inBuffer = quint64(field) - baseOffset; // meaningful when field >= baseOffset
            // With baseOffset 1000, field 1200, n 8 and a 500-byte buffer, the data starts at 200
            // and ends at 208, so it is copied from memory. A baseOffset of 0xFFFFFFFF forces the
            // file path.
            if (baseOffset != 0xFFFFFFFFu && field >= baseOffset && inBuffer + n <= bufferSize) {
                bytes = QByteArray(reinterpret_cast<const char*>(buffer + inBuffer), int(n));
            } else {
                // Opened at the first value that needs it and reused afterwards. The size check
                // precedes the resize, so a corrupt count cannot trigger a huge allocation.
                bool ok = (file.isOpen() || lmv::openRegular(file)) && quint64(field) + n <= quint64(file.size())
                          && file.seek(field);
                if (ok) {
                    bytes.resize(int(n));
                    ok = file.read(bytes.data(), qint64(n)) == qint64(n);
                }
                if (!ok) {
                    qDebug().nospace() << "MakerData: Source is pointing past the end of the buffer & file error, tag = "
                                       << tag << ", pSrc = "
                                       << reinterpret_cast<const void*>(quintptr(buffer) + quint32(field - baseOffset))
                                       << ", End = " << static_cast<const void*>(buffer + bufferSize)
                                       << ", Offset = " << field << "   skipping...";
                    wanted.remove(tag);
                    continue;
                }
            }
        } else {
            bytes = QByteArray(reinterpret_cast<const char*>(e + 8), int(n));
        }

        TagData* entry = nullptr;
        if (n32 == 1) {
            const unsigned char* v = e + 8;
            switch (type) {
            // All three are recorded as type 1, so the stored type can differ from the one in the
            // entry.
            case 0: case 1: case 7: entry = new TagData(1, QVariant(int(v[0])), QByteArray()); break;
            case 3: entry = new TagData(3, QVariant(int(get16(v, swap))), QByteArray()); break;
            case 4: entry = new TagData(4, QVariant(uint(field)), QByteArray()); break;
            case 5: case 10:
                entry = new TagData(type, QVariant(), bytes);
                entry->fixEndianness(swap);
                break;
            case 6: entry = new TagData(6, QVariant(int(qint8(v[0]))), QByteArray()); break;
            case 8: entry = new TagData(8, QVariant(int(qint16(get16(v, swap)))), QByteArray()); break;
            case 9: entry = new TagData(9, QVariant(int(qint32(field))), QByteArray()); break;
            case 11: {
                float f;
                // get32 has already put the bits in host order, so copying them is enough.
                std::memcpy(&f, &field, 4);
                entry = new TagData(11, QVariant(f), QByteArray());
                break;
            }
            case 12: {
                quint64 bits = qFromUnaligned<quint64>(bytes.constData());
                if (swap)
                    bits = qbswap(bits);
                double d;
                std::memcpy(&d, &bits, 8);
                entry = new TagData(12, QVariant(d), QByteArray());
                break;
            }
            default: break; // ASCII and unknown types keep nothing
            }
        } else if (type <= 12) {
            entry = new TagData(type, QVariant(), bytes);
            entry->fixEndianness(swap);
        }
        if (entry) {
            // The map owns its entries, so a replaced one must be deleted; an absent tag yields
            // null, which delete ignores.
            delete m_tags.value(tag);
            m_tags.insert(tag, entry);
        }
        // The first entry for a tag settles it, even if nothing was stored; later duplicates are
        // skipped.
        wanted.remove(tag);
    }
    file.close();
}
