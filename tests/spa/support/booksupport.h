#pragma once

// A spa's book for the window and check-out tests: two employees, a client,
// two services the product module finds by code (each with its usual
// length), commission rules that give each service its own percentage for
// Mila, and appointments booked with the plain client.

#include "spa/data/SpaBook.h"
#include "spa/host/records.h"

#include <QDateTime>

namespace spatest {

class SpaFixture;

struct BookSetup
{
    explicit BookSetup(SpaFixture &fx);

    // An appointment of the employee stored in that state, with both
    // services; its id.
    qint64 book(qint64 employee, const QDateTime &start, int minutes, const QString &state = TSpaState::Booked);

    SpaFixture &fx;
    qint64 mila = 0; // Mila Milić, the first column of the day view
    qint64 vera = 0; // Vera Verić, the second
    qint64 client = 0; // "Jovana Jović"
    host::TProductDesc massage; // M1, 12.50 at 20 %, 45 minutes; Mila 15 % by a product rule
    host::TProductDesc peeling; // P1, 33.33 at 10 %, 30 minutes; Mila 7.5 % by its category
};

} // namespace spatest
