#pragma once

// Money as the module counts it. An item's value without tax is kept
// unrounded; its value with tax is the value to 15 significant digits (which
// takes off the binary noise of price × quantity less rebate: 0.35 less
// 10 % is the double 0.31499999999999995, and 0.315 again) times the tax
// factor, exactly in decimal, rounded once, to the cent, halves away from
// zero: 1.25 at 18 % is 1.475 and so 1.48, where the double product
// 1.4749999999999999 would give 1.47. The editor computes it in C++ and the
// reports on the server; both go through this unit so that a work order's
// total is the same cent everywhere. The unit is a library of its own
// (spa_money), which the console links too: its demo month writes values and
// payments by the same rule.

#include <QChar>
#include <QString>

namespace SpaMoney {

// The value without tax of price × quantity less the rebate: type 'P' is a
// percentage of that gross value, 'I' an amount per unit, any other letter
// an amount for the whole row.
double itemValue(double price, double quantity, double rebate, QChar rebateType);

// The value with tax of an item of `value` at `taxRate` percent, in cents:
// value, rounded half away from zero to 15 significant digits of its
// shortest decimal, × (1 + taxRate/100) in exact decimal arithmetic, rounded
// half away from zero, as the nearest double (+0 when it rounds to 0). Zero,
// infinities and NaN stay as the double product gives them.
double itemTotal(double value, double taxRate);

// The value without tax of an item, in cents: the value to 15 significant
// digits, as itemTotal takes it, rounded half away from zero (itemTotal at
// 0 % tax).
double itemValueCents(double value);

// The commission on an item of `value` at `percent`, in cents: the value to
// 15 significant digits, as itemTotal takes it, × percent / 100 in exact
// decimal arithmetic, rounded once, half away from zero (10 % of 0.15 is
// 0.02, where the double product 0.015 rounded on its binary value could
// give 0.01). A report's commission is the sum of its items' cents.
double itemCommission(double value, double percent);

// A balance or other difference of cent amounts, to the cent and never -0.
double cents(double value);

// Statement text. The server rounds a DOUBLE on its binary value, so that
// 4.125 (3.75 at 10 %) would become 4.12 where the editor shows 4.13; the
// expressions below convert the value and the tax to DECIMAL first, which the
// server does through their shortest decimal text, round the value to 15
// significant digits, multiply in DECIMAL, exactly, and round that, halves
// away from zero, as the editor does. Sums are taken over the exact DECIMAL
// cents and handed to the client as DOUBLE.

// The value with tax of one item of the spadocumentitem row `alias`.
QString itemTotalSql(const QString &alias);
// The sum of those values over a group.
QString sumOfItemTotalsSql(const QString &alias);
// The value without tax (itemValueCents) of one item, and the sum over a group.
QString itemValueSql(const QString &alias);
QString sumOfItemValuesSql(const QString &alias);
// The commission (itemCommission) of one item at its stored profitpercent,
// and the sum over a group.
QString itemCommissionSql(const QString &alias);
QString sumOfItemCommissionsSql(const QString &alias);
// The same sum with each item at `percent`, a DOUBLE expression over the row
// (a percentage the item would have): what the sum would be once that
// percentage is stored.
QString sumOfItemCommissionsAtSql(const QString &alias, const QString &percent);
// The sum over a group of the spadocument rows' payments, each in cents.
QString sumOfPaymentsSql(const QString &alias);

// Cents kept at write time. Each is the whole number of cents (a DECIMAL
// without decimals: the kept columns are DECIMAL(38,0), since a work
// order's or a partner's sum of the largest values would pass a BIGINT) of
// the figure above of the same name: the row `alias`'s value
// (itemValueCents), value with tax (itemTotal), commission at its stored
// percentage (itemCommission), and a work order's payment.
QString keptValueCentsSql(const QString &alias);
QString keptTotalCentsSql(const QString &alias);
QString keptCommissionCentsSql(const QString &alias);
QString keptPaymentCentsSql(const QString &alias);
// The amount of a whole number of cents (a kept column, or a sum of one),
// as the DOUBLE the sums above give for the same cents.
QString moneyOfCentsSql(const QString &cents);

} // namespace SpaMoney
