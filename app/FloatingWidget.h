// The small panel floating over the correction window: overall strength of the current image
// and, while a look is applied, the look's strength. It only forwards changes and shows values.
#pragma once

#include <QWidget>

class Ui_FloatingWidget;

class FloatingWidget : public QWidget {
    Q_OBJECT
public:
    explicit FloatingWidget(QWidget* parent = nullptr);
    ~FloatingWidget() override;

    // The setters emit nothing.
    void setUber(int value);
    void setLooks(int value);
    void setLooksDefault(int value);
    // 88 pixels high with both controls, 44 with the overall one only; the width stays.
    void setLooksVisible(bool visible);

    Ui_FloatingWidget* form() const { return ui; }

signals:
    void uberChanged(int value, bool moving);
    void looksChanged(int value, bool moving);

private:
    Ui_FloatingWidget* ui;
};
