#pragma once
// Hand-assembled TIFF structures in either byte order, so that tests can place every field
// (broken ones too) exactly where they want it.

#include <QByteArray>
#include <QVector>
#include <QtEndian>

#include <cstring>

class TiffBuilder
{
public:
    explicit TiffBuilder(bool littleEndian) : le(littleEndian) {}

    struct Entry
    {
        quint16 tag;
        quint16 type;
        quint32 count;
        QByteArray field; // the 4 value bytes as stored
    };

    QByteArray f16(quint16 v) const { QByteArray b = n16(v); return b + QByteArray(2, '\0'); }
    QByteArray f32(quint32 v) const { return n32(v); }
    QByteArray f8(quint8 v) const { QByteArray b(4, '\0'); b[0] = char(v); return b; }

    QByteArray n16(quint16 v) const
    {
        uchar b[2];
        le ? qToLittleEndian(v, b) : qToBigEndian(v, b);
        return QByteArray(reinterpret_cast<const char*>(b), 2);
    }
    QByteArray n32(quint32 v) const
    {
        uchar b[4];
        le ? qToLittleEndian(v, b) : qToBigEndian(v, b);
        return QByteArray(reinterpret_cast<const char*>(b), 4);
    }
    QByteArray n64(quint64 v) const
    {
        uchar b[8];
        le ? qToLittleEndian(v, b) : qToBigEndian(v, b);
        return QByteArray(reinterpret_cast<const char*>(b), 8);
    }

    // Header "II"/"MM", magic 42, first directory offset.
    void header(quint32 first)
    {
        data += le ? "II" : "MM";
        data += n16(42);
        data += n32(first);
    }
    // A classic directory at the current end; returns its offset (relative to the header).
    quint32 ifd(const QVector<Entry>& entries, quint32 next)
    {
        const quint32 at = quint32(data.size()) - base;
        data += n16(quint16(entries.size()));
        for (const Entry& e : entries)
            data += n16(e.tag) + n16(e.type) + n32(e.count) + e.field;
        data += n32(next);
        return at;
    }
    // An entry with its whole value in file order; values of more than 4 bytes go after the
    // directory and the entry points at them.
    struct Value
    {
        quint16 tag;
        quint16 type;
        quint32 count;
        QByteArray bytes;
    };
    QByteArray words32(std::initializer_list<quint32> v) const
    {
        QByteArray b;
        for (quint32 x : v)
            b += n32(x);
        return b;
    }
    QByteArray words16(std::initializer_list<quint16> v) const
    {
        QByteArray b;
        for (quint16 x : v)
            b += n16(x);
        return b;
    }
    quint32 ifdWithData(const QVector<Value>& values, quint32 next)
    {
        quint32 dataAt = here() + 2 + 12 * quint32(values.size()) + 4;
        QVector<Entry> entries;
        QByteArray outside;
        for (const Value& v : values) {
            if (v.bytes.size() <= 4) {
                entries.append(Entry{v.tag, v.type, v.count, v.bytes + QByteArray(4 - v.bytes.size(), '\0')});
            } else {
                entries.append(Entry{v.tag, v.type, v.count, n32(dataAt + quint32(outside.size()))});
                outside += v.bytes;
                if (outside.size() % 2)
                    outside += '\0';
            }
        }
        const quint32 at = ifd(entries, next);
        data += outside;
        return at;
    }

    // Patches a 32-bit number at a position relative to the header.
    void patch32(quint32 at, quint32 v) { data.replace(int(base + at), 4, n32(v)); }
    quint32 here() const { return quint32(data.size()) - base; }

    bool le;
    quint32 base = 0;
    QByteArray data;
};
