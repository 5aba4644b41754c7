// Opening a sorted live query against the plain client library.
//
// A throwaway private server gets 200,000 work-order rows joined to 2,000
// partners. The work-order list's statement is then, alternately, opened as a
// LiveQuery sorted by "documentdatetime DESC, spadocumentid DESC" and fetched
// through a plain binary-protocol fetch into a std::vector of structs; each
// side's best of five runs is printed with their ratio, and the memory the
// dataset holds per row against the raw row bytes.

#include "platform/db/dataset.h"
#include "platform/db/privateserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <mysql.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int DocumentCount = 200000;
constexpr int PartnerCount = 2000;
constexpr int BatchRows = 2000;
constexpr int Runs = 5;

const char *const ListSql =
    "SELECT sd.*, CONCAT(p.name,'') AS Partner FROM spadocument AS sd "
    "LEFT JOIN partner AS p ON sd.partnerid = p.partnerid";
const char *const ListSort = "documentdatetime DESC, spadocumentid DESC";

// "(:a0,:b0),(:a1,:b1),..." for a multi-row insert.
QString tuples(int rows, const QStringList &names)
{
    QStringList out;
    out.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList one;
        for (const QString &n : names)
            one << QStringLiteral(":%1%2").arg(n).arg(r);
        out << QLatin1Char('(') + one.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return out.join(QLatin1Char(','));
}

void fill(db::Connection &conn)
{
    conn.execute(QStringLiteral("CREATE TABLE partner (partnerid BIGINT NOT NULL PRIMARY KEY, "
                                "name VARCHAR(100))"));
    conn.execute(QStringLiteral(
        "CREATE TABLE spadocument (spadocumentid BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, "
        "documentdatetime DATETIME, number VARCHAR(30), partnerid BIGINT, comment VARCHAR(255), "
        "paymentvalue DOUBLE NOT NULL DEFAULT 0, userid BIGINT)"));

    QRandomGenerator rng(20240601);
    const QStringList names = {QStringLiteral("Jelena Petrović"), QStringLiteral("Đorđe Šarić"),
                               QStringLiteral("Milica Čolić"), QStringLiteral("Nikola Ćirić"),
                               QStringLiteral("Željko Marković")};
    {
        db::Params p;
        for (int i = 0; i < PartnerCount; ++i) {
            p.set(QStringLiteral("id%1").arg(i), qlonglong(i + 1));
            p.set(QStringLiteral("name%1").arg(i),
                  QStringLiteral("%1 %2").arg(names[rng.bounded(names.size())]).arg(i + 1));
        }
        conn.execute(QStringLiteral("INSERT INTO partner (partnerid, name) VALUES ")
                         + tuples(PartnerCount, {QStringLiteral("id"), QStringLiteral("name")}),
                     p);
    }

    const QStringList cols = {QStringLiteral("dt"), QStringLiteral("num"), QStringLiteral("pid"),
                              QStringLiteral("cmt"), QStringLiteral("pay"), QStringLiteral("uid")};
    const QString insert = QStringLiteral("INSERT INTO spadocument (documentdatetime, number, partnerid, "
                                          "comment, paymentvalue, userid) VALUES ")
        + tuples(BatchRows, cols);
    const QString comments[] = {QString(), QString(), QStringLiteral("masaža"),
                                QStringLiteral("paket za dvoje, plaćeno karticom"),
                                QStringLiteral("redovan klijent, popust 10% na sve usluge")};
    const QDateTime start(QDate(2023, 1, 1), QTime(8, 0));
    conn.begin();
    for (int done = 0; done < DocumentCount; done += BatchRows) {
        db::Params p;
        for (int r = 0; r < BatchRows; ++r) {
            const int n = done + r;
            const QString s = QString::number(r);
            // Many equal date-times, so the second sort key matters.
            p.set(cols[0] + s, start.addSecs(qint64(rng.bounded(DocumentCount / 4)) * 300));
            p.set(cols[1] + s, QStringLiteral("%1/%2").arg(n % 10000 + 1).arg(23 + n / 100000));
            p.set(cols[2] + s, n % 50 == 0 ? QVariant() : QVariant(qlonglong(rng.bounded(PartnerCount) + 1)));
            p.set(cols[3] + s, comments[rng.bounded(5)]);
            p.set(cols[4] + s, rng.bounded(100000) / 100.0);
            p.set(cols[5] + s, qlonglong(rng.bounded(5) + 1));
        }
        conn.execute(insert, p);
    }
    conn.commit();
}

// ---------------------------------------------------------------------------
// The plain client library fetch, written out as an application would.

struct PlainRow
{
    long long spadocumentid;
    MYSQL_TIME documentdatetime;
    std::string number;
    long long partnerid;
    std::string comment;
    double paymentvalue;
    long long userid;
    std::string partner;
    bool isNull[8];
};

[[noreturn]] void die(const char *what, MYSQL_STMT *stmt)
{
    std::fprintf(stderr, "%s: %s\n", what, mysql_stmt_error(stmt));
    std::exit(1);
}

std::vector<PlainRow> plainFetch(MYSQL_STMT *stmt)
{
    if (mysql_stmt_execute(stmt))
        die("execute", stmt);
    PlainRow row{};
    char number[121], comment[1021], partner[401];
    unsigned long lengths[8] = {};
    my_bool nulls[8] = {};
    MYSQL_BIND b[8];
    std::memset(b, 0, sizeof b);
    const auto bind = [&](int i, enum_field_types type, void *buffer, unsigned long size) {
        b[i].buffer_type = type;
        b[i].buffer = buffer;
        b[i].buffer_length = size;
        b[i].length = &lengths[i];
        b[i].is_null = &nulls[i];
    };
    bind(0, MYSQL_TYPE_LONGLONG, &row.spadocumentid, 0);
    bind(1, MYSQL_TYPE_DATETIME, &row.documentdatetime, 0);
    bind(2, MYSQL_TYPE_STRING, number, sizeof number);
    bind(3, MYSQL_TYPE_LONGLONG, &row.partnerid, 0);
    bind(4, MYSQL_TYPE_STRING, comment, sizeof comment);
    bind(5, MYSQL_TYPE_DOUBLE, &row.paymentvalue, 0);
    bind(6, MYSQL_TYPE_LONGLONG, &row.userid, 0);
    bind(7, MYSQL_TYPE_STRING, partner, sizeof partner);
    if (mysql_stmt_bind_result(stmt, b))
        die("bind", stmt);

    std::vector<PlainRow> rows;
    int rc;
    while ((rc = mysql_stmt_fetch(stmt)) == 0 || rc == MYSQL_DATA_TRUNCATED) {
        PlainRow r;
        r.spadocumentid = row.spadocumentid;
        r.documentdatetime = row.documentdatetime;
        r.number.assign(number, nulls[2] ? 0 : lengths[2]);
        r.partnerid = row.partnerid;
        r.comment.assign(comment, nulls[4] ? 0 : lengths[4]);
        r.paymentvalue = row.paymentvalue;
        r.userid = row.userid;
        r.partner.assign(partner, nulls[7] ? 0 : lengths[7]);
        for (int i = 0; i < 8; ++i)
            r.isNull[i] = nulls[i];
        rows.push_back(std::move(r));
    }
    if (rc != MYSQL_NO_DATA)
        die("fetch", stmt);
    mysql_stmt_free_result(stmt);
    return rows;
}

// ---------------------------------------------------------------------------

// The bytes the rows really hold: 8 per non-NULL number or date-time, the
// UTF-8 bytes of the texts.
std::size_t rawBytes(const db::Dataset &ds)
{
    std::size_t bytes = 0;
    for (int r = 0; r < ds.recordCount(); ++r) {
        for (int f = 0; f < ds.fieldCount(); ++f) {
            if (ds.isNullAt(r, f))
                continue;
            bytes += ds.field(f).dataType() == db::FieldType::Text
                ? std::size_t(ds.valueAt(r, f).toString().toUtf8().size())
                : 8;
        }
    }
    return bytes;
}

// The view must be ordered newest first, higher id first among equal times.
bool sortedAsListed(const db::Dataset &ds)
{
    const int dt = ds.fieldByName(QStringLiteral("documentdatetime")).index();
    const int id = ds.fieldByName(QStringLiteral("spadocumentid")).index();
    for (int r = 1; r < ds.recordCount(); ++r) {
        const QDateTime a = ds.valueAt(r - 1, dt).toDateTime();
        const QDateTime b = ds.valueAt(r, dt).toDateTime();
        if (a < b || (a == b && ds.valueAt(r - 1, id).toLongLong() <= ds.valueAt(r, id).toLongLong()))
            return false;
    }
    return true;
}

std::unique_ptr<db::LiveQuery> openList(db::Connection &conn)
{
    auto q = std::make_unique<db::LiveQuery>(&conn);
    q->setSql(QString::fromLatin1(ListSql));
    q->open();
    q->setSortedFields(QString::fromLatin1(ListSort));
    return q;
}

int run()
{
    QTemporaryDir dir(QStringLiteral("/tmp/spa-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    QStringList args = db::PrivateServer::smallFootprintArgs();
    args << QStringLiteral("--innodb-buffer-pool-size=256M");
    db::PrivateServer server(dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("s")),
                             db::PrivateServer::Options{{}, args, 120000, 60000});
    server.start();
    struct Stop
    {
        db::PrivateServer &s;
        ~Stop()
        {
            try {
                s.stop();
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
        }
    } stop{server};

    db::Connection conn;
    db::ConnectionParams params;
    params.socket = server.socketPath();
    params.user = db::PrivateServer::osUserName();
    conn.open(params);
    conn.execute(QStringLiteral("CREATE DATABASE bench CHARACTER SET utf8mb4"));
    params.database = QStringLiteral("bench");
    conn.open(params);

    QElapsedTimer fillTimer;
    fillTimer.start();
    fill(conn);
    std::printf("filled %d documents and %d partners in %lld ms\n", DocumentCount, PartnerCount,
                fillTimer.elapsed());

    auto *mysql = static_cast<MYSQL *>(conn.nativeHandle());
    MYSQL_STMT *stmt = mysql_stmt_init(mysql);
    if (mysql_stmt_prepare(stmt, ListSql, std::strlen(ListSql)))
        die("prepare", stmt);

    qint64 bestProject = std::numeric_limits<qint64>::max();
    qint64 bestPlain = std::numeric_limits<qint64>::max();
    qint64 bestSort = std::numeric_limits<qint64>::max();
    std::size_t projectRows = 0, plainRows = 0;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        {
            const auto q = openList(conn);
            bestProject = std::min(bestProject, t.nsecsElapsed());
            projectRows = std::size_t(q->recordCount());
            // The sort alone, on rows already loaded.
            q->setSortedFields(QString());
            t.restart();
            q->setSortedFields(QString::fromLatin1(ListSort));
            bestSort = std::min(bestSort, t.nsecsElapsed());
        }
        t.restart();
        {
            const std::vector<PlainRow> rows = plainFetch(stmt);
            bestPlain = std::min(bestPlain, t.nsecsElapsed());
            plainRows = rows.size();
        }
    }
    mysql_stmt_close(stmt);
    if (projectRows != plainRows || projectRows != std::size_t(DocumentCount)) {
        std::fprintf(stderr, "row counts differ: %zu vs %zu\n", projectRows, plainRows);
        return 1;
    }

    const std::size_t heapBefore = mallinfo2().uordblks;
    const auto q = openList(conn);
    const std::size_t heapAfter = mallinfo2().uordblks;
    if (!sortedAsListed(*q)) {
        std::fprintf(stderr, "the dataset is not in the list's order\n");
        return 1;
    }
    const std::size_t raw = rawBytes(*q);
    const double rows = double(q->recordCount());

    std::printf("rows: %d, fields: %d\n", q->recordCount(), q->fieldCount());
    std::printf("project  (LiveQuery open + sort \"%s\"): %8.1f ms (best of %d)\n", ListSort,
                bestProject / 1e6, Runs);
    std::printf("  of which the sort alone:                                         %8.1f ms\n",
                bestSort / 1e6);
    std::printf("baseline (plain libmariadb binary-protocol fetch into structs):    %8.1f ms (best of %d)\n",
                bestPlain / 1e6, Runs);
    std::printf("ratio project/baseline: %.2f (target <= 1.5)\n", double(bestProject) / double(bestPlain));
    std::printf("memory per row: dataset rowBytes() %.1f B, heap growth %.1f B, raw row data %.1f B\n",
                double(q->rowBytes()) / rows, double(heapAfter - heapBefore) / rows, double(raw) / rows);
    std::printf("memory ratio: rowBytes/raw %.2f, heap/raw %.2f (target <= 2)\n",
                double(q->rowBytes()) / double(raw), double(heapAfter - heapBefore) / double(raw));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_dataset: %s\n", e.what());
        return 1;
    }
}
