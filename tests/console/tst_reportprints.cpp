// Every report printed to PDF over the demo data and the demo month, and
// over the same data with long names, comments and product names: each
// cell the grid shows comes out of the PDF whole (wrapped lines read
// together), and no text ends in "…".

#include "console/demomonth.h"
#include "console/printwizard.h"
#include "platform/db/sqlscript.h"
#include "platform/ui/dbgrid.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaAuditUnit.h"
#include "spa/forms/SpaCommissionUnit.h"
#include "spa/forms/SpaNavigatorUnit.h"
#include "spa/forms/SpaPartnerDetailUnit.h"
#include "spa/forms/SpaPartnerUnit.h"
#include "spa/forms/SpaProfitUnit.h"
#include "spa/forms/SpaStatementUnit.h"
#include "spa/forms/SpaViewerUnit.h"
#include "spa/host/createform.h"
#include "tests/spa/support/spafixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A text as read from a PDF: ligatures (the "fi" of "profita") as their
// letters, white space as one space, and a line broken after a hyphen
// joined again.
QString collapsed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC)
        .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "))
        .replace(QStringLiteral("- "), QStringLiteral("-"))
        .trimmed();
}

// The PDF's text in drawing order, so that a cell's wrapped lines follow
// each other.
QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return collapsed(QString::fromUtf8(process.readAllStandardOutput()));
}

// Prints the grid with the request a report's print button gave, and finds
// every cell, the title and the header in the PDF.
void expectPrintedWhole(const ui::DBGrid &grid, const QString &params)
{
    const console::PrintTable table = console::tableFromGrid(grid);
    ASSERT_FALSE(table.rows.empty()) << "no rows to print for " << params.toStdString();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    console::PrintWizard wizard;
    wizard.setPdfPath(pdf);
    wizard.print(grid, params);
    const QString text = pdfText(pdf);
    const console::PrintRequest request = console::parsePrintRequest(params);
    EXPECT_TRUE(text.contains(collapsed(request.title))) << request.title.toStdString();
    EXPECT_TRUE(text.contains(collapsed(request.header))) << request.header.toStdString();
    int missing = 0;
    for (const QStringList &row : table.rows)
        for (const QString &cell : row)
            if (!text.contains(collapsed(cell)) && ++missing <= 5)
                ADD_FAILURE() << "not whole in the PDF of " << request.title.toStdString() << ": "
                              << cell.toStdString() << "\nnear: "
                              << text.mid(std::max<qsizetype>(0, text.indexOf(cell.left(8)) - 100), 300).toStdString();
    EXPECT_EQ(missing, 0);
    EXPECT_FALSE(text.contains(QChar(0x2026))) << text.left(2000).toStdString();
}

void show(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60000));
}

enum class Texts { Demo, Long };

class ReportPrints : public testing::TestWithParam<Texts>
{
protected:
    void SetUp() override
    {
        db::Connection &connection = fixture.connection();
        connection.execute(QStringLiteral("DELETE FROM tax")); // the demo data brings its own
        db::runSqlScript(connection, db::readTextResource(QStringLiteral(":/console/demo.sql")));
        from = QDate::currentDate().addDays(-30);
        to = QDate::currentDate().addDays(-1);
        ASSERT_GT(console::fillDemoMonth(connection, QDate::currentDate()), 0);
        if (GetParam() == Texts::Long)
            lengthenTexts(connection);
    }

    // Names and comments as long as their columns hold, of words of many
    // lengths, a few of them long.
    static void lengthenTexts(db::Connection &connection)
    {
        connection.execute(QStringLiteral(
            "UPDATE partner SET name = LEFT(CONCAT(name, ' Turističko-ugostiteljsko preduzeće sa "
            "ograničenom odgovornošću Vrnjačka Banja i Kraljevo'), 100)"));
        connection.execute(QStringLiteral(
            "UPDATE product SET name = LEFT(CONCAT(name, ' sa eteričnim uljima lavande i "
            "ruzmarina, tretman celog tela'), 100)"));
        connection.execute(QStringLiteral(
            "UPDATE spadocumentitem i JOIN product p ON p.productid = i.productid SET i.productname = p.name"));
        connection.execute(QStringLiteral("UPDATE employee SET firstname = LEFT(CONCAT(firstname, '-Aleksandra'), 25), "
                                          "lastname = LEFT(CONCAT(lastname, '-Stojanović'), 25)"));
        connection.execute(QStringLiteral("UPDATE categorypr SET name = LEFT(CONCAT(name, ' i kozmetički "
                                          "tretmani lica'), 50)"));
        connection.execute(QStringLiteral(
            "UPDATE spadocument SET comment = CONCAT('Klijent je tražio termin posle podne; platiće "
            "ostatak sledeće nedelje preko računa firme, račun poslati na adresu sedišta (', spadocumentid, ')')"));
    }

    // The request the last print button gave the console, with its grid.
    std::pair<ui::DBGrid *, QString> lastPrint()
    {
        const auto &calls = fixture.console().wizardCalls;
        if (calls.empty())
            return {nullptr, {}};
        return {calls.back().activeGrid, calls.back().params};
    }

    void expectLastPrintWhole()
    {
        const auto [grid, params] = lastPrint();
        ASSERT_NE(grid, nullptr) << "the print button asked for no print";
        expectPrintedWhole(*grid, params);
    }

    // The partner with the most work orders in the demo month.
    std::pair<qint64, QString> busiestPartner()
    {
        const db::Record row = fixture.connection()
                                   .query("SELECT p.partnerid, p.name FROM partner p JOIN spadocument d "
                                          "ON d.partnerid = p.partnerid GROUP BY p.partnerid "
                                          "ORDER BY COUNT(*) DESC LIMIT 1")
                                   .rows.at(0);
        return {row.int64(0), row.text(1)};
    }

    spatest::SpaFixture fixture;
    QDate from, to;
};

TEST_P(ReportPrints, TheWorkOrderList)
{
    std::unique_ptr<TSpaViewerForm> list(host::createForm<TSpaViewerForm>(nullptr));
    list->resize(840, 600);
    show(list.get());
    std::unique_ptr<TSpaNavigatorForm> search(host::createForm<TSpaNavigatorForm>(nullptr));
    search->SearchVLE->setValue(QStringLiteral("number"), QString());
    search->FindButtonClick();
    expectPrintedWhole(*list->DBG, QStringLiteral("title:Radni nalozi;header:"));
}

// The balances, then the busiest partner's work orders and statement over
// the demo month.
TEST_P(ReportPrints, PartnerBalancesDetailAndStatement)
{
    std::unique_ptr<TSpaPartnerForm> balances(
        host::createForm<TSpaPartnerForm>(nullptr, TSpaPartnerForm::OnClose::Keep));
    show(balances.get());
    balances->RefreshButtonClick();
    balances->PrintButtonClick();
    expectLastPrintWhole();

    const auto [partner, name] = busiestPartner();
    ASSERT_TRUE(SpaDM->SpaPartnerCDS->locate(QStringLiteral("partnerid"), qlonglong(partner)));
    std::unique_ptr<TSpaPartnerDetailForm> detail(
        host::createForm<TSpaPartnerDetailForm>(nullptr, TSpaPartnerDetailForm::OnClose::Keep));
    show(detail.get());
    detail->FromDateEdit->setText(from.toString(Qt::ISODate));
    detail->ToDateEdit->setText(to.toString(Qt::ISODate));
    detail->Load();
    detail->PrintButtonClick();
    expectLastPrintWhole();

    std::unique_ptr<TSpaStatementForm> statement(host::createForm<TSpaStatementForm>(
        nullptr, partner, name, from, to, TSpaStatementForm::OnClose::Keep));
    show(statement.get());
    statement->PrintButtonClick();
    expectLastPrintWhole();
}

// "Zarada zaposlenih" and one employee's items with their dates.
TEST_P(ReportPrints, CommissionEarned)
{
    std::unique_ptr<TSpaCommissionForm> form(
        host::createForm<TSpaCommissionForm>(nullptr, TSpaCommissionForm::OnClose::Keep));
    show(form.get());
    form->SetRange(from, to);
    ASSERT_TRUE(form->Load());
    form->PrintButtonClick();
    expectLastPrintWhole();

    const db::Record busiest = fixture.connection()
                                   .query("SELECT e.employeeid, CONCAT(e.firstname, ' ', e.lastname) FROM employee e "
                                          "JOIN spadocumentitem i ON i.employeeid = e.employeeid "
                                          "GROUP BY e.employeeid ORDER BY COUNT(*) DESC LIMIT 1")
                                   .rows.at(0);
    std::unique_ptr<TSpaCommissionItemsForm> items(host::createForm<TSpaCommissionItemsForm>(
        nullptr, busiest.int64(0), busiest.text(1), from, to, TSpaCommissionItemsForm::OnClose::Keep));
    show(items.get());
    ASSERT_TRUE(items->Load());
    items->PrintButtonClick();
    expectLastPrintWhole();
}

// "Promene procenata", and the rules of the employee with the most of them.
TEST_P(ReportPrints, RuleChangesAndRules)
{
    std::unique_ptr<TSpaAuditForm> audit(host::createForm<TSpaAuditForm>(nullptr, TSpaAuditForm::OnClose::Keep));
    show(audit.get());
    audit->SetRange(from, to.addDays(1));
    ASSERT_TRUE(audit->Load());
    audit->PrintButtonClick();
    expectLastPrintWhole();

    const db::Record employee = fixture.connection()
                                    .query("SELECT e.employeeid, e.firstname, e.lastname FROM employee e "
                                           "JOIN spaemployeeproduct r ON r.employeeid = e.employeeid "
                                           "GROUP BY e.employeeid ORDER BY COUNT(*) DESC LIMIT 1")
                                    .rows.at(0);
    std::unique_ptr<TSpaProfitForm> rules(host::createForm<TSpaProfitForm>(nullptr, TSpaProfitForm::OnClose::Keep));
    show(rules.get());
    fixture.console().employee->willSelect({int(employee.int64(0)), employee.text(1), employee.text(2)});
    rules->EmployeeButtonClick();
    rules->PrintCatPrExecute();
    expectLastPrintWhole();
    rules->PrintProdExecute();
    expectLastPrintWhole();
}

INSTANTIATE_TEST_SUITE_P(Texts, ReportPrints, testing::Values(Texts::Demo, Texts::Long),
                         [](const testing::TestParamInfo<Texts> &info) {
                             return info.param == Texts::Demo ? std::string("DemoMonth") : std::string("LongTexts");
                         });

} // namespace
