/*
 * Writes objects into a drag document with the XML property scribe and reads such a document back
 * into new objects. The create callback decides which type is built, so a drop yields copies and
 * never the dragged objects themselves. The caller owns what either direction returns.
 */
#include "UI/Keywords/KeywordDrag.h"

#include "Commands/Commander.h"
#include "Options/XMLPropertyScribe.h"

#include <QCoreApplication>

#include <QMimeData>

namespace KeywordDrag {
const char* const KeywordList = "application/dorrin-keyword-list";
const char* const KeywordSetList = "application/dorrin-kwset-list";
const char* const IptcDataList = "application/dorrin-iptcdata-list";
const char* const IptcDataSetList = "application/dorrin-iptcdataset-list";

QMimeData* pack(const QList<QObject*>& objects, const QString& format)
{
    if (objects.isEmpty())
        return nullptr;
    CXMLPropertyScribe scribe;
    if (!scribe.exportXML(objects))
        return nullptr;
    auto* data = new QMimeData;
    data->setData(format, scribe.toByteArray(1));
    const QByteArray text = scribe.toByteArray(2);
    data->setText(QString::fromUtf8(text.constData()));
    return data;
}

bool unpack(const QMimeData* data, const QString& format, bool acceptText, QObject* (*create)(),
            QList<QObject*>& objects)
{
    if (!data)
        return false;
    QByteArray bytes;
    // The format's own data wins over plain text, which is tried only if the caller allows it.
    if (data->hasFormat(format))
        bytes = data->data(format);
    else if (acceptText && data->hasText())
        bytes = data->text().toUtf8();
    else
        return false;
    CXMLPropertyScribe scribe;
    if (!scribe.fromByteArray(bytes)) {
        // Too deep or too large to read: the user is told why the drop did nothing.
        if (!scribe.refusal().isEmpty())
            Commander::instance()->showMessage(
                QCoreApplication::translate("KeywordDrag", "The dropped items were not added: %1.").arg(scribe.refusal()), 5,
                true);
        return false;
    }
    // A failed import can leave some objects in the list. The whole list is deleted and then
    // cleared, so the caller keeps no dangling pointers; it should therefore pass in an empty
    // list.
    if (!scribe.importXML(objects, create)) {
        qDeleteAll(objects);
        objects.clear();
        return false;
    }
    return true;
}
} // namespace KeywordDrag
