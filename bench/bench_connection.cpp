// Fetch speed of Connection::query against the plain client library.
//
// A throwaway private server gets 200,000 work-order rows joined to 2,000
// partners. The same statement is then fetched, alternately, through
// Connection::query into a RowSet and through a plain binary-protocol fetch
// into a std::vector of structs; each side's best of five runs is printed with
// their ratio, and the memory the RowSet holds against the raw row bytes.

#include "platform/db/connection.h"
#include "platform/db/privateserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <mysql.h>

#include <malloc.h>
#include <unistd.h>
#include <pwd.h>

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

const char *const FetchSql =
    "SELECT sd.*, CONCAT(p.name,'') AS Partner FROM spadocument AS sd "
    "LEFT JOIN partner AS p ON sd.partnerid = p.partnerid";

QString osUser()
{
    const passwd *pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

QString placeholders(int rows, const QStringList &names)
{
    QStringList tuples;
    tuples.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList one;
        for (const QString &n : names)
            one << QStringLiteral(":%1%2").arg(n).arg(r);
        tuples << QLatin1Char('(') + one.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return tuples.join(QLatin1Char(','));
}

void fill(db::Connection &conn)
{
    conn.execute(QStringLiteral("CREATE TABLE partner (partnerid BIGINT AUTO_INCREMENT PRIMARY KEY, "
                                "name VARCHAR(100) NOT NULL) ENGINE=InnoDB"));
    conn.execute(QStringLiteral(
        "CREATE TABLE spadocument (spadocumentid BIGINT AUTO_INCREMENT PRIMARY KEY, "
        "documentdatetime DATETIME, number VARCHAR(30), partnerid BIGINT, comment VARCHAR(255), "
        "paymentvalue DOUBLE, userid BIGINT) ENGINE=InnoDB"));

    QRandomGenerator rng(20240601);
    const QStringList firstNames = {QStringLiteral("Jelena"), QStringLiteral("Đorđe"),
                                    QStringLiteral("Milica"), QStringLiteral("Nikola"),
                                    QStringLiteral("Ana"), QStringLiteral("Željko")};
    const QStringList lastNames = {QStringLiteral("Petrović"), QStringLiteral("Šarić"),
                                   QStringLiteral("Čolić"), QStringLiteral("Jovanović"),
                                   QStringLiteral("Ćirić"), QStringLiteral("Marković")};
    {
        db::Params p;
        for (int i = 0; i < PartnerCount; ++i) {
            p.set(QStringLiteral("name%1").arg(i),
                  QStringLiteral("%1 %2 %3")
                      .arg(firstNames[rng.bounded(firstNames.size())],
                           lastNames[rng.bounded(lastNames.size())])
                      .arg(i));
        }
        conn.execute(QStringLiteral("INSERT INTO partner (name) VALUES ")
                         + placeholders(PartnerCount, {QStringLiteral("name")}),
                     p);
    }

    const QStringList cols = {QStringLiteral("dt"), QStringLiteral("num"), QStringLiteral("pid"),
                              QStringLiteral("cmt"), QStringLiteral("pay"), QStringLiteral("uid")};
    const QString insert = QStringLiteral("INSERT INTO spadocument (documentdatetime, number, "
                                          "partnerid, comment, paymentvalue, userid) VALUES ")
        + placeholders(BatchRows, cols);
    const QDateTime start(QDate(2023, 1, 1), QTime(8, 0));
    const QString comments[] = {QString(), QString(), QStringLiteral("masaža"),
                                QStringLiteral("paket za dvoje, plaćeno karticom"),
                                QStringLiteral("šišanje i feniranje"),
                                QStringLiteral("redovan klijent, popust 10% na sve usluge u decembru")};
    conn.begin();
    for (int done = 0; done < DocumentCount; done += BatchRows) {
        db::Params p;
        for (int r = 0; r < BatchRows; ++r) {
            const int n = done + r;
            const QString s = QString::number(r);
            p.set(cols[0] + s, start.addSecs(qint64(n) * 157));
            p.set(cols[1] + s, QStringLiteral("%1/%2").arg(n % 10000 + 1).arg(23 + n / 100000));
            p.set(cols[2] + s, n % 50 == 0 ? QVariant() : QVariant(qlonglong(rng.bounded(PartnerCount) + 1)));
            p.set(cols[3] + s, comments[rng.bounded(6)]);
            p.set(cols[4] + s, rng.bounded(100000) / 100.0);
            p.set(cols[5] + s, qlonglong(rng.bounded(5) + 1));
        }
        conn.execute(insert, p);
    }
    conn.commit();
}

// ---------------------------------------------------------------------------
// The plain client library fetch.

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
    MYSQL_RES *meta = mysql_stmt_result_metadata(stmt);
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta);

    PlainRow row{};
    char number[121], comment[1021], partner[401];
    unsigned long lengths[8] = {};
    my_bool nulls[8] = {};
    MYSQL_BIND b[8];
    std::memset(b, 0, sizeof b);
    auto bindNumber = [&](int i, enum_field_types type, void *buffer) {
        b[i].buffer_type = type;
        b[i].buffer = buffer;
        b[i].is_unsigned = (fields[i].flags & UNSIGNED_FLAG) != 0;
    };
    auto bindText = [&](int i, char *buffer, unsigned long size) {
        b[i].buffer_type = MYSQL_TYPE_STRING;
        b[i].buffer = buffer;
        b[i].buffer_length = size;
    };
    bindNumber(0, MYSQL_TYPE_LONGLONG, &row.spadocumentid);
    bindNumber(1, MYSQL_TYPE_DATETIME, &row.documentdatetime);
    bindText(2, number, sizeof number);
    bindNumber(3, MYSQL_TYPE_LONGLONG, &row.partnerid);
    bindText(4, comment, sizeof comment);
    bindNumber(5, MYSQL_TYPE_DOUBLE, &row.paymentvalue);
    bindNumber(6, MYSQL_TYPE_LONGLONG, &row.userid);
    bindText(7, partner, sizeof partner);
    for (int i = 0; i < 8; ++i) {
        b[i].length = &lengths[i];
        b[i].is_null = &nulls[i];
    }
    if (mysql_stmt_bind_result(stmt, b))
        die("bind", stmt);
    mysql_free_result(meta);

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
// Both sides must have read the same data.

struct Checksum
{
    std::size_t rows = 0;
    long long ids = 0;
    long long partners = 0;
    double payments = 0;
    std::size_t textBytes = 0;
    int nulls = 0;
    bool operator==(const Checksum &) const = default;
};

Checksum sum(const db::RowSet &rs)
{
    Checksum c;
    c.rows = rs.rows.size();
    for (const db::Record &r : rs.rows) {
        c.ids += r.int64(0);
        c.partners += r.int64(3);
        c.payments += r.dbl(5);
        for (int col : {2, 4, 7}) {
            c.textBytes += std::size_t(r.utf8(col).size());
            c.nulls += r.isNull(col);
        }
        c.nulls += r.isNull(3);
    }
    return c;
}

Checksum sum(const std::vector<PlainRow> &rows)
{
    Checksum c;
    c.rows = rows.size();
    for (const PlainRow &r : rows) {
        c.ids += r.spadocumentid;
        c.partners += r.isNull[3] ? 0 : r.partnerid;
        c.payments += r.paymentvalue;
        c.textBytes += r.number.size() + r.comment.size() + r.partner.size();
        c.nulls += r.isNull[2] + r.isNull[4] + r.isNull[7] + r.isNull[3];
    }
    return c;
}

// The bytes the rows really hold: 8 per non-NULL number or date-time, the
// UTF-8 bytes of the texts.
std::size_t rawBytes(const db::RowSet &rs)
{
    std::size_t bytes = 0;
    for (const db::Record &r : rs.rows) {
        for (int c = 0; c < r.columnCount(); ++c) {
            if (r.isNull(c))
                continue;
            bytes += rs.columns[std::size_t(c)].type == db::FieldType::Text
                ? std::size_t(r.utf8(c).size())
                : 8;
        }
    }
    return bytes;
}

double mb(std::size_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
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
    params.user = osUser();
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
    if (mysql_stmt_prepare(stmt, FetchSql, std::strlen(FetchSql)))
        die("prepare", stmt);

    const QString sql = QString::fromLatin1(FetchSql);
    qint64 bestProject = std::numeric_limits<qint64>::max();
    qint64 bestPlain = std::numeric_limits<qint64>::max();
    Checksum projectSum, plainSum;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        {
            const db::RowSet rs = conn.query(sql);
            bestProject = std::min(bestProject, t.nsecsElapsed());
            projectSum = sum(rs);
        }
        t.restart();
        {
            const std::vector<PlainRow> rows = plainFetch(stmt);
            bestPlain = std::min(bestPlain, t.nsecsElapsed());
            plainSum = sum(rows);
        }
    }
    mysql_stmt_close(stmt);
    if (!(projectSum == plainSum)) {
        std::fprintf(stderr, "the two fetches read different data\n");
        return 1;
    }

    const std::size_t heapBefore = mallinfo2().uordblks;
    const db::RowSet rs = conn.query(sql);
    const std::size_t heapAfter = mallinfo2().uordblks;
    const std::size_t raw = rawBytes(rs);

    std::printf("rows: %zu, columns: %zu\n", rs.rows.size(), rs.columns.size());
    std::printf("project  (Connection::query into a RowSet):         %8.1f ms (best of %d)\n",
                bestProject / 1e6, Runs);
    std::printf("baseline (plain libmariadb binary-protocol fetch):  %8.1f ms (best of %d)\n",
                bestPlain / 1e6, Runs);
    std::printf("ratio project/baseline: %.2f\n", double(bestProject) / double(bestPlain));
    std::printf("memory: RowSet holds %.1f MB for %.1f MB of raw row data (%.2fx)\n",
                mb(heapAfter - heapBefore), mb(raw), double(heapAfter - heapBefore) / double(raw));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_connection: %s\n", e.what());
        return 1;
    }
}
