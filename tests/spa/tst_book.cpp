// "Raspored" through the real window and keys: booking on an empty slot,
// arrival, cancelling after the question, the days and the week view; a
// booking that lost its time to another workstation offered the next free
// one; moves and stretches with the mouse; check-out into the work-order
// editor, whose work order equals one typed by hand with the same services.

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/ui/action.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/translations.h"
#include "spa/data/SpaBook.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaAppointmentUnit.h"
#include "spa/forms/SpaBookUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "spa/host/createform.h"
#include "tests/spa/support/booksupport.h"
#include "tests/spa/support/faulthelpers.h"
#include "tests/spa/support/spafixture.h"
#include "tests/spa/support/workstationrace.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using spatest::countOf;

const QDate Day(2027, 3, 15); // a Monday

QDateTime at(int hour, int minute, int days = 0)
{
    return QDateTime(Day.addDays(days), QTime(hour, minute));
}

struct BookWindow : testing::Test
{
    BookWindow()
        : book(fx)
    {
    }

    void open()
    {
        form.reset(host::createForm<TSpaBookForm>(nullptr, TSpaBookForm::OnClose::Keep));
        form->ShowDay(Day);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 60000));
        form->Grid->setFocus();
        form->Grid->setCurrentIndex(form->Model->index(0, 0));
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, int times = 1)
    {
        // The window is the active one again once a dialog it opened closed.
        QApplication::setActiveWindow(form.get());
        for (int i = 0; i < times; ++i)
            QTest::keyClick(form->Grid, Qt::Key(k), mods);
    }
    QString stored(const QString &sql, qint64 id)
    {
        return fx.scalar(sql, {{QStringLiteral("id"), id}}).toString();
    }

    spatest::SpaFixture fx;
    spatest::BookSetup book;
    ScriptedDialogs dialogs;
    std::unique_ptr<TSpaBookForm> form;
};

TEST_F(BookWindow, KeyboardBooksArrivesCancelsAndMovesBetweenDays)
{
    open();
    // 08:00 of Mila; four slots down and one employee on: Vera at 09:00.
    key(Qt::Key_Down, Qt::NoModifier, 4);
    key(Qt::Key_Right);
    EXPECT_EQ(form->Model->SlotTime(form->Grid->currentIndex().row(), form->Grid->currentIndex().column()), at(9, 0));
    EXPECT_EQ(form->OpenAction->text(), QStringLiteral("&Zakaži"));

    fx.console().partner->willSelect({QStringLiteral("Jovana Jović"), int(book.client)});
    fx.console().product->willSelectProducts({book.massage, book.peeling});
    dialogs.expectModal(QStringLiteral("Novi termin"), [&](QDialog &dialog) {
        auto &d = static_cast<TSpaAppointmentForm &>(dialog);
        EXPECT_EQ(d.EmployeeEdit->text(), QStringLiteral("Vera Verić"));
        d.PartnerButton->click();
        QApplication::setActiveWindow(&d);
        QTest::keyClick(d.ServiceList, Qt::Key_Insert, Qt::ControlModifier);
        // The length is the sum of the services' usual lengths.
        EXPECT_EQ(d.MinutesEdit->value(), 75);
        d.OKButton->click();
    });
    key(Qt::Key_Return);
    dialogs.verifyAllShown();
    ASSERT_EQ(countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spaappointment")), 1);
    const qint64 id = countOf(fx.connection(), QStringLiteral("SELECT spaappointmentid FROM spaappointment"));
    EXPECT_EQ(stored(QStringLiteral("SELECT CONCAT(employeeid, ' ', partnerid, ' ', starttime, ' ', minutes, ' ', state) "
                                    "FROM spaappointment WHERE spaappointmentid = :id"),
                     id),
              QStringLiteral("%1 %2 2027-03-15 09:00:00 75 booked").arg(book.vera).arg(book.client));
    EXPECT_EQ(stored(QStringLiteral("SELECT GROUP_CONCAT(productname ORDER BY sort) FROM spaappointmentservice "
                                    "WHERE spaappointmentid = :id"),
                     id),
              QStringLiteral("Masaža,Piling"));
    // The window shows it on its slot, with the keyboard there.
    ASSERT_NE(form->CurrentAppointment(), nullptr);
    EXPECT_EQ(form->CurrentAppointment()->AppointmentID, id);
    EXPECT_TRUE(form->StatusLabel->text().contains(QStringLiteral("Jovana Jović"))) << form->StatusLabel->text().toStdString();
    EXPECT_EQ(form->Grid->rowSpan(4, 1), 5); // 09:00-10:15
    EXPECT_EQ(form->OpenAction->text(), QStringLiteral("&Otvori"));
    EXPECT_FALSE(form->CheckOutAction->isEnabled());

    // Arrived; then Del asks, "Ne" keeps it, "Da" cancels it and frees its time.
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(stored(QStringLiteral("SELECT state FROM spaappointment WHERE spaappointmentid = :id"), id),
              TSpaState::Arrived);
    EXPECT_TRUE(form->CheckOutAction->isEnabled());
    dialogs.expectMessage(ui::MessageKind::Confirmation, QStringLiteral("Otkazati termin"), ui::Button::No);
    key(Qt::Key_Delete);
    EXPECT_EQ(stored(QStringLiteral("SELECT state FROM spaappointment WHERE spaappointmentid = :id"), id),
              TSpaState::Arrived);
    dialogs.expectMessage(ui::MessageKind::Confirmation, QStringLiteral("Otkazati termin"), ui::Button::Yes);
    key(Qt::Key_Delete);
    dialogs.verifyAllShown();
    EXPECT_EQ(stored(QStringLiteral("SELECT state FROM spaappointment WHERE spaappointmentid = :id"), id),
              TSpaState::Cancelled);
    EXPECT_EQ(countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spaappointmentslot")), 0);
    EXPECT_EQ(form->CurrentAppointment()->State, TSpaState::Cancelled);

    // PgDn and PgUp go a day on and back; Ctrl+W shows Vera's week.
    key(Qt::Key_PageDown);
    EXPECT_EQ(form->CurrentDate(), Day.addDays(1));
    EXPECT_EQ(form->CurrentAppointment(), nullptr);
    key(Qt::Key_PageUp);
    EXPECT_EQ(form->CurrentDate(), Day);
    key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(form->CurrentView(), TSpaBookForm::View::Week);
    ASSERT_EQ(form->Model->columnCount(), 7);
    EXPECT_EQ(form->Model->Column(0).Day, Day);
    EXPECT_EQ(form->Model->Column(0).EmployeeID, book.vera);
    EXPECT_TRUE(form->TitleLabel->text().contains(QStringLiteral("Vera Verić")));
    EXPECT_NE(form->Model->At(4, 0), nullptr);
    key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(form->CurrentView(), TSpaBookForm::View::Day);
    EXPECT_EQ(form->Model->Column(form->Grid->currentIndex().column()).EmployeeID, book.vera);
}

// Another workstation books the slot while the window shows it free: the
// save is refused, the user hears which appointment holds the time and
// takes the next free start.
TEST_F(BookWindow, ABookingThatLostItsTimeIsOfferedTheNextFreeStart)
{
    open();
    const qint64 other = book.book(book.mila, at(10, 0), 60);
    key(Qt::Key_Down, Qt::NoModifier, 8); // Mila, 10:00, still shown free
    ASSERT_EQ(form->CurrentAppointment(), nullptr);
    fx.console().product->willSelectProducts({book.massage});
    dialogs.expectModal(QStringLiteral("Novi termin"), [&](QDialog &dialog) {
        auto &d = static_cast<TSpaAppointmentForm &>(dialog);
        d.AddServiceButton->click();
        d.OKButton->click();
    });
    dialogs.expectMessage(ui::MessageKind::Confirmation,
                          QStringLiteral("(termin br. %1). Prvi slobodan termin: 15.03.2027. 11:00.").arg(other),
                          ui::Button::Yes);
    key(Qt::Key_Enter);
    dialogs.verifyAllShown();
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT CONCAT(starttime, ' ', minutes) FROM spaappointment WHERE "
                                       "spaappointmentid <> :id"),
                        {{QStringLiteral("id"), other}})
                  .toString(),
              QStringLiteral("2027-03-15 11:00:00 45"));
    EXPECT_EQ(form->Model->SlotTime(form->Grid->currentIndex().row(), 0), at(11, 0));
}

// The mouse takes an appointment to another employee and slot, and its
// lower edge to a new length; a move onto another's time is refused.
TEST_F(BookWindow, TheMouseMovesAndStretchesAnAppointment)
{
    const qint64 id = book.book(book.mila, at(9, 0), 60);
    book.book(book.vera, at(12, 0), 60);
    open();
    QWidget *viewport = form->Grid->viewport();
    const auto centre = [&](int row, int column) {
        return form->Grid->visualRect(form->Model->index(row, column)).center();
    };
    const auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    };
    const auto where = [&] {
        return stored(QStringLiteral("SELECT CONCAT(employeeid, ' ', starttime, ' ', minutes) FROM spaappointment "
                                     "WHERE spaappointmentid = :id"),
                      id);
    };
    // Taken at its second slot (09:15), let go on Vera's 10:15: it starts at 10:00.
    form->Grid->scrollTo(form->Model->index(4, 0));
    drag(centre(5, 0), centre(9, 1));
    EXPECT_EQ(where(), QStringLiteral("%1 2027-03-15 10:00:00 60").arg(book.vera));
    // Its lower edge, let go on the 11:30 slot: it ends at 11:45.
    const QRect first = form->Grid->visualRect(form->Model->index(8, 1));
    const QPoint edge(first.center().x(), first.top() + 4 * form->Grid->rowHeight(8) - 2);
    drag(edge, centre(14, 1));
    EXPECT_EQ(where(), QStringLiteral("%1 2027-03-15 10:00:00 105").arg(book.vera));
    // Onto Vera's own 12:00: refused, the offer declined, it stays.
    dialogs.expectMessage(ui::MessageKind::Confirmation, QStringLiteral("Prvi slobodan termin"), ui::Button::No);
    drag(centre(8, 1), centre(16, 1));
    dialogs.verifyAllShown();
    EXPECT_EQ(where(), QStringLiteral("%1 2027-03-15 10:00:00 105").arg(book.vera));
}

// The columns the work orders of this test are compared by: every item's
// product, quantity, price, value, tax, employee and stored percentage, and
// the work order's client and its total with tax in cents.
QString workOrder(spatest::SpaFixture &fx, qint64 id)
{
    return fx.scalar(QStringLiteral("SELECT CONCAT(d.partnerid, '|', (SELECT GROUP_CONCAT(CONCAT_WS(',', i.sort, "
                                    "i.productid, i.productname, i.quantity, i.price, i.itemvalue, i.rebate, "
                                    "i.rebatetype, i.taxid, i.taxvalue, i.employeeid, i.profitpercent, "
                                    "ROUND(i.itemvalue * (1 + i.taxvalue / 100), 2)) ORDER BY i.sort SEPARATOR ';') "
                                    "FROM spadocumentitem AS i WHERE i.spadocumentid = d.spadocumentid)) "
                                    "FROM spadocument AS d WHERE d.spadocumentid = :id"),
                     {{QStringLiteral("id"), id}})
        .toString();
}

// "Naplati" on an arrived appointment opens the editor on a new work order
// of its client, one item per service with its employee and the rules'
// percentage; "U redu" stores it and marks the appointment done, linked to
// it, and the list shows where the work order came from. The same work
// order typed by hand is stored alike, to the cent.
TEST_F(BookWindow, CheckOutStoresTheWorkOrderATypistWouldAndMarksTheAppointmentDone)
{
    const qint64 id = book.book(book.mila, at(9, 0), 75, TSpaState::Arrived);
    spatest::openWorkOrderList();
    open();
    key(Qt::Key_Down, Qt::NoModifier, 4);
    ASSERT_NE(form->CurrentAppointment(), nullptr);
    ASSERT_TRUE(form->CheckOutAction->isEnabled());
    double shownTotal = 0;
    dialogs.expectModal(QStringLiteral("Radni nalog"), [&](QDialog &dialog) {
        auto &editor = static_cast<TSpaDetailForm &>(dialog);
        EXPECT_EQ(SpaDM->SpaDocumentZQPartner->asString(), QStringLiteral("Jovana Jović"));
        EXPECT_EQ(SpaDM->SpaDocumentItemZQ->recordCount(), 2);
        shownTotal = editor.SumValueWithVAT();
        editor.CustomOK->execute();
    });
    key(Qt::Key_N, Qt::ControlModifier);
    dialogs.verifyAllShown();
    const qint64 document = countOf(fx.connection(), QStringLiteral("SELECT MAX(spadocumentid) FROM spadocument"));
    ASSERT_GT(document, 0);
    EXPECT_EQ(stored(QStringLiteral("SELECT CONCAT(state, ' ', spadocumentid) FROM spaappointment WHERE "
                                    "spaappointmentid = :id"),
                     id),
              QStringLiteral("done %1").arg(document));
    EXPECT_EQ(form->CurrentAppointment()->State, TSpaState::Done);
    EXPECT_FALSE(form->CheckOutAction->isEnabled());
    // 12.50 * 1.2 + 33.33 * 1.1 = 15.00 + 36.66
    EXPECT_DOUBLE_EQ(shownTotal, 51.66);
    // The list, loaded again, says which appointment the work order came from.
    spatest::openWorkOrderList();
    ASSERT_TRUE(SpaDM->SpaDocumentZQ->locate(QStringLiteral("spadocumentid"), qlonglong(document)));
    EXPECT_EQ(SpaDM->SpaDocumentZQAppointment->asString(), QStringLiteral("2027-03-15 09:00:00"));
    form.reset();

    // By hand: "Dodaj", the client, each service by its code, its employee
    // through the chooser, "U redu".
    SpaDM->SpaDocumentZQ->append();
    std::unique_ptr<TSpaDetailForm> editor(host::createForm<TSpaDetailForm>(nullptr, TSpaDetailForm::OnClose::Keep));
    editor->show();
    fx.console().partner->willSelect({QStringLiteral("Jovana Jović"), int(book.client)});
    editor->PartnerActionExecute();
    for (const host::TProductDesc &p : {book.massage, book.peeling}) {
        editor->AddDocumentItem(p);
        fx.console().employee->willSelect({book.mila, QStringLiteral("Mila"), QStringLiteral("Milić")});
        editor->DocumentItemDBG->setSelectedField(QStringLiteral("EmployeeName"));
        editor->DocumentItemDBGEditButtonClick();
        SpaDM->SpaDocumentItemZQ->post();
    }
    editor->CustomOK->execute();
    const qint64 typed = countOf(fx.connection(), QStringLiteral("SELECT MAX(spadocumentid) FROM spadocument"));
    ASSERT_NE(typed, document);
    EXPECT_EQ(workOrder(fx, document), workOrder(fx, typed));
    EXPECT_TRUE(workOrder(fx, document).contains(QStringLiteral(",15,15.00;"))) << workOrder(fx, document).toStdString();
    EXPECT_TRUE(workOrder(fx, document).contains(QStringLiteral(",7.5,36.66"))) << workOrder(fx, document).toStdString();
}

// Check-out is refused, with the reason, for an appointment that is not (or
// no longer) arrived, and for a service no longer among the products; the
// list gets no work order.
TEST_F(BookWindow, CheckOutOfAnAppointmentNotArrivedIsRefused)
{
    const qint64 booked = book.book(book.mila, at(9, 0), 60);
    const qint64 arrived = book.book(book.vera, at(9, 0), 60, TSpaState::Arrived);
    spatest::openWorkOrderList();
    const int before = SpaDM->SpaDocumentZQ->recordCount();
    dialogs.expectMessage(ui::MessageKind::Error, QStringLiteral("ovaj termin je „Zakazan”"));
    EXPECT_EQ(TSpaBookForm::CheckOutEditor(nullptr, booked, TSpaDetailForm::OnClose::Keep), nullptr);
    fx.console().product->findResults.clear();
    dialogs.expectMessage(ui::MessageKind::Error, QStringLiteral("Usluga „Masaža” više nije među proizvodima"));
    EXPECT_EQ(TSpaBookForm::CheckOutEditor(nullptr, arrived, TSpaDetailForm::OnClose::Keep), nullptr);
    dialogs.verifyAllShown();
    EXPECT_EQ(SpaDM->SpaDocumentZQ->recordCount(), before);
}

// Not a test: takes the guide's pictures of the day view, a booking and a
// check-out, in Serbian and (with "-en") in English, into the folder
// SPA_SCREENSHOT_DIR names:
//   tests/support/mariadb-fixture start /tmp/spashot
//   SPA_TEST_SOCKET=/tmp/spashot/s QT_QPA_PLATFORM=offscreen SPA_SCREENSHOT_DIR=docs/screenshots \
//       build/test/bin/tests/spa.tst_book --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_*Screenshot'
//   tests/support/mariadb-fixture stop /tmp/spashot
TEST_F(BookWindow, DISABLED_BookScreenshot)
{
    const QString dir = qEnvironmentVariable("SPA_SCREENSHOT_DIR");
    ASSERT_FALSE(dir.isEmpty()) << "SPA_SCREENSHOT_DIR is not set";
    const qint64 ana = fx.addEmployee(QStringLiteral("Ana"), QStringLiteral("Anić"));
    book.book(book.mila, at(8, 30), 75, TSpaState::Done);
    const qint64 arrived = book.book(book.mila, at(10, 0), 75, TSpaState::Arrived);
    book.book(book.mila, at(12, 0), 60);
    book.book(book.vera, at(9, 0), 45, TSpaState::NoShow);
    book.book(book.vera, at(11, 15), 90);
    book.book(ana, at(8, 0), 60);
    book.book(ana, at(13, 0), 120, TSpaState::Cancelled);
    book.book(ana, at(15, 30), 45);
    spatest::openWorkOrderList();
    for (const bool english : {false, true}) {
        if (english)
            ui::installTranslations(ui::Language::English);
        const auto serbian = qScopeGuard([english] {
            if (english)
                ui::installTranslations(ui::Language::Serbian);
        });
        const QString suffix = english ? QStringLiteral("-en.png") : QStringLiteral(".png");
        open();
        form->resize(1000, 560);
        key(Qt::Key_Down, Qt::NoModifier, 8);
        QApplication::processEvents();
        ASSERT_TRUE(form->grab().save(dir + QStringLiteral("/book-day") + suffix));

        TSpaAppointment draft;
        draft.EmployeeID = book.vera;
        draft.EmployeeName = QStringLiteral("Vera Verić");
        draft.PartnerID = book.client;
        draft.PartnerName = QStringLiteral("Jovana Jović");
        draft.Start = at(14, 0);
        draft.Minutes = 75;
        draft.Note = english ? QStringLiteral("prefers a quiet room") : QStringLiteral("tiha soba");
        draft.Services = {{book.massage.ProductID, book.massage.Name, 45},
                          {book.peeling.ProductID, book.peeling.Name, 30}};
        TSpaAppointmentForm booking(nullptr, draft, TSpaWorkingHours{}, TSpaAppointmentForm::OnClose::Keep);
        booking.show();
        QApplication::processEvents();
        ASSERT_TRUE(booking.grab().save(dir + QStringLiteral("/book-appointment") + suffix));
        booking.close();

        std::unique_ptr<TSpaDetailForm> editor(
            TSpaBookForm::CheckOutEditor(nullptr, arrived, TSpaDetailForm::OnClose::Keep));
        ASSERT_TRUE(editor);
        editor->show();
        QApplication::processEvents();
        ASSERT_TRUE(editor->grab().save(dir + QStringLiteral("/book-checkout") + suffix));
        editor->CustomCancel->execute();
        form.reset();
    }
}

} // namespace
