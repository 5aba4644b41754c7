// The profit recalculation cut off while it writes: one item in the middle of
// the range is held locked from a second connection, so the update stops
// there, inside its transaction, with the items before it locked for writing;
// then the server is killed and started again. The range must be all old;
// the next run makes it all new.

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaProfitUnit.h"
#include "spa/forms/SpaRecalcPreviewUnit.h"
#include "spa/host/createform.h"
#include "tests/spa/support/faulthelpers.h"
#include "tests/spa/support/spafixture.h"
#include "tests/support/scripteddialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int Items = 40;

using spatest::countOf;

// Waits until a connection (the recalculation writes on one of its own)
// runs the recalculation's update of this test's items, which the held row
// keeps waiting inside its transaction: 1 then, -1 when it never got there.
qint64 waitForBlockedUpdate(const db::ConnectionParams &params)
{
    db::Connection watcher;
    watcher.open(params);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    qint64 connectionId = 0;
    spatest::pollUntil(deadline, [&] {
        // Of this test's database only: other tests update items on the same server.
        const db::RowSet found = watcher.query(
            QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = :db AND "
                           "INFO LIKE 'UPDATE spadocumentitem%'"),
            {{QStringLiteral("db"), params.database}});
        if (found.rows.empty())
            return false;
        connectionId = found.rows.front().int64(0);
        return true;
    });
    // Under way while the held row is locked, the update cannot end: it
    // waits inside the transaction that has already written the run's
    // working tables.
    return connectionId == 0 ? -1 : 1;
}

// Items stored at 10 % whose rule says 15 %, and the rules window set to
// recalculate their month.
struct RecalcRange
{
    RecalcRange()
    {
        const qint64 mila = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
        const qint64 massage =
            fx.addProduct(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("Masaža"), 10, 20);
        fx.addProductRule(mila, massage, 15);
        const qint64 order = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
        for (int i = 0; i < Items; ++i)
            ids.push_back(fx.addItem(order, massage, 10, 20, mila, 10, i + 1));
        form.reset(host::createForm<TSpaProfitForm>(nullptr, TSpaProfitForm::OnClose::Keep));
        form->StartDateE->setText(QStringLiteral("2024-03-01"));
        form->EndDateE->setText(QStringLiteral("2024-03-31"));
    }

    spatest::SpaFixture fx;
    std::vector<qint64> ids;
    std::unique_ptr<TSpaProfitForm> form;
};

TEST(RecalcFaults, ServerKilledWhileTheRecalculationWrites)
{
    spatest::OwnServer server(QStringLiteral("/tmp/sparf-XXXXXX"));
    ASSERT_TRUE(server.folderIsValid());
    server.start();

    RecalcRange range;
    ScriptedDialogs dialogs;
    const std::vector<qint64> &ids = range.ids;
    const db::ConnectionParams params = range.fx.params();
    std::unique_ptr<TSpaProfitForm> &form = range.form;

    // An item in the middle of the range, held by another transaction.
    spatest::RowLock holder(
        params, QStringLiteral("SELECT profitpercent FROM spadocumentitem WHERE spadocumentitemid = :id FOR UPDATE"),
        {{QStringLiteral("id"), ids[Items / 2]}});

    std::atomic<qint64> lockedBeforeKill{-2};
    std::thread saboteur([&] {
        try {
            lockedBeforeKill = waitForBlockedUpdate(params);
            server.killAndRestart();
        } catch (const std::exception &e) {
            std::cerr << "saboteur: " << e.what() << '\n';
        }
    });
    dialogs.expectModal(QStringLiteral("Pregled preračuna"),
                        [](QDialog &d) { dynamic_cast<TSpaRecalcPreviewForm &>(d).WriteButton->click(); });
    EXPECT_THROW(form->RecalculateButtonClick(), db::DatabaseError);
    saboteur.join();
    // Released; the lock itself went with the server.
    holder.release();
    // Caught in the middle: the items before the held one taken, the rest not.
    EXPECT_GT(lockedBeforeKill.load(), 0) << "the update was not caught waiting inside its transaction";

    db::Connection check;
    check.open(params);
    const QString count = QStringLiteral("SELECT COUNT(*) FROM spadocumentitem WHERE profitpercent = :p");
    EXPECT_EQ(countOf(check, count, {{QStringLiteral("p"), 10.0}}), Items) << "the range is not all old";

    dialogs.expectModal(QStringLiteral("Pregled preračuna"),
                        [](QDialog &d) { dynamic_cast<TSpaRecalcPreviewForm &>(d).WriteButton->click(); });
    dialogs.expectMessage(ui::MessageKind::Information,
                          QStringLiteral("Preračun je izvršen. Izmenjeno stavki: %1.").arg(Items));
    form->RecalculateButtonClick();
    EXPECT_EQ(countOf(check, count, {{QStringLiteral("p"), 15.0}}), Items) << "the range is not all new";
    form.reset();
    dialogs.verifyAllShown();
}

// The write runs beside the interface: while it waits for a held row the
// event loop runs, and Esc does not stop it (a stop during its commit could
// not tell whether the change was stored); once the row is free it stores
// the whole range.
TEST(RecalcWrite, RunsBesideTheInterfaceAndCannotBeStopped)
{
    RecalcRange range;
    ScriptedDialogs dialogs;
    const std::vector<qint64> &ids = range.ids;
    const db::ConnectionParams params = range.fx.params();
    std::unique_ptr<TSpaProfitForm> &form = range.form;
    auto holder = std::make_unique<spatest::RowLock>(
        params, QStringLiteral("SELECT profitpercent FROM spadocumentitem WHERE spadocumentitemid = :id FOR UPDATE"),
        db::Params{{QStringLiteral("id"), ids[Items / 2]}});

    std::atomic<bool> blocked{false};
    std::thread watcher([&] { blocked = waitForBlockedUpdate(params) > 0; });
    int ticksWhileBlocked = 0;
    bool escapeSent = false;
    QWidget somewhere;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!blocked || !holder)
            return;
        if (++ticksWhileBlocked == 3) {
            QTest::keyClick(&somewhere, Qt::Key_Escape);
            escapeSent = true;
        } else if (ticksWhileBlocked == 10) {
            holder.reset();
        }
    });
    driver.start(20);
    dialogs.expectModal(QStringLiteral("Pregled preračuna"),
                        [](QDialog &d) { dynamic_cast<TSpaRecalcPreviewForm &>(d).WriteButton->click(); });
    dialogs.expectMessage(ui::MessageKind::Information,
                          QStringLiteral("Preračun je izvršen. Izmenjeno stavki: %1.").arg(Items));
    form->RecalculateButtonClick();
    watcher.join();
    EXPECT_TRUE(escapeSent) << "the event loop ran while the write waited";
    db::Connection check;
    check.open(params);
    EXPECT_EQ(countOf(check, QStringLiteral("SELECT COUNT(*) FROM spadocumentitem WHERE profitpercent = 15"), {}),
              Items);
    form.reset();
    dialogs.verifyAllShown();
}

} // namespace
