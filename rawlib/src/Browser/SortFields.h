#pragma once
// The sort keys the organise window offers: the sorting box shows their names and emits an
// index into this list; the thumbnail list turns the entry into the SQL of a sort column.

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

struct SortField {
    enum Type { ManualOrder = 0, VersionColumn = 1, ExifKey = 2 };

    QString name;  // display name, translated in the context "SortFields"
    int type = VersionColumn;
    // Types 0 and 1: a column over the aliases C (container row) and V (version row); type 2:
    // the last element of the metadata path "Root of All Meta;EXIF;<key>".
    QVariant data;
};

class SortFields : public QObject
{
    Q_OBJECT
public:
    static SortFields* instance();

    SortFields();
    // A copy: readers keep what they read.
    QList<SortField> list() const { return m_list; }
    void rebuildList();

signals:
    void listChanged();

public slots:
    void metadataUpdated();

private:
    QList<SortField> m_list;
};
