// Fetch speed of Connection::query against the plain client library.
//
// A throwaway private server gets 200,000 work-order rows joined to 2,000
// partners. The same statement is then fetched, alternately, through
// Connection::query into a RowSet and through a plain binary-protocol fetch
// into a std::vector of structs; each side's best of five runs is printed with
// their ratio, and the memory the RowSet holds against the raw row bytes.

#include "benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int DocumentCount = 200000;
constexpr int PartnerCount = 2000;
constexpr int Runs = 5;

const char *const FetchSql =
    "SELECT sd.*, CONCAT(p.name,'') AS Partner FROM spadocument AS sd "
    "LEFT JOIN partner AS p ON sd.partnerid = p.partnerid";

using bench::PlainRow;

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
    bench::ScratchServer scratch;
    db::Connection &conn = scratch.connection;

    QElapsedTimer fillTimer;
    fillTimer.start();
    bench::fillWorkOrders(conn, bench::Schema::Bench, DocumentCount, PartnerCount);
    std::printf("filled %d documents and %d partners in %lld ms\n", DocumentCount, PartnerCount,
                fillTimer.elapsed());

    const QString sql = QString::fromLatin1(FetchSql);
    Checksum projectSum, plainSum;
    std::array<qint64, 2> best{};
    {
        const bench::PlainStatement stmt(conn, FetchSql, std::strlen(FetchSql));
        best = bench::bestOf(
            Runs,
            [&](bench::Lap &lap) {
                const db::RowSet rs = conn.query(sql);
                lap.stop();
                projectSum = sum(rs);
            },
            [&](bench::Lap &lap) {
                const std::vector<PlainRow> rows = bench::plainFetch(stmt.get());
                lap.stop();
                plainSum = sum(rows);
            });
    }
    if (!(projectSum == plainSum)) {
        std::fprintf(stderr, "the two fetches read different data\n");
        return 1;
    }

    const std::size_t heapBefore = mallinfo2().uordblks;
    const db::RowSet rs = conn.query(sql);
    const std::size_t heapAfter = mallinfo2().uordblks;
    const std::size_t raw = rawBytes(rs);

    std::printf("rows: %zu, columns: %zu\n", rs.rows.size(), rs.columns.size());
    bench::printComparison(
        {"project  (Connection::query into a RowSet):         ", best[0]},
        {"baseline (plain libmariadb binary-protocol fetch):  ", best[1]}, Runs, std::nullopt);
    std::printf("memory: RowSet holds %.1f MB for %.1f MB of raw row data (%.2fx)\n",
                mb(heapAfter - heapBefore), mb(raw), double(heapAfter - heapBefore) / double(raw));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::runReporting("bench_connection", run);
}
