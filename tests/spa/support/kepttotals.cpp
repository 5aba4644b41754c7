/*
 * Recounts in SQL what the kept figures should be and reports, table by table, how many rows
 * differ. Item cents and payments are compared row by row with the expressions from SpaMoney,
 * while the summed tables are compared as whole sets by rowsDiffering. The checks are separate
 * statements, so writes made between them can show up as differences.
 */
#include "tests/spa/support/kepttotals.h"

#include "platform/db/connection.h"
#include "spa/money/SpaMoney.h"

namespace spatest {

namespace {

// Rows of `kept` and of `recount` (the same columns) that the other lacks.
qint64 rowsDiffering(db::Connection &connection, const QString &kept, const QString &recount)
{
    // EXCEPT compares whole rows, so a row with one wrong figure counts twice: kept (7, 2, 500)
    // against recounted (7, 2, 600) leaves one row on each side, which makes 2. A row missing on
    // one side counts once.
    const db::RowSet rows = connection.query(
        QStringLiteral("SELECT COUNT(*) FROM ((%1 EXCEPT %2) UNION ALL (%2 EXCEPT %1)) AS d").arg(kept, recount));
    return rows.rows.front().int64(0);
}

} // namespace

// For partners, the items are summed in a subquery per work order instead of being joined. A join
// would repeat the payment for each item, so 1005 cents on an order with three items would count
// as 3015. COALESCE covers a group in which no work order has items, where the sum would be NULL.
QStringList keptTotalsDifferences(db::Connection &connection)
{
    QStringList out;
    const auto check = [&out](const char *table, qint64 rows) {
        if (rows != 0)
            out << QStringLiteral("%1: %2 rows differ").arg(QLatin1String(table)).arg(rows);
    };
    const QString sdi = QStringLiteral("sdi");
    // The operator <=> is equality that accepts NULL: NULL against NULL is true, NULL against a
    // number is false. With a plain = the result would be NULL, NOT would leave it NULL, and the
    // differing row would drop out of the count.
    check("spadocumentitem",
          connection
              .query(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem AS sdi WHERE NOT (sdi.valuecents <=> %1 "
                                    "AND sdi.totalcents <=> %2 AND sdi.commissioncents <=> %3)")
                         .arg(SpaMoney::keptValueCentsSql(sdi), SpaMoney::keptTotalCentsSql(sdi),
                              SpaMoney::keptCommissionCentsSql(sdi)))
              .rows.front()
              .int64(0));
    // The inner join passes over work orders that have no total row; the check for missing rows
    // below counts those.
    check("spadocumenttotal (payments)",
          connection
              .query(QStringLiteral("SELECT COUNT(*) FROM spadocument AS sd INNER JOIN spadocumenttotal AS t "
                                    "ON t.spadocumentid = sd.spadocumentid WHERE NOT (t.paymentcents <=> %1)")
                         .arg(SpaMoney::keptPaymentCentsSql(QStringLiteral("sd"))))
              .rows.front()
              .int64(0));
    // GROUP BY yields no row for a work order without items, so kept rows of zeros are filtered
    // out here, or they would be reported as differences.
    check("spadocumenttotal",
          rowsDiffering(connection,
                        QStringLiteral("SELECT spadocumentid, items, totalcents FROM spadocumenttotal "
                                       "WHERE items <> 0 OR totalcents <> 0"),
                        QStringLiteral("SELECT spadocumentid, COUNT(*), SUM(totalcents) FROM spadocumentitem "
                                       "GROUP BY spadocumentid")));
    // Work orders without a row of their own.
    check("spadocumenttotal (missing)",
          connection
              .query(QStringLiteral("SELECT COUNT(*) FROM spadocument AS sd LEFT JOIN spadocumenttotal AS t "
                                    "ON t.spadocumentid = sd.spadocumentid WHERE t.spadocumentid IS NULL"))
              .rows.front()
              .int64(0));
    // Work orders under a save's placeholder number are not counted.
    check("spapartnertotal",
          rowsDiffering(connection,
                        QStringLiteral("SELECT partnerid, slot, workorders, totalcents, paymentcents FROM "
                                       "spapartnertotal WHERE workorders <> 0 OR totalcents <> 0 OR paymentcents <> 0"),
                        QStringLiteral("SELECT sd.partnerid, sd.spadocumentid MOD 8, COUNT(*), "
                                       "COALESCE(SUM((SELECT SUM(sdi.totalcents) FROM spadocumentitem AS sdi "
                                       "WHERE sdi.spadocumentid = sd.spadocumentid)), 0), SUM(%1) "
                                       "FROM spadocument AS sd WHERE sd.partnerid > 0 AND sd.number NOT LIKE '#%' "
                                       "GROUP BY sd.partnerid, sd.spadocumentid MOD 8")
                            .arg(SpaMoney::keptPaymentCentsSql(QStringLiteral("sd")))));
    // The slot is the work order's id modulo 8, as in the partner totals. Items of work orders 3
    // and 11 for the same day and employee therefore share slot 3 and add up in one row. Work
    // orders under a placeholder number are left out here too.
    check("spaemployeeday",
          rowsDiffering(connection,
                        QStringLiteral("SELECT day, employeeid, slot, items, valuecents, commissioncents FROM "
                                       "spaemployeeday WHERE items <> 0 OR valuecents <> 0 OR commissioncents <> 0"),
                        QStringLiteral("SELECT DATE(sd.documentdatetime), sdi.employeeid, sd.spadocumentid MOD 8, "
                                       "COUNT(*), SUM(sdi.valuecents), SUM(sdi.commissioncents) FROM spadocumentitem "
                                       "AS sdi INNER JOIN spadocument AS sd ON sd.spadocumentid = sdi.spadocumentid "
                                       "WHERE sd.number NOT LIKE '#%' GROUP BY DATE(sd.documentdatetime), "
                                       "sdi.employeeid, sd.spadocumentid MOD 8")));
    return out;
}

} // namespace spatest
