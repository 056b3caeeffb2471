/*
 * Builds the list of sort keys from a fixed table and hands out one shared instance. The
 * constructor fills the list silently; metadataUpdated rebuilds it first and emits listChanged
 * second, so a receiver that reads the list on the signal gets the new entries.
 */
#include "Browser/SortFields.h"

SortFields* SortFields::instance()
{
    static SortFields s_fields;
    return &s_fields;
}

SortFields::SortFields() { rebuildList(); }

void SortFields::rebuildList()
{
    // Table order is list order, and so decides the index by which a key is chosen: a row inserted
    // in the middle shifts those after it.
    struct Entry {
        const char* name;
        int type;
        const char* data;
    };
    // The metadata tree names the white balance key without a blank.
    static const Entry kEntries[] = {
        {QT_TR_NOOP("Name"), SortField::VersionColumn, "V.name"},
        {QT_TR_NOOP("Date"), SortField::VersionColumn, "V.sortdate"},
        {QT_TR_NOOP("Rating"), SortField::VersionColumn, "V.rating"},
        {QT_TR_NOOP("Label"), SortField::VersionColumn, "V.label"},
        {QT_TR_NOOP("Flag"), SortField::VersionColumn, "V.tag"},
        {QT_TR_NOOP("Custom"), SortField::ManualOrder, "C.userOrder"},
        {QT_TR_NOOP("Focal Length"), SortField::ExifKey, "Focal Length"},
        {QT_TR_NOOP("Shutter Speed"), SortField::ExifKey, "Shutter Speed"},
        {QT_TR_NOOP("F-Number"), SortField::ExifKey, "F-Number"},
        {QT_TR_NOOP("ISO"), SortField::ExifKey, "ISO"},
        {QT_TR_NOOP("Flash"), SortField::ExifKey, "Flash"},
        {QT_TR_NOOP("Metering Mode"), SortField::ExifKey, "Metering Mode"},
        {QT_TR_NOOP("White Balance Mode"), SortField::ExifKey, "Whitebalance Mode"},
    };
    m_list.clear();
    for (const Entry& e : kEntries) {
        SortField field;
        // Translated anew at each rebuild, while data keeps the untranslated column or key.
        field.name = tr(e.name);
        field.type = e.type;
        field.data = QVariant(QString::fromLatin1(e.data));
        m_list.append(field);
    }
}

void SortFields::metadataUpdated()
{
    rebuildList();
    emit listChanged();
}
