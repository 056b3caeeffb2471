#pragma once
// The controller of the four controls that configure the outside editor (editor, file format,
// colour space, dpi), shared by the preferences page and the no-editor dialog. Its selected index
// is its own working state; the settings change only when its owner saves.

#include "ExternalEditor/ExternalEditorApp.h"

#include <QList>
#include <QObject>
#include <QString>

class QComboBox;
class QSpinBox;
class QWidget;

namespace ExternalEditor {
class Settings;

// Editors are programs here: the chooser starts in the system's program folder and lists every
// file; only an executable file is taken.
namespace ChooseEditorDialog {
QString commonAppsDirectory();
QString fileFilter();
// The platform chooser; tests put their own in its place.
extern QString (*s_getOpenFileName)(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter);
// Tells the user that the chosen file is no program; tests silence it.
extern void (*s_notAProgram)(QWidget* parent, const QString& path);
} // namespace ChooseEditorDialog
} // namespace ExternalEditor

class ExternalEditorConfigurationUi : public QObject
{
    Q_OBJECT
public:
    // Emits, when it ends, the controller's selection state if it differs from the one at its start.
    class IsEditorSelectedChangedEmitter
    {
    public:
        explicit IsEditorSelectedChangedEmitter(ExternalEditorConfigurationUi& ui);
        ~IsEditorSelectedChangedEmitter();
        IsEditorSelectedChangedEmitter(const IsEditorSelectedChangedEmitter&) = delete;
        IsEditorSelectedChangedEmitter& operator=(const IsEditorSelectedChangedEmitter&) = delete;

    private:
        ExternalEditorConfigurationUi& m_ui;
        bool m_wasSelected;
    };

    ExternalEditorConfigurationUi(QWidget* parentWidget, ExternalEditor::Settings& settings, QComboBox* editorBox,
                                  QComboBox* fileFormatBox, QComboBox* colorSpaceBox, QSpinBox* dpiBox);

    void loadSettings();
    void saveSettings() const;
    bool isEditorSelected() const { return m_selectedIndex != -1; }
    // The separator's position: the editors occupy the positions before it.
    int appsEndIndex() const;
    QList<ExternalEditor::App> getAppsFromComboBox() const;
    void insertAppInComboBox(int position, const ExternalEditor::App& app);
    void resetEditorComboBox();
    void chooseCustomEditor();
    int selectedIndex() const { return m_selectedIndex; }

signals:
    void isEditorSelectedChanged(bool isEditorSelected);

public slots:
    void removeCurrentApp();

private slots:
    void onCurrentEditorIndexChanged(int index);

private:
    QWidget* m_parentWidget;
    ExternalEditor::Settings& m_settings;
    QComboBox* m_editorBox;
    QComboBox* m_fileFormatBox;
    QComboBox* m_colorSpaceBox;
    QSpinBox* m_dpiBox;
    int m_selectedIndex = -1;
};
