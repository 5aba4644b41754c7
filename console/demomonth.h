#pragma once

#include <QDate>

namespace db {
class Connection;
}

namespace console {

// A month of work for the embedded default's demo data: some three hundred
// work orders on the 30 days before `today`, their items (services and
// products by several employees, with rebates now and then), payments in
// full, in part and none, and the employees' profit rules by category and by
// product. Written only when the spa tables exist and hold no work order and
// no profit rule, and only when partners, products and employees are there
// to use; all in one transaction, so a failure leaves nothing behind. The
// same data (the same random seed) on every first start, with dates
// relative to `today`. Gives the number of work orders written (0: none).
int fillDemoMonth(db::Connection &connection, const QDate &today);

} // namespace console
