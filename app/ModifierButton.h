// A push button that reports which mouse button pressed it and the keyboard modifiers held at
// that moment, at the press, and shows a value through a text format ("Strength: %2").
#pragma once

#include <QPushButton>
#include <QVariant>

class ModifierButton : public QPushButton {
    Q_OBJECT
public:
    explicit ModifierButton(QWidget* parent = nullptr);

    // The text shown changes at the next setValue. With a label, the format's "%1" is the label
    // and "%2" the value, both filled in one call, so that a label holding a place marker of
    // its own (a translation) is shown as it is.
    void setTextFormat(const QString& format, const QString& label = QString())
    {
        m_format = format;
        m_label = label;
    }
    QString textFormat() const { return m_format; }
    QString textLabel() const { return m_label; }
    // The format with the label and the value's text in it (without a label, the value takes
    // the lowest place marker).
    void setValue(const QVariant& value);
    QVariant value() const { return m_value; }

signals:
    void clicked(Qt::MouseButton buttonClicked, Qt::KeyboardModifiers modifiersHeld);

private slots:
    // Not the push button's own press handling: no pressed look, no clicked(), every button counts.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_format;
    QString m_label;
    QVariant m_value;
};
