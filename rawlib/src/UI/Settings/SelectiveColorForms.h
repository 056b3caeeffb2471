#pragma once
// The three forms of the selective colour panel, written as a designer would generate them: the
// rows of colour wells with the panel area and text field, the sliders of one range, and the
// advanced controls of one range. Texts are translated in a context named after each form.

#include <QString>

class CColorWell;
class CIconButton;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QVBoxLayout;
class QWidget;

class Ui_SelectiveColor
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QGridLayout* gridLayout = nullptr;
    CColorWell* btnRed = nullptr;
    CColorWell* btnYlw = nullptr;
    CColorWell* btnGrn = nullptr;
    CColorWell* btnCyn = nullptr;
    CColorWell* btnBlu = nullptr;
    CColorWell* btnMag = nullptr;
    CColorWell* btnCstm1 = nullptr;
    CColorWell* btnCstm2 = nullptr;
    CColorWell* btnCstm3 = nullptr;
    CColorWell* btnCstm4 = nullptr;
    CColorWell* btnCstm5 = nullptr;
    CColorWell* btnCstm6 = nullptr;
    QGroupBox* groupBox = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QWidget* innerPanel = nullptr;
    QLineEdit* selective_color_edit = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
    // The twelve wells in range order.
    CColorWell* well(int i) const;
};

class Ui_ColorPanel
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* sc_hue_label = nullptr;
    CColorWell* btnColor = nullptr;
    CIconButton* btnColorDropper = nullptr;
    QSlider* sc_hue_slider = nullptr;
    QSpinBox* sc_hue_edit = nullptr;
    QLabel* sc_sat_label = nullptr;
    QSlider* sc_sat_slider = nullptr;
    QSpinBox* sc_sat_edit = nullptr;
    QLabel* sc_lum_label = nullptr;
    QSlider* sc_lum_slider = nullptr;
    QSpinBox* sc_lum_edit = nullptr;
    QLabel* sc_range_label = nullptr;
    QSlider* sc_range_slider = nullptr;
    QSpinBox* sc_range_edit = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

class Ui_AdvancedColorPanel
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* sc_dist_label = nullptr;
    QSlider* sc_dist_slider = nullptr;
    QSpinBox* sc_dist_edit = nullptr;
    QLabel* sc_satFalloff_label = nullptr;
    QSlider* sc_satFalloff_slider = nullptr;
    QSpinBox* sc_satFalloff_edit = nullptr;
    QLabel* sc_valFalloff_label = nullptr;
    QSlider* sc_valFalloff_slider = nullptr;
    QSpinBox* sc_valFalloff_edit = nullptr;
    QCheckBox* sc_showMask_check = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
