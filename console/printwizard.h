#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>
#include <vector>

class QPrinter;

namespace ui {
class DBGrid;
}

namespace console {

// A print request's parameter text, "title:<title>;header:<header>". A ';'
// that does not start another known key belongs to the value, so titles may
// contain semicolons. Unknown keys are ignored.
struct PrintRequest
{
    QString title;
    QString header;
};
PrintRequest parsePrintRequest(const QString &text);

// What a printed grid shows: its visible columns with their titles and
// widths (in screen pixels), and every row's cells as the grid displays them.
struct PrintColumn
{
    QString title;
    int width = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};
struct PrintTable
{
    std::vector<PrintColumn> columns;
    std::vector<QStringList> rows;
};
// `keepGoing`, asked every few hundred rows, ends the reading when it gives
// false (the table is then empty).
PrintTable tableFromGrid(const ui::DBGrid &grid, const std::function<bool()> &keepGoing = {});

// Draws the table on the printer's pages: the title on top and the header
// text under it on every page, the column titles, the rows, and "Strana N od
// M" at the bottom. Columns are as wide as their texts (the widths on screen
// do not count); when the page cannot hold them, the narrow ones keep their
// width and the wide ones share the rest, their texts wrapped between words
// (rows grow). Only a word longer than its column ends in "…". The print
// wizard turns the page to landscape when the texts do not fit upright.
// Gives the page count. `keepGoing`, asked every few hundred rows and
// before each page, ends the drawing when it gives false;
// the count is then 0 and the pages drawn so far are the caller's to drop.
int renderTable(QPrinter &printer, const PrintRequest &request, const PrintTable &table,
                const std::function<bool()> &keepGoing = {});

// The save-PDF dialog's start: the folder of the last PDF saved while it
// still exists, else the user's Documents folder, else the home folder. The
// last folder is kept in the console's settings (~/.config/spa/spa-console.conf,
// key print/pdfFolder).
QString pdfStartFolder();
void rememberPdfFolder(const QString &pdfFile);

// Prints a grid: a preview window that can print and save a PDF, or, when a
// PDF path is set, the PDF written there without any window. Long grids are
// drawn page by page with the windows painting; a stopped PDF is removed.
class PrintWizard
{
public:
    void setPdfPath(const QString &path) { m_pdfPath = path; }
    QString pdfPath() const { return m_pdfPath; }

    // Throws std::runtime_error when the PDF cannot be written.
    void print(const ui::DBGrid &grid, const QString &params) const;

    // Writes a table to a PDF as print() does (A4, landscape when its texts
    // do not fit upright), without pacing. Throws std::runtime_error when the
    // file cannot be written.
    static void writePdf(const QString &path, const PrintRequest &request, const PrintTable &table);

private:
    QString m_pdfPath;
};

} // namespace console
