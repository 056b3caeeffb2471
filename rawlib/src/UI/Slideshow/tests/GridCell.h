#pragma once
// Where a widget lies in a grid layout: its first row and column, and how many of each it covers.
#include <QGridLayout>
#include <QWidget>

namespace slideshowtest {

struct Cell {
    int row = -1, column = -1, rows = 0, columns = 0;
};

// Row -1 for a widget the grid does not hold.
inline Cell cellOf(QGridLayout* grid, QWidget* w)
{
    Cell c;
    const int i = grid->indexOf(w);
    if (i >= 0)
        grid->getItemPosition(i, &c.row, &c.column, &c.rows, &c.columns);
    return c;
}

} // namespace slideshowtest
