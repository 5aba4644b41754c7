// Every report window keeps its lines in a dataset of the data module, which
// outlives the window. A window whose first load is stopped, or fails, after
// an earlier opening left other lines there shows an empty grid with a line
// that says so, its choice shown matches what it loads, and its own command
// loads the lines again.

#include "platform/db/dataset.h"
#include "platform/db/errors.h"
#include "platform/ui/backgroundload.h"
#include "platform/ui/dbgrid.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaAuditUnit.h"
#include "spa/forms/SpaCommissionUnit.h"
#include "spa/forms/SpaPartnerDetailUnit.h"
#include "spa/forms/SpaPartnerUnit.h"
#include "spa/forms/SpaStatementUnit.h"
#include "spa/host/createform.h"
#include "tests/spa/support/spafixture.h"
#include "tests/support/eventwaits.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What the test knows of the rows it made.
struct Rows
{
    qint64 ana = 0, bora = 0;       // partners
    qint64 mila = 0, ivan = 0;      // employees
};

// One report window as the cases drive it.
struct Window
{
    std::unique_ptr<QDialog> dialog;
    db::MemDataset *lines = nullptr;
    QLabel *notice = nullptr;        // the line about a stopped or failed load
    QPushButton *again = nullptr;    // the command that loads again
    std::function<QString()> choice; // the choice shown (partner, employee)
};

struct WindowCase
{
    const char *name;
    const char *lockedTable; // what the first load reads, held by another client
    // Opens the window and lets its first load run.
    std::function<Window(spatest::SpaFixture &, const Rows &)> open;
    // Narrows an opened window to a choice other than the new window's.
    std::function<void(spatest::SpaFixture &, Window &, const Rows &)> narrow;
    QString againCaption;   // as the notice names it
    QString choiceShown;    // by the new window
};

QDateTime today(int hour)
{
    return QDateTime(QDate::currentDate(), QTime(hour, 0));
}

Window reportWindow(TSpaReportFrame *form, db::MemDataset *lines, std::function<QString()> choice)
{
    Window w{std::unique_ptr<QDialog>(form), lines, form->SummaryLabel, form->FindButton, std::move(choice)};
    return w;
}

const WindowCase Cases[] = {
    {"Partners", "spapartnertotal",
     [](spatest::SpaFixture &, const Rows &) {
         auto *form = host::createForm<TSpaPartnerForm>(nullptr, TSpaPartnerForm::OnClose::Keep);
         return Window{std::unique_ptr<QDialog>(form), SpaDM->SpaPartnerCDS, form->LoadNoticeLabel,
                       form->RefreshButton, [form] { return form->PartnerEdit->text(); }};
     },
     [](spatest::SpaFixture &fx, Window &w, const Rows &r) {
         fx.console().partner->willSelect({QStringLiteral("Bora"), int(r.bora)});
         static_cast<TSpaPartnerForm *>(w.dialog.get())->PartnerButtonClick();
     },
     QStringLiteral("„Osveži“"), QString()},
    {"PartnerDetail", "spadocumenttotal",
     [](spatest::SpaFixture &, const Rows &) {
         // Opened for the current line of the balances: Ana's, the first by name.
         SpaDM->SpaPartnerCDS->first();
         auto *form = host::createForm<TSpaPartnerDetailForm>(nullptr, TSpaPartnerDetailForm::OnClose::Keep);
         return Window{std::unique_ptr<QDialog>(form), SpaDM->SpaPartnerDetailCDS, form->LoadNoticeLabel,
                       form->FindButton, [form] { return form->FromDateEdit->text(); }};
     },
     [](spatest::SpaFixture &, Window &w, const Rows &) {
         auto *form = static_cast<TSpaPartnerDetailForm *>(w.dialog.get());
         form->FromDateEdit->setText(QDate::currentDate().addYears(-5).toString(QStringLiteral("yyyy-MM-dd")));
         form->FindButton->click();
     },
     QStringLiteral("„Prikaži“"), QDate(QDate::currentDate().year(), 1, 1).toString(QStringLiteral("yyyy-MM-dd"))},
    {"Commission", "spaemployeeday",
     [](spatest::SpaFixture &, const Rows &) {
         auto *form = host::createForm<TSpaCommissionForm>(nullptr, TSpaCommissionForm::OnClose::Keep);
         return reportWindow(form, SpaDM->SpaCommissionCDS, [form] { return form->ChooserEdit->text(); });
     },
     [](spatest::SpaFixture &fx, Window &w, const Rows &r) {
         fx.console().employee->willSelect({r.ivan, QStringLiteral("Ivan"), QStringLiteral("Ivić")});
         static_cast<TSpaCommissionForm *>(w.dialog.get())->ChooserButtonClick();
     },
     QStringLiteral("„Prikaži“"), QString()},
    {"CommissionItems", "spadocumentitem",
     [](spatest::SpaFixture &, const Rows &r) {
         const QDate day = QDate::currentDate();
         auto *form = host::createForm<TSpaCommissionItemsForm>(nullptr, r.mila, QStringLiteral("Mila Milić"), day,
                                                                day, TSpaCommissionItemsForm::OnClose::Keep);
         return reportWindow(form, SpaDM->SpaCommissionItemsCDS, [form] { return form->windowTitle(); });
     },
     nullptr, QStringLiteral("„Osveži“"), QStringLiteral("Zarada: Mila Milić")},
    {"Statement", "spadocumenttotal",
     [](spatest::SpaFixture &, const Rows &r) {
         const QDate day = QDate::currentDate();
         auto *form = host::createForm<TSpaStatementForm>(nullptr, r.bora, QStringLiteral("Bora"), day, day,
                                                          TSpaStatementForm::OnClose::Keep);
         return reportWindow(form, SpaDM->SpaStatementCDS, [form] { return form->ChooserEdit->text(); });
     },
     [](spatest::SpaFixture &fx, Window &w, const Rows &r) {
         fx.console().partner->willSelect({QStringLiteral("Ana"), int(r.ana)});
         static_cast<TSpaStatementForm *>(w.dialog.get())->ChooserButtonClick();
     },
     QStringLiteral("„Prikaži“"), QStringLiteral("Bora")},
    {"Audit", "spaaudit",
     [](spatest::SpaFixture &, const Rows &) {
         auto *form = host::createForm<TSpaAuditForm>(nullptr, TSpaAuditForm::OnClose::Keep);
         return reportWindow(form, SpaDM->SpaAuditCDS, [form] { return form->ChooserEdit->text(); });
     },
     [](spatest::SpaFixture &fx, Window &w, const Rows &r) {
         fx.console().employee->willSelect({r.ivan, QStringLiteral("Ivan"), QStringLiteral("Ivić")});
         static_cast<TSpaAuditForm *>(w.dialog.get())->ChooserButtonClick();
     },
     QStringLiteral("„Prikaži“"), QString()},
};

// A second client holding a table, so that a load waits for it.
class TableLock
{
public:
    TableLock(const db::ConnectionParams &params, const QString &table)
    {
        m_connection.open(params);
        m_database = params.database;
        m_connection.execute(QStringLiteral("LOCK TABLES %1 WRITE").arg(table));
    }
    void release() { m_connection.execute(QStringLiteral("UNLOCK TABLES")); }
    bool waitedFor() { return spatest::statementWaitsOnLock(m_connection, m_database); }

private:
    db::Connection m_connection;
    QString m_database;
};

class StoppedFirstLoad : public testing::TestWithParam<WindowCase>
{
protected:
    spatest::SpaFixture fx;
    ScriptedDialogs dialogs;
    Rows rows;
    int linesOfTheEarlierOpening = 0;

    void TearDown() override { dialogs.verifyAllShown(); }

    // Two partners with today's work orders whose items two employees did,
    // and a change of a percentage by each employee: every window has lines.
    // The earlier opening leaves lines of another choice (or range) in the
    // data module's dataset.
    void SetUp() override
    {
        rows.ana = fx.addPartner(QStringLiteral("Ana"));
        rows.bora = fx.addPartner(QStringLiteral("Bora"));
        rows.mila = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
        rows.ivan = fx.addEmployee(QStringLiteral("Ivan"), QStringLiteral("Ivić"));
        const qint64 product = fx.addProduct(QStringLiteral("M1"), {}, QStringLiteral("Masaža"), 1, 0);
        const qint64 first = fx.addWorkOrder(QStringLiteral("1/26"), today(9), rows.ana, 10);
        fx.addItem(first, product, 100, 20, rows.mila, 10);
        fx.addItem(first, product, 50, 0, rows.ivan, 10, 2);
        const qint64 second = fx.addWorkOrder(QStringLiteral("2/26"), today(10), rows.bora, 5);
        fx.addItem(second, product, 30, 0, rows.ivan, 10);
        const qint64 third = fx.addWorkOrder(QStringLiteral("3/26"), today(11), rows.ana, 0);
        fx.addItem(third, product, 7, 0, rows.mila, 10);
        for (const qint64 employee : {rows.mila, rows.ivan}) {
            fx.connection().execute(QStringLiteral("INSERT INTO spaaudit (changedat, changedby, kind, employeeid, "
                                                   "oldpercent, newpercent) VALUES (:at, 'a@x', 'rule-update', :e, 5, 7)"),
                                    {{QStringLiteral("at"), today(8)}, {QStringLiteral("e"), employee}});
        }
        // The balances' current line names the detail's partner.
        std::unique_ptr<TSpaPartnerForm> partners(host::createForm<TSpaPartnerForm>(nullptr, TSpaPartnerForm::OnClose::Keep));

        const WindowCase &c = GetParam();
        Window earlier = c.open(fx, rows);
        if (c.narrow)
            c.narrow(fx, earlier, rows);
        linesOfTheEarlierOpening = earlier.lines->recordCount();
        ASSERT_GT(linesOfTheEarlierOpening, 0);
    }

    void expectEmptyWithNotice(const Window &w, const QString &says)
    {
        const WindowCase &c = GetParam();
        EXPECT_EQ(w.lines->recordCount(), 0);
        EXPECT_EQ(w.dialog->findChild<ui::DBGrid *>()->model()->rowCount(), 0);
        EXPECT_TRUE(w.notice->isVisibleTo(w.dialog.get()));
        EXPECT_TRUE(w.notice->text().contains(says)) << w.notice->text().toStdString();
        EXPECT_TRUE(w.notice->text().contains(c.againCaption)) << w.notice->text().toStdString();
        EXPECT_EQ(w.again->text().remove(u'&'), QString(c.againCaption).remove(u'„').remove(u'“'));
        EXPECT_EQ(w.choice(), c.choiceShown);
    }

    // The window's own command loads the lines of the choice shown.
    void expectLoadedAgain(Window &w)
    {
        w.again->click();
        EXPECT_FALSE(w.notice->isVisibleTo(w.dialog.get()) && w.notice->text().contains(QStringLiteral("Učitavanje")))
            << w.notice->text().toStdString();
        EXPECT_GT(w.lines->recordCount(), 0);
        EXPECT_EQ(w.choice(), GetParam().choiceShown);
    }
};

TEST_P(StoppedFirstLoad, ShowsNoLinesOfTheEarlierOpeningAndLoadsAgainOnItsCommand)
{
    const WindowCase &c = GetParam();
    Window w;
    {
        TableLock lock(fx.params(), QString::fromLatin1(c.lockedTable));
        bool stopped = false;
        spatest::WhenReady stop([&] { return lock.waitedFor() && spatest::stopWindowShown(); }, [&] {
            stopped = ui::BackgroundLoad::isRunning();
            // The window is not shown yet while its first load runs: the
            // stop window's own button.
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->objectName() == QStringLiteral("BackgroundLoadStop") && top->isVisible())
                    top->findChild<QPushButton *>(QStringLiteral("StopButton"))->click();
            }
        });
        w = c.open(fx, rows);
        ASSERT_TRUE(stopped);
        // The lock is held until here: the first load was ended by the stop.
        w.dialog->show();
        expectEmptyWithNotice(w, QStringLiteral("prekinuto"));
        lock.release();
    }
    expectLoadedAgain(w);
}

TEST_P(StoppedFirstLoad, FailedFirstLoadOpensTheWindowEmptyAndSaysSo)
{
    const WindowCase &c = GetParam();
    const QString table = QString::fromLatin1(c.lockedTable);
    fx.connection().execute(QStringLiteral("RENAME TABLE %1 TO %1_away").arg(table));
    dialogs.expectMessage(ui::MessageKind::Error, QString());
    Window w = c.open(fx, rows);
    dialogs.verifyAllShown();
    w.dialog->show();
    expectEmptyWithNotice(w, QStringLiteral("nije uspelo"));

    fx.connection().execute(QStringLiteral("RENAME TABLE %1_away TO %1").arg(table));
    expectLoadedAgain(w);
}

INSTANTIATE_TEST_SUITE_P(ReportWindows, StoppedFirstLoad, testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
