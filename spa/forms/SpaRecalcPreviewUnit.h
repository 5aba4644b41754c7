#pragma once

#include "spa/data/SpaDMUnit.h"

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class QShowEvent;

namespace db {
class DataSource;
class MemDataset;
} // namespace db

namespace ui {
class DBGrid;
class WheelToArrowHook;
} // namespace ui

// The window "Pregled preračuna": what a profit recalculation over a range
// would do, per employee (items, items to change, commission before and
// after) and in total, before anything is written. "Upiši" accepts the
// window, "Otkaži" (or Esc) rejects it; writing is up to the caller.
//
// Created with host::createForm<TSpaRecalcPreviewForm>(owner, preview,
// period) and shown modally through ui::dialogs().execModal; it frees itself
// when closed unless constructed with OnClose::Keep.
class TSpaRecalcPreviewForm : public QDialog
{
    Q_OBJECT
public:
    enum class OnClose { Delete, Keep };

    // `period` names the range in the printed title, e.g. "2024-03-01 - 2024-03-31".
    TSpaRecalcPreviewForm(QWidget *owner, const TSpaRecalcPreview &preview, const QString &period,
                          OnClose onClose = OnClose::Delete);
    ~TSpaRecalcPreviewForm() override;

    // Creation step: one line per employee in the grid, the summary below.
    void FormCreate();

    void WriteButtonClick();
    void PrintButtonClick();
    // The same grid as a CSV file, through the console's export wizard.
    void ExportButtonClick();
    void CancelButtonClick();

    // The name a line shows for an employee.
    static QString EmployeeText(const TSpaRecalcLine &line);

    db::MemDataset *SpaRecalcCDS = nullptr;
    db::DataSource *SpaRecalcDS = nullptr;
    ui::DBGrid *SpaRecalcDBG = nullptr;
    QLabel *SummaryLabel = nullptr;
    QPushButton *WriteButton = nullptr;
    QPushButton *PrintButton = nullptr;
    QPushButton *ExportButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    void CreateDataset();
    void CreateControls();

    TSpaRecalcPreview FPreview;
    QString FPeriod;
    std::unique_ptr<ui::WheelToArrowHook> m_wheelHook;
};
