// A colour picker of three sliders (hue, saturation, brightness), each with a number box. It
// reports every change of the colour with the dragging flag of the slider that moved; showing a
// colour from outside reports nothing.
#pragma once

#include <QColor>
#include <QWidget>

namespace Ui {
class HsbColorWidget;
}

class HsbColorWidget : public QWidget {
    Q_OBJECT
public:
    explicit HsbColorWidget(QWidget* parent = nullptr);
    ~HsbColorWidget() override;

    QColor currentColor() const { return m_current; }
    Ui::HsbColorWidget* form() const { return ui; }

    // Recomputes the colour from the sliders and reports it; the value itself is not used.
    void calculateColor(int value, bool moving);
    // Moves every control to the colour without a report and restyles the grooves.
    void updateSliders(QColor color);

public slots:
    void setCurrentColor(QColor color);

signals:
    void currentColorChanged(QColor color, bool moving);

private:
    Ui::HsbColorWidget* ui;
    QColor m_current;
};
