#pragma once
// Row references of the catalogue: a catalogue index with a row id (DbID) or a hierarchy id
// (HID). Either part 0 refers to nothing; 0:0 is what failed lookups return.
#include <QHash>
#include <QtGlobal>

// Index of an opened catalogue; 0 is the root database and, as an argument, no catalogue.
typedef quint64 DbIndex;

struct DbID
{
    quint64 db = 0;
    quint64 id = 0;

    DbID() = default;
    DbID(quint64 catalogue, quint64 row) : db(catalogue), id(row) {}
    bool isNull() const { return db == 0 || id == 0; }
    bool isValid() const { return !isNull(); }
    bool operator==(const DbID& o) const { return db == o.db && id == o.id; }
    bool operator!=(const DbID& o) const { return !(*this == o); }
    bool operator<(const DbID& o) const { return db < o.db || (db == o.db && id < o.id); }
};

struct HID
{
    quint64 db = 0;
    quint64 hid = 0;

    HID() = default;
    HID(quint64 catalogue, quint64 h) : db(catalogue), hid(h) {}
    bool isNull() const { return db == 0 || hid == 0; }
    bool isValid() const { return !isNull(); }
    bool operator==(const HID& o) const { return db == o.db && hid == o.hid; }
    bool operator!=(const HID& o) const { return !(*this == o); }
    bool operator<(const HID& o) const { return db < o.db || (db == o.db && hid < o.hid); }
};

// Hashes take the low 32 bits of the row id (or hid) alone.
inline uint qHash(const DbID& k, uint seed = 0) { return uint(k.id & 0xffffffffu) ^ seed; }
inline uint qHash(const HID& k, uint seed = 0) { return uint(k.hid & 0xffffffffu) ^ seed; }

class QDebug;
class QDataStream;
// "DbID(", index, ":", row, ")" as five stream items, so the stream's spacing applies to each.
QDebug operator<<(QDebug d, const DbID& id);
QDebug operator<<(QDebug d, const HID& id);
// The same five items: counted texts and signed 64-bit numbers. Nothing reads them back.
QDataStream& operator<<(QDataStream& s, const DbID& id);
QDataStream& operator<<(QDataStream& s, const HID& id);
