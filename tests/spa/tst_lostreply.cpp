// Saves whose connection is cut at the commit: a proxy between the module
// and the server forwards the COMMIT and throws the server's reply away (the
// save is stored, the client cannot know), or drops the COMMIT itself (the
// server rolls the save back). Either way the user's next "U redu" leaves
// exactly one copy, and says so when the first attempt was stored. The same
// for the profit recalculation and a rule change, where a retry could only
// double the audit record.
//
// Then the editor put back after a failed save with each of its restore
// steps failing: every change stays pending and is stored once by the next
// "U redu", and the error that stopped the save is the one that goes on.

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "spa/forms/SpaProfitUnit.h"
#include "spa/forms/SpaRecalcPreviewUnit.h"
#include "spa/host/createform.h"
#include "tests/spa/support/faulthelpers.h"
#include "tests/spa/support/spafixture.h"
#include "tests/spa/support/workstationrace.h"
#include "tests/support/cutproxy.h"
#include "tests/support/scripteddialogs.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using spatest::countOf;
using spatest::CutProxy;
using Cut = CutProxy::Cut;

constexpr int Items = 3;
const QString SavedBefore = QStringLiteral("je sačuvan još pri prethodnom pokušaju");

// The same database through the proxy, over TCP.
db::ConnectionParams throughProxy(db::ConnectionParams params, const CutProxy &proxy)
{
    params.host = proxy.address();
    params.socket.clear();
    params.allowUnencrypted = true; // the test server offers no TLS, and the proxy reads the protocol
    return params;
}

// What the database holds of the work orders with a comment.
struct Copies
{
    qint64 headers = 0;
    qint64 items = 0;
    qint64 orphanItems = 0;
};

Copies copiesOf(const db::ConnectionParams &direct, const QString &comment)
{
    db::Connection c;
    c.open(direct);
    const db::Params p{{QStringLiteral("c"), comment}};
    Copies copies;
    copies.headers = countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocument WHERE comment = :c"), p);
    copies.items = countOf(c,
                           QStringLiteral("SELECT COUNT(*) FROM spadocumentitem AS i JOIN spadocument AS d ON "
                                          "d.spadocumentid = i.spadocumentid WHERE d.comment = :c"),
                           p);
    copies.orphanItems = countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocumentitem AS i LEFT JOIN spadocument "
                                                   "AS d ON d.spadocumentid = i.spadocumentid "
                                                   "WHERE d.spadocumentid IS NULL"));
    return copies;
}

// The module on the proxy, and the editor as a user leaves it just before
// "U redu": a new work order, or a stored one (with one item) given a new
// comment and more items.
struct EditorOnProxy
{
    explicit EditorOnProxy(bool storedOrder)
    {
        product = spatest::addMassage(fx);
        if (storedOrder) {
            existing = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 0, 0,
                                       QStringLiteral("stari"));
            fx.addItem(existing, product.ProductID, 12.5, 2.5);
        }
        proxy = CutProxy::toSocket(fx.params().socket);
        fx.connection().open(throughProxy(fx.params(), *proxy));
        spatest::openWorkOrderList();
        if (storedOrder)
            EXPECT_TRUE(SpaDM->SpaDocumentZQ->locate(QStringLiteral("spadocumentid"), qlonglong(existing)));
        else
            SpaDM->SpaDocumentZQ->append();
        form.reset(host::createForm<TSpaDetailForm>(nullptr, TSpaDetailForm::OnClose::Keep));
        form->show();
        for (int i = 0; i < Items; ++i)
            form->AddDocumentItem(product);
        SpaDM->SpaDocumentZQ->edit();
        SpaDM->SpaDocumentZQcomment->setString(comment);
    }

    // The fixture drops its database over its connection: direct again.
    ~EditorOnProxy()
    {
        form.reset();
        fx.connection().open(fx.params());
    }

    Copies copies() const { return copiesOf(fx.params(), comment); }
    qint64 itemsExpected() const { return (existing > 0 ? 1 : 0) + Items; }

    // The list shows the work order once, as its current row, as stored.
    void expectListShowsTheStoredOne()
    {
        db::LiveQuery *list = SpaDM->SpaDocumentZQ;
        EXPECT_EQ(list->state(), db::DatasetState::Browse);
        const qint64 id = fx.scalar(QStringLiteral("SELECT spadocumentid FROM spadocument WHERE comment = :c"),
                                    {{QStringLiteral("c"), comment}})
                              .toLongLong();
        EXPECT_EQ(SpaDM->SpaDocumentZQspadocumentid->asInt64(), id);
        int rows = 0;
        for (int row = 0; row < list->recordCount(); ++row)
            rows += list->valueAt(row, SpaDM->SpaDocumentZQspadocumentid->index()).toLongLong() == id ? 1 : 0;
        EXPECT_EQ(rows, 1);
    }

    spatest::SpaFixture fx;
    host::TProductDesc product;
    qint64 existing = 0;
    const QString comment = QStringLiteral("nalog bez odgovora");
    std::unique_ptr<CutProxy> proxy;
    std::unique_ptr<TSpaDetailForm> form;
};

// --- the work order

struct LostReplyCase
{
    const char *name;
    Cut cut;
    bool storedOrder;
};

void PrintTo(const LostReplyCase &c, std::ostream *os)
{
    *os << c.name;
}

class LostCommitReply : public testing::TestWithParam<LostReplyCase>
{
};

TEST_P(LostCommitReply, OutcomeUnknownFailsAndTheNextSaveLeavesExactlyOneCopy)
{
    const LostReplyCase c = GetParam();
    EditorOnProxy ws(c.storedOrder);
    ScriptedDialogs dialogs;
    const bool committed = c.cut == Cut::AfterReply;

    ws.proxy->arm(&CutProxy::isCommit, c.cut);
    EXPECT_THROW(ws.form->CustomOK->execute(), db::CommitOutcomeUnknown);
    ASSERT_EQ(ws.proxy->cuts(), 1) << "the proxy did not see the save's COMMIT";
    EXPECT_EQ(ws.copies().headers, committed ? 1 : 0) << "the cut did not fall where it should";
    // The editor keeps everything, as after any failed save.
    EXPECT_TRUE(ws.form->isVisible());
    EXPECT_EQ(SpaDM->SpaDocumentZQcomment->asString(), ws.comment);
    EXPECT_EQ(SpaDM->SpaDocumentItemZQ->pendingCount(), Items);

    if (committed)
        dialogs.expectMessage(ui::MessageKind::Information, SavedBefore);
    ws.form->CustomOK->execute();
    EXPECT_FALSE(ws.form->isVisible());
    const Copies after = ws.copies();
    EXPECT_EQ(after.headers, 1);
    EXPECT_EQ(after.items, ws.itemsExpected());
    EXPECT_EQ(after.orphanItems, 0);
    ws.expectListShowsTheStoredOne();
    dialogs.verifyAllShown();
}

INSTANTIATE_TEST_SUITE_P(Cases, LostCommitReply,
                         testing::Values(LostReplyCase{"NewOrderStored", Cut::AfterReply, false},
                                         LostReplyCase{"NewOrderNotStored", Cut::BeforeCommand, false},
                                         LostReplyCase{"ChangedOrderStored", Cut::AfterReply, true},
                                         LostReplyCase{"ChangedOrderNotStored", Cut::BeforeCommand, true}),
                         [](const testing::TestParamInfo<LostReplyCase> &info) { return info.param.name; });

// The server holds the invariant too: two headers with one save's token are
// a unique-key collision, whoever writes them.
TEST(SaveToken, TheServerRefusesASecondHeaderOfOneSave)
{
    spatest::SpaFixture fx;
    const QString token = TSpaDM::NewSaveToken();
    EXPECT_EQ(token.size(), 32);
    EXPECT_NE(TSpaDM::NewSaveToken(), token);
    const QString insert = QStringLiteral("INSERT INTO spadocument (documentdatetime, number, savetoken) "
                                          "VALUES (NOW(), :number, :token)");
    fx.connection().execute(insert, {{QStringLiteral("number"), QStringLiteral("1/27")}, {QStringLiteral("token"), token}});
    try {
        fx.connection().execute(insert,
                                {{QStringLiteral("number"), QStringLiteral("2/27")}, {QStringLiteral("token"), token}});
        ADD_FAILURE() << "a second header with the same token was stored";
    } catch (const db::DatabaseError &e) {
        EXPECT_EQ(e.number(), 1062u) << e.what();
    }
    EXPECT_EQ(SpaDM->StoredWorkOrder(token).rows.size(), 1u);
    EXPECT_TRUE(SpaDM->StoredWorkOrder(TSpaDM::NewSaveToken()).rows.empty());
}

// --- the editor put back after a failed save

struct RestoreCase
{
    const char *name;
    std::set<TSpaDetailForm::RestoreStep> failing;
    bool storedOrder;
};

void PrintTo(const RestoreCase &c, std::ostream *os)
{
    *os << c.name;
}

class RestoreFailure : public testing::TestWithParam<RestoreCase>
{
};

TEST_P(RestoreFailure, KeepsEveryChangePendingAndTheFirstError)
{
    const RestoreCase c = GetParam();
    EditorOnProxy ws(c.storedOrder);
    ScriptedDialogs dialogs;
    // Each failing step fails once: the next "U redu" can put it back.
    std::set<TSpaDetailForm::RestoreStep> failed;
    ws.form->RestoreStepHook = [&](TSpaDetailForm::RestoreStep step) {
        if (c.failing.count(step) && failed.insert(step).second)
            throw std::runtime_error("the step was made to fail");
    };
    // The commit never reaches the server: the save has written everything
    // into its transaction, which the server rolls back.
    ws.proxy->arm(&CutProxy::isCommit, Cut::BeforeCommand);
    dialogs.expectMessage(ui::MessageKind::Error, QStringLiteral("prozor nije mogao da se vrati"));
    try {
        ws.form->CustomOK->execute();
        ADD_FAILURE() << "the save did not fail";
    } catch (const db::CommitOutcomeUnknown &) {
        // the error that stopped the save
    } catch (const std::exception &e) {
        ADD_FAILURE() << "the error that stopped the save was lost for: " << e.what();
    }
    dialogs.verifyAllShown();
    EXPECT_EQ(failed, c.failing);
    EXPECT_EQ(ws.copies().headers, 0);
    // Nothing looks saved: the window stays, with its changes unsaved.
    EXPECT_TRUE(ws.form->isVisible());
    ws.form->ActionList->updateActions();
    EXPECT_TRUE(ws.form->CustomApply->isEnabled()) << "the unsaved changes look saved";

    ws.form->CustomOK->execute();
    EXPECT_FALSE(ws.form->isVisible());
    const Copies after = ws.copies();
    EXPECT_EQ(after.headers, 1);
    EXPECT_EQ(after.items, ws.itemsExpected()) << "an item change was lost";
    EXPECT_EQ(after.orphanItems, 0);
    ws.expectListShowsTheStoredOne();
    dialogs.verifyAllShown();
}

using Step = TSpaDetailForm::RestoreStep;
INSTANTIATE_TEST_SUITE_P(Cases, RestoreFailure,
                         testing::Values(RestoreCase{"ItemsOfANewOrder", {Step::Items}, false},
                                         RestoreCase{"HeaderOfANewOrder", {Step::Header}, false},
                                         RestoreCase{"BothOfANewOrder", {Step::Items, Step::Header}, false},
                                         RestoreCase{"ItemsOfAChangedOrder", {Step::Items}, true},
                                         RestoreCase{"HeaderOfAChangedOrder", {Step::Header}, true}),
                         [](const testing::TestParamInfo<RestoreCase> &info) { return info.param.name; });

// --- the recalculation and a rule change

// Items stored at 10 % whose rule says 15 %, the module on the proxy, and
// the rules window set to recalculate their month.
struct RulesOnProxy
{
    RulesOnProxy()
    {
        mila = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
        massage = fx.addProduct(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("Masaža"), 10, 20);
        fx.addProductRule(mila, massage, 15);
        const qint64 order = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
        for (int i = 0; i < 4; ++i)
            fx.addItem(order, massage, 10, 20, mila, 10, i + 1);
        proxy = CutProxy::toSocket(fx.params().socket);
        fx.connection().open(throughProxy(fx.params(), *proxy));
        form.reset(host::createForm<TSpaProfitForm>(nullptr, TSpaProfitForm::OnClose::Keep));
        form->StartDateE->setText(QStringLiteral("2024-03-01"));
        form->EndDateE->setText(QStringLiteral("2024-03-31"));
    }

    ~RulesOnProxy()
    {
        form.reset();
        fx.connection().open(fx.params());
    }

    qint64 audit(const QString &kind)
    {
        db::Connection c;
        c.open(fx.params());
        return countOf(c, QStringLiteral("SELECT COUNT(*) FROM spaaudit WHERE kind = :k"), {{QStringLiteral("k"), kind}});
    }
    qint64 itemsAt(double percent)
    {
        db::Connection c;
        c.open(fx.params());
        return countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocumentitem WHERE profitpercent = :p"),
                       {{QStringLiteral("p"), percent}});
    }

    spatest::SpaFixture fx;
    qint64 mila = 0, massage = 0;
    std::unique_ptr<CutProxy> proxy;
    std::unique_ptr<TSpaProfitForm> form;
};

// The call of the procedure that writes the run and its record and commits
// them (as a text statement, or the execution of the statement prepared
// with it); the preview before it reads only.
CutProxy::Match recalculationCommit()
{
    return [seen = false](unsigned char command, const QByteArray &payload) mutable {
        const bool names = payload.contains("spa_recalculate_profit");
        if (names && command == 3)
            return true;
        seen = seen || names;
        return seen && CutProxy::isExecute(command, payload);
    };
}

void acceptPreview(ScriptedDialogs &dialogs)
{
    dialogs.expectModal(QStringLiteral("Pregled preračuna"),
                        [](QDialog &d) { dynamic_cast<TSpaRecalcPreviewForm &>(d).WriteButton->click(); });
}

class LostRecalculationReply : public testing::TestWithParam<Cut>
{
};

TEST_P(LostRecalculationReply, TheSameRunAgainLeavesOneRecord)
{
    const bool committed = GetParam() == Cut::AfterReply;
    RulesOnProxy range;
    ScriptedDialogs dialogs;
    range.proxy->arm(recalculationCommit(), GetParam());
    acceptPreview(dialogs);
    EXPECT_THROW(range.form->RecalculateButtonClick(), db::CommitOutcomeUnknown);
    ASSERT_EQ(range.proxy->cuts(), 1);
    EXPECT_EQ(range.audit(QStringLiteral("recalculation")), committed ? 1 : 0);
    EXPECT_EQ(range.itemsAt(15), committed ? 4 : 0);

    if (committed) {
        dialogs.expectMessage(ui::MessageKind::Information, QStringLiteral("Nije ponovljen. Izmenjeno stavki: 4."));
    } else {
        acceptPreview(dialogs);
        dialogs.expectMessage(ui::MessageKind::Information, QStringLiteral("Preračun je izvršen. Izmenjeno stavki: 4."));
    }
    range.form->RecalculateButtonClick();
    EXPECT_EQ(range.audit(QStringLiteral("recalculation")), 1);
    EXPECT_EQ(range.itemsAt(15), 4);
    dialogs.verifyAllShown();

    // Another run of the range is a run of its own, recorded.
    acceptPreview(dialogs);
    dialogs.expectMessage(ui::MessageKind::Information, QStringLiteral("Preračun je izvršen. Izmenjeno stavki: 0."));
    range.form->RecalculateButtonClick();
    EXPECT_EQ(range.audit(QStringLiteral("recalculation")), 2);
    range.form.reset();
    dialogs.verifyAllShown();
}

INSTANTIATE_TEST_SUITE_P(Cases, LostRecalculationReply, testing::Values(Cut::AfterReply, Cut::BeforeCommand),
                         [](const testing::TestParamInfo<Cut> &info) {
                             return info.param == Cut::AfterReply ? "Stored" : "NotStored";
                         });

// A rule change commits with its one statement; its reply lost, the user
// makes the same change again: the rule as set, and one record of it.
TEST(LostRuleChangeReply, TheSameChangeAgainLeavesOneRecord)
{
    RulesOnProxy rules;
    ScriptedDialogs dialogs;
    rules.fx.console().employee->willSelect({int(rules.mila), QStringLiteral("Mila"), QStringLiteral("Milić")});
    rules.form->EmployeeButtonClick();
    // The update's execution (the statement prepared just before it).
    rules.proxy->arm(
        [seen = false](unsigned char command, const QByteArray &payload) mutable {
            seen = seen || (payload.contains("UPDATE") && payload.contains("spaemployeeproduct"));
            return seen && CutProxy::isExecute(command, payload);
        },
        Cut::AfterReply);
    dialogs.expectInput(QStringLiteral("20"));
    try {
        rules.form->EditProdExecute();
        ADD_FAILURE() << "the change whose reply was lost did not fail";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
    }
    ASSERT_EQ(rules.proxy->cuts(), 1);
    EXPECT_EQ(rules.audit(QStringLiteral("rule-update")), 1) << "the change was not stored before its reply was lost";

    dialogs.expectInput(QStringLiteral("20"));
    rules.form->EditProdExecute();
    EXPECT_EQ(rules.audit(QStringLiteral("rule-update")), 1);
    EXPECT_DOUBLE_EQ(rules.fx.scalar(QStringLiteral("SELECT profitpercent FROM spaemployeeproduct")).toDouble(), 20);
    EXPECT_DOUBLE_EQ(SpaDM->SpaEmployeeProductZQprofitpercent->asDouble(), 20);
    rules.form.reset();
    dialogs.verifyAllShown();
}

} // namespace
