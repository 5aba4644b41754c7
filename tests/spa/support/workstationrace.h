#pragma once

// Workstations racing for work-order numbers: child processes of a test
// binary, each saving new work orders through the real editor under the
// number it proposes, one after another, on the database its parent made.

#include "platform/ui/dialogs.h"
#include "spa/host/interfaces.h"

#include <QProcess>
#include <QStringList>

#include <memory>
#include <vector>

namespace spatest {

class SpaFixture;

// The work-order list (SpaDM's header dataset) opened on every work order,
// ready for append() or locate(), as the module's list opens it.
void openWorkOrderList();

// The product the fault and race tests save: "Masaža", code M1, 12.50 at
// 20 % tax, added to the fixture's database.
host::TProductDesc addMassage(SpaFixture &fx);

// Answers every information message with OK and keeps count; any other
// dialog is a failure of the race.
class RaceDialogs final : public ui::DialogService
{
public:
    RaceDialogs();
    ~RaceDialogs() override;
    int informations = 0;
    QStringList unexpected;

    ui::Button message(ui::MessageKind kind, const QString &text, ui::Buttons) override;
    bool inputQuery(const QString &, const QString &prompt, QString &) override;
    bool chooseDate(QDate &) override { return false; }
    bool chooseDateTime(QDateTime &) override { return false; }
    int execModal(QDialog &dialog) override;
};

// The child's side, run by a disabled test of the binary: SPA_RACE_COUNT new
// work orders with one item of product SPA_FAULT_PRODUCT each, on database
// SPA_FAULT_DB of the server SPA_TEST_SOCKET points at (or, when
// SPA_RACE_SERVERS is set, of that server list, as SPA_RACE_USER with
// SPA_RACE_PASSWORD), for partner SPA_RACE_PARTNER with a payment when it
// is set. Prints a "REFUSED"
// line per refused save, a "DIALOG" line per unexpected dialog, and at the
// end "DONE saved refused informations unexpected".
void runRaceWorkstation();

// The parent's side: starts this binary's disabled test `test` (for
// instance "SaveFaultChild.DISABLED_Race") as one workstation; `environment`
// is added to the parent's.
std::unique_ptr<QProcess> startRaceWorkstation(const QString &test, const QString &database, qint64 productId,
                                               int count, const QProcessEnvironment &environment = {});

struct RaceTotals
{
    int saved = 0;
    int refused = 0;
    int renumbered = 0; // told that the number changed
    int unexpected = 0;
    int finished = 0;      // workstations that printed their DONE line
    QStringList problems; // the REFUSED and DIALOG lines
};

// Waits for every workstation (at most `timeoutMs` each) and adds up what
// they printed.
RaceTotals collectRace(const std::vector<std::unique_ptr<QProcess>> &workstations, int timeoutMs);

} // namespace spatest
