#pragma once

#include "spa/host/customdm.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

// The states of an appointment as the database keeps them.
namespace TSpaState {
inline const QString Booked = QStringLiteral("booked");
inline const QString Arrived = QStringLiteral("arrived");
inline const QString Done = QStringLiteral("done");
inline const QString NoShow = QStringLiteral("noshow");
inline const QString Cancelled = QStringLiteral("cancelled");
} // namespace TSpaState

struct TSpaAppointmentService
{
    qint64 ProductID = 0;
    QString Name;
    int Minutes = 0;
    bool operator==(const TSpaAppointmentService &) const = default;
};

// One appointment of the book, with the names the views show.
struct TSpaAppointment
{
    qint64 AppointmentID = 0; // 0: not stored yet
    qint64 EmployeeID = 0;
    QString EmployeeName;
    qint64 PartnerID = 0;
    QString PartnerName;
    QDateTime Start;
    int Minutes = 0;
    QString State = TSpaState::Booked;
    QString Note;
    qint64 DocumentID = 0; // the work order of a checked-out appointment
    std::vector<TSpaAppointmentService> Services;

    QDateTime End() const { return Start.addSecs(qint64(Minutes) * 60); }
    // Booked, arrived and done appointments hold their time.
    bool HoldsTime() const;
    // The services' names, joined with ", ".
    QString ServiceNames() const;
};

// The book's working hours: the rows of a day, and where the next free slot
// is looked for.
struct TSpaWorkingHours
{
    QTime From = QTime(8, 0);
    QTime To = QTime(20, 0);
};

// A booking or a move refused because another appointment of the employee
// holds some of that time. The message names it and the next free start.
class TSpaTimeTaken : public host::ValidationError
{
public:
    TSpaTimeTaken(const QString &message, TSpaAppointment takenBy, QDateTime nextFree)
        : host::ValidationError(message, nullptr)
        , TakenBy(std::move(takenBy))
        , NextFree(std::move(nextFree))
    {
    }
    TSpaAppointment TakenBy;
    QDateTime NextFree; // invalid when none within the searched days
};

// The rules of the appointment book over one connection. The server holds
// the rule that matters (no employee has two appointments in one 15-minute
// slot, see the schema); these calls write in one transaction each, try
// again when a cluster's other node won a conflict, and turn the server's
// refusal into TSpaTimeTaken.
class TSpaBook
{
    Q_DECLARE_TR_FUNCTIONS(TSpaBook)
public:
    static constexpr int SlotMinutes = 15;
    static constexpr int DefaultServiceMinutes = 30;
    static constexpr int MaxMinutes = 720;
    // Days after the wanted start searched for a free slot.
    static constexpr int SearchDays = 14;

    // Stores a new appointment (AppointmentID 0, which it then gets) or the
    // changed one (employee, client, start, length, note and services).
    static void Save(db::Connection *connection, TSpaAppointment &appointment, const TSpaWorkingHours &hours);
    // Moves an appointment to a start and employee and gives it a length.
    static void Move(db::Connection *connection, const TSpaAppointment &appointment, qint64 employeeId,
                     const QDateTime &start, int minutes, const TSpaWorkingHours &hours);
    // From one of the states `from` to `to`; false when the appointment is
    // in none of them any more (changed meanwhile). A cancelled one booked
    // again may find its time taken (TSpaTimeTaken).
    static bool SetState(db::Connection *connection, const TSpaAppointment &appointment, const QStringList &from,
                         const QString &to, const TSpaWorkingHours &hours);
    // Inside the work order's save transaction: the arrived appointment is
    // done and links to the work order. Throws (and so rolls the save back)
    // when it is no longer arrived.
    static void MarkDone(db::Connection *connection, qint64 appointmentId, qint64 documentId);

    // The appointments that touch [from, to), of one employee (> 0) or all,
    // in order of start, with their services.
    static std::vector<TSpaAppointment> Load(db::Connection *connection, const QDateTime &from, const QDateTime &to,
                                             qint64 employeeId = 0);
    static std::optional<TSpaAppointment> LoadOne(db::Connection *connection, qint64 appointmentId);

    // The first start at or after `from`, on the slot grid, within the
    // working hours of its day, at which the employee has `minutes` free
    // (the appointment `ignore` counting as free); invalid when there is none
    // within SearchDays.
    static QDateTime NextFree(db::Connection *connection, qint64 employeeId, const QDateTime &from, int minutes,
                              const TSpaWorkingHours &hours, qint64 ignore = 0);

    // A service's usual length; DefaultServiceMinutes without a row.
    static int ServiceMinutes(db::Connection *connection, qint64 productId);
    static void SetServiceMinutes(db::Connection *connection, qint64 productId, int minutes);

    // The text of a state for the user.
    static QString StateText(const QString &state);

private:
    [[noreturn]] static void ThrowTaken(db::Connection *connection, qint64 employeeId, const QDateTime &start,
                                        int minutes, const TSpaWorkingHours &hours, qint64 ignore);
    static void WriteServices(db::Connection *connection, const TSpaAppointment &appointment, bool isNew);
};
