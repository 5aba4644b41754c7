// The console's print wizard and its IConsole side: the request text, the
// PDF of the active grid, and the errors for an unknown wizard or no grid.

#include "console/console.h"
#include "console/printwizard.h"

#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "spa/host/hosttexts.h"
#include "platform/ui/backgroundload.h"
#include "tests/support/eventwaits.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Follows a print from its request text to the finished PDF, then tests the console calls that
// start it. Request texts are split into title and header, grids over in-memory data become print
// tables, and the PDFs are read back with the external tools pdftotext and pdfinfo, which must be
// installed. The console tests set an active grid and run a wizard by name, with scripted dialogs
// catching messages and file choices. Temporary folders receive the output, so each test looks at
// a file of its own.
struct RequestCase
{
    const char *text;
    const char *title;
    const char *header;
};

class PrintRequestParse : public testing::TestWithParam<RequestCase>
{
};

TEST_P(PrintRequestParse, GivesTitleAndHeader)
{
    // The literals hold UTF-8 text with Serbian letters, hence fromUtf8 on both the input and the
    // expected values.
    const RequestCase c = GetParam();
    const console::PrintRequest request = console::parsePrintRequest(QString::fromUtf8(c.text));
    EXPECT_EQ(request.title, QString::fromUtf8(c.title));
    EXPECT_EQ(request.header, QString::fromUtf8(c.header));
}

// The title runs up to ";header:", not to the first semicolon, so "title:A;B;header:C" gives "A;B"
// and "C". An unknown part such as ";other:x" stays in the title, and a missing part gives an
// empty string.
INSTANTIATE_TEST_SUITE_P(
    Texts, PrintRequestParse,
    testing::Values(RequestCase{"title:Partneri;header:", "Partneri", ""},
                    RequestCase{"title:Ana - Proizvodi - Procenat;header:Od 2024", "Ana - Proizvodi - Procenat",
                                "Od 2024"},
                    RequestCase{"title:A;B;header:C", "A;B", "C"},
                    RequestCase{"header:samo zaglavlje", "", "samo zaglavlje"},
                    RequestCase{"title:Šđčćž: izveštaj;other:x;header:", "Šđčćž: izveštaj;other:x", ""},
                    RequestCase{"", "", ""}));

// Fills one grid column; callers pass an empty title to leave the heading to the dataset field.
ui::GridColumn column(const QString &field, const QString &title, int width, bool visible = true)
{
    ui::GridColumn c;
    c.fieldName = field;
    c.title = title;
    c.width = width;
    c.visible = visible;
    return c;
}

// A grid over an in-memory dataset with a few rows of Serbian text.
struct GridFixture
{
    // Rows count from 1, and the amount is 1.5 times the row number, so tests can work out a cell:
    // row 3 has "Masaža leđa 3" and 4.5.
    explicit GridFixture(int rows)
    {
        data.addField("name", db::FieldType::Text, 60).setDisplayLabel("Naziv");
        data.addField("amount", db::FieldType::Double).setDisplayFormat("0.00");
        data.addField("hidden", db::FieldType::Text, 20);
        data.open();
        for (int i = 1; i <= rows; ++i) {
            data.append();
            data.fieldByName("name").setString(QStringLiteral("Masaža leđa %1").arg(i));
            data.fieldByName("amount").setDouble(i * 1.5);
            data.fieldByName("hidden").setString("skriveno");
            data.post();
        }
        grid.setDataSource(&source);
        // The first column has no title of its own and prints as the field's label "Naziv", while
        // "Iznos" is given here. The third column is invisible, and its text "skriveno" must not
        // reach paper.
        grid.setColumns({column("name", {}, 200), column("amount", "Iznos", 90),
                         column("hidden", {}, 50, false)});
    }

    // The source points to the dataset and the grid to the source. In this order the grid is
    // destroyed first and the dataset last, so no pointer outlives its target.
    db::MemDataset data;
    db::DataSource source{&data};
    ui::DBGrid grid;
};

// The PDF's text laid out as on the page, or raw: in drawing order, a cell's
// wrapped lines one after the other.
QString pdfText(const QString &pdf, bool raw = false)
{
    QProcess process;
    // The final "-" makes pdftotext write to standard output instead of a text file.
    process.start("pdftotext", {raw ? "-raw" : "-layout", pdf, "-"});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // an empty text goes back to the caller.
        ADD_FAILURE() << "pdftotext failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(PrintWizard, WritesTheGridWithTitleHeaderAndPageNumbersToThePdf)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("grid.pdf");
    GridFixture fixture(3);
    console::PrintWizard wizard;
    // print() takes no file name, so the path has to be set on the wizard beforehand.
    wizard.setPdfPath(pdf);
    wizard.print(fixture.grid, "title:Stanje partnera;header:Period 2024");

    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Stanje partnera")) << text.toStdString();
    EXPECT_TRUE(text.contains("Period 2024"));
    EXPECT_TRUE(text.contains("Naziv"));
    EXPECT_TRUE(text.contains("Iznos"));
    EXPECT_TRUE(text.contains("Masaža leđa 1"));
    EXPECT_TRUE(text.contains("Masaža leđa 3"));
    // Row 3 holds 3 * 1.5 = 4.5, shown by the "0.00" format with two decimals. The expected text
    // goes through QLocale because the decimal sign depends on the locale.
    EXPECT_TRUE(text.contains(QLocale().toString(4.5, 'f', 2))) << "cells as the grid shows them";
    EXPECT_FALSE(text.contains("skriveno")) << "hidden columns are not printed";
    EXPECT_TRUE(text.contains("Strana 1 od 1"));
}

TEST(PrintWizard, SplitsLongGridsIntoNumberedPages)
{
    GridFixture fixture(150);
    // The fixture has three columns, one of them invisible, so a table of two shows that hidden
    // columns are dropped here, before any drawing.
    const console::PrintTable table = console::tableFromGrid(fixture.grid);
    ASSERT_EQ(table.rows.size(), 150u);
    ASSERT_EQ(table.columns.size(), 2u);

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("long.pdf"));
    // The number of pages depends on fonts and paper, so the test fixes only that there is more
    // than one and uses the returned count for the checks below.
    const int pages = console::renderTable(printer, {"Dugačka lista", {}}, table);
    EXPECT_GT(pages, 1);

    // The file is read while the printer object still exists, so renderTable must have finished
    // the document by the time it returns.
    const QString text = pdfText(dir.filePath("long.pdf"));
    // One arg() fills both places: with 4 pages the text looked for is "Strana 4 od 4", the footer
    // of the last page.
    EXPECT_TRUE(text.contains(QStringLiteral("Strana %1 od %1").arg(pages)));
    EXPECT_TRUE(text.contains("Masaža leđa 150"));
    EXPECT_EQ(text.count("Dugačka lista"), pages) << "the title is on every page";
}

// Titles wider than their columns wrap between words or get a smaller font:
// each comes out whole, even when the columns must be narrowed to the page.
TEST(PrintWizard, ColumnTitlesAreNeverCut)
{
    db::MemDataset data;
    // Three kinds of title: a single word with no space to break at, a long one that can wrap
    // between words, and a short one. Their columns are all 30 wide.
    const QStringList titles = {"Vred.+PDV", "Vrednost sa porezom na dodatu vrednost", "Saldo"};
    QList<ui::GridColumn> columns;
    for (int c = 0; c < titles.size(); ++c) {
        data.addField(QStringLiteral("f%1").arg(c), db::FieldType::Double).setDisplayFormat("0.00");
        columns.push_back(column(QStringLiteral("f%1").arg(c), titles[c], 30));
    }
    // Wide neighbours: the whole row is narrowed to fit the page.
    for (int c = 0; c < 12; ++c) {
        data.addField(QStringLiteral("w%1").arg(c), db::FieldType::Text, 10);
        // Twelve columns of 200 beside three of 30 ask for 2490 in total, which forces the layout
        // to shrink them.
        columns.push_back(column(QStringLiteral("w%1").arg(c), QStringLiteral("Široka%1").arg(c), 200));
    }
    data.open();
    data.append();
    // One row with a single value is enough, since the titles are what is under test.
    data.fieldByName("f0").setDouble(1234.5);
    data.post();
    db::DataSource source(&data);
    ui::DBGrid grid;
    grid.setDataSource(&source);
    grid.setColumns(columns);

    QTemporaryDir dir;
    console::PrintWizard wizard;
    wizard.setPdfPath(dir.filePath("titles.pdf"));
    wizard.print(grid, "title:Naslovi;header:");
    // Word by word: a wrapped title is on two lines of the PDF's text.
    const QString text = pdfText(dir.filePath("titles.pdf"));
    for (const QString &title : titles)
        for (const QString &word : title.split(' '))
            EXPECT_TRUE(text.contains(word)) << word.toStdString() << " in\n" << text.toStdString();
    // The ellipsis is the mark of shortened text, so its absence shows that neither titles nor
    // cells were cut.
    EXPECT_FALSE(text.contains(QStringLiteral("…"))) << text.toStdString();
}

// The page's orientation from pdfinfo: "Page size: 841.89 x 595.28 pts".
bool landscape(const QString &pdf)
{
    QProcess process;
    process.start("pdfinfo", {pdf});
    process.waitForFinished(30000);
    const QRegularExpressionMatch size = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+))")
                                             .match(QString::fromUtf8(process.readAllStandardOutput()));
    EXPECT_TRUE(size.hasMatch()) << "pdfinfo gave no page size for " << pdf.toStdString();
    // For "841.89 x 595.28" the first number is larger, so the page is landscape. Without a match
    // both captures are empty and convert to 0, which gives false next to the failure already
    // recorded.
    return size.captured(1).toDouble() > size.captured(2).toDouble();
}

// Columns fit their texts over the page: a short table stays upright; a
// long text turns the page and wraps inside its cell while the columns
// beside it keep their width; only a word longer than the page ends in "…".
TEST(PrintWizard, LaysColumnsOutByTheirTexts)
{
    struct Case
    {
        const char *name;
        QStringList cells; // date, name, comment
        bool landscape;
        int ellipses;
    };
    // Twelve repeats and the closing word make a text of several hundred characters with plenty of
    // spaces, so it can wrap inside its cell.
    const QString comment = QStringLiteral("Klijent dolazi utorkom i četvrtkom, ").repeated(12) + "kraj";
    // Three hundred letters without a space offer no place to wrap, so this cell has to be
    // shortened.
    const QString word = QString(300, QLatin1Char('m'));
    const Case cases[] = {
        {"short", {"2024-03-01", "Ana", "plaćeno"}, false, 0},
        {"a long comment", {"2024-03-01", "Salon lepote Ružica i kozmetički studio", comment}, true, 0},
        {"a word longer than the page", {"2024-03-01", "Ana", word}, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        console::PrintTable table;
        // All columns ask for the same width of 40, so differences in the resulting layout come
        // from the texts alone.
        table.columns = {{"Datum", 40, Qt::AlignLeft}, {"Partner", 40, Qt::AlignLeft}, {"Komentar", 40, Qt::AlignLeft}};
        for (int row = 0; row < 3; ++row)
            table.rows.push_back(c.cells);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("fit.pdf");
        console::PrintWizard::writePdf(pdf, {"Raspored", {}}, table);
        // Raw order keeps the wrapped lines of one cell together. In layout order they would be
        // mixed with the cells beside them, and the whole comment could not be found again.
        const QString text = pdfText(pdf, true);
        EXPECT_EQ(landscape(pdf), c.landscape);
        // The case gives ellipses per row, and each table has three equal rows: one per row makes
        // 3 in the PDF.
        EXPECT_EQ(text.count(QStringLiteral("…")), c.ellipses * 3) << text.toStdString();
        QString flowing = text;
        // Line breaks from wrapping become single spaces, which turns a wrapped cell back into its
        // original text.
        flowing.replace(QRegularExpression("\\s+"), " ");
        for (const QString &cell : c.cells)
            if (cell != word)
                EXPECT_EQ(flowing.count(cell), 3) << cell.toStdString() << " in\n" << text.toStdString();
    }
}

// A long print lets the event loop run while it draws, and Esc stops it:
// the half-written PDF is removed. The test holds the print once its file
// is begun until it has seen the stop window and pressed Esc, so the print
// is long on any machine.
TEST(PrintWizard, LongPrintKeepsTheWindowsPaintingAndStopsOnEscape)
{
    GridFixture fixture(300);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("long.pdf");
    console::PrintWizard wizard;
    wizard.setPdfPath(pdf);

    bool escPressed = false;
    // The hook lets the print start, holds it from the moment the file exists, and releases it
    // once Esc has been pressed. Holding before the file exists would leave nothing half-written
    // to remove.
    ui::PacedWork::setHoldHook([&] { return !escPressed && QFile::exists(pdf); });
    // The hook is static and refers to local variables of this test, so it has to be removed on
    // every way out, including a failed check.
    const auto unhold = qScopeGuard([] { ui::PacedWork::setHoldHook({}); });
    QWidget somewhere;
    bool stopWindowShown = false;
    // Set up before print(), which does not return until the print ends or is stopped. The
    // callback can therefore run only from the event loop that print() keeps turning.
    spatest::WhenReady stopWhenOffered(spatest::stopWindowShown, [&] {
        stopWindowShown = spatest::stopWindowShown();
        // Set before the key is sent, so the hold is already lifted when the print gets to act on
        // Esc.
        escPressed = true;
        // The key goes to an unrelated widget that was never shown, so the stop must work wherever
        // in the application Esc arrives.
        QTest::keyClick(&somewhere, Qt::Key_Escape);
    });
    wizard.print(fixture.grid, "title:Dugačka lista;header:");
    EXPECT_TRUE(stopWindowShown) << "a window offers to stop a long print, and the event loop ran to show it";
    EXPECT_FALSE(QFile::exists(pdf)) << "a stopped print leaves no half file";

    // Without a stop the same print is written whole.
    ui::PacedWork::setHoldHook({});
    // The same wizard and path are used again, which also shows that a stopped print leaves no
    // stop request behind for the next one.
    wizard.print(fixture.grid, "title:Dugačka lista;header:");
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(pdfText(pdf).contains("Masaža leđa 300"));
}

TEST(Console, RunWizardPrintsTheActiveGrid)
{
    QTemporaryDir dir;
    GridFixture fixture(2);
    auto console = host::makeRef<console::Console>();
    // The path is set on the wizard the console owns, because RunWizard passes on only a name and
    // a request text.
    console->printWizard().setPdfPath(dir.filePath("active.pdf"));
    console->SetActiveGrid(&fixture.grid);
    EXPECT_EQ(console->GetActiveGrid(), &fixture.grid);
    console->RunWizard(host::_CMN_PRINT_WIZ_NAME, "title:Aktivna;header:");
    EXPECT_TRUE(pdfText(dir.filePath("active.pdf")).contains("Masaža leđa 2"));
}

TEST(Console, TheExportWizardWritesTheActiveGridAsCsv)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    GridFixture fixture(2);
    auto console = host::makeRef<console::Console>();
    console->SetActiveGrid(&fixture.grid);
    ScriptedDialogs dialogs;
    // The first text is the file name the dialog must suggest, made from the request's title,
    // comma included. The second is the answer given, and the CSV must end up there, not under the
    // suggested name.
    dialogs.expectSaveFile("Zarada, mart.csv", dir.filePath("zarada.csv"));
    console->RunWizard(host::_CMN_EXPORT_WIZ_NAME, "title:Zarada, mart;header:");
    dialogs.verifyAllShown();
    QFile file(dir.filePath("zarada.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("Masaža leđa 2")) << text.toStdString();
}

TEST(Console, RunWizardReportsAnUnknownWizardAndAMissingGrid)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("none.pdf");
    auto console = host::makeRef<console::Console>();
    console->printWizard().setPdfPath(pdf);
    ScriptedDialogs dialogs;
    // The wizard's name is valid here and no grid has been set, so the missing grid is the one
    // thing that can be reported.
    dialogs.expectMessage(ui::MessageKind::Error, "Nema aktivne tabele");
    console->RunWizard(host::_CMN_PRINT_WIZ_NAME, "title:X;header:");

    GridFixture fixture(1);
    // With a grid in place, the next error can only come from the unknown name, which the message
    // repeats.
    console->SetActiveGrid(&fixture.grid);
    dialogs.expectMessage(ui::MessageKind::Error, "Čarobnjak \"Izvoz\" ne postoji");
    console->RunWizard("Izvoz", "title:X;header:");
    dialogs.verifyAllShown();
    // Covers both calls: neither error may leave a PDF behind.
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(Console, ForgetsAnActiveGridThatDies)
{
    auto console = host::makeRef<console::Console>();
    {
        GridFixture fixture(1);
        // The console gets a plain pointer to a grid that dies at the end of this block. It has to
        // notice that by itself, since SetActiveGrid is not called again.
        console->SetActiveGrid(&fixture.grid);
    }
    EXPECT_EQ(console->GetActiveGrid(), nullptr);
}

TEST(Console, GetModuleAnswersKnownIdsOnly)
{
    auto console = host::makeRef<console::Console>();
    // The smallest module that can be registered; its one method is not called, as only lookup and
    // reference counting matter here.
    struct Partners final : host::HostObject<host::IPartnerModule>
    {
        bool SelectPartner(host::TPartnerDesc &) override { return false; }
    };
    auto partners = host::makeRef<Partners>();
    console->addModule(host::IPartnerModule::IID, partners.get());

    host::HostRef<host::IInterface> found;
    EXPECT_TRUE(console->GetModule(host::IPartnerModule::IID, found.put()));
    EXPECT_TRUE(found);
    // Compares addresses: the typed lookup must return the registered object itself. The temporary
    // reference is released at the end of the statement.
    EXPECT_EQ(host::getModule<host::IPartnerModule>(console.get()).get(), partners.get());

    // Starts as a non-null value that is never dereferenced, so finding nullptr afterwards proves
    // that a failed lookup clears the output.
    host::IInterface *unknown = reinterpret_cast<host::IInterface *>(0x1);
    EXPECT_FALSE(console->GetModule(QUuid::createUuid(), &unknown));
    EXPECT_EQ(unknown, nullptr);
    EXPECT_FALSE(host::getModule<host::IEmployeeModule>(console.get()));
    // Released before counting, so that two references remain: the one in partners and the one the
    // console took in addModule.
    found.reset();
    EXPECT_EQ(partners->refCount(), 2) << "the console and the test hold it, nothing leaked";
}

} // namespace
