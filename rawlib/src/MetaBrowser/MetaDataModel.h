#pragma once
// The item model of the metadata tree. Only the lookup by path that the container change
// command calls is declared so far; the model comes with the metadata browser.

#include <QAbstractItemModel>
#include <QString>

class MetaDataModel : public QAbstractItemModel
{
public:
    using QAbstractItemModel::QAbstractItemModel;
    using QAbstractItemModel::index;

    // The index of the item with that full path; invalid when there is none.
    QModelIndex index(const QString& path);
};
