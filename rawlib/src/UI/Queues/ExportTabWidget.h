#pragma once
// The output tabs of the batch settings dialog. While the add tab is on, the last tab is a
// disabled pseudo tab with a plus icon; pressing it pops up the menu from which the dialog adds
// an output, and every tab added later goes before it and becomes current.

#include <QTabWidget>

class ExportTabBar;
class QMenu;

class ExportTabWidget : public QTabWidget
{
public:
    explicit ExportTabWidget(QWidget* parent = nullptr);

    QMenu* addTabMenu() const;
    // False when the add tab already exists (or, for removeAddTab, does not).
    bool createAddTab();
    bool removeAddTab();
    void setAddTabEnable(bool on);

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    ExportTabBar* m_tabBar;
    QWidget* m_addPage = nullptr;
    bool m_addTabEnabled = true;
};
