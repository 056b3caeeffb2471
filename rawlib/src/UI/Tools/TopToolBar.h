#pragma once
// The main window's browse tool bar. Only what the thumbnail order command calls is declared
// so far; the tool bar comes with the toolbars issue.

#include <QToolBar>

class TopToolBar : public QToolBar
{
public:
    using QToolBar::QToolBar;

    // Selects the sort field of that index in the sort box and stores it as the last sort.
    void setSortCombo(int index);
};
