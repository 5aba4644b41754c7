#pragma once

#include "spa/host/customviewerform.h"

// The work-order list in the console's viewer pane.
class TSpaViewerForm : public host::TCustomViewerForm
{
    Q_OBJECT
public:
    explicit TSpaViewerForm(QWidget *owner = nullptr);
    ~TSpaViewerForm() override;
};
