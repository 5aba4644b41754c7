#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace db {
class Connection;
class DataSource;
class MemDataset;
} // namespace db

namespace ui {
class Action;
class ActionList;
class DBGrid;
struct GridColumn;
class WheelToArrowHook;
} // namespace ui

// The frame the module's range reports share: on top an optional date range
// ("Od datuma", "Do datuma", each with a "..." chooser) and an optional
// chooser (a read-only edit, "..." and a button that clears the choice), and
// "Prikaži"; a grid over an in-memory dataset whose column titles sort it
// (its "<field>A" index, or "<field>D" when "A" is in force); an optional
// summary line under the grid; "Štampaj" (through the console's print
// wizard, with the report's print title and its summary as the page header),
// the report's own buttons and "Zatvori".
//
// A report derives from it, builds its statements and its lines, and
// implements Load(). Loads run beside the user interface (RunLoad). The
// lines live in the data module and outlive the window, so RunLoad empties
// them before each load; a report shows the choice it loads (range and
// chooser) before it runs, so what the window shows always belongs to its
// lines. A load that was stopped or failed leaves the grid empty and says
// so in the summary line, naming the command that tries again.
//
// Created with host::createForm<T>(owner, ...) and shown modally through
// ui::dialogs().execModal; it frees itself when closed unless constructed
// with OnClose::Keep (tests that inspect the closed window).
class TSpaReportFrame : public QDialog
{
    Q_OBJECT
public:
    enum class OnClose { Delete, Keep };

    struct Parts
    {
        bool dateRange = true;
        // Empty: no chooser.
        QString chooserCaption;
        QString chooserAccessibleName;
        // Empty: no button that clears the choice.
        QString clearAccessibleName;
        // The date choosers start at today rather than at the date typed.
        bool datesFromToday = false;
    };

    ~TSpaReportFrame() override;

    // The report's load with the range and the choice in force; false when
    // stopped or refused (an unreadable date).
    virtual bool Load() = 0;
    // The print title; by default the window's title.
    virtual QString PrintTitle() const;

    // The date chooser for the edit, starting at its date (else, or with
    // Parts::datesFromToday, today); a confirmed date is written as
    // yyyy-MM-dd, nothing is reloaded.
    void ChangeDate(QLineEdit *edit);
    // The range typed: false, after an error message, when a date cannot be
    // read or the end lies before the start.
    bool ReadRange(QDate &from, QDate &to);
    void SetRange(const QDate &from, const QDate &to);
    // Sorting by the clicked column.
    void GridTitleClick(int column);
    void PrintButtonClick();
    // The grid as a CSV file, through the console's export wizard.
    void ExportButtonClick();
    void CloseButtonClick();

    // The range of the lines shown (invalid before the first load).
    QDate LoadedFrom() const { return FLoadedFrom; }
    QDate LoadedTo() const { return FLoadedTo; }

    // --- controls (the optional ones are null when absent)
    QLabel *FromDateLabel = nullptr;
    QLineEdit *FromDateEdit = nullptr;
    QPushButton *FromDateButton = nullptr;
    QLabel *ToDateLabel = nullptr;
    QLineEdit *ToDateEdit = nullptr;
    QPushButton *ToDateButton = nullptr;
    QLabel *ChooserLabel = nullptr;
    QLineEdit *ChooserEdit = nullptr;
    QPushButton *ChooserButton = nullptr;
    QPushButton *ClearButton = nullptr;
    QPushButton *FindButton = nullptr;
    ui::DBGrid *Grid = nullptr;
    QLabel *SummaryLabel = nullptr;
    QPushButton *PrintButton = nullptr;
    QPushButton *ExportButton = nullptr;
    QPushButton *CloseButton = nullptr;

    ui::ActionList *ActionList = nullptr;
    ui::Action *FindAction = nullptr;

    // The date format of the range edits and of the report titles.
    static const QString DateFormat;
    // The line a report shows over its empty grid when a load was stopped
    // or failed; `command` is the caption of the command that tries again
    // (an accelerator's "&" is dropped).
    enum class LoadEnd { Stopped, Failed };
    static QString LoadNotice(LoadEnd end, const QString &command);
    // "from – to" as the titles show a range.
    static QString RangeText(const QDate &from, const QDate &to);

protected:
    TSpaReportFrame(QWidget *owner, OnClose onClose, const QString &objectName, const QString &title,
                    const Parts &parts);

    // The grid over `lines` (through `source`) with its columns, then the
    // window's fixed size: at least `width` wide, wider when the columns
    // need it, and placed as the user last left it.
    void SetGrid(db::MemDataset *lines, db::DataSource *source, const QList<ui::GridColumn> &columns,
                 const QString &accessibleName, int width, int height);
    // A button of the report, between "Štampaj" and "Zatvori".
    QPushButton *AddButton(const QString &text, const QString &objectName, const std::function<void()> &click);
    // The summary line under the grid (and the header of its print);
    // empty hides it.
    void SetSummary(const QString &text);

    // Empties the lines and the summary, then runs `work` on a connection of
    // its own beside the user interface (Esc or "Prekini" stops it): false
    // when stopped. The work fills plain values only; its database error is
    // thrown again here. Stopped or failed, the summary line says so.
    bool RunLoad(const std::function<void(db::Connection &)> &work);
    // The same for a load that runs beside the user interface by itself:
    // `load` gives false when stopped.
    bool ShowLoad(const std::function<bool()> &load);
    // Remembers the range of the lines now shown.
    void SetLoadedRange(const QDate &from, const QDate &to);

    // The chooser's buttons: a report with a chooser overrides them.
    virtual void ChooserButtonClick() {}
    virtual void ClearButtonClick() {}
    // A double click on a line of the grid.
    virtual void GridDblClick() {}

private:
    void CreateControls(const Parts &parts);

    db::MemDataset *FLines = nullptr;
    QDate FLoadedFrom, FLoadedTo;
    QString FSummary;
    QHBoxLayout *FButtons = nullptr;
    bool FDatesFromToday = false;
    std::unique_ptr<ui::WheelToArrowHook> m_wheelHook;
};

// A report of one employee (chosen with the employee chooser) or of all:
// the choice, the print title with the range and the employee's name, and
// the chooser's buttons. The report loads through LoadFor, which calls
// ShowEmployee once its lines are in.
class TSpaEmployeeReport : public TSpaReportFrame
{
public:
    using TSpaReportFrame::TSpaReportFrame;

    QString PrintTitle() const override;
    // The employee chooser; a confirmed choice loads that employee.
    void ChooserButtonClick() override;
    // All employees again.
    void ClearButtonClick() override;

    // 0 while all employees are shown.
    qint64 EmployeeID() const { return FEmployeeID; }
    // Loads one employee's lines (0: all) under that name.
    virtual bool LoadFor(qint64 employeeId, const QString &employeeName) = 0;

protected:
    // The choice whose lines are now shown.
    void ShowEmployee(qint64 employeeId, const QString &employeeName);

    qint64 FEmployeeID = 0;
    QString FEmployeeName;
};
