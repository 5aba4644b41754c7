#pragma once

// The base of a modal editor window.

#include "spa/host/createform.h"

#include "platform/ui/action.h"

#include <QDialog>
#include <QPushButton>
#include <QTabWidget>

namespace host {

// A page control (PageControl, first page GeneralTS) above a bottom panel
// with OK, Apply and Cancel, which show the actions CustomOK, CustomApply and
// CustomCancel. Every way of closing — the actions, the close box, Esc,
// accept(), reject(), done() — asks FormCloseQuery first and, when it allows,
// runs FormClose before the window closes.
class TCustomDetailForm : public QDialog
{
    Q_OBJECT
public:
    enum class OnClose { Delete, Keep };

    // OnClose::Delete (the default) frees the window when it closes, as
    // windows opened by a command do; tests that inspect the closed window
    // pass OnClose::Keep.
    explicit TCustomDetailForm(QWidget *parent = nullptr, OnClose onClose = OnClose::Delete);
    ~TCustomDetailForm() override;

    // Creation step, run once after construction (createForm<T>()); nothing
    // by default.
    virtual void FormCreate();

    QTabWidget *PageControl = nullptr;
    QWidget *GeneralTS = nullptr;
    QWidget *BottomPanel = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *ApplyButton = nullptr;
    QPushButton *CancelButton = nullptr;
    ui::ActionList *ActionList = nullptr;
    ui::Action *CustomOK = nullptr;
    ui::Action *CustomApply = nullptr;
    ui::Action *CustomCancel = nullptr;

    // Defaults: OK runs CustomApply through the action, then accepts; Apply
    // does nothing and is always enabled; Cancel rejects.
    virtual void CustomOKExecute();
    virtual void CustomApplyExecute();
    virtual void CustomApplyUpdate();
    virtual void CustomCancelExecute();

    // The window is about to close; clear canClose to keep it open. Allows by
    // default.
    virtual void FormCloseQuery(bool &canClose);
    // The window closes (FormCloseQuery allowed it). Nothing by default.
    virtual void FormClose();

    void done(int result) override;

private:
    bool m_closing = false;
};

} // namespace host
