#pragma once
// Row references of the catalogue: a catalogue index with a row id (DbID) or a hierarchy id
// (HID). Either part 0 refers to nothing.
#include <QHash>
#include <QtGlobal>

struct DbID
{
    quint64 db = 0;
    quint64 id = 0;

    DbID() = default;
    DbID(quint64 catalogue, quint64 row) : db(catalogue), id(row) {}
    bool isNull() const { return db == 0 || id == 0; }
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
    bool operator==(const HID& o) const { return db == o.db && hid == o.hid; }
    bool operator<(const HID& o) const { return db < o.db || (db == o.db && hid < o.hid); }
};

inline uint qHash(const DbID& k, uint seed = 0) { return qHash(qMakePair(k.db, k.id), seed); }
inline uint qHash(const HID& k, uint seed = 0) { return qHash(qMakePair(k.db, k.hid), seed); }

class QDebug;
QDebug operator<<(QDebug d, const DbID& id);
