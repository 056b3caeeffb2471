#pragma once
// A folder item of the folder trees. Only what the folder tree commands call is declared so
// far; the items come with the folder tree.

#include <QString>
#include <QTreeWidgetItem>

class BaseDirectory : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // The folder's full path.
    virtual QString fullName();
};
