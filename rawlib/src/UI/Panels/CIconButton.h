#pragma once
// A frameless button that draws only its icon, its mode taken from the button's state, and
// lights up under the pointer. IconGroupButton makes a segmented control of several of them.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QMap>

class QGridLayout;

class CIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CIconButton(QWidget* parent = nullptr);

    virtual QSize maximumSize() const;
    virtual QSizePolicy sizePolicy() const;
    virtual bool highlightOnHover() const;
    virtual void setHighlightOnHover(bool on);

    QSize sizeHint() const override;
    // The icon mode and state a paint would use now (for the pointer at `cursor`, widget coordinates).
    QPair<QIcon::Mode, QIcon::State> paintMode(const QPoint& cursor) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_highlightOnHover = true;
};

class IconGroupButton : public QWidget
{
    Q_OBJECT
public:
    explicit IconGroupButton(QWidget* parent = nullptr);

    void addButton(CIconButton* button, int id);
    CIconButton* button(int id) const;
    CIconButton* checkedButton() const;
    bool exclusive() const;
    void setExclusive(bool on);
    virtual QSizePolicy sizePolicy() const;

    QGridLayout* grid() const { return m_gridLayout; }
    int maxButtonHeight() const { return m_maxButtonHeight; }

Q_SIGNALS:
    void buttonClicked(CIconButton* pButton);
    void buttonClicked(int nId);

protected Q_SLOTS:
    void groupBtnClicked(QAbstractButton* pButton);
    void groupBtnToggled(bool bChecked);
    void groupBtnPressed(int nID);
    void groupBtnReleased(int nID);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup* m_buttonGroup;
    QGridLayout* m_gridLayout;
    int m_maxButtonHeight = -1;
    QMap<int, CIconButton*> m_buttons;
};
