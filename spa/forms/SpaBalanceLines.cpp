#include "spa/forms/SpaBalanceLines.h"

#include "platform/ui/backgroundload.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/money/SpaMoney.h"
#include "spa/host/customdm.h"

#include <QScopeGuard>

TSpaBalanceLines::TSpaBalanceLines(db::MemDataset &lines, db::Dataset &query, const QString &key,
                                   const QStringList &copied)
    : m_lines(lines)
    , m_query(query)
    , m_keyName(key)
    , m_copiedNames(copied)
    , m_key(lines.fieldByName(key))
    , m_value(lines.fieldByName(QStringLiteral("SumValueWithVAT")))
    , m_payment(lines.fieldByName(QStringLiteral("SumPaymentValue")))
    , m_balance(lines.fieldByName(QStringLiteral("SumBalance")))
{
    for (const QString &name : copied)
        m_copied.push_back(&lines.fieldByName(name));
}

void TSpaBalanceLines::bindQuery()
{
    m_rowKey = &m_query.fieldByName(m_keyName);
    m_rowValue = &m_query.fieldByName(QStringLiteral("SumValueWithVAT"));
    m_rowPayment = &m_query.fieldByName(QStringLiteral("SumPaymentValue"));
    m_rowCopied.clear();
    for (const QString &name : std::as_const(m_copiedNames))
        m_rowCopied.push_back(&m_query.fieldByName(name));
}

void TSpaBalanceLines::appendLine()
{
    const qint64 key = m_rowKey->asInt64();
    const double value = m_rowValue->asDouble();
    const double payment = m_rowPayment->asDouble();
    m_lines.append();
    m_key.setInt64(key);
    // Copied as stored: no text or date-time conversion per line.
    for (std::size_t i = 0; i < m_copied.size(); ++i)
        m_copied[i]->assign(*m_rowCopied[i]);
    m_value.setDouble(value);
    m_payment.setDouble(payment);
    m_balance.setDouble(SpaMoney::cents(value - payment));
    m_lines.post();
}

bool TSpaBalanceLines::load(db::MemDataset &lines, db::Query &query, const QString &key,
                            const QStringList &copied, const QString &sql, const db::Params &params,
                            QWidget *window, const QString &order)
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
    lines.emptyDataSet();
    // Filled in load order, sorted once at the end.
    lines.setIndexName(QString());
    TSpaBalanceLines fill(lines, query, key, copied);
    if (query.isActive())
        query.close();
    query.setSql(sql);
    query.params() = params;
    query.openWith(std::move(fetched));
    fill.bindQuery();
    for (query.first(); !query.eof(); query.next())
        fill.appendLine();
    query.close();
    if (!order.isEmpty())
        lines.setIndexName(order);
    lines.first();
    return true;
}

ui::GridColumn TSpaBalanceLines::moneyColumn(const char *field)
{
    ui::GridColumn column = ui::readOnlyColumn(field, -1);
    column.widest = QStringLiteral("-99999999.99");
    return column;
}
