#pragma once

// The lines of the two balance reports (per partner, per work order of one
// partner), a line per row of one statement: the invoiced value with tax and
// the payments, both read from the totals kept at write time, in cents; the
// balance is their difference rounded to the cent, so that equal sums give
// exactly 0.

#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

class TSpaBalanceLines
{
public:
    // `key` and `copied` name fields of both the lines and the statements;
    // every line also has "SumValueWithVAT", "SumPaymentValue" and
    // "SumBalance".
    TSpaBalanceLines(db::MemDataset &lines, db::Dataset &query, const QString &key, const QStringList &copied);

    // One load of a report: the statement, with `params`, runs beside the
    // user interface on a connection of its own (Esc or "Prekini" stops
    // it), then its rows become `lines`, which are
    // emptied before the statements run and left in the order of the index
    // `order` (empty: load order), on the first line; the grid is told once,
    // when they are all in and sorted. `query` is the report's query
    // dataset: the statement's rows are opened in it (Query::openWith), so
    // they read with its field types. A load that was stopped, or whose
    // statement failed (the error is thrown), leaves `lines` empty. False
    // when stopped.
    static bool load(db::MemDataset &lines, db::Query &query, const QString &key, const QStringList &copied,
                     const QString &sql, const db::Params &params, QWidget *window, const QString &order);

    // A read-only sum column of the reports, wide enough for its title and
    // for the largest sum expected (tens of millions, negative).
    static ui::GridColumn moneyColumn(const char *field);

    // Call once the statement in force is open: its fields exist from then.
    void bindQuery();
    // The query's current row as a new line.
    void appendLine();

private:
    db::MemDataset &m_lines;
    db::Dataset &m_query;
    QString m_keyName;
    QStringList m_copiedNames;
    db::Field &m_key, &m_value, &m_payment, &m_balance;
    std::vector<db::Field *> m_copied;
    db::Field *m_rowKey = nullptr, *m_rowValue = nullptr, *m_rowPayment = nullptr;
    std::vector<db::Field *> m_rowCopied;
};
