#pragma once
// A tool box of the main window's kit: tabs of dock panels. Only the tab switch that the
// container change command calls is declared so far; the tool box comes with the kit.

#include <QFrame>

class BToolBox : public QFrame
{
public:
    using QFrame::QFrame;

    void setCurrentTabIndex(int index);
};
