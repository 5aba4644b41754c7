/*
 * Stores spa appointments with their services, reads them back and finds free time for an
 * employee. Bookings and state changes run through writeOnce, which repeats the whole transaction
 * on a lock conflict and turns a doubly taken slot into a TSpaTimeTaken error that names the
 * holder and the next free start. The slot table is only read here; that a slot is taken shows as
 * a duplicate key while an appointment is being written. MarkDone differs: it opens no transaction
 * and belongs inside its caller's. Reads that must see other nodes' latest writes go through
 * TSpaDM::CausalRead.
 */
#include "spa/data/SpaBook.h"

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "spa/data/SpaDMUnit.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <map>
#include <set>

namespace {

// The states in which an appointment occupies its employee's time. A no-show, a cancelled
// appointment or an unknown state doesn't count.
bool holds(const QString &state)
{
    return state == TSpaState::Booked || state == TSpaState::Arrived || state == TSpaState::Done;
}

// Called from catch blocks, so it must not throw: a second error would replace the one being
// handled. The check skips the rollback when no transaction is open, for instance when begin()
// itself failed.
void rollbackQuietly(db::Connection *connection)
{
    try {
        if (connection->inTransaction())
            connection->rollback();
    } catch (...) {
        // The error that stopped the write is the one that goes on.
    }
}

// A slot row of the employee written twice: the appointment and its own
// services have keys of their own (AUTO_INCREMENT), so a duplicate primary
// key in a booking is the slot table's.
bool isSlotTaken(const db::DatabaseError &error)
{
    // Both conditions are needed: 1062 is the server's number for a duplicate in any unique key,
    // and the key's name appears only in the message text. A duplicate in another key is passed on
    // unchanged.
    return error.number() == 1062 && error.text().contains(QStringLiteral("PRIMARY"));
}

// Rounds down to the slot grid, which starts anew at each full hour, and drops the seconds. If
// SlotMinutes were 15, 10:37 would give 37 - 37 % 15 = 30, so 10:30.
QDateTime slotFloor(const QDateTime &t)
{
    const QTime time = t.time();
    return QDateTime(t.date(), QTime(time.hour(), time.minute() - time.minute() % TSpaBook::SlotMinutes));
}

QString timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy. HH:mm"));
}

// fromRecord reads these columns by position, so both must change together. The left joins keep
// appointments without a partner or with a missing employee, and the trailing space lets a WHERE
// clause be appended directly.
const QString AppointmentColumns = QStringLiteral(
    "SELECT a.spaappointmentid, a.employeeid, CONCAT(e.firstname,' ',e.lastname) AS EmployeeName, a.partnerid, "
    "CONCAT(p.name,'') AS PartnerName, a.starttime, a.minutes, a.state, a.note, a.spadocumentid "
    "FROM spaappointment AS a LEFT JOIN employee AS e ON a.employeeid = e.employeeid "
    "LEFT JOIN partner AS p ON a.partnerid = p.partnerid ");

// Services stay empty here; loadServices fills them in a second query.
TSpaAppointment fromRecord(const db::Record &r)
{
    TSpaAppointment a;
    a.AppointmentID = r.int64(0);
    a.EmployeeID = r.int64(1);
    a.EmployeeName = r.text(2);
    a.PartnerID = r.int64(3);
    a.PartnerName = r.text(4);
    a.Start = r.value(5, db::FieldType::DateTime).toDateTime();
    a.Minutes = int(r.int64(6));
    a.State = r.text(7);
    a.Note = r.text(8);
    a.DocumentID = r.int64(9);
    return a;
}

// The services of the listed appointments, each list in its order.
void loadServices(db::Connection *connection, std::vector<TSpaAppointment> &appointments, const QString &where,
                  const db::Params &params)
{
    // With no appointments to fill, the query is spared.
    if (appointments.empty())
        return;
    // The map points into the vector, so the vector must not grow or shrink until the query is
    // finished.
    std::map<qint64, TSpaAppointment *> byId;
    for (TSpaAppointment &a : appointments)
        byId[a.AppointmentID] = &a;
    // The caller's WHERE clause and parameters are used again, which works because this query also
    // names the appointment table "a". The clause may therefore refer to that alias only, not to
    // the employee or partner joined in the first query.
    connection->queryEach(QStringLiteral("SELECT s.spaappointmentid, s.productid, s.productname, s.minutes "
                                         "FROM spaappointmentservice AS s JOIN spaappointment AS a "
                                         "ON s.spaappointmentid = a.spaappointmentid ")
                              + where + QStringLiteral(" ORDER BY s.spaappointmentid, s.sort"),
                          params, [&](const db::Record &r) {
                              const auto it = byId.find(r.int64(0));
                              // Rows without a match are normal: Load drops appointments that
                              // ended before its range, yet the shared clause still selects their
                              // services. An appointment added between the two queries is skipped
                              // in the same way.
                              if (it != byId.end())
                                  it->second->Services.push_back({r.int64(1), r.text(2), int(r.int64(3))});
                          });
}

// A statement of a booking that does not wait for a row lock: held by
// another transaction, it fails at once (1205) and the booking is tried
// again. A booking waiting on another node-local one would sit in the lock
// queue ahead of the cluster's applier once the holder is aborted for a
// write set of another node, and both would wait for the lock timeout.
quint64 writeNow(db::Connection *connection, const QString &sql, const db::Params &params)
{
    // The timeout set this way holds for this one statement, so the connection's own setting stays
    // as it was for other work.
    return connection->execute(QStringLiteral("SET STATEMENT innodb_lock_wait_timeout = 0 FOR ") + sql, params);
}

// Runs `work` in a transaction of its own and commits it. A conflict the
// server or the cluster broke by rolling back (1213), or a row another
// booking holds (1205, see writeNow), is tried again after a short random
// pause; a slot taken goes to `taken`.
template <typename Work, typename Taken>
void writeOnce(db::Connection *connection, Work work, Taken taken)
{
    // After the hundredth failed attempt the conflict error goes to the caller.
    constexpr int MaxAttempts = 100;
    for (int attempt = 1;; ++attempt) {
        // Read committed: the statements lock the rows they write and no
        // gaps between them.
        connection->execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
        // The isolation level set above holds for the next transaction only, so it has to be set
        // again in each attempt, and before begin().
        connection->begin();
        try {
            // May run many times, so it must start afresh on each call and overwrite any result a
            // rolled-back attempt left in captured variables.
            work();
            connection->commit();
            return;
        } catch (const db::DatabaseError &error) {
            // Comes before the pause and before taken(), so that no locks are held while sleeping
            // and the queries in taken() run outside the failed transaction.
            rollbackQuietly(connection);
            // When the outcome of the commit is unknown, the data may already be stored, and
            // another attempt could book it twice. Such an error is therefore never repeated,
            // whatever its number.
            if ((error.number() == 1213 || error.number() == 1205) && attempt < MaxAttempts
                && !dynamic_cast<const db::CommitOutcomeUnknown *>(&error)) {
                // The upper bound is exclusive and grows with the attempts: the first waits 1 to 2
                // ms, the tenth 1 to 20, and from the 25th on it is 1 to 50. The randomness keeps
                // two rivals from colliding again in step.
                QThread::msleep(QRandomGenerator::global()->bounded(1, std::min(2 * attempt, 50) + 1));
                continue;
            }
            if (isSlotTaken(error))
                taken();
            // Reached after taken() only if that returns; the callbacks used here throw their own
            // error, which then replaces this one.
            throw;
        } catch (...) {
            // Also catches the validation errors thrown inside work(), so a refused change leaves
            // no open transaction behind.
            rollbackQuietly(connection);
            throw;
        }
    }
}

} // namespace

bool TSpaAppointment::HoldsTime() const
{
    return holds(State);
}

QString TSpaAppointment::ServiceNames() const
{
    QStringList names;
    for (const TSpaAppointmentService &s : Services)
        names << s.Name;
    return names.join(QStringLiteral(", "));
}

// Translates a stored state for display. A state it doesn't know is returned as stored, so it
// stays visible.
QString TSpaBook::StateText(const QString &state)
{
    if (state == TSpaState::Booked)
        return tr("Zakazan");
    if (state == TSpaState::Arrived)
        return tr("Stigao");
    if (state == TSpaState::Done)
        return tr("Naplaćen");
    if (state == TSpaState::NoShow)
        return tr("Nije došao");
    if (state == TSpaState::Cancelled)
        return tr("Otkazan");
    return state;
}

// Replaces the stored services by the appointment's list. Must run inside the transaction that
// writes the appointment, whose identifier must already be set; otherwise a failure halfway would
// leave a partial list.
void TSpaBook::WriteServices(db::Connection *connection, const TSpaAppointment &appointment, bool isNew)
{
    const QString id = QStringLiteral("id");
    // The stored services of a changed appointment go by their keys, one
    // row each: no gap of the index is locked (see writeOnce).
    if (!isNew) {
        const db::RowSet stored = connection->query(
            QStringLiteral("SELECT spaappointmentserviceid FROM spaappointmentservice WHERE spaappointmentid = :id"),
            {{id, appointment.AppointmentID}});
        for (const db::Record &r : stored.rows)
            writeNow(connection, QStringLiteral("DELETE FROM spaappointmentservice WHERE spaappointmentserviceid = :s"),
                     {{QStringLiteral("s"), r.int64(0)}});
    }
    // Numbers the services from 1 in list order, so three services get 1, 2 and 3; loadServices
    // sorts by this number to restore the order.
    int sort = 0;
    for (const TSpaAppointmentService &s : appointment.Services) {
        writeNow(connection, QStringLiteral("INSERT INTO spaappointmentservice (spaappointmentid, productid, "
                                           "productname, minutes, sort) VALUES (:id, :product, :name, :minutes, :sort)"),
                            {{id, appointment.AppointmentID},
                             {QStringLiteral("product"), s.ProductID},
                             {QStringLiteral("name"), s.Name},
                             {QStringLiteral("minutes"), s.Minutes},
                             {QStringLiteral("sort"), ++sort}});
    }
}

// Inserts the appointment when its identifier is 0, else updates it. Input is checked before any
// transaction starts, and the caller's object is changed only after the commit, so a failed save
// leaves it as it was.
void TSpaBook::Save(db::Connection *connection, TSpaAppointment &appointment, const TSpaWorkingHours &hours)
{
    if (appointment.EmployeeID <= 0)
        throw host::ValidationError(tr("Izaberite zaposlenog."), nullptr);
    if (!appointment.Start.isValid())
        throw host::ValidationError(tr("Unesite početak termina."), nullptr);
    if (appointment.Minutes < 1 || appointment.Minutes > MaxMinutes)
        throw host::ValidationError(tr("Trajanje termina mora biti od 1 do %1 minuta.").arg(MaxMinutes), nullptr);
    // Seconds are cut off, so 10:07:45 is stored as 10:07:00; the start is not moved to the slot
    // grid.
    const QDateTime start(appointment.Start.date(),
                          QTime(appointment.Start.time().hour(), appointment.Start.time().minute()));
    const bool isNew = appointment.AppointmentID == 0;
    qint64 newId = 0;
    // One set serves both the insert and the update. A missing partner and an empty note are
    // stored as NULL.
    const db::Params values{{QStringLiteral("employee"), appointment.EmployeeID},
                            {QStringLiteral("partner"),
                             appointment.PartnerID > 0 ? QVariant(appointment.PartnerID) : QVariant()},
                            {QStringLiteral("start"), start},
                            {QStringLiteral("minutes"), appointment.Minutes},
                            {QStringLiteral("note"), appointment.Note.isEmpty() ? QVariant() : QVariant(appointment.Note)},
                            {QStringLiteral("id"), appointment.AppointmentID}};
    writeOnce(
        connection,
        [&] {
            // Each attempt works on a fresh copy, so an identifier from a rolled-back insert never
            // reaches the caller's object.
            TSpaAppointment stored = appointment;
            if (isNew) {
                writeNow(connection, QStringLiteral("INSERT INTO spaappointment (employeeid, partnerid, starttime, "
                                                   "minutes, state, note) VALUES (:employee, :partner, :start, "
                                                   ":minutes, 'booked', :note)"),
                                    values);
                newId = qint64(connection->lastInsertId());
                stored.AppointmentID = newId;
            } else {
                // Only an appointment still to come is changed; the row
                // written decides against a change made meanwhile elsewhere.
                writeNow(connection, QStringLiteral("UPDATE spaappointment SET employeeid = :employee, partnerid = "
                                                   ":partner, starttime = :start, minutes = :minutes, note = :note "
                                                   "WHERE spaappointmentid = :id AND state IN ('booked', 'arrived')"),
                                    values);
                // The state is read back instead of counting affected rows, because the server may
                // report 0 for an update that matched the row but changed no value. A matched row
                // stays locked until the commit, so this state can't change in between.
                const db::RowSet now = connection->query(
                    QStringLiteral("SELECT state FROM spaappointment WHERE spaappointmentid = :id"),
                    {{QStringLiteral("id"), appointment.AppointmentID}});
                if (now.rows.empty() || !(now.rows[0].text(0) == TSpaState::Booked
                                          || now.rows[0].text(0) == TSpaState::Arrived))
                    throw host::ValidationError(tr("Termin je u međuvremenu promenjen ili obrisan; "
                                                   "osvežite raspored."),
                                                nullptr);
            }
            WriteServices(connection, stored, isNew);
        },
        [&] { ThrowTaken(connection, appointment.EmployeeID, start, appointment.Minutes, hours,
                         appointment.AppointmentID); });
    // The transaction is committed by now. The state set below matches the 'booked' written in the
    // insert.
    appointment.Start = start;
    if (isNew) {
        appointment.AppointmentID = newId;
        appointment.State = TSpaState::Booked;
    }
}

// Saves a changed copy, so the caller's object keeps the old time and must be reloaded. The
// appointment passed in must carry its services, because Save replaces the stored ones by that
// list.
void TSpaBook::Move(db::Connection *connection, const TSpaAppointment &appointment, qint64 employeeId,
                    const QDateTime &start, int minutes, const TSpaWorkingHours &hours)
{
    TSpaAppointment moved = appointment;
    moved.EmployeeID = employeeId;
    moved.Start = start;
    moved.Minutes = minutes;
    Save(connection, moved, hours);
}

// Changes the state only if the stored one is among `from`, and returns false if it isn't or the
// row is gone. The list must not be empty, since IN () is not valid SQL.
bool TSpaBook::SetState(db::Connection *connection, const TSpaAppointment &appointment, const QStringList &from,
                        const QString &to, const TSpaWorkingHours &hours)
{
    QStringList allowed;
    db::Params params{{QStringLiteral("id"), appointment.AppointmentID}, {QStringLiteral("to"), to}};
    for (int i = 0; i < from.size(); ++i) {
        // Each state gets its own parameter: two states give ":from0, :from1", bound as from0 and
        // from1.
        allowed << QStringLiteral(":from%1").arg(i);
        params.set(QStringLiteral("from%1").arg(i), from[i]);
    }
    bool changed = false;
    writeOnce(
        connection,
        [&] {
            writeNow(connection, QStringLiteral("UPDATE spaappointment SET state = :to WHERE spaappointmentid = :id "
                                               "AND state IN (%1)")
                                    .arg(allowed.join(QStringLiteral(", "))),
                                params);
            // Set anew in each attempt, so the result is that of the committed one.
            changed = connection->affectedRows() == 1;
        },
        [&] { ThrowTaken(connection, appointment.EmployeeID, appointment.Start, appointment.Minutes, hours,
                         appointment.AppointmentID); });
    return changed;
}

// The caller must save the document in the same open transaction and roll back when this throws,
// or the document would remain without its appointment being marked.
void TSpaBook::MarkDone(db::Connection *connection, qint64 appointmentId, qint64 documentId)
{
    // The row written decides: of two check-outs of one appointment (or a
    // check-out and a cancellation) only one finds it arrived.
    connection->execute(QStringLiteral("UPDATE spaappointment SET state = 'done', spadocumentid = :document "
                                       "WHERE spaappointmentid = :id AND state = 'arrived'"),
                        {{QStringLiteral("id"), appointmentId}, {QStringLiteral("document"), documentId}});
    if (connection->affectedRows() != 1)
        throw host::ValidationError(tr("Termin više nije označen kao „Stigao” (promenjen je u međuvremenu); "
                                       "radni nalog nije sačuvan. Otkažite ga i osvežite raspored."),
                                    nullptr);
}

// Returns the appointments that overlap the range from `from` up to, but not including, `to`,
// ordered by start. An employee identifier of 0 or less means all employees.
std::vector<TSpaAppointment> TSpaBook::Load(db::Connection *connection, const QDateTime &from, const QDateTime &to,
                                            qint64 employeeId)
{
    // An appointment is at most MaxMinutes long: one that began that much
    // before `from` is the earliest that can still touch the range.
    QString where = QStringLiteral("WHERE a.starttime >= :early AND a.starttime < :to");
    db::Params params{{QStringLiteral("early"), from.addSecs(-qint64(MaxMinutes) * 60)},
                      {QStringLiteral("to"), to}};
    if (employeeId > 0) {
        where += QStringLiteral(" AND a.employeeid = :employee");
        params.set(QStringLiteral("employee"), employeeId);
    }
    std::vector<TSpaAppointment> result;
    connection->queryEach(AppointmentColumns + where + QStringLiteral(" ORDER BY a.starttime, a.spaappointmentid"),
                          params, [&](const db::Record &r) {
                              TSpaAppointment a = fromRecord(r);
                              // Drops the early ones that don't reach the range. With `from` at
                              // 12:00, a 90-minute appointment begun at 10:00 ends at 11:30 and
                              // goes, while one begun at 11:00 ends at 12:30 and stays. An end
                              // exactly at `from` doesn't overlap.
                              if (a.End() > from)
                                  result.push_back(std::move(a));
                          });
    loadServices(connection, result, where, params);
    return result;
}

std::optional<TSpaAppointment> TSpaBook::LoadOne(db::Connection *connection, qint64 appointmentId)
{
    const QString where = QStringLiteral("WHERE a.spaappointmentid = :id");
    const db::Params params{{QStringLiteral("id"), appointmentId}};
    const db::RowSet rows = TSpaDM::CausalRead(connection, AppointmentColumns + where, params);
    if (rows.rows.empty())
        return std::nullopt;
    std::vector<TSpaAppointment> one{fromRecord(rows.rows.front())};
    loadServices(connection, one, where, params);
    return one.front();
}

// Searches day by day for the first start on the slot grid where the whole length is vacant and
// fits the working hours. Nothing is reserved, so another booking may still take the result before
// it is saved. `ignore` leaves out the slots of the appointment being moved.
QDateTime TSpaBook::NextFree(db::Connection *connection, qint64 employeeId, const QDateTime &from, int minutes,
                             const TSpaWorkingHours &hours, qint64 ignore)
{
    const QDateTime first = slotFloor(from);
    // An exclusive end that covers the first day and SearchDays more: were it 30, a search from 1
    // March would end at midnight on 1 April, with 31 March as the last day.
    const QDateTime last = QDateTime(first.date().addDays(SearchDays + 1), QTime(0, 0));
    std::set<QDateTime> taken;
    const db::RowSet rows = TSpaDM::CausalRead(
        connection,
        QStringLiteral("SELECT slotstart FROM spaappointmentslot WHERE employeeid = :employee AND slotstart >= :from "
                       "AND slotstart < :to AND spaappointmentid <> :ignore"),
        {{QStringLiteral("employee"), employeeId},
         {QStringLiteral("from"), first},
         {QStringLiteral("to"), last},
         {QStringLiteral("ignore"), ignore}});
    for (const db::Record &r : rows.rows)
        taken.insert(r.value(0, db::FieldType::DateTime).toDateTime());
    // Rounds up to whole slots: with slots of 15 minutes, 50 minutes need (50 + 14) / 15 = 4.
    const int needed = (minutes + SlotMinutes - 1) / SlotMinutes;
    const auto ceilSlot = [](const QDateTime &t) {
        const QDateTime floor = slotFloor(t);
        return floor == t ? t : floor.addSecs(SlotMinutes * 60);
    };
    // The seconds go first, because ceilSlot would take 10:30:20 for a time past the slot and skip
    // a start at 10:30.
    const QDateTime earliest = ceilSlot(QDateTime(from.date(), QTime(from.time().hour(), from.time().minute())));
    for (QDate day = first.date(); day < last.date(); day = day.addDays(1)) {
        const QDateTime close(day, hours.To);
        // On the first day the search begins at the later of the wanted time and opening time, on
        // later days at opening. An appointment may end exactly at closing time; a day with too
        // little time left is passed over.
        for (QDateTime t = ceilSlot(std::max(earliest, QDateTime(day, hours.From)));
             t.addSecs(qint64(minutes) * 60) <= close; t = t.addSecs(SlotMinutes * 60)) {
            bool vacant = true;
            for (int i = 0; i < needed && vacant; ++i)
                vacant = !taken.count(t.addSecs(qint64(i) * SlotMinutes * 60));
            if (vacant)
                return t;
        }
    }
    return {};
}

// Always ends in an exception. It must run after the failed transaction was rolled back. For a new
// appointment `ignore` is 0, which excludes no stored one.
void TSpaBook::ThrowTaken(db::Connection *connection, qint64 employeeId, const QDateTime &start, int minutes,
                          const TSpaWorkingHours &hours, qint64 ignore)
{
    // Which appointment holds the first slot in the way: read after the
    // cluster applied what it certified, so the winner is visible.
    const db::RowSet holder = TSpaDM::CausalRead(
        connection,
        QStringLiteral("SELECT spaappointmentid FROM spaappointmentslot WHERE employeeid = :employee "
                       "AND slotstart >= :from AND slotstart < :to AND spaappointmentid <> :ignore "
                       "ORDER BY slotstart LIMIT 1"),
        {{QStringLiteral("employee"), employeeId},
         {QStringLiteral("from"), slotFloor(start)},
         {QStringLiteral("to"), start.addSecs(qint64(minutes) * 60)},
         {QStringLiteral("ignore"), ignore}});
    TSpaAppointment takenBy;
    // The holder may have been moved or deleted since the conflict; then takenBy stays empty and
    // the message names no appointment.
    if (!holder.rows.empty()) {
        if (std::optional<TSpaAppointment> a = LoadOne(connection, holder.rows.front().int64(0)))
            takenBy = *a;
    }
    const QDateTime next = NextFree(connection, employeeId, start, minutes, hours, ignore);
    QString message;
    if (takenBy.AppointmentID > 0) {
        // The arg() overload with several values takes strings only, so the number is filled into
        // %4 by a second call.
        message = tr("Zaposleni već ima termin u to vreme: %1, %2–%3 (termin br. %4).")
                      .arg(takenBy.PartnerName.isEmpty() ? tr("bez klijenta") : takenBy.PartnerName,
                           timeText(takenBy.Start), takenBy.End().toString(QStringLiteral("HH:mm")))
                      .arg(takenBy.AppointmentID);
    } else {
        message = tr("Zaposleni već ima termin u to vreme.");
    }
    message += u' ';
    message += next.isValid() ? tr("Prvi slobodan termin: %1.").arg(timeText(next))
                              : tr("U narednih %1 dana nema slobodnog termina te dužine.").arg(SearchDays);
    // The holder and the next start travel with the error as data, so a caller can use them
    // without reading the text; `next` is invalid if nothing was free.
    throw TSpaTimeTaken(message, takenBy, next);
}

// A product without a row of its own gets DefaultServiceMinutes.
int TSpaBook::ServiceMinutes(db::Connection *connection, qint64 productId)
{
    const db::RowSet rows = connection->query(
        QStringLiteral("SELECT minutes FROM spaservicelength WHERE productid = :product"),
        {{QStringLiteral("product"), productId}});
    return rows.rows.empty() ? DefaultServiceMinutes : int(rows.rows.front().int64(0));
}

// Inserts or overwrites in one statement, which relies on a unique key on productid.
void TSpaBook::SetServiceMinutes(db::Connection *connection, qint64 productId, int minutes)
{
    connection->execute(QStringLiteral("INSERT INTO spaservicelength (productid, minutes) VALUES (:product, :minutes) "
                                       "ON DUPLICATE KEY UPDATE minutes = VALUES(minutes)"),
                        {{QStringLiteral("product"), productId}, {QStringLiteral("minutes"), minutes}});
}
