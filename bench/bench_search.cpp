// The work-order search with every value empty against the plain client
// library.
//
// A throwaway private server gets the module's tables with 200,000 work
// orders joined to 2,000 partners. The search panel's FindButtonClick (close,
// the statement ParseSQL builds, open, the sort "documentdatetime DESC,
// spadocumentid DESC", first row) runs with the work-order list window bound
// to the dataset, alternately with a plain binary-protocol fetch of the same
// statement into compact rows (numbers in a struct, texts in one shared
// buffer; those the list keeps) on a connection of its own, followed by
// std::stable_sort on the same two keys. Each side's best of five runs is
// printed with their ratio: the time, the client's CPU time (every thread of the process; the server
// is a process of its own) and the peak resident memory per row of a
// search that replaces a list of the same size, against the plain fetch's
// peak per row. The list's peak counts from the process without any rows
// (the list closed); the plain fetch's from the moment it starts.

#include "benchsupport.h"

#include "platform/db/dataset.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaNavigatorUnit.h"
#include "spa/forms/SpaViewerUnit.h"
#include "spa/host/createform.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The number of work orders; the first argument, when given.
int DocumentCount = 200000;
constexpr int PartnerCount = 2000;
constexpr int Runs = 5;

// The plain client library fetch and sort in the compact form a C program
// would keep the list in: each row's numbers in one struct, its texts one
// after the other in a buffer shared by all rows, then std::stable_sort of
// the structs on the list's two keys.
struct CompactRow
{
    long long spadocumentid;
    unsigned long long when; // the date-time as one comparable number
    long long partnerid;
    long long userid;
    double paymentvalue;
    unsigned textOffset; // number, comment, save token, partner and appointment, in that order
    unsigned short numberLength, commentLength, tokenLength, partnerLength, appointmentLength;
    unsigned char dayslot;
    unsigned char nulls; // one bit per column that may be NULL
};

struct CompactList
{
    std::vector<CompactRow> rows;
    std::string text;
};

// The list statement's columns in the order the compact fetch binds them.
// Those the list keeps (its declared fields) are kept in the compact rows
// too; the settlement and the item writes, which it leaves out, are read and
// dropped.
constexpr std::array<const char *, 13> ListColumns = {
    "spadocumentid", "documentdatetime", "number", "partnerid", "comment", "paymentvalue", "userid",
    "savetoken", "spasettlementid", "dayslot", "itemwrites", "Partner", "Appointment"};

// The list's statement prepared on the connection's own handle, checked to
// give exactly the columns the compact fetch reads.
class ListStatement
{
public:
    ListStatement(db::Connection &conn, const QByteArray &sql)
        : m_stmt(mysql_stmt_init(static_cast<MYSQL *>(conn.nativeHandle())))
    {
        if (!m_stmt) {
            std::fprintf(stderr, "prepare: out of memory\n");
            std::exit(1);
        }
        if (mysql_stmt_prepare(m_stmt, sql.constData(), static_cast<unsigned long>(sql.size())))
            bench::die("prepare", m_stmt);
        MYSQL_RES *meta = mysql_stmt_result_metadata(m_stmt);
        const unsigned count = meta ? mysql_num_fields(meta) : 0;
        bool same = count == ListColumns.size();
        for (unsigned i = 0; same && i < count; ++i)
            same = std::strcmp(mysql_fetch_field_direct(meta, i)->name, ListColumns[i]) == 0;
        if (meta)
            mysql_free_result(meta);
        if (!same) {
            std::fprintf(stderr, "prepare: the list's statement does not give the %zu columns the compact fetch reads\n",
                         ListColumns.size());
            std::exit(1);
        }
    }
    ~ListStatement() { mysql_stmt_close(m_stmt); }
    ListStatement(const ListStatement &) = delete;
    ListStatement &operator=(const ListStatement &) = delete;
    MYSQL_STMT *get() const { return m_stmt; }

private:
    MYSQL_STMT *m_stmt;
};

unsigned long long packedWhen(const MYSQL_TIME &t)
{
    return ((((t.year * 100ULL + t.month) * 100 + t.day) * 100 + t.hour) * 100 + t.minute) * 100 + t.second;
}

CompactList compactFetchAndSort(MYSQL_STMT *stmt)
{
    if (mysql_stmt_execute(stmt))
        bench::die("execute", stmt);
    CompactRow row{};
    MYSQL_TIME when{};
    long long settlement = 0, itemWrites = 0; // read past, as the list does
    char number[121], comment[1021], token[33], partner[401], appointment[80];
    bench::ResultBinding<ListColumns.size()> b;
    b.bind(0, MYSQL_TYPE_LONGLONG, &row.spadocumentid);
    b.bind(1, MYSQL_TYPE_DATETIME, &when);
    b.bind(2, MYSQL_TYPE_STRING, number, sizeof number);
    b.bind(3, MYSQL_TYPE_LONGLONG, &row.partnerid);
    b.bind(4, MYSQL_TYPE_STRING, comment, sizeof comment);
    b.bind(5, MYSQL_TYPE_DOUBLE, &row.paymentvalue);
    b.bind(6, MYSQL_TYPE_LONGLONG, &row.userid);
    b.bind(7, MYSQL_TYPE_STRING, token, sizeof token);
    b.bind(8, MYSQL_TYPE_LONGLONG, &settlement);
    b.bind(9, MYSQL_TYPE_TINY, &row.dayslot);
    b.bind(10, MYSQL_TYPE_LONGLONG, &itemWrites);
    b.bind(11, MYSQL_TYPE_STRING, partner, sizeof partner);
    b.bind(12, MYSQL_TYPE_STRING, appointment, sizeof appointment);
    b.apply(stmt);
    CompactList list;
    const auto text = [&](std::size_t column, const char *buffer) {
        const std::string value = b.text(column, buffer);
        list.text.append(value);
        return static_cast<unsigned short>(value.size());
    };
    bench::fetchRows(stmt, [&] {
        CompactRow r = row;
        r.when = b.isNull(1) ? 0 : packedWhen(when);
        r.textOffset = unsigned(list.text.size());
        r.numberLength = text(2, number);
        r.commentLength = text(4, comment);
        r.tokenLength = text(7, token);
        r.partnerLength = text(11, partner);
        r.appointmentLength = text(12, appointment);
        r.nulls = (b.isNull(3) ? 1 : 0) | (b.isNull(4) ? 2 : 0) | (b.isNull(6) ? 4 : 0) | (b.isNull(7) ? 8 : 0)
            | (b.isNull(11) ? 16 : 0) | (b.isNull(12) ? 32 : 0);
        list.rows.push_back(r);
    });
    std::stable_sort(list.rows.begin(), list.rows.end(), [](const CompactRow &x, const CompactRow &y) {
        if (x.when != y.when)
            return x.when > y.when;
        return x.spadocumentid > y.spadocumentid;
    });
    return list;
}

int run()
{
    bench::ScratchServer scratch;
    db::Connection &conn = scratch.connection;

    QElapsedTimer fillTimer;
    fillTimer.start();
    bench::fillWorkOrders(conn, bench::Schema::Module, DocumentCount, PartnerCount);
    std::printf("filled %d work orders and %d partners in %lld ms\n", DocumentCount, PartnerCount,
                fillTimer.elapsed());

    const bench::DataModuleInPlace dataModule(conn);
    const std::unique_ptr<TSpaViewerForm> listWindow(host::createForm<TSpaViewerForm>(nullptr));
    listWindow->resize(800, 600);
    listWindow->show();
    const std::unique_ptr<TSpaNavigatorForm> searchPanel(host::createForm<TSpaNavigatorForm>(nullptr));

    db::Params unused;
    const QByteArray sql = searchPanel->ParseSQL(unused).toUtf8();

    std::size_t projectRows = 0, plainRows = 0;
    long long plainFirstId = 0;
    std::array<qint64, 2> best{};
    qint64 projectCpu = std::numeric_limits<qint64>::max(), plainCpu = projectCpu;
    qint64 projectPeak = projectCpu, plainPeak = projectCpu, projectFirstPeak = projectCpu;
    {
        // The plain fetch reads through a connection of its own, opened after
        // the fill as the list's worker opens its own: the connection that
        // sent the fill's large INSERTs has a server-side buffer they grew,
        // so its rows came in writes many times larger (a tenth of the
        // client's wake-ups), which no fresh connection gets.
        db::Connection plainConnection;
        plainConnection.open(conn.params());
        const ListStatement stmt(plainConnection, sql);
        best = bench::bestOf(
            Runs,
            [&](bench::Lap &lap) {
                const qint64 cpu = bench::processCpuNs();
                searchPanel->FindButtonClick();
                lap.stop();
                projectCpu = std::min(projectCpu, bench::processCpuNs() - cpu);
                projectRows = std::size_t(SpaDM->SpaDocumentZQ->recordCount());
            },
            [&](bench::Lap &lap) {
                const qint64 cpu = bench::processCpuNs();
                const CompactList list = compactFetchAndSort(stmt.get());
                lap.stop();
                plainCpu = std::min(plainCpu, bench::processCpuNs() - cpu);
                plainRows = list.rows.size();
                plainFirstId = list.rows.empty() ? 0 : list.rows.front().spadocumentid;
            });

        // Memory, untimed: the list closed gives the process without rows;
        // then a first search, and searches that replace a full list.
        for (int i = 0; i < Runs; ++i) {
            SpaDM->SpaDocumentZQ->close();
            const qint64 rowless = bench::ResidentMemory::start();
            searchPanel->FindButtonClick();
            projectFirstPeak = std::min(projectFirstPeak, bench::ResidentMemory::peak() - rowless);
            bench::ResidentMemory::start();
            searchPanel->FindButtonClick();
            projectPeak = std::min(projectPeak, bench::ResidentMemory::peak() - rowless);

            const qint64 before = bench::ResidentMemory::start();
            {
                const CompactList list = compactFetchAndSort(stmt.get());
                plainPeak = std::min(plainPeak, bench::ResidentMemory::peak() - before);
            }
        }
    }

    db::LiveQuery *list = SpaDM->SpaDocumentZQ;
    if (projectRows != plainRows || projectRows != std::size_t(DocumentCount)) {
        std::fprintf(stderr, "row counts differ: %zu vs %zu\n", projectRows, plainRows);
        return 1;
    }
    if (!bench::listedNewestFirst(*list) || list->currentRow() != 0
        || SpaDM->SpaDocumentZQspadocumentid->asInt64() != plainFirstId) {
        std::fprintf(stderr, "the list is not newest first from its first row\n");
        return 1;
    }

    std::printf("rows: %d, fields: %d, list window bound to the dataset\n", list->recordCount(),
                list->fieldCount());
    bench::printComparison(
        {"project  (empty search: FindButtonClick, sort \"" + list->sortedFields().toStdString()
             + "\"): ",
         best[0]},
        {"baseline (plain libmariadb binary-protocol fetch, compact rows + std::stable_sort): ", best[1]}, Runs,
        1.5);
    std::printf("client CPU, project  (FindButtonClick, every thread): %8.1f ms (best of %d)\n", projectCpu / 1e6,
                Runs);
    std::printf("client CPU, baseline (plain fetch + sort):            %8.1f ms (best of %d)\n", plainCpu / 1e6,
                Runs);
    std::printf("ratio project/floor: %.2f (goal <= 1.2)\n", double(projectCpu) / double(plainCpu));
    const double perRow = 1.0 / double(DocumentCount);
    std::printf("peak memory per row, project  (first search):           %7.1f bytes\n",
                double(projectFirstPeak) * perRow);
    std::printf("peak memory per row, project  (search replacing a list): %7.1f bytes (best of %d)\n",
                double(projectPeak) * perRow, Runs);
    std::printf("peak memory per row, baseline (plain fetch + sort):      %7.1f bytes (best of %d)\n",
                double(plainPeak) * perRow, Runs);
    std::printf("ratio project/floor: %.2f (goal <= 1.4)\n", double(projectPeak) / double(plainPeak));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // As the console starts: the local time zone cached, and no display
    // needed for the search panel and the list.
    bench::prepareWindows();
    QApplication app(argc, argv);
    DocumentCount = bench::positiveArgument(argc, argv, 1, DocumentCount);
    return bench::runReporting("bench_search", run);
}
