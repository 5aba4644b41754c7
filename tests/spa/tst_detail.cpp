// The work-order editor: its window, saving, cancelling, closing, the header
// actions and the running totals.

#include "tst_detail_fixture.h"

#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbnavigator.h"
#include "spa/host/customdm.h"
#include "tests/spa/support/faulthelpers.h"
#include "tests/support/eventwaits.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionFrame>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Each test puts a work order into the fixture's datasets, opens the editor on it, works it
// through actions, clicks or key presses, and then compares the form, the header and item
// datasets, and the tables in the database. Edits stay in the two datasets until OK, Apply or a
// Yes on closing writes them, so many tests check that the stored rows are still the old ones.
// Dialogs are scripted: the expected question or message and its answer must be queued before the
// step that raises it. The later tests open further connections, some on a second thread, to take
// a number, hold a lock or rename a table around a save.
const QString ListStatement = QStringLiteral("SELECT COUNT(*) FROM spadocument");

// The stored time's seconds are shown, whole, and typed seconds are stored.
TEST_F(DetailTest, DateFieldShowsAndEditsTheSeconds)
{
    // The stored seconds are 37 rather than 0, so a display cut to minutes, or one that pads with
    // zeros, cannot pass.
    const qint64 id = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 15, 37)));
    existingWorkOrder(id);
    openEditor();
    ui::DBEdit *date = form->DateTimeDBE;
    EXPECT_EQ(date->text(), QStringLiteral("2024-03-01 10:15:37"));
    // The style works out the rectangle left for text inside the frame; the date at its full
    // length has to fit there with 4 pixels to spare, whatever font and style the test runs with.
    QStyleOptionFrame option;
    option.initFrom(date);
    const QRect text = date->style()->subElementRect(QStyle::SE_LineEditContents, &option, date);
    EXPECT_LE(date->fontMetrics().horizontalAdvance(date->text()), text.width() - 4) << "seconds cut off";
    // Both edits have a button to their right, and neither may run underneath it.
    EXPECT_LE(date->geometry().right(), form->DocDateB->geometry().left());
    EXPECT_LE(form->PartnerDBE->geometry().right(), form->PartnerButton->geometry().left());

    // With everything selected, the typed text replaces the old one. Tab then moves the focus
    // away, and leaving the field is what puts the text into the dataset.
    date->setFocus();
    date->selectAll();
    // Differs from the stored time in the seconds alone, so a field that dropped them or kept the
    // old ones would fail below.
    QTest::keyClicks(date, QStringLiteral("2024-03-01 10:15:09"));
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_EQ(docField("documentdatetime").asDateTime(), QDateTime(QDate(2024, 3, 1), QTime(10, 15, 9)));
}

TEST_F(DetailTest, WindowShowsTheHeaderControlsTheItemColumnsAndTheTotalsPanels)
{
    newWorkOrder();
    openEditor();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Radni nalog"));
    EXPECT_EQ(form->size(), QSize(856, 510));
    EXPECT_EQ(form->HeaderPanel->height(), 121);
    // The partner's name cannot be typed: it changes through the button beside it, so Tab passes
    // the edit by.
    EXPECT_TRUE(form->PartnerDBE->isReadOnly());
    EXPECT_FALSE(form->PartnerDBE->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(form->PaymentDBE->font().bold());
    // Tab: the items first, then the header in reading order.
    const QList<QWidget *> order{form->AddButton,  form->NumberDBE,  form->DateTimeDBE, form->PartnerButton,
                                 form->CommentDBE, form->PaymentDBE, form->Button1};
    // Seven widgets make six links to check. The focus chain also holds widgets that Tab does not
    // stop at, so one placed between two of these fails the test even if a user pressing Tab would
    // not notice it.
    for (int i = 1; i < order.size(); ++i)
        EXPECT_EQ(order[i - 1]->nextInFocusChain(), order[i]) << "after " << order[i - 1]->objectName().toStdString();

    // One row for each grid column, from left to right; the rows are matched to the grid by
    // position, so a column moved in the window has to move here too.
    struct Column
    {
        const char *field;
        // Titles hold letters outside ASCII, so they are read back as UTF-8, while the plain field
        // names are read as Latin-1.
        const char *title;
        int width; // -1: not fixed by the window
        bool readOnly;
        bool ellipsis;
    };
    const Column expected[] = {
        {"sort", "R.b.", 24, true, false},
        {"ProductCode", "Kod", 60, false, true},
        {"productname", "Proizvod", 140, false, true},
        {"quantity", "Količina", -1, false, false},
        {"price", "Cena", -1, true, false},
        {"rebate", "Rabat", -1, false, false},
        {"rebatetype", "TR", 40, false, false},
        {"itemvalue", "Vrednost", -1, true, false},
        {"taxvalue", "Porez", -1, true, false},
        {"ItemTotal", "Vred.+PDV", 80, true, false},
        {"EmployeeName", "Zaposleni", 120, true, true},
    };
    const QList<ui::GridColumn> columns = form->DocumentItemDBG->columns();
    // Fatal on a mismatch, because the loop below uses the grid's column index on this array and
    // would run past its end.
    ASSERT_EQ(columns.size(), int(std::size(expected)));
    ui::DatasetModel *model = form->DocumentItemDBG->datasetModel();
    for (int c = 0; c < columns.size(); ++c) {
        // Adds the field's name to failure messages from this pass, which otherwise show just two
        // values.
        SCOPED_TRACE(expected[c].field);
        EXPECT_EQ(columns[c].fieldName, QString::fromLatin1(expected[c].field));
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(expected[c].title));
        // The stated width while the title fits in it (no items yet); the
        // last column takes the rest of the grid.
        const int title = form->DocumentItemDBG->horizontalHeader()->sectionSizeHint(c);
        // A title wider than the stated width wins, so "sort" is 24 wide or as wide as "R.b."
        // needs, whichever is more. The last column gets a lower bound of the same kind, and
        // columns with -1 fall through both branches unchecked.
        if (expected[c].width > 0 && c + 1 < columns.size())
            EXPECT_EQ(form->DocumentItemDBG->columnWidth(c), std::max(expected[c].width, title));
        else if (expected[c].width > 0)
            EXPECT_GE(form->DocumentItemDBG->columnWidth(c), std::max(expected[c].width, title));
        EXPECT_EQ(columns[c].readOnly, expected[c].readOnly);
        EXPECT_EQ(columns[c].ellipsis, expected[c].ellipsis);
    }
    // Index 6 is the rebatetype column, by the order checked above.
    EXPECT_EQ(columns[6].pickList, QStringList({"P", "I", "T"}));

    // Fatal because the checks that follow ask for panels up to index 5.
    ASSERT_EQ(form->StatusBar->panelCount(), 6);
    // Indexed by panel number. Panels 1, 3, 4 and 5 must match exactly; 0 and 2 hold captions,
    // whose text may need more room than the 45 and 80 given here.
    const int widths[] = {45, 100, 80, 100, 180, 50};
    for (int p : {1, 3, 4, 5})
        EXPECT_EQ(form->StatusBar->panel(p)->width(), widths[p]) << "panel " << p;
    for (int p : {0, 2}) { // at least as wide, and wide enough for the caption
        QLabel *label = form->StatusBar->panel(p);
        EXPECT_GE(label->width(), widths[p]) << "panel " << p;
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << "panel " << p;
    }
    EXPECT_EQ(panel(0), QStringLiteral("Ukupno:"));
    EXPECT_EQ(panel(2), QStringLiteral("Ukupno sa PDV:"));

    EXPECT_EQ(form->AddItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    EXPECT_EQ(form->AddItemX->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Space));
    EXPECT_EQ(form->AddItemBarcode->shortcut(), QKeySequence(Qt::Key_Return));
    EXPECT_EQ(form->AddButton->text(), QStringLiteral("&Dodaj stavku"));
}

TEST_F(DetailTest, NewWorkOrderShowsNoItemsZeroTotalsAndTheCreatingUser)
{
    newWorkOrder();
    openEditor();
    // The dataset and the grid's model are counted separately, so an empty row drawn without a
    // record behind it would show up.
    EXPECT_EQ(items()->recordCount(), 0);
    EXPECT_EQ(form->DocumentItemDBG->model()->rowCount(), 0);
    EXPECT_EQ(panel(1), money(0));
    EXPECT_EQ(panel(3), money(0));
    EXPECT_EQ(panel(4), QStringLiteral("Ana Anić"));
    EXPECT_TRUE(applyEnabled()); // the header is a new row
}

TEST_F(DetailTest, ExistingWorkOrderShowsItsItemsTotalsAndTheUserWhoCreatedIt)
{
    fx.console().security->addUser({7, QStringLiteral("Mira"), QStringLiteral("Mirić")});
    const qint64 id = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    // Needs no WHERE, as the table holds just this work order. It has to run before the work order
    // is loaded, since the editor takes the creator from the loaded row.
    fx.connection().execute(QStringLiteral("UPDATE spadocument SET userid = 7"));
    const qint64 a = fx.addProduct(QStringLiteral("A"), {}, QStringLiteral("Masaža"), 1000, 20);
    fx.addItem(id, a, 1000, 20, 0, 0, 1);
    fx.addItem(id, a, 234.5, 20, 0, 0, 2);
    existingWorkOrder(id);
    openEditor();
    EXPECT_EQ(items()->recordCount(), 2);
    // 1000 + 234.5 without tax; the next check has the same items with 20% added to each.
    EXPECT_EQ(panel(1), money(1234.5));
    EXPECT_EQ(panel(3), money(1481.4)); // 1200 + 281.40
    // The name belongs to user 7, set on the row above, so a panel that showed the current user
    // instead would fail.
    EXPECT_EQ(panel(4), QStringLiteral("Mira Mirić"));
    // Loading the items and adding them up must not count as a change, or each opened work order
    // would look unsaved.
    EXPECT_FALSE(applyEnabled());
}

TEST_F(DetailTest, TotalsUseThousandsGroupingOfTheUsersLocale)
{
    // A default-constructed QLocale copies the current default, which is kept here to be put back.
    // The default holds for the whole process, so without the guard the tests that run afterwards
    // would format numbers the Serbian way.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    newWorkOrder();
    openEditor();
    // With a tax of 0 the two totals are equal, so both panels must show 1234.5 as 1.234,50: a dot
    // between thousands and a comma before the decimals.
    form->AddDocumentItem(product(QStringLiteral("A"), QStringLiteral("Paket"), 1234.5, 0));
    EXPECT_EQ(panel(1), QStringLiteral("1.234,50"));
    EXPECT_EQ(panel(3), QStringLiteral("1.234,50"));
}

TEST_F(DetailTest, CommittedNewWorkOrderHasHeaderAndItemsUnderItsIdThenApplyIsDisabled)
{
    newWorkOrder();
    // Read before the save. Nobody else takes the number in this test, so the proposed one must be
    // stored unchanged.
    const QString number = docField("number").asString();
    openEditor();
    // The items are added while the header has no id yet; the save has to store the header first
    // and give its new id to both of them.
    form->AddDocumentItem(product(QStringLiteral("A"), QStringLiteral("Masaža"), 12.5, 20));
    form->AddDocumentItem(product(QStringLiteral("B"), QStringLiteral("Sauna"), 7.25, 20));
    ASSERT_TRUE(applyEnabled());

    form->CustomApply->execute();

    const qint64 id = docField("spadocumentid").asInt64();
    ASSERT_GT(id, 0);
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT number FROM spadocument WHERE spadocumentid = :id"), {{"id", id}})
                  .toString(),
              number);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem WHERE spadocumentid = :id"), {{"id", id}}),
              2);
    // Counts without the id on purpose: two here as well means that no item was stored under
    // another work order or under none.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem")), 2);
    EXPECT_EQ(doc()->state(), db::DatasetState::Browse);
    EXPECT_FALSE(items()->updatesPending());
    EXPECT_FALSE(applyEnabled());
    // Apply saves and leaves the window open, unlike OK.
    EXPECT_TRUE(form->isVisible());
}

TEST_F(DetailTest, OkWithNothingChangedOnlyCloses)
{
    const qint64 id = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    fx.addItem(id, fx.addProduct(QStringLiteral("A"), {}, QStringLiteral("Masaža"), 10, 20), 10, 20);
    existingWorkOrder(id);
    openEditor();
    // Taken after the editor is open, so that the reads made while loading do not count. From here
    // on OK may not send a single statement.
    const quint64 statements = fx.connection().statementCount();

    form->CustomOK->execute();

    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(fx.connection().statementCount(), statements);
}

// A stored work order stands beside the new one, to show that Cancel takes away the new row and
// leaves its neighbour.
TEST_F(DetailTest, CancelOnNewWorkOrderRemovesItsRowAndStoresNothing)
{
    fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    newWorkOrder();
    ASSERT_EQ(doc()->recordCount(), 2);
    openEditor();
    form->AddDocumentItem(product(QStringLiteral("A"), QStringLiteral("Masaža"), 10, 20));
    docField("comment").setString(QStringLiteral("novi"));

    // No question is scripted, because the Cancel action drops the changes at once; the save
    // question belongs to closing the window.
    form->CustomCancel->execute();

    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(doc()->state(), db::DatasetState::Browse);
    EXPECT_EQ(doc()->recordCount(), 1);
    EXPECT_EQ(count(ListStatement), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem")), 0);
}

// Makes all three kinds of unsaved work at once, a changed header, a deleted item and an added
// one, and expects one Cancel to undo them together.
TEST_F(DetailTest, CancelOnExistingWorkOrderRestoresTheHeaderAndForgetsItemChanges)
{
    const qint64 id = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 0, 0,
                                      QStringLiteral("stari"));
    const qint64 a = fx.addProduct(QStringLiteral("A"), {}, QStringLiteral("Masaža"), 10, 20);
    fx.addItem(id, a, 10, 20, 0, 0, 1);
    fx.addItem(id, a, 20, 20, 0, 0, 2);
    existingWorkOrder(id);
    openEditor();
    doc()->edit();
    docField("comment").setString(QStringLiteral("novi"));
    items()->first();
    // Deleting an item asks for confirmation by itself; this answer is used up by the remove()
    // that follows.
    dialogs.expectMessage(ui::MessageKind::Confirmation, host::_CMN_DELETE_CONFIRM, ui::Button::Yes);
    items()->remove();
    form->AddDocumentItem(product(QStringLiteral("B"), QStringLiteral("Sauna"), 5, 0));

    form->CustomCancel->execute();

    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(docField("comment").asString(), QStringLiteral("stari"));
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT comment FROM spadocument")).toString(), QStringLiteral("stari"));
    // Both original items are still stored: the confirmed delete had gone no further than the
    // dataset, and the added Sauna was not written.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem")), 2);
    EXPECT_FALSE(items()->updatesPending());
}

// The close box after typing a new comment (and adding an item), by the
// answer to "save the changes?".
class DetailCloseBoxTest : public DetailTest, public testing::WithParamInterface<ui::Button>
{
};

// Cancel keeps the window and each edit, No closes and goes back to the stored values, Yes stores
// header and item and closes. The comment goes from "stari" to "novi", so the stored text tells
// which of these happened.
TEST_P(DetailCloseBoxTest, AsksAndDoesWhatTheAnswerSays)
{
    const qint64 id = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 0, 0,
                                      QStringLiteral("stari"));
    existingWorkOrder(id);
    openEditor();
    form->AddDocumentItem(product(QStringLiteral("A"), QStringLiteral("Masaža"), 10, 20));
    form->CommentDBE->setFocus();
    form->CommentDBE->selectAll();
    QTest::keyClicks(form->CommentDBE, QStringLiteral("novi"));
    // Typing alone has to move the header into Edit, while the focus is still in the comment
    // field; the close below then starts with text that no focus change has stored.
    ASSERT_EQ(doc()->state(), db::DatasetState::Edit);
    dialogs.expectMessage(ui::MessageKind::Confirmation, QStringLiteral("Sačuvati izmene?"), GetParam());

    form->close();

    const QString stored = fx.scalar(QStringLiteral("SELECT comment FROM spadocument")).toString();
    const qint64 storedItems = count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem"));
    switch (GetParam()) {
    case ui::Button::Cancel:
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(doc()->state(), db::DatasetState::Edit);
        // The typed text must still be on the screen, not just the dataset in the right state.
        EXPECT_EQ(form->CommentDBE->text(), QStringLiteral("novi"));
        EXPECT_TRUE(items()->updatesPending());
        EXPECT_EQ(stored, QStringLiteral("stari"));
        break;
    case ui::Button::No:
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(doc()->state(), db::DatasetState::Browse);
        EXPECT_EQ(docField("comment").asString(), QStringLiteral("stari"));
        EXPECT_EQ(stored, QStringLiteral("stari"));
        EXPECT_EQ(storedItems, 0);
        break;
    // Covers Yes, the one remaining value in the parameter list.
    default:
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(doc()->state(), db::DatasetState::Browse);
        EXPECT_EQ(stored, QStringLiteral("novi"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem WHERE spadocumentid = :id"),
                        {{"id", id}}),
                  1);
        break;
    }
}

// Names the cases after the answer instead of a running number. GoogleTest wants these names
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Answers, DetailCloseBoxTest,
                         testing::Values(ui::Button::Cancel, ui::Button::No, ui::Button::Yes),
                         [](const testing::TestParamInfo<ui::Button> &info) {
                             switch (info.param) {
                             case ui::Button::Cancel:
                                 return std::string("Cancel");
                             case ui::Button::No:
                                 return std::string("No");
                             default:
                                 return std::string("Yes");
                             }
                         });

// Item work alone (the header untouched) is unsaved work too: every way of
// closing asks, and the answer decides.
struct PendingItemCase
{
    // Becomes the end of the test's name, so it may hold no spaces or punctuation and must not
    // repeat.
    const char *name;
    // The order matters: the test uses this value as the index into its array of expected results,
    // so a new kind of change needs its entry there at the same position.
    enum Change { Add, Delete, ChangeQuantity } change;
    enum Close { CloseBox, EscOnWindow, EscInGrid } close;
    ui::Button answer;
};

class DetailPendingItemsTest : public DetailTest, public testing::WithParamInterface<PendingItemCase>
{
};

TEST_P(DetailPendingItemsTest, ClosingAsksAndDoesWhatTheAnswerSays)
{
    const PendingItemCase &c = GetParam();
    const qint64 id = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    const qint64 a = fx.addProduct(QStringLiteral("A"), {}, QStringLiteral("Masaža"), 10, 20);
    fx.addItem(id, a, 10, 20, 0, 0, 1);
    existingWorkOrder(id);
    openEditor();
    // Makes sure the header is untouched, so that the question can come from the pending items
    // alone.
    ASSERT_EQ(doc()->state(), db::DatasetState::Browse);
    switch (c.change) {
    case PendingItemCase::Add:
        form->AddDocumentItem(product(QStringLiteral("B"), QStringLiteral("Sauna"), 5, 0));
        break;
    case PendingItemCase::Delete:
        // Queued ahead of the save question, because the delete asks first.
        dialogs.expectMessage(ui::MessageKind::Confirmation, host::_CMN_DELETE_CONFIRM, ui::Button::Yes);
        items()->remove();
        break;
    case PendingItemCase::ChangeQuantity:
        items()->edit();
        itemField("quantity").setDouble(3);
        items()->post();
        break;
    }
    ASSERT_TRUE(items()->updatesPending());
    // Joins the quantities in item order into one string, which shows added, removed and changed
    // items in a single comparison. The starting value is "1"; with no rows the result is NULL,
    // which reads back as an empty string.
    const QString storedBefore = fx.scalar(QStringLiteral("SELECT GROUP_CONCAT(quantity ORDER BY sort) FROM "
                                                          "spadocumentitem")).toString();
    dialogs.expectMessage(ui::MessageKind::Confirmation, QStringLiteral("Sačuvati izmene?"), c.answer);

    switch (c.close) {
    case PendingItemCase::CloseBox:
        form->close();
        break;
    case PendingItemCase::EscOnWindow:
        QTest::keyClick(form.get(), Qt::Key_Escape);
        break;
    case PendingItemCase::EscInGrid:
        // With the focus in the grid the key goes there first, and it still has to end up closing
        // the window.
        form->DocumentItemDBG->setFocus();
        QTest::keyClick(form->DocumentItemDBG, Qt::Key_Escape);
        break;
    }

    const QString stored = fx.scalar(QStringLiteral("SELECT GROUP_CONCAT(quantity ORDER BY sort) FROM "
                                                    "spadocumentitem")).toString();
    // Cancel leaves window, pending items and stored rows as they were, so the checks for a closed
    // window below do not apply.
    if (c.answer == ui::Button::Cancel) {
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(items()->updatesPending());
        EXPECT_EQ(stored, storedBefore);
        return;
    }
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(items()->updatesPending());
    if (c.answer == ui::Button::No) {
        EXPECT_EQ(stored, storedBefore);
        return;
    }
    // What Yes stores, by kind of change: the old item and the added one, each with quantity 1,
    // give "1,1"; deleting the single item leaves nothing; the changed quantity gives "3".
    const char *expected[] = {"1,1", "", "3"};
    EXPECT_EQ(stored, QString::fromLatin1(expected[c.change]));
}

// Seven of the 27 possible combinations, picked so that each change, each way of closing and each
// answer comes up at least once.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetailPendingItemsTest,
    testing::Values(
        PendingItemCase{"addedCloseBoxYes", PendingItemCase::Add, PendingItemCase::CloseBox, ui::Button::Yes},
        PendingItemCase{"addedEscNo", PendingItemCase::Add, PendingItemCase::EscOnWindow, ui::Button::No},
        PendingItemCase{"addedEscInGridYes", PendingItemCase::Add, PendingItemCase::EscInGrid,
                        ui::Button::Yes},
        PendingItemCase{"deletedEscYes", PendingItemCase::Delete, PendingItemCase::EscOnWindow, ui::Button::Yes},
        PendingItemCase{"deletedCloseBoxCancel", PendingItemCase::Delete, PendingItemCase::CloseBox,
                        ui::Button::Cancel},
        PendingItemCase{"changedCloseBoxNo", PendingItemCase::ChangeQuantity, PendingItemCase::CloseBox,
                        ui::Button::No},
        PendingItemCase{"changedEscInGridYes", PendingItemCase::ChangeQuantity,
                        PendingItemCase::EscInGrid, ui::Button::Yes}),
    [](const auto &info) { return std::string(info.param.name); });

// Esc while typing in a header field closes like any other close: the
// question comes at once, and the typed text is what Yes saves and what
// Cancel keeps on the screen.
TEST_F(DetailTest, EscWhileTypingInAHeaderFieldAsksAtOnce)
{
    const qint64 id = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 0, 0,
                                      QStringLiteral("stari"));
    existingWorkOrder(id);
    openEditor();
    form->CommentDBE->setFocus();
    form->CommentDBE->selectAll();
    // No Tab follows, so the text is still in the edit and the focus has not left it when Esc
    // arrives.
    QTest::keyClicks(form->CommentDBE, QStringLiteral("novi"));

    dialogs.expectMessage(ui::MessageKind::Confirmation, QStringLiteral("Sačuvati izmene?"), ui::Button::Cancel);
    QTest::keyClick(form->CommentDBE, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->CommentDBE->text(), QStringLiteral("novi"));

    // After the Cancel the work is still unsaved, so a second Esc has to ask again and now saves
    // what was typed before the first one.
    dialogs.expectMessage(ui::MessageKind::Confirmation, QStringLiteral("Sačuvati izmene?"), ui::Button::Yes);
    QTest::keyClick(form->CommentDBE, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT comment FROM spadocument")).toString(), QStringLiteral("novi"));
}

// Nothing changed, or only a new item row that nobody typed into: no question.
TEST_F(DetailTest, ClosingWithNothingPendingAsksNothing)
{
    const qint64 id = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    existingWorkOrder(id);
    openEditor();
    // The dataset is now on a new row with no value entered, which must not be taken for unsaved
    // work.
    items()->append(); // as the grid's Down key below the last row
    QTest::keyClick(form.get(), Qt::Key_Escape); // the scripted dialogs fail on any question
    EXPECT_FALSE(form->isVisible());
}

TEST_F(DetailTest, PaymentTakesTheTotalWithTaxShownInTheStatusBar)
{
    const qint64 id = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 0, 99);
    existingWorkOrder(id);
    openEditor();

    // Without items the total is 0, and that 0 is still written as the payment and puts the header
    // into Edit. The second half goes through the action instead of the button and must fill the
    // same field.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(doc()->state(), db::DatasetState::Edit);
    EXPECT_EQ(docField("paymentvalue").asDouble(), 0);

    form->AddDocumentItem(product(QStringLiteral("A"), QStringLiteral("Masaža"), 12.5, 0));
    form->AddDocumentItem(product(QStringLiteral("B"), QStringLiteral("Sauna"), 7.25, 0));
    form->PaymentAction->execute();
    // 12.5 + 7.25 at a tax of 0.
    EXPECT_DOUBLE_EQ(docField("paymentvalue").asDouble(), 19.75);
    EXPECT_EQ(panel(3), money(19.75));
}

TEST_F(DetailTest, DateTimeButtonStoresTheChosenMomentAndCancelChangesNothing)
{
    const QDateTime stored(QDate(2024, 3, 1), QTime(10, 0));
    const qint64 id = fx.addWorkOrder(QStringLiteral("1/24"), stored);
    existingWorkOrder(id);
    openEditor();

    dialogs.expectDateTimeCancel();
    QTest::mouseClick(form->DocDateB, Qt::LeftButton);
    // A cancelled dialog must not even open the header for editing, or closing the window would
    // ask about changes nobody made.
    EXPECT_EQ(doc()->state(), db::DatasetState::Browse);
    EXPECT_EQ(docField("documentdatetime").asDateTime(), stored);

    const QDateTime chosen(QDate(2024, 3, 2), QTime(11, 30));
    dialogs.expectDateTime(chosen);
    form->DateTimeAction->execute();
    EXPECT_EQ(doc()->state(), db::DatasetState::Edit);
    EXPECT_EQ(docField("documentdatetime").asDateTime(), chosen);
    // Guards front() below against an empty list.
    ASSERT_GE(dialogs.shown().size(), 1u);
    // The dialog has to open at the work order's own date and time, not at the current one.
    EXPECT_EQ(dialogs.shown().front().startDateTime, stored);
}

// Three rounds on one window: module missing, choice cancelled, partner chosen. The first two must
// leave the header in Browse with no partner, which is also the starting point each following
// round relies on.
TEST_F(DetailTest, PartnerButtonSetsThePartnerOnlyWhenTheModuleIsThereAndOneIsChosen)
{
    const qint64 id = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    existingWorkOrder(id);
    openEditor();

    fx.console().partner->installed = false;
    dialogs.expectMessage(ui::MessageKind::Error, QStringLiteral("Modul \"Partneri\" nije dostupan."));
    QTest::mouseClick(form->PartnerButton, Qt::LeftButton);
    EXPECT_EQ(doc()->state(), db::DatasetState::Browse);
    EXPECT_TRUE(docField("partnerid").isNull());

    fx.console().partner->installed = true;
    fx.console().partner->willCancel();
    form->PartnerAction->execute();
    // One call after two rounds: the round without the module has to stop at the error message and
    // not try to select.
    EXPECT_EQ(fx.console().partner->selectCalls, 1);
    EXPECT_EQ(doc()->state(), db::DatasetState::Browse);
    EXPECT_TRUE(docField("partnerid").isNull());

    const qint64 partnerId = fx.addPartner(QStringLiteral("Mika Mikić"));
    fx.console().partner->willSelect({QStringLiteral("Mika Mikić"), int(partnerId)});
    form->PartnerAction->execute();
    EXPECT_EQ(doc()->state(), db::DatasetState::Edit);
    EXPECT_EQ(docField("partnerid").asInt64(), partnerId);
    // Just the partner's id is checked in the header; the name in the edit has to follow from it
    // without a reload by the test.
    EXPECT_EQ(form->PartnerDBE->text(), QStringLiteral("Mika Mikić"));
}

TEST_F(DetailTest, DeletingAnItemLowersBothSumsAndRenumbersTheRest)
{
    const qint64 id = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    const qint64 a = fx.addProduct(QStringLiteral("A"), {}, QStringLiteral("Masaža"), 10, 20);
    // Different tax rates keep the two sums apart: 10 + 5 = 15 without tax, 12 + 5 = 17 with it.
    // Once the first item is gone both must be 5, so lowering just one of them, or both by the
    // same amount, fails.
    fx.addItem(id, a, 10, 20, 0, 0, 1);
    fx.addItem(id, a, 5, 0, 0, 0, 2);
    existingWorkOrder(id);
    openEditor();
    ASSERT_EQ(panel(1), money(15));
    ASSERT_EQ(panel(3), money(17));
    // Delete works on the current row, so this picks the item worth 10.
    items()->first();

    dialogs.expectMessage(ui::MessageKind::Confirmation, host::_CMN_DELETE_CONFIRM, ui::Button::Yes);
    form->DocumentItemDBN->clickButton(ui::DBNavigator::Delete);

    EXPECT_EQ(items()->recordCount(), 1);
    EXPECT_EQ(form->SumValue(), 5);
    EXPECT_EQ(form->SumValueWithVAT(), 5);
    EXPECT_EQ(panel(1), money(5));
    EXPECT_EQ(panel(3), money(5));
    // The remaining item had position 2 and moves up to 1, so the numbering has no gap.
    EXPECT_EQ(itemField("sort").asInt(), 1);
    // The new sums are shown before anything is saved; the delete itself is still waiting in the
    // dataset.
    EXPECT_TRUE(items()->updatesPending());
}

TEST_F(DetailTest, DeleteStoppedByTheDataModuleLeavesTheSums)
{
    const qint64 id = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    const qint64 a = fx.addProduct(QStringLiteral("A"), {}, QStringLiteral("Masaža"), 10, 20);
    fx.addItem(id, a, 10, 20, 0, 0, 1);
    fx.addItem(id, a, 5, 0, 0, 0, 2);
    // The data module's before-delete step refuses (as a locked item would).
    items()->setBeforeDelete([](db::Dataset &) { throw db::SilentAbort(); });
    existingWorkOrder(id);
    openEditor();
    items()->first();

    // No dialog is scripted: SilentAbort has to stop the delete without a confirmation or an error
    // message, and nothing may escape from the button.
    form->DocumentItemDBN->clickButton(ui::DBNavigator::Delete);

    EXPECT_EQ(items()->recordCount(), 2);
    EXPECT_EQ(panel(1), money(15));
    EXPECT_EQ(panel(3), money(17));
}

// A new work order with one item, under a number the user typed.
class DetailTypedNumberTest : public DetailTest
{
protected:
    // The editor on a new work order under 1/24, which a stored one has.
    void editUnderATakenNumber()
    {
        // Stores 1/24 first, then types the same number over the one proposed for the new work
        // order. A number the user typed is refused when it is taken, whereas an untouched
        // proposal would be replaced by the next free one.
        fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
        newWorkOrder();
        openEditor();
        typeNumber(QStringLiteral("1/24"));
        form->AddDocumentItem(product(QStringLiteral("A"), QStringLiteral("Masaža"), 10, 20));
    }

    // Enters the number with key presses in the edit, as a user would, instead of setting the
    // field; selecting all first makes it replace what was there. Tests call it again to correct
    // the number after a refusal.
    void typeNumber(const QString &number)
    {
        form->NumberDBE->setFocus();
        form->NumberDBE->selectAll();
        QTest::keyClicks(form->NumberDBE, number);
    }
};

TEST_F(DetailTypedNumberTest, TypedNumberTakenIsRefusedAndTheWindowKeepsEveryEdit)
{
    editUnderATakenNumber();

    // Caught by hand instead of with EXPECT_THROW, to compare the message too. An action run
    // directly throws to its caller; closing the window, further down, shows the same refusal as a
    // dialog.
    try {
        form->CustomOK->execute();
        ADD_FAILURE() << "a taken number was saved";
    } catch (const host::ValidationError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Polje \"Broj\": drugi radni nalog već ima taj broj. Upišite drugi broj."));
    }
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(doc()->state(), db::DatasetState::Insert);
    EXPECT_EQ(docField("number").asString(), QStringLiteral("1/24"));
    EXPECT_EQ(items()->recordCount(), 1);
    EXPECT_TRUE(items()->updatesPending());

    // The close box's Yes meets the same refusal: shown, and the window stays.
    dialogs.expectMessage(ui::MessageKind::Confirmation, QStringLiteral("Sačuvati izmene?"), ui::Button::Yes);
    dialogs.expectMessage(ui::MessageKind::Error, QStringLiteral("već ima taj broj"));
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(doc()->state(), db::DatasetState::Insert);
    EXPECT_TRUE(items()->updatesPending());
    // The one stored work order is the one that held 1/24 from the start.
    EXPECT_EQ(count(ListStatement), 1);

    // A free number is all it takes to finish the save, since two refusals have left header and
    // item intact.
    typeNumber(QStringLiteral("2/24"));
    form->CustomOK->execute();
    EXPECT_FALSE(form->isVisible());
    // The join ties the item to the header by number, so an item stored without its header would
    // not be counted.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem AS i JOIN spadocument AS d ON "
                                   "i.spadocumentid = d.spadocumentid WHERE d.number = '2/24'")),
              1);
}

// An earlier attempt of this save that was stored after all, as a commit
// whose reply came too late leaves it: a header with the save's token,
// written here from outside once the first attempt was refused. The next
// attempt's header meets the unique key on the token, and the editor shows
// the stored work order instead of storing a second copy.
TEST_F(DetailTypedNumberTest, StoredAlreadyIsShownWithoutASecondCopy)
{
    editUnderATakenNumber();
    // The refusal comes after the save's token was put in the header. The token stays there for
    // the next attempt, which is how a repeated save can be recognised.
    EXPECT_THROW(form->CustomOK->execute(), host::ValidationError);
    const QString token = docField("savetoken").asString();
    // Fatal, since the row inserted next needs a real token for the later attempt to collide with.
    ASSERT_EQ(token.size(), 32) << "the refused attempt left no token in the header";
    fx.connection().execute(QStringLiteral("INSERT INTO spadocument (documentdatetime, number, savetoken) "
                                           "VALUES (NOW(), '9/24', :t)"),
                            {{QStringLiteral("t"), token}});

    // 2/24 is free, so the taken number no longer stands in the way and the token is what the save
    // runs into.
    typeNumber(QStringLiteral("2/24"));
    dialogs.expectMessage(ui::MessageKind::Information, QStringLiteral("9/24 je sačuvan još pri prethodnom pokušaju"));
    form->CustomOK->execute();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocument WHERE savetoken = :t"), {{"t", token}}), 1);
    // The two are 1/24 from the setup and 9/24 written from outside; nothing was stored as 2/24.
    EXPECT_EQ(count(ListStatement), 2);
    // The row from outside came without items, and the editor must not add its own to a work order
    // it merely shows.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem")), 0);
}

// Another workstation takes the proposed number before this one saves, either
// before the number is checked or between the check and the number's write (then the
// unique index refuses it). The number the user did not touch gives way to
// the next free one, the work order is stored once, and the user is told.
class DetailNumberTakenTest : public DetailTest, public testing::WithParamInterface<bool>
{
};

// Both cases must end alike: the other work order keeps 1 with the year, this one gets 2, and
// there is one item in all. The parameter decides when the other workstation's row becomes
// visible.
TEST_P(DetailNumberTakenTest, ProposedNumberTakenIsRenumberedToTheNextFreeOne)
{
    const bool afterTheCheck = GetParam();
    newWorkOrder();
    const QString proposed = docField("number").asString();
    // Numbers are a counter, a slash and the two-digit year, so the first work order in an empty
    // table is proposed as 1 with the current year.
    const QString yy = QDate::currentDate().toString(QStringLiteral("yy"));
    ASSERT_EQ(proposed, QStringLiteral("1/") + yy);
    openEditor();
    form->AddDocumentItem(product(QStringLiteral("A"), QStringLiteral("Masaža"), 10, 20));
    // A session of its own, so its open transaction and locks are apart from those of the
    // connection the editor saves on.
    db::Connection other;
    other.open(fx.params());
    const auto otherSaves = [&other](const QString &number) {
        other.execute(QStringLiteral("INSERT INTO spadocument (documentdatetime, number) VALUES (NOW(), :n)"),
                      {{QStringLiteral("n"), number}});
    };
    // After the check: the other workstation's work order (dated in another
    // year, so it does not wait for this year's numbering) is written but not
    // yet committed when this one checks; it commits while this one waits at
    // the unique index.
    std::thread late;
    if (afterTheCheck) {
        // Without a commit the row is invisible to the number check, yet it already occupies its
        // place in the unique index.
        other.begin();
        other.execute(QStringLiteral("INSERT INTO spadocument (documentdatetime, number) VALUES "
                                     "(NOW() - INTERVAL 1 YEAR, :n)"),
                      {{QStringLiteral("n"), proposed}});
        // Committed once this workstation's header takes its number (on the
        // module's connection, the last statement of the save): it cannot
        // pass the index before the other one ends.
        const qint64 saver = fx.scalar(QStringLiteral("SELECT CONNECTION_ID()")).toLongLong();
        // The main thread will be blocked inside the save, so another thread has to commit. It
        // watches through a third connection, because the saver's is busy and the other one holds
        // the open transaction.
        late = std::thread([&other, saver, params = fx.params()] {
            db::Connection watcher;
            watcher.open(params);
            if (!spatest::waitForStatement(watcher, saver, QStringLiteral("INFO LIKE 'UPDATE `spadocument` SET %'"),
                                           std::chrono::steady_clock::now()
                                               + std::chrono::milliseconds(spatest::HangLimitMs)))
                ADD_FAILURE() << "the save never waited for the other work order";
            // Runs after a failed wait too: the test is then already marked as failed, but a save
            // stuck at the index is still let go.
            other.commit();
        });
    } else {
        // Sent outside a transaction and before OK is pressed, so the save's own check already
        // finds the number taken.
        otherSaves(proposed);
    }
    // Destroying a thread that is still joinable ends the whole process, so it is joined even when
    // the save throws. Being declared after the connection and the thread, the guard runs before
    // either is destroyed.
    const auto joinLate = qScopeGuard([&late] {
        if (late.joinable())
            late.join();
    });
    const QString next = QStringLiteral("2/") + yy;
    dialogs.expectMessage(ui::MessageKind::Information,
                          QStringLiteral("Broj %1 je u međuvremenu dobio drugi radni nalog, pa je ovaj radni nalog "
                                         "sačuvan pod brojem %2.")
                              .arg(proposed, next));

    form->CustomOK->execute();

    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(docField("number").asString(), next);
    // One from each workstation; a third would mean that the attempt under the taken number was
    // stored as well.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocument")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem AS i JOIN spadocument AS d ON "
                                   "i.spadocumentid = d.spadocumentid WHERE d.number = :n"),
                    {{"n", next}}),
              1);
    // The item must not have been written once for each attempt.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem")), 1);
}

INSTANTIATE_TEST_SUITE_P(When, DetailNumberTakenTest, testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "afterTheCheck" : "beforeTheCheck"); });

// While a save writes its items it holds nothing that another workstation's
// save needs (on a cluster, the save of another node applied meanwhile):
// stopped at its item by a lock held from a second connection, a third one
// saves a work order under the same proposed number and changes a work
// order of the same year without waiting for it. The save then takes the
// next free number at its end, and is stored whole.
TEST_F(DetailTest, ASaveWritingItsItemsHoldsUpNoOtherSave)
{
    // Takes number 1 of this year, so the new work order is proposed as 2. It is also the row that
    // the third connection changes while the save is held up.
    const qint64 earlier = fx.addWorkOrder(QStringLiteral("1/") + QDate::currentDate().toString(QStringLiteral("yy")),
                                           QDateTime::currentDateTime());
    newWorkOrder();
    const QString proposed = docField("number").asString();
    const QString yy = QDate::currentDate().toString(QStringLiteral("yy"));
    ASSERT_EQ(proposed, QStringLiteral("2/") + yy);
    openEditor();
    form->AddDocumentItem(product(QStringLiteral("A"), QStringLiteral("Masaža"), 10, 20));

    db::Connection holder;
    holder.open(fx.params());
    holder.begin();
    // The locking read covers the whole key range, including the gap where a new row would go, so
    // the save's item insert has to wait although the table is empty.
    holder.query(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem WHERE spadocumentitemid >= 0 FOR UPDATE"));
    const qint64 saver = fx.scalar(QStringLiteral("SELECT CONNECTION_ID()")).toLongLong();
    // Written by the other thread and read after the join below; the join is what makes reading
    // them safe from a race.
    QString otherSave, otherChange;
    // Waits until the save is stuck at its item insert, tries the two other writes at that very
    // moment, and then lets the save go on.
    std::thread other([&, params = fx.params()] {
        db::Connection watcher;
        watcher.open(params);
        if (!spatest::waitForStatement(watcher, saver, QStringLiteral("INFO LIKE 'INSERT INTO `spadocumentitem` %'"),
                                       std::chrono::steady_clock::now()
                                           + std::chrono::milliseconds(spatest::HangLimitMs))) {
            ADD_FAILURE() << "the save never reached its item";
        } else {
            db::Connection third;
            third.open(params);
            // A wait for the save would end in 1205 here.
            third.execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"));
            // Gives back an empty string on success and the error text otherwise. A database error
            // must not leave the thread's function, as that would end the process.
            const auto attempt = [&third](const QString &sql, const db::Params &p) {
                try {
                    third.execute(sql, p);
                    return QString();
                } catch (const db::DatabaseError &e) {
                    return QString::fromUtf8(e.what());
                }
            };
            // Takes number 2, the one this save proposed but must not have locked yet.
            otherSave = attempt(QStringLiteral("INSERT INTO spadocument (documentdatetime, number) VALUES (NOW(), :n)"),
                                {{QStringLiteral("n"), proposed}});
            otherChange = attempt(QStringLiteral("UPDATE spadocument SET comment = 'x' WHERE spadocumentid = :id"),
                                  {{QStringLiteral("id"), earlier}});
        }
        // Reached on both paths; without it the save would stay blocked at its item until the lock
        // wait ran out.
        holder.rollback();
    });
    const auto joinOther = qScopeGuard([&other] {
        if (other.joinable())
            other.join();
    });
    // 1 belongs to the earlier work order and 2 was just taken by the third connection, which
    // leaves 3.
    const QString next = QStringLiteral("3/") + yy;
    dialogs.expectMessage(ui::MessageKind::Information,
                          QStringLiteral("Broj %1 je u međuvremenu dobio drugi radni nalog, pa je ovaj radni nalog "
                                         "sačuvan pod brojem %2.")
                              .arg(proposed, next));

    form->CustomOK->execute();
    // Joined here and not left to the guard, because the checks read the strings the thread
    // filled. The guard then finds nothing to join.
    other.join();

    EXPECT_EQ(otherSave.toStdString(), "") << "the other save waited for this one";
    EXPECT_EQ(otherChange.toStdString(), "") << "the change of another work order waited for this save";
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(docField("number").asString(), next);
    // No header may be left with a number that starts with "#" once the save is done.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocument WHERE number LIKE '#%'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem AS i JOIN spadocument AS d ON "
                                   "i.spadocumentid = d.spadocumentid WHERE d.number = :n"),
                    {{"n", next}}),
              1);
}

// Text is cut to its column as it is typed: 40 characters in "Broj" and a
// 10 kB comment are stored as 30 and 255.
TEST_F(DetailTest, TypedTextStopsAtTheLengthOfItsColumn)
{
    newWorkOrder();
    openEditor();
    for (ui::DBEdit *edit : {form->NumberDBE, form->CommentDBE}) {
        edit->setFocus();
        edit->selectAll();
        // The text is typed key by key, since the limit has to act on typing: 40 characters for
        // the number, 10000 for the comment.
        QTest::keyClicks(edit, QString(edit == form->NumberDBE ? 40 : 10000, u'7'));
    }
    form->AddDocumentItem(product(QStringLiteral("A"), QStringLiteral("Masaža"), 10, 20));
    QTest::mouseClick(form->OKButton, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    // LENGTH counts bytes; the text is all digits, one byte each, so it equals the number of
    // characters stored.
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT CONCAT(LENGTH(number), ' ', LENGTH(comment)) FROM spadocument"))
                  .toString(),
              QStringLiteral("30 255"));
}

// Input the database would refuse or misread is stopped before anything is
// written, with the module's own message; the editor keeps everything.
struct RefusedInputCase
{
    // Used as the end of the test's name, so letters and digits without spaces.
    const char *name;
    // Puts the bad value in, by typing into the form or by setting the data module's fields
    // directly, before the test presses OK.
    std::function<void(DetailTest &, TSpaDetailForm &)> enter;
    const char *message;
};

class DetailRefusedInputTest : public DetailTest, public testing::WithParamInterface<RefusedInputCase>
{
public:
    using DetailTest::product;
    using DetailTest::dialogs;
};

// Replaces the whole content of an edit. Typing an empty text would press no key and leave the old
// value selected but in place, so that case clears it with Delete.
void typeInto(ui::DBEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

TEST_P(DetailRefusedInputTest, NothingIsStoredAndTheUserIsToldWhy)
{
    newWorkOrder();
    openEditor();
    form->AddDocumentItem(product(QStringLiteral("A"), QStringLiteral("Masaža"), 10, 20));
    // Scripted before the value goes in, so the refusal finds its dialog whether it comes while
    // entering or on the click.
    dialogs.expectMessage(ui::MessageKind::Error, QString::fromUtf8(GetParam().message));
    GetParam().enter(*this, *form);
    QTest::mouseClick(form->OKButton, Qt::LeftButton);

    EXPECT_TRUE(form->isVisible());
    // Checks the header as well as the items: the refusal must come before the first write, not
    // halfway through the save.
    EXPECT_EQ(count(ListStatement), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem")), 0);
    EXPECT_EQ(doc()->state(), db::DatasetState::Insert);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetailRefusedInputTest,
    testing::Values(
        RefusedInputCase{"clearedPayment", [](DetailTest &, TSpaDetailForm &f) { typeInto(f.PaymentDBE, {}); },
                         "Polje \"Plaćanje\" mora imati vrednost."},
        RefusedInputCase{"itemWithoutProduct",
                         [](DetailTest &, TSpaDetailForm &) {
                             // Comes after the item the test has already added, so it is number 2,
                             // as the expected message says. It gets a name but no product.
                             SpaDM->SpaDocumentItemZQ->append();
                             SpaDM->SpaDocumentItemZQproductname->setString(QStringLiteral("nešto"));
                             SpaDM->SpaDocumentItemZQ->post();
                         },
                         "Stavka 2 nema izabran proizvod"},
        RefusedInputCase{"emptyRebateType",
                         [](DetailTest &, TSpaDetailForm &) {
                             SpaDM->SpaDocumentItemZQ->edit();
                             SpaDM->SetFieldCalcLock(true); // as a value that came without the editor's check
                             SpaDM->SpaDocumentItemZQrebatetype->setString(QString());
                             SpaDM->SetFieldCalcLock(false);
                             SpaDM->SpaDocumentItemZQ->post();
                         },
                         "Polje \"Tip rabata\" mora imati vrednost!"},
        RefusedInputCase{"hugeQuantityFromCode",
                         [](DetailTest &, TSpaDetailForm &) {
                             // The row is left in edit without a post, so the save itself has to
                             // come across the value that skipped the check on entry.
                             SpaDM->SpaDocumentItemZQ->edit();
                             SpaDM->SetFieldCalcLock(true);
                             SpaDM->SpaDocumentItemZQquantity->setDouble(1e308);
                             SpaDM->SetFieldCalcLock(false);
                         },
                         "Vrednost polja 'Količina' mora biti između"},
        RefusedInputCase{"longCommentFromCode",
                         [](DetailTest &, TSpaDetailForm &) {
                             // Set in the field and not typed, because the edit would cut typed
                             // text at 255 and the 300 characters would not get this far.
                             SpaDM->SpaDocumentZQcomment->setString(QString(300, u'x'));
                         },
                         "Polje 'Komentar' može imati najviše 255 znakova."}),
    [](const auto &info) { return std::string(info.param.name); });

// A payment or a quantity past its range is refused as it is typed, and the
// value stays as it was.
TEST_F(DetailTest, PaymentPastItsRangeIsRefusedAsItIsTyped)
{
    newWorkOrder();
    openEditor();
    // Here the message belongs to leaving the field; OK is not pressed in this test.
    dialogs.expectMessage(ui::MessageKind::Error, QStringLiteral("Vrednost polja 'Plaćanje' mora biti između"));
    typeInto(form->PaymentDBE, QStringLiteral("1e308"));
    form->CommentDBE->setFocus(); // leaving the field stores it
    EXPECT_EQ(docField("paymentvalue").asDouble(), 0);
}

TEST_F(DetailTest, QuantityPastItsRangeIsRefusedInTheGrid)
{
    newWorkOrder();
    openEditor();
    form->AddDocumentItem(product(QStringLiteral("A"), QStringLiteral("Masaža"), 10, 20));
    ui::DBGrid *grid = form->DocumentItemDBG;
    grid->setFocus();
    grid->setSelectedField(QStringLiteral("quantity"));
    dialogs.expectMessage(ui::MessageKind::Error, QStringLiteral("Vrednost polja 'Količina' mora biti između"));
    // The first key opens the cell's editor, which takes the focus. The rest therefore goes to
    // whichever widget has the focus, making 9e99, and Tab leaves the cell to store it.
    QTest::keyClick(grid, '9');
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("e99"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // An added item starts with quantity 1, and the refused value must not replace it.
    EXPECT_EQ(itemField("quantity").asDouble(), 1);
}

// A save that the server cuts off, started with the button as a user does:
// the error stops at the button (nothing reaches Qt's event code) and is
// shown as one sentence with the server's number and text as details.
TEST_F(DetailTest, LostConnectionDuringSaveIsToldInTheUsersLanguage)
{
    newWorkOrder();
    openEditor();
    form->AddDocumentItem(product(QStringLiteral("A"), QStringLiteral("Masaža"), 10, 20));
    // Cut after the editing is done, so that the save is the first to meet the dead connection.
    killModuleConnection();
    dialogs.expectMessage(ui::MessageKind::Error, QStringLiteral("Veza sa serverom baze podataka je prekinuta"));

    QTest::mouseClick(form->OKButton, Qt::LeftButton);

    // One failure, one message: a second dialog for the same error would fail here.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown().front().text.contains(QStringLiteral("Greška "))) << dialogs.shown().front().text.toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(doc()->state(), db::DatasetState::Insert);
    QTest::mouseClick(form->OKButton, Qt::LeftButton); // the next try reconnects and stores it once
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem")), 1);
}

// A failed item apply stores nothing of the work order and keeps every item
// pending; once the cause is gone the next Apply stores each item exactly once.
TEST_F(DetailTest, ItemApplyThatFailsKeepsTheItemsForTheNextApply)
{
    newWorkOrder();
    openEditor();
    form->AddDocumentItem(product(QStringLiteral("A"), QStringLiteral("Masaža"), 10, 20));
    form->AddDocumentItem(product(QStringLiteral("B"), QStringLiteral("Sauna"), 20, 20));
    db::Connection other;
    other.open(fx.params());
    // With the item table gone from its name the header can still be written but the items cannot,
    // so the save fails in the middle and has to take the header back.
    other.execute(QStringLiteral("RENAME TABLE spadocumentitem TO spadocumentitem_away"));

    EXPECT_THROW(form->CustomApply->execute(), db::DatabaseError);
    // Nothing is stored, and the editor is as before the attempt: the header
    // a new row without an id, both items pending.
    EXPECT_EQ(count(ListStatement), 0);
    EXPECT_EQ(doc()->state(), db::DatasetState::Insert);
    // An id kept from the undone attempt would point to a header that does not exist.
    EXPECT_TRUE(docField("spadocumentid").isNull());
    EXPECT_EQ(items()->pendingCount(), 2);
    EXPECT_TRUE(items()->updatesPending());
    EXPECT_EQ(items()->recordCount(), 2);
    EXPECT_TRUE(applyEnabled());

    // Puts the cause right from outside; the editor is not reopened and must succeed with what it
    // kept.
    other.execute(QStringLiteral("RENAME TABLE spadocumentitem_away TO spadocumentitem"));
    form->CustomOK->execute();
    EXPECT_FALSE(form->isVisible());
    const qint64 id = docField("spadocumentid").asInt64();
    // Two and not four: the failed attempt added nothing to what the second one stored.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem WHERE spadocumentid = :id"), {{"id", id}}),
              2);
}

TEST_F(DetailTest, ItemApplyOnALostConnectionKeepsTheItemsForTheNextApply)
{
    // The header is already stored and stays unchanged, so this save has just the item to write,
    // unlike the new work order above.
    const qint64 id = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    existingWorkOrder(id);
    openEditor();
    form->AddDocumentItem(product(QStringLiteral("A"), QStringLiteral("Masaža"), 10, 20));
    killModuleConnection();

    EXPECT_THROW(form->CustomApply->execute(), db::DatabaseError);
    EXPECT_TRUE(items()->updatesPending());
    EXPECT_TRUE(applyEnabled());

    // The same action again, with no reconnecting by the test: the module has to open a new
    // connection itself and store the item once.
    form->CustomApply->execute();
    EXPECT_FALSE(items()->updatesPending());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem WHERE spadocumentid = :id"), {{"id", id}}),
              1);
}

} // namespace
