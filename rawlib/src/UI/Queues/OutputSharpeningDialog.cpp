/*
 * An edit in a slider or spin box runs a slot that stores the new value in its field; a show
 * method then writes that field to both controls, which keeps the pair equal. The fields hold the
 * result, and the controls only display it.
 */
#include "UI/Queues/OutputSharpeningDialog.h"

#include <QSignalBlocker>

OutputSharpeningDialog::OutputSharpeningDialog(QWidget* parent) : QDialog(parent) { setupUi(this); }

// The value is stored unclamped, while the controls stop at their own range: 600 leaves amount at
// 600 with both controls showing 500.
void OutputSharpeningDialog::setAmount(int value)
{
    amount = value;
    showAmount();
}

void OutputSharpeningDialog::setRadius(float value)
{
    radius = value;
    showRadius();
}

void OutputSharpeningDialog::setThreshold(int value)
{
    threshold = value;
    showThreshold();
}

// Hides QWidget::setEnabled, which is not virtual, so a call through a QWidget pointer still
// changes the widget state instead.
void OutputSharpeningDialog::setEnabled(bool value)
{
    enabled = value;
    const QSignalBlocker block(m_enableCheck);
    m_enableCheck->setChecked(enabled);
}

void OutputSharpeningDialog::on_m_amountSlider_valueChanged(int value) { setAmount(value); }
void OutputSharpeningDialog::on_m_amountSpin_valueChanged(int value) { setAmount(value); }
void OutputSharpeningDialog::on_m_thresholdSlider_valueChanged(int value) { setThreshold(value); }
void OutputSharpeningDialog::on_m_thresholdSpin_valueChanged(int value) { setThreshold(value); }
void OutputSharpeningDialog::on_m_enableCheck_toggled(bool value) { setEnabled(value); }

void OutputSharpeningDialog::on_m_radiusSlider_valueChanged(int value)
{
    radius = float(double(value) / 10.0);
    showRadius();
}

void OutputSharpeningDialog::on_m_radiusSpin_valueChanged(double value) { setRadius(float(value)); }

void OutputSharpeningDialog::showAmount()
{
    const QSignalBlocker blockSlider(m_amountSlider);
    const QSignalBlocker blockSpin(m_amountSpin);
    m_amountSlider->setValue(amount);
    m_amountSpin->setValue(amount);
}

void OutputSharpeningDialog::showRadius()
{
    // Without the block, a typed radius of 5.0 would push the slider to 30, whose slot would cut
    // the radius to 3.0.
    const QSignalBlocker blockSlider(m_radiusSlider);
    const QSignalBlocker blockSpin(m_radiusSpin);
    // In single precision ten times a one-decimal radius truncates to exactly its tenths; the
    // slider stops at its ends for radii outside 0.1 to 3.0.
    const float tenths = 10.0f * radius;
    m_radiusSlider->setValue(int(tenths));
    m_radiusSpin->setValue(radius);
}

void OutputSharpeningDialog::showThreshold()
{
    const QSignalBlocker blockSlider(m_thresholdSlider);
    const QSignalBlocker blockSpin(m_thresholdSpin);
    m_thresholdSlider->setValue(threshold);
    m_thresholdSpin->setValue(threshold);
}
