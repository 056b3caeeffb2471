/*
 * Writes DbID and HID values to debug output and data streams through two shared helpers, so both
 * types come out alike except for the label.
 */
#include "Catalogue/DbID.h"

#include <QDataStream>
#include <QDebug>

namespace {
// Id appears in no parameter and cannot be deduced, so callers name it explicitly. The label
// brings its own opening bracket.
template <class Id>
QDebug printId(QDebug d, const char* label, quint64 db, quint64 row)
{
    d << label << db << ":" << row << ")";
    return d;
}

template <class Id>
QDataStream& streamId(QDataStream& s, const char* label, quint64 db, quint64 row)
{
    // Counted texts: the length counts a terminating NUL, as QDataStream writes char*.
    s << label << qint64(db) << ":" << qint64(row) << ")";
    return s;
}
} // namespace

QDebug operator<<(QDebug d, const DbID& id) { return printId<DbID>(d, "DbID(", id.db, id.id); }
QDebug operator<<(QDebug d, const HID& id) { return printId<HID>(d, "HID(", id.db, id.hid); }
QDataStream& operator<<(QDataStream& s, const DbID& id) { return streamId<DbID>(s, "DbID(", id.db, id.id); }
QDataStream& operator<<(QDataStream& s, const HID& id) { return streamId<HID>(s, "HID(", id.db, id.hid); }
