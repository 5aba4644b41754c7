#pragma once

// The base of a search panel shown in the console's navigator pane.

#include "spa/host/createform.h"

#include "platform/db/connection.h"
#include "platform/ui/valuelisteditor.h"

#include <QPushButton>
#include <QString>
#include <QWidget>

namespace host {

// A value-list grid of search values (SearchVLE) and a find button ("Traži",
// FindButton). Enter in the grid runs the search like the button.
class TCustomNavigatorForm : public QWidget
{
    Q_OBJECT
public:
    explicit TCustomNavigatorForm(QWidget *parent = nullptr);
    ~TCustomNavigatorForm() override;

    // Creation step, run once after construction (createForm<T>()): runs
    // SetSearchProps.
    virtual void FormCreate();

    ui::ValueListEditor *SearchVLE = nullptr;
    QPushButton *FindButton = nullptr;

    // Sets up the search rows; a derived panel runs the base's last.
    // Nothing by default.
    virtual void SetSearchProps();
    // The statement for the current search values; values typed by the user
    // go into params (bound, never into the text). Empty by default.
    virtual QString ParseSQL(db::Params &params);
    // The search; a derived panel runs the base's first. Nothing by default.
    virtual void FindButtonClick();
    // Keys in SearchVLE: Enter or Return runs FindButtonClick and is consumed
    // (key set to 0); other keys pass unchanged.
    virtual void SearchVLEKeyDown(int &key, Qt::KeyboardModifiers modifiers);
};

} // namespace host
