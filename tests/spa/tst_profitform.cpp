// The profit-percent rules window: choosing the employee, adding, changing
// and deleting rules on both sides, the percentage input, printing, the date
// choosers and closing.

#include "platform/db/dataset.h"
#include "platform/db/errors.h"
#include "platform/ui/action.h"
#include "platform/ui/dbgrid.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaProfitUnit.h"
#include "spa/host/createform.h"
#include "spa/host/hosttexts.h"
#include "tests/spa/support/spafixture.h"
#include "tests/support/scripteddialogs.h"

#include <QCoreApplication>
#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ui::MessageKind;

// The same text is expected for every refused percentage, on the product side and on the category
// side.
const QString PercentError = QStringLiteral("Neispravna vrednost procenta profita.");

// Passes every dialog to the scripted service and keeps the initial text of
// each input dialog, which the scripted service does not record.
class InputRecorder final : public ui::DialogService
{
public:
    // Installs itself as the global service, and its destructor puts the scripted one back. The
    // scripted service must therefore exist before this object and outlive it.
    explicit InputRecorder(ScriptedDialogs &inner) : m_inner(inner) { ui::setDialogService(this); }
    ~InputRecorder() override { ui::setDialogService(&m_inner); }

    // One entry for each input dialog, in the order shown and in step with the captions.
    QStringList initialTexts;
    QStringList captions;

    ui::Button message(MessageKind kind, const QString &text, ui::Buttons buttons) override
    {
        return m_inner.message(kind, text, buttons);
    }
    bool inputQuery(const QString &caption, const QString &prompt, QString &value) override
    {
        // Must come before the call below, which replaces the value with the typed answer through
        // the reference.
        initialTexts << value;
        captions << caption;
        return m_inner.inputQuery(caption, prompt, value);
    }
    bool chooseDate(QDate &date) override { return m_inner.chooseDate(date); }
    bool chooseDateTime(QDateTime &dateTime) override { return m_inner.chooseDateTime(dateTime); }
    int execModal(QDialog &dialog) override { return m_inner.execModal(dialog); }

private:
    ScriptedDialogs &m_inner;
};

// The tests call the window's methods directly, mostly without showing it. Results are checked
// twice: in the rule tables through SQL, and in the two list queries of SpaDM that the window
// displays.
class ProfitFormTest : public testing::Test
{
protected:
    spatest::SpaFixture fx;
    ScriptedDialogs dialogs;
    // Declared after the scripted dialogs, so it is destroyed before them, as its reference to
    // them requires.
    InputRecorder inputs{dialogs};
    std::unique_ptr<TSpaProfitForm> form;
    qint64 mila = 0;
    qint64 massage = 0;
    qint64 sauna = 0;
    qint64 face = 0;
    qint64 body = 0;

    void SetUp() override
    {
        // One employee without rules, and two products and two categories, so that a test can set
        // one item against another. Tests which need stored rules add them before choosing the
        // employee, because the choice is what loads the lists.
        mila = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
        massage = fx.addProduct(QStringLiteral("P1"), QStringLiteral("111"), QStringLiteral("Masaža"), 10, 20);
        sauna = fx.addProduct(QStringLiteral("P2"), QStringLiteral("222"), QStringLiteral("Sauna"), 8, 20);
        face = fx.addCategory(QStringLiteral("Lice"));
        body = fx.addCategory(QStringLiteral("Telo"));
        form.reset(host::createForm<TSpaProfitForm>(nullptr, TSpaProfitForm::OnClose::Keep));
    }

    void TearDown() override
    {
        form.reset();
        dialogs.verifyAllShown();
    }

    // Choosing the employee opens both rule lists, which adding, editing and deleting need. A
    // failed ASSERT here ends this helper but not the test that called it.
    void chooseMila()
    {
        fx.console().employee->willSelect({int(mila), QStringLiteral("Mila"), QStringLiteral("Milić")});
        form->EmployeeButtonClick();
        ASSERT_EQ(form->EmployeeID(), mila);
    }

    // Adds a product rule through the window with the typed text; a refused
    // text shows the percentage error.
    void addProductRule(qint64 product, const QString &typed, bool accepted = true)
    {
        // Everything is queued before the command runs, in the order the window asks: the product,
        // then the percentage, then the error if the text is refused.
        fx.console().product->willSelectProduct(productDesc(product));
        dialogs.expectInput(typed);
        if (!accepted)
            dialogs.expectMessage(MessageKind::Error, PercentError);
        form->AddProdExecute();
    }

    host::TProductDesc productDesc(qint64 id) const
    {
        // Fills in just the id and the name. Any id other than the first product's gets the name
        // Sauna, so it is meant for the two products of SetUp.
        host::TProductDesc desc;
        desc.ProductID = id;
        desc.Name = id == massage ? QStringLiteral("Masaža") : QStringLiteral("Sauna");
        return desc;
    }

    // Reads the table itself and not the window's list, to show that the rule was really saved.
    // The percentage test relies on an invalid value when there is no such rule.
    QVariant storedProductRule(qint64 product)
    {
        return fx.scalar(QStringLiteral("SELECT profitpercent FROM spaemployeeproduct WHERE employeeid = :e AND "
                                        "productid = :p"),
                         {{QStringLiteral("e"), mila}, {QStringLiteral("p"), product}});
    }

    // Counts the rules of all employees. The table's name is put into the text because SQL cannot
    // bind a name as a parameter, so pass fixed names only.
    qint64 ruleCount(const char *table)
    {
        return fx.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toLongLong();
    }
};

TEST_F(ProfitFormTest, opensWithNoEmployeeAndTheCurrentMonth)
{
    // Both lists are opened first, as an earlier window may leave them. A new window starts
    // without an employee and has to close them, or it would show somebody's rules under an empty
    // name.
    SpaDM->SpaEmployeeCategoryPrZQ->setParam(QStringLiteral("idemployee"), mila);
    SpaDM->SpaEmployeeCategoryPrZQ->open();
    SpaDM->SpaEmployeeProductZQ->setParam(QStringLiteral("idemployee"), mila);
    SpaDM->SpaEmployeeProductZQ->open();
    // The argument is evaluated first, so the new window is built before reset() destroys the one
    // from SetUp.
    form.reset(host::createForm<TSpaProfitForm>(nullptr, TSpaProfitForm::OnClose::Keep));

    EXPECT_EQ(form->EmployeeID(), 0);
    // A fixed size: the hints are explicit, without a maximise button.
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(SpaDM->SpaEmployeeCategoryPrZQ->isActive());
    EXPECT_FALSE(SpaDM->SpaEmployeeProductZQ->isActive());
    const QDate today = QDate::currentDate();
    // From the first day of the current month to today.
    EXPECT_EQ(form->StartDateE->text(), QDate(today.year(), today.month(), 1).toString(Qt::ISODate));
    EXPECT_EQ(form->EndDateE->text(), today.toString(Qt::ISODate));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Procenat profita"));
    EXPECT_EQ(form->size(), QSize(664, 378));
}

TEST_F(ProfitFormTest, employeeChooserOpensBothListsAndCancelKeepsTheEmployee)
{
    const qint64 ivan = fx.addEmployee(QStringLiteral("Ivan"), QStringLiteral("Ivić"));
    // The two employees differ on both sides: Mila has a category rule and Massage, Ivan just
    // Sauna. A list left over from the previous employee would therefore show.
    fx.addCategoryRule(mila, face, 10);
    fx.addProductRule(mila, massage, 20);
    fx.addProductRule(ivan, sauna, 30);

    chooseMila();
    EXPECT_EQ(form->EmployeeEdit->text(), QStringLiteral("Mila Milić"));
    ASSERT_EQ(SpaDM->SpaEmployeeCategoryPrZQ->recordCount(), 1);
    EXPECT_EQ(SpaDM->SpaEmployeeCategoryPrZQCategoryPrName->asString(), QStringLiteral("Lice"));
    ASSERT_EQ(SpaDM->SpaEmployeeProductZQ->recordCount(), 1);
    EXPECT_EQ(SpaDM->SpaEmployeeProductZQProductName->asString(), QStringLiteral("Masaža"));

    // After a cancel the name, the id and the open lists stay as they were.
    fx.console().employee->willCancel();
    form->EmployeeButtonClick();
    EXPECT_EQ(form->EmployeeID(), mila);
    EXPECT_EQ(form->EmployeeEdit->text(), QStringLiteral("Mila Milić"));

    fx.console().employee->willSelect({int(ivan), QStringLiteral("Ivan"), QStringLiteral("Ivić")});
    form->EmployeeButtonClick();
    // Ivan has no category rules, so this list must become empty and not keep Mila's row.
    EXPECT_TRUE(SpaDM->SpaEmployeeCategoryPrZQ->isEmpty());
    ASSERT_EQ(SpaDM->SpaEmployeeProductZQ->recordCount(), 1);
    EXPECT_EQ(SpaDM->SpaEmployeeProductZQProductName->asString(), QStringLiteral("Sauna"));
}

TEST_F(ProfitFormTest, missingModulesAreReported)
{
    fx.console().employee->installed = false;
    dialogs.expectMessage(MessageKind::Error, QStringLiteral("Modul \"Zaposleni\" nije dostupan."));
    form->EmployeeButtonClick();
    EXPECT_EQ(form->EmployeeID(), 0);

    fx.console().employee->installed = true;
    chooseMila();
    // Categories and products are missing together, and both commands report the same module name.
    // The command ends there, so no percentage is asked and nothing is stored.
    fx.console().category->installed = false;
    fx.console().product->installed = false;
    dialogs.expectMessage(MessageKind::Error, QStringLiteral("Modul \"Proizvodi\" nije dostupan."));
    form->AddCatPrExecute();
    dialogs.expectMessage(MessageKind::Error, QStringLiteral("Modul \"Proizvodi\" nije dostupan."));
    form->AddProdExecute();
    EXPECT_EQ(ruleCount("spaemployeecategorypr") + ruleCount("spaemployeeproduct"), 0);
}

// With no employee every rule command does nothing: no module is asked, no
// dialog shown (the scripted service fails on any), nothing stored. The same
// for edit and delete on an empty list.
TEST_F(ProfitFormTest, ruleCommandsDoNothingWithoutEmployeeOrRows)
{
    // A stored rule that is not on display. It must survive the delete commands that follow.
    fx.addProductRule(mila, massage, 20);
    for (ui::Action *action : {form->AddCatPr, form->EditCatPr, form->DeleteCatPr, form->AddProd, form->EditProd,
                               form->DeleteProd})
        action->execute();
    // Only the security module is asked (which commands the role may use).
    EXPECT_EQ(int(fx.console().moduleRequests.size()),
              fx.console().moduleRequestCount(host::ISecurityModule::IID));

    // Ivan has no rules, so both lists are open but empty. The add commands are left out of the
    // second loop, since with an employee chosen they would go on to the chooser.
    const qint64 ivan = fx.addEmployee(QStringLiteral("Ivan"), QStringLiteral("Ivić"));
    fx.console().employee->willSelect({int(ivan), QStringLiteral("Ivan"), QStringLiteral("Ivić")});
    form->EmployeeButtonClick();
    for (ui::Action *action : {form->EditCatPr, form->DeleteCatPr, form->EditProd, form->DeleteProd})
        action->execute();
    EXPECT_EQ(ruleCount("spaemployeeproduct"), 1);
    EXPECT_EQ(dialogs.shown().size(), 0u);
}

// One typed text and what must become of it. The value has no meaning for a refused text.
struct InputCase
{
    const char *typed; // "," stands for the user's decimal separator
    bool accepted;
    double value;
};

// Typed with the separator of a comma-decimal user, through the window.
TEST_F(ProfitFormTest, percentageInput)
{
    // A default-constructed QLocale holds the current default, which the guard below puts back
    // however the test ends. Otherwise the comma would carry over into later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    // The accepted range runs from 0 up to, but not including, 100: 0 and 99,99 pass, 100 and
    // 100,5 do not. Negative numbers, words and an empty text are refused as well.
    const InputCase cases[] = {
        {"0", true, 0},       {"99,99", true, 99.99}, {"12,3456", true, 12.3456}, {"100", false, 0},
        {"-1", false, 0},     {"abc", false, 0},      {"", false, 0},           {"100,5", false, 0},
    };
    chooseMila();
    for (const InputCase &c : cases) {
        SCOPED_TRACE(c.typed);
        addProductRule(massage, QString::fromUtf8(c.typed), c.accepted);
        const QVariant stored = storedProductRule(massage);
        if (c.accepted) {
            // Compared exactly, so 12,3456 must be stored with all four decimals and not rounded
            // to two.
            EXPECT_EQ(stored.toDouble(), c.value);
            EXPECT_EQ(SpaDM->SpaEmployeeProductZQprofitpercent->asDouble(), c.value);
            // The next case adds the same product again.
            form->DeleteProdExecute();
        } else {
            EXPECT_FALSE(stored.isValid());
        }
        // After a refused text too, the list must not be left in the middle of an insert, or the
        // next command would start from a half-made row.
        EXPECT_EQ(SpaDM->SpaEmployeeProductZQ->state(), db::DatasetState::Browse);
    }
    // A new rule proposes 0 as its percentage.
    EXPECT_EQ(inputs.initialTexts.front(), QStringLiteral("0"));
    EXPECT_EQ(inputs.captions.front(), QStringLiteral("Procenat profita po proizvodu"));
}

TEST_F(ProfitFormTest, addingACategoryRuleTakesOnlyASingleCategory)
{
    chooseMila();
    // Two categories, then an empty choice, then a cancel. None of them may lead to the percentage
    // dialog, for which no answer has been scripted.
    fx.console().category->willSelect(QStringLiteral("Lice, Telo"), {int(face), int(body)});
    form->AddCatPrExecute();
    fx.console().category->willSelect({}, {});
    form->AddCatPrExecute();
    fx.console().category->willCancel();
    form->AddCatPrExecute();
    EXPECT_EQ(ruleCount("spaemployeecategorypr"), 0);
    // The chooser was opened all three times, so it is its answer that was turned down each time.
    EXPECT_EQ(fx.console().category->selectCalls, (std::vector<bool>{true, true, true}));

    fx.console().category->willSelect(QStringLiteral("Telo"), {int(body)});
    dialogs.expectInput(QStringLiteral("7.5"));
    form->AddCatPrExecute();
    EXPECT_EQ(inputs.captions.back(), QStringLiteral("Procenat profita po kategoriji"));
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT profitpercent FROM spaemployeecategorypr WHERE employeeid = :e AND "
                                       "categoryprid = :c"),
                        {{QStringLiteral("e"), mila}, {QStringLiteral("c"), body}})
                  .toDouble(),
              7.5);
    // The new row shows the chooser's name at once.
    EXPECT_EQ(SpaDM->SpaEmployeeCategoryPrZQCategoryPrName->asString(), QStringLiteral("Telo"));
    EXPECT_EQ(SpaDM->SpaEmployeeCategoryPrZQ->state(), db::DatasetState::Browse);
}

// The table's key refuses a second rule for the same product: the error
// reaches the caller, the first rule stays alone, and the list is usable
// again for the next rule.
TEST_F(ProfitFormTest, sameRuleTwiceIsRefusedByTheDatabase)
{
    chooseMila();
    addProductRule(massage, QStringLiteral("10"));
    // Spelled out here and not left to addProductRule(), so that the exception can be expected
    // from the command alone.
    fx.console().product->willSelectProduct(productDesc(massage));
    dialogs.expectInput(QStringLiteral("20"));
    EXPECT_THROW(form->AddProdExecute(), db::DatabaseError);
    EXPECT_EQ(ruleCount("spaemployeeproduct"), 1);
    EXPECT_EQ(storedProductRule(massage).toDouble(), 10.0);
    // The refused row has to be given up. If the list stayed in insert state, or kept the row, it
    // would show a rule that the table does not have.
    EXPECT_EQ(SpaDM->SpaEmployeeProductZQ->state(), db::DatasetState::Browse);
    EXPECT_EQ(SpaDM->SpaEmployeeProductZQ->recordCount(), 1);

    // A different product goes in normally, which shows that the list has recovered from the
    // error.
    addProductRule(sauna, QStringLiteral("5"));
    EXPECT_EQ(storedProductRule(sauna).toDouble(), 5.0);

    fx.console().category->willSelect(QStringLiteral("Lice"), {int(face)});
    dialogs.expectInput(QStringLiteral("10"));
    form->AddCatPrExecute();
    // The category list has a table and a key of its own, so the same refusal is tested there.
    fx.console().category->willSelect(QStringLiteral("Lice"), {int(face)});
    dialogs.expectInput(QStringLiteral("15"));
    EXPECT_THROW(form->AddCatPrExecute(), db::DatabaseError);
    EXPECT_EQ(ruleCount("spaemployeecategorypr"), 1);
    EXPECT_EQ(SpaDM->SpaEmployeeCategoryPrZQ->state(), db::DatasetState::Browse);
}

// Editing starts at the full-precision value with the user's separator and
// changes only the percentage; double click edits too; delete asks nothing.
TEST_F(ProfitFormTest, editAndDeleteRules)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    fx.addProductRule(mila, massage, 12.3456);
    // In binary floating point this sum is slightly more than 0.3. That makes it possible to tell
    // the stored value from one written back out of the text that the dialog shows.
    fx.addCategoryRule(mila, face, 0.1 + 0.2);
    chooseMila();

    dialogs.expectInput(QStringLiteral("15,25"));
    form->EditProdExecute();
    // The proposal has all the decimals. Rounded to 12,35 it would change the rule as soon as the
    // user simply confirmed it.
    EXPECT_EQ(inputs.initialTexts.back(), QStringLiteral("12,3456"));
    EXPECT_EQ(storedProductRule(massage).toDouble(), 15.25);

    // The cancelled edit is offered the 15,25 just saved, so the list itself was updated and not
    // just the table.
    dialogs.expectInputCancel();
    form->SpaEmployeeProductDBGDblClick();
    EXPECT_EQ(inputs.initialTexts.back(), QStringLiteral("15,25"));
    EXPECT_EQ(storedProductRule(massage).toDouble(), 15.25);

    // A refused edit keeps the old percentage. The dialog showed 0,3, yet the value below still
    // equals 0.1 + 0.2 exactly, so nothing was written back.
    dialogs.expectInput(QStringLiteral("100"));
    dialogs.expectMessage(MessageKind::Error, PercentError);
    form->SpaEmployeeCategoryPrDBGDblClick();
    EXPECT_EQ(inputs.initialTexts.back(), QStringLiteral("0,3"));
    EXPECT_EQ(inputs.captions.back(), QStringLiteral("Procenat profita po kategoriji"));
    EXPECT_EQ(SpaDM->SpaEmployeeCategoryPrZQprofitpercent->asDouble(), 0.1 + 0.2);

    // No dialog is scripted for the two deletions, so a question from either of them would fail
    // the test.
    form->DeleteProdExecute();
    form->DeleteCatPrExecute();
    EXPECT_EQ(ruleCount("spaemployeeproduct") + ruleCount("spaemployeecategorypr"), 0);
    EXPECT_TRUE(SpaDM->SpaEmployeeProductZQ->isEmpty());
}

TEST_F(ProfitFormTest, printingSendsTheComposedTitle)
{
    ui::DBGrid consoleGrid;
    fx.console().activeGrid = nullptr;
    // Without an employee the title just begins with the separator. There was no active grid
    // before, and null is what must be put back.
    form->PrintCatPr->execute();
    ASSERT_EQ(fx.console().wizardCalls.size(), 1u);
    EXPECT_EQ(fx.console().wizardCalls[0].params, QStringLiteral("title: - Kategorije - Procenat profita;header:"));
    EXPECT_EQ(fx.console().wizardCalls[0].activeGrid, form->SpaEmployeeCategoryPrDBG);
    EXPECT_EQ(fx.console().activeGrid, nullptr);

    chooseMila();
    fx.console().activeGrid = &consoleGrid;
    // Now there is a grid to restore, and the employee's full name leads the title.
    form->PrintProd->execute();
    ASSERT_EQ(fx.console().wizardCalls.size(), 2u);
    EXPECT_EQ(fx.console().wizardCalls[1].params,
              QStringLiteral("title:Mila Milić - Proizvodi - Procenat profita;header:"));
    EXPECT_EQ(fx.console().wizardCalls[1].activeGrid, form->SpaEmployeeProductDBG);
    EXPECT_EQ(fx.console().activeGrid, &consoleGrid);

    // Each list's CSV button: the same grid and title to the export wizard.
    form->ExportCatPrButton->click();
    form->ExportProdButton->click();
    ASSERT_EQ(fx.console().wizardCalls.size(), 4u);
    // Calls 0 and 1 were the two prints above, so the exports are calls 2 and 3.
    for (size_t c : {2u, 3u})
        EXPECT_EQ(fx.console().wizardCalls[c].name, host::_CMN_EXPORT_WIZ_NAME);
    EXPECT_EQ(fx.console().wizardCalls[2].params,
              QStringLiteral("title:Mila Milić - Kategorije - Procenat profita;header:"));
    EXPECT_EQ(fx.console().wizardCalls[2].activeGrid, form->SpaEmployeeCategoryPrDBG);
    EXPECT_EQ(fx.console().wizardCalls[3].params, fx.console().wizardCalls[1].params);
    EXPECT_EQ(fx.console().wizardCalls[3].activeGrid, form->SpaEmployeeProductDBG);
}

TEST_F(ProfitFormTest, dateChoosersStartAtTodayAndKeepTheFieldOnCancel)
{
    // An old date in the field, to show that the chooser does not start from it.
    form->StartDateE->setText(QStringLiteral("2020-05-05"));
    dialogs.expectDate(QDate(2024, 2, 29));
    // The chosen day is written in ISO form, and 29 February of a leap year comes through
    // unchanged.
    form->StartDateBClick();
    EXPECT_EQ(form->StartDateE->text(), QStringLiteral("2024-02-29"));
    dialogs.expectDateCancel();
    form->EndDateBClick();
    // The end date has held today since the window was created, and the cancel leaves it so.
    EXPECT_EQ(form->EndDateE->text(), QDate::currentDate().toString(Qt::ISODate));
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].startDate, QDate::currentDate());
    EXPECT_EQ(dialogs.shown()[1].startDate, QDate::currentDate());
}

// Shown as a command shows it: modal through the dialog service; Esc closes
// the window and frees it, and the rule lists stay open.
TEST_F(ProfitFormTest, escClosesAndFreesTheWindow)
{
    // The window from SetUp is removed first, so that the one created below is alone in using the
    // shared lists.
    form.reset();
    // Uses the default close behaviour, under which the window frees itself, so it is merely
    // watched and not owned.
    QPointer<TSpaProfitForm> shown = host::createForm<TSpaProfitForm>(nullptr);
    dialogs.expectModal(QStringLiteral("Procenat profita"), [this](QDialog &dialog) {
        ASSERT_TRUE(dialog.isVisible());
        // An employee is chosen so that both lists are open when the window closes. That is what
        // the last two checks are about.
        fx.console().employee->willSelect({int(mila), QStringLiteral("Mila"), QStringLiteral("Milić")});
        dynamic_cast<TSpaProfitForm &>(dialog).EmployeeButtonClick();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    });
    ui::dialogs().execModal(*shown);
    // Delivers the pending deletion, which would otherwise wait for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
    // Does nothing when the window has already been freed, as deleting null is allowed. If the
    // check above fails, it keeps the window from outliving the fixture.
    delete shown.data();
    // Closing leaves the lists open, and it is the next window that closes them when it is
    // created.
    EXPECT_TRUE(SpaDM->SpaEmployeeCategoryPrZQ->isActive());
    EXPECT_TRUE(SpaDM->SpaEmployeeProductZQ->isActive());
}

TEST_F(ProfitFormTest, closeButtonClosesTheWindow)
{
    // The window has to be shown first, since a hidden one would pass the check below without any
    // click. It was created with OnClose::Keep, so it still exists afterwards.
    form->show();
    QTest::mouseClick(form->CloseButton, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
}

} // namespace
