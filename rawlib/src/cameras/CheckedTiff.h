#pragma once
// A TIFF file read through offsets that are each checked against the file's size before use:
// a truncated or damaged file gives false, never a read past its end.

#include "lmv/RegularQFile.h"
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <cstdint>

class CheckedTiff
{
public:
    struct Entry
    {
        uint16_t tag = 0;
        uint16_t type = 0;
        uint32_t count = 0;
        uint64_t valueOffset = 0; // where the value starts in the file
        uint64_t length = 0;      // bytes of the value
    };

    explicit CheckedTiff(QString const& path) : m_file(path) {}

    bool open()
    {
        if (!lmv::openRegular(m_file))
            return false;
        m_size = static_cast<uint64_t>(m_file.size());
        QByteArray header;
        if (!read(0, 8, header))
            return false;
        if (header.startsWith("II"))
            m_little = true;
        else if (header.startsWith("MM"))
            m_little = false;
        else
            return false;
        if (u16(header, 2) != 42)
            return false;
        m_firstIfd = u32(header, 4);
        return true;
    }

    uint64_t firstIfd() const { return m_firstIfd; }

    // The entries of the directory at `offset`, all within `limit` (the file or a block of it).
    // An entry of a type no reader knows makes no valid directory, or with `passUnknownTypes`
    // is left out, as libtiff leaves it out.
    bool directory(uint64_t offset, uint64_t limit, QList<Entry>& entries, bool passUnknownTypes = false)
    {
        entries.clear();
        QByteArray countBytes;
        if (offset + 2 > limit || !read(offset, 2, countBytes))
            return false;
        const uint16_t count = u16(countBytes, 0);
        const uint64_t bytes = uint64_t(count) * 12;
        if (count == 0 || offset + 2 + bytes > limit)
            return false;
        QByteArray table;
        if (!read(offset + 2, bytes, table))
            return false;
        for (uint16_t i = 0; i < count; ++i) {
            Entry e;
            const int at = int(i) * 12;
            e.tag = u16(table, at);
            e.type = u16(table, at + 2);
            e.count = u32(table, at + 4);
            const uint64_t unit = typeSize(e.type);
            if (unit == 0 && passUnknownTypes)
                continue;
            if (unit == 0)
                return false; // no valid directory
            e.length = unit * e.count;
            e.valueOffset = e.length <= 4 ? offset + 2 + uint64_t(at) + 8 : u32(table, at + 8);
            entries.append(e);
        }
        return true;
    }

    // The number of entries the directory at `offset` holds, as its count gives it.
    bool entryCount(uint64_t offset, uint16_t& count)
    {
        QByteArray bytes;
        if (!read(offset, 2, bytes))
            return false;
        count = u16(bytes, 0);
        return true;
    }

    // The offset of the directory that follows the one at `offset` (which holds `count` entries);
    // 0 ends the chain.
    bool nextDirectory(uint64_t offset, int count, uint64_t& next)
    {
        QByteArray link;
        if (!read(offset + 2 + uint64_t(count) * 12, 4, link))
            return false;
        next = u32(link, 0);
        return true;
    }

    bool value(const Entry& e, QByteArray& out) { return read(e.valueOffset, e.length, out); }

    uint32_t firstLong(const Entry& e)
    {
        QByteArray v;
        if (e.type == 3 && read(e.valueOffset, 2, v))
            return u16(v, 0);
        if ((e.type == 4 || e.type == 13) && read(e.valueOffset, 4, v))
            return u32(v, 0);
        return 0;
    }

    // Every value of a SHORT or LONG (or IFD) entry; false for another type or a value out of the
    // file.
    bool numbers(const Entry& e, QList<uint64_t>& out)
    {
        out.clear();
        QByteArray v;
        if ((e.type != 3 && e.type != 4 && e.type != 13) || !value(e, v))
            return false;
        for (uint32_t i = 0; i < e.count; ++i)
            out.append(e.type == 3 ? u16(v, int(i) * 2) : u32(v, int(i) * 4));
        return true;
    }

    bool read(uint64_t offset, uint64_t length, QByteArray& out)
    {
        if (offset > m_size || length > m_size - offset || !m_file.seek(qint64(offset)))
            return false;
        out = m_file.read(qint64(length));
        return uint64_t(out.size()) == length;
    }

    uint64_t size() const { return m_size; }

    // The entry of `tag` in a directory, or null.
    static const Entry* find(const QList<Entry>& entries, uint16_t tag);
    // An ASCII value up to its first zero byte; empty when absent or of another type.
    QString ascii(const Entry* e);

private:
    static uint64_t typeSize(uint16_t type)
    {
        switch (type) {
        case 1: case 2: case 6: case 7: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 11: case 13: return 4;
        case 5: case 10: case 12: return 8;
        default: return 0;
        }
    }
    uint16_t u16(const QByteArray& b, int at) const
    {
        const auto p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
        return m_little ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
    }
    uint32_t u32(const QByteArray& b, int at) const
    {
        const auto p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
        return m_little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                        : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    }

    QFile m_file;
    uint64_t m_size = 0;
    uint64_t m_firstIfd = 0;
    bool m_little = true;
};
