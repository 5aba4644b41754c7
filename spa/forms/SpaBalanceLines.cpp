#include "spa/forms/SpaBalanceLines.h"

#include "platform/ui/backgroundload.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/host/customdm.h"

#include <QScopeGuard>

bool TSpaBalanceLines::load(db::MemDataset &lines, const QString &sql, const db::Params &params, QWidget *window,
                            const QString &order)
{
    // The lines outlive the window: none of an earlier load may stay in
    // view while this one runs, nor after it was stopped or failed.
    lines.emptyDataSet();
    db::Connection *shared = SpaDM->ZConnection();
    db::RowSet fetched;
    const auto outcome = ui::BackgroundLoad::run(
        shared->params(), shared, [&](db::Connection &own) { fetched = own.query(sql, params); }, window);
    if (outcome == ui::BackgroundLoad::Outcome::Stopped)
        return false;

    // The lines, on this thread: they are the window's grid's dataset.
    lines.disableControls();
    const auto follow = qScopeGuard([&lines] { lines.enableControls(); });
    lines.setIndexName(order);
    lines.load(std::move(fetched));
    return true;
}

ui::GridColumn TSpaBalanceLines::moneyColumn(const char *field)
{
    ui::GridColumn column = ui::readOnlyColumn(field, -1);
    column.widest = QStringLiteral("-99999999.99");
    return column;
}
