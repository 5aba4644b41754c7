// One partner's work orders: the range from 1 January to today, the two
// statements merged per work order, the date choosers, reloading, sorting
// by title clicks and printing.

#include "platform/db/dataset.h"
#include "platform/ui/action.h"
#include "platform/ui/dbgrid.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaPartnerDetailUnit.h"
#include "spa/host/createform.h"
#include "spa/host/hosttexts.h"
#include "tests/spa/support/balancelines.h"
#include "tests/spa/support/spafixture.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Line = spatest::BalanceLine;

// The lines in the order the grid shows them.
std::vector<Line> lines()
{
    // Labels the lines by work order number, where the balances window uses the partner's name.
    return spatest::balanceLines(*SpaDM->SpaPartnerDetailCDS, "number");
}

std::vector<QString> numbers()
{
    return spatest::balanceLabels(*SpaDM->SpaPartnerDetailCDS, "number");
}

// Stands in for the balances window as well: the detail learns its partner from the current line
// of SpaPartnerCDS, so selectBalanceLine() has to run before open(). fill() does so as its last
// step.
class PartnerDetailTest : public testing::Test
{
protected:
    spatest::SpaFixture fx;
    ScriptedDialogs dialogs;
    std::unique_ptr<TSpaPartnerDetailForm> form;
    const QDate today = QDate::currentDate();
    // Initialised from the member above, so the two must stay in this order.
    const QDate newYear = QDate(today.year(), 1, 1);
    qint64 ana = 0;

    void TearDown() override
    {
        form.reset();
        dialogs.verifyAllShown();
    }

    // The balances' current line names the partner the window shows.
    void selectBalanceLine(qint64 partnerId, const QString &name)
    {
        db::MemDataset &balances = *SpaDM->SpaPartnerCDS;
        // Emptied first, so that the single record posted below is certain to be the current one.
        // Its name also becomes the window's title and the title of the printout.
        balances.emptyDataSet();
        balances.append();
        balances.fieldByName(QStringLiteral("partnerid")).setInt64(partnerId);
        balances.fieldByName(QStringLiteral("Partner")).setString(name);
        balances.post();
    }

    void open()
    {
        form.reset(host::createForm<TSpaPartnerDetailForm>(nullptr, TSpaPartnerDetailForm::OnClose::Keep));
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 60000));
    }

    // Ana's work orders around the edges of this year's range, one of them
    // with three items, one without items, and another partner's.
    void fill()
    {
        ana = fx.addPartner(QStringLiteral("Ana"));
        const qint64 other = fx.addPartner(QStringLiteral("Bora"));
        const qint64 product = fx.addProduct(QStringLiteral("P1"), {}, QStringLiteral("Masaža"), 1, 0);
        // One second before the range begins. Like the one of tomorrow at midnight, it has both a
        // payment and an item, so a limit that is off by a moment shows up as an extra line.
        const qint64 lastYear =
            fx.addWorkOrder(QStringLiteral("9/old"), QDateTime(newYear.addDays(-1), QTime(23, 59, 59)), ana, 1);
        fx.addItem(lastYear, product, 1, 0);
        // The first moment of the range, which has to be included. Its items give 10 with 20 %
        // added, 12.00, and twice 1.01, together 14.02; summed before rounding it would be 14.01.
        // Less the payment of 40 the balance is -25.98.
        const qint64 first = fx.addWorkOrder(QStringLiteral("1"), QDateTime(newYear, QTime(0, 0)), ana, 40);
        fx.addItem(first, product, 10, 20);
        fx.addItem(first, product, 1.006, 0);
        fx.addItem(first, product, 1.006, 0);
        // Has a payment but no items. 25.004 rounds to 25.00, and the balance is -25.00.
        fx.addWorkOrder(QStringLiteral("2"), QDateTime(today, QTime(0, 0, 1)), ana, 25.004);
        // The last second of today: included only if the upper date covers its whole day and not
        // just midnight.
        const qint64 last = fx.addWorkOrder(QStringLiteral("3"), QDateTime(today, QTime(23, 59, 59)), ana, 0);
        fx.addItem(last, product, 7, 0);
        const qint64 tomorrow = fx.addWorkOrder(QStringLiteral("4"), QDateTime(today.addDays(1), QTime(0, 0)), ana, 3);
        fx.addItem(tomorrow, product, 3, 0);
        // Inside the range but another partner's, so it tests the filter by partner alone.
        const qint64 others = fx.addWorkOrder(QStringLiteral("5"), QDateTime(today, QTime(8, 0)), other, 9);
        fx.addItem(others, product, 9, 0);
        selectBalanceLine(ana, QStringLiteral("Ana"));
    }

    // Clicks a little inside the left edge of the column's title, on the header's viewport, which
    // is the widget that receives the mouse.
    void clickTitle(const QString &field)
    {
        QHeaderView *header = form->SpaPartnerDetailDBG->horizontalHeader();
        const int column = form->SpaPartnerDetailDBG->columnIndex(field);
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(PartnerDetailTest, OpensOnThisYearUpToTheEndOfTodayNewestFirst)
{
    fill();
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Ana"));
    // As wide as its columns need, never narrower than it was drawn.
    EXPECT_EQ(form->height(), 358);
    EXPECT_GE(form->width(), 544);
    EXPECT_EQ(form->PartnerID(), int(ana));
    EXPECT_EQ(form->FromDateEdit->text(), newYear.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(form->ToDateEdit->text(), today.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(QApplication::focusWidget(), form->FromDateEdit);
    // The three items' payment counts once, 1.006 rounds to 1.01 per item;
    // the work order without items shows its payment as a negative balance.
    const std::vector<Line> expected = {
        {QStringLiteral("3"), 7.00, 0.00, 7.00},
        {QStringLiteral("2"), 0.00, 25.00, -25.00},
        {QStringLiteral("1"), 14.02, 40.00, -25.98},
    };
    // Placed after the checks of the window itself, which therefore run on 1 January too.
    if (newYear == today) // on 1 January both ends are today
        GTEST_SKIP() << "the order of the edges needs two different days";
    EXPECT_EQ(lines(), expected);
    // The opening order is descending by date, so the work order of 23:59:59 comes first and
    // becomes the current row.
    EXPECT_EQ(SpaDM->SpaPartnerDetailCDS->indexName(), QStringLiteral("documentdatetimeD"));
    EXPECT_EQ(SpaDM->SpaPartnerDetailCDS->currentRow(), 0);
    EXPECT_EQ(form->SpaPartnerDetailDBG->model()->rowCount(), 3);

    // Loading again, with the newest-first order of the first load in force,
    // gives the same lines.
    form->FindButton->click();
    EXPECT_EQ(lines(), expected);
}

TEST_F(PartnerDetailTest, ReloadsOnlyOnShowOrEnterAndAnInvertedRangeIsEmpty)
{
    fill();
    open();
    const int loaded = SpaDM->SpaPartnerDetailCDS->recordCount();
    // Makes sure there are rows, or the check that editing a date loads nothing would compare 0
    // with 0.
    ASSERT_GT(loaded, 0);
    // The range now starts tomorrow and ends today. Typing it changes nothing until the button is
    // pressed, and then an inverted range gives no lines.
    form->FromDateEdit->setText(today.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(SpaDM->SpaPartnerDetailCDS->recordCount(), loaded);
    form->FindButton->click();
    EXPECT_TRUE(lines().empty());

    // The whole of last year, reloaded by Enter in a date field.
    const QDate lastYear = newYear.addYears(-1);
    form->FromDateEdit->setText(lastYear.toString(QStringLiteral("yyyy-MM-dd")));
    // Ends on 31 December, so the order of 23:59:59 on that day is found only if the last day
    // counts in full.
    form->ToDateEdit->setText(newYear.addDays(-1).toString(QStringLiteral("yyyy-MM-dd")));
    form->ToDateEdit->setFocus();
    // Enter reaches the dialog's default button, the same one that was clicked above.
    QTest::keyClick(form->ToDateEdit, Qt::Key_Return);
    EXPECT_EQ(numbers(), std::vector<QString>{QStringLiteral("9/old")});
}

TEST_F(PartnerDetailTest, DateChoosersStartAtTodayAndOnlyChangeTheirField)
{
    fill();
    open();
    const std::vector<Line> before = lines();
    const QString to = form->ToDateEdit->text();
    // Queued before the click, because the chooser opens and is answered inside it.
    dialogs.expectDate(QDate(2023, 2, 3));
    form->FromDateButton->click();
    EXPECT_EQ(form->FromDateEdit->text(), QStringLiteral("2023-02-03"));
    EXPECT_EQ(form->ToDateEdit->text(), to);
    EXPECT_EQ(lines(), before);

    // A date far from today, so that the start date checked below cannot have come from the field.
    // It also shows that cancelling leaves the text alone.
    form->ToDateEdit->setText(QStringLiteral("2023-03-01"));
    dialogs.expectDateCancel();
    form->ToDateButton->click();
    EXPECT_EQ(form->ToDateEdit->text(), QStringLiteral("2023-03-01"));

    // Fatal, because the two lines below index the list.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].startDate, today);
    EXPECT_EQ(dialogs.shown()[1].startDate, today);
}

TEST_F(PartnerDetailTest, FirstClickOnTheDateTitleSortsOldestFirst)
{
    fill();
    open();
    if (newYear == today)
        GTEST_SKIP() << "needs two different days";
    const std::vector<QString> oldestFirst = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // The column is already in force, descending, from opening the window. The first click turns
    // it to ascending and the second back.
    clickTitle(QStringLiteral("documentdatetime"));
    EXPECT_EQ(SpaDM->SpaPartnerDetailCDS->indexName(), QStringLiteral("documentdatetimeA"));
    EXPECT_EQ(numbers(), oldestFirst);
    clickTitle(QStringLiteral("documentdatetime"));
    EXPECT_EQ(SpaDM->SpaPartnerDetailCDS->indexName(), QStringLiteral("documentdatetimeD"));
    clickTitle(QStringLiteral("SumBalance"));
    EXPECT_EQ(SpaDM->SpaPartnerDetailCDS->indexName(), QStringLiteral("SumBalanceA"));
    // The same sequence as oldest first, but by value: -25.98, -25.00, 7.00. The click before left
    // the reverse order, so the rows really had to move.
    EXPECT_EQ(numbers(), (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

TEST_F(PartnerDetailTest, PrintsWithThePartnersNameAsTitle)
{
    fill();
    open();
    form->PrintButton->click();
    ASSERT_EQ(fx.console().wizardCalls.size(), 1u);
    // The title is the partner's name from the balances' current line.
    EXPECT_EQ(fx.console().wizardCalls[0].params, QStringLiteral("title:Ana;header:"));
    EXPECT_EQ(fx.console().wizardCalls[0].activeGrid, form->SpaPartnerDetailDBG);
    form->ExportButton->click();
    ASSERT_EQ(fx.console().wizardCalls.size(), 2u);
    EXPECT_EQ(fx.console().wizardCalls[1].name, host::_CMN_EXPORT_WIZ_NAME);
    EXPECT_EQ(fx.console().wizardCalls[1].activeGrid, form->SpaPartnerDetailDBG);
}

TEST_F(PartnerDetailTest, DefaultButtonAndClosingKeys)
{
    fill();
    open();
    EXPECT_TRUE(form->FindButton->isDefault());
    EXPECT_EQ(form->FindButton->text(), QStringLiteral("&Prikaži"));
    // A fixed size: the hints are explicit, without a maximise button.
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    // The key goes to the date field, which has the focus on opening; the field does not use Esc,
    // so it passes on to the dialog.
    QTest::keyClick(form->FromDateEdit, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

} // namespace
