#include "HsbColorWidget.h"

#include "ui_HsbColorWidget.h"

HsbColorWidget::HsbColorWidget(QWidget* parent) : QWidget(parent), ui(new Ui::HsbColorWidget)
{
    ui->setupUi(this);
    // The box drives the slider through the slider's reporting setter, so a typed value reaches
    // calculateColor as a change that is not a drag. (The slider drives the box silently: form.)
    const struct {
        SpinBoxWrapper* box;
        SliderWrapper* slider;
    } pairs[] = {{ui->hSpinBox, ui->hSlider}, {ui->sSpinBox, ui->sSlider}, {ui->bSpinBox, ui->bSlider}};
    for (const auto& p : pairs) {
        SliderWrapper* slider = p.slider;
        connect(p.box, QOverload<int>::of(&QSpinBox::valueChanged), slider,
                [slider](int v) { slider->QAbstractSlider::setValue(v); });
        connect(slider, QOverload<int, bool>::of(&SliderWrapper::valueChanged), this, &HsbColorWidget::calculateColor);
    }
}

HsbColorWidget::~HsbColorWidget() { delete ui; }

void HsbColorWidget::calculateColor(int, bool moving)
{
    m_current = QColor::fromHsv(ui->hSlider->value(), ui->sSlider->value(), ui->bSlider->value(), 255);
    emit currentColorChanged(m_current, moving);
}

void HsbColorWidget::setCurrentColor(QColor color)
{
    // Before the first colour nothing is shown, so even black (the RGB value an unset colour
    // reads as) is taken.
    if (m_current.isValid() && color.rgb() == m_current.rgb())
        return;
    m_current = color;
    updateSliders(color);
}

void HsbColorWidget::updateSliders(QColor color)
{
    const int hue = color.hsvHue();  // -1 for greys: the controls show 0
    const int saturation = color.hsvSaturation();
    const int value = color.value();
    ui->hSlider->setValue(hue);
    ui->hSpinBox->setValue(hue);
    ui->sSlider->setValue(saturation);
    ui->sSpinBox->setValue(saturation);
    ui->bSlider->setValue(value);
    ui->bSpinBox->setValue(value);
    ui->sSlider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal {background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                       "stop:0 hsv(%1, 0, 178), stop:1 hsv(%1, 255, 178));}")
            .arg(hue));
    ui->hSlider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal {background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                       "stop:0 hsv(0, %1, 178), stop:0.5 hsv(180, %1, 178) stop:1 hsv(359, %1, 178));}")
            .arg(saturation));
}
