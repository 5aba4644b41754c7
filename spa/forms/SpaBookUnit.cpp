/*
 * Draws the appointment book as a grid of time slots, with a column per employee for one day or a
 * column per weekday for one employee, and runs its commands. Reload is the centre: it builds the
 * columns from FView, FDate and FWeekEmployee, loads the appointments in the background and hands
 * both to the model, which assigns them to cells. Commands and mouse drags store their change
 * through TSpaBook, then call Reload and SelectSlot. Reload replaces the model's appointments, so
 * a pointer from At or CurrentAppointment must be copied from before it runs.
 */
#include "spa/forms/SpaBookUnit.h"

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/ui/action.h"
#include "platform/ui/backgroundload.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/windowstate.h"
#include "spa/SpaRegistration.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaAppointmentUnit.h"
#include "spa/forms/SpaBookReportUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "spa/host/createform.h"
#include "spa/host/hosttexts.h"
#include "spa/host/interfaces.h"
#include "spa/host/records.h"
#include "spa/host/routines.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int SlotSeconds = TSpaBook::SlotMinutes * 60;
// How near the lower edge of an appointment a press takes the edge.
constexpr int EdgePixels = 5;

// Rounds down to the start of the slot and drops the seconds: with slots of 15 minutes, 09:52
// becomes 09:45. The rounding works within the hour, so it agrees with the rows, which are counted
// from midnight, only while the slot length divides 60.
QDateTime slotFloor(const QDateTime &t)
{
    const QTime time = t.time();
    return QDateTime(t.date(), QTime(time.hour(), time.minute() - time.minute() % TSpaBook::SlotMinutes));
}

QString timeRange(const TSpaAppointment &a)
{
    return a.Start.toString(QStringLiteral("HH:mm")) + QStringLiteral("–") + a.End().toString(QStringLiteral("HH:mm"));
}

} // namespace

// The day's name in the user's language (the module's texts, not the
// locale's, so that it follows the language the console installed).
QString TSpaBookModel::DayName(const QDate &day, bool shortName)
{
    // QT_TR_NOOP only marks the words for translation; the lookup is the tr() call below, made
    // anew each time, so a language installed later takes effect.
    static const char *const names[] = {QT_TR_NOOP("ponedeljak"), QT_TR_NOOP("utorak"), QT_TR_NOOP("sreda"),
                                        QT_TR_NOOP("četvrtak"),   QT_TR_NOOP("petak"),  QT_TR_NOOP("subota"),
                                        QT_TR_NOOP("nedelja")};
    static const char *const shortNames[] = {QT_TR_NOOP("pon"), QT_TR_NOOP("uto"), QT_TR_NOOP("sre"),
                                             QT_TR_NOOP("čet"), QT_TR_NOOP("pet"), QT_TR_NOOP("sub"),
                                             QT_TR_NOOP("ned")};
    // Qt numbers the days from 1 for Monday to 7 for Sunday and gives 0 for an invalid date. The
    // clamp turns that 0 into Monday, so the index cannot leave the table.
    const int index = std::clamp(day.dayOfWeek(), 1, 7) - 1;
    return tr(shortName ? shortNames[index] : names[index]);
}

// --- the grid's model

void TSpaBookModel::SetBook(std::vector<TSpaBookColumn> columns, const TSpaWorkingHours &hours,
                            std::vector<TSpaAppointment> appointments)
{
    // Everything the view reads is replaced between beginResetModel and endResetModel, so it never
    // combines new columns with old cells. The reset also drops the view's current cell, which is
    // why Reload notes it beforehand.
    beginResetModel();
    FColumns = std::move(columns);
    FHours = hours;
    // Rows are counted in slots from midnight, with the opening rounded down and the closing
    // rounded up. With 15-minute slots, 08:00 to 20:00 gives 32 and 80, thus 48 rows; closing at
    // 19:50 also gives 80, so the last minutes keep a row.
    const int first = FHours.From.msecsSinceStartOfDay() / 1000 / SlotSeconds;
    const int last = (FHours.To.msecsSinceStartOfDay() / 1000 + SlotSeconds - 1) / SlotSeconds;
    FRows = std::max(1, last - first);
    FAppointments = std::move(appointments);
    FPlacements.clear();
    // One number per cell, stored row after row: with 4 columns, row 2 of column 1 is element 9. 0
    // means free; any other value is the position in FPlacements plus one.
    FCell.assign(size_t(FRows) * FColumns.size(), 0);
    // The appointments that hold time first: they never share a slot. A
    // cancelled or no-show one is shown where its rows are still free.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < FAppointments.size(); ++i) {
            const TSpaAppointment &a = FAppointments[i];
            if (a.HoldsTime() != (pass == 0))
                continue;
            for (int c = 0; c < int(FColumns.size()); ++c) {
                const TSpaBookColumn &col = FColumns[size_t(c)];
                // An appointment whose employee or day has no column gets no placement, yet it
                // stays in FAppointments and is still counted by ShowStatus.
                if (col.EmployeeID != a.EmployeeID || col.Day != a.Start.date())
                    continue;
                const QDateTime dayStart(col.Day, QTime(0, 0));
                // With 15-minute slots and opening at 08:00 (slot 32), an appointment from 09:50
                // to 10:30 starts in slot 39 and ends before slot 42, so it takes rows 7, 8 and 9.
                // The start is rounded down and the end up, so a partly used slot counts as taken.
                const int firstSlot = int(dayStart.secsTo(slotFloor(a.Start)) / SlotSeconds) - first;
                const int endSlot = int((dayStart.secsTo(a.End()) + SlotSeconds - 1) / SlotSeconds) - first;
                // The rows are cut to the working hours. An appointment entirely outside them
                // leaves from >= to and is skipped; one without length still gets one row, through
                // firstSlot + 1.
                const int from = std::max(0, firstSlot);
                const int to = std::min(FRows, std::max(endSlot, firstSlot + 1));
                if (from >= to)
                    continue;
                // Placement is all or nothing: one occupied row is enough to leave the appointment
                // out, so a cell never belongs to two placements and the spans set in Reload
                // cannot overlap.
                bool vacant = true;
                for (int r = from; r < to && vacant; ++r)
                    vacant = FCell[size_t(r) * FColumns.size() + size_t(c)] == 0;
                if (!vacant)
                    continue;
                FPlacements.push_back({c, from, to - from, i});
                // After the push_back the size is the new placement's position plus one, the value
                // At and data subtract 1 from.
                for (int r = from; r < to; ++r)
                    FCell[size_t(r) * FColumns.size() + size_t(c)] = int(FPlacements.size());
            }
        }
    }
    endResetModel();
}

int TSpaBookModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FRows;
}

int TSpaBookModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

// A row or column outside the grid gives nullptr, so the mouse code can pass the -1 that rowAt and
// columnAt return beside the cells. The pointer refers into FAppointments and holds only until the
// next SetBook.
const TSpaAppointment *TSpaBookModel::At(int row, int column) const
{
    if (row < 0 || row >= FRows || column < 0 || column >= int(FColumns.size()))
        return nullptr;
    const int placement = FCell[size_t(row) * FColumns.size() + size_t(column)];
    return placement == 0 ? nullptr : &FAppointments[FPlacements[size_t(placement - 1)].appointment];
}

// The inverse of the row calculation in SetBook: with opening at 08:00 and 15-minute slots, row 5
// is 09:15. The column must exist, since at() throws otherwise; the row is not checked, and the
// header relies on this only for its own sections.
QDateTime TSpaBookModel::SlotTime(int row, int column) const
{
    const int first = FHours.From.msecsSinceStartOfDay() / 1000 / SlotSeconds;
    return QDateTime(FColumns.at(size_t(column)).Day, QTime(0, 0)).addSecs(qint64(first + row) * SlotSeconds);
}

// Only the time of day counts here; the caller chooses the column by date. A time before opening
// gives the first row and one after closing the last, so the result is a valid row in each case.
int TSpaBookModel::RowOf(const QDateTime &time) const
{
    const int first = FHours.From.msecsSinceStartOfDay() / 1000 / SlotSeconds;
    const int slot = QTime(0, 0).secsTo(time.time()) / SlotSeconds;
    return std::clamp(slot - first, 0, FRows - 1);
}

// The last colour also serves a state that none of the tests knows.
QColor TSpaBookModel::StateColor(const QString &state)
{
    if (state == TSpaState::Booked)
        return QColor(0xcf, 0xe2, 0xf3);
    if (state == TSpaState::Arrived)
        return QColor(0xff, 0xe5, 0x99);
    if (state == TSpaState::Done)
        return QColor(0xc6, 0xe7, 0xc1);
    if (state == TSpaState::NoShow)
        return QColor(0xf4, 0xc7, 0xc3);
    return QColor(0xe0, 0xe0, 0xe0); // cancelled
}

QVariant TSpaBookModel::data(const QModelIndex &index, int role) const
{
    const TSpaAppointment *a = At(index.row(), index.column());
    // A free cell stays blank on screen, but a screen reader is given a word for it.
    if (!a)
        return role == Qt::AccessibleTextRole ? QVariant(tr("slobodno")) : QVariant();
    // At returned an appointment, so the cell is not 0 and subtracting 1 gives a valid position.
    // The display text exists only in the first row, the one the span shows; tooltip and colour
    // answer for each row, because the status line and the questions ask for the text at the
    // current cell.
    const int placement = FCell[size_t(index.row()) * FColumns.size() + size_t(index.column())] - 1;
    const bool firstRow = FPlacements[size_t(placement)].row == index.row();
    switch (role) {
    case Qt::DisplayRole:
        if (!firstRow)
            return {};
        return (a->PartnerName.isEmpty() ? tr("(bez klijenta)") : a->PartnerName) + u'\n' + a->ServiceNames() + u'\n'
            + timeRange(*a) + QStringLiteral(" · ") + TSpaBook::StateText(a->State);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        // All the values go into one arg call, which replaces the markers in a single pass, so a
        // "%1" typed into a name or note is left as text.
        return tr("%1, %2, %3, %4%5")
            .arg(a->PartnerName.isEmpty() ? tr("(bez klijenta)") : a->PartnerName, a->ServiceNames(), timeRange(*a),
                 TSpaBook::StateText(a->State), a->Note.isEmpty() ? QString() : QStringLiteral(" (") + a->Note + u')');
    case Qt::BackgroundRole:
        return StateColor(a->State);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignTop);
    default:
        return {};
    }
}

QVariant TSpaBookModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical) {
        // The time labels are taken from column 0, as the rows mean the same time in each column;
        // without columns SlotTime would throw.
        if (FColumns.empty())
            return {};
        return SlotTime(section, 0).toString(QStringLiteral("HH:mm"));
    }
    if (section < 0 || section >= int(FColumns.size()))
        return {};
    const TSpaBookColumn &c = FColumns[size_t(section)];
    // The kind of view is recognised from the columns: neighbours differ in their day only in a
    // week. A day with a single employee has one column and so shows the name.
    const bool week = FColumns.size() > 1 && FColumns[0].Day != FColumns[1].Day;
    if (week)
        return DayName(c.Day, true) + c.Day.toString(QStringLiteral(" dd.MM."));
    return c.EmployeeName;
}

// --- the window

TSpaBookForm::TSpaBookForm(QWidget *owner, OnClose onClose)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("SpaBookForm"));
    setAttribute(Qt::WA_DeleteOnClose, onClose == OnClose::Delete);
    setWindowTitle(tr("Raspored"));
    FHours = WorkingHours();
    // The controls come first: CreateActions finds the two button layouts by name, and its update
    // handlers use Grid and Model.
    CreateControls();
    CreateActions();
    resize(980, 640);
    ui::WindowState::attach(this);
}

TSpaBookForm::~TSpaBookForm() = default;

TSpaWorkingHours TSpaBookForm::WorkingHours()
{
    TSpaWorkingHours hours;
    if (const std::unique_ptr<QSettings> s = ui::WindowState::settings()) {
        const QTime from = QTime::fromString(s->value(QStringLiteral("book/workFrom")).toString(), QStringLiteral("HH:mm"));
        const QTime to = QTime::fromString(s->value(QStringLiteral("book/workTo")).toString(), QStringLiteral("HH:mm"));
        // The stored hours are taken as a pair or not at all. A missing or unreadable time is
        // invalid, and then both defaults of TSpaWorkingHours stay, so From always comes from the
        // same source as To.
        if (from.isValid() && to.isValid() && from < to) {
            hours.From = from;
            hours.To = to;
        }
    }
    return hours;
}

void TSpaBookForm::SetWorkingHours(const TSpaWorkingHours &hours)
{
    if (const std::unique_ptr<QSettings> s = ui::WindowState::settings()) {
        s->setValue(QStringLiteral("book/workFrom"), hours.From.toString(QStringLiteral("HH:mm")));
        s->setValue(QStringLiteral("book/workTo"), hours.To.toString(QStringLiteral("HH:mm")));
    }
}

void TSpaBookForm::CreateControls()
{
    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    TitleLabel->setFont(bold);
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("BookGrid"));
    Grid->setAccessibleName(tr("Raspored"));
    Model = new TSpaBookModel(Grid);
    Grid->setModel(Model);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setWordWrap(true);
    // Tab moves on to the buttons instead of walking through the cells.
    Grid->setTabKeyNavigation(false);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Grid->horizontalHeader()->setMinimumSectionSize(110);
    Grid->verticalHeader()->setDefaultSectionSize(24);
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Mouse events arrive at the viewport, not at the table itself, so eventFilter is installed
    // there. Tracking delivers moves without a pressed button too, which the resize cursor at an
    // appointment's edge needs.
    Grid->viewport()->installEventFilter(this);
    Grid->viewport()->setMouseTracking(true);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);

    // The title and the days on top, the grid with the commands beside it,
    // the line about the current slot under it.
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    // CreateActions looks this layout and "Buttons" up by these names; renaming one means changing
    // both places.
    top->setObjectName(QStringLiteral("NavigationButtons"));
    top->addWidget(TitleLabel, 1);
    layout->addLayout(top);
    auto *middle = new QHBoxLayout;
    middle->addWidget(Grid, 1);
    auto *buttons = new QVBoxLayout;
    buttons->setObjectName(QStringLiteral("Buttons"));
    middle->addLayout(buttons);
    layout->addLayout(middle, 1);
    layout->addWidget(StatusLabel);
    // setModel gives the view a new selection model, so this connection has to be made after it.
    // Reload also calls both updates itself, because the content of a cell can change while the
    // current position stays.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        ShowStatus();
        ActionList->updateActions();
    });
}

void TSpaBookForm::CreateActions()
{
    ActionList = new ui::ActionList(this, this);
    auto *navigation = findChild<QHBoxLayout *>(QStringLiteral("NavigationButtons"));
    auto *commands = findChild<QVBoxLayout *>(QStringLiteral("Buttons"));
    QBoxLayout *buttons = navigation;
    // The lambda holds the variable `buttons` by reference: pointing it at the other layout
    // further down sends the buttons added from then on there.
    const auto add = [this, &buttons](const char *name, const QString &caption, const QList<QKeySequence> &keys,
                                      void (TSpaBookForm::*handler)(), bool button = true) {
        // value(0) yields an empty key sequence for an empty list, so actions without a shortcut
        // pass through the same code.
        ui::Action *action = ActionList->addAction(QString::fromLatin1(name), caption, keys.value(0));
        action->setShortcuts(keys);
        action->setOnExecute([this, handler] { (this->*handler)(); });
        if (button) {
            auto *b = new QPushButton(this);
            b->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
            // In a dialog, Enter would press an auto-default button; here Enter belongs to the
            // Open action.
            b->setAutoDefault(false);
            b->setFocusPolicy(Qt::TabFocus);
            // The button copies caption, state and tooltip from its action. It runs once now and
            // again on each change, so the update handlers below only need to set the action.
            const auto show = [b, action] {
                b->setText(action->text());
                b->setEnabled(action->isEnabled());
                b->setToolTip(action->toolTip());
            };
            show();
            connect(action, &QAction::changed, b, show);
            connect(b, &QPushButton::clicked, action, ui::guard([action] { action->execute(); }));
            buttons->addWidget(b);
        }
        return action;
    };
    PreviousAction = add("Previous", tr("< &Prethodni"), {QKeySequence(Qt::Key_PageUp)}, &TSpaBookForm::PreviousExecute);
    TodayAction = add("Today", tr("&Danas"), {QKeySequence(Qt::CTRL | Qt::Key_T)}, &TSpaBookForm::TodayExecute);
    NextAction = add("Next", tr("&Sledeći >"), {QKeySequence(Qt::Key_PageDown)}, &TSpaBookForm::NextExecute);
    DateAction = add("Date", tr("Datu&m..."), {QKeySequence(Qt::CTRL | Qt::Key_D)}, &TSpaBookForm::DateExecute);
    ToggleViewAction = add("ToggleView", tr("N&edelja"), {QKeySequence(Qt::CTRL | Qt::Key_W)},
                           &TSpaBookForm::ToggleViewExecute);
    buttons = commands;
    OpenAction = add("Open", tr("&Zakaži"), {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                     &TSpaBookForm::OpenExecute);
    ArrivedAction = add("Arrived", tr("St&igao"), {QKeySequence(Qt::CTRL | Qt::Key_S)}, &TSpaBookForm::ArrivedExecute);
    CheckOutAction = add("CheckOut", tr("&Naplati"), {QKeySequence(Qt::CTRL | Qt::Key_N)},
                         &TSpaBookForm::CheckOutExecute);
    NoShowAction = add("NoShow", tr("Ni&je došao"), {QKeySequence(Qt::CTRL | Qt::Key_O)}, &TSpaBookForm::NoShowExecute);
    CancelAction = add("Cancel", tr("Otkaži &termin"), {QKeySequence(Qt::Key_Delete)}, &TSpaBookForm::CancelExecute);
    buttons->addSpacing(12);
    DaySheetAction = add("DaySheet", tr("Dnevni &list"), {QKeySequence(Qt::CTRL | Qt::Key_L)},
                         &TSpaBookForm::DaySheetExecute);
    NoShowListAction = add("NoShowList", tr("Nis&u došli"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
                           &TSpaBookForm::NoShowListExecute);
    HoursAction = add("Hours", tr("&Radno vreme"), {}, &TSpaBookForm::HoursExecute);
    ServiceLengthAction = add("ServiceLength", tr("Trajanje uslu&ge"), {}, &TSpaBookForm::ServiceLengthExecute);
    CloseAction = ActionList->addAction(QStringLiteral("Close"), tr("Zatvori"), QKeySequence(Qt::Key_Escape));
    CloseAction->setOnExecute([this] { reject(); });
    auto *close = new QPushButton(tr("Zat&vori"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setAutoDefault(false);
    close->setFocusPolicy(Qt::TabFocus);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(close);

    // The same command opens or books, depending on the current cell, and its caption follows. The
    // handlers here are run by updateActions, which is called when the current cell changes and at
    // the end of a successful Reload.
    OpenAction->setOnUpdate([this](ui::Action &action) {
        const TSpaAppointment *a = CurrentAppointment();
        action.setText(a ? tr("&Otvori") : tr("&Zakaži"));
        action.setEnabled(Model->columnCount() > 0);
    });
    // The list is captured by value, because the handler outlives this method. The states given
    // below match the ones the commands test or require; change them together.
    const auto onState = [this](ui::Action *action, QStringList states) {
        action->setOnUpdate([this, states](ui::Action &a) {
            const TSpaAppointment *current = CurrentAppointment();
            a.setEnabled(current && states.contains(current->State));
        });
    };
    onState(ArrivedAction, {TSpaState::Booked});
    onState(CheckOutAction, {TSpaState::Arrived});
    onState(NoShowAction, {TSpaState::Booked});
    onState(CancelAction, {TSpaState::Booked, TSpaState::Arrived});
    ToggleViewAction->setOnUpdate([this](ui::Action &action) {
        action.setText(FView == View::Day ? tr("N&edelja") : tr("D&an"));
        // A week needs an employee, who comes from the current column; the way back to the day
        // needs none.
        action.setEnabled(FView == View::Week || FCurrentEmployee() > 0);
    });
    ServiceLengthAction->setOnUpdate([](ui::Action &action) {
        const bool manager = SpaDM->UserIsManager();
        action.setEnabled(manager);
        action.setToolTip(manager ? QString() : TSpaDM::ManagerOnlyText());
    });
    ActionList->updateActions();
}

void TSpaBookForm::FormCreate()
{
    // The employees come first, as Reload builds the day's columns from them. They are read once
    // here, not again by Reload, so an employee added later does not appear in this window.
    LoadEmployees();
    FDate = QDate::currentDate();
    ui::guarded([this] { ShowDay(FDate); });
    Grid->setFocus(Qt::OtherFocusReason);
}

void TSpaBookForm::LoadEmployees()
{
    FEmployees.clear();
    const db::RowSet rows = SpaDM->ZConnection()->query(
        QStringLiteral("SELECT employeeid, CONCAT(firstname,' ',lastname) FROM employee ORDER BY lastname, firstname, "
                       "employeeid"));
    // Day is left empty in this list; Reload sets it on its copies.
    for (const db::Record &r : rows.rows)
        FEmployees.push_back({r.int64(0), r.text(1), {}});
}

qint64 TSpaBookForm::FCurrentEmployee() const
{
    const QModelIndex current = Grid->currentIndex();
    // Without a usable current cell a week still knows its employee; in the day view the result is
    // 0, which callers treat as none.
    if (!current.isValid() || current.column() >= Model->columnCount())
        return FView == View::Week ? FWeekEmployee : 0;
    return Model->Column(current.column()).EmployeeID;
}

bool TSpaBookForm::ShowDay(const QDate &day)
{
    // The employee is read before Reload rebuilds the columns, and the current cell is then moved
    // back to that employee's column in the same row.
    const qint64 employee = FCurrentEmployee();
    FView = View::Day;
    FDate = day;
    const bool loaded = Reload();
    if (employee > 0)
        for (int c = 0; c < Model->columnCount(); ++c)
            if (Model->Column(c).EmployeeID == employee)
                Grid->setCurrentIndex(Model->index(std::max(0, Grid->currentIndex().row()), c));
    return loaded;
}

bool TSpaBookForm::ShowWeek(qint64 employeeId, const QDate &day)
{
    FView = View::Week;
    FWeekEmployee = employeeId;
    FDate = day;
    const bool loaded = Reload();
    // The column of the given day within the week: Wednesday is day 3, hence column 2.
    const int column = std::clamp(int(day.dayOfWeek()) - 1, 0, std::max(0, Model->columnCount() - 1));
    Grid->setCurrentIndex(Model->index(std::max(0, Grid->currentIndex().row()), column));
    return loaded;
}

bool TSpaBookForm::Reload()
{
    // Only the row and column numbers of this index are used after the model has been reset; they
    // restore the position below.
    const QModelIndex was = Grid->currentIndex();
    std::vector<TSpaBookColumn> columns;
    QDate first = FDate;
    int days = 1;
    QString title;
    if (FView == View::Day) {
        for (TSpaBookColumn c : FEmployees) {
            c.Day = FDate;
            columns.push_back(c);
        }
        title = TSpaBookModel::DayName(FDate, false) + FDate.toString(QStringLiteral(", dd.MM.yyyy."));
    } else {
        // Goes back to Monday: for a Thursday, day 4, this adds -3 days. The week then spans seven
        // columns for the same employee.
        first = FDate.addDays(1 - FDate.dayOfWeek());
        days = 7;
        QString name;
        for (const TSpaBookColumn &e : FEmployees)
            if (e.EmployeeID == FWeekEmployee)
                name = e.EmployeeName;
        for (int d = 0; d < days; ++d)
            columns.push_back({FWeekEmployee, name, first.addDays(d)});
        title = tr("%1, nedelja %2 – %3")
                    .arg(name, first.toString(QStringLiteral("dd.MM.")),
                         first.addDays(6).toString(QStringLiteral("dd.MM.yyyy.")));
    }
    TitleLabel->setText(title);
    const QDateTime from(first, QTime(0, 0));
    // The end is midnight after the last day shown, so a day covers 24 hours and a week seven
    // days.
    const QDateTime to(first.addDays(days), QTime(0, 0));
    const qint64 employee = FView == View::Week ? FWeekEmployee : 0;
    std::vector<TSpaAppointment> appointments;
    db::Connection *shared = SpaDM->ZConnection();
    // The spans belong to the view and are not tied to the appointments, so they are cleared
    // separately. The empty book shows the new columns at once, so no appointment of the previous
    // range stands under the new title while the load runs or after it was stopped. The columns
    // are passed as a copy, because they are needed again below.
    Grid->clearSpans();
    Model->SetBook(columns, FHours, {});
    // The background function uses its own connection and fills only the local vector; the model,
    // which the grid reads, changes after run has returned.
    const ui::BackgroundLoad::Outcome outcome = ui::BackgroundLoad::run(
        shared->params(), shared,
        [&](db::Connection &own) { appointments = TSpaBook::Load(&own, from, to, employee); }, this);
    if (outcome != ui::BackgroundLoad::Outcome::Finished) {
        StatusLabel->setText(tr("Učitavanje je prekinuto; „Danas”, „Prethodni” ili „Sledeći” učitava ponovo."));
        return false;
    }
    Model->SetBook(std::move(columns), FHours, std::move(appointments));
    // A placement of one row needs no span, and Qt rejects a span of a single cell with a warning.
    for (const TSpaBookModel::Placement &p : Model->Placements())
        if (p.rows > 1)
            Grid->setSpan(p.row, p.column, p.rows, 1);
    // The old position is cut to the new size, since shorter hours or another view may have fewer
    // rows or columns. SetBook guarantees at least one row but not a column, hence the test before
    // the cell is set.
    const int row = was.isValid() ? std::min(was.row(), Model->rowCount() - 1) : 0;
    const int column = was.isValid() ? std::min(was.column(), Model->columnCount() - 1) : 0;
    if (Model->columnCount() > 0)
        Grid->setCurrentIndex(Model->index(row, column));
    ShowStatus();
    ActionList->updateActions();
    return true;
}

const TSpaAppointment *TSpaBookForm::CurrentAppointment() const
{
    const QModelIndex current = Grid->currentIndex();
    return current.isValid() ? Model->At(current.row(), current.column()) : nullptr;
}

// When no column fits the employee and day, for instance after a move out of the shown week, the
// current cell stays where it is.
void TSpaBookForm::SelectSlot(qint64 employeeId, const QDateTime &time)
{
    for (int c = 0; c < Model->columnCount(); ++c) {
        const TSpaBookColumn &col = Model->Column(c);
        if (col.EmployeeID == employeeId && col.Day == time.date()) {
            Grid->setCurrentIndex(Model->index(Model->RowOf(time), c));
            return;
        }
    }
}

void TSpaBookForm::ShowStatus()
{
    const QModelIndex current = Grid->currentIndex();
    // Appointments that hold no time, such as cancelled ones shown in free rows, are left out of
    // the count.
    int held = 0;
    for (const TSpaAppointment &a : Model->Appointments())
        held += a.HoldsTime() ? 1 : 0;
    QString text = tr("Termina: %1").arg(held);
    if (current.isValid() && Model->columnCount() > 0) {
        const TSpaBookColumn &col = Model->Column(current.column());
        const QDateTime slot = Model->SlotTime(current.row(), current.column());
        text += QStringLiteral("   ") + col.EmployeeName + QStringLiteral(", ")
            + slot.toString(QStringLiteral("dd.MM. HH:mm"));
        if (const TSpaAppointment *a = CurrentAppointment())
            text += QStringLiteral(": ") + Model->data(current, Qt::ToolTipRole).toString();
        else
            text += tr(": slobodno (Enter zakazuje)");
    }
    StatusLabel->setText(text);
}

// --- commands

void TSpaBookForm::OpenExecute()
{
    const QModelIndex current = Grid->currentIndex();
    if (!current.isValid())
        return;
    TSpaAppointment appointment;
    if (const TSpaAppointment *a = CurrentAppointment()) {
        // A copy, because the Reload further down replaces the appointment the pointer refers to.
        appointment = *a;
    } else {
        const TSpaBookColumn &col = Model->Column(current.column());
        appointment.EmployeeID = col.EmployeeID;
        appointment.EmployeeName = col.EmployeeName;
        // A new appointment starts at the beginning of the selected slot, with the column's
        // employee; the other fields keep their defaults.
        appointment.Start = Model->SlotTime(current.row(), current.column());
    }
    // Only a booked or arrived appointment can be edited; for the others the state is told and the
    // form is not opened.
    if (appointment.AppointmentID > 0 && !(appointment.State == TSpaState::Booked
                                           || appointment.State == TSpaState::Arrived)) {
        ui::dialogs().message(ui::MessageKind::Information,
                              tr("Termin je „%1” i više se ne menja.").arg(TSpaBook::StateText(appointment.State)),
                              ui::Buttons::Ok);
        return;
    }
    // Keep stops the form from deleting itself on closing: its appointment is read after the
    // dialog has ended, and the unique_ptr is its sole owner.
    auto *form = new TSpaAppointmentForm(this, appointment, FHours, TSpaAppointmentForm::OnClose::Keep);
    const std::unique_ptr<TSpaAppointmentForm> owned(form);
    const bool stored = ui::dialogs().execModal(*form) == QDialog::Accepted;
    if (!stored)
        return;
    const TSpaAppointment saved = form->Appointment();
    Reload();
    // The saved values are used, not the slot clicked first, since the user may have changed
    // employee or time in the form.
    SelectSlot(saved.EmployeeID, saved.Start);
}

bool TSpaBookForm::ChangeState(const QStringList &from, const QString &to)
{
    const TSpaAppointment *current = CurrentAppointment();
    if (!current)
        return false;
    // Copied before Reload, because SelectSlot needs employee and start after the model's own
    // appointments have been replaced.
    const TSpaAppointment appointment = *current;
    bool changed = false;
    try {
        changed = TSpaBook::SetState(SpaDM->ZConnection(), appointment, from, to, FHours);
    } catch (const TSpaTimeTaken &taken) {
        ui::showError(taken.message());
    }
    if (!changed)
        ui::dialogs().message(ui::MessageKind::Information,
                              tr("Termin je u međuvremenu promenjen; raspored je osvežen."), ui::Buttons::Ok);
    // The book is read again whether or not the state was changed, so the grid shows what is
    // stored.
    Reload();
    SelectSlot(appointment.EmployeeID, appointment.Start);
    return changed;
}

void TSpaBookForm::CancelExecute()
{
    const TSpaAppointment *current = CurrentAppointment();
    if (!current || !(current->State == TSpaState::Booked || current->State == TSpaState::Arrived))
        return;
    // The question is built while the current cell is still the appointment. None of this window's
    // commands leads back from cancelled or no-show, and both ask before they store.
    const QString question = tr("Otkazati termin: %1?").arg(Model->data(Grid->currentIndex(), Qt::ToolTipRole).toString());
    if (ui::dialogs().message(ui::MessageKind::Confirmation, question, ui::Buttons::YesNo) != ui::Button::Yes)
        return;
    ChangeState({TSpaState::Booked, TSpaState::Arrived}, TSpaState::Cancelled);
}

void TSpaBookForm::ArrivedExecute()
{
    const TSpaAppointment *current = CurrentAppointment();
    if (current && current->State == TSpaState::Booked)
        ChangeState({TSpaState::Booked}, TSpaState::Arrived);
}

void TSpaBookForm::NoShowExecute()
{
    const TSpaAppointment *current = CurrentAppointment();
    if (!current || current->State != TSpaState::Booked)
        return;
    if (ui::dialogs().message(ui::MessageKind::Confirmation,
                              tr("Klijent nije došao: %1?").arg(Model->data(Grid->currentIndex(), Qt::ToolTipRole).toString()),
                              ui::Buttons::YesNo)
        != ui::Button::Yes)
        return;
    ChangeState({TSpaState::Booked}, TSpaState::NoShow);
}

void TSpaBookForm::CheckOutExecute()
{
    const TSpaAppointment *current = CurrentAppointment();
    if (!current)
        return;
    // The copy serves SelectSlot after the editor and Reload. The state is not tested here,
    // because CheckOutEditor reads the stored one; it returns null after telling the user why, and
    // the Reload then brings the grid up to date.
    const TSpaAppointment appointment = *current;
    TSpaDetailForm *editor = CheckOutEditor(this, appointment.AppointmentID, TSpaDetailForm::OnClose::Delete);
    if (editor)
        ui::dialogs().execModal(*editor);
    Reload();
    SelectSlot(appointment.EmployeeID, appointment.Start);
}

TSpaDetailForm *TSpaBookForm::CheckOutEditor(QWidget *owner, qint64 appointmentId, TSpaDetailForm::OnClose onClose)
{
    // As stored now: another workstation may have checked it out already.
    const std::optional<TSpaAppointment> fresh = TSpaBook::LoadOne(SpaDM->ZConnection(), appointmentId);
    if (!fresh || fresh->State != TSpaState::Arrived) {
        ui::showError(tr("Naplaćuje se termin klijenta koji je stigao („Stigao”); ovaj termin je „%1”.")
                          .arg(fresh ? TSpaBook::StateText(fresh->State) : tr("obrisan")));
        return nullptr;
    }
    const TSpaAppointment appointment = *fresh;
    auto products = host::getModuleOrReport<host::IProductModule>(GlobalConsole.get(), host::_CMN_MOD_PRODUCT_NAME);
    if (!products)
        return nullptr;
    // Each service as the product module describes it, found by its code as
    // when the code is typed into the editor.
    std::vector<host::TProductDesc> services;
    // All services are resolved before the work order is begun, so a missing product ends the
    // method with no row appended and no editor created.
    for (const TSpaAppointmentService &s : appointment.Services) {
        const db::RowSet code = SpaDM->ZConnection()->query(
            QStringLiteral("SELECT code FROM product WHERE productid = :id"), {{QStringLiteral("id"), s.ProductID}});
        // A code may find several products, so the match is made by ProductID; the product
        // module's own description is kept, as AddDocumentItem takes that type.
        std::optional<host::TProductDesc> found;
        if (!code.rows.empty())
            for (const host::TProductDesc &p : products->FindProducts(code.rows.front().text(0), true, false))
                if (p.ProductID == s.ProductID)
                    found = p;
        if (!found) {
            ui::showError(tr("Usluga „%1” više nije među proizvodima; naplatite je u radnom nalogu.").arg(s.Name));
            return nullptr;
        }
        services.push_back(*found);
    }

    // A new work order of the list, as "Dodaj" makes it, for the client.
    TSpaDM &dm = *SpaDM;
    db::LiveQuery *list = dm.SpaDocumentZQ;
    if (!list->isActive())
        list->open();
    list->append();
    // An appointment without a client leaves the partner fields of the new work order as append
    // set them.
    if (appointment.PartnerID > 0) {
        dm.SpaDocumentZQpartnerid->setInt64(appointment.PartnerID);
        dm.SpaDocumentZQPartner->setString(appointment.PartnerName);
    }
    dm.SpaDocumentZQAppointment->setString(appointment.Start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // One item per service, with the employee and the rules' percentage, as
    // the employee chooser of the editor sets them.
    TSpaDetailForm *editor = host::createForm<TSpaDetailForm>(owner, onClose);
    db::LiveQuery *items = dm.SpaDocumentItemZQ;
    for (const host::TProductDesc &product : services) {
        editor->AddDocumentItem(product);
        // This counts on AddDocumentItem leaving the new item as the current row: the edit fills
        // in that row's employee and percentage, and post ends the change before the next service
        // is added.
        items->edit();
        dm.SpaDocumentItemZQemployeeid->setInt64(appointment.EmployeeID);
        dm.SpaDocumentItemZQEmployeeName->setString(appointment.EmployeeName);
        dm.SpaDocumentItemZQprofitpercent->setDouble(
            dm.ResolveProfitPercent(appointment.EmployeeID, product.ProductID));
        items->post();
    }
    items->first();
    const qint64 id = appointment.AppointmentID;
    // The id is captured by value, since the function runs when the editor saves, long after this
    // method has returned. The appointment is marked done only here, so an editor closed without
    // saving leaves it arrived and it can be checked out again.
    editor->SaveInTransaction = [id](qint64 documentId) { TSpaBook::MarkDone(SpaDM->ZConnection(), id, documentId); };
    return editor;
}

void TSpaBookForm::PreviousExecute()
{
    FView == View::Day ? ShowDay(FDate.addDays(-1)) : ShowWeek(FWeekEmployee, FDate.addDays(-7));
}

void TSpaBookForm::NextExecute()
{
    FView == View::Day ? ShowDay(FDate.addDays(1)) : ShowWeek(FWeekEmployee, FDate.addDays(7));
}

void TSpaBookForm::TodayExecute()
{
    FView == View::Day ? ShowDay(QDate::currentDate()) : ShowWeek(FWeekEmployee, QDate::currentDate());
}

void TSpaBookForm::DateExecute()
{
    QDate day = FDate;
    if (!ui::dialogs().chooseDate(day))
        return;
    FView == View::Day ? ShowDay(day) : ShowWeek(FWeekEmployee, day);
}

void TSpaBookForm::ToggleViewExecute()
{
    const QModelIndex current = Grid->currentIndex();
    if (FView == View::Day) {
        // From day to week: the employee of the current column is shown for the week that contains
        // FDate; without one nothing happens.
        const qint64 employee = FCurrentEmployee();
        if (employee > 0)
            ShowWeek(employee, FDate);
    } else {
        // From week to day: the day is the one of the current column, so standing on Thursday
        // opens Thursday. Day and employee are read before Reload replaces the columns, and the
        // cell is then set to the same employee and row.
        const QDate day = current.isValid() ? Model->Column(current.column()).Day : FDate;
        const qint64 employee = FWeekEmployee;
        FView = View::Day;
        FDate = day;
        Reload();
        for (int c = 0; c < Model->columnCount(); ++c)
            if (Model->Column(c).EmployeeID == employee)
                Grid->setCurrentIndex(Model->index(std::max(0, current.row()), c));
    }
}

void TSpaBookForm::HoursExecute()
{
    QString text = FHours.From.toString(QStringLiteral("HH:mm")) + u'-' + FHours.To.toString(QStringLiteral("HH:mm"));
    if (!ui::dialogs().inputQuery(tr("Radno vreme"), tr("Radno vreme (od-do, na primer 08:00-20:00):"), text))
        return;
    // value() gives an empty string for a missing part, which parses to an invalid time, so text
    // without a dash reaches the error message below. The pattern H:mm accepts both 8:00 and
    // 08:00.
    const QStringList parts = text.trimmed().split(u'-');
    const QTime from = QTime::fromString(parts.value(0).trimmed(), QStringLiteral("H:mm"));
    const QTime to = QTime::fromString(parts.value(1).trimmed(), QStringLiteral("H:mm"));
    // The times must fall on a slot boundary, as the rows do: with 15-minute slots 08:15 is
    // accepted and 08:10 refused.
    const auto onGrid = [](QTime t) { return t.isValid() && t.minute() % TSpaBook::SlotMinutes == 0; };
    if (parts.size() != 2 || !onGrid(from) || !onGrid(to) || !(from < to)) {
        ui::showError(tr("Radno vreme se piše kao „08:00-20:00”, u četvrtima sata, s početkom pre kraja."));
        return;
    }
    FHours = {from, to};
    SetWorkingHours(FHours);
    Reload();
}

void TSpaBookForm::ServiceLengthExecute()
{
    // The same condition enables the action; it is repeated here so that a direct call respects it
    // too.
    if (!SpaDM->UserIsManager())
        return;
    host::TProductDesc product;
    if (!host::SelectProduct(GlobalConsole.get(), product))
        return;
    QString minutes = QString::number(TSpaBook::ServiceMinutes(SpaDM->ZConnection(), product.ProductID));
    if (!ui::dialogs().inputQuery(tr("Trajanje usluge"), tr("Uobičajeno trajanje usluge „%1” u minutima:").arg(product.Name),
                                  minutes))
        return;
    bool ok = false;
    const int value = minutes.trimmed().toInt(&ok);
    // toInt fails on anything but a whole number, so "45" is accepted while "45 min" and "4" are
    // refused, and nothing is stored.
    if (!ok || value < 5 || value > TSpaBook::MaxMinutes) {
        ui::showError(tr("Trajanje je ceo broj minuta od 5 do %1.").arg(TSpaBook::MaxMinutes));
        return;
    }
    TSpaBook::SetServiceMinutes(SpaDM->ZConnection(), product.ProductID, value);
}

void TSpaBookForm::DaySheetExecute()
{
    const QModelIndex current = Grid->currentIndex();
    const QDate day = current.isValid() && Model->columnCount() > 0 ? Model->Column(current.column()).Day : FDate;
    // With no current employee the id stays 0 and the name empty, which the list takes as all
    // employees.
    qint64 employee = FCurrentEmployee();
    QString name;
    for (const TSpaBookColumn &e : FEmployees)
        if (e.EmployeeID == employee)
            name = e.EmployeeName;
    ui::dialogs().execModal(*host::createForm<TSpaBookListForm>(this, TSpaBookListForm::Kind::DaySheet, day, day,
                                                                employee, name));
}

void TSpaBookForm::NoShowListExecute()
{
    // The month is that of the shown date, not of today. Its last day is found by going one month
    // on and one day back: 1 February 2024 gives 29 February.
    const QDate first(FDate.year(), FDate.month(), 1);
    ui::dialogs().execModal(*host::createForm<TSpaBookListForm>(this, TSpaBookListForm::Kind::NoShows, first,
                                                                first.addMonths(1).addDays(-1)));
}

// An empty result means that there is no free start to offer or that the user declined; the caller
// ends its attempt in both cases.
std::optional<QDateTime> TSpaBookForm::OfferNextFree(const TSpaTimeTaken &taken)
{
    if (!taken.NextFree.isValid()) {
        ui::showError(taken.message());
        return std::nullopt;
    }
    if (ui::dialogs().message(ui::MessageKind::Confirmation,
                              taken.message() + u'\n'
                                  + tr("Zakazati u %1?").arg(taken.NextFree.toString(QStringLiteral("dd.MM.yyyy. HH:mm"))),
                              ui::Buttons::YesNo)
        != ui::Button::Yes)
        return std::nullopt;
    return taken.NextFree;
}

bool TSpaBookForm::MoveAppointment(const TSpaAppointment &appointment, qint64 employeeId, const QDateTime &start,
                                   int minutes)
{
    QDateTime at = start;
    bool stored = false;
    // The offered start may itself be refused, for instance when it was taken in the meantime, so
    // the move is tried again with each new offer. The loop ends when the move is stored, the user
    // declines or there is no offer, or the data is found invalid; other exceptions go to the
    // caller.
    for (;;) {
        try {
            TSpaBook::Move(SpaDM->ZConnection(), appointment, employeeId, at, minutes, FHours);
            stored = true;
            break;
        } catch (const TSpaTimeTaken &taken) {
            const std::optional<QDateTime> next = OfferNextFree(taken);
            if (!next)
                break;
            at = *next;
        } catch (const host::ValidationError &error) {
            ui::showError(error.message());
            break;
        }
    }
    Reload();
    // The accepted start may lie on another day than the one shown; the day view then follows it.
    // A week is not changed.
    if (stored && (FView == View::Day ? at.date() != FDate : false))
        ShowDay(at.date());
    // After a move that was not stored, the selection returns to the appointment's old place.
    SelectSlot(stored ? employeeId : appointment.EmployeeID, stored ? at : appointment.Start);
    return stored;
}

// The mouse: a press on an appointment takes it (on its lower edge: its
// length), the release puts it there. The view's own selection goes on.
bool TSpaBookForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Grid->viewport())
        return QDialog::eventFilter(watched, event);
    // The cell under the mouse: its own row, also inside an appointment the
    // view spans over several rows (indexAt gives the span's first).
    const auto cellAt = [this](const QPoint &pos) {
        return std::pair<int, int>(Grid->rowAt(pos.y()), Grid->columnAt(pos.x()));
    };
    const auto edgeAt = [this](const QPoint &pos) -> const TSpaBookModel::Placement * {
        const int row = Grid->rowAt(pos.y());
        const int column = Grid->columnAt(pos.x());
        for (const TSpaBookModel::Placement &p : Model->Placements()) {
            // The row range is tested first, so the position is known to be inside this placement.
            // visualRect covers the whole span when asked for its first cell, so its bottom is the
            // appointment's lower edge. The returned pointer is valid only until the next SetBook.
            if (p.column != column || row < p.row || row >= p.row + p.rows)
                continue;
            const QRect span = Grid->visualRect(Model->index(p.row, p.column));
            return pos.y() >= span.bottom() - EdgePixels ? &p : nullptr;
        }
        return nullptr;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Each press, with whatever button, discards a drag still open, so a right click during a
        // drag abandons it.
        FDrag.reset();
        const auto [row, column] = cellAt(mouse->position().toPoint());
        const TSpaAppointment *a = Model->At(row, column);
        if (mouse->button() == Qt::LeftButton && a
            && (a->State == TSpaState::Booked || a->State == TSpaState::Arrived)) {
            int firstRow = row;
            // Finds the first row to learn how far down the appointment was taken: with rows 7 to
            // 9 and a press on row 9, the distance is 2. Comparing pointers is enough, as At gives
            // the same address for each row of one appointment.
            while (firstRow > 0 && Model->At(firstRow - 1, column) == a)
                --firstRow;
            // The appointment is copied into the drag, so a Reload before the release cannot leave
            // it pointing at replaced data.
            FDrag = Drag{*a, row - firstRow, edgeAt(mouse->position().toPoint()) != nullptr,
                         mouse->position().toPoint()};
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->buttons() == Qt::NoButton)
            Grid->viewport()->setCursor(edgeAt(mouse->position().toPoint()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
        else if (FDrag)
            Grid->viewport()->setCursor(FDrag->stretch ? Qt::SizeVerCursor : Qt::ClosedHandCursor);
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!FDrag || mouse->button() != Qt::LeftButton)
            break;
        // The drag is ended before anything is stored, because MoveAppointment may open a dialog
        // and reload, and mouse events arriving meanwhile must not find the old drag.
        const Drag drag = *FDrag;
        FDrag.reset();
        Grid->viewport()->setCursor(Qt::ArrowCursor);
        const QPoint pos = mouse->position().toPoint();
        // A movement shorter than the platform's drag distance is a plain click and passes on to
        // the view.
        if ((pos - drag.from).manhattanLength() < QApplication::startDragDistance())
            break;
        const auto [row, column] = cellAt(pos);
        if (row < 0 || column < 0)
            break;
        const TSpaAppointment &a = drag.appointment;
        ui::guarded([&] {
            if (drag.stretch) {
                // The new end is the end of the slot the edge was let go on,
                // on the appointment's own day.
                const QDateTime end(a.Start.date(),
                                    Model->SlotTime(row, column).addSecs(SlotSeconds).time());
                // Released on the 10:15 slot, an appointment starting at 09:50 ends at 10:30 and
                // lasts 40 minutes. Released on the day's last slot, the end is 00:00 of the same
                // day, before the start, so a day is added: from 22:00 that makes 120 minutes. A
                // release above the start gives no positive length and is ignored.
                const int minutes = end.time() == QTime(0, 0) ? int(a.Start.secsTo(end.addDays(1)) / 60)
                                                               : int(a.Start.secsTo(end) / 60);
                if (minutes > 0 && minutes != a.Minutes)
                    MoveAppointment(a, a.EmployeeID, a.Start, minutes);
            } else {
                // The slot it was taken at lands on the slot it is let go on;
                // the minutes within the slot stay.
                const int offset = int(slotFloor(a.Start).secsTo(a.Start));
                // Taken at its third row (distance 2) and released on row 12, the appointment
                // starts at row 10. The offset keeps the minutes: 09:50 lies 300 seconds into its
                // slot, so dropped at 11:00 it starts at 11:05. The maximum stops the start from
                // going above the first row.
                const QDateTime start = Model->SlotTime(std::max(0, row - drag.grabRow), column).addSecs(offset);
                const qint64 employee = Model->Column(column).EmployeeID;
                // Dropped back on its own place, the appointment is not stored again.
                if (start != a.Start || employee != a.EmployeeID)
                    MoveAppointment(a, employee, start, a.Minutes);
            }
        });
        // The release that ended a drag is used up here, whether or not it moved anything.
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
