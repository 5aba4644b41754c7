#pragma once

#include "spa/data/SpaBook.h"
#include "spa/forms/SpaDetailUnit.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDialog>
#include <QPoint>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;

namespace ui {
class Action;
class ActionList;
} // namespace ui

// One column of the book: an employee of a day (the day view) or a day of
// one employee (the week view).
struct TSpaBookColumn
{
    qint64 EmployeeID = 0;
    QString EmployeeName;
    QDate Day;
};

// The grid of the book: a row per 15-minute slot of the working hours, a
// column per employee or day. An appointment occupies the rows of the
// slots it touches in its column; its first row carries its text (the
// view spans it over the others), every row its state's colour.
class TSpaBookModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetBook(std::vector<TSpaBookColumn> columns, const TSpaWorkingHours &hours,
                 std::vector<TSpaAppointment> appointments);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The start of a row's slot in a column.
    QDateTime SlotTime(int row, int column) const;
    // The row of the slot a time falls in (clamped to the rows).
    int RowOf(const QDateTime &time) const;
    const TSpaBookColumn &Column(int column) const { return FColumns.at(size_t(column)); }
    // The appointment shown in that cell, if any.
    const TSpaAppointment *At(int row, int column) const;
    // The cells an appointment shown in the grid covers: column, first row
    // and row count.
    struct Placement
    {
        int column = 0;
        int row = 0;
        int rows = 0;
        size_t appointment = 0;
    };
    const std::vector<Placement> &Placements() const { return FPlacements; }
    const std::vector<TSpaAppointment> &Appointments() const { return FAppointments; }

    // The name of a day of the week (short: three letters).
    static QString DayName(const QDate &day, bool shortName);
    // The colour of a state.
    static QColor StateColor(const QString &state);

private:
    std::vector<TSpaBookColumn> FColumns;
    TSpaWorkingHours FHours;
    int FRows = 0;
    std::vector<TSpaAppointment> FAppointments;
    std::vector<Placement> FPlacements;
    std::vector<int> FCell; // row * columns + column -> placement + 1, 0 empty
};

// "Raspored": the appointment book. A day view with a column per employee,
// or a week view of one employee, rows of 15 minutes over the working hours
// (a setting). Keyboard first: the arrows move between slots, Enter books
// on an empty slot or opens the appointment, Del cancels it after a
// question; PgUp/PgDn go a day (a week) back and on. With the mouse an
// appointment is dragged to another slot or employee, and its lower edge
// dragged to change its length. "Naplati" turns an arrived appointment into
// a work order in the work-order editor; its "U redu" stores the work order
// and marks the appointment done in one transaction.
//
// The day's appointments load beside the user interface on a connection of
// their own. Created with host::createForm<TSpaBookForm>(owner) and shown
// modally.
class TSpaBookForm final : public QDialog
{
    Q_OBJECT
public:
    enum class OnClose { Delete, Keep };
    enum class View { Day, Week };
    explicit TSpaBookForm(QWidget *owner, OnClose onClose = OnClose::Delete);
    ~TSpaBookForm() override;

    // Creation step: the employees, today's day view (a failed load goes to
    // the general error display; the window opens).
    void FormCreate();

    // The working hours as the settings keep them (group "book").
    static TSpaWorkingHours WorkingHours();
    static void SetWorkingHours(const TSpaWorkingHours &hours);

    View CurrentView() const { return FView; }
    QDate CurrentDate() const { return FDate; }
    // Shows a day (all employees) or the week of a day (one employee).
    bool ShowDay(const QDate &day);
    bool ShowWeek(qint64 employeeId, const QDate &day);
    // Loads the shown day or week again; false when stopped.
    bool Reload();

    // The appointment of the current cell, if any.
    const TSpaAppointment *CurrentAppointment() const;
    // Puts the current cell on the slot of a time in the column of an
    // employee (day view) or day (week view).
    void SelectSlot(qint64 employeeId, const QDateTime &time);

    // --- commands
    void OpenExecute();      // Enter
    void CancelExecute();    // Del
    void ArrivedExecute();
    void NoShowExecute();
    void CheckOutExecute();
    void PreviousExecute();
    void NextExecute();
    void TodayExecute();
    void DateExecute();
    void ToggleViewExecute();
    void HoursExecute();
    void ServiceLengthExecute();
    void DaySheetExecute();
    void NoShowListExecute();

    // The work-order editor on a new work order for the arrived appointment:
    // its client, one item per service with the appointment's employee and
    // the rules' percentage; its save marks the appointment done in the same
    // transaction. Null (the user told) when the appointment is no longer
    // arrived or a service is no longer a product.
    static TSpaDetailForm *CheckOutEditor(QWidget *owner, qint64 appointmentId, TSpaDetailForm::OnClose onClose);

    // A move or a stretch made with the mouse; true when stored.
    bool MoveAppointment(const TSpaAppointment &appointment, qint64 employeeId, const QDateTime &start, int minutes);

    QLabel *TitleLabel = nullptr;
    QTableView *Grid = nullptr;
    TSpaBookModel *Model = nullptr;
    QLabel *StatusLabel = nullptr;
    ui::ActionList *ActionList = nullptr;
    ui::Action *OpenAction = nullptr;
    ui::Action *CancelAction = nullptr;
    ui::Action *ArrivedAction = nullptr;
    ui::Action *NoShowAction = nullptr;
    ui::Action *CheckOutAction = nullptr;
    ui::Action *PreviousAction = nullptr;
    ui::Action *NextAction = nullptr;
    ui::Action *TodayAction = nullptr;
    ui::Action *DateAction = nullptr;
    ui::Action *ToggleViewAction = nullptr;
    ui::Action *HoursAction = nullptr;
    ui::Action *ServiceLengthAction = nullptr;
    ui::Action *DaySheetAction = nullptr;
    ui::Action *NoShowListAction = nullptr;
    ui::Action *CloseAction = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void CreateActions();
    void LoadEmployees();
    void ShowStatus();
    bool ChangeState(const QStringList &from, const QString &to);
    // A refusal because the time is taken: the user is told and asked
    // whether to take the next free start; that start, or none.
    std::optional<QDateTime> OfferNextFree(const TSpaTimeTaken &taken);
    qint64 FCurrentEmployee() const;

    View FView = View::Day;
    QDate FDate;
    qint64 FWeekEmployee = 0;
    std::vector<TSpaBookColumn> FEmployees;
    TSpaWorkingHours FHours;
    // A drag of the mouse: the appointment, the row it was taken at, and
    // whether its lower edge (a stretch) was taken.
    struct Drag
    {
        TSpaAppointment appointment;
        int grabRow = 0;
        bool stretch = false;
        QPoint from;
    };
    std::optional<Drag> FDrag;
};
