// A push button that reports which mouse button pressed it and the keyboard modifiers held at
// that moment, at the press, and shows a value through a text format ("Strength: %2").
#pragma once

#include <QPushButton>
#include <QVariant>

class ModifierButton : public QPushButton {
    Q_OBJECT
public:
    explicit ModifierButton(QWidget* parent = nullptr);

    // The text shown changes at the next setValue.
    void setTextFormat(const QString& format) { m_format = format; }
    QString textFormat() const { return m_format; }
    // The format with its lowest open place marker replaced by the value's text.
    void setValue(const QVariant& value);
    QVariant value() const { return m_value; }

signals:
    void clicked(Qt::MouseButton buttonClicked, Qt::KeyboardModifiers modifiersHeld);

private slots:
    // Not the push button's own press handling: no pressed look, no clicked(), every button counts.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_format;
    QVariant m_value;
};
