// Opening a sorted live query against the plain client library.
//
// A throwaway private server gets 200,000 work-order rows joined to 2,000
// partners. The work-order list's statement is then, alternately, opened as a
// LiveQuery sorted by "documentdatetime DESC, spadocumentid DESC" and fetched
// through a plain binary-protocol fetch into a std::vector of structs; each
// side's best of five runs is printed with their ratio, and the memory the
// dataset holds per row against the raw row bytes.

#include "benchsupport.h"

#include "platform/db/dataset.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int DocumentCount = 200000;
constexpr int PartnerCount = 2000;
constexpr int Runs = 5;

const char *const ListSql =
    "SELECT sd.*, CONCAT(p.name,'') AS Partner FROM spadocument AS sd "
    "LEFT JOIN partner AS p ON sd.partnerid = p.partnerid";
const char *const ListSort = "documentdatetime DESC, spadocumentid DESC";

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
    bench::ScratchServer scratch;
    db::Connection &conn = scratch.connection;

    QElapsedTimer fillTimer;
    fillTimer.start();
    bench::fillWorkOrders(conn, bench::Schema::Bench, DocumentCount, PartnerCount);
    std::printf("filled %d documents and %d partners in %lld ms\n", DocumentCount, PartnerCount,
                fillTimer.elapsed());

    qint64 bestSort = std::numeric_limits<qint64>::max();
    std::size_t projectRows = 0, plainRows = 0;
    std::array<qint64, 2> best{};
    {
        const bench::PlainStatement stmt(conn, ListSql, std::strlen(ListSql));
        best = bench::bestOf(
            Runs,
            [&](bench::Lap &lap) {
                const auto q = openList(conn);
                lap.stop();
                projectRows = std::size_t(q->recordCount());
                // The sort alone, on rows already loaded.
                q->setSortedFields(QString());
                bench::Lap sort;
                q->setSortedFields(QString::fromLatin1(ListSort));
                bestSort = std::min(bestSort, sort.ns());
            },
            [&](bench::Lap &lap) {
                const std::vector<bench::PlainRow> rows = bench::plainFetch(stmt.get());
                lap.stop();
                plainRows = rows.size();
            });
    }
    if (projectRows != plainRows || projectRows != std::size_t(DocumentCount)) {
        std::fprintf(stderr, "row counts differ: %zu vs %zu\n", projectRows, plainRows);
        return 1;
    }

    const std::size_t heapBefore = mallinfo2().uordblks;
    const auto q = openList(conn);
    const std::size_t heapAfter = mallinfo2().uordblks;
    if (!bench::listedNewestFirst(*q)) {
        std::fprintf(stderr, "the dataset is not in the list's order\n");
        return 1;
    }
    const std::size_t raw = rawBytes(*q);
    const double rows = double(q->recordCount());

    std::printf("rows: %d, fields: %d\n", q->recordCount(), q->fieldCount());
    bench::printComparison(
        {std::string("project  (LiveQuery open + sort \"") + ListSort + "\"): ", best[0]},
        {"baseline (plain libmariadb binary-protocol fetch into structs):    ", best[1]}, Runs, 1.5,
        {{"  of which the sort alone:                                         ", bestSort}});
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
    return bench::runReporting("bench_dataset", run);
}
