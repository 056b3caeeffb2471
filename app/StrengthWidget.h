// The labelled strength slider with its spin box (main window, looks browser, floating strength).
#pragma once

#include <QWidget>

namespace Ui {
class StrengthWidget;
}

class StrengthWidget : public QWidget {
    Q_OBJECT
public:
    explicit StrengthWidget(QWidget* parent = nullptr);
    ~StrengthWidget() override;

    int value() const;
    void setLabel(QString text);
    void setDefault(int value);

public slots:
    // Emits nothing.
    void setValue(int value);
    // Shows no value (for no photograph): the box is empty and the slider at its default until
    // the next setValue. Emits nothing.
    void clearValue();

signals:
    void valueChanged(int value, bool continuous);
    void strengthReset();

private:
    Ui::StrengthWidget* ui;
};
