/*
 * Turns the contents of an on-screen grid into printed pages, either straight into a PDF or
 * through a preview dialog. PrintWizard::print parses the parameter text, copies the grid into a
 * plain PrintTable, picks the page orientation and then hands both values to renderTable, which
 * measures the page and draws it. The drawing works from that copy and does not go back to the
 * grid, so the preview can repaint it and the save button can print it again. A keep-going
 * callback runs through the reading and the drawing, and whoever started the work decides what
 * happens to a stopped result. The printer's page layout must be set before renderTable runs,
 * because column widths, row heights and the page count are all derived from it.
 */
#include "console/printwizard.h"

#include "platform/ui/backgroundload.h"
#include "platform/ui/dbgrid.h"

#include <QCoreApplication>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <stdexcept>

namespace console {

namespace {

// Grid widths are screen pixels; the page is laid out as if printed at this
// resolution, so a grid prints about as wide as it is on screen.
constexpr qreal kScreenDpi = 96.0;
constexpr int kDefaultColumnWidth = 80;
constexpr qreal kMarginMm = 12.0;

// A key added here also needs a branch in the store lambda of parsePrintRequest, or its value is
// dropped.
const QStringList kRequestKeys = {QStringLiteral("title"), QStringLiteral("header")};

// The key a segment of the request starts with ("title" for "title:..."), or
// nothing when the segment is not one of the known keys.
QString keyOf(const QString &segment)
{
    const int colon = segment.indexOf(QLatin1Char(':'));
    // Covers both a missing colon (-1) and a colon in first place (0), which leaves no key text.
    if (colon <= 0)
        return {};
    // Case and surrounding blanks do not matter, so " Title :x" counts as "title".
    const QString key = segment.left(colon).trimmed().toLower();
    return kRequestKeys.contains(key) ? key : QString();
}

// Width in screen pixels; zero or a negative width falls back to the default, so each column takes
// up some room.
int columnWidth(const PrintColumn &column)
{
    return column.width > 0 ? column.width : kDefaultColumnWidth;
}

qreal totalWidth(const PrintTable &table)
{
    return std::accumulate(table.columns.begin(), table.columns.end(), 0.0,
                           [](qreal sum, const PrintColumn &c) { return sum + columnWidth(c); });
}

// Fonts and sizes of one printed page, in the printer's device units.
struct PageLayout
{
    // Reads the printer's page layout and resolution once, so orientation and margins must be
    // final before this is built. The metrics are taken against the printer, which makes the
    // heights device units rather than screen pixels.
    explicit PageLayout(QPrinter &printer)
        : titleFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold)
        , headerFont(QStringLiteral("DejaVu Sans"), 10)
        , columnFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold)
        , cellFont(QStringLiteral("DejaVu Sans"), 9)
    {
        // The area inside the margins; drawing coordinates start at its top left corner, so the
        // margins are not added again anywhere.
        const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
        width = paint.width();
        height = paint.height();
        const QFontMetricsF cell(cellFont, &printer);
        padding = cell.averageCharWidth() * 0.5;
        rowHeight = cell.height() * 1.3;
        titleHeight = QFontMetricsF(titleFont, &printer).height() * 1.4;
        headerHeight = QFontMetricsF(headerFont, &printer).height() * 1.3;
        footerHeight = cell.height() * 1.8;
    }

    QFont titleFont, headerFont, columnFont, cellFont;
    qreal width = 0, height = 0, padding = 0;
    qreal rowHeight = 0, titleHeight = 0, headerHeight = 0, footerHeight = 0;
};

// Each column as wide as on screen and at least as wide as its title's
// longest word, so that a title wraps between words rather than being cut.
// Columns together wider than the page give up their width above that
// minimum in proportion; only when the minimums alone are wider than the
// page are all narrowed alike (the titles then get a smaller font).
std::vector<qreal> deviceWidths(const PrintTable &table, QPrinter &printer, const PageLayout &layout)
{
    // Screen pixels to device units: at 1200 dpi the factor is 12.5, and an 80 pixel column
    // becomes 1000 units wide.
    const qreal scale = printer.resolution() / kScreenDpi;
    const QFontMetricsF titles(layout.columnFont, &printer);
    std::vector<qreal> widths, minimums;
    qreal total = 0, minimum = 0;
    for (const PrintColumn &column : table.columns) {
        qreal longestWord = 0;
        for (const QString &word : column.title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            longestWord = std::max(longestWord, titles.horizontalAdvance(word));
        // The padding on both sides is what titleRow takes off again, so a column at its minimum
        // still has room for its longest word plus one unit.
        minimums.push_back(longestWord + 2 * layout.padding + 1);
        widths.push_back(std::max(columnWidth(column) * scale, minimums.back()));
        total += widths.back();
        minimum += minimums.back();
    }
    if (total <= layout.width)
        return widths;
    if (minimum < layout.width) {
        // Here total > page width > minimum, so the divisor is positive. With a page of 600,
        // widths 500 and 300 and minimums 100 and 200, keep is (600 - 300) / (800 - 300) = 0.6,
        // giving 340 and 260, which add up to 600.
        const qreal keep = (layout.width - minimum) / (total - minimum);
        for (size_t c = 0; c < widths.size(); ++c)
            widths[c] = minimums[c] + (widths[c] - minimums[c]) * keep;
    } else {
        // Reached when the minimums leave nothing to share out; a total of 1000 on a page of 600
        // scales each column by 0.6, below its minimum, and titleRow then shrinks the title fonts.
        for (qreal &width : widths)
            width *= layout.width / total;
    }
    return widths;
}

// The column titles' row: as high as the tallest title wrapped in its column;
// a title whose longest word is still wider than its column gets a smaller
// font, so no title is ever cut.
struct TitleRow
{
    // One font per table column, in column order; drawTitles indexes it alongside the widths.
    std::vector<QFont> fonts;
    qreal height = 0;
};

// Expects the final widths from deviceWidths, one for each table column. Each title is fitted in
// two steps: first the font shrinks until the longest word fits, then the wrapped height in that
// font is measured.
TitleRow titleRow(const PrintTable &table, QPrinter &printer, const std::vector<qreal> &widths,
                  const PageLayout &layout)
{
    TitleRow row;
    row.height = layout.rowHeight;
    for (size_t c = 0; c < widths.size(); ++c) {
        const QString &title = table.columns[c].title;
        // A column narrower than its padding would give a negative width, so at least one unit is
        // kept.
        const qreal room = std::max<qreal>(1, widths[c] - 2 * layout.padding);
        QFont font = layout.columnFont;
        for (;;) {
            const QFontMetricsF metrics(font, &printer);
            qreal longestWord = 0;
            for (const QString &word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
            // The 4 point floor guarantees that the loop ends, even for a word that does not fit
            // at that size.
            if (longestWord <= room || font.pointSizeF() <= 4.0)
                break;
            // Steps of ten percent: 9, 8.1, 7.29 and so on, with the last step clamped to exactly
            // 4.
            font.setPointSizeF(std::max(4.0, font.pointSizeF() * 0.9));
        }
        const QFontMetricsF metrics(font, &printer);
        // The huge height leaves only the width to limit the text, so the bounds show how tall the
        // wrapped title becomes.
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, room, 1e6), int(Qt::TextWordWrap), title);
        // Adds the spacing an ordinary row has around its text, so a title on one line comes out
        // at about rowHeight and each further line adds its own height.
        row.height = std::max(row.height, bounds.height() + layout.rowHeight - metrics.height());
        row.fonts.push_back(font);
    }
    return row;
}

// Leaves the painter with the last title's font, so the caller must set its own font before
// drawing cells.
void drawTitles(QPainter &painter, const PrintTable &table, const std::vector<qreal> &widths,
                const TitleRow &row, qreal top, const PageLayout &layout)
{
    qreal x = 0;
    for (size_t c = 0; c < widths.size(); ++c) {
        painter.setFont(row.fonts[c]);
        const QRectF box(x + layout.padding, top, widths[c] - 2 * layout.padding, row.height);
        // Only the horizontal part of the grid's alignment is kept; titles sit at the bottom so
        // that short ones stay next to the line under the row.
        painter.drawText(box,
                         int((table.columns[c].alignment & Qt::AlignHorizontal_Mask) | Qt::AlignBottom
                             | Qt::TextWordWrap),
                         table.columns[c].title);
        x += widths[c];
    }
}

// Measures and draws with the font the painter already has, so the caller sets the cell font
// first. Text too long for its column ends in an ellipsis instead of wrapping, which keeps each
// row at the fixed rowHeight that the page count relies on.
void drawCells(QPainter &painter, const QStringList &cells, const PrintTable &table,
               const std::vector<qreal> &widths, qreal top, const PageLayout &layout)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    qreal x = 0;
    for (size_t c = 0; c < widths.size(); ++c) {
        // A row with fewer cells than columns is filled up with blanks; surplus cells are not
        // drawn.
        const QString text = c < size_t(cells.size()) ? cells.at(int(c)) : QString();
        const QRectF box(x + layout.padding, top, widths[c] - 2 * layout.padding, layout.rowHeight);
        painter.drawText(box, int((table.columns[c].alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                         metrics.elidedText(text, Qt::ElideRight, box.width()));
        x += widths[c];
    }
}

// Draws the table page by page while the windows keep painting; Esc or
// "Prekini" stops it. A PDF stopped half-way is removed, a print job is
// aborted. Gives false when stopped.
bool renderPaced(QPrinter &printer, const PrintRequest &request, const PrintTable &table, ui::PacedWork &pace)
{
    // The page count is not needed here, since pace itself tells whether the drawing was stopped.
    renderTable(printer, request, table, [&pace] { return pace.keepGoing(); });
    if (!pace.stopped())
        return true;
    // renderTable has ended its painter by now, so the printer is done with the file before it is
    // removed.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        QFile::remove(printer.outputFileName());
    else
        printer.abort();
    return false;
}

// The preview's own tool bar gets a "save as PDF" button next to its print
// button.
void addSavePdfAction(QPrintPreviewDialog &preview, const PrintRequest &request,
                      const PrintTable &table)
{
    // The button depends on the dialog having a tool bar among its children; without one the
    // preview simply works without it.
    QToolBar *bar = preview.findChild<QToolBar *>();
    if (!bar)
        return;
    QAction *save = bar->addAction(QCoreApplication::translate("PrintWizard", "Sačuvaj PDF"));
    // The request and table are copied into the handler, while the preview is held by reference;
    // as the preview is also the connection's context, the handler goes away with it.
    QObject::connect(save, &QAction::triggered, &preview, [&preview, request, table] {
        const QString start = QDir(pdfStartFolder()).filePath(request.title + QStringLiteral(".pdf"));
        const QString file = QFileDialog::getSaveFileName(&preview, QCoreApplication::translate("PrintWizard", "Sačuvaj PDF"), start,
                                                          QStringLiteral("PDF (*.pdf)"));
        if (file.isEmpty())
            return;
        // Stored before drawing, so the folder is remembered even when the PDF is then stopped.
        rememberPdfFolder(file);
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(file);
        // Takes over the preview's current page set-up, including an orientation changed there, so
        // the PDF is laid out for the same page.
        pdf.setPageLayout(preview.printer()->pageLayout());
        ui::PacedWork pace(&preview);
        renderPaced(pdf, request, table, pace);
    });
}

// A4 with margins, in landscape when the columns would not fit upright.
void preparePrinter(QPrinter &printer, const PrintTable &table)
{
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
    // Upright A4 less two 12 mm margins leaves 186 mm, about 703 pixels at 96 dpi. Eight default
    // columns (640) therefore stay in portrait, while nine (720) turn the page.
    const qreal portraitWidth = layout.paintRectPixels(printer.resolution()).width();
    if (totalWidth(table) * printer.resolution() / kScreenDpi > portraitWidth)
        layout.setOrientation(QPageLayout::Landscape);
    printer.setPageLayout(layout);
}

} // namespace

// Splits at each semicolon and glues segments without a known key back onto the value before them.
// "title:A;B;header:C" gives the title "A;B" and the header "C". Values are not trimmed, and when
// a key is repeated the last one wins.
PrintRequest parsePrintRequest(const QString &text)
{
    PrintRequest request;
    QString key;
    QString value;
    const auto store = [&] {
        if (key == QLatin1String("title"))
            request.title = value;
        else if (key == QLatin1String("header"))
            request.header = value;
    };
    const QStringList segments = text.split(QLatin1Char(';'));
    for (int i = 0; i < segments.size(); ++i) {
        const QString &segment = segments.at(i);
        const QString segmentKey = keyOf(segment);
        if (!segmentKey.isEmpty()) {
            // Closes the previous key's value before the new one starts; at the first key there is
            // nothing to close and the call does nothing.
            store();
            key = segmentKey;
            value = segment.mid(segment.indexOf(QLatin1Char(':')) + 1);
        } else if (i > 0) {
            // Puts back the semicolon that the split removed. Text gathered before the first known
            // key is dropped, because store() finds no key for it.
            value += QLatin1Char(';') + segment;
        }
    }
    // The last value has no following key to close it, so it is stored here.
    store();
    return request;
}

// Copies the display text of each row, resolving the field names to model columns once beforehand.
// A grid without a model gives its columns and no rows.
PrintTable tableFromGrid(const ui::DBGrid &grid, const std::function<bool()> &keepGoing)
{
    PrintTable table;
    const QList<ui::PrintColumn> columns = grid.printableColumns();
    std::vector<int> modelColumns;
    for (const ui::PrintColumn &column : columns) {
        table.columns.push_back({column.title, column.width, column.alignment});
        modelColumns.push_back(grid.columnIndex(column.fieldName));
    }

    const QAbstractItemModel *model = grid.model();
    if (!model)
        return table;
    for (int row = 0; row < model->rowCount(); ++row) {
        // Asked at row 0, 256, 512 and so on. A stop discards the rows read so far, so the caller
        // must ask its own pace whether an empty table means a stop.
        if (keepGoing && row % 256 == 0 && !keepGoing())
            return {};
        QStringList cells;
        // A negative index marks a field with no model column; its blank cell keeps the later
        // cells under their own titles.
        for (const int column : modelColumns)
            cells << (column < 0 ? QString() : model->index(row, column).data(Qt::DisplayRole).toString());
        table.rows.push_back(cells);
    }
    return table;
}

// Measures everything once, then draws each page from the same sizes, which is why the total in
// the footer is known from the first page on. Throws when the printer cannot be started.
int renderTable(QPrinter &printer, const PrintRequest &request, const PrintTable &table,
                const std::function<bool()> &keepGoing)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error(QCoreApplication::translate("PrintWizard", "Štampa nije moguća: %1")
                                     .arg(printer.outputFileName())
                                     .toStdString());
    const PageLayout layout(printer);
    const std::vector<qreal> widths = deviceWidths(table, printer, layout);
    const qreal tableWidth = std::accumulate(widths.begin(), widths.end(), 0.0);
    const TitleRow titles = titleRow(table, printer, widths, layout);

    qreal top = layout.titleHeight + (request.header.isEmpty() ? 0 : layout.headerHeight)
                + layout.rowHeight * 0.5;
    const qreal bodyTop = top + titles.height + layout.rowHeight * 0.2;
    // At least one row per page, so a very low page neither divides by zero below nor stops the
    // rows from advancing.
    const int rowsPerPage
        = std::max(1, int((layout.height - bodyTop - layout.footerHeight) / layout.rowHeight));
    const int rowCount = int(table.rows.size());
    // Rounds up: 45 rows at 20 a page give (45 + 19) / 20 = 3 pages. An empty table still gets one
    // page with its titles.
    const int pages = std::max(1, (rowCount + rowsPerPage - 1) / rowsPerPage);

    for (int page = 0; page < pages; ++page) {
        // Asked before newPage(), so a stop does not start another blank page. The painter is
        // ended first so that the caller can remove the file or abort the job.
        if (keepGoing && !keepGoing()) {
            painter.end();
            return 0;
        }
        // begin() has already opened the first page.
        if (page > 0)
            printer.newPage();
        painter.setFont(layout.titleFont);
        painter.drawText(QRectF(0, 0, layout.width, layout.titleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, request.title);
        if (!request.header.isEmpty()) {
            painter.setFont(layout.headerFont);
            painter.drawText(QRectF(0, layout.titleHeight, layout.width, layout.headerHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, request.header);
        }

        drawTitles(painter, table, widths, titles, top, layout);
        painter.drawLine(QPointF(0, top + titles.height), QPointF(tableWidth, top + titles.height));

        // Replaces the font left by drawTitles; drawCells measures with it and the footer below
        // uses it too.
        painter.setFont(layout.cellFont);
        const int first = page * rowsPerPage;
        // The last page may be short: with 45 rows at 20 a page, the third one runs from row 40 up
        // to 45.
        const int last = std::min(rowCount, first + rowsPerPage);
        for (int row = first; row < last; ++row)
            drawCells(painter, table.rows[size_t(row)], table, widths,
                      bodyTop + (row - first) * layout.rowHeight, layout);

        painter.drawText(QRectF(0, layout.height - layout.footerHeight, layout.width, layout.footerHeight),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QCoreApplication::translate("PrintWizard", "Strana %1 od %2").arg(page + 1).arg(pages));
    }
    painter.end();
    return pages;
}

namespace {

constexpr char kPdfFolderKey[] = "print/pdfFolder";

// The console's own settings file, as main() opens it.
QSettings consoleSettings()
{
    // Each call opens a fresh object that lives only for the caller's expression; a changed value
    // is written out at the latest when it is destroyed.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("spa"),
                     QStringLiteral("spa-console"));
}

} // namespace

QString pdfStartFolder()
{
    const QString last = consoleSettings().value(QLatin1String(kPdfFolderKey)).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void rememberPdfFolder(const QString &pdfFile)
{
    // Keeps only the folder, made absolute so that it does not depend on a later working
    // directory.
    consoleSettings().setValue(QLatin1String(kPdfFolderKey), QFileInfo(pdfFile).absolutePath());
}

// Reads the grid first, since the page orientation depends on its columns. With a PDF path set it
// draws straight into that file; otherwise the preview asks for the pages whenever it needs them.
void PrintWizard::print(const ui::DBGrid &grid, const QString &params) const
{
    const PrintRequest request = parsePrintRequest(params);
    QWidget *window = QApplication::activeWindow();
    // Held by pointer so that it can be ended before the preview opens; the direct PDF branch uses
    // the same one for reading and drawing.
    auto pace = std::make_unique<ui::PacedWork>(window);
    const PrintTable table = tableFromGrid(grid, [&pace] { return pace->keepGoing(); });
    // Without this return a stopped reading would go on to print an empty page.
    if (pace->stopped())
        return;

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(request.title);
    preparePrinter(printer, table);
    if (!m_pdfPath.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_pdfPath);
        renderPaced(printer, request, table, *pace);
        return;
    }
    // Ends the pacing of the reading before the preview, whose drawings each bring their own.
    pace.reset();

    QPrintPreviewDialog preview(&printer, window);
    preview.setWindowTitle(request.title.isEmpty() ? QCoreApplication::translate("PrintWizard", "Štampa") : request.title);
    // The preview's pages are drawn before it first shows: stopping then
    // closes it; stopping a later drawing (a new page set-up, the print job)
    // keeps the pages drawn so far, or aborts the job.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter *target) {
        // A new one for each paint request, so stopping one drawing does not stop the next.
        // Capturing locals by reference works because exec() below returns only after the dialog
        // is finished.
        ui::PacedWork drawing(&preview);
        renderTable(*target, request, table, [&drawing] { return drawing.keepGoing(); });
        if (!drawing.stopped())
            return;
        if (preview.isVisible())
            target->abort();
        else
            QTimer::singleShot(0, &preview, &QDialog::reject);
    });
    addSavePdfAction(preview, request, table);
    preview.exec();
}

} // namespace console
