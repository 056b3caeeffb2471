#pragma once
// A splitter whose handles code outside can place.

#include <QSplitter>

class PosEditableSplitter : public QSplitter
{
public:
    PosEditableSplitter(QWidget* parent, const char* name);

    // Moves handle `index` to `pos`, as dragging it would.
    void changeSplitterPos(int pos, int index);
};
