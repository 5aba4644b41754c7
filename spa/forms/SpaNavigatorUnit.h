#pragma once

#include "spa/host/customnavigatorform.h"

class QLabel;

// The work-order search panel in the console's navigator pane: five search
// values (number, date range, partner, comment) whose search reloads the data
// module's SpaDocumentZQ, which the work-order list shows.
class TSpaNavigatorForm : public host::TCustomNavigatorForm
{
    Q_OBJECT
public:
    explicit TSpaNavigatorForm(QWidget *owner = nullptr);
    ~TSpaNavigatorForm() override;

    // The rows' captions and ellipsis buttons, then the base's set-up.
    void SetSearchProps() override;
    // The list's statement restricted by every filled value; each value is
    // bound as a parameter, never put into the statement's text.
    QString ParseSQL(db::Params &params) override;
    // Reloads SpaDocumentZQ with ParseSQL's statement, newest first. The
    // list is closed while the search runs, so that it never shows rows of
    // other conditions than the panel's; a stopped or failed search leaves
    // it closed, and SearchNoticeLabel says so.
    void FindButtonClick() override;

    // The "..." of the current row: a date chooser starting at today for the
    // two dates, the partner module's chooser for the partner.
    void SearchVLEEditButtonClick();

    // Over "Traži", shown when a search was stopped or failed.
    QLabel *SearchNoticeLabel = nullptr;
};
