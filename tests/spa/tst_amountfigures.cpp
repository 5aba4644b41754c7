// One figure per amount: the recalculation's preview, the commission report
// and the audit record count the same commission cents; a payment stored
// with more than two decimals reads the same in the work-order list, its CSV
// file, both partner windows and the client statement, and the editor stores
// a payment as the cents it shows; the editor shows an item's value in the
// cents the commission report lists for it.

#include "console/csvexport.h"
#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbedit.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/money/SpaMoney.h"
#include "spa/forms/SpaCommissionUnit.h"
#include "spa/forms/SpaNavigatorUnit.h"
#include "spa/forms/SpaPartnerDetailUnit.h"
#include "spa/forms/SpaPartnerUnit.h"
#include "spa/forms/SpaStatementUnit.h"
#include "spa/forms/SpaViewerUnit.h"
#include "tst_detail_fixture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// An amount as a grid's "0.00" shows it.
QString twoDecimals(double value)
{
    return QLocale().toString(value, 'f', 2);
}

// An item written as the editor would have computed it: its value from
// price, quantity and rebate.
qint64 addComputedItem(spatest::SpaFixture &fx, qint64 order, qint64 product, double price, double quantity,
                       double rebate, char rebateType, double tax, qint64 employee, double percent)
{
    fx.connection().execute(
        QStringLiteral("INSERT INTO spadocumentitem (spadocumentid, productid, productname, price, quantity, rebate, "
                       "rebatetype, itemvalue, taxvalue, sort, employeeid, profitpercent) VALUES (:doc, :product, "
                       "'Stavka', :price, :quantity, :rebate, :type, :value, :tax, 1, :employee, :pp)"),
        {{QStringLiteral("doc"), order},
         {QStringLiteral("product"), product},
         {QStringLiteral("price"), price},
         {QStringLiteral("quantity"), quantity},
         {QStringLiteral("rebate"), rebate},
         {QStringLiteral("type"), QString(QChar::fromLatin1(rebateType))},
         {QStringLiteral("value"), SpaMoney::itemValue(price, quantity, rebate, QChar::fromLatin1(rebateType))},
         {QStringLiteral("tax"), tax},
         {QStringLiteral("employee"), employee},
         {QStringLiteral("pp"), percent}});
    // The server stores the rules' percentage; the item keeps the one
    // given, as an item stored under other rules keeps theirs.
    const qint64 item = qint64(fx.connection().lastInsertId());
    fx.setStoredPercent(item, percent);
    return item;
}

// --- the preview, the commission report and the audit record

// The commission report's lines by employee id, loaded in its window.
std::map<qint64, double> reportedCommissions(const QDate &from, const QDate &to, double *total)
{
    std::unique_ptr<TSpaCommissionForm> form(
        host::createForm<TSpaCommissionForm>(nullptr, TSpaCommissionForm::OnClose::Keep));
    form->show();
    form->SetRange(from, to);
    EXPECT_TRUE(form->Load());
    std::map<qint64, double> lines;
    db::MemDataset &ds = *SpaDM->SpaCommissionCDS;
    for (ds.first(); !ds.eof(); ds.next())
        lines[ds.fieldByName(QStringLiteral("employeeid")).asInt64()] =
            ds.fieldByName(QStringLiteral("SumCommission")).asDouble();
    *total = form->TotalCommission();
    return lines;
}

std::map<qint64, double> previewed(const TSpaRecalcPreview &preview, bool after)
{
    std::map<qint64, double> lines;
    for (const TSpaRecalcLine &line : preview.Lines)
        lines[line.EmployeeID] = after ? line.CommissionAfter : line.CommissionBefore;
    return lines;
}

// A generated month of many items at awkward prices, quantities, rebates,
// taxes and percentages, with rules that change a good part of them, and
// work orders on both sides of the range. The preview must announce per
// employee and in total what the commission report shows before the run,
// what it shows after it, and what the audit record keeps.
TEST(CommissionFigures, PreviewReportAndAuditAgreePerEmployeeAndInTotal)
{
    spatest::SpaFixture fx;
    ScriptedDialogs dialogs;
    QRandomGenerator rng(2808);
    const double prices[] = {0.35, 1.25, 2.675, 0.15, 33.33, 19.99, 7.77, 0.05, 1.005, 12.345};
    const double quantities[] = {1, 3, 0.5, 1.5, 2.333, 7, 0.125};
    const double percents[] = {12.3456, 1.005, 2.675, 0.125, 12.345, 99.995, 7.3333, 0.015, 15, 33.33, 10, 0};
    const double taxes[] = {20, 10, 8, 0};
    struct Rebate
    {
        double amount;
        char type;
    };
    const Rebate rebates[] = {{0, 'P'}, {10, 'P'}, {12.5, 'P'}, {33.333, 'P'}, {0.05, 'I'}, {0.015, 'I'},
                              {0.1, 'T'}, {1.005, 'T'}};
    const auto pick = [&rng](const auto &values) { return values[rng.bounded(int(std::size(values)))]; };

    std::vector<qint64> employees, products;
    for (int i = 0; i < 5; ++i)
        employees.push_back(fx.addEmployee(QStringLiteral("Ime%1").arg(i), QStringLiteral("Prezime%1").arg(i)));
    const qint64 category = fx.addCategory(QStringLiteral("Wellness"));
    for (int i = 0; i < 8; ++i) {
        products.push_back(fx.addProduct(QStringLiteral("K%1").arg(i), QStringLiteral("B%1").arg(i),
                                         QStringLiteral("Usluga %1").arg(i), 10, 20));
        if (i % 2 == 0)
            fx.putInCategory(products.back(), category);
    }
    for (std::size_t e = 0; e + 1 < employees.size(); ++e) {
        fx.addCategoryRule(employees[e], category, pick(percents));
        for (const qint64 p : products)
            if (rng.bounded(2) == 0)
                fx.addProductRule(employees[e], p, pick(percents));
    }
    int number = 0;
    for (const char *when : {"2024-02-29 23:59:59", "2024-03-01 00:00:00", "2024-03-09 10:15:00",
                             "2024-03-20 18:00:00", "2024-03-31 23:59:59", "2024-04-01 00:00:00"}) {
        for (int o = 0; o < 4; ++o) {
            const qint64 order = fx.addWorkOrder(QStringLiteral("%1/24").arg(++number), at(when));
            for (int i = 0; i < 10; ++i) {
                const int who = rng.bounded(int(employees.size()) + 1);
                const Rebate rebate = pick(rebates);
                addComputedItem(fx, order, pick(products), pick(prices), pick(quantities), rebate.amount, rebate.type,
                                pick(taxes), who == int(employees.size()) ? 0 : employees[std::size_t(who)],
                                pick(percents));
            }
        }
    }
    const QDate from(2024, 3, 1), to(2024, 3, 31);

    // The fixture shows the fault: for some employee the unrounded sum,
    // rounded once, is not the sum of the items' cents.
    const db::RowSet once = fx.connection().query(
        QStringLiteral("SELECT sdi.employeeid, SUM(sdi.itemvalue * sdi.profitpercent / 100) FROM spadocumentitem AS sdi "
                       "JOIN spadocument AS sd ON sd.spadocumentid = sdi.spadocumentid "
                       "WHERE sd.documentdatetime BETWEEN '2024-03-01 00:00:00' AND '2024-03-31 23:59:59' "
                       "GROUP BY sdi.employeeid"));
    double total = 0;
    const std::map<qint64, double> before = reportedCommissions(from, to, &total);
    int roundedOnceDiffers = 0;
    for (const db::Record &row : once.rows)
        roundedOnceDiffers += SpaMoney::cents(row.dbl(1)) != before.at(row.int64(0));
    ASSERT_GT(roundedOnceDiffers, 0) << "the generated items round alike both ways";

    const TSpaRecalcPreview preview = SpaDM->PreviewProfitRecalculation(from, to, 0);
    ASSERT_GT(preview.Changed, 0);
    EXPECT_EQ(previewed(preview, false), before);
    EXPECT_EQ(preview.CommissionBefore, total);
    // One employee's preview is that employee's line.
    const TSpaRecalcPreview one = SpaDM->PreviewProfitRecalculation(from, to, employees.front());
    ASSERT_EQ(one.Lines.size(), 1u);
    EXPECT_EQ(one.CommissionBefore, before.at(employees.front()));

    EXPECT_EQ(SpaDM->RecalculateProfitPercents(from, to, 0), preview.Changed);
    double totalAfter = 0;
    const std::map<qint64, double> after = reportedCommissions(from, to, &totalAfter);
    EXPECT_EQ(previewed(preview, true), after);
    EXPECT_EQ(preview.CommissionAfter, totalAfter);
    EXPECT_NE(preview.CommissionAfter, preview.CommissionBefore);

    const db::RowSet audit = fx.connection().query(QStringLiteral(
        "SELECT commissionbefore, commissionafter FROM spaaudit WHERE kind = 'recalculation' ORDER BY id DESC LIMIT 1"));
    ASSERT_EQ(audit.rows.size(), 1u);
    EXPECT_EQ(audit.rows.front().dbl(0), preview.CommissionBefore);
    EXPECT_EQ(audit.rows.front().dbl(1), preview.CommissionAfter);
    dialogs.verifyAllShown();
}

// --- a stored payment with more than two decimals

struct PaymentCase
{
    double stored;
    double cents; // what every report counts it as
};

void PrintTo(const PaymentCase &c, std::ostream *os)
{
    *os << c.stored;
}

// Each stored value is just below its half cent as a double (5.555 is
// 5.55499999999999971578...), so the format's rounding of the binary value
// would show a cent less than the reports count.
const PaymentCase Payments[] = {{5.555, 5.56}, {1.005, 1.01}, {2.675, 2.68}, {0.285, 0.29}, {-3.335, -3.34}};

class StoredPaymentTest : public DetailTest, public testing::WithParamInterface<PaymentCase>
{
protected:
    qint64 partner = 0, order = 0;
    const QDateTime when = QDateTime(QDate::currentDate(), QTime(10, 0));

    // One work order of one partner today, its payment written as another
    // program might write it.
    void SetUp() override
    {
        partner = fx.addPartner(QStringLiteral("Ana"));
        const qint64 product = fx.addProduct(QStringLiteral("P1"), {}, QStringLiteral("Masaža"), 1, 0);
        order = fx.addWorkOrder(QStringLiteral("1/24"), when, partner, GetParam().stored);
        fx.addItem(order, product, 100, 20);
        ASSERT_EQ(fx.scalar(QStringLiteral("SELECT paymentvalue FROM spadocument")).toDouble(), GetParam().stored);
    }

    // The text a grid shows in the cell of `field` on its current row.
    static QString cell(ui::DBGrid &grid, const char *field)
    {
        const QAbstractItemModel *model = grid.model();
        const int row = grid.dataSource()->dataset()->currentRow();
        return model->index(row, grid.columnIndex(QString::fromLatin1(field))).data().toString();
    }
};

TEST_P(StoredPaymentTest, ReadsTheSameInTheListItsCsvThePartnerWindowsAndTheStatement)
{
    const QString shown = twoDecimals(GetParam().cents);

    // The list, after a search for every work order, and its CSV file.
    std::unique_ptr<TSpaViewerForm> list(host::createForm<TSpaViewerForm>(nullptr));
    list->show();
    std::unique_ptr<TSpaNavigatorForm> search(host::createForm<TSpaNavigatorForm>(nullptr));
    search->FindButtonClick();
    ASSERT_EQ(SpaDM->SpaDocumentZQ->recordCount(), 1);
    EXPECT_EQ(cell(*list->DBG, "paymentvalue"), shown);

    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    const QString path = dir.filePath(QStringLiteral("lista.csv"));
    dialogs.expectSaveFile(QStringLiteral("Radni nalozi.csv"), path);
    ASSERT_TRUE(console::exportGrid(*list->DBG, QStringLiteral("Radni nalozi")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList csv = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(csv.size(), 2);
    const QChar separator = console::csvSeparator(QLocale());
    // The payment is the fifth column (the appointment a work order came
    // from follows it).
    EXPECT_EQ(csv.at(1).section(separator, 4, 4), console::csvField(shown, separator));

    // "Partneri" and the partner's detail.
    std::unique_ptr<TSpaPartnerForm> partners(
        host::createForm<TSpaPartnerForm>(nullptr, TSpaPartnerForm::OnClose::Keep));
    partners->show();
    ASSERT_EQ(SpaDM->SpaPartnerCDS->recordCount(), 1);
    EXPECT_EQ(cell(*partners->SpaPartnerDBG, "SumPaymentValue"), shown);
    EXPECT_EQ(cell(*partners->SpaPartnerDBG, "SumBalance"), twoDecimals(SpaMoney::cents(120 - GetParam().cents)));
    std::unique_ptr<TSpaPartnerDetailForm> detail(
        host::createForm<TSpaPartnerDetailForm>(nullptr, TSpaPartnerDetailForm::OnClose::Keep));
    detail->show();
    ASSERT_EQ(SpaDM->SpaPartnerDetailCDS->recordCount(), 1);
    EXPECT_EQ(cell(*detail->SpaPartnerDetailDBG, "SumPaymentValue"), shown);

    // The statement's payment line.
    std::unique_ptr<TSpaStatementForm> statement(host::createForm<TSpaStatementForm>(
        nullptr, partner, QStringLiteral("Ana"), when.date(), when.date(), TSpaStatementForm::OnClose::Keep));
    statement->show();
    db::MemDataset &lines = *SpaDM->SpaStatementCDS;
    ASSERT_TRUE(lines.locate(QStringLiteral("Description"), QStringLiteral("Plaćanje")));
    EXPECT_EQ(cell(*statement->Grid, "Credit"), shown);
    EXPECT_EQ(statement->ClosingBalance(), SpaMoney::cents(120 - GetParam().cents));
}

// Saved by the editor, the payment is stored as the cents it showed, also
// when the user changed something else.
TEST_P(StoredPaymentTest, TheEditorShowsAndStoresThePaymentsCents)
{
    existingWorkOrder(order);
    openEditor();
    EXPECT_EQ(form->PaymentDBE->text(), twoDecimals(GetParam().cents));
    doc()->edit();
    docField("comment").setString(QStringLiteral("izmenjen"));
    form->CustomOK->execute();
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT paymentvalue FROM spadocument WHERE spadocumentid = :id"),
                        {{QStringLiteral("id"), order}})
                  .toDouble(),
              GetParam().cents);

    // Typed with three decimals into a new work order.
    newWorkOrder();
    openEditor();
    docField("paymentvalue").setDouble(GetParam().stored);
    form->CustomOK->execute();
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT paymentvalue FROM spadocument WHERE spadocumentid <> :id"),
                        {{QStringLiteral("id"), order}})
                  .toDouble(),
              GetParam().cents);
}

INSTANTIATE_TEST_SUITE_P(Payments, StoredPaymentTest, testing::ValuesIn(Payments));

// --- an item's value in the editor and in the commission report

// Items whose value carries binary noise just below a half cent: the
// editor's grid and its sum without tax show the cents that the commission
// report's items list, and so does a reopened work order.
TEST_F(DetailTest, ItemValuesShowTheCentsTheCommissionReportLists)
{
    struct ItemCase
    {
        double price, quantity, rebate;
        const char *type;
    };
    const ItemCase cases[] = {{0.35, 1, 10, "P"}, {1.15, 3, 0.05, "I"}, {2.675, 1, 0, "P"},
                              {0.45, 7, 10, "P"}, {10.01, 0.5, 0, "T"}};
    const qint64 employee = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
    newWorkOrder();
    openEditor();
    double sum = 0;
    std::vector<QString> shown;
    for (const ItemCase &c : cases) {
        form->AddDocumentItem(product(QStringLiteral("A%1").arg(shown.size()), QStringLiteral("Usluga"), c.price, 20));
        items()->edit();
        itemField("employeeid").setInt64(employee);
        itemField("quantity").setDouble(c.quantity);
        itemField("rebate").setDouble(c.rebate);
        itemField("rebatetype").setString(QString::fromLatin1(c.type));
        items()->post();
        const double cents = SpaMoney::itemValueCents(itemField("itemvalue").asDouble());
        sum += cents;
        shown.push_back(itemField("itemvalue").displayText());
        EXPECT_EQ(shown.back(), twoDecimals(cents)) << c.price << " x " << c.quantity;
    }
    EXPECT_EQ(panel(1), DetailTest::money(SpaMoney::cents(sum)));
    form->CustomOK->execute();
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem")), qint64(std::size(cases)));

    const QDateTime saved = SpaDM->SpaDocumentZQdocumentdatetime->asDateTime();
    std::unique_ptr<TSpaCommissionItemsForm> report(host::createForm<TSpaCommissionItemsForm>(
        nullptr, employee, QStringLiteral("Mila Milić"), saved.date(), saved.date(),
        TSpaCommissionItemsForm::OnClose::Keep));
    report->show();
    db::MemDataset &lines = *SpaDM->SpaCommissionItemsCDS;
    std::map<QString, int> reported, edited;
    for (lines.first(); !lines.eof(); lines.next())
        ++reported[lines.fieldByName(QStringLiteral("ItemValue")).displayText()];
    for (const QString &text : shown)
        ++edited[text];
    EXPECT_EQ(reported, edited);

    // Reopened, the editor reads the same from the stored values.
    existingWorkOrder(SpaDM->SpaDocumentZQspadocumentid->asInt64());
    openEditor();
    EXPECT_EQ(panel(1), DetailTest::money(SpaMoney::cents(sum)));
    std::map<QString, int> reopened;
    for (int row = 0; row < items()->recordCount(); ++row)
        ++reopened[items()->displayTextAt(row, itemField("itemvalue").index())];
    EXPECT_EQ(reopened, edited);
}

} // namespace
