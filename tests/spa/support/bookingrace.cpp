/*
 * Starts one thread per workstation, lets each open its connection, holds them at a latch and then
 * lets them save the same appointment together. Each thread sorts its outcome into one of the
 * three result lists under a shared mutex, and the result is returned once the threads are joined.
 */
#include "tests/spa/support/bookingrace.h"

#include <latch>
#include <mutex>
#include <thread>

namespace spatest {

BookingRace raceForSlot(const std::vector<db::ConnectionParams> &workstations, const TSpaAppointment &appointment,
                        const TSpaWorkingHours &hours)
{
    BookingRace race;
    std::latch ready(std::ptrdiff_t(workstations.size()));
    std::mutex lock;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < workstations.size(); ++i) {
        threads.emplace_back([&, i] {
            bool arrived = false;
            try {
                db::Connection c;
                c.open(workstations[i]);
                TSpaAppointment a = appointment;
                a.Note = QStringLiteral("radno mesto %1").arg(i + 1);
                arrived = true;
                ready.arrive_and_wait();
                try {
                    TSpaBook::Save(&c, a, hours);
                    std::lock_guard guard(lock);
                    race.stored.push_back(a.AppointmentID);
                } catch (const TSpaTimeTaken &taken) {
                    std::lock_guard guard(lock);
                    race.told.push_back(taken);
                }
            } catch (const std::exception &e) {
                // A thread that fails before the latch still counts itself down, or the others
                // would wait there forever. One that has already arrived must not count twice.
                if (!arrived)
                    ready.count_down();
                std::lock_guard guard(lock);
                race.errors << QStringLiteral("workstation %1: %2").arg(i + 1).arg(QString::fromUtf8(e.what()));
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    return race;
}

} // namespace spatest
