// Opening a day of the appointment book ("Raspored") in a book of a year's
// appointments.
//
// A private server holds APPOINTMENTS appointments (default 50,000) of 12
// employees, an hour each from 08:00, 132 a day over some 380 days, each with
// one service and its slot rows, written through the table's triggers. The
// project's figure: the day view of the window shown on a day in the middle
// of the book, from the command to a painted grid (the load runs beside the
// user interface on a connection of its own), best of RUNS runs on
// different days. The floor: the same two statements the load runs (the
// day's appointments and their services) fetched alone through the data
// layer on a kept connection, best of RUNS. The ratio shows what the window
// adds to the database's own work; the day view's goal is 100 ms.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "benchsupport.h"
#include "platform/db/connection.h"
#include "platform/ui/backgroundload.h"
#include "spa/data/SpaBook.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaBookUnit.h"
#include "spa/host/createform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

constexpr int Employees = 12;
constexpr int HoursADay = 11;
constexpr int PerDay = Employees * HoursADay;
constexpr int Runs = 7;
const QDate FirstDay(2026, 1, 5);

void fill(db::Connection &conn, int appointments)
{
    QElapsedTimer timer;
    timer.start();
    bench::createModuleTables(conn);
    conn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS employee (employeeid BIGINT NOT NULL PRIMARY KEY, "
                                "firstname VARCHAR(25) NOT NULL DEFAULT '', lastname VARCHAR(25) NOT NULL DEFAULT '')"));
    conn.execute(QStringLiteral("INSERT INTO employee SELECT seq, CONCAT('Ime', seq), CONCAT('Prezime', seq) "
                                "FROM seq_1_to_%1").arg(Employees));
    conn.execute(QStringLiteral("INSERT INTO partner SELECT seq, CONCAT('Klijent ', seq) FROM seq_1_to_2000"));
    conn.begin();
    // Appointment n: employee n % 12 + 1, day n / 132, hour 8 + (n % 132) / 12.
    conn.execute(QStringLiteral("INSERT INTO spaappointment (spaappointmentid, employeeid, partnerid, starttime, minutes, "
                                "state) SELECT seq + 1, seq MOD %1 + 1, seq MOD 2000 + 1, "
                                ":first + INTERVAL (seq DIV %2) DAY + INTERVAL (8 + (seq MOD %2) DIV %1) HOUR, 60, "
                                "ELT(seq MOD 10 + 1, 'done','done','done','done','done','done','booked','arrived',"
                                "'noshow','cancelled') FROM seq_0_to_%3")
                     .arg(Employees)
                     .arg(PerDay)
                     .arg(appointments - 1),
                 {{QStringLiteral("first"), QDateTime(FirstDay, QTime(0, 0))}});
    conn.execute(QStringLiteral("INSERT INTO spaappointmentservice (spaappointmentid, productid, productname, minutes, "
                                "sort) SELECT spaappointmentid, 1, 'Masaža', 60, 1 FROM spaappointment"));
    conn.commit();
    conn.execute(QStringLiteral("ANALYZE TABLE spaappointment, spaappointmentservice, spaappointmentslot"));
    std::printf("book: %d appointments, %lld slot rows, filled in %.1f s\n", appointments,
                conn.query(QStringLiteral("SELECT COUNT(*) FROM spaappointmentslot")).rows.at(0).int64(0),
                double(timer.elapsed()) / 1000);
}

} // namespace

int main(int argc, char **argv)
{
    bench::prepareWindows();
    QApplication app(argc, argv);
    const int appointments = bench::positiveArgument(argc, argv, 1, 50000);
    const int days = (appointments + PerDay - 1) / PerDay;
    try {
        bench::ScratchServer server;
        fill(server.connection, appointments);
        bench::DataModuleInPlace dataModule(server.connection);
        bench::QuietDialogs dialogs(true);
        bench::DialogsInPlace dialogsInPlace(&dialogs);

        std::unique_ptr<TSpaBookForm> form(host::createForm<TSpaBookForm>(nullptr, TSpaBookForm::OnClose::Keep));
        form->resize(1000, 560);
        form->show();
        QCoreApplication::processEvents();

        double project = std::numeric_limits<double>::max();
        int shown = 0;
        for (int run = 0; run < Runs; ++run) {
            const QDate day = FirstDay.addDays(days / 2 + run);
            QElapsedTimer timer;
            timer.start();
            form->ShowDay(day);
            form->Grid->viewport()->repaint();
            project = std::min(project, double(timer.nsecsElapsed()) / 1e6);
            shown = int(form->Model->Appointments().size());
        }

        // The same statements alone, on a kept connection of their own.
        db::Connection own;
        own.open(server.connection.params());
        double floor = std::numeric_limits<double>::max();
        std::size_t fetched = 0;
        for (int run = 0; run < Runs; ++run) {
            const QDate day = FirstDay.addDays(days / 2 + run);
            QElapsedTimer timer;
            timer.start();
            fetched = TSpaBook::Load(&own, QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))).size();
            floor = std::min(floor, double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("day view of %d employees, %d appointments of the day (best of %d)\n", Employees, shown, Runs);
        std::printf("  project: window ShowDay + paint   %8.2f ms (goal <= 100 ms)\n", project);
        std::printf("  floor:   the load's statements    %8.2f ms (%zu appointments)\n", floor, fetched);
        std::printf("ratio project/floor: %.2f (goal <= 10)\n", project / floor);
        form.reset();
        ui::BackgroundLoad::endAll();
        return dialogs.messages == 0 ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_book: %s\n", e.what());
        return 1;
    }
}
