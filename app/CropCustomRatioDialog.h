// Asks for a custom crop aspect ratio as a width and a height; OK only for acceptable numbers
// whose ratio lies within 0.01 to 999.9.
#pragma once

#include <QDialog>

class QDoubleValidator;
namespace Ui {
class CropCustomAspectRatioDialog;
}

class CropCustomAspectRatioDialog : public QDialog {
    Q_OBJECT
public:
    explicit CropCustomAspectRatioDialog(QWidget* parent = nullptr);
    ~CropCustomAspectRatioDialog() override;

    bool validateInputs() const;
    // width / height, or 1.0 when a field does not read as a number.
    double aspectRatio() const;

public slots:
    void updateOkButton();

private:
    Ui::CropCustomAspectRatioDialog* m_ui;
    QDoubleValidator* m_validator;
};
