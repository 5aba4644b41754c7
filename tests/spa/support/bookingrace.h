#pragma once

// Workstations booking the same time of one employee at once: one thread
// and one connection each, released together.

#include "spa/data/SpaBook.h"

#include "platform/db/connection.h"

#include <QStringList>

#include <vector>

namespace spatest {

struct BookingRace
{
    std::vector<qint64> stored;       // the ids of the bookings stored
    std::vector<TSpaTimeTaken> told;  // the refusals
    QStringList errors;               // anything else that went wrong
};

// Each workstation connects with its own parameters, then all book the
// appointment at once (its note says which workstation booked it).
BookingRace raceForSlot(const std::vector<db::ConnectionParams> &workstations, const TSpaAppointment &appointment,
                        const TSpaWorkingHours &hours = {});

} // namespace spatest
