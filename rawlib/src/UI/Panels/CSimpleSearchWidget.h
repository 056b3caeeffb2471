#pragma once
// The catalogue search field. Only what the container selection controller and its command
// call is declared so far; the field comes with the library's panels.

#include <QLineEdit>
#include <QString>

class ContainerSelectionController;

class CSimpleSearchWidget : public QLineEdit
{
public:
    explicit CSimpleSearchWidget(QWidget* parent);

    QString searchString();
    void setSearchString(const QString& text);
    // Empties the field, telling the controller around the change.
    void clear();

    ContainerSelectionController* controller = nullptr;
};
