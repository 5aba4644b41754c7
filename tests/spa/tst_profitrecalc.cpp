// The recalculation of the stored profit percentages over a date range: the
// range bounds, one employee or all, what is written and what is not, the
// preview shown before writing, the user's number format, and a run that
// fails on a database error.

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/dataset.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaProfitUnit.h"
#include "spa/forms/SpaRecalcPreviewUnit.h"
#include "spa/host/createform.h"
#include "spa/host/hosttexts.h"
#include "tests/spa/support/spafixture.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <iostream>
#include <map>
#include <ostream>
#include <vector>
#include <memory>

namespace {

using ui::MessageKind;

const QString Done = QStringLiteral("Preračun je izvršen.");
const QString Preview = QStringLiteral("Pregled preračuna");

QString changedText(qint64 n)
{
    return QStringLiteral("Preračun je izvršen. Izmenjeno stavki: %1.").arg(n);
}

// One line of the preview grid as the user reads it.
struct PreviewRow
{
    QString employee;
    qint64 items, changed;
    double before, after;
    bool operator==(const PreviewRow &) const = default;
};

void PrintTo(const PreviewRow &r, std::ostream *os)
{
    *os << r.employee.toStdString() << ": " << r.items << " items, " << r.changed << " changed, " << r.before
        << " -> " << r.after;
}

std::vector<PreviewRow> previewRows(TSpaRecalcPreviewForm &form)
{
    std::vector<PreviewRow> rows;
    db::MemDataset &ds = *form.SpaRecalcCDS;
    for (ds.first(); !ds.eof(); ds.next())
        rows.push_back({ds.fieldByName(QStringLiteral("EmployeeName")).asString(),
                        ds.fieldByName(QStringLiteral("Items")).asInt64(),
                        ds.fieldByName(QStringLiteral("Changed")).asInt64(),
                        ds.fieldByName(QStringLiteral("CommissionBefore")).asDouble(),
                        ds.fieldByName(QStringLiteral("CommissionAfter")).asDouble()});
    return rows;
}

// Two employees with rules, work orders on and just outside the range
// 2024-03-01 .. 2024-03-31, and items whose stored percentages are stale in
// different ways.
class RecalcTest : public testing::Test
{
protected:
    spatest::SpaFixture fx;
    ScriptedDialogs dialogs;
    std::unique_ptr<TSpaProfitForm> form;
    qint64 mila = 0, ivan = 0;
    std::map<std::string, qint64> item;

    void SetUp() override
    {
        mila = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
        ivan = fx.addEmployee(QStringLiteral("Ivan"), QStringLiteral("Ivić"));
        const qint64 massage = fx.addProduct(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("Masaža"), 10, 20);
        const qint64 sauna = fx.addProduct(QStringLiteral("P2"), QStringLiteral("2"), QStringLiteral("Sauna"), 10, 20);
        const qint64 pool = fx.addProduct(QStringLiteral("P3"), QStringLiteral("3"), QStringLiteral("Bazen"), 10, 20);
        const qint64 wellness = fx.addCategory(QStringLiteral("Wellness"));
        fx.putInCategory(sauna, wellness);
        fx.addProductRule(mila, massage, 15);
        fx.addCategoryRule(mila, wellness, 12.5);
        fx.addProductRule(ivan, massage, 12.3456);

        const qint64 first = fx.addWorkOrder(QStringLiteral("1/24"), at("2024-03-01 00:00:00"));
        const qint64 last = fx.addWorkOrder(QStringLiteral("2/24"), at("2024-03-31 23:59:59"));
        const qint64 after = fx.addWorkOrder(QStringLiteral("3/24"), at("2024-04-01 00:00:00"));
        const qint64 before = fx.addWorkOrder(QStringLiteral("4/24"), at("2024-02-29 23:59:59"));
        item["ruleNowSays15"] = fx.addItem(first, massage, 10, 20, mila, 10);
        item["upToDate"] = fx.addItem(last, sauna, 10, 20, mila, 12.5);
        item["noRuleLeft"] = fx.addItem(last, pool, 10, 20, mila, 7.5);
        item["otherEmployee"] = fx.addItem(first, massage, 10, 20, ivan, 0);
        item["noEmployee"] = fx.addItem(first, massage, 10, 20, 0, 5);
        item["dayAfter"] = fx.addItem(after, massage, 10, 20, mila, 10);
        item["dayBefore"] = fx.addItem(before, massage, 10, 20, mila, 10);

        form.reset(host::createForm<TSpaProfitForm>(nullptr, TSpaProfitForm::OnClose::Keep));
        setRange("2024-03-01", "2024-03-31");
    }

    void TearDown() override
    {
        form.reset();
        dialogs.verifyAllShown();
    }

    static QDateTime at(const char *text)
    {
        return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    void setRange(const char *from, const char *to)
    {
        form->StartDateE->setText(QString::fromLatin1(from));
        form->EndDateE->setText(QString::fromLatin1(to));
    }

    void chooseMila()
    {
        fx.console().employee->willSelect({mila, QStringLiteral("Mila"), QStringLiteral("Milić")});
        form->EmployeeButtonClick();
    }

    // Runs the recalculation, confirming its preview, expecting the
    // completion message with `changed` items; gives the number of
    // statements it ran.
    quint64 recalculate(qint64 changed)
    {
        dialogs.expectModal(Preview, [](QDialog &d) {
            dynamic_cast<TSpaRecalcPreviewForm &>(d).WriteButton->click();
        });
        dialogs.expectMessage(MessageKind::Information, changedText(changed));
        const quint64 before = fx.connection().statementCount();
        form->RecalculateButtonClick();
        return fx.connection().statementCount() - before;
    }

    double stored(const std::string &name)
    {
        return fx.scalar(QStringLiteral("SELECT profitpercent FROM spadocumentitem WHERE spadocumentitemid = :id"),
                         {{QStringLiteral("id"), item.at(name)}})
            .toDouble();
    }

    std::map<std::string, double> allStored()
    {
        std::map<std::string, double> values;
        for (const auto &[name, id] : item)
            values[name] = stored(name);
        return values;
    }
};

TEST_F(RecalcTest, oneEmployeeInTheRange)
{
    chooseMila();
    recalculate(2);
    const std::map<std::string, double> expected{
        {"ruleNowSays15", 15},  {"upToDate", 12.5}, {"noRuleLeft", 0}, {"otherEmployee", 0},
        {"noEmployee", 5},      {"dayAfter", 10},   {"dayBefore", 10},
    };
    EXPECT_EQ(allStored(), expected);
}

// With no employee chosen every item of the range counts, also the item
// without employee; a second run writes only the rule with more than two
// decimals again, since the stored 12.35 never equals 12.3456.
// An employee and a product whose ids need more than 32 bits: the chosen
// employee, the selection and the rule all keep them whole.
TEST_F(RecalcTest, idsBeyond32Bits)
{
    fx.connection().execute(QStringLiteral("ALTER TABLE employee AUTO_INCREMENT = 4294967301"));
    fx.connection().execute(QStringLiteral("ALTER TABLE product AUTO_INCREMENT = 8589934597"));
    const qint64 vera = fx.addEmployee(QStringLiteral("Vera"), QStringLiteral("Verić"));
    const qint64 peel = fx.addProduct(QStringLiteral("P9"), QStringLiteral("9"), QStringLiteral("Piling"), 10, 20);
    ASSERT_GT(vera, qint64(1) << 32);
    fx.addProductRule(vera, peel, 22);
    const qint64 order = fx.addWorkOrder(QStringLiteral("9/24"), at("2024-03-15 12:00:00"));
    item["bigIds"] = fx.addItem(order, peel, 10, 20, vera, 0);

    fx.console().employee->willSelect({vera, QStringLiteral("Vera"), QStringLiteral("Verić")});
    form->EmployeeButtonClick();
    ASSERT_EQ(form->EmployeeID(), vera);
    recalculate(1);
    EXPECT_EQ(stored("bigIds"), 22);
    EXPECT_EQ(stored("ruleNowSays15"), 10); // another employee's item
}

// Text that is not a date never reaches the statement (it would widen the
// range there): the run stops with a message naming the field.
TEST_F(RecalcTest, datesMustBeDates)
{
    const std::map<std::string, double> before = allStored();
    const struct
    {
        const char *from, *to, *field;
    } cases[] = {{"2024-03-01", "zzz", "Do datuma"},
                 {"", "2024-03-31", "Od datuma"},
                 {"2024-02-30", "2024-03-31", "Od datuma"},
                 {"2024-03-01", "2024-03-31' OR '1'='1", "Do datuma"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from + std::string(" .. ") + c.to);
        setRange(c.from, c.to);
        dialogs.expectMessage(MessageKind::Error,
                              QStringLiteral("Polje \"%1\" mora sadržati datum u obliku gggg-mm-dd")
                                  .arg(QString::fromUtf8(c.field)));
        const quint64 statements = fx.connection().statementCount();
        form->RecalculateButtonClick();
        EXPECT_EQ(fx.connection().statementCount(), statements);
    }
    EXPECT_EQ(allStored(), before);
}

// With no employee chosen every item of the range counts, also the item
// without employee. The rule of 12.3456 is stored as 12.35; a second run
// takes 12.35 for up to date and writes nothing.
TEST_F(RecalcTest, allEmployeesAndASecondRun)
{
    recalculate(4);
    const std::map<std::string, double> expected{
        {"ruleNowSays15", 15},  {"upToDate", 12.5}, {"noRuleLeft", 0}, {"otherEmployee", 12.35},
        {"noEmployee", 0},      {"dayAfter", 10},   {"dayBefore", 10},
    };
    EXPECT_EQ(allStored(), expected);

    recalculate(0);
    EXPECT_EQ(allStored(), expected);
}

// The work is done by a fixed number of statements, however many items the
// range holds.
TEST_F(RecalcTest, rangesWithoutItemsStillReportCompletion)
{
    const auto before = allStored();
    setRange("2023-01-01", "2023-12-31");
    const quint64 empty = recalculate(0);
    setRange("2024-03-31", "2024-03-01");
    EXPECT_EQ(recalculate(0), empty);
    // Both bounds of a single day: the day's first and last second.
    setRange("2024-04-01", "2024-04-01");
    EXPECT_EQ(recalculate(1), empty);
    EXPECT_EQ(stored("dayAfter"), 15.0);
    EXPECT_EQ(stored("dayBefore"), before.at("dayBefore"));
    setRange("2024-02-01", "2024-04-30");
    EXPECT_EQ(recalculate(5), empty);
}

// Per employee, by name (the items of no employee first): the items of the
// range, those that change, and the commission before and after, to the
// cent. Cancel writes nothing and shows no message.
TEST_F(RecalcTest, previewShowsWhatWouldChangeAndCancelWritesNothing)
{
    const qint64 massage = fx.scalar(QStringLiteral("SELECT productid FROM product WHERE code = 'P1'")).toLongLong();
    const qint64 sauna = fx.scalar(QStringLiteral("SELECT productid FROM product WHERE code = 'P2'")).toLongLong();
    const qint64 pool = fx.scalar(QStringLiteral("SELECT productid FROM product WHERE code = 'P3'")).toLongLong();
    const qint64 order = fx.addWorkOrder(QStringLiteral("6/24"), at("2024-05-10 10:00:00"));
    fx.addItem(order, massage, 100, 20, mila, 10);  // -> 15
    fx.addItem(order, sauna, 40, 20, mila, 12.5);   // up to date
    fx.addItem(order, massage, 200, 20, ivan, 0);   // -> 12.35
    fx.addItem(order, massage, 60, 20, ivan, 12.35); // the rule's two-decimal form: up to date
    fx.addItem(order, pool, 30, 20, 0, 5);           // -> 0
    setRange("2024-05-01", "2024-05-31");
    const QString stateBefore =
        fx.scalar(QStringLiteral("SELECT GROUP_CONCAT(profitpercent ORDER BY spadocumentitemid) FROM spadocumentitem"))
            .toString();

    std::vector<PreviewRow> rows;
    QString summary, printed;
    dialogs.expectModal(Preview, [&](QDialog &d) {
        auto &preview = dynamic_cast<TSpaRecalcPreviewForm &>(d);
        rows = previewRows(preview);
        summary = preview.SummaryLabel->text();
        preview.PrintButton->click();
        preview.ExportButton->click();
        preview.CancelButton->click();
    });
    form->RecalculateButtonClick();
    const std::vector<PreviewRow> expected{{QStringLiteral("(bez zaposlenog)"), 1, 1, 1.50, 0.00},
                                           {QStringLiteral("Ivan Ivić"), 2, 1, 7.41, 32.11},
                                           {QStringLiteral("Mila Milić"), 2, 1, 15.00, 20.00}};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(summary, QStringLiteral("Stavki u periodu: 5, za izmenu: 3. Provizija pre preračuna: %1, posle: %2.")
                           .arg(QLocale().toString(23.91, 'f', 2), QLocale().toString(52.11, 'f', 2)));
    ASSERT_EQ(fx.console().wizardCalls.size(), 2u);
    EXPECT_TRUE(fx.console().wizardCalls.front().params.contains(QStringLiteral("2024-05-01 - 2024-05-31")));
    EXPECT_EQ(fx.console().wizardCalls.back().name, host::_CMN_EXPORT_WIZ_NAME);
    EXPECT_EQ(fx.console().wizardCalls.back().params, fx.console().wizardCalls.front().params);
    EXPECT_EQ(fx.scalar(QStringLiteral(
                  "SELECT GROUP_CONCAT(profitpercent ORDER BY spadocumentitemid) FROM spadocumentitem"))
                  .toString(),
              stateBefore);

    chooseMila();
    dialogs.expectModal(Preview, [&](QDialog &d) { rows = previewRows(dynamic_cast<TSpaRecalcPreviewForm &>(d)); });
    form->RecalculateButtonClick();
    EXPECT_EQ(rows, (std::vector<PreviewRow>{{QStringLiteral("Mila Milić"), 2, 1, 15.00, 20.00}}));
}

// An item changed by another workstation while the preview is open: the
// write takes the data as it is then, and the message says so.
TEST_F(RecalcTest, dataChangedAfterThePreview)
{
    chooseMila();
    qint64 previewed = -1;
    dialogs.expectModal(Preview, [&](QDialog &d) {
        auto &preview = dynamic_cast<TSpaRecalcPreviewForm &>(d);
        previewed = preview.SpaRecalcCDS->fieldByName(QStringLiteral("Changed")).asInt64();
        fx.setStoredPercent(item.at("upToDate"), 3);
        preview.WriteButton->click();
    });
    dialogs.expectMessage(MessageKind::Information,
                          changedText(3) + QStringLiteral(" Podaci su se posle pregleda promenili: pregled je "
                                                          "najavio izmenu 2 stavki."));
    form->RecalculateButtonClick();
    EXPECT_EQ(previewed, 2);
    EXPECT_EQ(stored("upToDate"), 12.5);
}

// A comma-decimal user: the update still writes 12.50 (not 12 from "12,50"),
// and the user's number format is the same after the run as before, also
// after a run that failed.
TEST_F(RecalcTest, commaDecimalUser)
{
    const QLocale previous;
    const QLocale serbian(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
    QLocale::setDefault(serbian);
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    fx.setStoredPercent(item.at("upToDate"), 0);
    chooseMila();
    recalculate(3);
    EXPECT_EQ(stored("upToDate"), 12.5);
    EXPECT_EQ(QLocale(), serbian);
    EXPECT_EQ(QLocale().toString(12.5, 'f', 2), QStringLiteral("12,50"));

    fx.connection().execute(QStringLiteral("DROP TABLE spaemployeeproduct"));
    EXPECT_THROW(form->RecalculateButtonClick(), db::DatabaseError);
    EXPECT_EQ(QLocale(), serbian);
}

// A failing update leaves the whole range as it was, with no completion
// message and the cursor back; a second run does all of the work.
TEST_F(RecalcTest, errorLeavesTheRangeAsItWasAndASecondRunCompletes)
{
    const qint64 order = fx.addWorkOrder(QStringLiteral("5/24"), at("2025-01-10 10:00:00"));
    const qint64 product = fx.scalar(QStringLiteral("SELECT productid FROM product WHERE code = 'P1'")).toLongLong();
    item["firstOfRun"] = fx.addItem(order, product, 10, 20, mila, 1);
    item["refused"] = fx.addItem(order, product, 10, 20, mila, 2);
    item["lastOfRun"] = fx.addItem(order, product, 10, 20, mila, 3);
    fx.connection().execute(
        QStringLiteral("CREATE TRIGGER refuse_item BEFORE UPDATE ON spadocumentitem FOR EACH ROW "
                       "BEGIN IF NEW.spadocumentitemid = %1 THEN SIGNAL SQLSTATE '45000' "
                       "SET MESSAGE_TEXT = 'refused'; END IF; END")
            .arg(item.at("refused")));
    setRange("2025-01-10", "2025-01-10");

    dialogs.expectModal(Preview, [](QDialog &d) { dynamic_cast<TSpaRecalcPreviewForm &>(d).WriteButton->click(); });
    EXPECT_THROW(form->RecalculateButtonClick(), db::DatabaseError);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(fx.connection().inTransaction());
    EXPECT_EQ(stored("firstOfRun"), 1.0);
    EXPECT_EQ(stored("refused"), 2.0);
    EXPECT_EQ(stored("lastOfRun"), 3.0);

    fx.connection().execute(QStringLiteral("DROP TRIGGER refuse_item"));
    recalculate(3);
    EXPECT_EQ(stored("firstOfRun"), 15.0);
    EXPECT_EQ(stored("refused"), 15.0);
    EXPECT_EQ(stored("lastOfRun"), 15.0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A generated spa: products in none, one or several categories, rules on
// both levels with equal, zero and awkward values (ties at the third
// decimal, more than two decimals), work orders on both sides of both
// bounds, items of employees without rules and of no employee, and stored
// percentages that are stale, up to date or the rule's two-decimal form.
// The set-based run must store for every item exactly what the window's
// item-by-item run did: ResolveProfitPercent, and when the stored value
// differs, that value written with two decimals.
TEST(RecalcEquality, setBasedEqualsItemByItem)
{
    spatest::SpaFixture fx;
    QRandomGenerator rng(4711);
    const double awkward[] = {12.3456, 1.005, 2.675, 0.125, 12.345, 99.995, 7.3333, 0.015, 15, 15, 0, 0};
    auto percent = [&] {
        switch (rng.bounded(3)) {
        case 0: return awkward[rng.bounded(int(std::size(awkward)))];
        case 1: return rng.bounded(10000) / 100.0;
        default: return rng.bounded(100000) / 1000.0;
        }
    };
    std::vector<qint64> employees, products, categories;
    for (int i = 0; i < 6; ++i)
        employees.push_back(fx.addEmployee(QStringLiteral("Ime%1").arg(i), QStringLiteral("Prezime%1").arg(i)));
    const qint64 withoutRules = employees.back();
    for (int i = 0; i < 5; ++i)
        categories.push_back(fx.addCategory(QStringLiteral("Kategorija %1").arg(i)));
    for (int i = 0; i < 25; ++i) {
        const qint64 p = fx.addProduct(QStringLiteral("K%1").arg(i), QStringLiteral("B%1").arg(i),
                                       QStringLiteral("Usluga %1").arg(i), 10, 20);
        products.push_back(p);
        for (const qint64 c : categories)
            if (rng.bounded(3) == 0)
                fx.putInCategory(p, c);
    }
    for (const qint64 e : employees) {
        if (e == withoutRules)
            continue;
        for (const qint64 c : categories)
            if (rng.bounded(2) == 0)
                fx.addCategoryRule(e, c, percent());
        for (const qint64 p : products)
            if (rng.bounded(3) == 0)
                fx.addProductRule(e, p, percent());
    }
    const char *const times[] = {"2024-02-29 23:59:59", "2024-03-01 00:00:00", "2024-03-15 12:30:00",
                                 "2024-03-31 23:59:59", "2024-04-01 00:00:00"};
    int number = 0;
    for (const char *t : times) {
        for (int d = 0; d < 3; ++d) {
            const qint64 order = fx.addWorkOrder(QStringLiteral("%1/24").arg(++number),
                                                 QDateTime::fromString(QString::fromLatin1(t),
                                                                       QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            for (int i = 0; i < 12; ++i) {
                const int pick = rng.bounded(int(employees.size()) + 1);
                const qint64 employee = pick == int(employees.size()) ? 0 : employees[pick];
                const qint64 product = products[rng.bounded(int(products.size()))];
                double stored = percent();
                const double rule = SpaDM->ResolveProfitPercent(employee, product);
                if (rng.bounded(4) == 0)
                    stored = rule;
                else if (rng.bounded(4) == 0)
                    stored = QString::number(rule, 'f', 2).toDouble();
                fx.addItem(order, product, rng.bounded(10000) / 100.0, 20, employee, stored);
            }
        }
    }

    struct Item
    {
        qint64 id, employee, product;
        QDateTime when;
        double stored;
    };
    auto items = [&fx] {
        std::vector<Item> all;
        const db::RowSet rows = fx.connection().query(QStringLiteral(
            "SELECT sdi.spadocumentitemid, sdi.employeeid, sdi.productid, sd.documentdatetime, sdi.profitpercent "
            "FROM spadocumentitem AS sdi JOIN spadocument AS sd ON sd.spadocumentid = sdi.spadocumentid "
            "ORDER BY sdi.spadocumentitemid"));
        for (const db::Record &r : rows.rows)
            all.push_back({r.int64(0), r.int64(1), r.int64(2), r.value(3, db::FieldType::DateTime).toDateTime(),
                           r.dbl(4)});
        return all;
    };
    const QDate start(2024, 3, 1), end(2024, 3, 31);
    const QDateTime from(start, QTime(0, 0)), to(end, QTime(23, 59, 59));
    // All employees, one with rules, one without, and all again (nothing left).
    for (const qint64 employee : {qint64(0), employees.front(), withoutRules, qint64(0)}) {
        SCOPED_TRACE(employee);
        const std::vector<Item> before = items();
        std::map<qint64, double> expected;
        qint64 changes = 0;
        for (const Item &it : before) {
            double value = it.stored;
            if (it.when >= from && it.when <= to && (employee == 0 || it.employee == employee)) {
                const double rule = SpaDM->ResolveProfitPercent(it.employee, it.product);
                if (it.stored != rule)
                    value = QString::number(rule, 'f', 2).toDouble();
            }
            changes += value != it.stored;
            expected[it.id] = value;
        }
        const TSpaRecalcPreview preview = SpaDM->PreviewProfitRecalculation(start, end, employee);
        EXPECT_EQ(preview.Changed, changes);
        EXPECT_EQ(preview.Items, qint64(std::count_if(before.begin(), before.end(), [&](const Item &it) {
                      return it.when >= from && it.when <= to && (employee == 0 || it.employee == employee);
                  })));
        EXPECT_EQ(SpaDM->RecalculateProfitPercents(start, end, employee), changes);
        int differences = 0;
        for (const Item &it : items()) {
            if (it.stored != expected.at(it.id)) {
                ++differences;
                ADD_FAILURE() << "item " << it.id << ": " << it.stored << " instead of " << expected.at(it.id);
            }
        }
        EXPECT_EQ(differences, 0);
    }
}

// Not a test: takes the guide's picture of the preview, with this file's
// fixture, into the folder SPA_SCREENSHOT_DIR names:
//   tests/support/mariadb-fixture start /tmp/spashot
//   SPA_TEST_SOCKET=/tmp/spashot/s QT_QPA_PLATFORM=offscreen SPA_SCREENSHOT_DIR=docs/screenshots \
//       build/test/bin/tests/spa.tst_profitrecalc --gtest_also_run_disabled_tests \
//       --gtest_filter='*DISABLED_PreviewScreenshot'
//   tests/support/mariadb-fixture stop /tmp/spashot
TEST_F(RecalcTest, DISABLED_PreviewScreenshot)
{
    const QString dir = qEnvironmentVariable("SPA_SCREENSHOT_DIR");
    ASSERT_FALSE(dir.isEmpty()) << "SPA_SCREENSHOT_DIR is not set";
    const TSpaRecalcPreview preview = SpaDM->PreviewProfitRecalculation(QDate(2024, 3, 1), QDate(2024, 3, 31), 0);
    TSpaRecalcPreviewForm window(nullptr, preview, QStringLiteral("2024-03-01 - 2024-03-31"),
                                 TSpaRecalcPreviewForm::OnClose::Keep);
    window.FormCreate();
    window.show();
    QApplication::processEvents();
    const QString file = dir + QStringLiteral("/recalc-preview.png");
    ASSERT_TRUE(window.grab().save(file)) << file.toStdString();
    std::cout << "wrote " << file.toStdString() << std::endl;
}

} // namespace
