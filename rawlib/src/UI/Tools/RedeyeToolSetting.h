#pragma once
// The red-eye tool's panel: removal on or off, and the size of the eye areas that presses add,
// each change one undoable settings change of the hot version.

#include "Asset/AssetRequestor.h"

#include <QWidget>

class OptionList;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QSlider;
class QSpinBox;
class QVBoxLayout;
class VersionAsset;

class Ui_RedeyeToolSetting
{
public:
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout_2;
    QCheckBox* m_checkBox;
    QHBoxLayout* horizontalLayout;
    QLabel* label;
    QSlider* m_slider;
    QSpinBox* m_edit;

    void setupUi(QWidget* w);
    void retranslateUi(QWidget* w);
};

class RedeyeToolSetting : public QWidget, public Ui_RedeyeToolSetting, public AssetRequestor
{
    Q_OBJECT
public:
    explicit RedeyeToolSetting(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~RedeyeToolSetting() override;

    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* settings, bool before) override;
    void sendSettingsChange(OptionList* list, QString text);

    AssetPtr<VersionAsset> m_version;

public Q_SLOTS:
    virtual void updateUI(bool bVisible);
    void updateEditValue(int value);
    void updateSliderValue();
    void stateChanged(int value);
    void hotnessChanged(const AssetPtr<VersionAsset>& hotness);

private:
    void init();
    void follow(const AssetPtr<VersionAsset>& version);
};
