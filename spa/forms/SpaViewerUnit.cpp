#include "spa/forms/SpaViewerUnit.h"

TSpaViewerForm::TSpaViewerForm(QWidget *owner)
    : host::TCustomViewerForm(owner)
{
}

TSpaViewerForm::~TSpaViewerForm() = default;
