#pragma once
// The modal dialog around the settings selection tree: the user picks option groups and layers
// before settings are copied or stored. Here only what the settings copy needs of it; its views,
// buttons and stored state come with the panels of the library's own interface.

#include <QDialog>

class CSettingsTreeController;
class Settings;

class CSettingsTreeDialog : public QDialog
{
public:
    CSettingsTreeDialog(QWidget* parent, bool nameMode);
    ~CSettingsTreeDialog() override;

    void doShowLayerSelection(bool show);
    virtual bool setImportSettings(Settings* reference);
    // New settings, owned by the caller, with the chosen option groups.
    Settings* copyEnabledSettings();
    // Appends the chosen further layers.
    void copyEnabledLayers(Settings* settings);

    CSettingsTreeController* controller() const { return m_controller; }

private:
    CSettingsTreeController* m_controller = nullptr;
    bool m_nameMode = false;
    bool m_showLayers = false;
};
