#pragma once
// The base of the views of a settings selection tree: bound to a controller, told when the
// layers and the check marks change.

#include <QWidget>

class CSettingsItem;
class CSettingsTreeController;
class Settings;

class CBaseSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    // With a controller the widget is one of its views; with null it makes and owns its own.
    CBaseSettingsWidget(QWidget* parent, CSettingsTreeController* controller);
    ~CBaseSettingsWidget() override;

    CSettingsTreeController* controller() const { return m_controller; }

    virtual void layersChanged() = 0;
    virtual void dataChanged(CSettingsItem* from, CSettingsItem* to) = 0;
    virtual Settings* copyEnabledSettings();

public Q_SLOTS:
    virtual void layerChanged(int position);
    virtual void enableAll();
    virtual void enableNone();
    virtual void resetEnabled();

private:
    CSettingsTreeController* m_controller;
    bool m_ownsController;
};
