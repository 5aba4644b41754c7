#pragma once

// The lines of the two balance reports (per partner, per work order of one
// partner), a line per row of one statement: the invoiced value with tax and
// the payments, both read from the totals kept at write time, in cents, and
// the balance, their difference in cents, so that equal sums give exactly 0.

#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"

#include <QString>

class QWidget;

class TSpaBalanceLines
{
public:
    // One load of a report: the statement, with `params`, runs beside the
    // user interface on a connection of its own (Esc or "Prekini" stops
    // it), then its rows become `lines` as they are: the statement gives a
    // column for each field of the lines. The lines are emptied before the
    // statement runs and left in the order of the index `order` (empty: load
    // order), on the first line; the grid is told once, when they are all in
    // and sorted. A load that was stopped, or whose statement failed (the
    // error is thrown), leaves `lines` empty. False when stopped.
    static bool load(db::MemDataset &lines, const QString &sql, const db::Params &params, QWidget *window,
                     const QString &order);

    // A read-only sum column of the reports, wide enough for its title and
    // for the largest sum expected (tens of millions, negative).
    static ui::GridColumn moneyColumn(const char *field);
};
