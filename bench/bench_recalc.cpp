// The profit recalculation over 100,000 items against its floor.
//
// A throwaway private server gets the module's tables with 10,000 work orders
// of 10 items each, 20 employees with category and product rules, and 1,000
// products in 2 categories each. Every item's stored percentage is stale
// before each timed run (put back untimed), so every item is written. The
// server flushes its log at every commit, as the module's servers run.
//
// The project: the data module's set-based recalculation, the function the
// rules window calls after its preview (one transaction). The floor: one
// UPDATE over the same items that writes the rule's value with the server's
// own rounding, autocommitted. Both best of two, in turns. For reference,
// the preview's time, and the old way (two rule statements per item and one
// autocommitted update per changed item) over about 5,000 items.
//
// An optional first argument gives the number of work orders, for a shorter
// run.

#include "benchsupport.h"

#include "platform/db/connection.h"
#include "platform/ui/dialogs.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaProfitUnit.h"
#include "spa/host/createform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>

#include <mysql.h>

#include <algorithm>
#include <cstdio>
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

// The server lets a stored percentage change alone only inside a run of the
// recalculation's kind; the benchmark, as the server's administrator, makes
// its stale items and its floor inside one, at the same cost per row.
template <class Work>
void asRecalculationRun(db::Connection &conn, Work &&work)
{
    conn.begin();
    conn.execute(QStringLiteral("INSERT INTO spa_recalculation_run (connectionid) VALUES (CONNECTION_ID())"));
    work();
    conn.execute(QStringLiteral("DELETE FROM spa_recalculation_run WHERE connectionid = CONNECTION_ID()"));
    conn.commit();
}

void makeStale(db::Connection &conn)
{
    asRecalculationRun(conn, [&] { conn.execute(Stale); });
}

// The module's own tables and the product-category table the rule reads.
void createSchema(db::Connection &conn)
{
    bench::createModuleTables(conn);
    // The preview names the employees.
    conn.execute(QStringLiteral("CREATE TABLE employee (employeeid BIGINT NOT NULL AUTO_INCREMENT, "
                                "firstname VARCHAR(25) NOT NULL DEFAULT '', lastname VARCHAR(25) NOT NULL DEFAULT '', "
                                "PRIMARY KEY (employeeid)) ENGINE=InnoDB"));
    for (int i = 1; i <= EmployeeCount; ++i)
        conn.execute(QStringLiteral("INSERT INTO employee (firstname, lastname) VALUES (:f, 'Benč')"),
                     {{QStringLiteral("f"), QStringLiteral("Zaposleni%1").arg(i)}});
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
    conn.execute(QStringLiteral("INSERT INTO spa_recalculation_run (connectionid) VALUES (CONNECTION_ID())"));
    conn.execute(Stale);
    conn.execute(QStringLiteral("DELETE FROM spa_recalculation_run WHERE connectionid = CONNECTION_ID()"));
    conn.commit();
}

const QString InRange = QStringLiteral(
    " WHERE sd.documentdatetime >= '2024-01-01 00:00:00' AND sd.documentdatetime <= :to");

// One statement writing every item of the range its rule's value.
const QString Floor = QStringLiteral(
    "UPDATE spadocumentitem AS sdi INNER JOIN spadocument AS sd ON sd.spadocumentid = sdi.spadocumentid "
    "LEFT JOIN (SELECT employeeid, productid, MAX(profitpercent) AS percent FROM spaemployeeproduct "
    "GROUP BY employeeid, productid) AS pr ON pr.employeeid = sdi.employeeid AND pr.productid = sdi.productid "
    "LEFT JOIN (SELECT sec.employeeid, pcp.productid, MAX(sec.profitpercent) AS percent "
    "FROM spaemployeecategorypr AS sec INNER JOIN productcategorypr AS pcp ON pcp.categoryprid = sec.categoryprid "
    "GROUP BY sec.employeeid, pcp.productid) AS cr ON cr.employeeid = sdi.employeeid AND cr.productid = sdi.productid "
    "SET sdi.profitpercent = ROUND(CASE WHEN pr.percent > 0 THEN pr.percent WHEN cr.percent > 0 THEN cr.percent "
    "ELSE 0 END, 2)") + InRange;

// The old way, item by item: the rule's two statements and an
// autocommitted update per changed item.
qint64 perItem(db::Connection &conn, const QString &to, int &items)
{
    const db::RowSet rows = conn.query(QStringLiteral(
        "SELECT sdi.spadocumentitemid, sdi.employeeid, sdi.productid, sdi.profitpercent FROM spadocumentitem AS sdi "
        "LEFT JOIN spadocument AS sd ON sdi.spadocumentid = sd.spadocumentid") + InRange,
        {{QStringLiteral("to"), to}});
    items = int(rows.rows.size());
    QElapsedTimer t;
    t.start();
    db::Params update;
    asRecalculationRun(conn, [&] {
        for (const db::Record &r : rows.rows) {
            const double resolved = SpaDM->ResolveProfitPercent(r.int64(1), r.int64(2));
            if (resolved == r.dbl(3))
                continue;
            update.set(QStringLiteral("p"), QString::number(resolved, 'f', 2));
            update.set(QStringLiteral("id"), r.int64(0));
            conn.execute(QStringLiteral("UPDATE spadocumentitem SET profitpercent = :p WHERE spadocumentitemid = :id"),
                         update);
        }
    });
    return t.nsecsElapsed();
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

    const bench::DataModuleInPlace dataModule(conn);
    conn.execute(QStringLiteral("SET GLOBAL innodb_flush_log_at_trx_commit = 1"));

    const QDate start(2024, 1, 1), end(2024, 12, 31);
    const db::Params all{{QStringLiteral("to"), QStringLiteral("2024-12-31 23:59:59")}};
    const int items = int(conn.query(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem AS sdi JOIN spadocument "
                                                    "AS sd ON sd.spadocumentid = sdi.spadocumentid")
                                         + InRange,
                                     all)
                              .rows.front()
                              .int64(0));
    // The same UPDATE on a copy of the items without any trigger: what the
    // server's checks and kept totals cost beside the write itself.
    conn.execute(QStringLiteral("CREATE TABLE bare_item LIKE spadocumentitem"));
    conn.execute(QStringLiteral("INSERT INTO bare_item SELECT * FROM spadocumentitem"));
    QString bare = Floor;
    bare.replace(QStringLiteral("UPDATE spadocumentitem AS sdi"), QStringLiteral("UPDATE bare_item AS sdi"));
    qint64 written = 0, floorWritten = 0, previewChanged = 0, bareWritten = 0;
    quint64 statements = 0;
    const auto best = bench::bestOf(
        Runs,
        [&](bench::Lap &lap) {
            makeStale(conn);
            lap = bench::Lap();
            const quint64 before = conn.statementCount();
            written = SpaDM->RecalculateProfitPercents(start, end, 0);
            lap.stop();
            statements = conn.statementCount() - before;
        },
        [&](bench::Lap &lap) {
            makeStale(conn);
            lap = bench::Lap();
            asRecalculationRun(conn, [&] { floorWritten = qint64(conn.execute(Floor, all)); });
        },
        [&](bench::Lap &lap) {
            makeStale(conn);
            lap = bench::Lap();
            previewChanged = SpaDM->PreviewProfitRecalculation(start, end, 0).Changed;
        },
        [&](bench::Lap &lap) {
            conn.execute(QStringLiteral("UPDATE bare_item SET profitpercent = profitpercent + 1000"));
            lap = bench::Lap();
            conn.begin();
            bareWritten = qint64(conn.execute(bare, all));
            conn.commit();
        });
    if (written != items || floorWritten != items || previewChanged != items || bareWritten != items) {
        std::fprintf(stderr, "written %lld, floor %lld, preview %lld of %d items\n", static_cast<long long>(written),
                     static_cast<long long>(floorWritten), static_cast<long long>(previewChanged), items);
        return 1;
    }
    makeStale(conn);
    int oldItems = 0;
    const qint64 old = perItem(conn, DurableEnd + QStringLiteral(" 23:59:59"), oldItems);

    std::printf("items: %d, statements per run: %llu\n", items, static_cast<unsigned long long>(statements));
    std::printf("project  (TSpaDM::RecalculateProfitPercents, one transaction, log flushed at every commit): "
                "%8.1f ms, %6.2f us per item (best of %d)\n",
                best[0] / 1e6, best[0] / 1e3 / items, Runs);
    std::printf("floor    (one set-based UPDATE of the same items, same rule, server rounding, same trigger): %8.1f ms, "
                "%6.2f us per item (best of %d)\n",
                best[1] / 1e6, best[1] / 1e3 / items, Runs);
    std::printf("ratio project/floor: %.2f (goal <= 2)\n", double(best[0]) / double(best[1]));
    std::printf("bare     (the same UPDATE on a copy of the items without triggers): %8.1f ms, %6.2f us per item "
                "(best of %d)\n",
                best[3] / 1e6, best[3] / 1e3 / items, Runs);
    std::printf("ratio project/bare UPDATE: %.2f\n", double(best[0]) / double(best[3]));
    std::printf("preview  (TSpaDM::PreviewProfitRecalculation, reads only): %8.1f ms (best of %d)\n", best[2] / 1e6,
                Runs);
    std::printf("old per-item statements (ResolveProfitPercent + one UPDATE per item, in one transaction, %d items): "
                "%8.1f ms, %6.2f us per item, ratio old/project per item %.1f\n",
                oldItems, old / 1e6, old / 1e3 / oldItems, (double(old) / oldItems) / (double(best[0]) / items));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The rules window is a widget; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DocumentCount = bench::positiveArgument(argc, argv, 1, DocumentCount);
    ItemCount = DocumentCount * ItemsPerDocument;
    return bench::runReporting("bench_recalc", run);
}
