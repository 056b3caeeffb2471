#pragma once
// The drag formats of the keyword and metadata set views: the dragged objects as one property
// scribe document, once under the format's own type (indent 1) and once as plain text (indent 2).

#include <QList>
#include <QString>

class QMimeData;
class QObject;

namespace KeywordDrag {
extern const char* const KeywordList;     // "application/dorrin-keyword-list"
extern const char* const KeywordSetList;  // "application/dorrin-kwset-list"
extern const char* const IptcDataList;    // "application/dorrin-iptcdata-list"
extern const char* const IptcDataSetList; // "application/dorrin-iptcdataset-list"

// Null when there is nothing to drag or the objects cannot be written. The caller owns the result.
QMimeData* pack(const QList<QObject*>& objects, const QString& format);
// Reads the objects of a dropped document (under `format`, or as plain text when `acceptText`)
// with `create`; false when there is no such document or it cannot be read. What was read
// before a failure is deleted.
bool unpack(const QMimeData* data, const QString& format, bool acceptText, QObject* (*create)(),
            QList<QObject*>& objects);
} // namespace KeywordDrag
