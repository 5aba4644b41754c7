// How long the user-interface thread's event loop stalls while the partner
// balances load, against the old load that ran its statements on that thread.
//
// A throwaway private server gets the module's tables (with the module's
// indexes) and 200,000 work orders of 3 items each over 2,000 partners, as in
// bench_partner. A timer ticks every 2 ms on the user-interface thread and
// keeps the largest gap between two ticks. Measured, each best of three:
// - the balances window's load of all partners (FormCreate): its statements
//   run beside the interface on a connection of their own;
// - the baseline: the same two statements run on the interface thread's
//   connection into the data module's query and merged the same way, as the
//   window loaded before.
// The plans (EXPLAIN) of the reports' statements and of the empty search are
// printed first. The work-order count may be given as the first argument.

#include "benchsupport.h"

#include "platform/db/connection.h"
#include "platform/db/types.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaPartnerDetailUnit.h"
#include "spa/forms/SpaPartnerUnit.h"
#include "spa/host/createform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

namespace {

bench::BalancesLoad Load;
constexpr int Runs = 3;
constexpr int TickMs = 2;

void printPlan(db::Connection &conn, const char *what, const QString &sql, const db::Params &params = {})
{
    std::printf("plan of %s:\n", what);
    const db::RowSet plan = conn.query(QStringLiteral("EXPLAIN ") + sql, params);
    QStringList head;
    for (const db::ColumnInfo &c : plan.columns)
        head << c.name;
    std::printf("  %s\n", qPrintable(head.join(QStringLiteral(" | "))));
    for (const db::Record &row : plan.rows) {
        QStringList cells;
        for (int c = 0; c < row.columnCount(); ++c)
            cells << (row.isNull(c) ? QStringLiteral("NULL") : row.value(c, plan.columns[std::size_t(c)].type).toString());
        std::printf("  %s\n", qPrintable(cells.join(QStringLiteral(" | "))));
    }
}

struct Measured
{
    qint64 loadNs = std::numeric_limits<qint64>::max();
    qint64 stallNs = std::numeric_limits<qint64>::max();
    int lines = 0;
};

// Runs `load` from the event loop while a timer on this thread ticks, and
// gives the load's time and the largest gap between two ticks from just
// before the load to just after it.
void measureOnce(const std::function<void()> &load, Measured &m)
{
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 lastTick = 0, largest = 0, loadNs = 0;
    bool loading = false, done = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(TickMs);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (loading || done)
            largest = std::max(largest, now - lastTick);
        lastTick = now;
        if (done)
            loop.quit();
    });
    QTimer::singleShot(20, &loop, [&] {
        loading = true;
        QElapsedTimer lap;
        lap.start();
        load();
        loadNs = lap.nsecsElapsed();
        loading = false;
        done = true;
    });
    clock.start();
    ticker.start();
    loop.exec();
    m.loadNs = std::min(m.loadNs, loadNs);
    m.stallNs = std::min(m.stallNs, largest);
}

// The balances as the window loaded them before: the statement on this
// thread's connection, its rows into the in-memory dataset.
void blockingLoad()
{
    db::MemDataset &lines = *SpaDM->SpaPartnerCDS;
    lines.disableControls();
    lines.emptyDataSet();
    lines.setIndexName(QStringLiteral("PartnerA"));
    lines.load(SpaDM->ZConnection()->query(TSpaPartnerForm::LinesStatement(0)));
    lines.enableControls();
}

void report(const char *what, const Measured &m)
{
    std::printf("  %-52s load %8.1f ms, longest stall of the event loop %8.1f ms (best of %d)\n", what,
                m.loadNs / 1e6, m.stallNs / 1e6, Runs);
}

int run()
{
    bench::ScratchServer scratch;
    db::Connection &conn = scratch.connection;

    bench::fillBalances(conn, Load);

    const db::Params range{{QStringLiteral("fromdate"), QStringLiteral("2000-01-01 00:00:00")},
                           {QStringLiteral("todate"), QStringLiteral("2099-12-31 23:59:59")}};
    printPlan(conn, "the balances", TSpaPartnerForm::LinesStatement(0));
    printPlan(conn, "the detail (house account)", TSpaPartnerDetailForm::LinesStatement(Load.houseAccount), range);
    printPlan(conn, "the empty search",
              TSpaDM::SpaDocumentListSql());

    const bench::DataModuleInPlace dataModule(conn);
    bench::QuietDialogs dialogs(true);
    const bench::DialogsInPlace dialogsInPlace(&dialogs);

    const std::unique_ptr<TSpaPartnerForm> balances(
        host::createForm<TSpaPartnerForm>(nullptr, TSpaPartnerForm::OnClose::Keep));
    balances->show();
    Measured beside, blocking;
    for (int i = 0; i < Runs; ++i) {
        measureOnce([&] { balances->FormCreate(); }, beside);
        beside.lines = SpaDM->SpaPartnerCDS->recordCount();
        measureOnce(blockingLoad, blocking);
        blocking.lines = SpaDM->SpaPartnerCDS->recordCount();
    }
    std::printf("balances of all partners: %d lines (old load: %d lines), timer every %d ms\n", beside.lines,
                blocking.lines, TickMs);
    report("project  (statements beside the interface):", beside);
    report("baseline (old load, statements on the interface thread):", blocking);
    std::printf("  ratio of the longest stalls project/baseline: %.3f (goal: project <= 100 ms)\n",
                double(beside.stallNs) / double(blocking.stallNs));
    std::printf("  ratio of the load times project/baseline: %.2f\n",
                double(beside.loadNs) / double(blocking.loadNs));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    bench::prepareWindows();
    QApplication app(argc, argv);
    Load.documents = bench::positiveArgument(argc, argv, 1, Load.documents);
    return bench::runReporting("bench_stall", run);
}
