#pragma once
// The hand-written form of the lens correction panel. Each control that edits a processing option
// is named after it (`warpcarc_slider` edits `warpcarc`): the tool panel framework routes the
// control by that name, so the names are part of the interface.

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QSpacerItem;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class SettingsWidget;

class Ui_LensCorrection
{
public:
    QGridLayout* gridLayout_4;
    QCheckBox* warpon_check;
    QCheckBox* warpresize_check;
    QTabWidget* tabWidget;
    QWidget* ProfileDB;
    QVBoxLayout* verticalLayout;
    QComboBox* profilemake_combo;
    QComboBox* profilemodel_combo;
    QComboBox* profilelens_combo;
    QLabel* uncalibrated;
    QWidget* Manual;
    QGridLayout* gridLayout_3;
    QLabel* warpc_label;
    QDoubleSpinBox* warpc_edit;
    QLabel* warpb_label;
    QDoubleSpinBox* warpb_edit;
    QLabel* warpa_label;
    QDoubleSpinBox* warpa_edit;
    QSpacerItem* manualSpacer;
    QLabel* warpfocal_label;
    QDoubleSpinBox* warpfocal_edit;
    QPushButton* BPTLreadEXIF_button;
    QGroupBox* groupBox;
    QGridLayout* gridLayout;
    QCheckBox* warpcaon_check;
    QLabel* warpcarc_label;
    QSlider* warpcarc_slider;
    QLabel* warpcaby_label;
    QSlider* warpcaby_slider;
    QDoubleSpinBox* warpcarc_edit;
    QDoubleSpinBox* warpcaby_edit;
    QGroupBox* groupBox_2;
    QGridLayout* gridLayout_2;
    QCheckBox* vignetteon_check;
    QLabel* vignetteamt_label;
    QSlider* vignetteamt_slider;
    QLabel* vignetterad_label;
    QSlider* vignetterad_slider;
    QDoubleSpinBox* vignetteamt_edit;
    QSpinBox* vignetterad_edit;
    QSpacerItem* bottomSpacer;
    QHBoxLayout* horizontalLayout;
    QPushButton* editButton;
    QPushButton* loadButton;
    QPushButton* saveButton;
    QPushButton* resetButton;

    void setupUi(SettingsWidget* panel);
    void retranslateUi(SettingsWidget* panel);
};
