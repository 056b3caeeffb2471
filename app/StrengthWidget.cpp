/*
 * Keeps a slider and a spin box showing one strength and reports user changes from either through
 * a single signal. The slider holds the value that is read back; the box follows it and feeds
 * typed numbers into it. The setters block this widget's own signals while they work.
 */
#include "StrengthWidget.h"

#include "ui_StrengthWidget.h"

StrengthWidget::StrengthWidget(QWidget* parent) : QWidget(parent), ui(new Ui::StrengthWidget)
{
    ui->setupUi(this);
    setStyleSheet(QStringLiteral("background-color: rgba(42,42,42,255);"));
    connect(ui->strengthSlider, QOverload<int, bool>::of(&SliderWrapper::valueChanged), this,
            &StrengthWidget::valueChanged, Qt::QueuedConnection);
    connect(ui->strengthSpinBox, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged), this,
            &StrengthWidget::valueChanged, Qt::QueuedConnection);
    // QSpinBox's own setter: the spin box then reports the value as well.
    connect(ui->strengthSlider, QOverload<int>::of(&QSlider::valueChanged), ui->strengthSpinBox,
            QOverload<int>::of(&QSpinBox::setValue));
    // A typed value moves the slider too (silently), so value() gives what was reported.
    connect(ui->strengthSpinBox, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged), ui->strengthSlider,
            &SliderWrapper::setValue);
    connect(ui->strengthSlider, &SliderWrapper::sliderDoubleClicked, this, &StrengthWidget::strengthReset);
}

StrengthWidget::~StrengthWidget() { delete ui; }

int StrengthWidget::value() const { return ui->strengthSlider->value(); }

void StrengthWidget::setLabel(QString text) { ui->strengthLabel->setText(text); }

void StrengthWidget::setDefault(int value) { ui->strengthSlider->setDefault(value); }

void StrengthWidget::setValue(int value)
{
    // The earlier blocking state is put back afterwards, so a caller that had already blocked this
    // widget keeps it blocked.
    const bool wasBlocked = blockSignals(true);
    ui->strengthSlider->setValue(value);
    ui->strengthSpinBox->setValue(value);
    blockSignals(wasBlocked);
}

void StrengthWidget::clearValue()
{
    const bool wasBlocked = blockSignals(true);
    const QVariant standard = ui->strengthSlider->defaultValue();
    // Without a default set, the slider goes to 100. Since value() reads the slider, it still
    // returns a number while the box is empty.
    ui->strengthSlider->setValue(standard.isValid() ? standard.toInt() : 100);
    ui->strengthSpinBox->clear();
    blockSignals(wasBlocked);
}
