// The partner reports' loads against their statement run alone.
//
// A throwaway private server gets the module's tables with 200,000 work
// orders of 3 items each (600,000 items) spread over 2,000 partners; one
// partner, a house account, holds a tenth of the work orders, and one work
// order in fifty has no partner. Measured, each best of five (the ordinary
// partner's load of a few milliseconds best of two hundred):
// - the balances window's load of all partners (FormCreate),
// - the document detail's load (Load) for the house account and
//   for an ordinary partner, over the whole range,
// each against the same statement, prepared once and then executed and
// fetched through the plain client library into structs, on the same
// connection; and what a load beside the interface costs by itself.

#include "benchsupport.h"

#include "platform/db/connection.h"
#include "platform/db/types.h"
#include "platform/ui/backgroundload.h"
#include "platform/ui/dialogs.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaPartnerDetailUnit.h"
#include "spa/forms/SpaPartnerUnit.h"
#include "spa/host/createform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <mysql.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The work-order count and the number of timed runs may be given as the
// first and second argument, for a shorter run or for a profiler.
bench::BalancesLoad Load;
constexpr int OrdinaryPartner = 1234;
int Runs = 5;
// A load of a few milliseconds is measured this many times as often: its
// best time is otherwise mostly the noise of the machine.
constexpr int ShortLoadFactor = 40;

const QString FromDate = QStringLiteral("2000-01-01");
const QString ToDate = QStringLiteral("2099-12-31");

// ---------------------------------------------------------------------------
// The plain client library, written out as an application would: prepare,
// bind the date bounds when there are any, fetch every row into structs.

struct BalanceRow
{
    long long partnerid;
    std::string partner;
    double value;
    double payment;
    double balance;
};

struct DetailRow
{
    long long spadocumentid;
    std::string number;
    MYSQL_TIME documentdatetime;
    std::string comment;
    double value;
    double payment;
    double balance;
};

// Runs one statement and gives its row count; the rows go into `out`. The
// detail's statements get the date bounds bound as text.
template<class Row>
std::size_t plainRun(MYSQL_STMT *stmt, std::vector<Row> &out);

template<>
std::size_t plainRun(MYSQL_STMT *stmt, std::vector<BalanceRow> &out)
{
    if (mysql_stmt_execute(stmt))
        bench::die("execute", stmt);
    BalanceRow row{};
    char partner[401];
    bench::ResultBinding<5> b;
    b.bind(0, MYSQL_TYPE_LONGLONG, &row.partnerid);
    b.bind(1, MYSQL_TYPE_STRING, partner, sizeof partner);
    b.bind(2, MYSQL_TYPE_DOUBLE, &row.value);
    b.bind(3, MYSQL_TYPE_DOUBLE, &row.payment);
    b.bind(4, MYSQL_TYPE_DOUBLE, &row.balance);
    b.apply(stmt);
    const std::size_t before = out.size();
    bench::fetchRows(stmt, [&] {
        BalanceRow r = row;
        r.partner = b.text(1, partner);
        out.push_back(std::move(r));
    });
    return out.size() - before;
}

template<>
std::size_t plainRun(MYSQL_STMT *stmt, std::vector<DetailRow> &out)
{
    QByteArray from = (FromDate + QStringLiteral(" 00:00:00")).toUtf8();
    QByteArray to = (ToDate + QStringLiteral(" 23:59:59")).toUtf8();
    unsigned long fromLength = from.size(), toLength = to.size();
    MYSQL_BIND params[2];
    std::memset(params, 0, sizeof params);
    params[0].buffer_type = MYSQL_TYPE_STRING;
    params[0].buffer = from.data();
    params[0].buffer_length = fromLength;
    params[0].length = &fromLength;
    params[1].buffer_type = MYSQL_TYPE_STRING;
    params[1].buffer = to.data();
    params[1].buffer_length = toLength;
    params[1].length = &toLength;
    if (mysql_stmt_bind_param(stmt, params))
        bench::die("bind param", stmt);
    if (mysql_stmt_execute(stmt))
        bench::die("execute", stmt);
    DetailRow row{};
    char number[121], comment[1021];
    bench::ResultBinding<7> b;
    b.bind(0, MYSQL_TYPE_LONGLONG, &row.spadocumentid);
    b.bind(1, MYSQL_TYPE_STRING, number, sizeof number);
    b.bind(2, MYSQL_TYPE_DATETIME, &row.documentdatetime);
    b.bind(3, MYSQL_TYPE_STRING, comment, sizeof comment);
    b.bind(4, MYSQL_TYPE_DOUBLE, &row.value);
    b.bind(5, MYSQL_TYPE_DOUBLE, &row.payment);
    b.bind(6, MYSQL_TYPE_DOUBLE, &row.balance);
    b.apply(stmt);
    const std::size_t before = out.size();
    bench::fetchRows(stmt, [&] {
        DetailRow r = row;
        r.number = b.text(1, number);
        r.comment = b.text(3, comment);
        out.push_back(std::move(r));
    });
    return out.size() - before;
}

// A statement of the windows prepared once, as the connection's statement
// cache does for the windows: its parameters become "?".
MYSQL_STMT *prepared(MYSQL *mysql, QString sql)
{
    sql.replace(QStringLiteral(":fromdate"), QStringLiteral("?"));
    sql.replace(QStringLiteral(":todate"), QStringLiteral("?"));
    const QByteArray text = sql.toUtf8();
    MYSQL_STMT *stmt = mysql_stmt_init(mysql);
    if (mysql_stmt_prepare(stmt, text.constData(), text.size()))
        bench::die("prepare", stmt);
    return stmt;
}

struct Timing
{
    qint64 project = std::numeric_limits<qint64>::max();
    qint64 plain = std::numeric_limits<qint64>::max();
    int lines = 0;
    int runs = 0;
    std::size_t plainRows = 0;
};

template<class Row>
Timing measure(MYSQL *mysql, const QString &lines, const std::function<int()> &load, int runs)
{
    Timing t;
    t.runs = runs;
    MYSQL_STMT *const linesStmt = prepared(mysql, lines);
    const auto project = [&] {
        QElapsedTimer timer;
        timer.start();
        t.lines = load();
        t.project = std::min(t.project, timer.nsecsElapsed());
    };
    const auto plain = [&] {
        QElapsedTimer timer;
        timer.start();
        std::vector<Row> rows;
        t.plainRows = plainRun(linesStmt, rows);
        t.plain = std::min(t.plain, timer.nsecsElapsed());
    };
    // Taking turns at going first, so neither side profits from the other
    // having warmed the server.
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            project();
            plain();
        } else {
            plain();
            project();
        }
    }
    mysql_stmt_close(linesStmt);
    return t;
}

void report(const char *what, const Timing &t)
{
    std::printf("%s: %d lines from %zu statement rows\n", what, t.lines, t.plainRows);
    std::printf("  project  (window load, lines in the in-memory dataset):   %8.2f ms (best of %d)\n",
                t.project / 1e6, t.runs);
    std::printf("  baseline (the statement alone, plain libmariadb):         %8.2f ms (best of %d)\n",
                t.plain / 1e6, t.runs);
    std::printf("  ratio project/floor: %.2f (goal <= 1.3)\n", double(t.project) / double(t.plain));
}

// The floor of the balances: 2,000 rows of two numbers (a partner's id and
// an amount) read from a table of the scratch server, plain libmariadb
// binary protocol, best of `runs`.
qint64 twoThousandRowsFloor(db::Connection &conn, MYSQL *mysql, int runs)
{
    conn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS bench_floor (id BIGINT NOT NULL PRIMARY KEY, "
                                "amount DOUBLE NOT NULL) ENGINE=InnoDB"));
    conn.execute(QStringLiteral("INSERT IGNORE INTO bench_floor SELECT seq, seq * 1.25 FROM seq_1_to_2000"));
    const QByteArray sql = QByteArrayLiteral("SELECT id, amount FROM bench_floor");
    MYSQL_STMT *stmt = mysql_stmt_init(mysql);
    if (mysql_stmt_prepare(stmt, sql.constData(), sql.size()))
        bench::die("prepare", stmt);
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (mysql_stmt_execute(stmt))
            bench::die("execute", stmt);
        qint64 id = 0;
        double amount = 0;
        bench::ResultBinding<2> b;
        b.bind(0, MYSQL_TYPE_LONGLONG, &id);
        b.bind(1, MYSQL_TYPE_DOUBLE, &amount);
        b.apply(stmt);
        std::vector<std::pair<qint64, double>> rows;
        bench::fetchRows(stmt, [&] { rows.emplace_back(id, amount); });
        best = std::min(best, timer.nsecsElapsed());
        if (rows.size() != 2000)
            std::fprintf(stderr, "the floor read %zu rows\n", rows.size());
    }
    mysql_stmt_close(stmt);
    return best;
}

// Points the balances' current line at a partner, as a click would.
bool selectPartner(int partnerId)
{
    return SpaDM->SpaPartnerCDS->locate(QStringLiteral("partnerid"), partnerId);
}

int run()
{
    bench::ScratchServer scratch;
    db::Connection &conn = scratch.connection;

    bench::fillBalances(conn, Load);

    const bench::DataModuleInPlace dataModule(conn);
    bench::QuietDialogs dialogs(true);
    const bench::DialogsInPlace dialogsInPlace(&dialogs);
    auto *mysql = static_cast<MYSQL *>(conn.nativeHandle());

    const std::unique_ptr<TSpaPartnerForm> balances(
        host::createForm<TSpaPartnerForm>(nullptr, TSpaPartnerForm::OnClose::Keep));
    const Timing all = measure<BalanceRow>(mysql, TSpaPartnerForm::LinesStatement(0), [&] {
                                               balances->FormCreate();
                                               return SpaDM->SpaPartnerCDS->recordCount();
                                           },
                                           Runs);
    report("balances of all partners", all);
    const qint64 floor = twoThousandRowsFloor(conn, mysql, Runs);
    std::printf("  floor    (2,000 rows of two numbers, plain libmariadb):   %8.1f ms (best of %d)\n", floor / 1e6,
                Runs);
    std::printf("  ratio project/2,000-row floor: %.2f (goal: project <= 100 ms)\n", double(all.project) / double(floor));

    for (const int partner : {Load.houseAccount, OrdinaryPartner}) {
        if (!selectPartner(partner)) {
            std::fprintf(stderr, "partner %d has no balance line\n", partner);
            return 1;
        }
        const std::unique_ptr<TSpaPartnerDetailForm> detail(
            host::createForm<TSpaPartnerDetailForm>(nullptr, TSpaPartnerDetailForm::OnClose::Keep));
        detail->FromDateEdit->setText(FromDate);
        detail->ToDateEdit->setText(ToDate);
        const Timing one = measure<DetailRow>(mysql, TSpaPartnerDetailForm::LinesStatement(partner), [&] {
                                                  detail->Load();
                                                  return SpaDM->SpaPartnerDetailCDS->recordCount();
                                              },
                                              partner == Load.houseAccount ? Runs : Runs * ShortLoadFactor);
        report(partner == Load.houseAccount ? "detail of the house account" : "detail of an ordinary partner", one);
    }

    // What a load beside the interface costs by itself: one trivial
    // statement through the load against the same statement on the
    // interface's connection.
    const QString trivial = QStringLiteral("SELECT 1");
    const auto loadRuns = Runs * ShortLoadFactor * 4;
    const std::array<qint64, 2> machinery = bench::bestOf(
        loadRuns,
        [&](bench::Lap &) {
            ui::BackgroundLoad::run(conn.params(), &conn, [&](db::Connection &own) { own.query(trivial); });
        },
        [&](bench::Lap &) { conn.query(trivial); });
    std::printf("a load of one trivial statement: %.3f ms through the load, %.3f ms on the interface's "
                "connection (best of %d)\n",
                machinery[0] / 1e6, machinery[1] / 1e6, loadRuns);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    bench::prepareWindows();
    QApplication app(argc, argv);
    Load.documents = bench::positiveArgument(argc, argv, 1, Load.documents);
    Runs = bench::positiveArgument(argc, argv, 2, Runs);
    return bench::runReporting("bench_partner", run);
}
