#pragma once
// Tab bar of the batch output tabs. A press on the last tab (the add tab) pops up the add menu;
// while the menu is switched off, presses are dropped and no tab can be picked with the mouse.

#include <QTabBar>

class QMenu;

class ExportTabBar : public QTabBar
{
public:
    explicit ExportTabBar(QWidget* parent = nullptr);
    ~ExportTabBar() override;

    void setAddMenuEnable(bool on);
    QMenu* addTabMenu() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    QMenu* m_addMenu;
    bool m_addMenuEnabled = true;
};
