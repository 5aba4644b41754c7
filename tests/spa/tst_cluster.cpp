// The module on a three-node synchronous cluster (tests/support/galera-cluster
// runs it on loopback ports for this binary):
// - workstations on different nodes save new work orders at the same time:
//   no number twice, no header without its items, every work order on every
//   node;
// - the node a workstation writes on is killed in the middle of a save: the
//   workstation keeps its unsaved work, moves to the next node of its server
//   list and saves it once; the killed node, started again, rejoins and has
//   every row.
// Skipped, saying why, where the cluster software is not installed.

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "spa/host/createform.h"
#include "spa/data/SpaBook.h"
#include "spa/forms/SpaBookUnit.h"
#include "tests/spa/support/booksupport.h"
#include "tests/spa/support/bookingrace.h"
#include "tests/spa/support/faulthelpers.h"
#include "tests/spa/support/spafixture.h"
#include "tests/spa/support/kepttotals.h"
#include "tests/spa/support/workstationrace.h"
#include "tests/support/cutproxy.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/tlsserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <atomic>
#include <iostream>
#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;
using spatest::countOf;

constexpr int Nodes = 3;

// The cluster of the script, with a TCP account of a password made here.
class TestCluster
{
public:
    static QString script() { return QStringLiteral(SPA_SOURCE_DIR "/tests/support/galera-cluster"); }

    // Empty when the cluster can run here; otherwise what is missing.
    static QString missing()
    {
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(script(), {QStringLiteral("check")});
        if (!check.waitForFinished(30000))
            return QStringLiteral("the cluster check did not finish");
        return check.exitCode() == 0 ? QString() : QString::fromUtf8(check.readAll()).trimmed();
    }

    TestCluster()
        : m_dir(QStringLiteral("/tmp/spag-%1").arg(::getpid()))
        , m_password(QStringLiteral("klaster-%1").arg(QRandomGenerator::global()->generate64(), 0, 16))
    {
        // Four ports a node: SQL, group communication, incremental and full
        // state transfer; below the range the system gives outgoing
        // connections, so that no other test's client socket takes one
        // between the check and the start. Should one be taken all the same,
        // the start is tried again on other ports.
        const unsigned span = std::max(1000u, firstEphemeralPort() - 20000u - 4 * Nodes);
        for (int start = 0;; ++start) {
            m_basePort = 0;
            for (int attempt = 0; attempt < 50 && m_basePort == 0; ++attempt) {
                const unsigned base = 20000 + QRandomGenerator::global()->bounded(span);
                if (spatest::loopbackPortsFree(base, 4 * Nodes))
                    m_basePort = base;
            }
            if (m_basePort == 0)
                throw std::runtime_error("no free loopback ports for the cluster");
            try {
                run({QStringLiteral("start"), m_dir, QString::number(m_basePort)}, 180000);
                return;
            } catch (const std::runtime_error &e) {
                if (start == 4 || !QString::fromStdString(e.what()).contains(QLatin1String("is in use")))
                    throw;
            }
        }
    }

    static unsigned firstEphemeralPort()
    {
        QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
        const unsigned first = range.open(QIODevice::ReadOnly)
                                   ? QString::fromLatin1(range.readAll()).split(QLatin1Char('\t')).value(0).trimmed().toUInt()
                                   : 0;
        return first > 21000 ? first : 32768;
    }

    ~TestCluster()
    {
        try {
            run({QStringLiteral("stop"), m_dir}, 120000);
        } catch (const std::exception &e) {
            std::cerr << e.what() << '\n';
        }
    }

    void kill(int node) { run({QStringLiteral("kill"), m_dir, QString::number(node)}, 60000); }

    // Returns once every node has applied what the cluster committed so far
    // (a read that waits for the cluster on each): a database made on node 1
    // (its tables and triggers) is whole on every node before others use it.
    // A node that opens a table while its trigger file is still being
    // written keeps a broken trigger list in its table cache.
    void waitUntilApplied(const QString &database) const
    {
        for (int node = 1; node <= Nodes; ++node) {
            db::Connection c;
            c.open(socketParams(node, database));
            c.execute(QStringLiteral("SET SESSION wsrep_sync_wait = 15"));
            c.query(QStringLiteral("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE()"));
        }
    }
    void restart(int node) { run({QStringLiteral("restart"), m_dir, QString::number(node)}, 180000); }

    unsigned port(int node) const { return m_basePort + 4 * unsigned(node - 1); }
    QString socket(int node) const { return QStringLiteral("%1/n%2/s").arg(m_dir).arg(node); }
    QString address(int node) const { return QStringLiteral("127.0.0.1:%1").arg(port(node)); }

    // As the OS user over the node's socket.
    db::ConnectionParams socketParams(int node, const QString &database) const
    {
        db::ConnectionParams params = spatest::serverParams();
        params.socket = socket(node);
        params.database = database;
        return params;
    }

    // A workstation's server list over TCP, the nodes in this order.
    db::ConnectionParams serverList(const std::vector<int> &nodes, const QString &database) const
    {
        QStringList hosts;
        for (int node : nodes)
            hosts << address(node);
        db::ConnectionParams params;
        params.host = hosts.join(QLatin1Char(','));
        params.user = QString::fromLatin1(kUser);
        params.password = m_password;
        params.database = database;
        params.allowUnencrypted = true; // the test nodes have no certificates
        params.connectTimeoutSeconds = 5;
        return params;
    }

    static constexpr char kUser[] = "spa_cluster";

private:
    void run(const QStringList &arguments, int timeoutMs)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GALERA_TEST_USER"), QString::fromLatin1(kUser));
        env.insert(QStringLiteral("GALERA_TEST_PASSWORD"), m_password);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(script(), arguments);
        const bool finished = process.waitForFinished(timeoutMs);
        const QString output = QString::fromUtf8(process.readAll());
        if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            if (!finished)
                process.kill();
            throw std::runtime_error(QStringLiteral("galera-cluster %1 failed:\n%2")
                                         .arg(arguments.join(QLatin1Char(' ')), output)
                                         .toStdString());
        }
    }

    QString m_dir;
    QString m_password;
    unsigned m_basePort = 0;
};

// What one node holds of the work orders of a database.
struct NodeRows
{
    qint64 headers = 0;
    qint64 distinctNumbers = 0;
    qint64 headersWithoutItems = 0;
    qint64 items = 0;
    QString checksum; // of every header and item, in id order
    QString triggers; // the names and bodies of the database's triggers
};

NodeRows rowsOn(const db::ConnectionParams &params)
{
    db::Connection c;
    c.open(params);
    EXPECT_TRUE(c.isClusterNode());
    EXPECT_EQ(countOf(c, QStringLiteral("SELECT @@SESSION.wsrep_sync_wait")), 1) << "reads wait for the cluster";
    NodeRows rows;
    rows.headers = countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocument"));
    rows.distinctNumbers = countOf(c, QStringLiteral("SELECT COUNT(DISTINCT number) FROM spadocument"));
    rows.headersWithoutItems = countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocument AS d WHERE NOT EXISTS "
                                                         "(SELECT 1 FROM spadocumentitem AS i "
                                                         "WHERE i.spadocumentid = d.spadocumentid)"));
    rows.items = countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocumentitem"));
    rows.checksum = c.query(QStringLiteral("SELECT CONCAT(MD5(IFNULL((SELECT GROUP_CONCAT(spadocumentid, number, comment "
                                           "ORDER BY spadocumentid) FROM spadocument), '')), MD5(IFNULL((SELECT "
                                           "GROUP_CONCAT(spadocumentitemid, spadocumentid, itemvalue ORDER BY "
                                           "spadocumentitemid) FROM spadocumentitem), '')))"))
                        .rows.at(0)
                        .text(0);
    rows.triggers = c.query(QStringLiteral("SELECT CONCAT(COUNT(*), ' ', MD5(GROUP_CONCAT(TRIGGER_NAME, ACTION_STATEMENT "
                                           "ORDER BY TRIGGER_NAME))) FROM information_schema.TRIGGERS "
                                           "WHERE TRIGGER_SCHEMA = DATABASE()"))
                        .rows.at(0)
                        .text(0);
    return rows;
}

// A new work order of the list open in the editor, with `items` items of
// the product, its header in edit.
std::unique_ptr<TSpaDetailForm> newWorkOrderInEditor(const host::TProductDesc &product, int items)
{
    spatest::openWorkOrderList();
    SpaDM->SpaDocumentZQ->append();
    std::unique_ptr<TSpaDetailForm> form(host::createForm<TSpaDetailForm>(nullptr, TSpaDetailForm::OnClose::Keep));
    form->show();
    for (int i = 0; i < items; ++i)
        form->AddDocumentItem(product);
    SpaDM->SpaDocumentZQ->edit();
    return form;
}

class Cluster : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        skipReason() = TestCluster::missing();
        if (!skipReason().isEmpty())
            return;
        try {
            cluster = std::make_unique<TestCluster>();
        } catch (const std::exception &e) {
            startError() = QString::fromStdString(e.what());
        }
    }
    static void TearDownTestSuite() { cluster.reset(); }

    void SetUp() override
    {
        if (!skipReason().isEmpty())
            GTEST_SKIP() << "no cluster to test on: " << skipReason().toStdString()
                         << " (scripts/ensure-deps installs galera-4, mariadb-backup and socat)";
        ASSERT_TRUE(cluster) << "the cluster did not start: " << startError().toStdString();
        // The fixtures create their databases on node 1, as the OS user;
        // the cluster copies them to the other nodes.
        qputenv("SPA_TEST_SOCKET", cluster->socket(1).toLocal8Bit());
    }

    static QString &skipReason()
    {
        static QString reason;
        return reason;
    }
    static QString &startError()
    {
        static QString error;
        return error;
    }
    static inline std::unique_ptr<TestCluster> cluster;
};

// A workstation of the race, on the node SPA_TEST_SOCKET points at.
TEST(ClusterChild, DISABLED_Race)
{
    spatest::runRaceWorkstation();
}

TEST_F(Cluster, WorkstationsOnDifferentNodesSavingAtOnce)
{
    spatest::SpaFixture fx;
    const host::TProductDesc product = spatest::addMassage(fx);
    const qint64 partner = fx.addPartner(QStringLiteral("Kućni račun"));
    cluster->waitUntilApplied(fx.params().database);
    constexpr int PerNode = 2;
    const int perWorkstation = 40;
    std::vector<std::unique_ptr<QProcess>> workstations;
    for (int node = 1; node <= Nodes; ++node) {
        // A site's workstations: their own node first in the list.
        QProcessEnvironment env;
        env.insert(QStringLiteral("SPA_RACE_PARTNER"), QString::number(partner));
        env.insert(QStringLiteral("SPA_TEST_SOCKET"), cluster->socket(node));
        const db::ConnectionParams list =
            cluster->serverList({node, node % Nodes + 1, (node + 1) % Nodes + 1}, fx.params().database);
        env.insert(QStringLiteral("SPA_RACE_SERVERS"), list.host);
        env.insert(QStringLiteral("SPA_RACE_USER"), list.user);
        env.insert(QStringLiteral("SPA_RACE_PASSWORD"), list.password);
        for (int i = 0; i < PerNode; ++i) {
            workstations.push_back(spatest::startRaceWorkstation(QStringLiteral("ClusterChild.DISABLED_Race"),
                                                                 fx.params().database, product.ProductID,
                                                                 perWorkstation, env));
            ASSERT_TRUE(workstations.back()->waitForStarted());
        }
    }
    const spatest::RaceTotals race = spatest::collectRace(workstations, 240000);
    for (const QString &problem : race.problems)
        ADD_FAILURE() << problem.toStdString();
    const int total = Nodes * PerNode * perWorkstation;
    std::cout << "work orders saved " << race.saved << " of " << total << ", refused " << race.refused
              << ", given the next free number " << race.renumbered << std::endl;
    EXPECT_EQ(race.finished, Nodes * PerNode);
    EXPECT_EQ(race.saved, total);
    EXPECT_EQ(race.refused, 0);
    EXPECT_EQ(race.unexpected, 0);

    std::map<int, NodeRows> nodes;
    for (int node = 1; node <= Nodes; ++node) {
        SCOPED_TRACE("node " + std::to_string(node));
        const NodeRows rows = rowsOn(cluster->socketParams(node, fx.params().database));
        EXPECT_EQ(rows.headers, total);
        EXPECT_EQ(rows.distinctNumbers, total) << "a number used twice";
        EXPECT_EQ(rows.headersWithoutItems, 0);
        EXPECT_EQ(rows.items, total);
        db::Connection c;
        c.open(cluster->socketParams(node, fx.params().database));
        EXPECT_EQ(spatest::keptTotalsDifferences(c), QStringList());
        EXPECT_EQ(countOf(c, QStringLiteral("SELECT CAST(SUM(workorders) AS SIGNED) FROM spapartnertotal")), total);
        nodes[node] = rows;
    }
    EXPECT_EQ(nodes[2].checksum, nodes[1].checksum);
    EXPECT_EQ(nodes[3].checksum, nodes[1].checksum);
    EXPECT_EQ(nodes[2].triggers, nodes[1].triggers);
    EXPECT_EQ(nodes[3].triggers, nodes[1].triggers);
}

// The period closes on one node while workstations at every site save into
// it: every item of the period is in the settlement on every node, or its
// save was refused as closed.
TEST_F(Cluster, WorkstationsSavingWhileThePeriodClosesOnAnotherNode)
{
    spatest::SpaFixture fx;
    const host::TProductDesc product = spatest::addMassage(fx);
    cluster->waitUntilApplied(fx.params().database);
    constexpr int PerNode = 2;
    const int perWorkstation = 20;
    std::vector<std::unique_ptr<QProcess>> workstations;
    for (int node = 1; node <= Nodes; ++node) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("SPA_TEST_SOCKET"), cluster->socket(node));
        const db::ConnectionParams list =
            cluster->serverList({node, node % Nodes + 1, (node + 1) % Nodes + 1}, fx.params().database);
        env.insert(QStringLiteral("SPA_RACE_SERVERS"), list.host);
        env.insert(QStringLiteral("SPA_RACE_USER"), list.user);
        env.insert(QStringLiteral("SPA_RACE_PASSWORD"), list.password);
        for (int i = 0; i < PerNode; ++i) {
            workstations.push_back(spatest::startRaceWorkstation(QStringLiteral("ClusterChild.DISABLED_Race"),
                                                                 fx.params().database, product.ProductID,
                                                                 perWorkstation, env));
            ASSERT_TRUE(workstations.back()->waitForStarted());
        }
    }
    // The manager's workstation at the second site, with its list of nodes.
    db::Connection closer;
    closer.open(cluster->serverList({2, 3, 1}, fx.params().database));
    ASSERT_TRUE(spatest::pollUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(120000),
                                   [&] { return countOf(closer, QStringLiteral("SELECT COUNT(*) FROM spadocument")) >= 10; }));
    const QDate from = QDate::currentDate().addDays(-1), to = QDate::currentDate().addDays(1);
    const qint64 settlement = SpaDM->CloseSettlement(from, to, &closer);
    const spatest::RaceTotals race = spatest::collectRace(workstations, 240000);
    int refusedAsClosed = 0;
    for (const QString &problem : race.problems) {
        if (problem.contains(QStringLiteral("spa-period-closed")))
            ++refusedAsClosed;
        else
            ADD_FAILURE() << problem.toStdString();
    }
    std::cout << "work orders saved " << race.saved << ", refused as closed " << refusedAsClosed << std::endl;
    EXPECT_EQ(race.finished, Nodes * PerNode);
    EXPECT_EQ(race.saved + refusedAsClosed, Nodes * PerNode * perWorkstation);
    // (Whether saves came after the close depends on when the close won its
    // collisions with them: a close tries again until it does.)
    const db::Params range{{QStringLiteral("from"), QDateTime(from, QTime(0, 0))},
                           {QStringLiteral("to"), QDateTime(to.addDays(1), QTime(0, 0))},
                           {QStringLiteral("s"), settlement}};
    for (int node = 1; node <= Nodes; ++node) {
        SCOPED_TRACE("node " + std::to_string(node));
        db::Connection c;
        c.open(cluster->socketParams(node, fx.params().database));
        EXPECT_EQ(countOf(c,
                          QStringLiteral("SELECT COUNT(*) FROM spadocumentitem AS sdi JOIN spadocument AS sd "
                                         "USING (spadocumentid) WHERE sd.documentdatetime >= :from "
                                         "AND sd.documentdatetime < :to AND NOT (sdi.spasettlementid <=> :s)"),
                          range),
                  0)
            << "an item of the period outside its settlement";
        EXPECT_EQ(countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocumentitem")), race.saved);
        EXPECT_EQ(countOf(c, QStringLiteral("SELECT items FROM spasettlement WHERE spasettlementid = :s"), range),
                  race.saved);
    }
}

// Eight workstations spread over the three nodes book the same slot of one
// employee at once: the nodes' certification lets one through, the others
// are told who took it and offered the slot after it, and every node holds
// the one booking.
TEST_F(Cluster, EightWorkstationsOnThreeNodesBookingTheSameSlot)
{
    spatest::SpaFixture fx;
    const qint64 mila = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
    cluster->waitUntilApplied(fx.params().database);
    std::vector<db::ConnectionParams> workstations;
    for (int i = 0; i < 8; ++i) {
        const int node = i % Nodes + 1;
        workstations.push_back(cluster->serverList({node}, fx.params().database));
    }
    TSpaAppointment wanted;
    wanted.EmployeeID = mila;
    wanted.Start = QDateTime(QDate(2027, 3, 15), QTime(10, 0));
    wanted.Minutes = 60;
    wanted.Services = {{1, QStringLiteral("Masaža"), 60}};
    const spatest::BookingRace race = spatest::raceForSlot(workstations, wanted);
    EXPECT_TRUE(race.errors.isEmpty()) << race.errors.join(u'\n').toStdString();
    ASSERT_EQ(race.stored.size(), 1u);
    EXPECT_EQ(race.told.size(), workstations.size() - 1);
    for (const TSpaTimeTaken &t : race.told) {
        EXPECT_EQ(t.TakenBy.AppointmentID, race.stored.front());
        EXPECT_EQ(t.NextFree, QDateTime(QDate(2027, 3, 15), QTime(11, 0)));
    }
    for (int node = 1; node <= Nodes; ++node) {
        SCOPED_TRACE("node " + std::to_string(node));
        db::Connection c;
        c.open(cluster->socketParams(node, fx.params().database));
        c.execute(QStringLiteral("SET SESSION wsrep_sync_wait = 1"));
        EXPECT_EQ(countOf(c, QStringLiteral("SELECT COUNT(*) FROM spaappointment")), 1);
        EXPECT_EQ(countOf(c, QStringLiteral("SELECT COUNT(*) FROM spaappointmentslot")), 4);
        EXPECT_EQ(countOf(c, QStringLiteral("SELECT spaappointmentid FROM spaappointment")), race.stored.front());
    }
}

// A check-out on one node: the work order and its done appointment are on
// every node, as one transaction of the cluster.
TEST_F(Cluster, ACheckOutOnOneNodeIsOnEveryNode)
{
    spatest::SpaFixture fx;
    spatest::BookSetup book(fx);
    const qint64 appointment =
        book.book(book.mila, QDateTime(QDate(2027, 3, 15), QTime(9, 0)), 75, TSpaState::Arrived);
    cluster->waitUntilApplied(fx.params().database);
    fx.connection().open(cluster->serverList({2}, fx.params().database));
    ASSERT_TRUE(fx.connection().isClusterNode());
    ScriptedDialogs dialogs;
    spatest::openWorkOrderList();
    std::unique_ptr<TSpaDetailForm> editor(
        TSpaBookForm::CheckOutEditor(nullptr, appointment, TSpaDetailForm::OnClose::Keep));
    ASSERT_TRUE(editor);
    editor->show();
    editor->CustomOK->execute();
    EXPECT_FALSE(editor->isVisible());
    const qint64 document = SpaDM->SpaDocumentZQspadocumentid->asInt64();
    for (int node = 1; node <= Nodes; ++node) {
        SCOPED_TRACE("node " + std::to_string(node));
        db::Connection c;
        c.open(cluster->socketParams(node, fx.params().database));
        c.execute(QStringLiteral("SET SESSION wsrep_sync_wait = 1"));
        EXPECT_EQ(countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocumentitem WHERE spadocumentid = :d"),
                          {{QStringLiteral("d"), document}}),
                  2);
        EXPECT_EQ(c.query(QStringLiteral("SELECT CONCAT(state, ' ', spadocumentid) FROM spaappointment"))
                      .rows.at(0)
                      .text(0),
                  QStringLiteral("done %1").arg(document));
    }
    editor.reset();
    dialogs.verifyAllShown();
}

// Held from a second connection on the same node: every row and gap of the
// item table, so that a save stops at its first item, after its header.
const QString ItemTableLock =
    QStringLiteral("SELECT COUNT(*) FROM spadocumentitem WHERE spadocumentitemid >= 0 FOR UPDATE");

TEST_F(Cluster, ANodeKilledUnderASaveAndStartedAgain)
{
    spatest::SpaFixture fx;
    const host::TProductDesc product = spatest::addMassage(fx);
    cluster->waitUntilApplied(fx.params().database);
    const QString database = fx.params().database;
    // The workstation's list: node 2 first, where it works until node 2 dies.
    fx.connection().open(cluster->serverList({2, 3, 1}, database));
    ASSERT_EQ(fx.connection().server(), cluster->address(2));
    ASSERT_TRUE(fx.connection().isClusterNode());

    ScriptedDialogs dialogs;
    constexpr int Items = 3;
    std::unique_ptr<TSpaDetailForm> form = newWorkOrderInEditor(product, Items);
    db::LiveQuery *doc = SpaDM->SpaDocumentZQ;
    const QString comment = QStringLiteral("nalog pri padu čvora");
    SpaDM->SpaDocumentZQcomment->setString(comment);

    const qint64 editorConnection = countOf(fx.connection(), QStringLiteral("SELECT CONNECTION_ID()"));
    const db::ConnectionParams node2 = cluster->socketParams(2, database);
    auto lock = std::make_unique<spatest::RowLock>(node2, ItemTableLock);
    std::atomic<int> caught{-1};
    std::thread saboteur([&] {
        try {
            db::Connection watcher;
            watcher.open(node2);
            caught = spatest::waitForStatement(watcher, editorConnection,
                                               QStringLiteral("INFO LIKE 'INSERT INTO `spadocumentitem`%'"),
                                               std::chrono::steady_clock::now() + 30s)
                       ? 1
                       : 0;
            watcher.close();
            cluster->kill(2);
        } catch (const std::exception &e) {
            std::cerr << "saboteur: " << e.what() << '\n';
        }
    });
    try {
        form->CustomApply->execute();
        ADD_FAILURE() << "the save on the killed node did not fail";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
    }
    saboteur.join();
    lock.reset(); // its node is gone, and the lock with it
    EXPECT_EQ(caught.load(), 1) << "the save was not caught between its header and its items";

    // Nothing of it on the nodes that live; the editor keeps all of it.
    for (int node : {1, 3}) {
        SCOPED_TRACE("node " + std::to_string(node));
        const NodeRows rows = rowsOn(cluster->socketParams(node, database));
        EXPECT_EQ(rows.headers, 0);
        EXPECT_EQ(rows.items, 0);
    }
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(doc->state(), db::DatasetState::Insert);
    EXPECT_EQ(SpaDM->SpaDocumentZQcomment->asString(), comment);
    EXPECT_EQ(SpaDM->SpaDocumentItemZQ->pendingCount(), Items);

    // "U redu" again: the next node of the list, and the work order once.
    form->CustomOK->execute();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(fx.connection().server(), cluster->address(3));
    for (int node : {1, 3}) {
        SCOPED_TRACE("node " + std::to_string(node));
        const NodeRows rows = rowsOn(cluster->socketParams(node, database));
        EXPECT_EQ(rows.headers, 1);
        EXPECT_EQ(rows.items, Items);
        EXPECT_EQ(rows.headersWithoutItems, 0);
    }
    // More work while node 2 is down.
    const qint64 later = fx.addWorkOrder(QStringLiteral("2/27"), QDateTime::currentDateTime(), 0, 0,
                                         QStringLiteral("dok čvor 2 ne radi"));
    fx.addItem(later, product.ProductID, 12.5, 2.5);

    // Node 2 started again catches up with everything it missed.
    cluster->restart(2);
    const NodeRows first = rowsOn(cluster->socketParams(1, database));
    const NodeRows restarted = rowsOn(cluster->socketParams(2, database));
    EXPECT_EQ(restarted.headers, 2);
    EXPECT_EQ(restarted.items, Items + 1);
    EXPECT_EQ(restarted.checksum, first.checksum);
    dialogs.verifyAllShown();
}

// The reply to a save's COMMIT is lost on its way from node 2 (a proxy in
// front of it forwards the COMMIT and throws the reply away): node 2 has
// committed, and certified the write-set with the others. The workstation's
// next "U redu" goes to node 3, the next of its list, finds the save there
// by its token with a read that waits for the cluster, and stores no second
// copy; the user is told it was saved.
TEST_F(Cluster, ASaveWhoseCommitReplyIsLostIsStoredOnce)
{
    spatest::SpaFixture fx;
    const host::TProductDesc product = spatest::addMassage(fx);
    cluster->waitUntilApplied(fx.params().database);
    const QString database = fx.params().database;
    const auto proxy = spatest::CutProxy::toTcp(QStringLiteral("127.0.0.1"), cluster->port(2));
    db::ConnectionParams list = cluster->serverList({3}, database);
    list.host = proxy->address() + QLatin1Char(',') + cluster->address(3);
    fx.connection().open(list);
    ASSERT_EQ(fx.connection().server(), proxy->address());
    ASSERT_TRUE(fx.connection().isClusterNode());

    ScriptedDialogs dialogs;
    constexpr int Items = 3;
    std::unique_ptr<TSpaDetailForm> form = newWorkOrderInEditor(product, Items);
    db::LiveQuery *doc = SpaDM->SpaDocumentZQ;
    SpaDM->SpaDocumentZQcomment->setString(QStringLiteral("odgovor izgubljen"));

    proxy->arm(&spatest::CutProxy::isCommit, spatest::CutProxy::Cut::AfterReply);
    EXPECT_THROW(form->CustomOK->execute(), db::CommitOutcomeUnknown);
    ASSERT_EQ(proxy->cuts(), 1);
    EXPECT_TRUE(form->isVisible());

    dialogs.expectMessage(ui::MessageKind::Information, QStringLiteral("je sačuvan još pri prethodnom pokušaju"));
    form->CustomOK->execute();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(fx.connection().server(), cluster->address(3));
    for (int node = 1; node <= Nodes; ++node) {
        SCOPED_TRACE("node " + std::to_string(node));
        const NodeRows rows = rowsOn(cluster->socketParams(node, database));
        EXPECT_EQ(rows.headers, 1);
        EXPECT_EQ(rows.items, Items);
        EXPECT_EQ(rows.headersWithoutItems, 0);
    }
    EXPECT_EQ(SpaDM->SpaDocumentZQspadocumentid->asInt64(),
              countOf(fx.connection(), QStringLiteral("SELECT spadocumentid FROM spadocument")));
    // The module's connection goes back to a node before the proxy goes.
    form.reset();
    fx.connection().open(cluster->serverList({3}, database));
    dialogs.verifyAllShown();
}

// Whether a node serves, seen over its socket: 1 synced with the cluster,
// 0 not ready (a connection refuses it), -1 not reachable.
int nodeServes(const db::ConnectionParams &params)
{
    try {
        db::Connection c;
        c.open(params);
        const db::RowSet rs = c.query(QStringLiteral("SHOW STATUS LIKE 'wsrep_local_state_comment'"));
        return !rs.rows.empty() && rs.rows.front().text(1) == QLatin1String("Synced") ? 1 : 0;
    } catch (const db::DatabaseError &e) {
        return e.number() == 1047 ? 0 : -1;
    }
}

// A node cut off from the two others (its group communication isolated)
// keeps answering but refuses the data: its workstations' next action
// fails, the one after goes to a node of the majority, and new connections
// pass it over. It rejoins when it can reach the others again.
TEST_F(Cluster, ANodeCutOffFromTheOthersIsPassedOver)
{
    spatest::SpaFixture fx;
    const QString database = fx.params().database;
    fx.connection().open(cluster->serverList({3, 1, 2}, database));
    ASSERT_EQ(fx.connection().server(), cluster->address(3));
    const db::ConnectionParams node3 = cluster->socketParams(3, QString());
    // With the command-line client: a connection of the module refuses a
    // node that is not ready, which is the point.
    const auto isolate = [&](bool on) {
        QProcess client;
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(QStringLiteral("mariadb"),
                     {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + node3.socket,
                      QStringLiteral("--user=") + node3.user,
                      QStringLiteral("--execute=SET GLOBAL wsrep_provider_options = 'gmcast.isolate=%1'").arg(on ? 1 : 0)});
        ASSERT_TRUE(client.waitForFinished(30000));
        ASSERT_EQ(client.exitCode(), 0) << client.readAll().toStdString();
    };
    isolate(true);
    ASSERT_TRUE(spatest::pollUntil(
        std::chrono::steady_clock::now() + 30s, [&] { return nodeServes(node3) == 0; },
        100ms))
        << "node 3 did not leave the cluster";

    try {
        fx.connection().query(QStringLiteral("SELECT COUNT(*) FROM spadocument"));
        ADD_FAILURE() << "node 3 served a read without the majority";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
    }
    EXPECT_EQ(countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spadocument")), 0);
    EXPECT_EQ(fx.connection().server(), cluster->address(1));
    db::Connection fresh;
    fresh.open(cluster->serverList({3, 2, 1}, database));
    EXPECT_EQ(fresh.server(), cluster->address(2));

    isolate(false);
    EXPECT_TRUE(spatest::pollUntil(
        std::chrono::steady_clock::now() + 60s,
        [&] { return nodeServes(node3) == 1; }, 200ms))
        << "node 3 did not rejoin";
    fresh.open(cluster->serverList({3, 2, 1}, database));
    EXPECT_EQ(fresh.server(), cluster->address(3));
}

} // namespace
