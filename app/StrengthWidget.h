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

signals:
    void valueChanged(int value, bool continuous);
    void strengthReset();

private:
    Ui::StrengthWidget* ui;
};
