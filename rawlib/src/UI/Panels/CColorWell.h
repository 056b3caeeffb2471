#pragma once
// A small square button showing a colour; a click opens the colour dialog. It can be display-only,
// or a checkable swatch in a button group (a click then checks it).

#include <QColor>
#include <QToolButton>

class CColorWell : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    explicit CColorWell(QWidget* parent = nullptr);

    virtual QSize maximumSize() const;
    virtual QSizePolicy sizePolicy() const;
    virtual QColor color() const;
    virtual void setDisplayOnly(bool on);
    virtual bool isDisplayOnly();
    QSize sizeHint() const override;

    // Opens the colour dialog; tests replace it (null keeps the platform dialog).
    static QColor (*s_pickColor)(const QColor& initial);

Q_SIGNALS:
    void colorChanged(QColor clr);
    void colorChanged(QString clrRGB);

public Q_SLOTS:
    virtual void setColor(const QColor& clr);

protected Q_SLOTS:
    virtual void clickAction();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color = Qt::blue;
    bool m_displayOnly = false;
};
