// Asks what to do with a preset that arrives in a group holding a preset of the same name: skip
// it (0), overwrite the existing one (1) or keep it under a new, free name (2), read with
// result() after exec(); newName() gives the name for 2.
#pragma once

#include <QDialog>
#include <QSharedPointer>
#include <QString>

class Preset;
class PresetGroup;
class Ui_PresetNameCollisionDialog;

class PresetNameCollisionDialog : public QDialog {
    Q_OBJECT
public:
    PresetNameCollisionDialog(QSharedPointer<Preset> preset, PresetGroup* group, QWidget* parent = nullptr);
    ~PresetNameCollisionDialog() override;

    QString newName() const;
    void setMessage(const QString& message);
    // The preset's name followed by the first number that gives a name the group does not hold.
    QString uniqueName() const;
    bool isDuplicate(const QString& name) const;

public slots:
    void validateSaveAs();

private:
    Ui_PresetNameCollisionDialog* ui;
    QSharedPointer<Preset> m_preset;
    PresetGroup* m_group;
};
