// The client statement and the commission report against their statements
// read in plain C.
//
// A throwaway private server gets the partner reports' data (200,000 work
// orders of 3 items over 2,000 partners, a house account holding a tenth of
// them), with 20 employees of whom one did a quarter of the items. Measured,
// each best of five, over the whole range:
// - the statement "Kartica partnera" of the house account (Load),
// - "Zarada zaposlenih" of every employee (Load),
// - the items of the busiest employee (Load of its item list),
// each against the same statements, their parameters written in, run through
// the plain client library's text protocol with every row read (the floor a
// C program pays for the same answer), on the same connection.
//
// The first argument, when given, is the number of work orders, the second
// the number of timed runs.

#include "benchsupport.h"

#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaCommissionUnit.h"
#include "spa/forms/SpaStatementUnit.h"

#include <QApplication>
#include <QRegularExpression>

namespace {

bench::BalancesLoad Load;
int Runs = 5;
const QDate FromDate(2000, 1, 1);
const QDate ToDate(2099, 12, 31);

// A statement of a window with its :name parameters written in as literals.
QByteArray withParameters(QString sql, const db::Params &params)
{
    static const QRegularExpression name(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QString out;
    qsizetype at = 0;
    for (const QRegularExpressionMatch &m : name.globalMatch(sql)) {
        out += sql.mid(at, m.capturedStart() - at);
        const QVariant v = params.value(m.captured(1));
        if (v.typeId() == QMetaType::QString)
            out += QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
        else
            out += v.toString();
        at = m.capturedEnd();
    }
    out += sql.mid(at);
    return out.toUtf8();
}

// Runs the statements through the text protocol and reads every field of
// every row; gives the number of rows.
std::size_t plainRead(MYSQL *mysql, const std::vector<QByteArray> &statements)
{
    std::size_t rows = 0;
    std::size_t bytes = 0;
    for (const QByteArray &sql : statements) {
        if (mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size()))) {
            std::fprintf(stderr, "query: %s\n", mysql_error(mysql));
            std::exit(1);
        }
        MYSQL_RES *res = mysql_use_result(mysql);
        if (!res) {
            std::fprintf(stderr, "result: %s\n", mysql_error(mysql));
            std::exit(1);
        }
        const unsigned columns = mysql_num_fields(res);
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long *lengths = mysql_fetch_lengths(res);
            for (unsigned c = 0; c < columns; ++c)
                bytes += row[c] ? lengths[c] : 0;
            ++rows;
        }
        mysql_free_result(res);
    }
    if (bytes == 0 && rows > 0)
        std::fprintf(stderr, "the statements read no bytes\n");
    return rows;
}

void report(const char *what, qint64 lines, std::size_t statementRows, qint64 projectNs, qint64 floorNs)
{
    std::printf("%s: %lld lines from %zu statement rows\n", what, static_cast<long long>(lines), statementRows);
    std::printf("  project  (the window's load, lines in the data module): %8.1f ms (best of %d, goal <= 100 ms)\n",
                projectNs / 1e6, Runs);
    std::printf("  baseline (the same statements, plain libmariadb):       %8.1f ms (best of %d)\n", floorNs / 1e6,
                Runs);
    std::printf("  ratio project/floor: %.2f (goal <= 1.3)\n", double(projectNs) / double(floorNs));
}

// The window's load and the floor in turns; each best of Runs.
void measure(const char *what, MYSQL *mysql, const std::vector<QByteArray> &statements,
             const std::function<qint64()> &load)
{
    qint64 lines = 0;
    std::size_t statementRows = 0;
    const std::array<qint64, 2> best = bench::bestOf(
        Runs, [&](bench::Lap &) { lines = load(); },
        [&](bench::Lap &) { statementRows = plainRead(mysql, statements); });
    report(what, lines, statementRows, best[0], best[1]);
}

// The employees' names, for the commission report's lines.
void addEmployees(db::Connection &conn)
{
    conn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS employee (employeeid BIGINT NOT NULL AUTO_INCREMENT, "
                                "firstname VARCHAR(25) NOT NULL DEFAULT '', lastname VARCHAR(25) NOT NULL DEFAULT '', "
                                "PRIMARY KEY (employeeid)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"));
    for (int e = 1; e <= Load.employees; ++e)
        conn.execute(QStringLiteral("INSERT INTO employee (employeeid, firstname, lastname) VALUES (:id, 'Ana', :last)"),
                     {{QStringLiteral("id"), qlonglong(e)}, {QStringLiteral("last"), QStringLiteral("Radnik %1").arg(e)}});
}

int run()
{
    bench::ScratchServer scratch;
    db::Connection &conn = scratch.connection;
    bench::fillBalances(conn, Load);
    addEmployees(conn);

    const bench::DataModuleInPlace dataModule(conn);
    bench::QuietDialogs dialogs(true);
    const bench::DialogsInPlace dialogsInPlace(&dialogs);
    auto *mysql = static_cast<MYSQL *>(conn.nativeHandle());

    {
        const std::unique_ptr<TSpaStatementForm> statement(
            new TSpaStatementForm(nullptr, Load.houseAccount, QStringLiteral("Kućni račun"), FromDate, ToDate,
                                  TSpaStatementForm::OnClose::Keep));
        db::Params params;
        params.set(QStringLiteral("partnerid"), qlonglong(Load.houseAccount));
        params.set(QStringLiteral("fromdate"), FromDate.toString(Qt::ISODate) + QStringLiteral(" 00:00:00"));
        params.set(QStringLiteral("todate"), ToDate.toString(Qt::ISODate) + QStringLiteral(" 23:59:59"));
        measure("statement of the house account", mysql,
                {withParameters(TSpaStatementForm::UpToTheEndStatement(Load.houseAccount), params),
                 withParameters(TSpaStatementForm::WorkOrdersInRangeStatement(), params)},
                [&] {
                    statement->Load();
                    return qint64(SpaDM->SpaStatementCDS->recordCount());
                });
    }
    {
        const std::unique_ptr<TSpaCommissionForm> commission(
            new TSpaCommissionForm(nullptr, TSpaCommissionForm::OnClose::Keep));
        commission->SetRange(FromDate, ToDate);
        measure("commission of every employee", mysql,
                {withParameters(TSpaCommissionForm::LinesStatement(false),
                                TSpaCommissionForm::RangeParams(FromDate, ToDate, 0))},
                [&] {
                    commission->LoadFor(0, QString());
                    return qint64(SpaDM->SpaCommissionCDS->recordCount());
                });
    }
    {
        const std::unique_ptr<TSpaCommissionItemsForm> items(new TSpaCommissionItemsForm(
            nullptr, Load.busyEmployee, QStringLiteral("Ana Radnik 1"), FromDate, ToDate,
            TSpaCommissionItemsForm::OnClose::Keep));
        measure("items of the busiest employee", mysql,
                {withParameters(TSpaCommissionForm::ItemsStatement(),
                                TSpaCommissionForm::RangeParams(FromDate, ToDate, Load.busyEmployee))},
                [&] {
                    items->Load();
                    return qint64(SpaDM->SpaCommissionItemsCDS->recordCount());
                });
    }
    return dialogs.messages == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    bench::prepareWindows();
    QApplication app(argc, argv);
    Load.documents = bench::positiveArgument(argc, argv, 1, Load.documents);
    Runs = bench::positiveArgument(argc, argv, 2, Runs);
    return bench::runReporting("bench_reports", run);
}
