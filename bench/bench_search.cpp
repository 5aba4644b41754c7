// The work-order search with every value empty against the plain client
// library.
//
// A throwaway private server gets the module's tables with 200,000 work
// orders joined to 2,000 partners. The search panel's FindButtonClick (close,
// the statement ParseSQL builds, open, the sort "documentdatetime DESC,
// spadocumentid DESC", first row) runs with the work-order list window bound
// to the dataset, alternately with a plain binary-protocol fetch of the same
// statement into a std::vector of structs followed by std::stable_sort on the
// same two keys. Each side's best of five runs is printed with their ratio.

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/privateserver.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaNavigatorUnit.h"
#include "spa/forms/SpaViewerUnit.h"
#include "spa/host/createform.h"
#include "spa/host/customdm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int DocumentCount = 200000;
constexpr int PartnerCount = 2000;
constexpr int BatchRows = 2000;
constexpr int Runs = 5;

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

// The module's own tables, statement by statement (the script's comments
// hold no semicolons).
void createSchema(db::Connection &conn)
{
    conn.execute(QStringLiteral("CREATE TABLE partner (partnerid BIGINT NOT NULL PRIMARY KEY, "
                                "name VARCHAR(100)) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci"));
    const QString script = QString::fromUtf8(TSpaDM::SchemaSql());
    for (const QString &statement : script.split(QLatin1Char(';'))) {
        QStringList lines;
        for (const QString &line : statement.split(QLatin1Char('\n'))) {
            if (!line.trimmed().startsWith(QLatin1String("--")))
                lines << line;
        }
        const QString sql = lines.join(QLatin1Char('\n')).trimmed();
        if (!sql.isEmpty())
            conn.execute(sql);
    }
}

void fill(db::Connection &conn)
{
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
            // Many equal date-times, so that the second sort key matters.
            p.set(cols[0] + s, start.addSecs(qint64(rng.bounded(DocumentCount / 4)) * 300));
            // Unique numbers, as the schema demands: ordinal / two-digit year.
            p.set(cols[1] + s, QStringLiteral("%1/%2").arg(n % 100000 + 1).arg(23 + n / 100000));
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
// The plain client library fetch and sort, written out as an application
// would.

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
    bool isNull[8];
};

[[noreturn]] void die(const char *what, MYSQL_STMT *stmt)
{
    std::fprintf(stderr, "%s: %s\n", what, mysql_stmt_error(stmt));
    std::exit(1);
}

unsigned long long packed(const MYSQL_TIME &t)
{
    return ((((t.year * 13ULL + t.month) * 32 + t.day) * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

std::vector<PlainRow> plainFetchAndSort(MYSQL_STMT *stmt)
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
        r.when = nulls[1] ? 0 : packed(row.documentdatetime);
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

    std::stable_sort(rows.begin(), rows.end(), [](const PlainRow &a, const PlainRow &b) {
        if (a.when != b.when)
            return a.when > b.when;
        return a.spadocumentid > b.spadocumentid;
    });
    return rows;
}

// ---------------------------------------------------------------------------

// Newest first, the higher id first among equal date-times.
bool listedNewestFirst(const db::Dataset &ds)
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
    createSchema(conn);
    fill(conn);
    std::printf("filled %d work orders and %d partners in %lld ms\n", DocumentCount, PartnerCount,
                fillTimer.elapsed());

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
    const std::unique_ptr<TSpaViewerForm> listWindow(host::createForm<TSpaViewerForm>(nullptr));
    listWindow->resize(800, 600);
    listWindow->show();
    const std::unique_ptr<TSpaNavigatorForm> searchPanel(host::createForm<TSpaNavigatorForm>(nullptr));

    db::Params unused;
    const QByteArray sql = searchPanel->ParseSQL(unused).toUtf8();
    auto *mysql = static_cast<MYSQL *>(conn.nativeHandle());
    MYSQL_STMT *stmt = mysql_stmt_init(mysql);
    if (mysql_stmt_prepare(stmt, sql.constData(), sql.size()))
        die("prepare", stmt);

    qint64 bestProject = std::numeric_limits<qint64>::max();
    qint64 bestPlain = std::numeric_limits<qint64>::max();
    std::size_t projectRows = 0, plainRows = 0;
    long long plainFirstId = 0;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        searchPanel->FindButtonClick();
        bestProject = std::min(bestProject, t.nsecsElapsed());
        projectRows = std::size_t(SpaDM->SpaDocumentZQ->recordCount());

        t.restart();
        {
            const std::vector<PlainRow> rows = plainFetchAndSort(stmt);
            bestPlain = std::min(bestPlain, t.nsecsElapsed());
            plainRows = rows.size();
            plainFirstId = rows.empty() ? 0 : rows.front().spadocumentid;
        }
    }
    mysql_stmt_close(stmt);

    db::LiveQuery *list = SpaDM->SpaDocumentZQ;
    if (projectRows != plainRows || projectRows != std::size_t(DocumentCount)) {
        std::fprintf(stderr, "row counts differ: %zu vs %zu\n", projectRows, plainRows);
        return 1;
    }
    if (!listedNewestFirst(*list) || list->currentRow() != 0
        || SpaDM->SpaDocumentZQspadocumentid->asInt64() != plainFirstId) {
        std::fprintf(stderr, "the list is not newest first from its first row\n");
        return 1;
    }

    std::printf("rows: %d, fields: %d, list window bound to the dataset\n", list->recordCount(),
                list->fieldCount());
    std::printf("project  (empty search: FindButtonClick, sort \"%s\"): %8.1f ms (best of %d)\n",
                qPrintable(list->sortedFields()), bestProject / 1e6, Runs);
    std::printf("baseline (plain libmariadb binary-protocol fetch + std::stable_sort):   %8.1f ms (best of %d)\n",
                bestPlain / 1e6, Runs);
    std::printf("ratio project/baseline: %.2f (target <= 1.5)\n", double(bestProject) / double(bestPlain));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The search panel and the list are widgets; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        return run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_search: %s\n", e.what());
        return 1;
    }
}
