/*
 * Lets several processes of the same test program save work orders in one database and adds up
 * their results. The parent starts each child with startRaceWorkstation, which passes the settings
 * in environment variables and names the test to run; in the child, runRaceWorkstation reads them,
 * saves in a loop and prints its results. collectRace parses that output, so the words REFUSED,
 * DIALOG and DONE and the order of the four numbers must stay the same on both sides.
 */
#include "tests/spa/support/workstationrace.h"

#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "spa/host/createform.h"
#include "tests/spa/support/spafixture.h"

#include <QCoreApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <iostream>

namespace spatest {

RaceDialogs::RaceDialogs()
{
    ui::setDialogService(this);
}

RaceDialogs::~RaceDialogs()
{
    // This sets null and not the service that was there before, so two RaceDialogs must not be
    // nested.
    ui::setDialogService(nullptr);
}

ui::Button RaceDialogs::message(ui::MessageKind kind, const QString &text, ui::Buttons)
{
    // Answering at once keeps a child process from waiting for a person. Information messages are
    // only counted, and collectRace adds them up as renumbered; other kinds keep their text, to be
    // printed as DIALOG lines.
    if (kind == ui::MessageKind::Information)
        ++informations;
    else
        unexpected << text;
    return ui::Button::Ok;
}

bool RaceDialogs::inputQuery(const QString &, const QString &prompt, QString &)
{
    unexpected << prompt;
    return false;
}

int RaceDialogs::execModal(QDialog &dialog)
{
    unexpected << dialog.windowTitle();
    return QDialog::Rejected;
}

void openWorkOrderList()
{
    db::LiveQuery *doc = SpaDM->SpaDocumentZQ;
    // A list left open by the previous round is closed first, so each round starts from a newly
    // read one.
    if (doc->isActive())
        doc->close();
    doc->setSql(TSpaDM::SpaDocumentListSql());
    doc->setSortedFields(QStringLiteral("spadocumentid"));
    doc->open();
}

host::TProductDesc addMassage(SpaFixture &fx)
{
    host::TProductDesc p;
    p.Code = QStringLiteral("M1");
    p.Name = QStringLiteral("Masaža");
    p.Price = 12.5;
    p.TaxRate = 20;
    p.TaxID = 1;
    p.ProductID = fx.addProduct(p.Code, QStringLiteral("5901"), p.Name, p.Price, p.TaxRate);
    return p;
}

void runRaceWorkstation()
{
    const QString database = qEnvironmentVariable("SPA_FAULT_DB");
    // A failed ASSERT returns from this function, which therefore has to be void. No DONE line is
    // printed then, and the parent does not count the child as finished.
    ASSERT_FALSE(database.isEmpty());
    SpaFixture fx(TestDatabase::Existing{database});
    // A workstation of a cluster site: its server list instead of the socket.
    if (const QString servers = qEnvironmentVariable("SPA_RACE_SERVERS"); !servers.isEmpty()) {
        db::ConnectionParams params;
        params.host = servers;
        params.user = qEnvironmentVariable("SPA_RACE_USER");
        params.password = qEnvironmentVariable("SPA_RACE_PASSWORD");
        params.database = database;
        params.allowUnencrypted = true;
        // Opens the same Connection object that the console and the data module already point to,
        // so neither has to be connected again.
        fx.connection().open(params);
    }
    RaceDialogs dialogs;
    host::TProductDesc product;
    product.Name = QStringLiteral("Masaža");
    product.Price = 12.5;
    product.TaxRate = 20;
    product.ProductID = qEnvironmentVariable("SPA_FAULT_PRODUCT").toLongLong();
    const int count = qEnvironmentVariableIntValue("SPA_RACE_COUNT");
    int saved = 0;
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        openWorkOrderList();
        SpaDM->SpaDocumentZQ->append();
        // One partner for every workstation, paid in part: each save adds
        // to the same kept totals.
        if (const qint64 partner = qEnvironmentVariable("SPA_RACE_PARTNER").toLongLong(); partner > 0) {
            SpaDM->SpaDocumentZQ->fieldByName(QStringLiteral("partnerid")).setInt64(partner);
            SpaDM->SpaDocumentZQ->fieldByName(QStringLiteral("paymentvalue")).setDouble(10.05);
        }
        std::unique_ptr<TSpaDetailForm> form(host::createForm<TSpaDetailForm>(nullptr, TSpaDetailForm::OnClose::Keep));
        form->AddDocumentItem(product);
        // A refused save is printed and counted and the loop goes on, so at the end saved and
        // refused add up to the count.
        try {
            form->CustomOK->execute();
            ++saved;
        } catch (const std::exception &e) {
            ++refused;
            std::cout << "REFUSED " << e.what() << std::endl;
        }
    }
    for (const QString &text : dialogs.unexpected)
        std::cout << "DIALOG " << text.toStdString() << std::endl;
    // collectRace reads these by position: "DONE 19 1 3 0" means 19 saved, 1 refused, 3
    // information messages and no unexpected dialog.
    std::cout << "DONE " << saved << ' ' << refused << ' ' << dialogs.informations << ' '
              << dialogs.unexpected.size() << std::endl;
}

std::unique_ptr<QProcess> startRaceWorkstation(const QString &test, const QString &database, qint64 productId,
                                               int count, const QProcessEnvironment &environment)
{
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The caller's variables override the system's, and the ones inserted below override the
    // caller's.
    env.insert(environment);
    env.insert(QStringLiteral("SPA_FAULT_DB"), database);
    env.insert(QStringLiteral("SPA_FAULT_PRODUCT"), QString::number(productId));
    env.insert(QStringLiteral("SPA_RACE_COUNT"), QString::number(count));
    child->setProcessEnvironment(env);
    // Only the error output goes through to the parent's own; standard output stays in the pipe
    // for collectRace to read.
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this same executable again, limited to the one test. The first flag lets that test be a
    // disabled one, which ordinary runs pass over. The call does not wait for the child to finish,
    // so several can work at the same time.
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test});
    return child;
}

// The children are waited for one after another, each with the full timeout, so the whole wait can
// be longer than timeoutMs. Compare finished with the number of children started, since one that
// ended without a valid DONE line adds nothing to the sums.
RaceTotals collectRace(const std::vector<std::unique_ptr<QProcess>> &workstations, int timeoutMs)
{
    RaceTotals totals;
    for (const auto &child : workstations) {
        if (!child->waitForFinished(timeoutMs)) {
            totals.problems << QStringLiteral("a workstation did not finish in time");
            // What the child printed before it was killed is still read below, so its refusals are
            // not lost.
            child->kill();
            child->waitForFinished();
        }
        for (const QByteArray &line : child->readAllStandardOutput().split('\n')) {
            // A refusal appears twice on purpose of the format: its text here among the problems,
            // and its number in the DONE line.
            if (line.startsWith("REFUSED ") || line.startsWith("DIALOG "))
                totals.problems << QString::fromUtf8(line);
            if (!line.startsWith("DONE "))
                continue;
            const QList<QByteArray> n = line.mid(5).split(' ');
            if (n.size() != 4)
                continue;
            totals.saved += n[0].toInt();
            totals.refused += n[1].toInt();
            totals.renumbered += n[2].toInt();
            totals.unexpected += n[3].toInt();
            ++totals.finished;
        }
    }
    return totals;
}

} // namespace spatest
