// The module's grids over the demo data and the demo month, as a front desk
// first sees them on a 1366x768 screen: every text in view shows whole, the
// titles too, and no column lies beyond the grid's right edge.

#include "console/demomonth.h"
#include "platform/db/sqlscript.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaAuditUnit.h"
#include "spa/forms/SpaCommissionUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "spa/forms/SpaNavigatorUnit.h"
#include "spa/forms/SpaPartnerUnit.h"
#include "spa/forms/SpaViewerUnit.h"
#include "spa/host/createform.h"
#include "tests/spa/support/spafixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

void show(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60000));
}

// Every cell of the rows in view and every title of the visible columns
// shows its text whole (text, the cell's margins and the grid line within
// the column), and the columns end inside the viewport.
void expectNothingCut(const ui::DBGrid *grid)
{
    ASSERT_GT(grid->model()->rowCount(), 0) << "no rows to look at";
    const QFontMetrics fm = grid->fontMetrics();
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    const int last = std::min(grid->model()->rowCount() - 1, grid->viewport()->height() / rowHeight - 1);
    int right = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        const int width = grid->columnWidth(c);
        right += width;
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_LE(grid->horizontalHeader()->sectionSizeHint(c), width) << "title " << title.toStdString();
        for (int row = 0; row <= last; ++row) {
            const QString text = grid->model()->index(row, c).data().toString();
            EXPECT_LE(fm.horizontalAdvance(text) + 2 * margin + 1, width)
                << title.toStdString() << ", row " << row << ": " << text.toStdString();
        }
    }
    EXPECT_LE(right, grid->viewport()->width()) << "columns beyond the right edge";
}

class DemoMonthGrids : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1366, 768));
        db::Connection &connection = fixture.connection();
        connection.execute(QStringLiteral("DELETE FROM tax")); // the demo data brings its own
        db::runSqlScript(connection, db::readTextResource(QStringLiteral(":/console/demo.sql")));
        from = QDate::currentDate().addDays(-30);
        to = QDate::currentDate().addDays(-1);
        ASSERT_GT(console::fillDemoMonth(connection, QDate::currentDate()), 0);
    }

    spatest::SpaFixture fixture;
    QDate from, to;
};

// The list in the console's pane as the main window opens (840 wide).
TEST_F(DemoMonthGrids, TheList)
{
    std::unique_ptr<TSpaViewerForm> list(host::createForm<TSpaViewerForm>(nullptr));
    list->resize(840, 600);
    show(list.get());
    std::unique_ptr<TSpaNavigatorForm> search(host::createForm<TSpaNavigatorForm>(nullptr));
    search->SearchVLE->setValue(QStringLiteral("number"), QString());
    search->FindButtonClick();
    expectNothingCut(list->DBG);
}

// The editor on the work order with the longest product name among its items.
TEST_F(DemoMonthGrids, TheEditorsItems)
{
    std::unique_ptr<TSpaViewerForm> list(host::createForm<TSpaViewerForm>(nullptr));
    std::unique_ptr<TSpaNavigatorForm> search(host::createForm<TSpaNavigatorForm>(nullptr));
    search->SearchVLE->setValue(QStringLiteral("number"), QString());
    search->FindButtonClick();
    const qint64 id = fixture.connection()
                          .query("SELECT spadocumentid FROM spadocumentitem "
                                 "ORDER BY CHAR_LENGTH(productname) DESC, spadocumentid LIMIT 1")
                          .rows.at(0)
                          .int64(0);
    ASSERT_TRUE(SpaDM->SpaDocumentZQ->locate(QStringLiteral("spadocumentid"), qlonglong(id)));
    std::unique_ptr<TSpaDetailForm> editor(host::createForm<TSpaDetailForm>(nullptr, TSpaDetailForm::OnClose::Keep));
    show(editor.get());
    expectNothingCut(editor->DocumentItemDBG);
}

TEST_F(DemoMonthGrids, PartnerBalances)
{
    std::unique_ptr<TSpaPartnerForm> form(host::createForm<TSpaPartnerForm>(nullptr, TSpaPartnerForm::OnClose::Keep));
    show(form.get());
    form->RefreshButtonClick();
    expectNothingCut(form->SpaPartnerDBG);
}

TEST_F(DemoMonthGrids, RuleChanges)
{
    std::unique_ptr<TSpaAuditForm> form(host::createForm<TSpaAuditForm>(nullptr, TSpaAuditForm::OnClose::Keep));
    show(form.get());
    form->SetRange(from, to.addDays(1));
    ASSERT_TRUE(form->Load());
    expectNothingCut(form->Grid);
}

// The employees' earnings and one employee's items with their dates.
TEST_F(DemoMonthGrids, EmployeesEarnings)
{
    std::unique_ptr<TSpaCommissionForm> form(
        host::createForm<TSpaCommissionForm>(nullptr, TSpaCommissionForm::OnClose::Keep));
    show(form.get());
    form->SetRange(from, to);
    ASSERT_TRUE(form->Load());
    expectNothingCut(form->Grid);

    const db::Record busiest = fixture.connection()
                                   .query("SELECT e.employeeid, CONCAT(e.firstname, ' ', e.lastname) FROM employee e "
                                          "JOIN spadocumentitem i ON i.employeeid = e.employeeid "
                                          "GROUP BY e.employeeid ORDER BY COUNT(*) DESC LIMIT 1")
                                   .rows.at(0);
    std::unique_ptr<TSpaCommissionItemsForm> items(host::createForm<TSpaCommissionItemsForm>(
        nullptr, busiest.int64(0), busiest.text(1), from, to, TSpaCommissionItemsForm::OnClose::Keep));
    show(items.get());
    ASSERT_TRUE(items->Load());
    expectNothingCut(items->Grid);
}

} // namespace
