#pragma once

#include "spa/data/SpaBook.h"

#include <QDialog>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace ui {
class Action;
class ActionList;
} // namespace ui

// "Termin": one appointment of the book, new or stored. The client comes
// from the partner chooser, the services from the product chooser (each with
// its usual length), the employee from the employee chooser; the length is
// the sum of the services' until the user changes it. "U redu" stores it
// (TSpaBook::Save); when another appointment holds the time, the user is
// told which and offered the employee's next free start.
class TSpaAppointmentForm final : public QDialog
{
    Q_OBJECT
public:
    enum class OnClose { Delete, Keep };
    TSpaAppointmentForm(QWidget *owner, const TSpaAppointment &appointment, const TSpaWorkingHours &hours,
                        OnClose onClose = OnClose::Delete);
    void FormCreate() {}

    const TSpaAppointment &Appointment() const { return FAppointment; }

    void PartnerActionExecute();
    void EmployeeActionExecute();
    void AddServiceExecute();
    void RemoveServiceExecute();
    // Stores the appointment and closes; false (the window stays) when it
    // was not stored.
    bool OKExecute();

    // Adds one service with its usual length (the product chooser's choice).
    void AddService(qint64 productId, const QString &name);

    QLineEdit *PartnerEdit = nullptr;
    QPushButton *PartnerButton = nullptr;
    QLineEdit *EmployeeEdit = nullptr;
    QPushButton *EmployeeButton = nullptr;
    QListWidget *ServiceList = nullptr;
    QPushButton *AddServiceButton = nullptr;
    QPushButton *RemoveServiceButton = nullptr;
    QDateTimeEdit *StartEdit = nullptr;
    QSpinBox *MinutesEdit = nullptr;
    QLineEdit *NoteEdit = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;
    ui::ActionList *ActionList = nullptr;
    ui::Action *AddServiceAction = nullptr;
    ui::Action *RemoveServiceAction = nullptr;

private:
    void ShowServices();
    int ServicesMinutes() const;
    TSpaAppointment FAppointment;
    TSpaWorkingHours FHours;
    // The length follows the services until the user sets one.
    bool FMinutesTyped = false;
    bool FFilling = false;
};
