#pragma once

// Sorting a grid by a click on a column title.

namespace ui {
class DBGrid;
}

namespace host {

class GridSorter
{
public:
    // From now on a click on a title of the grid sorts its dataset by that
    // column's field: ascending, and descending when the same field is
    // already sorted ascending. An in-memory dataset with indexes named after
    // the field with "A" (ascending) or "D" (descending) appended switches to
    // that index instead. Adding a grid twice changes nothing.
    static void AddGrid(ui::DBGrid *grid);
};

} // namespace host
