#pragma once
// A modal chooser of a catalogue folder over a catalogue tree of its own, with buttons that
// create or open a catalogue through the main window's actions.

#include <QDialog>

class DBModel;
class DBView;
class QPushButton;

class DBDialog : public QDialog
{
    Q_OBJECT
public:
    DBDialog(QWidget* parent, Qt::WindowFlags flags = Qt::WindowFlags());
    ~DBDialog() override;

    // Each button enabled as its main-window action is; unchanged when the action is missing.
    void enableButtons();

    DBModel* model;
    DBView* view;
    QPushButton* openButton;
    QPushButton* newButton;

public Q_SLOTS:
    void newCatalogTriggered();
    void openCatalogTriggered();
};
