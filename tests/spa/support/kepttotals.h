#pragma once

// The money kept at write time against a recount from the items: each
// item's cents against the money rule, and every work order's, partner's
// and employee-day's total against the sum of what it holds.

#include <QStringList>

namespace db {
class Connection;
}

namespace spatest {

// One line per table whose kept figures differ from the recount ("table:
// N rows differ"); empty when all agree. A kept row of zeros counts as no
// row.
QStringList keptTotalsDifferences(db::Connection &connection);

} // namespace spatest
