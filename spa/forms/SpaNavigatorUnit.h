#pragma once

#include "spa/host/customnavigatorform.h"

// The work-order search panel in the console's navigator pane.
class TSpaNavigatorForm : public host::TCustomNavigatorForm
{
    Q_OBJECT
public:
    explicit TSpaNavigatorForm(QWidget *owner = nullptr);
    ~TSpaNavigatorForm() override;
};
