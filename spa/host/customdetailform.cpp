#include "spa/host/customdetailform.h"

#include "platform/ui/action.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace host {

namespace {

// A push button that shows an action: its text and enabled state follow the
// action, a click executes it (the enabling rule runs first).
QPushButton *actionButton(ui::Action *action, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(action->text(), parent);
    button->setObjectName(name);
    // Enter belongs to the window's own shortcuts, not to a default button.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    });
    QObject::connect(button, &QPushButton::clicked, action, [action] { action->execute(); });
    return button;
}

} // namespace

TCustomDetailForm::TCustomDetailForm(QWidget *parent, OnClose onClose) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose, onClose == OnClose::Delete);

    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    GeneralTS = new QWidget(PageControl);
    GeneralTS->setObjectName(QStringLiteral("GeneralTS"));
    PageControl->addTab(GeneralTS, QStringLiteral("Opšte"));
    layout->addWidget(PageControl, 1);

    ActionList = new ui::ActionList(this, this);
    CustomOK = ActionList->addAction(QStringLiteral("CustomOK"), QStringLiteral("U redu"));
    CustomApply = ActionList->addAction(QStringLiteral("CustomApply"), QStringLiteral("Primeni"));
    CustomCancel = ActionList->addAction(QStringLiteral("CustomCancel"), QStringLiteral("Otkaži"));
    CustomOK->setOnExecute([this] { CustomOKExecute(); });
    CustomApply->setOnExecute([this] { CustomApplyExecute(); });
    CustomApply->setOnUpdate([this](ui::Action &) { CustomApplyUpdate(); });
    CustomCancel->setOnExecute([this] { CustomCancelExecute(); });

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto *bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch(1);
    OKButton = actionButton(CustomOK, QStringLiteral("OKButton"), BottomPanel);
    ApplyButton = actionButton(CustomApply, QStringLiteral("ApplyButton"), BottomPanel);
    CancelButton = actionButton(CustomCancel, QStringLiteral("CancelButton"), BottomPanel);
    bottom->addWidget(OKButton);
    bottom->addWidget(ApplyButton);
    bottom->addWidget(CancelButton);
    layout->addWidget(BottomPanel);
}

TCustomDetailForm::~TCustomDetailForm() = default;

void TCustomDetailForm::FormCreate() {}

void TCustomDetailForm::CustomOKExecute()
{
    CustomApply->execute();
    accept();
}

void TCustomDetailForm::CustomApplyExecute() {}

void TCustomDetailForm::CustomApplyUpdate()
{
    CustomApply->setEnabled(true);
}

void TCustomDetailForm::CustomCancelExecute()
{
    reject();
}

void TCustomDetailForm::FormCloseQuery(bool &) {}

void TCustomDetailForm::FormClose() {}

// QDialog closes through done() for accept(), reject(), Esc and (through
// reject()) the close box, so the close question lives here.
void TCustomDetailForm::done(int result)
{
    if (m_closing)
        return; // FormCloseQuery or FormClose closing again: one close at a time
    m_closing = true;
    bool canClose = true;
    try {
        FormCloseQuery(canClose);
        if (canClose)
            FormClose();
    } catch (...) {
        m_closing = false;
        throw;
    }
    m_closing = false;
    if (canClose)
        QDialog::done(result);
}

} // namespace host
