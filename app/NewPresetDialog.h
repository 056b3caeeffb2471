// The dialog in which the user saves the current settings as a preset: name, group (a writable
// group or a new name), icon and description, optionally with an export of the parameters as
// engine source text. Save is enabled only for a combination the catalogue can store.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class PresetGroup;
class PresetManager;
class Ui_NewPresetDialog;

class NewPresetDialog : public QDialog {
    Q_OBJECT
public:
    NewPresetDialog(PresetManager* manager, bool exportToApi, QWidget* parent = nullptr,
                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~NewPresetDialog() override;

    void setPresetGroup(PresetGroup* group);
    // The group text with white space simplified.
    QString presetGroup() const;
    void setPresetName(const QString& name);
    QString presetName() const;
    void setPresetDescription(const QString& description);
    QString presetDescription() const;
    void setPresetIconFile(const QString& file);
    QString presetIconFile() const;

signals:
    void requestExportToAPI(QWidget* parent);

public slots:
    void presetGroupAdded(PresetGroup* group);
    void readyToAccept();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void populatePresetGroup();

    Ui_NewPresetDialog* ui;
    PresetManager* m_manager;
    QList<PresetGroup*> m_groups;  // the groups of the group box, in its order
};
