// The item commands of the work-order editor: adding products, choosing the
// employee, the keys that protect a product code and the recalculation of an
// item whenever its quantity or rebate changes.

#include "spa/forms/SpaDetailUnit.h"

#include "platform/ui/action.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dialogs.h"
#include "spa/SpaRegistration.h"
#include "spa/SpaResourceString.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/money/SpaMoney.h"
#include "spa/forms/SpaSelectProductUnit.h"
#include "spa/host/hosttexts.h"
#include "spa/host/interfaces.h"
#include "spa/host/routines.h"

#include <QScopeGuard>

namespace {

// These must match the field names of the grid columns set up in CreateItems, because the commands
// below choose what to do by the selected column.
const QString CodeField = QStringLiteral("ProductCode");
const QString NameField = QStringLiteral("productname");
const QString QuantityField = QStringLiteral("quantity");
const QString EmployeeField = QStringLiteral("EmployeeName");

bool isColumn(const QString &selected, const QString &field)
{
    return selected.compare(field, Qt::CaseInsensitive) == 0;
}

} // namespace

void TSpaDetailForm::AddItemExecute()
{
    // LockSettled disables the action as well; this check also covers a direct call.
    if (FSettlementID > 0)
        return;
    host::TProductDescArr chosen;
    if (!host::SelectProducts(GlobalConsole.get(), chosen))
        return;
    // Each product becomes a row of its own, posted before the next one starts.
    for (const host::TProductDesc &product : chosen)
        AddDocumentItem(product);
}

void TSpaDetailForm::AddDocumentItem(const host::TProductDesc &product)
{
    db::LiveQuery *items = SpaDM->SpaDocumentItemZQ;
    // The new row the user typed a code, name or bar code into gives way to
    // the complete one; a row being edited is posted by the append.
    if (items->state() == db::DatasetState::Insert)
        items->cancel();
    // The order matters: ChangeDocumentItem writes into the current row, so the new row has to
    // exist first. The post then runs AfterPostDocItem, which sums all rows afresh.
    items->append();
    ChangeDocumentItem(product);
    items->post();
}

void TSpaDetailForm::ChangeDocumentItem(const host::TProductDesc &product)
{
    TSpaDM &dm = *SpaDM;
    db::LiveQuery *items = dm.SpaDocumentItemZQ;
    // The totals are kept by differences, so the row's old amounts go out before its fields are
    // overwritten and the new ones come in at the end. With a sum of 300, a row going from 50 to
    // 80 gives 300 - 50 + 80 = 330.
    FSumValue -= SpaMoney::itemValueCents(dm.SpaDocumentItemZQitemvalue->asDouble());
    FSumValueWithVAT -= host::BetterRoundTo(dm.SpaDocumentItemZQItemTotal->asDouble(), -2);

    // A new row: quantity 1, no rebate, so its value is the price.
    const double total = SpaMoney::itemTotal(product.Price, product.TaxRate);
    dm.SpaDocumentItemZQproductid->setInt64(product.ProductID);
    dm.SpaDocumentItemZQProductCode->setString(product.Code);
    dm.SpaDocumentItemZQproductname->setString(product.Name);
    dm.SpaDocumentItemZQtaxid->setInt64(product.TaxID);
    dm.SpaDocumentItemZQtaxvalue->setDouble(product.TaxRate);
    dm.SpaDocumentItemZQprice->setDouble(product.Price);
    dm.SpaDocumentItemZQitemvalue->setDouble(product.Price);
    dm.SpaDocumentItemZQItemTotal->setDouble(total);
    // No employee is chosen yet; DocumentItemDBGEditButtonClick sets the percentage together with
    // the employee.
    dm.SpaDocumentItemZQprofitpercent->setDouble(0);
    // The row count includes a row being inserted; it is not one of "the
    // others" the new position follows.
    const int others = items->recordCount() - (items->state() == db::DatasetState::Insert ? 1 : 0);
    // With three posted rows and this one being inserted, the count is 4, the others are 3 and the
    // position is 4.
    dm.SpaDocumentItemZQsort->setInt64(others + 1);

    FSumValue += SpaMoney::itemValueCents(product.Price);
    FSumValueWithVAT += total;
    RepaintTotals();
}

// Typed text sits in the cell's editor until the selection leaves the column, so moving away and
// back hands it to the field and keeps the user's place. `other` must differ from the selected
// column, or there is no move.
void TSpaDetailForm::CommitCell(const QString &other)
{
    const QString current = DocumentItemDBG->selectedField();
    DocumentItemDBG->setSelectedField(other);
    DocumentItemDBG->setSelectedField(current);
}

// Screen coordinates, which the product lookups take as their position.
QPoint TSpaDetailForm::GridTopLeft() const
{
    return DocumentItemDBG->mapToGlobal(QPoint(0, 0));
}

void TSpaDetailForm::AddItemXExecute()
{
    if (FSettlementID > 0)
        return;
    const QString column = DocumentItemDBG->selectedField();
    host::TProductDesc product;
    if (isColumn(column, CodeField)) {
        // Has to come before the field is read below, or the code just typed would be missed.
        CommitCell(NameField);
        const QPoint at = GridTopLeft();
        const QString code = SpaDM->SpaDocumentItemZQProductCode->asString();
        // With an empty cell or a lookup that returns false, the row stays as typed. Otherwise
        // AddDocumentItem replaces a row still being inserted with the complete one.
        if (!code.isEmpty() && ProductByCode(code, product, at.x(), at.y()))
            AddDocumentItem(product);
    } else if (isColumn(column, NameField)) {
        CommitCell(QuantityField);
        const QPoint at = GridTopLeft();
        const QString name = SpaDM->SpaDocumentItemZQproductname->asString();
        if (!name.isEmpty() && ProductByPattern(name, product, at.x(), at.y()))
            AddDocumentItem(product);
    } else if (isColumn(column, EmployeeField)) {
        // The same key opens the employee chooser, as "..." does.
        DocumentItemDBGEditButtonClick();
    }
}

void TSpaDetailForm::AddItemBarcodeExecute()
{
    if (FSettlementID > 0)
        return;
    // Return and Enter trigger this action, and it acts only in the name column, where a bar code
    // can be typed in place of a name.
    if (!isColumn(DocumentItemDBG->selectedField(), NameField))
        return;
    CommitCell(QuantityField);
    const QPoint at = GridTopLeft();
    const QString text = SpaDM->SpaDocumentItemZQproductname->asString();
    host::TProductDesc product;
    if (!text.isEmpty() && ProductByBarCode(text, product, at.x(), at.y()))
        AddDocumentItem(product);
}

void TSpaDetailForm::DocumentItemDBGEditButtonClick()
{
    if (FSettlementID > 0)
        return;
    const QString column = DocumentItemDBG->selectedField();
    if (isColumn(column, CodeField) || isColumn(column, NameField)) {
        // Goes through the action, so code and name cells behave the same for the button and the
        // key. The two methods call each other without a loop: AddItemXExecute sends only the
        // employee column here, and that column does not enter this branch.
        AddItemX->execute();
        return;
    }
    if (!isColumn(column, EmployeeField))
        return;

    host::TEmployeeDesc employee;
    if (!host::SelectEmployee(GlobalConsole.get(), employee))
        return;
    TSpaDM &dm = *SpaDM;
    db::LiveQuery *items = dm.SpaDocumentItemZQ;
    // Fields can be written only in a row being edited; one already in edit or insert state just
    // goes on.
    if (items->state() == db::DatasetState::Browse)
        items->edit();
    dm.SpaDocumentItemZQemployeeid->setInt64(employee.EmployeeID);
    dm.SpaDocumentItemZQEmployeeName->setString(host::EmployeeName(employee));
    // Reads the employee id back from the field, so it must follow the line that sets it. The row
    // is not posted here.
    dm.SpaDocumentItemZQprofitpercent->setDouble(
        dm.ResolveProfitPercent(dm.SpaDocumentItemZQemployeeid->asInt64(), dm.SpaDocumentItemZQproductid->asInt64()));
}

// A product code can only be typed into an empty code cell (a new row).
void TSpaDetailForm::DocumentItemDBGKeyPress(QChar &key)
{
    if (isColumn(DocumentItemDBG->selectedField(), CodeField)
        && !SpaDM->SpaDocumentItemZQProductCode->asString().isEmpty())
        key = QChar(0);
}

// In a filled code cell Delete and Backspace do nothing; Ctrl+Delete goes on
// to the grid, which deletes the row.
void TSpaDetailForm::DocumentItemDBGKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (!isColumn(DocumentItemDBG->selectedField(), CodeField)
        || SpaDM->SpaDocumentItemZQProductCode->asString().isEmpty())
        return;
    // The keypad's Delete carries an extra modifier; without masking it, Ctrl with that key would
    // not count as Ctrl+Delete. Ctrl+Shift+Delete is still swallowed, since the modifiers must be
    // exactly Ctrl.
    const Qt::KeyboardModifiers mods = shift & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Delete && mods != Qt::ControlModifier) || key == Qt::Key_Backspace)
        key = 0;
}

// FormCreate attaches this to the rebate, rebate type and quantity fields, and RestoreItemHandlers
// detaches it.
void TSpaDetailForm::FOnDocItemChange(db::Field &field)
{
    Q_UNUSED(field);
    TSpaDM &dm = *SpaDM;
    // The lock lives in the data module: while it is held, a change of a watched field does not
    // start a second calculation inside the first.
    if (dm.FieldCalcLock())
        return;
    dm.SetFieldCalcLock(true);
    const auto unlock = qScopeGuard([&dm] { dm.SetFieldCalcLock(false); });

    const QString rebateType = dm.SpaDocumentItemZQrebatetype->asString();
    // Leaves before the sums are touched, so they still agree with the item's unchanged value. The
    // first character is also needed below, which an empty text does not have.
    if (rebateType.isEmpty()) {
        ui::showError(LoadResString(_SPA_ITEM_REBA_ERR));
        return;
    }
    // The value and total fields still hold the amounts from before the change, which are the ones
    // contained in the sums.
    FSumValue -= SpaMoney::itemValueCents(dm.SpaDocumentItemZQitemvalue->asDouble());
    FSumValueWithVAT -= host::BetterRoundTo(dm.SpaDocumentItemZQItemTotal->asDouble(), -2);

    const double value = SpaMoney::itemValue(dm.SpaDocumentItemZQprice->asDouble(),
                                             dm.SpaDocumentItemZQquantity->asDouble(),
                                             dm.SpaDocumentItemZQrebate->asDouble(), rebateType.at(0));
    const double total = SpaMoney::itemTotal(value, dm.SpaDocumentItemZQtaxvalue->asDouble());
    dm.SpaDocumentItemZQitemvalue->setDouble(value);
    dm.SpaDocumentItemZQItemTotal->setDouble(total);

    FSumValue += SpaMoney::itemValueCents(value);
    FSumValueWithVAT += total;
    // These running sums serve while the row is being edited; once it is posted or cancelled, the
    // handlers add up all rows again.
    RepaintTotals();
}
