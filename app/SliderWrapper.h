// Slider and spin boxes of the tool panels: a value signal that says whether the change is part
// of a continuous edit, and setters that emit nothing (for filling controls from a stack).
#pragma once

#include <QDoubleSpinBox>
#include <QSlider>
#include <QSpinBox>
#include <QVariant>

class SliderWrapper : public QSlider {
    Q_OBJECT
public:
    explicit SliderWrapper(QWidget* parent = nullptr);

    void setDefault(QVariant value) { m_default = value; }
    QVariant defaultValue() const { return m_default; }
    bool isSliding() const { return m_sliding; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // Emits nothing, not even QSlider's own valueChanged(int).
    void setValue(int value);

signals:
    void valueChanged(int value, bool sliding);
    void sliderDoubleClicked();
    void slidingStopped();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private slots:
    void onActionTriggered(int action);
    void onValueChanged(int value);

private:
    QVariant m_default;
    bool m_sliding = false;
};

class SpinBoxWrapper : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinBoxWrapper(QWidget* parent = nullptr);

public slots:
    void setValue(int value);

signals:
    // Every spin-box change counts as continuous, so quick edits merge into one undo step.
    void valueChanged(int value, bool continuous);
};

class DoubleSpinBoxWrapper : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit DoubleSpinBoxWrapper(QWidget* parent = nullptr);

signals:
    void valueChanged(double value, bool continuous);
};
