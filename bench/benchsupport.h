#pragma once

// What the fetch benchmarks share: a throwaway private server with an open
// connection, the work-order and partner tables with generated rows, the
// module's data module on that connection, the plain client-library fetch
// they are measured against, best-of-N timing and the lines that report the
// figures.

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/privateserver.h"
#include "platform/ui/dialogs.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <mysql.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// A private server in a temporary folder, with `connection` open on its empty
// database "bench". The server stops and its files go when this is destroyed.
class ScratchServer final
{
public:
    ScratchServer(); // throws on failure
    ~ScratchServer();
    ScratchServer(const ScratchServer &) = delete;
    ScratchServer &operator=(const ScratchServer &) = delete;

    db::Connection connection;

private:
    void startJanitor();
    void stopJanitor();

    QTemporaryDir m_dir;
    std::optional<db::PrivateServer> m_server;
    int m_janitor = -1; // the janitor's pid
    int m_janitorPipe = -1;
};

enum class Schema {
    Bench, // partner and spadocument with only the columns the fetches read
    Module // partner, and the module's own tables from its schema script
};

// The partner table and the module's own tables from its schema script.
void createModuleTables(db::Connection &conn);

// "(:a0,:b0),(:a1,:b1),..." for a multi-row insert of `rows` rows.
QString tuples(int rows, const QStringList &names);

// Inserts `count` rows with multi-row inserts of up to `batchRows` rows:
// `head` is the statement up to VALUES, `cols` the parameter names of one
// row, and `row` sets row n's values under the names with `suffix` added.
void insertRows(db::Connection &conn, const QString &head, const QStringList &cols, int count, int batchRows,
                const std::function<void(db::Params &, const QString &suffix, int n)> &row);

// Answers every message with OK and counts them; the windows' own
// questions are never asked in a benchmark. With `complain`, each message is
// also written to stderr.
class QuietDialogs final : public ui::DialogService
{
public:
    explicit QuietDialogs(bool complain = false)
        : m_complain(complain)
    {
    }
    int messages = 0;
    ui::Button message(ui::MessageKind, const QString &text, ui::Buttons) override;
    bool inputQuery(const QString &, const QString &, QString &) override { return false; }
    bool chooseDate(QDate &) override { return false; }
    bool chooseDateTime(QDateTime &) override { return false; }
    int execModal(QDialog &) override { return 0; }

private:
    bool m_complain;
};

// Puts a dialog service in place for as long as it lives.
class DialogsInPlace final
{
public:
    explicit DialogsInPlace(ui::DialogService *service) { ui::setDialogService(service); }
    ~DialogsInPlace() { ui::setDialogService(nullptr); }
    DialogsInPlace(const DialogsInPlace &) = delete;
    DialogsInPlace &operator=(const DialogsInPlace &) = delete;
};

// Creates the tables and fills `partners` partners and `documents` work
// orders with multi-row inserts in one transaction. Every 50th work order has
// no partner; date-times repeat, so a second sort key matters.
void fillWorkOrders(db::Connection &conn, Schema schema, int documents, int partners);

// The work orders, items and partners of the partner reports' benchmarks.
struct BalancesLoad
{
    int documents = 200000;
    int itemsPerDocument = 3;
    int partners = 2000;
    // The partner that holds a tenth of the work orders.
    int houseAccount = 1;
    // Employees 1 to `employees` did nine items in ten; the busiest, a
    // quarter of all items.
    int employees = 20;
    int busyEmployee = 1;

    int items() const { return documents * itemsPerDocument; }
};

// Creates the module's tables and fills them with `load` in one transaction,
// then analyses the tables and prints how long it took. Work orders are 4
// minutes apart; every 50th has no partner, of the others every 10th belongs
// to the house account and the rest to random partners. Items get their
// employee and a percentage (see BalancesLoad).
void fillBalances(db::Connection &conn, const BalancesLoad &load);

// The module's data module in SpaDM, on `conn`, for as long as this lives.
class DataModuleInPlace final
{
public:
    explicit DataModuleInPlace(db::Connection &conn);
    ~DataModuleInPlace();
    DataModuleInPlace(const DataModuleInPlace &) = delete;
    DataModuleInPlace &operator=(const DataModuleInPlace &) = delete;
};

// What a benchmark of the module's windows sets before it makes its
// QApplication: the local time zone cached, as the console does at start,
// and the offscreen platform unless QT_QPA_PLATFORM names another (the
// windows are widgets; no display is needed).
void prepareWindows();

// The program argument at `index` as a whole number of at least 1, or
// `fallback` when there is none.
int positiveArgument(int argc, char **argv, int index, int fallback);

// One row of "SELECT sd.*, <partner name> ..." over spadocument as an
// application would hold it: of the bench schema, or of the module's (with
// its save token).
struct PlainRow
{
    long long spadocumentid;
    MYSQL_TIME documentdatetime;
    unsigned long long when; // the date-time as one comparable number
    std::string number;
    long long partnerid;
    std::string comment;
    double paymentvalue;
    long long userid;
    std::string partner;
    bool isNull[8]; // by the order above, the partner's name last
    // The module's work orders only (the bench schema has no such column).
    std::string savetoken;
    bool savetokenNull = true;
};

// A statement prepared on the connection's native handle; closed on destruction.
class PlainStatement final
{
public:
    PlainStatement(db::Connection &conn, const char *sql, std::size_t length);
    ~PlainStatement();
    PlainStatement(const PlainStatement &) = delete;
    PlainStatement &operator=(const PlainStatement &) = delete;

    MYSQL_STMT *get() const { return m_stmt; }

private:
    MYSQL_STMT *m_stmt;
};

// Exits the process with the statement's client-library error.
[[noreturn]] void die(const char *what, MYSQL_STMT *stmt);

// The result buffers of a statement's N columns, bound column by column,
// with each column's length and NULL flag.
template<std::size_t N>
class ResultBinding final
{
public:
    ResultBinding() { std::memset(m_binds, 0, sizeof m_binds); }

    void bind(std::size_t column, enum_field_types type, void *buffer, unsigned long size = 0)
    {
        MYSQL_BIND &b = m_binds[column];
        b.buffer_type = type;
        b.buffer = buffer;
        b.buffer_length = size;
        b.length = &m_lengths[column];
        b.is_null = &m_nulls[column];
    }
    // Binds the buffers to the executed statement; exits on an error.
    void apply(MYSQL_STMT *stmt)
    {
        if (mysql_stmt_bind_result(stmt, m_binds))
            die("bind", stmt);
    }
    bool isNull(std::size_t column) const { return m_nulls[column]; }
    // A text column of the row just fetched, from its buffer.
    std::string text(std::size_t column, const char *buffer) const
    {
        return m_nulls[column] ? std::string() : std::string(buffer, m_lengths[column]);
    }

private:
    MYSQL_BIND m_binds[N];
    unsigned long m_lengths[N] = {};
    my_bool m_nulls[N] = {};
};

// Fetches every row of an executed, bound statement, calling `onRow` after
// each, and frees the result; exits on an error.
template<typename OnRow>
void fetchRows(MYSQL_STMT *stmt, OnRow &&onRow)
{
    int rc;
    while ((rc = mysql_stmt_fetch(stmt)) == 0 || rc == MYSQL_DATA_TRUNCATED)
        onRow();
    if (rc != MYSQL_NO_DATA)
        die("fetch", stmt);
    mysql_stmt_free_result(stmt);
}

// Executes the prepared statement and fetches every row through the binary
// protocol into plain structs. Exits the process on a client-library error.
std::vector<PlainRow> plainFetch(MYSQL_STMT *stmt);

// Started when made; a timed step may stop it early so that checks and freeing
// its result stay out of the figure.
class Lap final
{
public:
    Lap() { m_timer.start(); }
    void stop()
    {
        if (m_ns < 0)
            m_ns = m_timer.nsecsElapsed();
    }
    qint64 ns()
    {
        stop();
        return m_ns;
    }

private:
    QElapsedTimer m_timer;
    qint64 m_ns = -1;
};

// Runs the steps in turn, `n` rounds, so that each side sees the same machine
// load; returns each step's fastest time in nanoseconds. A step is called with
// a Lap&; its time ends when it stops the lap or returns.
template<typename... Steps>
std::array<qint64, sizeof...(Steps)> bestOf(int n, Steps &&...steps)
{
    std::array<qint64, sizeof...(Steps)> best;
    best.fill(std::numeric_limits<qint64>::max());
    const auto timeOne = [](auto &step, qint64 &fastest) {
        Lap lap;
        step(lap);
        fastest = std::min(fastest, lap.ns());
    };
    for (int i = 0; i < n; ++i) {
        std::size_t k = 0;
        (timeOne(steps, best[k++]), ...);
    }
    return best;
}

// A measured figure: the label up to the number, as printed, and its time.
struct Figure
{
    std::string label;
    qint64 ns;
};

// Prints the project's figure, any figures detailing it, the baseline's figure
// and the ratio project/baseline, with the target ratio when there is one.
void printComparison(const Figure &project, const Figure &baseline, int runs,
                     std::optional<double> targetRatio, const std::vector<Figure> &details = {});

// True when the work-order list is newest first, the higher id first among
// equal date-times.
bool listedNewestFirst(const db::Dataset &ds);

// Runs a benchmark's body and turns an exception into a message on stderr
// and exit code 1.
template<typename Run>
int runReporting(const char *benchName, Run &&run)
{
    try {
        return run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", benchName, e.what());
        return 1;
    }
}

// CPU time of the whole process (every thread of it, not the server) in
// nanoseconds.
qint64 processCpuNs();

// The process's resident memory, for a step's peak: start() gives freed heap
// memory back to the system and resets the high-water mark, peak() is the
// highest resident size since then. Linux only (/proc/self).
struct ResidentMemory
{
    // Resident size now, in bytes, after giving free heap pages back.
    static qint64 settle();
    // Settles, then makes the high-water mark the present size.
    static qint64 start();
    // The high-water mark since start(), in bytes.
    static qint64 peak();
};

// An in-memory dataset shaped like the work-order list (number, date-time,
// partner, comment, payment shown as "0.00") with this many generated rows.
std::unique_ptr<db::MemDataset> makeDocumentList(int rows);

} // namespace bench
