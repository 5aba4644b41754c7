// The profit recalculation over 100,000 items against its floor.
//
// A throwaway private server gets the module's tables with 10,000 work orders
// of 10 items each, 20 employees with category and product rules, and 1,000
// products in 2 categories each. Every item's stored percentage is stale, so
// each one costs its two rule statements and one update: the one-item-at-a-
// time algorithm cannot go below three round trips per item. The baseline is
// three round trips of "SELECT 1" on the same connection (best of two
// batches).
//
// Every update is a transaction of its own (a failed run keeps what it did),
// so with durable commits each changed item also waits for the redo log to
// reach the disk. The main run therefore measures the round trips: the rules
// window's RecalculateButtonClick over all 100,000 items with the server
// flushing its log once a second (best of two, the stale values put back
// between runs, untimed). For comparison, the same statements are sent alone
// through the plain client library, item by item, with the same rule applied
// in plain C++: once as text, once prepared with bound values as the module
// sends them, each statement kind timed on its own. That is the cost of this
// SQL on this server without the module's layers. A last, shorter run over
// about 5,000 items shows the window's run with a flush at every commit, as
// the module's servers run.
//
// An optional first argument gives the number of work orders, for a shorter
// run.

#include "benchsupport.h"

#include "platform/db/connection.h"
#include "platform/ui/dialogs.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaProfitUnit.h"
#include "spa/host/createform.h"
#include "spa/host/customdm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>

#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

// The work-order count may be given as the first argument for a shorter run.
int DocumentCount = 10000;
constexpr int ItemsPerDocument = 10;
int ItemCount = DocumentCount * ItemsPerDocument;
constexpr int EmployeeCount = 20;
constexpr int ProductCount = 1000;
constexpr int CategoryCount = 50;
constexpr int CategoryRulesPerEmployee = 10;
constexpr int ProductRulesPerEmployee = 100;
constexpr int BatchRows = 1000;
constexpr int Runs = 2;
constexpr int RoundTrips = 20000;
// About 5,000 items: the work orders of the first 17 days.
const QString DurableEnd = QStringLiteral("2024-01-17");

const QString Stale = QStringLiteral("UPDATE spadocumentitem SET profitpercent = -1");

// The module's own tables and the product-category table the rule reads.
void createSchema(db::Connection &conn)
{
    bench::createModuleTables(conn);
    conn.execute(QStringLiteral("CREATE TABLE productcategorypr (productid BIGINT NOT NULL, "
                                "categoryprid BIGINT NOT NULL, PRIMARY KEY (productid, categoryprid), "
                                "KEY productcategorypr_category (categoryprid)) ENGINE=InnoDB"));
}

void fill(db::Connection &conn)
{
    QRandomGenerator rng(20240601);
    conn.begin();
    bench::insertRows(conn, QStringLiteral("INSERT INTO productcategorypr (productid, categoryprid) VALUES "),
               {QStringLiteral("p"), QStringLiteral("c")}, ProductCount * 2,
               BatchRows, [](db::Params &p, const QString &s, int n) {
                   const int product = n / 2 + 1;
                   p.set(QStringLiteral("p") + s, qlonglong(product));
                   p.set(QStringLiteral("c") + s, qlonglong((product + (n % 2) * 17) % CategoryCount + 1));
               });
    bench::insertRows(conn, QStringLiteral("INSERT INTO spaemployeecategorypr (employeeid, categoryprid, profitpercent) "
                                    "VALUES "),
               {QStringLiteral("e"), QStringLiteral("c"), QStringLiteral("v")},
               EmployeeCount * CategoryRulesPerEmployee, BatchRows, [&](db::Params &p, const QString &s, int n) {
                   p.set(QStringLiteral("e") + s, qlonglong(n / CategoryRulesPerEmployee + 1));
                   p.set(QStringLiteral("c") + s, qlonglong((n % CategoryRulesPerEmployee) * 5 + 1));
                   p.set(QStringLiteral("v") + s, rng.bounded(4000) / 100.0);
               });
    bench::insertRows(conn, QStringLiteral("INSERT INTO spaemployeeproduct (employeeid, productid, profitpercent) VALUES "),
               {QStringLiteral("e"), QStringLiteral("p"), QStringLiteral("v")},
               EmployeeCount * ProductRulesPerEmployee, BatchRows, [&](db::Params &p, const QString &s, int n) {
                   p.set(QStringLiteral("e") + s, qlonglong(n / ProductRulesPerEmployee + 1));
                   p.set(QStringLiteral("p") + s, qlonglong((n % ProductRulesPerEmployee) * 10 + 1));
                   p.set(QStringLiteral("v") + s, rng.bounded(4000) / 100.0);
               });
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    bench::insertRows(conn, QStringLiteral("INSERT INTO spadocument (documentdatetime, number) VALUES "),
               {QStringLiteral("dt"), QStringLiteral("num")}, DocumentCount,
               BatchRows, [&](db::Params &p, const QString &s, int n) {
                   p.set(QStringLiteral("dt") + s, start.addSecs(qint64(n) * 3000));
                   p.set(QStringLiteral("num") + s, QStringLiteral("%1/24").arg(n + 1));
               });
    bench::insertRows(conn,
               QStringLiteral("INSERT INTO spadocumentitem (spadocumentid, productid, employeeid, sort) VALUES "),
               {QStringLiteral("d"), QStringLiteral("p"), QStringLiteral("e"), QStringLiteral("s")}, ItemCount,
               BatchRows, [&](db::Params &p, const QString &s, int n) {
                   p.set(QStringLiteral("d") + s, qlonglong(n / ItemsPerDocument + 1));
                   p.set(QStringLiteral("p") + s, qlonglong(rng.bounded(ProductCount) + 1));
                   p.set(QStringLiteral("e") + s, qlonglong(rng.bounded(EmployeeCount) + 1));
                   p.set(QStringLiteral("s") + s, n % ItemsPerDocument + 1);
               });
    conn.execute(Stale);
    conn.commit();
}

qint64 bestRoundTrips(MYSQL *mysql)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < RoundTrips; ++i) {
            if (mysql_real_query(mysql, "SELECT 1", 8) != 0) {
                std::fprintf(stderr, "SELECT 1: %s\n", mysql_error(mysql));
                std::exit(1);
            }
            mysql_free_result(mysql_store_result(mysql));
        }
        best = std::min(best, t.nsecsElapsed());
    }
    return best;
}

struct Measured
{
    int items = 0;
    qint64 nsecs = std::numeric_limits<qint64>::max();
    quint64 statements = 0;
    double perItemUs() const { return double(nsecs) / items / 1e3; }
};

// Best of `runs` recalculations over the window's range, every item of the
// range stale before each run; checks that none is left stale.
Measured measure(db::Connection &conn, TSpaProfitForm &form, int runs)
{
    const db::Params range{{QStringLiteral("from"), form.StartDateE->text() + QStringLiteral(" 00:00:00")},
                           {QStringLiteral("to"), form.EndDateE->text() + QStringLiteral(" 23:59:59")}};
    const QString inRange = QStringLiteral(
        " FROM spadocumentitem AS sdi JOIN spadocument AS sd ON sdi.spadocumentid = sd.spadocumentid "
        "WHERE sd.documentdatetime >= :from AND sd.documentdatetime <= :to");
    Measured m;
    m.items = int(conn.query(QStringLiteral("SELECT COUNT(*)") + inRange, range).rows.front().int64(0));
    for (int i = 0; i < runs; ++i) {
        if (i > 0)
            conn.execute(Stale);
        const quint64 before = conn.statementCount();
        QElapsedTimer t;
        t.start();
        form.RecalculateButtonClick();
        m.nsecs = std::min(m.nsecs, t.nsecsElapsed());
        m.statements = conn.statementCount() - before;
        if (conn.query(QStringLiteral("SELECT COUNT(*)") + inRange + QStringLiteral(" AND sdi.profitpercent = -1"),
                       range)
                .rows.front()
                .int64(0)
            != 0)
            throw std::runtime_error("items were left stale");
    }
    return m;
}

// The rule's two statements and the update, as the window sends them, sent
// alone as text for every item of the range; the rule applied in plain C++.
qint64 sameSqlAlone(db::Connection &conn, MYSQL *mysql, int &items)
{
    const db::RowSet rows = conn.query(QStringLiteral(
        "SELECT sdi.spadocumentitemid, sdi.employeeid, sdi.productid, sdi.profitpercent FROM spadocumentitem AS sdi "
        "LEFT JOIN spadocument AS sd ON sdi.spadocumentid = sd.spadocumentid"));
    items = int(rows.rows.size());
    auto run = [mysql](const char *sql, int length) -> MYSQL_RES * {
        if (mysql_real_query(mysql, sql, static_cast<unsigned long>(length)) != 0)
            throw std::runtime_error(mysql_error(mysql));
        return mysql_store_result(mysql);
    };
    auto number = [](MYSQL_ROW row) { return row && row[0] ? std::strtod(row[0], nullptr) : 0.0; };
    char sql[512];
    QElapsedTimer t;
    t.start();
    for (const db::Record &r : rows.rows) {
        const long long employee = r.int64(1), product = r.int64(2);
        int n = std::snprintf(sql, sizeof sql,
                              "SELECT sec.profitpercent FROM spaemployeecategorypr AS sec INNER JOIN "
                              "productcategorypr AS pcp ON sec.categoryprid = pcp.categoryprid WHERE "
                              "sec.employeeid = %lld and pcp.productid = %lld ORDER BY sec.profitpercent DESC",
                              employee, product);
        double category = 0;
        MYSQL_RES *result = run(sql, n);
        while (MYSQL_ROW row = mysql_fetch_row(result))
            category = std::max(category, number(row));
        mysql_free_result(result);
        n = std::snprintf(sql, sizeof sql,
                          "SELECT sep.profitpercent FROM spaemployeeproduct AS sep WHERE sep.employeeid = %lld "
                          "and sep.productid = %lld ORDER BY sep.profitpercent DESC",
                          employee, product);
        result = run(sql, n);
        const double own = number(mysql_fetch_row(result));
        mysql_free_result(result);
        const double resolved = own > 0 ? own : category > 0 ? category : 0;
        if (resolved == r.dbl(3))
            continue;
        n = std::snprintf(sql, sizeof sql, "UPDATE spadocumentitem SET profitpercent = %.2f WHERE spadocumentitemid = %lld",
                          resolved, r.int64(0));
        if (MYSQL_RES *none = run(sql, n))
            mysql_free_result(none);
    }
    return t.nsecsElapsed();
}

// The same three statements prepared once and executed with bound values
// through the plain client library, as the module sends them: the cost of
// the statements themselves on this server.
struct StatementTimes
{
    qint64 category = 0, product = 0, update = 0;
    int updates = 0;
};

qint64 sameSqlPrepared(db::Connection &conn, MYSQL *mysql, int &items, StatementTimes &each)
{
    const db::RowSet rows = conn.query(QStringLiteral(
        "SELECT sdi.spadocumentitemid, sdi.employeeid, sdi.productid, sdi.profitpercent FROM spadocumentitem AS sdi "
        "LEFT JOIN spadocument AS sd ON sdi.spadocumentid = sd.spadocumentid"));
    items = int(rows.rows.size());
    const auto prepare = [mysql](const char *sql) {
        MYSQL_STMT *stmt = mysql_stmt_init(mysql);
        if (!stmt || mysql_stmt_prepare(stmt, sql, static_cast<unsigned long>(std::strlen(sql))) != 0)
            throw std::runtime_error(mysql_error(mysql));
        return stmt;
    };
    MYSQL_STMT *category = prepare(
        "SELECT sec.profitpercent FROM spaemployeecategorypr AS sec INNER JOIN productcategorypr AS pcp ON "
        "sec.categoryprid = pcp.categoryprid WHERE sec.employeeid = ? and pcp.productid = ? "
        "ORDER BY sec.profitpercent DESC");
    MYSQL_STMT *own = prepare("SELECT sep.profitpercent FROM spaemployeeproduct AS sep WHERE sep.employeeid = ? "
                              "and sep.productid = ? ORDER BY sep.profitpercent DESC");
    MYSQL_STMT *update = prepare("UPDATE spadocumentitem SET profitpercent = ? WHERE spadocumentitemid = ?");
    long long employee = 0, product = 0, id = 0;
    char text[32];
    unsigned long textLength = 0;
    MYSQL_BIND ids[2], set[2];
    std::memset(ids, 0, sizeof ids);
    std::memset(set, 0, sizeof set);
    ids[0].buffer_type = ids[1].buffer_type = set[1].buffer_type = MYSQL_TYPE_LONGLONG;
    ids[0].buffer = &employee;
    ids[1].buffer = &product;
    set[0].buffer_type = MYSQL_TYPE_STRING;
    set[0].buffer = text;
    set[0].length = &textLength;
    set[1].buffer = &id;
    double percent = 0;
    my_bool isNull = 0;
    MYSQL_BIND out;
    std::memset(&out, 0, sizeof out);
    out.buffer_type = MYSQL_TYPE_DOUBLE;
    out.buffer = &percent;
    out.is_null = &isNull;
    const auto check = [](MYSQL_STMT *stmt, bool failed) {
        if (failed)
            throw std::runtime_error(mysql_stmt_error(stmt));
    };
    QElapsedTimer t, one;
    t.start();
    for (const db::Record &r : rows.rows) {
        employee = r.int64(1);
        product = r.int64(2);
        double largest = 0;
        one.start();
        check(category, mysql_stmt_bind_param(category, ids) || mysql_stmt_execute(category)
                            || mysql_stmt_bind_result(category, &out));
        while (mysql_stmt_fetch(category) == 0)
            largest = std::max(largest, isNull ? 0.0 : percent);
        mysql_stmt_free_result(category);
        each.category += one.nsecsElapsed();
        one.start();
        double first = 0;
        check(own, mysql_stmt_bind_param(own, ids) || mysql_stmt_execute(own) || mysql_stmt_bind_result(own, &out));
        if (mysql_stmt_fetch(own) == 0 && !isNull)
            first = percent;
        mysql_stmt_free_result(own);
        each.product += one.nsecsElapsed();
        const double resolved = first > 0 ? first : largest > 0 ? largest : 0;
        if (resolved == r.dbl(3))
            continue;
        textLength = static_cast<unsigned long>(std::snprintf(text, sizeof text, "%.2f", resolved));
        set[0].buffer_length = textLength;
        id = r.int64(0);
        one.start();
        check(update, mysql_stmt_bind_param(update, set) || mysql_stmt_execute(update));
        each.update += one.nsecsElapsed();
        ++each.updates;
    }
    const qint64 elapsed = t.nsecsElapsed();
    for (MYSQL_STMT *stmt : {category, own, update})
        mysql_stmt_close(stmt);
    return elapsed;
}

int run()
{
    bench::ScratchServer scratch;
    db::Connection &conn = scratch.connection;

    QElapsedTimer fillTimer;
    fillTimer.start();
    createSchema(conn);
    fill(conn);
    std::printf("filled %d items of %d work orders, %d employees, %d products in %lld ms\n", ItemCount,
                DocumentCount, EmployeeCount, ProductCount, fillTimer.elapsed());

    SpaDM = host::createDataModule<TSpaDM>();
    struct DropDataModule
    {
        ~DropDataModule()
        {
            delete SpaDM;
            SpaDM = nullptr;
        }
    } dropDataModule;
    SpaDM->SetZConnection(&conn);
    bench::QuietDialogs dialogs;
    const bench::DialogsInPlace dialogsInPlace(&dialogs);

    const std::unique_ptr<TSpaProfitForm> form(
        host::createForm<TSpaProfitForm>(nullptr, TSpaProfitForm::OnClose::Keep));
    form->StartDateE->setText(QStringLiteral("2024-01-01"));

    const qint64 trips = bestRoundTrips(static_cast<MYSQL *>(conn.nativeHandle()));
    const double roundTrip = double(trips) / RoundTrips / 1e3;
    const double floor = 3 * roundTrip;

    conn.execute(QStringLiteral("SET GLOBAL innodb_flush_log_at_trx_commit = 2"));
    form->EndDateE->setText(QStringLiteral("2024-12-31"));
    const Measured all = measure(conn, *form, Runs);
    conn.execute(Stale);
    int aloneItems = 0;
    const qint64 alone = sameSqlAlone(conn, static_cast<MYSQL *>(conn.nativeHandle()), aloneItems);
    const double alonePerItem = double(alone) / aloneItems / 1e3;
    conn.execute(Stale);
    int preparedItems = 0;
    StatementTimes each;
    const qint64 prepared =
        sameSqlPrepared(conn, static_cast<MYSQL *>(conn.nativeHandle()), preparedItems, each);
    const double preparedPerItem = double(prepared) / preparedItems / 1e3;
    conn.execute(QStringLiteral("SET GLOBAL innodb_flush_log_at_trx_commit = 1"));
    conn.execute(Stale);
    form->EndDateE->setText(DurableEnd);
    const Measured durable = measure(conn, *form, 1);
    if (dialogs.messages != Runs + 1) {
        std::fprintf(stderr, "the completion message was shown %d times in %d runs\n", dialogs.messages, Runs + 1);
        return 1;
    }

    std::printf("items: %d, statements per run: %llu (%.2f per item)\n", all.items,
                static_cast<unsigned long long>(all.statements), double(all.statements) / all.items);
    std::printf("project  (RecalculateButtonClick, every item stale, log flushed once a second): %8.1f ms, "
                "%6.2f us per item (best of %d)\n",
                all.nsecs / 1e6, all.perItemUs(), Runs);
    std::printf("baseline (3 x round trip of \"SELECT 1\", same connection): %6.2f us per item "
                "(round trip %.2f us, best of %d x %d)\n",
                floor, roundTrip, Runs, RoundTrips);
    std::printf("ratio project/baseline: %.2f (target <= 1.5)\n", all.perItemUs() / floor);
    std::printf("same SQL alone (plain libmariadb text statements, rule in plain C++, %d items): %6.2f us per item, "
                "ratio project/same SQL %.2f\n",
                aloneItems, alonePerItem, all.perItemUs() / alonePerItem);
    std::printf("same SQL prepared (plain libmariadb, bound values, rule in plain C++, %d items): %6.2f us per item, "
                "ratio project/same SQL prepared %.2f, same SQL prepared/baseline %.2f\n",
                preparedItems, preparedPerItem, all.perItemUs() / preparedPerItem, preparedPerItem / floor);
    std::printf("  of which, per statement: category rule %.2f us, product rule %.2f us, update %.2f us "
                "(%d updates); \"SELECT 1\" %.2f us\n",
                each.category / 1e3 / preparedItems, each.product / 1e3 / preparedItems,
                each.updates ? each.update / 1e3 / each.updates : 0.0, each.updates, roundTrip);
    std::printf("durable  (log flushed at every commit, %d items): %8.1f ms, %6.2f us per item, "
                "ratio to the baseline %.2f\n",
                durable.items, durable.nsecs / 1e6, durable.perItemUs(), durable.perItemUs() / floor);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The rules window is a widget; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1) {
        DocumentCount = std::max(1, std::atoi(argv[1]));
        ItemCount = DocumentCount * ItemsPerDocument;
    }
    return bench::runReporting("bench_recalc", run);
}
