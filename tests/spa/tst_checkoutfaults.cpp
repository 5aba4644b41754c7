// A check-out cut off at its worst moment: the work order and its items
// written, the appointment not yet marked done. The appointment's row is
// held locked from a second connection to catch that moment; then the
// editor's connection, the server or the program is killed. The database
// must hold the work order and the done appointment, or neither; the next
// "U redu" stores both once. A check-out whose appointment another
// workstation cancelled meanwhile stores nothing.

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "spa/data/SpaBook.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaBookUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "tests/spa/support/booksupport.h"
#include "tests/spa/support/faulthelpers.h"
#include "tests/support/eventwaits.h"
#include "tests/spa/support/spafixture.h"
#include "tests/spa/support/workstationrace.h"
#include "tests/support/scripteddialogs.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using spatest::countOf;

const QDateTime Start(QDate(2027, 3, 15), QTime(9, 0));

const QString AppointmentLock =
    QStringLiteral("SELECT spaappointmentid FROM spaappointment WHERE spaappointmentid = :id FOR UPDATE");

// What a check-out leaves in the database.
struct Outcome
{
    qint64 workOrders = 0;
    qint64 items = 0;
    QString appointment; // state and linked work order
    bool operator==(const Outcome &) const = default;
};

void PrintTo(const Outcome &o, std::ostream *os)
{
    *os << o.workOrders << " work orders, " << o.items << " items, appointment " << o.appointment.toStdString();
}

Outcome outcome(const db::ConnectionParams &params, qint64 appointment)
{
    db::Connection c;
    c.open(params);
    Outcome o;
    o.workOrders = countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocument"));
    o.items = countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocumentitem"));
    o.appointment = c.query(QStringLiteral("SELECT CONCAT(state, ' ', IFNULL(spadocumentid, '-')) FROM spaappointment "
                                           "WHERE spaappointmentid = :id"),
                            {{QStringLiteral("id"), appointment}})
                        .rows.at(0)
                        .text(0);
    return o;
}

// Waits until the save of that connection stands at marking the appointment
// done, then gives the work orders written but not committed: 1 when the
// moment is caught.
qint64 waitForBlockedCheckOut(const db::ConnectionParams &params, qint64 connectionId)
{
    db::Connection watcher;
    watcher.open(params);
    // The statement's text, and then its wait for the held row (before
    // that, it may still be reading its tables' triggers).
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    if (!spatest::waitForStatement(watcher, connectionId, QStringLiteral("INFO LIKE 'UPDATE spaappointment SET state%'"),
                                   deadline)
        || !spatest::pollUntil(deadline, [&] { return spatest::connectionWaitsOnRowLock(watcher, connectionId); }))
        return -1;
    const qint64 committed = countOf(watcher, QStringLiteral("SELECT COUNT(*) FROM spadocument"));
    watcher.execute(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"));
    return countOf(watcher, QStringLiteral("SELECT COUNT(*) FROM spadocument")) - committed;
}

enum class Fault { KillConnection, KillServer };

// The check-out stopped at the appointment, the fault, the checks, and the
// next "U redu".
void checkOutWithFault(Fault fault, const std::function<void()> &killServer)
{
    spatest::SpaFixture fx;
    spatest::BookSetup book(fx);
    ScriptedDialogs dialogs;
    const qint64 appointment = book.book(book.mila, Start, 75, TSpaState::Arrived);
    spatest::openWorkOrderList();
    std::unique_ptr<TSpaDetailForm> editor(
        TSpaBookForm::CheckOutEditor(nullptr, appointment, TSpaDetailForm::OnClose::Keep));
    ASSERT_TRUE(editor);
    editor->show();
    const db::ConnectionParams params = fx.params();
    const Outcome before = outcome(params, appointment);
    const qint64 editorConnection = fx.scalar(QStringLiteral("SELECT CONNECTION_ID()")).toLongLong();

    auto lock = std::make_unique<spatest::RowLock>(params, AppointmentLock,
                                                   db::Params{{QStringLiteral("id"), appointment}});
    std::atomic<qint64> uncommitted{-2};
    std::thread saboteur([&] {
        try {
            uncommitted = waitForBlockedCheckOut(params, editorConnection);
            if (fault == Fault::KillConnection) {
                db::Connection killer;
                killer.open(params);
                killer.execute(QStringLiteral("KILL CONNECTION %1").arg(editorConnection));
            } else {
                killServer();
            }
        } catch (const std::exception &e) {
            std::cerr << "saboteur: " << e.what() << '\n';
        }
    });
    EXPECT_THROW(editor->CustomOK->execute(), db::DatabaseError);
    saboteur.join();
    lock->release();
    EXPECT_EQ(uncommitted.load(), 1) << "the check-out was not caught between the work order and the appointment";

    // Neither the work order nor the appointment's change is stored; the
    // editor keeps the work order.
    EXPECT_EQ(outcome(params, appointment), before);
    EXPECT_EQ(before.appointment, QStringLiteral("arrived -"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(SpaDM->SpaDocumentItemZQ->pendingCount(), 2);

    editor->CustomOK->execute();
    EXPECT_FALSE(editor->isVisible());
    const qint64 document = SpaDM->SpaDocumentZQspadocumentid->asInt64();
    EXPECT_EQ(outcome(params, appointment), (Outcome{1, 2, QStringLiteral("done %1").arg(document)}));
    dialogs.verifyAllShown();
}

TEST(CheckOutFaults, ConnectionKilledBetweenTheWorkOrderAndTheAppointment)
{
    checkOutWithFault(Fault::KillConnection, {});
}

TEST(CheckOutFaults, ServerKilledBetweenTheWorkOrderAndTheAppointment)
{
    spatest::OwnServer server(QStringLiteral("/tmp/spaco-XXXXXX"));
    ASSERT_TRUE(server.folderIsValid());
    server.start();
    checkOutWithFault(Fault::KillServer, [&server] { server.killAndRestart(); });
}

// Another workstation cancels the appointment while its check-out is open:
// "U redu" stores nothing and says why; the editor keeps the work order.
TEST(CheckOutFaults, AnAppointmentCancelledMeanwhileStoresNoWorkOrder)
{
    spatest::SpaFixture fx;
    spatest::BookSetup book(fx);
    ScriptedDialogs dialogs;
    const qint64 appointment = book.book(book.mila, Start, 75, TSpaState::Arrived);
    spatest::openWorkOrderList();
    std::unique_ptr<TSpaDetailForm> editor(
        TSpaBookForm::CheckOutEditor(nullptr, appointment, TSpaDetailForm::OnClose::Keep));
    ASSERT_TRUE(editor);
    editor->show();
    db::Connection other;
    other.open(fx.params());
    other.execute(QStringLiteral("UPDATE spaappointment SET state = 'cancelled' WHERE spaappointmentid = :id"),
                  {{QStringLiteral("id"), appointment}});
    try {
        editor->CustomOK->execute();
        ADD_FAILURE() << "stored";
    } catch (const host::ValidationError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("radni nalog nije sačuvan"))) << e.message().toStdString();
    }
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(outcome(fx.params(), appointment), (Outcome{0, 0, QStringLiteral("cancelled -")}));
    EXPECT_EQ(SpaDM->SpaDocumentItemZQ->pendingCount(), 2);
    dialogs.verifyAllShown();
}

// The child: checks out the parent's appointment when told to.
TEST(CheckOutFaultChild, DISABLED_Run)
{
    const QString database = qEnvironmentVariable("SPA_FAULT_DB");
    ASSERT_FALSE(database.isEmpty());
    spatest::SpaFixture fx(spatest::TestDatabase::Existing{database});
    ScriptedDialogs dialogs;
    const db::RowSet products = fx.connection().query(
        QStringLiteral("SELECT p.productid, p.code, p.name, p.price, p.taxid, t.rate FROM product AS p "
                       "JOIN tax AS t ON t.taxid = p.taxid"));
    for (const db::Record &r : products.rows) {
        host::TProductDesc p;
        p.ProductID = r.int64(0);
        p.Code = r.text(1);
        p.Name = r.text(2);
        p.Price = r.dbl(3);
        p.TaxID = int(r.int64(4));
        p.TaxRate = r.dbl(5);
        fx.console().product->willFind(p.Code, true, false, {p});
    }
    spatest::openWorkOrderList();
    std::unique_ptr<TSpaDetailForm> editor(TSpaBookForm::CheckOutEditor(
        nullptr, qEnvironmentVariable("SPA_FAULT_APPOINTMENT").toLongLong(), TSpaDetailForm::OnClose::Keep));
    ASSERT_TRUE(editor);
    editor->show();
    std::cout << "READY " << fx.scalar(QStringLiteral("SELECT CONNECTION_ID()")).toLongLong() << std::endl;
    std::string go;
    std::getline(std::cin, go);
    editor->CustomOK->execute();
    std::cout << "SAVED" << std::endl;
}

TEST(CheckOutFaults, ProgramKilledBetweenTheWorkOrderAndTheAppointment)
{
    spatest::SpaFixture fx;
    spatest::BookSetup book(fx);
    const qint64 appointment = book.book(book.mila, Start, 75, TSpaState::Arrived);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SPA_FAULT_DB"), fx.params().database);
    env.insert(QStringLiteral("SPA_FAULT_APPOINTMENT"), QString::number(appointment));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=CheckOutFaultChild.DISABLED_Run")});
    ASSERT_TRUE(child.waitForStarted());
    const auto stop = qScopeGuard([&child] {
        child.kill();
        child.waitForFinished();
    });
    qint64 childConnection = 0;
    while (childConnection == 0 && child.waitForReadyRead(60000)) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("READY "))
                childConnection = line.mid(6).toLongLong();
        }
    }
    ASSERT_GT(childConnection, 0) << "the child did not get ready";

    spatest::RowLock lock(fx.params(), AppointmentLock, {{QStringLiteral("id"), appointment}});
    child.write("go\n");
    child.waitForBytesWritten();
    EXPECT_EQ(waitForBlockedCheckOut(fx.params(), childConnection), 1);
    child.kill();
    child.waitForFinished();
    lock.release();

    // The server rolls the dead program's transaction back once it notices.
    db::Connection c;
    c.open(fx.params());
    EXPECT_TRUE(spatest::pollUntil(
        std::chrono::steady_clock::now() + 30s,
        [&] {
            return countOf(c, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = :id"),
                           {{QStringLiteral("id"), childConnection}})
                == 0;
        },
        10ms));
    EXPECT_EQ(outcome(fx.params(), appointment), (Outcome{0, 0, QStringLiteral("arrived -")}));
}

} // namespace
