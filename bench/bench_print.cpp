// Printing a grid of thousands of rows to PDF, as the console's print wizard
// does with a PDF path (no window), against a plain baseline that draws the
// same cells line by line on the same kind of printer, without the wizard's
// layout (column fitting, titles on every page, page numbers).
//
// An in-memory dataset shaped like the work-order list holds 2,000 and then
// 20,000 rows (an optional first argument gives another larger count). Best
// of three runs each; then the longest stretch the event loop did not run
// while each printed. Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "benchsupport.h"
#include "console/printwizard.h"
#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

namespace {

constexpr int Runs = 3;


// The same cells, one line each, a new page when the page is full.
int plainPrint(const console::PrintTable &table, const QString &file)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    const int line = painter.fontMetrics().height();
    const int columnWidth = page.width() / int(std::max<std::size_t>(1, table.columns.size()));
    int y = line;
    int pages = 1;
    for (const QStringList &row : table.rows) {
        if (y + line > page.height()) {
            printer.newPage();
            ++pages;
            y = line;
        }
        for (int c = 0; c < row.size(); ++c)
            painter.drawText(c * columnWidth, y, row[c]);
        y += line;
    }
    return pages;
}

template<typename F>
double bestOf(F &&run)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// The longest time the event loop did not run while the wizard printed.
double longestStall(const std::function<void()> &print)
{
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    ticker.start(1);
    sinceTick.start();
    print();
    return std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
}

void measure(int rows, const QString &folder)
{
    const auto documents = bench::makeDocumentList(rows);
    db::DataSource source(documents.get());
    ui::DBGrid grid;
    grid.setDataSource(&source);
    grid.resize(900, 600);
    const QString pdf = folder + QStringLiteral("/wizard.pdf");
    console::PrintWizard wizard;
    wizard.setPdfPath(pdf);
    const double project = bestOf([&] { wizard.print(grid, QStringLiteral("title:Radni nalozi;header:")); });
    int pages = 0;
    const double table = bestOf([&] { (void)console::tableFromGrid(grid); });
    const console::PrintTable cells = console::tableFromGrid(grid);
    const double baseline = bestOf([&] { pages = plainPrint(cells, folder + QStringLiteral("/plain.pdf")); });
    std::printf("%d rows (%d plain pages)\n", rows, pages);
    std::printf("  project  (print wizard to PDF, paced)                  : %9.1f ms (of which the grid's cells %7.1f ms)\n",
                project, table);
    std::printf("  baseline (the same cells drawn line by line to PDF):     %9.1f ms\n", baseline);
    std::printf("  ratio project/baseline: %.2f\n", project / baseline);
    const double stall = longestStall([&] { wizard.print(grid, QStringLiteral("title:Radni nalozi;header:")); });
    const double plainStall = longestStall([&] { plainPrint(cells, folder + QStringLiteral("/plain.pdf")); });
    std::printf("  longest event-loop stall while printing: project %.1f ms, baseline %.1f ms\n", stall,
                plainStall);
    // The preview window: its pages drawn, laid out and shown, then closed.
    console::PrintWizard previewing;
    QElapsedTimer shown;
    double untilShown = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (preview && preview->isVisible()) {
            untilShown = double(shown.nsecsElapsed()) / 1e6;
            preview->reject();
        }
    });
    closer.start(1);
    const double previewStall = longestStall([&] {
        shown.start();
        previewing.print(grid, QStringLiteral("title:Radni nalozi;header:"));
    });
    std::printf("  print preview: shown after %.1f ms, longest event-loop stall %.1f ms\n", untilShown,
                previewStall);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int large = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    QTemporaryDir folder;
    for (int rows : {2000, large})
        measure(rows, folder.path());
    return 0;
}
