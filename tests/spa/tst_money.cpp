// Money rounded alike in the editor and on the server: an item's value with
// tax (the exact decimal product, halves away from zero), the sums of the
// partner reports and the balance of a work order paid with the editor's
// total.

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/money/SpaMoney.h"
#include "spa/forms/SpaPartnerDetailUnit.h"
#include "spa/forms/SpaPartnerUnit.h"
#include "spa/host/createform.h"
#include "spa/host/routines.h"
#include "tests/spa/support/spafixture.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Readable failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Inserts the rows from `first` up to `last` in multi-row statements with
// bound values; `row(n)` gives the values of row n in the order of `columns`.
template<class Row>
void insertRows(db::Connection &db, const QString &table, const QStringList &columns, int first, int last,
                const Row &row)
{
    constexpr int Batch = 2000;
    const int width = int(columns.size());
    // The parameter names and the text of a full batch serve every batch.
    std::vector<QString> names;
    for (int i = 0; i < Batch * width; ++i)
        names.push_back(QStringLiteral("p%1").arg(i));
    auto statement = [&](int rows) {
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(u','));
        for (int i = 0; i < rows * width; ++i)
            sql += (i % width ? QStringLiteral(",:") : i ? QStringLiteral("),(:") : QStringLiteral("(:")) + names[i];
        return sql + u')';
    };
    const QString full = statement(Batch);
    for (int from = first; from < last; from += Batch) {
        const int rows = std::min(Batch, last - from);
        db::Params params;
        for (int i = 0; i < rows; ++i) {
            const QVariantList values = row(from + i);
            for (int c = 0; c < width; ++c)
                params.set(names[std::size_t(i * width + c)], values.at(c));
        }
        db.execute(rows == Batch ? full : statement(rows), params);
    }
}

qint64 centsOf(double amount)
{
    return std::llround(amount * 100);
}

bool isPositiveZero(double v)
{
    return v == 0 && !std::signbit(v);
}

using Int = __int128;

// A decimal number: count × 10^-scale.
struct Exact
{
    Int count = 0;
    int scale = 0;
};

Int powerOfTen(int n)
{
    Int p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// `x` as the user typed it: the digits of its shortest text.
Exact typed(double x)
{
    char text[512];
    const char *end = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed).ptr;
    Exact e;
    bool fraction = false;
    for (const char *p = text; p != end; ++p) {
        if (*p == '.') {
            fraction = true;
        } else if (*p != '-') {
            e.count = e.count * 10 + (*p - '0');
            e.scale += fraction;
        }
    }
    if (x < 0)
        e.count = -e.count;
    return e;
}

Exact times(Exact a, Exact b)
{
    return {a.count * b.count, a.scale + b.scale};
}

Exact minus(Exact a, Exact b)
{
    const int scale = std::max(a.scale, b.scale);
    return {a.count * powerOfTen(scale - a.scale) - b.count * powerOfTen(scale - b.scale), scale};
}

// `e` to whole cents, halves away from zero.
double toCents(Exact e)
{
    const Int magnitude = e.count < 0 ? -e.count : e.count;
    const Int divisor = powerOfTen(e.scale - 2);
    Int centCount = magnitude / divisor;
    if (2 * (magnitude % divisor) >= divisor)
        ++centCount;
    // The nearest double, read from the digits: beyond 2^53 cents a
    // division by 100 would round twice.
    std::string text = "e-2";
    do {
        text.insert(text.begin(), char('0' + int(centCount % 10)));
        centCount /= 10;
    } while (centCount != 0);
    double amount = 0;
    std::from_chars(text.data(), text.data() + text.size(), amount);
    return e.count < 0 ? -amount : amount;
}

// What an item typed as price, quantity and rebate (a percentage with 'P',
// an amount per unit with 'I', for the row otherwise) comes to with tax,
// worked out apart from SpaMoney in exact integer arithmetic on the numbers
// as typed, to the cent, halves away from zero.
double exactTotal(double price, double quantity, double rebate, char rebateType, double tax)
{
    const Exact gross = times(typed(price), typed(quantity));
    const Exact off = rebateType == 'P' ? times(times(gross, typed(rebate)), {1, 2})
        : rebateType == 'I'             ? times(typed(rebate), typed(quantity))
                                        : typed(rebate);
    const Exact t = typed(tax);
    const Exact factor{100 * powerOfTen(t.scale) + t.count, t.scale + 2};
    return toCents(times(minus(gross, off), factor));
}

// An item with its expected value with tax; no quantity and rebate given
// are 1 and none.
struct KnownCase
{
    double price;
    double tax;
    double total;
    double quantity = 1;
    double rebate = 0;
    char rebateType = 'P';

    double value() const { return SpaMoney::itemValue(price, quantity, rebate, QChar(rebateType)); }
    double exact() const { return exactTotal(price, quantity, rebate, rebateType, tax); }
};

void PrintTo(const KnownCase &c, std::ostream *os)
{
    *os << c.price << " x " << c.quantity << " less " << c.rebate << ' ' << c.rebateType << " at " << c.tax << " %";
}

class MoneyKnownTest : public testing::TestWithParam<KnownCase>
{
};

// The editor and the item list statement of the data module give the cent
// of exact decimal arithmetic on the typed numbers, where the server's ROUND
// of the DOUBLE went the other way (4.125 -> 4.12), where rounding the double
// product did (1.25 × 1.18 = 1.4749999999999999 -> 1.47, 25 × 1.077 =
// 26.924999999999997 -> 26.92) and where the exact product of the unrounded
// value did (0.35 less 10 % is 0.31499999999999995 -> 0.31; 0.30 × 3 less
// 5 cents a unit is 0.7499999999999999, at 10 % 0.82).
TEST_P(MoneyKnownTest, EditorAndListGiveTheExactDecimalCent)
{
    const KnownCase c = GetParam();
    ASSERT_EQ(c.exact(), c.total);
    spatest::SpaFixture fx;
    const qint64 product = fx.addProduct(QStringLiteral("P1"), {}, QStringLiteral("Masaža"), 1, 0);
    const qint64 order = fx.addWorkOrder(QStringLiteral("1"), QDateTime::currentDateTime());
    fx.addItem(order, product, c.value(), c.tax);

    EXPECT_EQ(SpaMoney::itemTotal(c.value(), c.tax), c.total);
    const QString list = QString(TSpaDM::SpaDocumentItemSql).replace(QStringLiteral("= -1"), QStringLiteral("= :id"));
    ASSERT_NE(list, TSpaDM::SpaDocumentItemSql);
    const db::RowSet rows = fx.connection().query(list, {{QStringLiteral("id"), order}});
    ASSERT_EQ(rows.rows.size(), 1u);
    const int total = rows.columnIndex(QStringLiteral("ItemTotal"));
    ASSERT_GE(total, 0);
    EXPECT_EQ(rows.columns[std::size_t(total)].type, db::FieldType::Double);
    EXPECT_EQ(rows.rows[0].dbl(total), c.total);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoneyKnownTest,
                         testing::Values(KnownCase{3.75, 10, 4.13}, KnownCase{0.15, 10, 0.17},
                                         KnownCase{1.25, 18, 1.48}, KnownCase{-1.25, 18, -1.48},
                                         KnownCase{0.18, 25, 0.23}, KnownCase{25, 7.7, 26.93},
                                         KnownCase{1000194.25, 18, 1180229.22}, KnownCase{2.675, 0, 2.68},
                                         KnownCase{1.005, 0, 1.01}, KnownCase{-3.75, 10, -4.13},
                                         KnownCase{0.004, 0, 0}, KnownCase{123456.785, 0, 123456.79},
                                         KnownCase{999999999999999, 100, 1999999999999998},
                                         KnownCase{0.35, 0, 0.32, 1, 10, 'P'}, KnownCase{0.35, 0, 0.95, 3, 10, 'P'},
                                         KnownCase{0.3, 10, 0.83, 3, 0.05, 'I'}, KnownCase{0.1, 10, -0.17, 3, 0.15, 'I'},
                                         KnownCase{0.3, 10, 0.94, 3, 0.05, 'T'}, KnownCase{1.2, 10, 3.8, 3, 0.15, 'T'}));

// At and just around powers of ten the editor and the server keep the
// same 15 significant digits; a value of at most 15 digits keeps them all,
// so its total is the exact one (the logarithm of 999999999999999 rounds to
// 15, which took its last digit).
TEST(MoneyDigits, EditorAndServerAgreeAroundPowersOfTen)
{
    std::vector<double> values{999.9999999999999, 999.9999999999994, 0.009999999999999998, 999999999999999.9,
                               1999999999999999.8, 0.31499999999999995, 1e-11, 4.9999999999999996e-3};
    for (int k = -3; k <= 15; ++k) {
        const double power = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        double below = power, above = power;
        for (int ulps = 0; ulps < 4; ++ulps) {
            values.push_back(below);
            values.push_back(above);
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, HUGE_VAL);
        }
        // The largest 15-digit values below it, where log10 already gives k.
        for (const char *digits : {"999999999999999e", "999999999999998e", "999999999999995e"})
            values.push_back(std::strtod((digits + std::to_string(k - 15)).c_str(), nullptr));
        // Half cents and their neighbours at this magnitude.
        for (const double half : {power * 0.005, 5 * power + 0.005, 1.5 * power + 0.015})
            values.insert(values.end(), {half, std::nextafter(half, 0.0), std::nextafter(half, HUGE_VAL)});
    }
    for (std::size_t i = 0, n = values.size(); i < n; ++i)
        values.push_back(-values[i]);
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    constexpr double Taxes[] = {0, 10, 18, 50, 100};

    spatest::SpaFixture fx;
    const qint64 order = fx.addWorkOrder(QStringLiteral("1"), QDateTime::currentDateTime());
    const int count = int(values.size() * std::size(Taxes));
    auto valueOf = [&](int n) { return values[std::size_t(n) / std::size(Taxes)]; };
    auto taxOf = [&](int n) { return Taxes[std::size_t(n) % std::size(Taxes)]; };
    insertRows(fx.connection(), QStringLiteral("spadocumentitem"),
               {QStringLiteral("spadocumentid"), QStringLiteral("itemvalue"), QStringLiteral("taxvalue")}, 0, count,
               [&](int n) { return QVariantList{order, valueOf(n), taxOf(n)}; });
    std::map<std::pair<double, double>, double> editor;
    int exactChecked = 0;
    for (int n = 0; n < count; ++n) {
        const double value = valueOf(n), tax = taxOf(n), total = SpaMoney::itemTotal(value, tax);
        editor[{value, tax}] = total;
        Int digits = typed(value).count;
        int significant = 0;
        for (digits = digits < 0 ? -digits : digits; digits % 10 == 0;)
            digits /= 10;
        for (; digits != 0; digits /= 10)
            ++significant;
        if (significant <= 15) {
            ++exactChecked;
            EXPECT_EQ(total, exactTotal(value, 1, 0, 'P', tax)) << value << " at " << tax << " %";
        }
    }
    // The powers of ten and the 15-digit values below them, of both signs.
    EXPECT_GE(exactChecked, 19 * 4 * 2 * int(std::size(Taxes)));
    EXPECT_EQ(editor.at({999999999999999.9, 100}), 2e15);
    EXPECT_EQ(editor.at({0.31499999999999995, 0}), 0.32);

    int seen = 0;
    fx.connection().queryEach(QStringLiteral("SELECT sdi.itemvalue, sdi.taxvalue, %1, %2 FROM spadocumentitem AS sdi")
                                  .arg(SpaMoney::itemTotalSql(QStringLiteral("sdi")),
                                       SpaMoney::moneyOfCentsSql(QStringLiteral("sdi.totalcents"))),
                              {}, [&](const db::Record &r) {
                                  ++seen;
                                  EXPECT_EQ(r.dbl(2), editor.at({r.dbl(0), r.dbl(1)}))
                                      << r.dbl(0) << " at " << r.dbl(1) << " %";
                                  EXPECT_EQ(r.dbl(3), editor.at({r.dbl(0), r.dbl(1)}))
                                      << "kept: " << r.dbl(0) << " at " << r.dbl(1) << " %";
                              });
    EXPECT_EQ(seen, count);
}

// --- the sweep

struct Rebate
{
    char type;
    double amount;
};

// Every price from 0.01 to 99.99, as the double a typed price becomes, at
// the usual tax rates, quantities 1 and 3 and each rebate type. The 10 %
// rebate and the 5 and 15 cent amounts put many values with tax on a half
// cent; small prices with an amount rebate give negative values.
constexpr int PriceCount = 9999;
constexpr double Taxes[] = {0, 8, 10, 18, 20};
constexpr double Quantities[] = {1, 3};
constexpr Rebate Rebates[] = {{'P', 0}, {'P', 10}, {'I', 0.05}, {'T', 0.15}};
// One partner per tax, quantity and rebate; one work order per hundred prices.
constexpr int PricesPerOrder = 100;
constexpr int OrdersPerPartner = (PriceCount + PricesPerOrder - 1) / PricesPerOrder;

struct SweepItem
{
    qint64 order;
    double price;
    double quantity;
    Rebate rebate;
    double value;
    double total;
};

struct SweepOrder
{
    qint64 partner;
    double editorSum = 0; // summed as the editor sums its totals
    qint64 cents = 0;     // the same sum, exactly
};

TEST(MoneySweep, EditorAndServerAgreeOnEveryItemWorkOrderAndPartner)
{
    spatest::SpaFixture fx;
    ScriptedDialogs dialogs;

    std::vector<SweepItem> items;
    std::map<qint64, SweepOrder> orders;
    std::map<qint64, qint64> partnerCents;
    std::vector<qint64> partners;
    qint64 nextOrder = 1;
    for (const double tax : Taxes) {
        for (const double quantity : Quantities) {
            for (const Rebate rebate : Rebates) {
                const qint64 partner = fx.addPartner(QStringLiteral("Partner %1").arg(partners.size() + 1));
                partners.push_back(partner);
                for (int k = 1; k <= PriceCount; ++k) {
                    if ((k - 1) % PricesPerOrder == 0)
                        orders[nextOrder++].partner = partner;
                    const double price = k / 100.0;
                    const double value = SpaMoney::itemValue(price, quantity, rebate.amount, QChar(rebate.type));
                    const double total = SpaMoney::itemTotal(value, tax);
                    SweepOrder &order = orders[nextOrder - 1];
                    order.editorSum += total;
                    order.cents += centsOf(total);
                    partnerCents[partner] += centsOf(total);
                    items.push_back({nextOrder - 1, price, quantity, rebate, value, total});
                }
            }
        }
    }
    // Each item's tax rate, from its position in the loops above.
    const int perTax = int(std::size(Quantities) * std::size(Rebates)) * PriceCount;
    auto taxOf = [perTax](std::size_t item) { return Taxes[item / std::size_t(perTax)]; };

    // Every work order is paid with the editor's total ("<").
    db::Connection &db = fx.connection();
    const QDateTime when(QDate::currentDate(), QTime(10, 0));
    insertRows(db, QStringLiteral("spadocument"),
               {QStringLiteral("spadocumentid"), QStringLiteral("documentdatetime"), QStringLiteral("number"),
                QStringLiteral("partnerid"), QStringLiteral("paymentvalue")},
               0, int(orders.size()), [&](int n) {
                   const SweepOrder &order = orders.at(n + 1);
                   return QVariantList{qlonglong(n + 1), when, QString::number(n + 1), order.partner,
                                       host::BetterRoundTo(order.editorSum, -2)};
               });
    // The items over several connections at once: binding the values costs
    // the client more than storing them costs the server.
    constexpr int Writers = 4;
    static_assert(8 % Writers == 0, "each writer keeps to rows of its own");
    std::vector<std::string> failures(Writers);
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w) {
        writers.emplace_back([&, w] {
            try {
                // The items of the work orders whose id is w modulo the
                // writers: the kept totals' rows are named by the id modulo
                // 8, so no two writers add to the same one.
                std::vector<std::size_t> mine;
                for (std::size_t n = 0; n < items.size(); ++n) {
                    if (items[n].order % Writers == w)
                        mine.push_back(n);
                }
                db::Connection writer;
                writer.open(fx.params());
                writer.begin();
                insertRows(writer, QStringLiteral("spadocumentitem"),
                           {QStringLiteral("spadocumentid"), QStringLiteral("itemvalue"), QStringLiteral("taxvalue")},
                           0, int(mine.size()), [&](int k) {
                               const std::size_t n = mine[std::size_t(k)];
                               const SweepItem &item = items[n];
                               return QVariantList{item.order, item.value, taxOf(n)};
                           });
                writer.commit();
            } catch (const std::exception &e) {
                failures[std::size_t(w)] = e.what();
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    for (const std::string &failure : failures)
        ASSERT_EQ(failure, "");

    // The editor's totals against exact integer arithmetic on the typed
    // price, quantity and rebate. Rounding the double product, or taking the
    // exact product of the unrounded value, instead shows that the sweep
    // reaches the values where those differ.
    int referenceDifferences = 0, doubleProductDifferences = 0, unroundedValueDifferences = 0;
    for (std::size_t n = 0; n < items.size(); ++n) {
        const SweepItem &item = items[n];
        const double tax = taxOf(n);
        const double exact = exactTotal(item.price, item.quantity, item.rebate.amount, item.rebate.type, tax);
        if (item.total != exact && ++referenceDifferences <= 10)
            ADD_FAILURE() << item.price << " x " << item.quantity << " less " << item.rebate.amount << ' '
                          << item.rebate.type << " at " << tax << " %: editor " << item.total << ", exact " << exact;
        doubleProductDifferences += host::BetterRoundTo(item.value * (1 + tax / 100), -2) != exact;
        unroundedValueDifferences += exactTotal(item.value, 1, 0, 'P', tax) != exact;
    }
    EXPECT_EQ(referenceDifferences, 0);
    EXPECT_GT(doubleProductDifferences, 1000);
    EXPECT_GT(unroundedValueDifferences, 1000);

    // Each item, through the expression of the statements, found by its work
    // order and value (the values of a work order differ); the server's
    // plain ROUND of the DOUBLE beside it shows that the sweep does reach the
    // values where the two roundings part.
    std::map<std::pair<qint64, double>, std::size_t> itemAt;
    for (std::size_t n = 0; n < items.size(); ++n)
        itemAt.emplace(std::pair(items[n].order, items[n].value), n);
    ASSERT_EQ(itemAt.size(), items.size());
    std::size_t seen = 0;
    int differences = 0, plainRoundDifferences = 0;
    db.queryEach(QStringLiteral("SELECT sdi.spadocumentid, sdi.itemvalue, %1, "
                                "ROUND(sdi.itemvalue * (1 + sdi.taxvalue / 100),2), %2 FROM spadocumentitem AS sdi")
                     .arg(SpaMoney::itemTotalSql(QStringLiteral("sdi")),
                          SpaMoney::moneyOfCentsSql(QStringLiteral("sdi.totalcents"))),
                 {}, [&](const db::Record &r) {
                     const std::size_t n = itemAt.at(std::pair(r.int64(0), r.dbl(1)));
                     const double editor = items[n].total;
                     ++seen;
                     // The expression, and the cents kept when the item was written.
                     if ((r.dbl(2) != editor || r.dbl(4) != editor) && ++differences <= 10)
                         ADD_FAILURE() << "value " << items[n].value << " at " << taxOf(n) << " %: editor " << editor
                                       << ", server " << r.dbl(2) << ", kept " << r.dbl(4);
                     plainRoundDifferences += r.dbl(3) != editor;
                 });
    EXPECT_EQ(seen, items.size());
    EXPECT_EQ(differences, 0);
    EXPECT_GT(plainRoundDifferences, 1000);

    // Each work order, through the partner detail's statement.
    int orderDifferences = 0;
    for (const qint64 partner : partners) {
        const db::Params range{{QStringLiteral("fromdate"), QStringLiteral("2000-01-01 00:00:00")},
                               {QStringLiteral("todate"), QStringLiteral("2999-12-31 23:59:59")}};
        const db::RowSet invoiced = db.query(TSpaPartnerDetailForm::LinesStatement(int(partner)), range);
        const db::RowSet &paid = invoiced;
        ASSERT_EQ(invoiced.rows.size(), std::size_t(OrdersPerPartner));
        const int idColumn = invoiced.columnIndex(QStringLiteral("spadocumentid"));
        const int valueColumn = invoiced.columnIndex(QStringLiteral("SumValueWithVAT"));
        const int paymentColumn = paid.columnIndex(QStringLiteral("SumPaymentValue"));
        for (std::size_t i = 0; i < invoiced.rows.size(); ++i) {
            const SweepOrder &order = orders.at(invoiced.rows[i].int64(idColumn));
            const double expected = double(order.cents) / 100;
            // What "<" stores is the exact sum, so value and payment agree.
            const bool same = host::BetterRoundTo(order.editorSum, -2) == expected
                && invoiced.rows[i].dbl(valueColumn) == expected && paid.rows[i].dbl(paymentColumn) == expected;
            if (!same && ++orderDifferences <= 10)
                ADD_FAILURE() << "work order " << invoiced.rows[i].int64(idColumn) << ": expected " << expected
                              << ", editor " << host::BetterRoundTo(order.editorSum, -2) << ", invoiced "
                              << invoiced.rows[i].dbl(valueColumn) << ", paid " << paid.rows[i].dbl(paymentColumn);
        }
    }
    EXPECT_EQ(orderDifferences, 0);

    // Each partner, in the balances window: the sums exact, every balance 0.
    const std::unique_ptr<TSpaPartnerForm> form(
        host::createForm<TSpaPartnerForm>(nullptr, TSpaPartnerForm::OnClose::Keep));
    db::MemDataset &lines = *SpaDM->SpaPartnerCDS;
    ASSERT_EQ(lines.recordCount(), int(partners.size()));
    db::Field &id = lines.fieldByName(QStringLiteral("partnerid"));
    db::Field &value = lines.fieldByName(QStringLiteral("SumValueWithVAT"));
    db::Field &payment = lines.fieldByName(QStringLiteral("SumPaymentValue"));
    db::Field &balance = lines.fieldByName(QStringLiteral("SumBalance"));
    for (lines.first(); !lines.eof(); lines.next()) {
        const double expected = double(partnerCents.at(id.asInt64())) / 100;
        EXPECT_EQ(value.asDouble(), expected) << "partner " << id.asInt64();
        EXPECT_EQ(payment.asDouble(), expected) << "partner " << id.asInt64();
        EXPECT_TRUE(isPositiveZero(balance.asDouble())) << "partner " << id.asInt64() << ": " << balance.asDouble();
    }
}

// --- a work order paid with "<"

// Values with tax on half cents (4.125, 0.165, 1.475, 0.385), which the
// server's ROUND of the DOUBLE took to 6.14 in all; the editor's double sum
// of its totals is 6.169999999999999, not 6.17.
const KnownCase HalfCentItems[] = {{3.75, 10, 4.13}, {0.15, 10, 0.17}, {1.25, 18, 1.48}, {0.35, 10, 0.39}};
constexpr double HalfCentSum = 6.17;

class PaidInFullTest : public testing::Test
{
protected:
    spatest::SpaFixture fx;
    ScriptedDialogs dialogs;
    std::unique_ptr<TSpaPartnerForm> form;
    const QString zero = QLocale().toString(0.0, 'f', 2);
    const QDateTime when = QDateTime(QDate::currentDate(), QTime(0, 0, 1));
    qint64 product = 0;

    void SetUp() override
    {
        product = fx.addProduct(QStringLiteral("P1"), {}, QStringLiteral("Masaža"), 1, 0);
    }

    void TearDown() override
    {
        form.reset();
        dialogs.verifyAllShown();
    }

    // Two work orders of the same items: one paid with the editor's sum as
    // "<" stores it, rounded, the other with the plain double sum.
    void fill()
    {
        const qint64 ana = fx.addPartner(QStringLiteral("Ana"));
        double sum = 0;
        for (const KnownCase &item : HalfCentItems)
            sum += SpaMoney::itemTotal(item.value(), item.tax);
        ASSERT_NE(sum, HalfCentSum);
        ASSERT_EQ(host::BetterRoundTo(sum, -2), HalfCentSum);
        const qint64 rounded = fx.addWorkOrder(QStringLiteral("1"), when, ana, host::BetterRoundTo(sum, -2));
        const qint64 plain = fx.addWorkOrder(QStringLiteral("2"), when, ana, sum);
        for (const qint64 order : {rounded, plain}) {
            for (const KnownCase &item : HalfCentItems)
                fx.addItem(order, product, item.value(), item.tax);
        }
    }

    void open()
    {
        form.reset(host::createForm<TSpaPartnerForm>(nullptr, TSpaPartnerForm::OnClose::Keep));
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 60000));
    }

    // The partner detail of the first balance line, opened by a double
    // click; `inspect` sees it while it is shown.
    void openDetail(const std::function<void(TSpaPartnerDetailForm &)> &inspect)
    {
        bool shown = false;
        dialogs.expectModal(QString(), [&](QDialog &dialog) {
            shown = true;
            inspect(dynamic_cast<TSpaPartnerDetailForm &>(dialog));
        });
        QTest::mouseDClick(form->SpaPartnerDBG->viewport(), Qt::LeftButton, {},
                           form->SpaPartnerDBG->visualRect(form->SpaPartnerDBG->model()->index(0, 0)).center());
        EXPECT_TRUE(shown);
    }
};

// Every balance line of `lines` is exactly +0 and the grid shows "0.00".
void expectZeroBalances(const db::MemDataset &lines, const ui::DBGrid &grid, const QString &zero)
{
    const int balance = lines.fieldByName(QStringLiteral("SumBalance")).index();
    const int column = grid.columnIndex(QStringLiteral("SumBalance"));
    ASSERT_GT(lines.recordCount(), 0);
    for (int row = 0; row < lines.recordCount(); ++row) {
        const double value = lines.valueAt(row, balance).toDouble();
        EXPECT_TRUE(isPositiveZero(value)) << "line " << row << ": " << value;
        EXPECT_EQ(grid.model()->index(row, column).data().toString(), zero) << "line " << row;
    }
}

TEST_F(PaidInFullTest, BalanceIsZeroInBothPartnerWindows)
{
    ASSERT_NO_FATAL_FAILURE(fill());
    open();
    db::MemDataset &balances = *SpaDM->SpaPartnerCDS;
    ASSERT_EQ(balances.recordCount(), 1);
    EXPECT_EQ(balances.fieldByName(QStringLiteral("SumValueWithVAT")).asDouble(), 2 * HalfCentSum);
    expectZeroBalances(balances, *form->SpaPartnerDBG, zero);

    int detailLines = -1;
    openDetail([&](TSpaPartnerDetailForm &detail) {
        db::MemDataset &orders = *SpaDM->SpaPartnerDetailCDS;
        detailLines = orders.recordCount();
        for (orders.first(); !orders.eof(); orders.next())
            EXPECT_EQ(orders.fieldByName(QStringLiteral("SumValueWithVAT")).asDouble(), HalfCentSum);
        expectZeroBalances(orders, *detail.SpaPartnerDetailDBG, zero);
    });
    EXPECT_EQ(detailLines, 2);
}

// 0.30 invoiced less 0.10 paid is 0.19999999999999998 in doubles; the
// balance is the cent amount 0.20.
TEST_F(PaidInFullTest, PartPaymentLeavesABalanceOfWholeCents)
{
    const qint64 order = fx.addWorkOrder(QStringLiteral("1"), when, fx.addPartner(QStringLiteral("Bora")), 0.1);
    fx.addItem(order, product, 0.1, 0);
    fx.addItem(order, product, 0.2, 0);
    open();
    ASSERT_EQ(SpaDM->SpaPartnerCDS->recordCount(), 1);
    EXPECT_EQ(SpaDM->SpaPartnerCDS->fieldByName(QStringLiteral("SumBalance")).asDouble(), 0.2);
    double detailBalance = -1;
    openDetail([&](TSpaPartnerDetailForm &) {
        detailBalance = SpaDM->SpaPartnerDetailCDS->fieldByName(QStringLiteral("SumBalance")).asDouble();
    });
    EXPECT_EQ(detailBalance, 0.2);
}

} // namespace

namespace {

// An item's value without tax and its commission, in C++ and on the server,
// are the exact decimal cent of the value (to 15 digits) and the
// percentage, where the double product or the server's ROUND of a DOUBLE
// would go the other way (10 % of 0.15 is the double 0.015 just below the
// half cent; 1.005 and 2.675 are doubles below their half cents).
struct CommissionCase
{
    double value;
    double percent;
    double net;
    double commission;
};

TEST(MoneyCommission, EditorAndServerGiveTheExactDecimalCent)
{
    const CommissionCase cases[] = {
        {0.15, 10, 0.15, 0.02},        {100, 10, 100, 10},           {33.33, 33.33, 33.33, 11.11},
        {1.005, 100, 1.01, 1.01},      {2.675, 50, 2.68, 1.34},      {0.31499999999999995, 100, 0.32, 0.32},
        {-2.5, 15, -2.5, -0.38},       {1500, 0, 1500, 0},           {0, 25, 0, 0},
        {123456.785, 1, 123456.79, 1234.57},
    };
    spatest::SpaFixture fx;
    const qint64 order = fx.addWorkOrder(QStringLiteral("1"), QDateTime::currentDateTime());
    for (const CommissionCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.percent));
        EXPECT_EQ(SpaMoney::itemValueCents(c.value), c.net);
        EXPECT_EQ(SpaMoney::itemCommission(c.value, c.percent), c.commission);
        const qint64 item = fx.addItem(order, 0, c.value, 0, 1, c.percent);
        const db::RowSet rows = fx.connection().query(
            QStringLiteral("SELECT %1, %2 FROM spadocumentitem AS sdi WHERE sdi.spadocumentitemid = :id")
                .arg(SpaMoney::itemValueSql(QStringLiteral("sdi")), SpaMoney::itemCommissionSql(QStringLiteral("sdi"))),
            {{QStringLiteral("id"), item}});
        ASSERT_EQ(rows.rows.size(), 1u);
        EXPECT_EQ(rows.rows[0].dbl(0), c.net);
        EXPECT_EQ(rows.rows[0].dbl(1), c.commission);
    }
    // The sums are those of the items' cents.
    const db::RowSet sums = fx.connection().query(
        QStringLiteral("SELECT %1, %2 FROM spadocumentitem AS sdi")
            .arg(SpaMoney::sumOfItemValuesSql(QStringLiteral("sdi")), SpaMoney::sumOfItemCommissionsSql(QStringLiteral("sdi"))));
    double net = 0, commission = 0;
    for (const CommissionCase &c : cases) {
        net += c.net;
        commission += c.commission;
    }
    EXPECT_EQ(sums.rows.at(0).dbl(0), SpaMoney::cents(net));
    EXPECT_EQ(sums.rows.at(0).dbl(1), SpaMoney::cents(commission));
}

} // namespace
