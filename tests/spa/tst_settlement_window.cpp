// "Obračun provizije" through its windows: the preview is the commission
// report's, "Zaključi" stores it and shows what was stored, print and CSV
// go to the console's wizards, a pay slip lists the employee's items, the
// list shows the latest period first and reopens; the front desk finds the
// commands disabled; the editor keeps a settled work order read-only but
// for the payment; the recalculation leaves settled items alone and says so.

#include "platform/db/dataset.h"
#include "platform/ui/action.h"
#include "platform/ui/dbgrid.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "spa/forms/SpaRecalcPreviewUnit.h"
#include "spa/forms/SpaSettlementUnit.h"
#include "spa/forms/SpaViewerUnit.h"
#include "spa/host/createform.h"
#include "spa/host/hosttexts.h"
#include "tests/spa/support/roleaccount.h"
#include "tests/spa/tst_detail_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <iostream>

namespace {

QDateTime at(int y, int m, int d, int h = 10)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// Employee's caption -> items, base and commission, as a grid's lines hold them.
std::map<QString, std::tuple<qint64, double, double>> linesOf(db::MemDataset &ds)
{
    std::map<QString, std::tuple<qint64, double, double>> found;
    for (ds.first(); !ds.eof(); ds.next())
        found[ds.fieldByName(QStringLiteral("Employee")).asString()] = {
            ds.fieldByName(QStringLiteral("Items")).asInt64(), ds.fieldByName(QStringLiteral("SumValue")).asDouble(),
            ds.fieldByName(QStringLiteral("SumCommission")).asDouble()};
    return found;
}

class SettlementWindowTest : public DetailTest
{
protected:
    qint64 ana = 0, product = 0, march = 0, marchItem = 0;

    void fill()
    {
        ana = fx.addEmployee(QStringLiteral("Ana"), QStringLiteral("Anić"));
        const qint64 client = fx.addPartner(QStringLiteral("Klijent Prvi"));
        product = fx.addProduct(QStringLiteral("M1"), {}, QStringLiteral("Masaža"), 1, 0);
        march = fx.addWorkOrder(QStringLiteral("1/24"), at(2024, 3, 1, 0), client);
        marchItem = fx.addItem(march, product, 100, 20, ana, 10);
        fx.addItem(march, product, 0.15, 0, ana, 10, 2); // 0.015: 0.02 per item
        fx.addItem(march, product, 20, 0, 0, 0, 3);
        const qint64 april = fx.addWorkOrder(QStringLiteral("2/24"), at(2024, 4, 1, 0));
        fx.addItem(april, product, 500, 0, ana, 10);
    }

    std::unique_ptr<TSpaSettlementForm> openPreview(const QDate &from, const QDate &to)
    {
        std::unique_ptr<TSpaSettlementForm> w(
            host::createForm<TSpaSettlementForm>(nullptr, qint64(0), TSpaSettlementForm::OnClose::Keep));
        w->SetRange(from, to);
        EXPECT_TRUE(w->Load());
        return w;
    }
};

const std::map<QString, std::tuple<qint64, double, double>> March = {
    {QStringLiteral("(bez zaposlenog)"), {1, 20.00, 0.00}},
    {QStringLiteral("Ana Anić"), {2, 100.15, 10.02}},
};

TEST_F(SettlementWindowTest, PreviewClosePrintPaySlipListAndReopen)
{
    fill();
    auto w = openPreview(QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_EQ(linesOf(*SpaDM->SpaSettlementCDS), March);
    EXPECT_TRUE(w->SummaryLabel->text().contains(QStringLiteral("još nije zaključeno")));
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM spasettlement").toLongLong(), 0) << "the preview writes nothing";

    // "Zaključi" asks, then shows what was stored.
    dialogs.expectMessage(ui::MessageKind::Confirmation, QStringLiteral("2024-03-01 – 2024-03-31"), ui::Button::Yes);
    w->SettleButton->click();
    ASSERT_GT(w->SettlementID(), 0);
    EXPECT_EQ(linesOf(*SpaDM->SpaSettlementCDS), March);
    EXPECT_EQ(w->TotalCommission(), 10.02);
    EXPECT_FALSE(w->SettleButton->isVisible() && w->SettleButton->isEnabled());
    EXPECT_FALSE(w->FromDateEdit->isEnabled());
    EXPECT_TRUE(w->SummaryLabel->text().startsWith(QStringLiteral("Zaključen obračun")));

    w->PrintButton->click();
    w->ExportButton->click();
    ASSERT_EQ(fx.console().wizardCalls.size(), 2u);
    const QString title = QStringLiteral("title:Obračun provizije %1, 2024-03-01 – 2024-03-31;header:").arg(w->SettlementID());
    EXPECT_EQ(fx.console().wizardCalls[0].name, QStringLiteral("Štampa"));
    EXPECT_EQ(fx.console().wizardCalls[0].params, title + w->SummaryLabel->text());
    EXPECT_EQ(fx.console().wizardCalls[0].activeGrid, w->Grid);
    EXPECT_EQ(fx.console().wizardCalls[1].name, host::_CMN_EXPORT_WIZ_NAME);
    EXPECT_EQ(fx.console().wizardCalls[1].activeGrid, w->Grid);

    // Ana's pay slip: her two items of the settlement, printed under her name.
    ASSERT_TRUE(SpaDM->SpaSettlementCDS->locate(QStringLiteral("employeeid"), qlonglong(ana)));
    dialogs.expectModal(QStringLiteral("Platni listić: Ana Anić"), [&](QDialog &slip) {
        auto &form = static_cast<TSpaPaySlipForm &>(slip);
        EXPECT_EQ(SpaDM->SpaPaySlipCDS->recordCount(), 2);
        double commission = 0;
        for (SpaDM->SpaPaySlipCDS->first(); !SpaDM->SpaPaySlipCDS->eof(); SpaDM->SpaPaySlipCDS->next())
            commission += SpaDM->SpaPaySlipCDS->fieldByName(QStringLiteral("Commission")).asDouble();
        EXPECT_DOUBLE_EQ(commission, 10.02);
        form.PrintButton->click();
        ASSERT_EQ(fx.console().wizardCalls.size(), 3u);
        EXPECT_TRUE(fx.console().wizardCalls[2].params.startsWith(
            QStringLiteral("title:Platni listić: Ana Anić, 2024-03-01 – 2024-03-31;")));
        slip.reject();
    });
    w->PaySlipButton->click();

    // April closed too: the list shows it first; opened, it is reopened with a reason.
    const qint64 aprilId = SpaDM->CloseSettlement(QDate(2024, 4, 1), QDate(2024, 4, 30));
    std::unique_ptr<TSpaSettlementListForm> list(
        host::createForm<TSpaSettlementListForm>(nullptr, TSpaSettlementListForm::OnClose::Keep));
    ASSERT_EQ(SpaDM->SpaSettlementListCDS->recordCount(), 2);
    SpaDM->SpaSettlementListCDS->first();
    EXPECT_EQ(SpaDM->SpaSettlementListCDS->fieldByName(QStringLiteral("spasettlementid")).asInt64(), aprilId);
    dialogs.expectModal(QStringLiteral("Obračun provizije"), [&](QDialog &opened) {
        auto &form = static_cast<TSpaSettlementForm &>(opened);
        EXPECT_EQ(form.SettlementID(), aprilId);
        dialogs.expectInput(QStringLiteral("pogrešna cena masaže"));
        EXPECT_TRUE(form.ReopenButtonExecute());
        EXPECT_EQ(form.SettlementID(), 0);
        opened.reject();
    });
    list->OpenButton->click();
    EXPECT_EQ(SpaDM->SpaSettlementListCDS->recordCount(), 1) << "the list after the reopen";
    EXPECT_EQ(fx.scalar("SELECT reason FROM spaaudit WHERE kind = 'settlement-reopen'").toString(),
              QStringLiteral("pogrešna cena masaže"));
}

TEST_F(SettlementWindowTest, TheFrontDeskFindsTheCommandsDisabled)
{
    fill();
    fx.console().security->role = host::ISecurityModule::Role::FrontDesk;
    auto w = openPreview(QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_FALSE(w->SettleButton->isEnabled());
    EXPECT_EQ(w->SettleButton->toolTip(), TSpaSettlementForm::ManagerOnlyText());
    EXPECT_FALSE(w->CloseButtonExecute());
    w.reset();
    std::unique_ptr<TSpaViewerForm> viewer(host::createForm<TSpaViewerForm>(nullptr));
    EXPECT_FALSE(viewer->SpaSettlement->isEnabled());
    EXPECT_EQ(viewer->SpaSettlement->toolTip(), TSpaSettlementForm::ManagerOnlyText());
    EXPECT_EQ(viewer->SpaSettlement->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    viewer->SpaSettlementExecute(); // opens nothing (no dialog is expected)
    viewer.reset();
    fx.console().security->role = host::ISecurityModule::Role::Manager;
    viewer.reset(host::createForm<TSpaViewerForm>(nullptr));
    EXPECT_TRUE(viewer->SpaSettlement->isEnabled());
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM spasettlement").toLongLong(), 0);
}

// The editor on a settled work order: everything but the payment is
// read-only, a line says why, and a payment is still saved.
TEST_F(SettlementWindowTest, TheEditorKeepsASettledWorkOrderReadOnlyButThePayment)
{
    fill();
    SpaDM->CloseSettlement(QDate(2024, 3, 1), QDate(2024, 3, 31));
    existingWorkOrder(march);
    openEditor();
    ASSERT_GT(form->SettlementID(), 0);
    ASSERT_NE(form->SettledLabel, nullptr);
    EXPECT_TRUE(form->SettledLabel->text().contains(QStringLiteral("samo plaćanje")));
    EXPECT_TRUE(form->DateTimeDBE->isReadOnly());
    EXPECT_TRUE(form->NumberDBE->isReadOnly());
    EXPECT_FALSE(form->DocumentItemDBG->testOption(ui::GridOption::Editing));
    EXPECT_FALSE(form->PaymentDBE->isReadOnly());
    form->AddItemExecute();
    EXPECT_EQ(items()->recordCount(), 3);

    doc()->edit();
    docField("paymentvalue").setDouble(50);
    form->ActionList->updateActions();
    ASSERT_TRUE(form->CustomApply->isEnabled());
    form->CustomApply->execute();
    EXPECT_DOUBLE_EQ(fx.scalar("SELECT paymentvalue FROM spadocument WHERE spadocumentid = :id", {{"id", march}})
                         .toDouble(),
                     50);

    // An open work order has no such line.
    form.reset();
    existingWorkOrder(fx.scalar("SELECT spadocumentid FROM spadocument WHERE number = '2/24'").toLongLong());
    openEditor();
    EXPECT_EQ(form->SettlementID(), 0);
    EXPECT_EQ(form->SettledLabel, nullptr);
}

// The lock through the editor, for each account: a change the editor's
// controls no longer offer, made on its datasets all the same, and a new work
// order dated in the closed period, are refused on saving with the sentence
// that the period is closed, and nothing changes.
TEST_F(SettlementWindowTest, TheEditorsSavesIntoAClosedPeriodAreRefusedForEveryAccount)
{
    fill();
    SpaDM->CloseSettlement(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const auto state = [this] {
        return fx.scalar("SELECT CONCAT((SELECT COUNT(*) FROM spadocument), ':', "
                         "(SELECT GROUP_CONCAT(quantity, '/', spadocumentid ORDER BY spadocumentitemid) "
                         "FROM spadocumentitem), ':', (SELECT GROUP_CONCAT(documentdatetime) FROM spadocument))")
            .toString();
    };
    const QString before = state();
    struct Attempt
    {
        const char *name;
        std::function<void()> make;
    };
    const Attempt attempts[] = {
        {"quantity", [this] {
             existingWorkOrder(march);
             openEditor();
             items()->first();
             items()->edit();
             itemField("quantity").setDouble(2);
             items()->post();
         }},
        {"date", [this] {
             existingWorkOrder(march);
             openEditor();
             doc()->edit();
             docField("documentdatetime").setDateTime(at(2024, 4, 2));
         }},
        {"new work order", [this] {
             newWorkOrder();
             docField("documentdatetime").setDateTime(at(2024, 3, 15));
             openEditor();
             form->AddDocumentItem(DetailTest::product(QStringLiteral("M1"), QStringLiteral("Masaža"), 1, 0));
         }},
    };
    spatest::RoleAccount desk(fx, "spa_front_desk");
    spatest::RoleAccount manager(fx, "spa_manager");
    for (db::Connection *account : {&desk.connection, &manager.connection, &fx.connection()}) {
        SpaDM->SetZConnection(account);
        for (const Attempt &attempt : attempts) {
            SCOPED_TRACE(attempt.name);
            attempt.make();
            dialogs.expectMessage(ui::MessageKind::Error, QStringLiteral("Period je zaključen obračunom provizije"));
            QTest::mouseClick(form->OKButton, Qt::LeftButton);
            EXPECT_TRUE(form->isVisible());
            dialogs.verifyAllShown();
            form.reset();
            if (doc()->isEditing())
                doc()->cancel();
            if (items()->isActive())
                items()->cancelUpdates();
        }
    }
    SpaDM->SetZConnection(&fx.connection());
    EXPECT_EQ(state(), before);
    // Deleting a settled item is stopped in the editor before it is sent.
    existingWorkOrder(march);
    openEditor();
    EXPECT_THROW(items()->remove(), host::ValidationError);
    EXPECT_EQ(items()->recordCount(), 3);
}

// The recalculation skips settled items; its preview counts them.
TEST_F(SettlementWindowTest, TheRecalculationSkipsSettledItemsAndCountsThem)
{
    fill();
    fx.addProductRule(ana, product, 15); // every item of Ana's would go from 10 % to 15 %
    SpaDM->CloseSettlement(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const TSpaRecalcPreview preview = SpaDM->PreviewProfitRecalculation(QDate(2024, 3, 1), QDate(2024, 4, 30), 0);
    EXPECT_EQ(preview.Changed, 1);
    EXPECT_EQ(preview.Skipped, 2);
    // The commission after is April's at 15 % and March's as it stays.
    EXPECT_DOUBLE_EQ(preview.CommissionAfter, 75 + 10.02);
    qint64 skipped = -1;
    EXPECT_EQ(SpaDM->RecalculateProfitPercents(QDate(2024, 3, 1), QDate(2024, 4, 30), 0, nullptr, {}, &skipped), 1);
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM spadocumentitem WHERE profitpercent = 10").toLongLong(), 2);

    std::unique_ptr<TSpaRecalcPreviewForm> shown(host::createForm<TSpaRecalcPreviewForm>(
        nullptr, SpaDM->PreviewProfitRecalculation(QDate(2024, 3, 1), QDate(2024, 4, 30), 0), QStringLiteral("x"),
        TSpaRecalcPreviewForm::OnClose::Keep));
    EXPECT_TRUE(shown->SummaryLabel->text().contains(QStringLiteral("Preskočeno stavki iz zaključenih obračuna provizije: 2")))
        << shown->SummaryLabel->text().toStdString();
}

// Not tests: take the guide's pictures of a closed settlement and of a pay
// slip into the folder SPA_SCREENSHOT_DIR names (as the reports' pictures:
// tests/support/mariadb-fixture start /tmp/spashot, then this binary with
// SPA_TEST_SOCKET=/tmp/spashot/s QT_QPA_PLATFORM=offscreen
// --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_*Screenshot').
TEST_F(SettlementWindowTest, DISABLED_SettlementScreenshots)
{
    const QString dir = qEnvironmentVariable("SPA_SCREENSHOT_DIR");
    ASSERT_FALSE(dir.isEmpty()) << "SPA_SCREENSHOT_DIR is not set";
    fill();
    const qint64 bora = fx.addEmployee(QStringLiteral("Bora"), QStringLiteral("Borić"));
    const qint64 client = fx.addPartner(QStringLiteral("Jelena Jović"));
    const qint64 facial = fx.addProduct(QStringLiteral("T2"), {}, QStringLiteral("Tretman lica"), 1, 0);
    for (int d = 4; d <= 28; d += 3) {
        const qint64 order = fx.addWorkOrder(QStringLiteral("%1/24").arg(d + 10), at(2024, 3, d, 9 + d % 8), client);
        fx.addItem(order, facial, 35 + d, 20, d % 2 ? ana : bora, d % 2 ? 10 : 12.5);
        fx.addItem(order, product, 24, 20, bora, 12.5, 2);
    }
    fx.connection().execute(QStringLiteral("UPDATE spadocumentitem SET productname = "
                                           "IF(productid = :facial, 'Tretman lica', 'Masaža')"),
                            {{QStringLiteral("facial"), facial}});
    auto w = openPreview(QDate(2024, 3, 1), QDate(2024, 3, 31));
    dialogs.expectMessage(ui::MessageKind::Confirmation, QStringLiteral("2024-03-01"), ui::Button::Yes);
    w->SettleButton->click();
    w->show();
    QApplication::processEvents();
    const QString file = dir + QStringLiteral("/settlement.png");
    ASSERT_TRUE(w->grab().save(file)) << file.toStdString();
    std::cout << "wrote " << file.toStdString() << std::endl;

    ASSERT_TRUE(SpaDM->SpaSettlementCDS->locate(QStringLiteral("employeeid"), qlonglong(bora)));
    dialogs.expectModal(QStringLiteral("Platni listić"), [&](QDialog &slip) {
        QApplication::processEvents();
        const QString slipFile = dir + QStringLiteral("/payslip.png");
        EXPECT_TRUE(slip.grab().save(slipFile)) << slipFile.toStdString();
        std::cout << "wrote " << slipFile.toStdString() << std::endl;
        slip.reject();
    });
    w->PaySlipButton->click();
}

} // namespace
