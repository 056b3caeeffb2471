#pragma once
// The catalogue search field: Return or clearing has the container selection controller
// re-select the browsed container, recorded as one undoable container change.

#include <QLineEdit>
#include <QString>

class ContainerSelectionController;

class CSimpleSearchWidget : public QLineEdit
{
    Q_OBJECT
public:
    explicit CSimpleSearchWidget(QWidget* parent = nullptr);

    QString searchString();
    void setSearchString(const QString& text);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Registered by the controller's constructor; not owned.
    ContainerSelectionController* controller = nullptr;

public Q_SLOTS:
    // Empties the field, telling the controller around the change.
    virtual void clear();
    virtual void slotReturnPressed();
};
