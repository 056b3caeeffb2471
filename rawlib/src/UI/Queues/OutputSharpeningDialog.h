#pragma once
// Edits the unsharp mask applied to a batch output after rendering. The owner reads the four
// values directly and puts its own back after a cancelled run. Every control that shows a value
// is set with its signals blocked, so showing a value never runs a slot.

#include "UI/Queues/OutputSharpeningDialogForm.h"

#include <QDialog>

class OutputSharpeningDialog : public QDialog, public Ui_OutputSharpeningDialog
{
    Q_OBJECT

public:
    explicit OutputSharpeningDialog(QWidget* parent = nullptr);

    void setAmount(int value);
    void setRadius(float value);
    void setThreshold(int value);
    // The sharpening switch (not the widget's enabled state).
    void setEnabled(bool value);

    int amount = 100;
    float radius = 0.8f;
    int threshold = 0;
    bool enabled = false;

public slots:
    virtual void on_m_amountSlider_valueChanged(int value);
    virtual void on_m_radiusSlider_valueChanged(int value);
    virtual void on_m_thresholdSlider_valueChanged(int value);
    virtual void on_m_amountSpin_valueChanged(int value);
    virtual void on_m_radiusSpin_valueChanged(double value);
    virtual void on_m_thresholdSpin_valueChanged(int value);
    virtual void on_m_enableCheck_toggled(bool value);

private:
    void showAmount();
    void showRadius();
    void showThreshold();
};
