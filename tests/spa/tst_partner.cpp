// The partner balances: the two statements merged per partner, the chosen
// partner, sorting by title clicks, the detail on a double click, printing,
// the wheel and closing; loads beside the user interface, stopped and failed.

#include "platform/db/dataset.h"
#include "platform/db/errors.h"
#include "platform/ui/backgroundload.h"
#include "platform/ui/dbgrid.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaPartnerDetailUnit.h"
#include "spa/forms/SpaPartnerUnit.h"
#include "spa/host/createform.h"
#include "spa/host/hosttexts.h"
#include "tests/spa/support/balancelines.h"
#include "tests/spa/support/spafixture.h"
#include "tests/support/eventwaits.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Line = spatest::BalanceLine;

// The lines in the order the grid shows them.
std::vector<Line> lines()
{
    // Reads the dataset held by SpaDM rather than the grid's cells, so the result follows the
    // index in force. The load must be over before this is called; open() and the reload slots
    // return after it has ended, although it runs beside the event loop.
    return spatest::balanceLines(*SpaDM->SpaPartnerCDS, "Partner");
}

std::vector<QString> names()
{
    return spatest::balanceLabels(*SpaDM->SpaPartnerCDS, "Partner");
}

// Shared ground for the tests of the balances window. The load happens while open() runs, so rows
// have to be in the database before it: fill() first, then open(). The members are destroyed in
// reverse order, so the window goes before the dialogs and the fixture even if TearDown() has not
// reset it.
class PartnerFormTest : public testing::Test
{
protected:
    spatest::SpaFixture fx;
    ScriptedDialogs dialogs;
    // Sole owner of the window. open() asks for OnClose::Keep, so closing hides the window and
    // leaves the object for this pointer to delete. A window made with the default deletes itself
    // on closing and must not be put in here, or it would be deleted twice.
    std::unique_ptr<TSpaPartnerForm> form;
    QDateTime when = QDateTime(QDate::currentDate(), QTime(10, 0));
    qint64 ana = 0, bora = 0, cica = 0;

    // The window is destroyed first, so a dialog still expected from it can no longer appear when
    // the expectations are checked.
    void TearDown() override
    {
        form.reset();
        dialogs.verifyAllShown();
    }

    // ASSERT_TRUE leaves this function alone, so after a timeout the calling test goes on. The new
    // window is built before reset() deletes the old one; a test that opens twice resets the
    // pointer itself when the first window must be gone by then.
    void open()
    {
        form.reset(host::createForm<TSpaPartnerForm>(nullptr, TSpaPartnerForm::OnClose::Keep));
        form->show();
        // Qt gives the keyboard focus to a widget of the active window. Without this
        // QApplication::focusWidget() could be null, and the Esc case of the stopped load sends
        // its key there.
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 60000));
    }

    // Ana: two work orders, one with four items; Bora: one; Cica: one
    // without items; and work orders of no partner (NULL and 0).
    void fill()
    {
        ana = fx.addPartner(QStringLiteral("Ana"));
        bora = fx.addPartner(QStringLiteral("Bora"));
        cica = fx.addPartner(QStringLiteral("Cica"));
        const qint64 product = fx.addProduct(QStringLiteral("P1"), {}, QStringLiteral("Masaža"), 1, 0);
        // Each 1.006 rounds to 1.01 on its own (3.03 for three), summed first
        // it would be 3.02; the payment of the four items counts once.
        const qint64 a1 = fx.addWorkOrder(QStringLiteral("1/24"), when, ana, 50);
        // The fourth argument is a percentage added to the value, here 0, so these three stay at
        // 1.01 each.
        for (int i = 0; i < 3; ++i)
            fx.addItem(a1, product, 1.006, 0);
        // 100 with 20 % added is 120.00. With the 3.03 of the three small items the first work
        // order comes to 123.03.
        fx.addItem(a1, product, 100, 20);
        // The payment of 0.004 rounds to 0.00, so Ana's payments stay at 50.00. Her item of 10
        // with 10 % added is 11.00 and brings the invoiced value to 134.03.
        const qint64 a2 = fx.addWorkOrder(QStringLiteral("2/24"), when, ana, 0.004);
        fx.addItem(a2, product, 10, 10);
        const qint64 b1 = fx.addWorkOrder(QStringLiteral("3/24"), when, bora, 20);
        fx.addItem(b1, product, 5, 0);
        // With no item, Cica has a payment and no invoiced value. Her line can come from the
        // payments' statement alone, so a merge that started from the items would lose it.
        fx.addWorkOrder(QStringLiteral("4/24"), when, cica, 30);
        const qint64 none = fx.addWorkOrder(QStringLiteral("5/24"), when, 0, 7);
        fx.addItem(none, product, 1000, 0);
        // Made like the one before and then set to a literal 0 by SQL, so that both forms of "no
        // partner" are in the table. The large item values, 1000 and 2000, would stand out in a
        // line that took them in by mistake.
        const qint64 zero = fx.addWorkOrder(QStringLiteral("6/24"), when, 0, 8);
        fx.addItem(zero, product, 2000, 0);
        fx.connection().execute(QStringLiteral("UPDATE spadocument SET partnerid = 0 WHERE spadocumentid = :id"),
                                {{QStringLiteral("id"), zero}});
    }

    // Clicks a column title as a user does. The section's position already allows for horizontal
    // scrolling, the 5 pixels move the point off the section's left edge, and the event goes to
    // the header's viewport because that is the widget that receives the mouse.
    void clickTitle(const QString &field)
    {
        QHeaderView *header = form->SpaPartnerDBG->horizontalHeader();
        const int column = form->SpaPartnerDBG->columnIndex(field);
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
};

const std::vector<Line> AllLines = {
    {QStringLiteral("Ana"), 134.03, 50.00, 84.03},
    {QStringLiteral("Bora"), 5.00, 20.00, -15.00},
    {QStringLiteral("Cica"), 0.00, 30.00, -30.00},
};

TEST_F(PartnerFormTest, AllPartnersMergeInvoicedValuesAndPaymentsWithoutPartnerlessWorkOrders)
{
    fill();
    open();
    EXPECT_EQ(lines(), AllLines);
    EXPECT_EQ(SpaDM->SpaPartnerCDS->indexName(), QStringLiteral("PartnerA"));
    // 0 stands for no chosen partner, which is why the lines of all three are shown and the name
    // field is empty.
    EXPECT_EQ(form->PartnerID(), 0);
    EXPECT_TRUE(form->PartnerEdit->text().isEmpty());
    // The grid follows the dataset again after the load.
    EXPECT_EQ(form->SpaPartnerDBG->model()->rowCount(), 3);
    EXPECT_EQ(SpaDM->SpaPartnerCDS->currentRow(), 0);
    // The expected text is made with the same default locale, so the check does not depend on the
    // decimal separator of the machine.
    EXPECT_EQ(form->SpaPartnerDBG->model()->index(0, 1).data().toString(), QLocale().toString(134.03, 'f', 2));
}

// The dataset belongs to SpaDM and outlives the window, so the second load finds the first one's
// three lines in it. Ana has to disappear although her partner record still exists, because a
// partner without work orders gets no line.
TEST_F(PartnerFormTest, ReloadEmptiesWhatAnEarlierWindowLeft)
{
    fill();
    open();
    form.reset();
    fx.connection().execute(QStringLiteral("DELETE FROM spadocument WHERE partnerid = :id"),
                            {{QStringLiteral("id"), ana}});
    open();
    EXPECT_EQ(names(), (std::vector<QString>{QStringLiteral("Bora"), QStringLiteral("Cica")}));
}

TEST_F(PartnerFormTest, NoWorkOrdersGivesAnEmptyGridThatStillPrints)
{
    open();
    EXPECT_TRUE(lines().empty());
    // Stands for a grid that was active before the window's own. Printing must make the window's
    // grid active for the wizard and then put this one back, which the two recorded calls below
    // show in that order.
    ui::DBGrid previous;
    fx.console().activeGrid = &previous;
    form->PrintButton->click();
    // Fatal on purpose: the lines below index the recorded calls, and reading past the end of the
    // list would be undefined behaviour.
    ASSERT_EQ(fx.console().wizardCalls.size(), 1u);
    EXPECT_EQ(fx.console().wizardCalls[0].name, QStringLiteral("Štampa"));
    EXPECT_EQ(fx.console().wizardCalls[0].params, QStringLiteral("title:Partneri;header:"));
    EXPECT_EQ(fx.console().wizardCalls[0].activeGrid, form->SpaPartnerDBG);
    EXPECT_EQ(fx.console().setActiveGridCalls,
              (std::vector<ui::DBGrid *>{form->SpaPartnerDBG, &previous}));
    // "CSV": the same grid and title to the export wizard.
    form->ExportButton->click();
    ASSERT_EQ(fx.console().wizardCalls.size(), 2u);
    EXPECT_EQ(fx.console().wizardCalls[1].name, host::_CMN_EXPORT_WIZ_NAME);
    EXPECT_EQ(fx.console().wizardCalls[1].params, QStringLiteral("title:Partneri;header:"));
    EXPECT_EQ(fx.console().wizardCalls[1].activeGrid, form->SpaPartnerDBG);
}

struct ChoiceCase
{
    // Serves as the partner's name in the chooser and as the suffix of the test's name, where
    // GoogleTest accepts only letters, digits and underscores.
    const char *name;
    // A position in the test's array of ids, because the real ids exist only once fill() has
    // inserted the partners, long after the parameters were made.
    int partner; // 0 Ana, 1 Bora, 2 Cica, 3 a partner without work orders
    std::vector<Line> expected;
};

class PartnerChoiceTest : public PartnerFormTest, public testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(PartnerChoiceTest, ShowsAtMostTheChosenPartnersLineAndKeepsTheSortOrder)
{
    fill();
    const qint64 dragan = fx.addPartner(QStringLiteral("Dragan"));
    const qint64 ids[] = {ana, bora, cica, dragan};
    const ChoiceCase c = GetParam();
    open();
    // Set before the choice, so that the reload it causes has a sort order other than the default
    // PartnerA to preserve.
    SpaDM->SpaPartnerCDS->setIndexName(QStringLiteral("SumBalanceD"));
    fx.console().partner->willSelect({QString::fromUtf8(c.name), int(ids[c.partner])});
    // The chooser answers at once with the prepared partner, and the click returns only when the
    // load for that partner has ended, so the results can be read directly.
    form->PartnerButton->click();
    EXPECT_EQ(lines(), c.expected);
    EXPECT_EQ(form->PartnerID(), int(ids[c.partner]));
    EXPECT_EQ(form->PartnerEdit->text(), QString::fromUtf8(c.name));
    EXPECT_EQ(SpaDM->SpaPartnerCDS->indexName(), QStringLiteral("SumBalanceD"));
}

INSTANTIATE_TEST_SUITE_P(Partners, PartnerChoiceTest,
                         testing::Values(ChoiceCase{"Ana", 0, {AllLines[0]}}, ChoiceCase{"Bora", 1, {AllLines[1]}},
                                         ChoiceCase{"Cica", 2, {AllLines[2]}}, ChoiceCase{"Dragan", 3, {}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PartnerFormTest, ChooserGivingNothingChangesNothing)
{
    fill();
    open();
    // Bora is chosen first so that the window holds something other than its opening state. If a
    // cancelled choice cleared the partner or loaded all lines again, the checks at the end would
    // see it.
    fx.console().partner->willSelect({QStringLiteral("Bora"), int(bora)});
    form->PartnerButtonClick();
    ASSERT_EQ(names(), std::vector<QString>{QStringLiteral("Bora")});

    fx.console().partner->willCancel();
    form->PartnerButtonClick();
    // Two calls prove that the cancelled choice really reached the chooser and was not skipped.
    EXPECT_EQ(fx.console().partner->selectCalls, 2);

    fx.console().partner->installed = false;
    // Prepared before the slot runs, because the message appears inside the call.
    dialogs.expectMessage(ui::MessageKind::Error, QStringLiteral("Modul \"Partneri\" nije dostupan."));
    form->PartnerButtonClick();

    EXPECT_EQ(names(), std::vector<QString>{QStringLiteral("Bora")});
    EXPECT_EQ(form->PartnerID(), int(bora));
    EXPECT_EQ(form->PartnerEdit->text(), QStringLiteral("Bora"));
}

TEST_F(PartnerFormTest, TitleClicksSortAscendingThenDescendingAndStartAgainOnAnotherColumn)
{
    fill();
    open();
    struct Step
    {
        const char *field;
        const char *index;
        std::vector<QString> order;
    };
    const QString a = QStringLiteral("Ana"), b = QStringLiteral("Bora"), c = QStringLiteral("Cica");
    // The steps build on one another, as each starts from the index the step before left. Balances
    // ascend from Cica (-30.00) over Bora (-15.00) to Ana (84.03). The third click on the same
    // title returns to ascending, and the change to Partner begins with ascending again.
    const Step steps[] = {
        {"SumBalance", "SumBalanceA", {c, b, a}},
        {"SumBalance", "SumBalanceD", {a, b, c}},
        {"SumBalance", "SumBalanceA", {c, b, a}},
        {"Partner", "PartnerA", {a, b, c}},
        {"Partner", "PartnerD", {c, b, a}},
    };
    for (const Step &s : steps) {
        clickTitle(QString::fromLatin1(s.field));
        EXPECT_EQ(SpaDM->SpaPartnerCDS->indexName(), QString::fromLatin1(s.index)) << s.field;
        EXPECT_EQ(names(), s.order) << s.index;
    }
}

TEST_F(PartnerFormTest, DoubleClickOpensTheDetailOfTheCurrentLine)
{
    fill();
    open();
    // In the order PartnerA row 1 is Bora, the same row the double click below points at.
    SpaDM->SpaPartnerCDS->setCurrentRow(1);
    // -1 is no partner's id and differs from the 0 of "no partner", so a handler that did not run
    // cannot pass for a result.
    int detailPartner = -1;
    QWidget *detailOwner = nullptr;
    // The handler runs while the detail window is open and copies out what the test needs, as the
    // window may be gone once the double click returns. The cast to a reference throws
    // std::bad_cast if another kind of dialog came up.
    dialogs.expectModal(QStringLiteral("Bora"), [&](QDialog &dialog) {
        auto &detail = dynamic_cast<TSpaPartnerDetailForm &>(dialog);
        detailPartner = detail.PartnerID();
        detailOwner = detail.parentWidget();
    });
    QTest::mouseDClick(form->SpaPartnerDBG->viewport(), Qt::LeftButton, {},
                       form->SpaPartnerDBG->visualRect(form->SpaPartnerDBG->model()->index(1, 0)).center());
    EXPECT_EQ(detailPartner, int(bora));
    EXPECT_EQ(detailOwner, form.get());
}

TEST_F(PartnerFormTest, DoubleClickOnAnEmptyGridOpensTheDetailOfPartnerZero)
{
    // Dated today, so it lies in the detail's opening range of 1 January to today. The balances
    // leave it out as partnerless, yet the detail of partner 0 finds it, hence one detail line for
    // an empty grid.
    const qint64 doc = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate::currentDate(), QTime(9, 0)), 0, 5);
    fx.connection().execute(QStringLiteral("UPDATE spadocument SET partnerid = 0 WHERE spadocumentid = :id"),
                            {{QStringLiteral("id"), doc}});
    open();
    ASSERT_TRUE(lines().empty());
    QString caption = QStringLiteral("unset");
    int detailPartner = -1;
    int detailLines = -1;
    dialogs.expectModal(QString(), [&](QDialog &dialog) {
        auto &detail = dynamic_cast<TSpaPartnerDetailForm &>(dialog);
        caption = detail.windowTitle();
        detailPartner = detail.PartnerID();
        detailLines = SpaDM->SpaPartnerDetailCDS->recordCount();
    });
    // There is no row to aim at, so the click goes to a fixed point of the empty viewport.
    QTest::mouseDClick(form->SpaPartnerDBG->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(caption.isEmpty());
    EXPECT_EQ(detailPartner, 0);
    EXPECT_EQ(detailLines, 1);
}

TEST_F(PartnerFormTest, WheelMovesTheGridOneLinePerNotch)
{
    fill();
    open();
    form->SpaPartnerDBG->setFocus();
    // Starts in the middle of three rows, so that a step is possible in both directions.
    SpaDM->SpaPartnerCDS->setCurrentRow(1);
    auto turn = [this](int delta) {
        QWidget *viewport = form->SpaPartnerDBG->viewport();
        const QPointF at(20, 20);
        // Qt reports a wheel's turn in eighths of a degree, and 120 is one notch of a common
        // mouse. Positive turns go up: 120 moves from row 1 to row 0, and two turns of -120 then
        // lead to row 2.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    };
    turn(120);
    EXPECT_EQ(SpaDM->SpaPartnerCDS->currentRow(), 0);
    turn(-120);
    turn(-120);
    EXPECT_EQ(SpaDM->SpaPartnerCDS->currentRow(), 2);
}

TEST_F(PartnerFormTest, EscAndCloseButtonCloseTheWindowWhichFreesItself)
{
    open();
    // This window was opened with OnClose::Keep, so it can still be asked whether it is visible
    // after closing.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());

    // Made with the default closing behaviour, so nothing here owns it. QPointer becomes null when
    // the object is destroyed, which makes the deletion observable.
    QPointer<TSpaPartnerForm> owned = host::createForm<TSpaPartnerForm>(nullptr);
    EXPECT_EQ(owned->windowTitle(), QStringLiteral("Partneri"));
    EXPECT_EQ(owned->size(), QSize(444, 418));
    // A fixed size: the hints are explicit, without a maximise button.
    EXPECT_TRUE(owned->windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(owned->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(owned->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(owned->minimumSize(), owned->maximumSize());
    owned->show();
    owned->CloseButton->click();
    // A deferred delete waits for control to return to an event loop, which does not happen inside
    // a test body. It is therefore delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(owned.isNull());
}

// A second client holding the totals kept per partner, so that a load waits for it.
class TableLock
{
public:
    // A table lock belongs to the session that took it, so this needs a connection of its own.
    // WRITE is required, since a READ lock would let the load's reading through.
    explicit TableLock(const db::ConnectionParams &params)
    {
        m_connection.open(params);
        m_database = params.database;
        m_connection.execute(QStringLiteral("LOCK TABLES spapartnertotal WRITE"));
    }
    void release() { m_connection.execute(QStringLiteral("UNLOCK TABLES")); }
    // True once a statement of the test's database waits for this lock.
    bool waitedFor() { return spatest::statementWaitsOnLock(m_connection, m_database); }

private:
    db::Connection m_connection;
    QString m_database;
};

TEST_F(PartnerFormTest, LoadRunsBesideTheEventLoopWhichKeepsTurning)
{
    fill();
    // Declared before the object that watches it, and so destroyed after it: both lambdas hold the
    // lock by reference.
    TableLock lock(fx.params());
    // The lock is released from the event loop once the load waits for it:
    // the loop turned while the load was held.
    spatest::WhenReady release([&] { return lock.waitedFor(); }, [&] { lock.release(); });
    // If the load ran on the event loop's own thread, the loop would stand still, the release
    // would not come, and this call would not return.
    open();
    EXPECT_TRUE(release.done());
    EXPECT_FALSE(ui::BackgroundLoad::isRunning());
    EXPECT_EQ(lines(), AllLines);
    EXPECT_EQ(form->SpaPartnerDBG->model()->rowCount(), 3);
}

struct StopCase
{
    const char *name;
    std::function<void()> stop;
};

class PartnerStopTest : public PartnerFormTest, public testing::WithParamInterface<StopCase>
{
};

TEST_P(PartnerStopTest, StoppedLoadShowsNoLinesWithThePartnerItWasForAndOsveziLoadsThem)
{
    fill();
    open();
    {
        // Taken after open(), so the first load of all partners runs freely and only the load for
        // Bora is held.
        TableLock lock(fx.params());
        bool stillRunning = false;
        // Stopped once the load waits for the lock and offers its stop window.
        spatest::WhenReady stop([&] { return lock.waitedFor() && spatest::stopWindowShown(); }, [&] {
            stillRunning = ui::BackgroundLoad::isRunning();
            GetParam().stop();
        });
        fx.console().partner->willSelect({QStringLiteral("Bora"), int(bora)});
        form->PartnerButtonClick();
        EXPECT_TRUE(stillRunning);
        // The lock is held until here: the load was ended by the stop. No
        // line of all partners stays under Bora's name.
        EXPECT_TRUE(lines().empty());
        EXPECT_EQ(form->PartnerID(), int(bora));
        EXPECT_EQ(form->PartnerEdit->text(), QStringLiteral("Bora"));
        EXPECT_TRUE(form->LoadNoticeLabel->isVisible());
        EXPECT_EQ(form->LoadNoticeLabel->text(),
                  QStringLiteral("Učitavanje je prekinuto, pa tabela nema redova. Za novi pokušaj izaberite „Osveži“."));
        EXPECT_TRUE(form->isVisible());
        lock.release();
    }
    // Repeats the load for the partner still chosen, now that the lock is gone, and hides the
    // notice again.
    form->RefreshButton->click();
    EXPECT_EQ(lines(), std::vector<Line>{AllLines[1]});
    EXPECT_EQ(form->PartnerID(), int(bora));
    EXPECT_FALSE(form->LoadNoticeLabel->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Stops, PartnerStopTest,
    testing::Values(StopCase{"Esc", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
                    StopCase{"StopButton",
                             [] {
                                 // The stop window is found among the top-level widgets by its
                                 // object name. The search runs when the case is carried out,
                                 // since the window does not exist when the parameters are made.
                                 for (QWidget *w : QApplication::topLevelWidgets()) {
                                     if (w->objectName() == QStringLiteral("BackgroundLoadStop") && w->isVisible())
                                         w->findChild<QPushButton *>(QStringLiteral("StopButton"))->click();
                                 }
                             }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PartnerFormTest, FailedLoadIsReportedWithNoLinesAndTheWindowStaysUsable)
{
    fill();
    open();
    // With the table renamed, the load's statement fails on the server, not in the connection,
    // which stays usable for the way back.
    fx.connection().execute(QStringLiteral("RENAME TABLE spapartnertotal TO spapartnertotal_away"));
    fx.console().partner->willSelect({QStringLiteral("Bora"), int(bora)});
    // The slot is called directly instead of through the button, because Qt does not support
    // exceptions that travel through its signal and event delivery.
    EXPECT_THROW(form->PartnerButtonClick(), db::DatabaseError);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(form->PartnerID(), int(bora));
    EXPECT_EQ(form->LoadNoticeLabel->text(),
              QStringLiteral("Učitavanje nije uspelo, pa tabela nema redova. Za novi pokušaj izaberite „Osveži“."));
    EXPECT_FALSE(ui::BackgroundLoad::isRunning());

    fx.connection().execute(QStringLiteral("RENAME TABLE spapartnertotal_away TO spapartnertotal"));
    form->RefreshButton->click();
    EXPECT_EQ(lines(), std::vector<Line>{AllLines[1]});
    EXPECT_FALSE(form->LoadNoticeLabel->isVisible());
}

} // namespace
