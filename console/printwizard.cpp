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
#include <QRegularExpression>
#include <QTextLayout>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <stdexcept>

namespace console {

namespace {

// Grid widths are screen pixels; the page is laid out as if printed at this
// resolution, so a grid prints about as wide as it is on screen.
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

// Fonts and sizes of one printed page, in the printer's device units.
struct PageLayout
{
    explicit PageLayout(QPrinter &printer)
        : titleFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold)
        , headerFont(QStringLiteral("DejaVu Sans"), 10)
        , columnFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold)
        , cellFont(QStringLiteral("DejaVu Sans"), 9)
    {
        const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
        width = paint.width();
        height = paint.height();
        const QFontMetricsF cell(cellFont, &printer);
        padding = cell.averageCharWidth() * 0.5;
        rowHeight = cell.height() * 1.3;
        lineSpacing = cell.lineSpacing();
        titleHeight = QFontMetricsF(titleFont, &printer).height() * 1.4;
        headerHeight = QFontMetricsF(headerFont, &printer).height() * 1.3;
        footerHeight = cell.height() * 1.8;
    }

    QFont titleFont, headerFont, columnFont, cellFont;
    qreal width = 0, height = 0, padding = 0;
    qreal rowHeight = 0, lineSpacing = 0, titleHeight = 0, headerHeight = 0, footerHeight = 0;
};

// The widest of a text's words (split at white space).
qreal longestWord(const QString &text, const QFontMetricsF &metrics)
{
    qreal longest = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (!space && start < 0)
            start = i;
        else if (space && start >= 0) {
            longest = std::max(longest, metrics.horizontalAdvance(text.mid(start, i - start)));
            start = -1;
        }
    }
    return longest;
}

const QString &cellText(const QStringList &cells, size_t column)
{
    static const QString none;
    return column < size_t(cells.size()) ? cells.at(int(column)) : none;
}

bool isMultiLine(const QString &text)
{
    return text.contains(QLatin1Char('\n'));
}

// What the table's texts measure on a printer (its resolution and fonts):
// every cell's width on one line, each column's widest text on one line and
// its title's longest word, padding included. The cells' longest words are
// measured only for the cells that do not fit their column, and kept.
struct TableMeasure
{
    int resolution = 0;
    int columns = 0;
    qreal edge = 0;
    QFont cellFont;
    std::vector<float> cellWidths; // row by row
    std::vector<qreal> natural, titleMinimum;
    mutable std::unordered_map<size_t, qreal> longestWords;

    float cellWidth(size_t row, size_t column) const { return cellWidths[row * size_t(columns) + column]; }
};

// Measures every cell once; gives nothing when `keepGoing` stopped it.
std::optional<TableMeasure> measureTable(const PrintTable &table, QPrinter &printer,
                                         const std::function<bool()> &keepGoing)
{
    const PageLayout layout(printer);
    const QFontMetricsF cells(layout.cellFont, &printer);
    const QFontMetricsF titles(layout.columnFont, &printer);
    TableMeasure m;
    m.resolution = printer.resolution();
    m.columns = int(table.columns.size());
    m.edge = 2 * layout.padding + 1;
    m.cellFont = layout.cellFont;
    m.cellWidths.reserve(table.rows.size() * table.columns.size());
    for (const PrintColumn &column : table.columns) {
        m.natural.push_back(titles.horizontalAdvance(column.title) + m.edge);
        m.titleMinimum.push_back(longestWord(column.title, titles) + m.edge);
    }
    for (size_t row = 0; row < table.rows.size(); ++row) {
        if (keepGoing && row % 256 == 0 && !keepGoing())
            return std::nullopt;
        const QStringList &texts = table.rows[row];
        for (size_t c = 0; c < table.columns.size(); ++c) {
            const QString &text = cellText(texts, c);
            const qreal width = text.isEmpty() ? 0 : cells.horizontalAdvance(text) + m.edge;
            m.cellWidths.push_back(float(width));
            m.natural[c] = std::max(m.natural[c], width);
        }
    }
    return m;
}

// Each column within [minimum, natural] on `page`: as wide as its widest
// text when the page holds them all, else the narrow columns keep their
// width and the wide ones share the rest alike.
std::vector<qreal> shareWidths(const std::vector<qreal> &minimum, const std::vector<qreal> &natural, qreal page)
{
    if (std::accumulate(natural.begin(), natural.end(), 0.0) <= page)
        return natural;
    const qreal least = std::accumulate(minimum.begin(), minimum.end(), 0.0);
    std::vector<qreal> widths(minimum.size());
    // Longest words wider than the page together: the columns with the
    // shorter words keep them, the widest are cut to a share alike.
    const bool cut = least >= page;
    const auto widthsAt = [&](qreal share) {
        qreal total = 0;
        for (size_t c = 0; c < widths.size(); ++c) {
            widths[c] = cut ? std::min(share, minimum[c]) : std::clamp(share, minimum[c], natural[c]);
            total += widths[c];
        }
        return total;
    };
    qreal low = 0, high = *std::max_element(natural.begin(), natural.end());
    for (int i = 0; i < 60; ++i) {
        const qreal mid = (low + high) / 2;
        (widthsAt(mid) > page ? high : low) = mid;
    }
    widthsAt(low);
    return widths;
}

// The columns' widths on a page: shared as above, none narrower than its
// title's or any cell's longest word, so that texts wrap between words. Only
// when the longest words alone are wider than the page are the widest
// columns narrowed, and a word too long for its column ends in "…".
std::vector<qreal> fitWidths(const PrintTable &table, const TableMeasure &m, QPaintDevice *device, qreal page)
{
    const QFontMetricsF metrics(m.cellFont, device);
    std::vector<qreal> minimum(m.natural.size());
    for (size_t c = 0; c < minimum.size(); ++c)
        minimum[c] = std::min(m.titleMinimum[c], m.natural[c]);
    std::vector<qreal> widths = shareWidths(minimum, m.natural, page);
    // A cell wider than its column wraps; its longest word may raise the
    // column's minimum, and the widths are shared again.
    for (int round = 0; round < 32; ++round) {
        bool raised = false;
        for (size_t row = 0; row < table.rows.size(); ++row) {
            for (size_t c = 0; c < minimum.size(); ++c) {
                if (m.cellWidth(row, c) <= widths[c])
                    continue;
                const size_t key = row * minimum.size() + c;
                auto known = m.longestWords.find(key);
                if (known == m.longestWords.end())
                    known = m.longestWords.emplace(key, longestWord(cellText(table.rows[row], c), metrics) + m.edge).first;
                const qreal word = std::min(known->second, m.natural[c]);
                if (word > minimum[c]) {
                    minimum[c] = word;
                    raised = true;
                }
            }
        }
        if (!raised)
            break;
        widths = shareWidths(minimum, m.natural, page);
    }
    return widths;
}

// A text wrapped between words into lines of `room`; a word longer than a
// line, and the last line when there are more than `maxLines`, end in "…".
QStringList wrapText(const QString &text, const QFont &font, QPaintDevice *device, qreal room, int maxLines)
{
    const QFontMetricsF metrics(font, device);
    QString flowing = text;
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout textLayout(flowing, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    textLayout.setTextOption(option);
    textLayout.beginLayout();
    QStringList lines;
    for (QTextLine line = textLayout.createLine(); line.isValid(); line = textLayout.createLine()) {
        line.setLineWidth(room);
        lines << flowing.mid(line.textStart(), line.textLength()).trimmed();
    }
    textLayout.endLayout();
    const QString ellipsis(QChar(0x2026));
    if (maxLines > 0 && lines.size() > maxLines) {
        lines.resize(maxLines);
        QString &last = lines.last();
        while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > room)
            last.chop(1);
        last += ellipsis;
    }
    for (QString &line : lines)
        if (metrics.horizontalAdvance(line) > room)
            line = metrics.elidedText(line, Qt::ElideRight, room);
    return lines;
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

// Where the table's rows go: each column's width, the lines of every cell
// too wide for its column (by row and column), each row's height and the
// first row of every page.
struct RowsLayout
{
    std::vector<qreal> widths;
    std::unordered_map<size_t, QStringList> wrapped;
    std::vector<qreal> heights;
    std::vector<int> pageStarts;
};

RowsLayout layOutRows(const PrintTable &table, const TableMeasure &m, const std::vector<qreal> &widths,
                      QPrinter &printer, const PageLayout &layout, qreal bodyHeight)
{
    RowsLayout rows;
    rows.widths = widths;
    const int maxLines = std::max(1, int((bodyHeight - layout.rowHeight) / layout.lineSpacing) + 1);
    const size_t columns = table.columns.size();
    qreal used = 0;
    rows.pageStarts.push_back(0);
    for (size_t row = 0; row < table.rows.size(); ++row) {
        int lines = 1;
        for (size_t c = 0; c < columns; ++c) {
            const QString &text = cellText(table.rows[row], c);
            if (m.cellWidth(row, c) <= rows.widths[c] && !isMultiLine(text))
                continue;
            QStringList cell = wrapText(text, layout.cellFont, &printer, rows.widths[c] - 2 * layout.padding, maxLines);
            lines = std::max(lines, int(cell.size()));
            rows.wrapped.emplace(row * columns + c, std::move(cell));
        }
        const qreal height = layout.rowHeight + (lines - 1) * layout.lineSpacing;
        if (used > 0 && used + height > bodyHeight) {
            rows.pageStarts.push_back(int(row));
            used = 0;
        }
        used += height;
        rows.heights.push_back(height);
    }
    return rows;
}

void drawRow(QPainter &painter, const PrintTable &table, const RowsLayout &rows, size_t row, qreal top,
             const PageLayout &layout)
{
    const size_t columns = table.columns.size();
    const QStringList &cells = table.rows[row];
    const qreal lineTop = (layout.rowHeight - layout.lineSpacing) / 2;
    qreal x = 0;
    for (size_t c = 0; c < columns; ++c) {
        const int alignment = int((table.columns[c].alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        const qreal room = rows.widths[c] - 2 * layout.padding;
        const auto wrapped = rows.wrapped.find(row * columns + c);
        if (wrapped == rows.wrapped.end()) {
            painter.drawText(QRectF(x + layout.padding, top, room, layout.rowHeight), alignment, cellText(cells, c));
        } else {
            qreal y = top + lineTop;
            for (const QString &line : wrapped->second) {
                painter.drawText(QRectF(x + layout.padding, y, room, layout.lineSpacing), alignment, line);
                y += layout.lineSpacing;
            }
        }
        x += rows.widths[c];
    }
}

// Draws a measured table; see renderTable.
int renderMeasured(QPrinter &printer, const PrintRequest &request, const PrintTable &table,
                   const TableMeasure &measure, const std::function<bool()> &keepGoing)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error(QCoreApplication::translate("PrintWizard", "Štampa nije moguća: %1")
                                     .arg(printer.outputFileName())
                                     .toStdString());
    const PageLayout layout(printer);
    // The title and the header wrap on the page's width when they are longer.
    const auto wrappedHeight = [&](const QFont &font, const QString &text, qreal least) {
        const QFontMetricsF metrics(font, &printer);
        const qreal height = metrics.boundingRect(QRectF(0, 0, layout.width, 1e6), int(Qt::TextWordWrap), text).height();
        return std::max(least, height + least - metrics.height());
    };
    const qreal titleHeight = wrappedHeight(layout.titleFont, request.title, layout.titleHeight);
    const qreal headerHeight
        = request.header.isEmpty() ? 0 : wrappedHeight(layout.headerFont, request.header, layout.headerHeight);
    const qreal top = titleHeight + headerHeight + layout.rowHeight * 0.5;
    // The titles' row is laid out on widths fitted to the page, which do not
    // depend on it.
    const std::vector<qreal> widths = fitWidths(table, measure, &printer, layout.width);
    const TitleRow titles = titleRow(table, printer, widths, layout);
    const qreal bodyTop = top + titles.height + layout.rowHeight * 0.2;
    const RowsLayout rows = layOutRows(table, measure, widths, printer, layout, layout.height - bodyTop - layout.footerHeight);
    const qreal tableWidth = std::accumulate(widths.begin(), widths.end(), 0.0);
    const int pages = int(rows.pageStarts.size());

    for (int page = 0; page < pages; ++page) {
        if (keepGoing && !keepGoing()) {
            painter.end();
            return 0;
        }
        if (page > 0)
            printer.newPage();
        painter.setFont(layout.titleFont);
        painter.drawText(QRectF(0, 0, layout.width, titleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, request.title);
        if (!request.header.isEmpty()) {
            painter.setFont(layout.headerFont);
            painter.drawText(QRectF(0, titleHeight, layout.width, headerHeight),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, request.header);
        }

        drawTitles(painter, table, widths, titles, top, layout);
        painter.drawLine(QPointF(0, top + titles.height), QPointF(tableWidth, top + titles.height));

        painter.setFont(layout.cellFont);
        const int first = rows.pageStarts[size_t(page)];
        const int last = page + 1 < pages ? rows.pageStarts[size_t(page) + 1] : int(table.rows.size());
        qreal y = bodyTop;
        for (int row = first; row < last; ++row) {
            drawRow(painter, table, rows, size_t(row), y, layout);
            y += rows.heights[size_t(row)];
        }

        painter.drawText(QRectF(0, layout.height - layout.footerHeight, layout.width, layout.footerHeight),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QCoreApplication::translate("PrintWizard", "Strana %1 od %2").arg(page + 1).arg(pages));
    }
    painter.end();
    return pages;
}

// A table's measure for a printer: the one given when it was taken at the
// printer's resolution, else a new one.
std::optional<TableMeasure> measureFor(const PrintTable &table, QPrinter &printer,
                                       const std::shared_ptr<const TableMeasure> &measure,
                                       const std::function<bool()> &keepGoing)
{
    if (measure && measure->resolution == printer.resolution())
        return *measure;
    return measureTable(table, printer, keepGoing);
}

// Draws the table page by page while the windows keep painting; Esc or
// "Prekini" stops it. A PDF stopped half-way is removed, a print job is
// aborted. Gives false when stopped.
bool renderPaced(QPrinter &printer, const PrintRequest &request, const PrintTable &table,
                 const std::shared_ptr<const TableMeasure> &measure, ui::PacedWork &pace)
{
    const std::function<bool()> keepGoing = [&pace] { return pace.keepGoing(); };
    if (const std::optional<TableMeasure> measured = measureFor(table, printer, measure, keepGoing))
        renderMeasured(printer, request, table, *measured, keepGoing);
    if (!pace.stopped())
        return true;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        QFile::remove(printer.outputFileName());
    else
        printer.abort();
    return false;
}

// The preview's own tool bar gets a "save as PDF" button next to its print
// button.
void addSavePdfAction(QPrintPreviewDialog &preview, const PrintRequest &request,
                      const std::shared_ptr<const PrintTable> &table,
                      const std::shared_ptr<const TableMeasure> &measure)
{
    QToolBar *bar = preview.findChild<QToolBar *>();
    if (!bar)
        return;
    QAction *save = bar->addAction(QCoreApplication::translate("PrintWizard", "Sačuvaj PDF"));
    QObject::connect(save, &QAction::triggered, &preview, [&preview, request, table, measure] {
        const QString start = QDir(pdfStartFolder()).filePath(request.title + QStringLiteral(".pdf"));
        const QString file = QFileDialog::getSaveFileName(&preview, QCoreApplication::translate("PrintWizard", "Sačuvaj PDF"), start,
                                                          QStringLiteral("PDF (*.pdf)"));
        if (file.isEmpty())
            return;
        rememberPdfFolder(file);
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(file);
        pdf.setPageLayout(preview.printer()->pageLayout());
        ui::PacedWork pace(&preview);
        renderPaced(pdf, request, *table, measure, pace);
    });
}

// A4 with margins, in landscape when the columns' widest texts would not
// fit upright.
void preparePrinter(QPrinter &printer, const TableMeasure &measure)
{
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
    const qreal portraitWidth = layout.paintRectPixels(printer.resolution()).width();
    if (std::accumulate(measure.natural.begin(), measure.natural.end(), 0.0) > portraitWidth)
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

int renderTable(QPrinter &printer, const PrintRequest &request, const PrintTable &table,
                const std::function<bool()> &keepGoing)
{
    const std::optional<TableMeasure> measure = measureTable(table, printer, keepGoing);
    return measure ? renderMeasured(printer, request, table, *measure, keepGoing) : 0;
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

void PrintWizard::writePdf(const QString &path, const PrintRequest &request, const PrintTable &table)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(request.title);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    const std::optional<TableMeasure> measure = measureTable(table, printer, {});
    preparePrinter(printer, *measure);
    renderMeasured(printer, request, table, *measure, {});
}

void PrintWizard::print(const ui::DBGrid &grid, const QString &params) const
{
    const PrintRequest request = parsePrintRequest(params);
    QWidget *window = QApplication::activeWindow();
    auto pace = std::make_unique<ui::PacedWork>(window);
    PrintTable table = tableFromGrid(grid, [&pace] { return pace->keepGoing(); });
    if (pace->stopped())
        return;

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(request.title);
    if (!m_pdfPath.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_pdfPath);
    }
    std::optional<TableMeasure> measured = measureTable(table, printer, [&pace] { return pace->keepGoing(); });
    if (!measured)
        return;
    const auto measure = std::make_shared<const TableMeasure>(std::move(*measured));
    preparePrinter(printer, *measure);
    if (!m_pdfPath.isEmpty()) {
        renderPaced(printer, request, table, measure, *pace);
        return;
    }
    pace.reset();

    const auto shared = std::make_shared<const PrintTable>(std::move(table));
    QPrintPreviewDialog preview(&printer, window);
    preview.setWindowTitle(request.title.isEmpty() ? QCoreApplication::translate("PrintWizard", "Štampa") : request.title);
    // The preview's pages are drawn before it first shows: stopping then
    // closes it; stopping a later drawing (a new page set-up, the print job)
    // keeps the pages drawn so far, or aborts the job.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter *target) {
        ui::PacedWork drawing(&preview);
        const std::function<bool()> keepGoing = [&drawing] { return drawing.keepGoing(); };
        if (const std::optional<TableMeasure> m = measureFor(*shared, *target, measure, keepGoing))
            renderMeasured(*target, request, *shared, *m, keepGoing);
        if (!drawing.stopped())
            return;
        if (preview.isVisible())
            target->abort();
        else
            QTimer::singleShot(0, &preview, &QDialog::reject);
    });
    addSavePdfAction(preview, request, shared, measure);
    preview.exec();
}

} // namespace console
