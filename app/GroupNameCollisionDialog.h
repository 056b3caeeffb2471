// Asks what to do with an imported group whose name the catalogue already holds: skip it (0),
// combine it with the existing group (1) or add it under a new, free name (2), read with
// result() after exec(); newName() gives the name for 2.
#pragma once

#include <QDialog>
#include <QString>

class PresetGroup;
class PresetManager;
class Ui_GroupNameCollisionDialog;

class GroupNameCollisionDialog : public QDialog {
    Q_OBJECT
public:
    GroupNameCollisionDialog(PresetGroup* group, PresetManager* manager, QWidget* parent = nullptr);
    ~GroupNameCollisionDialog() override;

    QString newName() const;
    // The group's name followed by the first number that gives a name no group of the catalogue has.
    QString uniqueName() const;
    bool isDuplicate(const QString& name) const;

public slots:
    void validateButtons();

private:
    Ui_GroupNameCollisionDialog* ui;
    PresetGroup* m_group;
    PresetManager* m_manager;
};
