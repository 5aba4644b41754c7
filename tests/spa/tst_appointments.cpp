// The appointment book's rule, held by the server: an employee never has two
// appointments that overlap, whoever writes. Plain statements of a
// front-desk account try each kind of overlap; the book's calls tell the
// loser which appointment holds the time and the next free start; eight
// workstations booking the same slot at once store exactly one.

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "spa/data/SpaBook.h"
#include "spa/data/SpaDMUnit.h"
#include "tests/spa/support/bookingrace.h"
#include "tests/spa/support/faulthelpers.h"
#include "tests/spa/support/roleaccount.h"
#include "tests/spa/support/spafixture.h"

#include <gtest/gtest.h>


namespace {

using spatest::countOf;

const QDate Day(2027, 3, 15);

QDateTime at(int hour, int minute, int dayOffset = 0)
{
    return QDateTime(Day.addDays(dayOffset), QTime(hour, minute));
}

struct BookFixture : testing::Test
{
    BookFixture()
    {
        mila = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
        vera = fx.addEmployee(QStringLiteral("Vera"), QStringLiteral("Verić"));
        client = fx.addPartner(QStringLiteral("Jovana Jović"));
    }
    spatest::SpaFixture fx;
    qint64 mila = 0;
    qint64 vera = 0;
    qint64 client = 0;
};

// A statement of the plain client: an appointment of `employee` from
// `start` for `minutes`, with `state`.
QString insertSql(qint64 employee, const QDateTime &start, int minutes, const char *state = "booked")
{
    return QStringLiteral("INSERT INTO spaappointment (employeeid, starttime, minutes, state) VALUES (%1, '%2', %3, '%4')")
        .arg(employee)
        .arg(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        .arg(minutes)
        .arg(QLatin1String(state));
}

// Pairs of appointments that hold time and overlap, whatever wrote them.
qint64 overlaps(db::Connection &c)
{
    return countOf(c, QStringLiteral(
                          "SELECT COUNT(*) FROM spaappointment AS a JOIN spaappointment AS b "
                          "ON a.employeeid = b.employeeid AND a.spaappointmentid < b.spaappointmentid "
                          "AND a.starttime < b.starttime + INTERVAL b.minutes MINUTE "
                          "AND b.starttime < a.starttime + INTERVAL a.minutes MINUTE "
                          "WHERE a.state IN ('booked','arrived','done') AND b.state IN ('booked','arrived','done')"));
}

// Each case starts from one appointment of Mila's, 10:00-11:00 (id 1 of its
// case), runs its set-up and then the attempt, as a front-desk account.
struct OverlapCase
{
    const char *name;
    std::vector<QString> setup; // must all be stored
    QString attempt;
    bool stored;
};

TEST_F(BookFixture, OverlapRulesHoldForPlainStatements)
{
    spatest::RoleAccount desk(fx, "spa_front_desk");
    const auto first = [](const QString &set) {
        return QStringLiteral("UPDATE spaappointment SET %1 WHERE spaappointmentid = @first").arg(set);
    };
    const std::vector<OverlapCase> cases = {
        {"touching its end", {}, insertSql(mila, at(11, 0), 30), true},
        {"touching its start", {}, insertSql(mila, at(9, 30), 30), true},
        {"one minute into its end", {}, insertSql(mila, at(10, 59), 30), false},
        {"one minute over its start", {}, insertSql(mila, at(9, 30), 31), false},
        {"inside it", {}, insertSql(mila, at(10, 15), 15), false},
        {"around it", {}, insertSql(mila, at(9, 0), 180), false},
        {"the same time of another employee", {}, insertSql(vera, at(10, 0), 60), true},
        {"the same time on another day", {}, insertSql(mila, at(10, 0, 1), 60), true},
        {"the time of a cancelled one", {first(QStringLiteral("state = 'cancelled'"))}, insertSql(mila, at(10, 0), 60), true},
        {"the time of a no-show", {first(QStringLiteral("state = 'noshow'"))}, insertSql(mila, at(10, 30), 30), true},
        {"the time of an arrived one", {first(QStringLiteral("state = 'arrived'"))}, insertSql(mila, at(10, 30), 30), false},
        {"the time of a done one", {first(QStringLiteral("state = 'done'"))}, insertSql(mila, at(10, 30), 30), false},
        {"a cancelled one over it", {}, insertSql(mila, at(10, 0), 60, "cancelled"), true},
        {"a cancelled one booked again over a new one",
         {first(QStringLiteral("state = 'cancelled'")), insertSql(mila, at(10, 30), 15)},
         first(QStringLiteral("state = 'booked'")),
         false},
        {"moved into another", {insertSql(mila, at(12, 0), 60)}, first(QStringLiteral("starttime = '2027-03-15 11:30:00'")), false},
        {"moved away, its old time booked", {first(QStringLiteral("starttime = '2027-03-15 14:00:00'"))},
         insertSql(mila, at(10, 0), 60), true},
        {"moved to another employee, its old time booked", {first(QStringLiteral("employeeid = %1").arg(vera))},
         insertSql(mila, at(10, 0), 60), true},
        {"moved onto its own time, later by a slot", {}, first(QStringLiteral("starttime = '2027-03-15 10:15:00'")), true},
        {"stretched to touch the next", {insertSql(mila, at(11, 15), 30)}, first(QStringLiteral("minutes = 75")), true},
        {"stretched a minute into the next", {insertSql(mila, at(11, 15), 30)}, first(QStringLiteral("minutes = 76")), false},
        {"shortened, the freed time booked", {first(QStringLiteral("minutes = 30"))}, insertSql(mila, at(10, 30), 30), true},
    };
    for (const OverlapCase &c : cases) {
        SCOPED_TRACE(c.name);
        fx.connection().execute(QStringLiteral("DELETE FROM spaappointment"));
        desk.connection.execute(insertSql(mila, at(10, 0), 60));
        desk.connection.execute(QStringLiteral("SET @first = LAST_INSERT_ID()"));
        for (const QString &sql : c.setup)
            desk.connection.execute(sql);
        const qint64 before = countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spaappointment"));
        bool refused = false;
        try {
            desk.connection.execute(c.attempt);
        } catch (const db::DatabaseError &e) {
            refused = true;
            EXPECT_EQ(e.number(), 1062u) << e.what();
        }
        EXPECT_EQ(refused, !c.stored);
        EXPECT_EQ(overlaps(fx.connection()), 0);
        // Every holding appointment has exactly the slots it touches.
        EXPECT_EQ(countOf(fx.connection(),
                          QStringLiteral("SELECT COUNT(*) FROM spaappointment AS a WHERE a.state IN "
                                         "('booked','arrived','done') AND (SELECT COUNT(*) FROM spaappointmentslot AS s "
                                         "WHERE s.spaappointmentid = a.spaappointmentid) <> CEILING((MINUTE(a.starttime) "
                                         "MOD 15 + a.minutes) / 15)")),
                  0);
        EXPECT_EQ(countOf(fx.connection(),
                          QStringLiteral("SELECT COUNT(*) FROM spaappointmentslot AS s JOIN spaappointment AS a "
                                         "USING (spaappointmentid) WHERE a.state NOT IN ('booked','arrived','done')")),
                  0);
        if (refused && c.attempt.startsWith(QLatin1String("INSERT")))
            EXPECT_EQ(countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spaappointment")), before);
    }
}

// The slots are the triggers' to write: an account cannot free or take time
// by writing them, nor store an appointment off the minute or of no length.
TEST_F(BookFixture, AccountsCannotWriteTheSlotsOrBreakTheRows)
{
    spatest::RoleAccount desk(fx, "spa_front_desk");
    desk.connection.execute(insertSql(mila, at(10, 0), 60));
    const std::vector<std::pair<const char *, QString>> refused = {
        {"freeing a slot", QStringLiteral("DELETE FROM spaappointmentslot")},
        {"moving a slot", QStringLiteral("UPDATE spaappointmentslot SET slotstart = slotstart + INTERVAL 1 DAY")},
        {"taking a slot", QStringLiteral("INSERT INTO spaappointmentslot VALUES (%1, '2027-03-15 12:00:00', 1)").arg(mila)},
        {"no length", insertSql(mila, at(12, 0), 0)},
        {"seconds in the start", QStringLiteral("INSERT INTO spaappointment (employeeid, starttime, minutes) "
                                                "VALUES (%1, '2027-03-15 12:00:30', 15)").arg(mila)},
        {"an unknown state", insertSql(mila, at(12, 0), 15, "maybe")},
        {"no employee", insertSql(0, at(12, 0), 15)},
        {"the service lengths", QStringLiteral("INSERT INTO spaservicelength VALUES (1, 30)")},
    };
    for (const auto &[name, sql] : refused) {
        SCOPED_TRACE(name);
        EXPECT_THROW(desk.connection.execute(sql), db::DatabaseError);
    }
    EXPECT_EQ(countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spaappointmentslot")), 4);
    EXPECT_EQ(countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spaappointment")), 1);
    spatest::RoleAccount manager(fx, "spa_manager");
    TSpaBook::SetServiceMinutes(&manager.connection, 7, 50);
    EXPECT_EQ(TSpaBook::ServiceMinutes(&desk.connection, 7), 50);
    EXPECT_EQ(TSpaBook::ServiceMinutes(&desk.connection, 8), TSpaBook::DefaultServiceMinutes);
    // A manager's delete takes the appointment's time with it.
    EXPECT_THROW(desk.connection.execute(QStringLiteral("DELETE FROM spaappointment")), db::DatabaseError);
    manager.connection.execute(QStringLiteral("DELETE FROM spaappointment"));
    EXPECT_EQ(countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spaappointmentslot")), 0);
}

TSpaAppointment appointmentOf(qint64 employee, const QDateTime &start, int minutes, qint64 client = 0)
{
    TSpaAppointment a;
    a.EmployeeID = employee;
    a.PartnerID = client;
    a.Start = start;
    a.Minutes = minutes;
    a.Services = {{1, QStringLiteral("Masaža"), minutes}};
    return a;
}

// The loser hears who holds the time and where the employee is free next:
// after the appointments in the way, within the working hours, on a later
// day when the day is full.
TEST_F(BookFixture, TheLoserIsToldWhoHoldsTheTimeAndTheNextFreeStart)
{
    const TSpaWorkingHours hours{QTime(9, 0), QTime(17, 0)};
    db::Connection *c = &fx.connection();
    TSpaAppointment first = appointmentOf(mila, at(10, 0), 60, client);
    TSpaBook::Save(c, first, hours);
    TSpaAppointment second = appointmentOf(mila, at(11, 0), 30);
    TSpaBook::Save(c, second, hours);
    TSpaAppointment late = appointmentOf(mila, at(16, 0), 60);
    TSpaBook::Save(c, late, hours);

    struct Case
    {
        const char *name;
        QDateTime start;
        int minutes;
        qint64 takenBy;
        QDateTime next;
    };
    const std::vector<Case> cases = {
        {"past both in the way", at(10, 30), 45, first.AppointmentID, at(11, 30)},
        {"the gap before it too short", at(9, 30), 45, first.AppointmentID, at(11, 30)},
        {"a length off the slots", at(10, 50), 20, first.AppointmentID, at(11, 30)},
        {"no room before closing", at(15, 30), 60, late.AppointmentID, at(9, 0, 1)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TSpaAppointment attempt = appointmentOf(mila, k.start, k.minutes);
        try {
            TSpaBook::Save(c, attempt, hours);
            ADD_FAILURE() << "stored";
        } catch (const TSpaTimeTaken &taken) {
            EXPECT_EQ(taken.TakenBy.AppointmentID, k.takenBy);
            EXPECT_EQ(taken.NextFree, k.next) << taken.NextFree.toString().toStdString();
            EXPECT_EQ(attempt.AppointmentID, 0);
            EXPECT_TRUE(taken.message().contains(k.next.toString(QStringLiteral("HH:mm"))))
                << taken.message().toStdString();
        }
    }
    // A move onto its own time is no conflict with itself; a move into
    // another's is refused and leaves it where it was.
    EXPECT_NO_THROW(TSpaBook::Move(c, first, mila, at(9, 30), 90, hours));
    EXPECT_THROW(TSpaBook::Move(c, second, mila, at(10, 30), 30, hours), TSpaTimeTaken);
    EXPECT_EQ(TSpaBook::LoadOne(c, second.AppointmentID)->Start, at(11, 0));
    EXPECT_EQ(TSpaBook::LoadOne(c, first.AppointmentID)->Services.size(), 1u);
    // Cancelled, its time is free; booked again over a new one, refused.
    EXPECT_TRUE(TSpaBook::SetState(c, second, {TSpaState::Booked}, TSpaState::Cancelled, hours));
    TSpaAppointment taker = appointmentOf(mila, at(11, 0), 30);
    TSpaBook::Save(c, taker, hours);
    EXPECT_THROW(TSpaBook::SetState(c, second, {TSpaState::Cancelled}, TSpaState::Booked, hours), TSpaTimeTaken);
    EXPECT_FALSE(TSpaBook::SetState(c, second, {TSpaState::Booked}, TSpaState::Arrived, hours));
    EXPECT_EQ(overlaps(fx.connection()), 0);
}

// Eight workstations, each on a connection of its own, book the same slot
// of one employee at once: one is stored, the seven others are told which
// appointment took it and offered the slot after it.
TEST_F(BookFixture, EightWorkstationsBookingTheSameSlot)
{
    const std::vector<db::ConnectionParams> workstations(8, fx.params());
    const spatest::BookingRace race = spatest::raceForSlot(workstations, appointmentOf(mila, at(10, 0), 60, client));
    EXPECT_TRUE(race.errors.isEmpty()) << race.errors.join(u'\n').toStdString();
    ASSERT_EQ(race.stored.size(), 1u);
    EXPECT_EQ(race.told.size(), workstations.size() - 1);
    for (const TSpaTimeTaken &t : race.told) {
        EXPECT_EQ(t.TakenBy.AppointmentID, race.stored.front());
        EXPECT_EQ(t.NextFree, at(11, 0));
    }
    EXPECT_EQ(countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spaappointment")), 1);
    EXPECT_EQ(countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spaappointmentservice")), 1);
    EXPECT_EQ(countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spaappointmentslot")), 4);
}

} // namespace
