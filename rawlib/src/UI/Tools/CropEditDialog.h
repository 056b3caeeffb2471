#pragma once
// The "Crop Size" dialog in which the preferences' crop page adds or edits one crop preset:
// name, width, height, and whether they are an aspect ratio or pixels. A name holding ";" (which
// the presets file cannot keep) leaves OK disabled.

#include "UI/Tools/CropSettings.h"

#include <QDialog>

class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class Ui_CropEditDialog
{
public:
    QGridLayout* gridLayout;
    QLabel* m_labelLabel;
    QLineEdit* m_nameEdit;
    QLabel* m_widthLabel;
    QDoubleSpinBox* m_widthSpinBox;
    QLabel* m_heightLabel;
    QDoubleSpinBox* m_heightSpinBox;
    QGroupBox* m_unitGroup;
    QVBoxLayout* vboxLayout;
    QRadioButton* m_aspectRadio;
    QRadioButton* m_pixelsRadio;
    QHBoxLayout* hboxLayout;
    QPushButton* m_OKButton;
    QPushButton* m_cancelButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui {
class CropEditDialog : public Ui_CropEditDialog
{
};
}

class CropEditDialog : public QDialog, public Ui::CropEditDialog
{
    Q_OBJECT
public:
    CropEditDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                   Qt::WindowFlags flags = {});

    void cropSettings(CropSettings* s);
    CropSettings* cropSettings() { return &m_record; }

public Q_SLOTS:
    void OKClicked();
    void cancelClicked();
    void aspectPixelsToggled();

private:
    void init();
    void nameEdited();

    CropSettings m_record;
};
