#pragma once
// The root of a tool panel's control tree: its slots hand each control change, with the control
// that sent it, to the settings receiver of the form that is its direct parent.

#include <QColor>
#include <QWidget>

class SettingsReceiver;

class SettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWidget(QWidget* parent = nullptr);

public Q_SLOTS:
    void buttonClick();
    void buttonClickWhite();
    void setOption(int i);
    void setOption(QString s);
    void setOption(bool b);
    void setOption(QColor c);
    void clearOption();
    void slotPickProfile();
    void slotBrowseForNinjaProfile();
    void slotGenerateNinjaProfile();
    void addNewWatermark();
    void resetWatermark();
    void createWatermarkPreset();
    void switchWatermarkTo(QString name);

public:
    // Called by the form after it followed a new hot version, and after it filled its controls;
    // plain hooks, not slots: the designer files connect controls to the slots above only.
    virtual void onHotnessChanged() {}
    virtual void onControlsPopulated() {}

private:
    SettingsReceiver* receiver() const;
    void rememberWindow(SettingsReceiver* r);
};
