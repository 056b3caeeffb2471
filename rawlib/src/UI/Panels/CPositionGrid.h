#pragma once
// A 3 x 3 grid of radio buttons choosing where something sits on a page. Values: row (top 1,
// middle 2, bottom 4) plus column (left 8, centre 16, right 32).

#include <QButtonGroup>
#include <QMap>
#include <QWidget>

class QRadioButton;

class CPositionGrid : public QWidget
{
    Q_OBJECT
public:
    enum ePosition {
        TopLeft = 9,
        TopCenter = 17,
        TopRight = 33,
        MiddleLeft = 10,
        MiddleCenter = 18,
        MiddleRight = 34,
        BottomLeft = 12,
        BottomCenter = 20,
        BottomRight = 36
    };

    explicit CPositionGrid(QWidget* parent = nullptr);

    int position() const { return m_position; }
    QRadioButton* button(int pos) const { return m_buttons.value(pos); }

Q_SIGNALS:
    void positionChanged(int pos);

public Q_SLOTS:
    // Values other than the nine are ignored: there is no button to check for them.
    void setPosition(int pos);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_position = 16;
    QMap<int, QRadioButton*> m_buttons;
    QButtonGroup m_buttonGroup;
};
