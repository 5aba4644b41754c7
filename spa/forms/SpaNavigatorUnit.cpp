#include "spa/forms/SpaNavigatorUnit.h"

TSpaNavigatorForm::TSpaNavigatorForm(QWidget *owner)
    : host::TCustomNavigatorForm(owner)
{
}

TSpaNavigatorForm::~TSpaNavigatorForm() = default;
