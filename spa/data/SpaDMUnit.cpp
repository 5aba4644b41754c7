#include "spa/data/SpaDMUnit.h"

#include "spa/SpaRegistration.h"
#include "spa/SpaResourceString.h"
#include "spa/data/SpaMoney.h"
#include "spa/host/customdm.h"
#include "spa/host/hosttexts.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <set>

TSpaDM *SpaDM = nullptr;

QString TSpaDM::SpaDocumentListSql()
{
    return QStringLiteral("SELECT sd.*, CONCAT(p.name,'') AS Partner, CONCAT(ap.starttime,'') AS Appointment "
                          "FROM spadocument AS sd LEFT JOIN partner AS p ON sd.partnerid = p.partnerid "
                          "LEFT JOIN spaappointment AS ap ON ap.spadocumentid = sd.spadocumentid ");
}

const QString TSpaDM::SpaDocumentSql = TSpaDM::SpaDocumentListSql() + QStringLiteral("WHERE sd.spadocumentid = -1");

const QString TSpaDM::SpaDocumentItemSql =
    QStringLiteral("SELECT sdi.*, ") + SpaMoney::itemTotalSql(QStringLiteral("sdi"))
    + QStringLiteral(" AS ItemTotal, CONCAT(p.code,'') AS ProductCode, "
                     "CONCAT(e.firstname,' ',e.lastname) AS EmployeeName "
                     "FROM spadocumentitem AS sdi LEFT JOIN product AS p ON sdi.productid = p.productid "
                     "LEFT JOIN employee AS e ON sdi.employeeid = e.employeeid WHERE sdi.spadocumentid = -1");

const QString TSpaDM::SpaEmployeeCategoryPrSql = QStringLiteral(
    "SELECT sec.*, CONCAT(c.name,'') AS CategoryPrName FROM spaemployeecategorypr AS sec "
    "LEFT JOIN categorypr AS c ON sec.categoryprid = c.categoryprid WHERE sec.employeeid = :idemployee");

const QString TSpaDM::SpaEmployeeProductSql = QStringLiteral(
    "SELECT sep.*, CONCAT(p.name,'') AS ProductName FROM spaemployeeproduct AS sep "
    "LEFT JOIN product AS p ON sep.productid = p.productid WHERE sep.employeeid = :idemployee");

namespace {

using db::FieldType;

db::Field *declare(db::Dataset *ds, const char *name, FieldType type, int size, bool required,
                   const QString &label = {}, const QString &format = {})
{
    db::Field &f = ds->addField(QString::fromLatin1(name), type, size);
    f.setRequired(required);
    if (!label.isEmpty())
        f.setDisplayLabel(label);
    if (!format.isEmpty())
        f.setDisplayFormat(format);
    return &f;
}

void addIndexPair(db::MemDataset *ds, const char *field)
{
    const QString name = QString::fromLatin1(field);
    ds->addIndex(name + u'A', name, false);
    ds->addIndex(name + u'D', name, true);
}

QIcon moduleImage()
{
    // A small drop of water over a basin: the spa's picture.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2a, 0x8f, 0xc7));
    QPainterPath drop;
    drop.moveTo(8, 1);
    drop.cubicTo(12, 6, 12, 8, 12, 9);
    drop.arcTo(4, 5, 8, 8, 0, -180);
    drop.cubicTo(4, 8, 4, 6, 8, 1);
    p.drawPath(drop);
    p.setBrush(QColor(0x1d, 0x5f, 0x86));
    p.drawRoundedRect(QRectF(1, 13, 14, 3), 1.5, 1.5);
    return QIcon(pm);
}

} // namespace

TSpaDM::TSpaDM(QObject *owner)
    : host::TCustomDM(owner)
{
    CreateDatasets();
}

TSpaDM::~TSpaDM() = default;

void TSpaDM::CreateDatasets()
{
    ImageList = moduleImage();

    SpaDocumentZQ = new db::LiveQuery(nullptr, this);
    SpaDocumentZQ->setObjectName(QStringLiteral("SpaDocumentZQ"));
    SpaDocumentZQ->setSql(SpaDocumentSql);
    SpaDocumentZQspadocumentid = declare(SpaDocumentZQ, "spadocumentid", FieldType::Int64, 0, false);
    SpaDocumentZQdocumentdatetime = declare(SpaDocumentZQ, "documentdatetime", FieldType::DateTime, 0, true,
                                            tr("Datum i vreme"));
    SpaDocumentZQnumber = declare(SpaDocumentZQ, "number", FieldType::Text, 30, true, tr("Broj"));
    SpaDocumentZQpartnerid = declare(SpaDocumentZQ, "partnerid", FieldType::Int64, 0, false);
    SpaDocumentZQcomment = declare(SpaDocumentZQ, "comment", FieldType::Text, 255, false,
                                   tr("Komentar"));
    SpaDocumentZQpaymentvalue = declare(SpaDocumentZQ, "paymentvalue", FieldType::Double, 0, true,
                                        tr("Plaćanje"), QStringLiteral("0.00"));
    SpaDocumentZQpaymentvalue->setRange(-MaxMoney, MaxMoney);
    // Shown in the cents the reports count (5.555, written by another
    // program, is 5,56 there and so here), not the format's rounding of the
    // binary value.
    SpaDocumentZQpaymentvalue->setDisplayRounding(&SpaMoney::cents);
    SpaDocumentZQuserid = declare(SpaDocumentZQ, "userid", FieldType::Int64, 0, false);
    SpaDocumentZQPartner = declare(SpaDocumentZQ, "Partner", FieldType::Text, 100, false);
    SpaDocumentZQsavetoken = declare(SpaDocumentZQ, "savetoken", FieldType::Text, 32, false);
    // The appointment a work order was checked out from (its start), if any.
    SpaDocumentZQAppointment = declare(SpaDocumentZQ, "Appointment", FieldType::Text, 19, false, tr("Iz rasporeda"));
    SpaDocumentDS = new db::DataSource(SpaDocumentZQ, this);
    SpaDocumentZQ->setBeforePost([this](db::Dataset &ds) { SpaDocumentZQBeforePost(ds); });
    SpaDocumentZQ->setBeforeDelete([this](db::Dataset &ds) { CommonBeforeDelete(ds); });
    SpaDocumentZQ->setOnNewRecord([this](db::Dataset &ds) { SpaDocumentZQNewRecord(ds); });

    SpaDocumentItemZQ = new db::LiveQuery(nullptr, this);
    SpaDocumentItemZQ->setObjectName(QStringLiteral("SpaDocumentItemZQ"));
    SpaDocumentItemZQ->setCachedUpdates(true);
    SpaDocumentItemZQ->setSql(SpaDocumentItemSql);
    SpaDocumentItemZQspadocumentitemid = declare(SpaDocumentItemZQ, "spadocumentitemid", FieldType::Int64, 0, false);
    SpaDocumentItemZQspadocumentid = declare(SpaDocumentItemZQ, "spadocumentid", FieldType::Int64, 0, true);
    SpaDocumentItemZQproductid = declare(SpaDocumentItemZQ, "productid", FieldType::Int64, 0, true);
    SpaDocumentItemZQproductname = declare(SpaDocumentItemZQ, "productname", FieldType::Text, 100, true,
                                           tr("Proizvod"));
    SpaDocumentItemZQrebate = declare(SpaDocumentItemZQ, "rebate", FieldType::Double, 0, true,
                                      tr("Rabat"), QStringLiteral("0.00"));
    SpaDocumentItemZQrebatetype = declare(SpaDocumentItemZQ, "rebatetype", FieldType::Text, 1, true,
                                          tr("TR"));
    SpaDocumentItemZQquantity = declare(SpaDocumentItemZQ, "quantity", FieldType::Double, 0, true,
                                        tr("Količina"), QStringLiteral("0.###"));
    SpaDocumentItemZQprice = declare(SpaDocumentItemZQ, "price", FieldType::Double, 0, true,
                                     tr("Cena"), QStringLiteral("0.00"));
    SpaDocumentItemZQitemvalue = declare(SpaDocumentItemZQ, "itemvalue", FieldType::Double, 0, true,
                                         tr("Vrednost"), QStringLiteral("0.00"));
    SpaDocumentItemZQtaxid = declare(SpaDocumentItemZQ, "taxid", FieldType::Int64, 0, true);
    SpaDocumentItemZQtaxvalue = declare(SpaDocumentItemZQ, "taxvalue", FieldType::Double, 0, true,
                                        tr("Porez"), QStringLiteral("0.00"));
    SpaDocumentItemZQsort = declare(SpaDocumentItemZQ, "sort", FieldType::Int32, 0, true, tr("R.b."));
    SpaDocumentItemZQemployeeid = declare(SpaDocumentItemZQ, "employeeid", FieldType::Int64, 0, true);
    SpaDocumentItemZQprofitpercent = declare(SpaDocumentItemZQ, "profitpercent", FieldType::Double, 0, true,
                                             tr("Procenat"), QStringLiteral("0.00"));
    SpaDocumentItemZQItemTotal = declare(SpaDocumentItemZQ, "ItemTotal", FieldType::Double, 0, false,
                                         tr("Vred.+PDV"), QStringLiteral("0.00"));
    SpaDocumentItemZQProductCode = declare(SpaDocumentItemZQ, "ProductCode", FieldType::Text, 20, false,
                                           tr("Kod"));
    SpaDocumentItemZQEmployeeName = declare(SpaDocumentItemZQ, "EmployeeName", FieldType::Text, 51, false,
                                            tr("Zaposleni"));
    // An item's value is kept unrounded; it is shown in the cents the
    // reports count for it.
    SpaDocumentItemZQitemvalue->setDisplayRounding(&SpaMoney::itemValueCents);
    SpaDocumentItemZQrebate->setRange(-MaxMoney, MaxMoney);
    SpaDocumentItemZQquantity->setRange(-MaxQuantity, MaxQuantity);
    SpaDocumentItemZQprice->setRange(-MaxMoney, MaxMoney);
    SpaDocumentItemZQprofitpercent->setRange(0, 100);
    SpaDocumentItemDS = new db::DataSource(SpaDocumentItemZQ, this);
    SpaDocumentItemZQ->setBeforePost([this](db::Dataset &ds) { CommonBeforePost(ds); });
    SpaDocumentItemZQ->setBeforeDelete([this](db::Dataset &ds) { SpaDocumentItemZQBeforeDelete(ds); });
    SpaDocumentItemZQ->setOnNewRecord([this](db::Dataset &ds) { SpaDocumentItemZQNewRecord(ds); });

    SpaEmployeeCategoryPrZQ = new db::LiveQuery(nullptr, this);
    SpaEmployeeCategoryPrZQ->setObjectName(QStringLiteral("SpaEmployeeCategoryPrZQ"));
    SpaEmployeeCategoryPrZQ->setSql(SpaEmployeeCategoryPrSql);
    SpaEmployeeCategoryPrZQemployeeid = declare(SpaEmployeeCategoryPrZQ, "employeeid", FieldType::Int64, 0, true);
    SpaEmployeeCategoryPrZQcategoryprid = declare(SpaEmployeeCategoryPrZQ, "categoryprid", FieldType::Int64, 0, true);
    SpaEmployeeCategoryPrZQprofitpercent = declare(SpaEmployeeCategoryPrZQ, "profitpercent", FieldType::Double, 0,
                                                   true, tr("Procenat"), QStringLiteral("0.00"));
    SpaEmployeeCategoryPrZQCategoryPrName = declare(SpaEmployeeCategoryPrZQ, "CategoryPrName", FieldType::Text, 50,
                                                    false, tr("Kategorija proizvoda"));
    SpaEmployeeCategoryPrZQprofitpercent->setRange(0, 100);
    SpaEmployeeCategoryPrDS = new db::DataSource(SpaEmployeeCategoryPrZQ, this);

    SpaEmployeeProductZQ = new db::LiveQuery(nullptr, this);
    SpaEmployeeProductZQ->setObjectName(QStringLiteral("SpaEmployeeProductZQ"));
    SpaEmployeeProductZQ->setSql(SpaEmployeeProductSql);
    SpaEmployeeProductZQemployeeid = declare(SpaEmployeeProductZQ, "employeeid", FieldType::Int64, 0, true);
    SpaEmployeeProductZQproductid = declare(SpaEmployeeProductZQ, "productid", FieldType::Int64, 0, true);
    SpaEmployeeProductZQprofitpercent = declare(SpaEmployeeProductZQ, "profitpercent", FieldType::Double, 0, true,
                                                tr("Procenat"), QStringLiteral("0.00"));
    SpaEmployeeProductZQProductName = declare(SpaEmployeeProductZQ, "ProductName", FieldType::Text, 100, false,
                                              tr("Proizvod"));
    SpaEmployeeProductZQprofitpercent->setRange(0, 100);
    SpaEmployeeProductDS = new db::DataSource(SpaEmployeeProductZQ, this);

    SpaPartnerZQ = new db::Query(nullptr, this);
    SpaPartnerZQ->setObjectName(QStringLiteral("SpaPartnerZQ"));
    SpaPartnerZQpartnerid = declare(SpaPartnerZQ, "partnerid", FieldType::Int64, 0, false);
    SpaPartnerZQPartner = declare(SpaPartnerZQ, "Partner", FieldType::Text, 100, false);
    SpaPartnerZQSumValueWithVAT = declare(SpaPartnerZQ, "SumValueWithVAT", FieldType::Double, 0, false);
    SpaPartnerZQSumPaymentValue = declare(SpaPartnerZQ, "SumPaymentValue", FieldType::Double, 0, false);

    SpaPartnerCDS = new db::MemDataset(this);
    SpaPartnerCDS->setObjectName(QStringLiteral("SpaPartnerCDS"));
    declare(SpaPartnerCDS, "partnerid", FieldType::Int32, 0, false);
    declare(SpaPartnerCDS, "Partner", FieldType::Text, 100, false);
    declare(SpaPartnerCDS, "SumValueWithVAT", FieldType::Double, 0, false, tr("Vred.+PDV"),
            QStringLiteral("0.00"));
    declare(SpaPartnerCDS, "SumPaymentValue", FieldType::Double, 0, false, tr("Plaćanje"),
            QStringLiteral("0.00"));
    declare(SpaPartnerCDS, "SumBalance", FieldType::Double, 0, false, tr("Saldo"),
            QStringLiteral("0.00"));
    for (const char *f : {"Partner", "SumValueWithVAT", "SumPaymentValue", "SumBalance"})
        addIndexPair(SpaPartnerCDS, f);
    SpaPartnerCDS->open();
    SpaPartnerDS = new db::DataSource(SpaPartnerCDS, this);

    SpaPartnerDetailZQ = new db::Query(nullptr, this);
    SpaPartnerDetailZQ->setObjectName(QStringLiteral("SpaPartnerDetailZQ"));
    SpaPartnerDetailZQspadocumentid = declare(SpaPartnerDetailZQ, "spadocumentid", FieldType::Int64, 0, false);
    SpaPartnerDetailZQnumber = declare(SpaPartnerDetailZQ, "number", FieldType::Text, 30, true);
    SpaPartnerDetailZQdocumentdatetime = declare(SpaPartnerDetailZQ, "documentdatetime", FieldType::DateTime, 0, true);
    SpaPartnerDetailZQcomment = declare(SpaPartnerDetailZQ, "comment", FieldType::Text, 255, false);
    SpaPartnerDetailZQSumValueWithVAT = declare(SpaPartnerDetailZQ, "SumValueWithVAT", FieldType::Double, 0, false);
    SpaPartnerDetailZQSumPaymentValue = declare(SpaPartnerDetailZQ, "SumPaymentValue", FieldType::Double, 0, false);

    SpaPartnerDetailCDS = new db::MemDataset(this);
    SpaPartnerDetailCDS->setObjectName(QStringLiteral("SpaPartnerDetailCDS"));
    declare(SpaPartnerDetailCDS, "spadocumentid", FieldType::Int32, 0, false);
    declare(SpaPartnerDetailCDS, "number", FieldType::Text, 30, false, tr("Broj"));
    declare(SpaPartnerDetailCDS, "documentdatetime", FieldType::DateTime, 0, false, tr("Datum i vreme"));
    declare(SpaPartnerDetailCDS, "comment", FieldType::Text, 255, false, tr("Komentar"));
    declare(SpaPartnerDetailCDS, "SumValueWithVAT", FieldType::Double, 0, false, tr("Vred.+PDV"),
            QStringLiteral("0.00"));
    declare(SpaPartnerDetailCDS, "SumPaymentValue", FieldType::Double, 0, false, tr("Plaćanje"),
            QStringLiteral("0.00"));
    declare(SpaPartnerDetailCDS, "SumBalance", FieldType::Double, 0, false, tr("Saldo"),
            QStringLiteral("0.00"));
    for (const char *f : {"number", "documentdatetime", "comment", "SumValueWithVAT", "SumPaymentValue", "SumBalance"})
        addIndexPair(SpaPartnerDetailCDS, f);
    SpaPartnerDetailCDS->open();
    SpaPartnerDetailDS = new db::DataSource(SpaPartnerDetailCDS, this);

    const QString money = QStringLiteral("0.00");
    const auto newLines = [this](const char *name) {
        auto *ds = new db::MemDataset(this);
        ds->setObjectName(QString::fromLatin1(name));
        return ds;
    };
    // Sortable by the listed fields, opened, with its data source.
    const auto sortable = [this](db::MemDataset *ds, std::initializer_list<const char *> fields) {
        for (const char *f : fields)
            addIndexPair(ds, f);
        ds->open();
        return new db::DataSource(ds, this);
    };

    SpaCommissionCDS = newLines("SpaCommissionCDS");
    declare(SpaCommissionCDS, "employeeid", FieldType::Int64, 0, false);
    declare(SpaCommissionCDS, "Employee", FieldType::Text, 100, false, tr("Zaposleni"));
    declare(SpaCommissionCDS, "Items", FieldType::Int64, 0, false, tr("Stavki"));
    declare(SpaCommissionCDS, "SumValue", FieldType::Double, 0, false, tr("Vrednost"), money);
    declare(SpaCommissionCDS, "SumCommission", FieldType::Double, 0, false, tr("Zarada"), money);
    SpaCommissionDS = sortable(SpaCommissionCDS, {"Employee", "Items", "SumValue", "SumCommission"});

    SpaCommissionItemsCDS = newLines("SpaCommissionItemsCDS");
    declare(SpaCommissionItemsCDS, "spadocumentitemid", FieldType::Int64, 0, false);
    declare(SpaCommissionItemsCDS, "number", FieldType::Text, 30, false, tr("Broj"));
    declare(SpaCommissionItemsCDS, "documentdatetime", FieldType::DateTime, 0, false, tr("Datum i vreme"));
    declare(SpaCommissionItemsCDS, "Partner", FieldType::Text, 100, false, tr("Klijent"));
    declare(SpaCommissionItemsCDS, "productname", FieldType::Text, 100, false, tr("Proizvod"));
    declare(SpaCommissionItemsCDS, "quantity", FieldType::Double, 0, false, tr("Količina"), QStringLiteral("0.###"));
    declare(SpaCommissionItemsCDS, "ItemValue", FieldType::Double, 0, false, tr("Vrednost"), money);
    declare(SpaCommissionItemsCDS, "profitpercent", FieldType::Double, 0, false, tr("Procenat"), money);
    declare(SpaCommissionItemsCDS, "Commission", FieldType::Double, 0, false, tr("Zarada"), money);
    SpaCommissionItemsDS = sortable(SpaCommissionItemsCDS, {"number", "documentdatetime", "Partner", "productname",
                                                            "quantity", "ItemValue", "profitpercent", "Commission"});

    SpaAuditCDS = newLines("SpaAuditCDS");
    declare(SpaAuditCDS, "changedat", FieldType::DateTime, 0, false, tr("Vreme"));
    declare(SpaAuditCDS, "changedby", FieldType::Text, 190, false, tr("Nalog"));
    declare(SpaAuditCDS, "Kind", FieldType::Text, 40, false, tr("Promena"));
    declare(SpaAuditCDS, "Employee", FieldType::Text, 100, false, tr("Zaposleni"));
    declare(SpaAuditCDS, "Rule", FieldType::Text, 100, false, tr("Kat./proizvod"));
    declare(SpaAuditCDS, "oldpercent", FieldType::Double, 0, false, tr("Stari %"), money);
    declare(SpaAuditCDS, "newpercent", FieldType::Double, 0, false, tr("Novi %"), money);
    declare(SpaAuditCDS, "Range", FieldType::Text, 60, false, tr("Period"));
    declare(SpaAuditCDS, "itemschanged", FieldType::Int64, 0, false, tr("Stavki"));
    declare(SpaAuditCDS, "commissionbefore", FieldType::Double, 0, false, tr("Zarada pre"), money);
    declare(SpaAuditCDS, "commissionafter", FieldType::Double, 0, false, tr("Zarada posle"), money);
    SpaAuditDS = sortable(SpaAuditCDS, {"changedat", "changedby", "Kind", "Employee", "Rule", "oldpercent",
                                        "newpercent", "Range", "itemschanged", "commissionbefore",
                                        "commissionafter"});

    // The book's lines: one employee's day sheet, and the no-shows of a period.
    for (db::MemDataset **lines : {&SpaDaySheetCDS, &SpaNoShowCDS}) {
        *lines = newLines(lines == &SpaDaySheetCDS ? "SpaDaySheetCDS" : "SpaNoShowCDS");
        declare(*lines, "starttime", FieldType::DateTime, 0, false, tr("Početak"));
        declare(*lines, "EndTime", FieldType::Text, 5, false, tr("Kraj"));
        declare(*lines, "Employee", FieldType::Text, 100, false, tr("Zaposleni"));
        declare(*lines, "Client", FieldType::Text, 100, false, tr("Klijent"));
        declare(*lines, "Services", FieldType::Text, 255, false, tr("Usluge"));
        declare(*lines, "State", FieldType::Text, 20, false, tr("Stanje"));
        declare(*lines, "note", FieldType::Text, 255, false, tr("Napomena"));
    }
    SpaDaySheetDS = sortable(SpaDaySheetCDS, {"starttime", "Employee", "Client", "Services", "State"});
    SpaNoShowDS = sortable(SpaNoShowCDS, {"starttime", "Employee", "Client", "Services", "State"});

    SpaStatementCDS = newLines("SpaStatementCDS");
    declare(SpaStatementCDS, "Line", FieldType::Int64, 0, false, tr("Rb."));
    declare(SpaStatementCDS, "documentdatetime", FieldType::DateTime, 0, false, tr("Datum i vreme"));
    declare(SpaStatementCDS, "number", FieldType::Text, 30, false, tr("Broj"));
    declare(SpaStatementCDS, "Description", FieldType::Text, 255, false, tr("Opis"));
    declare(SpaStatementCDS, "Debit", FieldType::Double, 0, false, tr("Duguje"), money);
    declare(SpaStatementCDS, "Credit", FieldType::Double, 0, false, tr("Potražuje"), money);
    declare(SpaStatementCDS, "Balance", FieldType::Double, 0, false, tr("Saldo"), money);
    SpaStatementDS = sortable(SpaStatementCDS, {"Line", "documentdatetime", "number", "Description", "Debit", "Credit",
                                                "Balance"});
}

void TSpaDM::SetZConnection(db::Connection *connection)
{
    host::TCustomDM::SetZConnection(connection);
    for (db::Query *q : {static_cast<db::Query *>(SpaDocumentZQ), static_cast<db::Query *>(SpaDocumentItemZQ),
                         static_cast<db::Query *>(SpaEmployeeCategoryPrZQ),
                         static_cast<db::Query *>(SpaEmployeeProductZQ), SpaPartnerZQ, SpaPartnerDetailZQ}) {
        if (q->isActive())
            q->close();
        q->setConnection(connection);
    }
}

void TSpaDM::DataModuleCreate()
{
    host::TCustomDM::DataModuleCreate();
    FValidator = std::make_unique<host::TValidator>(FFieldValidations);
    m_fieldCalcLock = false;
}

void TSpaDM::CreateFieldValidations()
{
    FFieldValidations.clear();
    FFieldValidations.push_back(host::FieldValidation(SpaDocumentZQdocumentdatetime, true, host::TestDate,
                                                     host::_CMN_FIELD_REQUIRED_ERR, host::_CMN_FIELD_INVALIDE_ERR));
    // The number must be non-empty and used by no other work order.
    FFieldValidations.push_back(host::FieldValidation(
        SpaDocumentZQnumber, true,
        [](db::Field &field) {
            return host::TestZeroLength(field)
                && host::TestUnique(field, QStringLiteral("spadocument"), QStringLiteral("number"),
                                    QStringLiteral("spadocumentid"), QString(), 0);
        },
        // Only a taken number fails the test (an empty one is refused as
        // missing), so the message says that it is taken.
        host::_CMN_FIELD_REQUIRED_ERR, LoadResString(_SPA_NUMBER_TAKEN_ERR)));
    // The payment is stored in a column that takes no NULL: a cleared
    // payment is refused as missing before the database sees it.
    FFieldValidations.push_back(host::FieldValidation(SpaDocumentZQpaymentvalue, true, {},
                                                     host::_CMN_FIELD_REQUIRED_ERR, host::_CMN_FIELD_INVALIDE_ERR));
}

void TSpaDM::CreateRelations() {}

int TSpaDM::GetSpaDocIndex(const QDateTime &dateTime)
{
    // The year start comes from a date-time value, never from typed text, so
    // it is safe to put into the statement.
    const QString yearStart = dateTime.toString(QStringLiteral("yyyy")) + QStringLiteral("-01-01");
    db::Query query(ZConnection());
    query.setSql(QStringLiteral("SELECT COUNT(spadocumentid) AS spadoccount FROM spadocument")
                 + QStringLiteral(" WHERE documentdatetime >= %1").arg(u'\'' + yearStart + u'\''));
    query.open();
    query.first();
    const int result = int(query.fieldByName(QStringLiteral("spadoccount")).asInt64()) + 1;
    query.close();

    // After a deletion (or another workstation's save) the count can name a
    // number that is taken; then the next free ordinal of the year follows.
    const QString suffix = u'/' + dateTime.toString(QStringLiteral("yy"));
    db::Connection *connection = ZConnection();
    const db::RowSet taken = connection->query(
        QStringLiteral("SELECT COUNT(*) FROM spadocument WHERE number = :number"),
        {{QStringLiteral("number"), QString::number(result) + suffix}});
    if (taken.rows.empty() || taken.rows.front().int64(0) == 0)
        return result;
    QSet<qint64> used;
    connection->queryEach(QStringLiteral("SELECT number FROM spadocument WHERE number LIKE :pattern"),
                          {{QStringLiteral("pattern"), u'%' + suffix}}, [&used, &suffix](const db::Record &row) {
                              const QString number = row.text(0);
                              bool ok = false;
                              const qint64 ordinal = number.left(number.size() - suffix.size()).toLongLong(&ok);
                              if (ok)
                                  used.insert(ordinal);
                          });
    qint64 next = result;
    while (used.contains(next))
        ++next;
    return int(next);
}

QString TSpaDM::NewDocumentNumber(const QDateTime &dateTime)
{
    return QString::number(GetSpaDocIndex(dateTime)) + u'/' + dateTime.toString(QStringLiteral("yy"));
}

void TSpaDM::LockNumbering(const QDateTime &dateTime)
{
    const QDateTime yearStart(QDate(dateTime.date().year(), 1, 1), QTime(0, 0));
    ZConnection()->query(QStringLiteral("SELECT COUNT(*) FROM spadocument WHERE documentdatetime >= :start FOR UPDATE"),
                         {{QStringLiteral("start"), yearStart}});
}

bool TSpaDM::DocumentNumberTaken(const QString &number)
{
    return !host::TestUnique(*SpaDocumentZQnumber, QStringLiteral("spadocument"), QStringLiteral("number"),
                             QStringLiteral("spadocumentid"), QString(), 0);
}

void TSpaDM::SpaDocumentZQNewRecord(db::Dataset &dataSet)
{
    Q_UNUSED(dataSet);
    const QDateTime now = QDateTime::currentDateTime();
    SpaDocumentZQdocumentdatetime->setDateTime(now);
    const int index = GetSpaDocIndex(SpaDocumentZQdocumentdatetime->asDateTime());
    SpaDocumentZQnumber->setString(QString::number(index) + u'/'
                                   + SpaDocumentZQdocumentdatetime->asDateTime().toString(QStringLiteral("yy")));
    m_proposedNumber = SpaDocumentZQnumber->asString();
    int userId = 0;
    QString userName;
    GetPublisher(userId, userName, true);
    SpaDocumentZQuserid->setInt64(userId);
}

// A payment is stored as the cents it is shown and counted as.
void TSpaDM::SpaDocumentZQBeforePost(db::Dataset &dataSet)
{
    if (!SpaDocumentZQpaymentvalue->isNull()) {
        const double payment = SpaDocumentZQpaymentvalue->asDouble();
        const double cents = SpaMoney::cents(payment);
        if (cents != payment)
            SpaDocumentZQpaymentvalue->setDouble(cents);
    }
    CommonBeforePost(dataSet);
}

void TSpaDM::SpaDocumentItemZQNewRecord(db::Dataset &dataSet)
{
    Q_UNUSED(dataSet);
    m_fieldCalcLock = true;
    SpaDocumentItemZQrebate->setDouble(0);
    SpaDocumentItemZQrebatetype->setString(QStringLiteral("P"));
    SpaDocumentItemZQquantity->setDouble(1);
    // The new row's own position, after the others (the count includes it),
    // instead of the table's default 0 until a product is chosen.
    SpaDocumentItemZQsort->setInt64(std::max(1, SpaDocumentItemZQ->recordCount()));
    m_fieldCalcLock = false;
}

bool TSpaDM::UserIsManager() const
{
    auto security = host::getModule<host::ISecurityModule>(GlobalConsole.get());
    return !security || security->GetRole() == host::ISecurityModule::Role::Manager;
}

QString TSpaDM::ManagerOnlyText()
{
    return tr("Samo menadžer sme da menja procente profita, da ih preračunava i da briše radne naloge.");
}

// Names a user through the security module. With CurrentUser the logged-in
// user is asked for, otherwise the user with the given id. Found: the id and
// "first last"; not found: -1 and an empty name; no security module: both
// stay as they were.
void TSpaDM::GetPublisher(int &userId, QString &userName, bool CurrentUser)
{
    auto security = host::getModule<host::ISecurityModule>(GlobalConsole.get());
    if (!security)
        return;
    host::TUserDesc user;
    if (!CurrentUser)
        user.UserID = userId;
    if (security->GetUser(user, !CurrentUser)) {
        userId = user.UserID;
        userName = user.FirstName + u' ' + user.LastName;
    } else {
        userId = -1;
        userName.clear();
    }
}

void TSpaDM::FieldCalcAssign(const db::Field::ChangeHandler &handler, const std::vector<db::Field *> &fields)
{
    for (db::Field *f : fields)
        f->setOnChange(handler);
}

void TSpaDM::SpaDocumentItemZQBeforeDelete(db::Dataset &dataSet)
{
    CommonBeforeDelete(dataSet);
    RecalcDocItemSortNum(SpaDocumentItemZQsort->asInt());
}

// Closes the gap a deleted item leaves: every later item moves up by one.
// Runs before the delete, on the cache only.
void TSpaDM::RecalcDocItemSortNum(int sortNum)
{
    db::LiveQuery *ds = SpaDocumentItemZQ;
    const db::Bookmark mark = ds->bookmark();
    ds->disableControls();
    try {
        ds->first();
        while (!ds->eof()) {
            if (SpaDocumentItemZQsort->asInt() > sortNum) {
                if (ds->state() == db::DatasetState::Browse)
                    ds->edit();
                SpaDocumentItemZQsort->setInt64(SpaDocumentItemZQsort->asInt() - 1);
                ds->post();
            }
            ds->next();
        }
    } catch (...) {
        if (ds->bookmarkValid(mark))
            ds->gotoBookmark(mark);
        ds->enableControls();
        throw;
    }
    if (ds->bookmarkValid(mark))
        ds->gotoBookmark(mark);
    ds->enableControls();
}

// Two statements per call on a temporary query: the largest category rule and
// the largest product rule of the employee for the product. The ids are bound,
// so the connection prepares each statement once however often it runs.
double TSpaDM::ResolveProfitPercent(qint64 employeeId, qint64 productId)
{
    double category = 0;
    double product = 0;
    db::Query query(ZConnection());
    query.setSql(QStringLiteral("SELECT sec.profitpercent FROM spaemployeecategorypr AS sec INNER JOIN "
                                "productcategorypr AS pcp ON sec.categoryprid = pcp.categoryprid WHERE "
                                "sec.employeeid = :employeeid and pcp.productid = :productid "
                                "ORDER BY sec.profitpercent DESC"));
    query.setParam(QStringLiteral("employeeid"), qlonglong(employeeId));
    query.setParam(QStringLiteral("productid"), qlonglong(productId));
    query.open();
    if (!query.isEmpty()) {
        query.first();
        db::Field &percent = query.fieldByName(QStringLiteral("profitpercent"));
        category = percent.asDouble();
        while (!query.eof()) {
            if (percent.asDouble() > category)
                category = percent.asDouble();
            query.next();
        }
    }
    query.close();
    query.setSql(QStringLiteral("SELECT sep.profitpercent FROM spaemployeeproduct AS sep WHERE "
                                "sep.employeeid = :employeeid and sep.productid = :productid "
                                "ORDER BY sep.profitpercent DESC"));
    query.open();
    if (!query.isEmpty()) {
        query.first();
        product = query.fieldByName(QStringLiteral("profitpercent")).asDouble();
    }
    query.close();
    if (product > 0)
        return product;
    if (category > 0)
        return category;
    return 0;
}

QString TSpaDM::NewSaveToken()
{
    QString token;
    for (int i = 0; i < 2; ++i)
        token += QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    return token;
}

db::RowSet TSpaDM::CausalRead(db::Connection *connection, const QString &sql, const db::Params &params)
{
    // A cluster node first applies every write-set the cluster certified
    // before this read, also one whose own node died before it answered.
    if (connection->isClusterNode())
        return connection->query(QStringLiteral("SET STATEMENT wsrep_sync_wait = 1 FOR ") + sql, params);
    return connection->query(sql, params);
}

db::RowSet TSpaDM::StoredWorkOrder(const QString &token)
{
    return CausalRead(ZConnection(),
                      QStringLiteral("SELECT sd.*, CONCAT(p.name,'') AS Partner FROM spadocument AS sd "
                                     "LEFT JOIN partner AS p ON sd.partnerid = p.partnerid "
                                     "WHERE sd.savetoken = :token"),
                      {{QStringLiteral("token"), token}});
}

std::optional<qint64> TSpaDM::StoredRecalculation(const QString &token, db::Connection *on)
{
    const db::RowSet rows = CausalRead(on ? on : ZConnection(),
                                       QStringLiteral("SELECT itemschanged FROM spaaudit WHERE runtoken = :token"),
                                       {{QStringLiteral("token"), token}});
    if (rows.rows.empty())
        return std::nullopt;
    return rows.rows.front().int64(0);
}

QByteArray TSpaDM::SchemaStep(int version)
{
    if (version < 1)
        return {};
    QFile file(QStringLiteral(":/spa/schema/%1.sql").arg(version, 4, 10, QLatin1Char('0')));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray TSpaDM::SchemaSql()
{
    QByteArray all;
    for (int version = 1;; ++version) {
        const QByteArray step = SchemaStep(version);
        if (step.isEmpty())
            return all;
        all += step + "\n;\n";
    }
}

// --- the profit recalculation over a date range
//
// The rule of ResolveProfitPercent for every item at once: the largest
// product rule of the item's employee for its product when positive, else
// the largest category rule over the product's categories when positive,
// else 0. The rules window wrote the result as text with two decimals,
// rounded from the double's exact binary value (QString::number 'f' 2); the
// server's own rounding goes by the shortest decimal text instead (1.005
// would give 1.01 where the window wrote 1.00). So the two-decimal form of
// every rule value is made here, by the same call as ever, and handed to the
// statements in a session table.

namespace {

const QString RoundingTable = QStringLiteral(
    "CREATE TEMPORARY TABLE IF NOT EXISTS spa_profitrounding (percent DOUBLE NOT NULL PRIMARY KEY, "
    "rounded DOUBLE NOT NULL) ENGINE=MEMORY");
constexpr int RoundingRowsPerInsert = 500;

// The resolved percentage, and the value a recalculation stores for it.
const QString Resolved = QStringLiteral(
    "(CASE WHEN pr.percent > 0 THEN pr.percent WHEN cr.percent > 0 THEN cr.percent ELSE 0 END)");
const QString Written = QStringLiteral(
    "(CASE WHEN pr.percent > 0 OR cr.percent > 0 THEN m.rounded ELSE 0 END)");
// Left alone: the stored value is the rule's, or its two-decimal form.
const QString Changes = QStringLiteral("(NOT (sdi.profitpercent <=> %1) AND NOT (sdi.profitpercent <=> %2))")
                            .arg(Resolved, Written);

// The items with their rules, and the condition that keeps the items of the
// range. The date condition is on the work order, so an item without one
// never matches.
const QString ItemsWithRules =
    QStringLiteral("spadocumentitem AS sdi INNER JOIN spadocument AS sd ON sd.spadocumentid = sdi.spadocumentid "
                   "LEFT JOIN (SELECT employeeid, productid, MAX(profitpercent) AS percent FROM spaemployeeproduct "
                   "GROUP BY employeeid, productid) AS pr "
                   "ON pr.employeeid = sdi.employeeid AND pr.productid = sdi.productid "
                   "LEFT JOIN (SELECT sec.employeeid, pcp.productid, MAX(sec.profitpercent) AS percent "
                   "FROM spaemployeecategorypr AS sec INNER JOIN productcategorypr AS pcp "
                   "ON pcp.categoryprid = sec.categoryprid GROUP BY sec.employeeid, pcp.productid) AS cr "
                   "ON cr.employeeid = sdi.employeeid AND cr.productid = sdi.productid "
                   "LEFT JOIN spa_profitrounding AS m ON m.percent = ")
    + Resolved;

// The same rules, read into tables of the session first: the update then
// joins no derived table. (The server runs the items' trigger of a prepared
// update that reads derived tables or subqueries with the account's own
// rights instead of the trigger's, and its role check would be refused.)
const QString RuleTables[] = {
    QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS spa_productrule (employeeid BIGINT NOT NULL, "
                   "productid BIGINT NOT NULL, percent DOUBLE, PRIMARY KEY (employeeid, productid)) ENGINE=MEMORY"),
    QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS spa_categoryrule (employeeid BIGINT NOT NULL, "
                   "productid BIGINT NOT NULL, percent DOUBLE, PRIMARY KEY (employeeid, productid)) ENGINE=MEMORY"),
};
const QString FillRuleTables[] = {
    QStringLiteral("DELETE FROM spa_productrule"),
    QStringLiteral("DELETE FROM spa_categoryrule"),
    QStringLiteral("INSERT INTO spa_productrule (employeeid, productid, percent) SELECT employeeid, productid, "
                   "MAX(profitpercent) FROM spaemployeeproduct GROUP BY employeeid, productid"),
    QStringLiteral("INSERT INTO spa_categoryrule (employeeid, productid, percent) SELECT sec.employeeid, "
                   "pcp.productid, MAX(sec.profitpercent) FROM spaemployeecategorypr AS sec INNER JOIN "
                   "productcategorypr AS pcp ON pcp.categoryprid = sec.categoryprid "
                   "GROUP BY sec.employeeid, pcp.productid"),
};
const QString ItemsWithRuleTables =
    QStringLiteral("spadocumentitem AS sdi INNER JOIN spadocument AS sd ON sd.spadocumentid = sdi.spadocumentid "
                   "LEFT JOIN spa_productrule AS pr ON pr.employeeid = sdi.employeeid AND pr.productid = sdi.productid "
                   "LEFT JOIN spa_categoryrule AS cr ON cr.employeeid = sdi.employeeid AND cr.productid = sdi.productid "
                   "LEFT JOIN spa_profitrounding AS m ON m.percent = ")
    + Resolved;

QString inRange(qint64 employeeId)
{
    return QStringLiteral(" WHERE sd.documentdatetime >= :startdate AND sd.documentdatetime <= :enddate")
        + (employeeId > 0 ? QStringLiteral(" AND sdi.employeeid = :employeeid") : QString());
}

db::Params rangeParams(const QDate &start, const QDate &end, qint64 employeeId)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    db::Params params{{QStringLiteral("startdate"), start.toString(format) + QStringLiteral(" 00:00:00")},
                      {QStringLiteral("enddate"), end.toString(format) + QStringLiteral(" 23:59:59")}};
    if (employeeId > 0)
        params.set(QStringLiteral("employeeid"), qlonglong(employeeId));
    return params;
}

void rollbackQuietly(db::Connection *connection)
{
    try {
        if (connection->inTransaction())
            connection->rollback();
    } catch (...) {
        // The error that stopped the run is the one to report; a lost
        // connection has rolled the transaction back on the server already.
    }
}

} // namespace

// The two-decimal form of every positive rule value. With lockRules the
// rules read are share-locked until the transaction ends, so that the update
// that follows finds no value that is not in the table.
void TSpaDM::FillProfitRounding(db::Connection *connection, bool lockRules)
{
    connection->execute(QStringLiteral("DELETE FROM spa_profitrounding"));
    const QString lock = lockRules ? QStringLiteral(" LOCK IN SHARE MODE") : QString();
    std::set<double> values;
    for (const QString &table : {QStringLiteral("spaemployeeproduct"), QStringLiteral("spaemployeecategorypr")}) {
        connection->queryEach(QStringLiteral("SELECT profitpercent FROM %1 WHERE profitpercent > 0").arg(table) + lock,
                              {}, [&values](const db::Record &row) { values.insert(row.dbl(0)); });
    }
    auto next = values.cbegin();
    while (next != values.cend()) {
        QString sql = QStringLiteral("INSERT INTO spa_profitrounding (percent, rounded) VALUES ");
        db::Params params;
        for (int n = 0; n < RoundingRowsPerInsert && next != values.cend(); ++n, ++next) {
            if (n > 0)
                sql += u',';
            const QString suffix = QString::number(n);
            sql += QStringLiteral("(:p%1,:r%1)").arg(suffix);
            params.set(u'p' + suffix, *next);
            // Text with a point and two decimals, converted by the server as
            // the window's update statement always had it converted.
            params.set(u'r' + suffix, QString::number(*next, 'f', 2));
        }
        connection->execute(sql, params);
    }
}

TSpaRecalcPreview TSpaDM::PreviewProfitRecalculation(const QDate &start, const QDate &end, qint64 employeeId,
                                                      db::Connection *on)
{
    db::Connection *connection = on ? on : ZConnection();
    connection->execute(RoundingTable);
    // The commissions are the sums of the items' cents, as the commission
    // report and the audit record count them; "after" takes each item at the
    // percentage the run would store.
    const QString after = QStringLiteral("(CASE WHEN %1 THEN %2 ELSE sdi.profitpercent END)").arg(Changes, Written);
    const QString sql =
        QStringLiteral("SELECT a.employeeid, CONCAT(e.firstname,' ',e.lastname) AS EmployeeName, a.items, a.changed, "
                       "a.commissionbefore, a.commissionafter FROM (SELECT sdi.employeeid, COUNT(*) AS items, "
                       "CAST(SUM(%1) AS SIGNED) AS changed, ")
            .arg(Changes)
        + SpaMoney::sumOfItemCommissionsSql(QStringLiteral("sdi")) + QStringLiteral(" AS commissionbefore, ")
        + SpaMoney::sumOfItemCommissionsAtSql(QStringLiteral("sdi"), after) + QStringLiteral(" AS commissionafter FROM ")
        + ItemsWithRules + inRange(employeeId)
        + QStringLiteral(" GROUP BY sdi.employeeid) AS a LEFT JOIN employee AS e ON e.employeeid = a.employeeid "
                         "ORDER BY EmployeeName, a.employeeid");
    TSpaRecalcPreview preview;
    // One snapshot for the rule values and the items.
    connection->begin();
    try {
        FillProfitRounding(connection, false);
        connection->queryEach(sql, rangeParams(start, end, employeeId), [&preview](const db::Record &row) {
            TSpaRecalcLine line;
            line.EmployeeID = row.int64(0);
            line.EmployeeName = row.text(1);
            line.Items = row.int64(2);
            line.Changed = row.int64(3);
            line.CommissionBefore = SpaMoney::cents(row.dbl(4));
            line.CommissionAfter = SpaMoney::cents(row.dbl(5));
            preview.Items += line.Items;
            preview.Changed += line.Changed;
            preview.CommissionBefore += line.CommissionBefore;
            preview.CommissionAfter += line.CommissionAfter;
            preview.Lines.push_back(std::move(line));
        });
        connection->commit();
    } catch (...) {
        rollbackQuietly(connection);
        throw;
    }
    // The totals are sums of the cents shown per employee.
    preview.CommissionBefore = SpaMoney::cents(preview.CommissionBefore);
    preview.CommissionAfter = SpaMoney::cents(preview.CommissionAfter);
    return preview;
}

qint64 TSpaDM::RecalculateProfitPercents(const QDate &start, const QDate &end, qint64 employeeId,
                                         db::Connection *on, const QString &token)
{
    db::Connection *connection = on ? on : ZConnection();
    connection->execute(RoundingTable);
    for (const QString &table : RuleTables)
        connection->execute(table);
    const QString sql = QStringLiteral("UPDATE ") + ItemsWithRuleTables + QStringLiteral(" SET sdi.profitpercent = ")
        + Written + inRange(employeeId) + QStringLiteral(" AND ") + Changes;
    // The range's commission (in cents, as the reports sum it) before and
    // after the update, for the audit record: both reads see the same
    // snapshot, the second with the update's own changes.
    const QString commission = QStringLiteral("SELECT ") + SpaMoney::sumOfItemCommissionsSql(QStringLiteral("sdi"))
        + QStringLiteral(" FROM spadocumentitem AS sdi INNER JOIN spadocument AS sd "
                         "ON sd.spadocumentid = sdi.spadocumentid")
        + inRange(employeeId);
    const db::Params params = rangeParams(start, end, employeeId);
    const auto commissionNow = [&] {
        const db::RowSet rows = connection->query(commission, params);
        return rows.rows.empty() ? 0.0 : SpaMoney::cents(rows.rows.front().dbl(0));
    };
    qint64 changed = 0;
    connection->begin();
    try {
        FillProfitRounding(connection, true);
        for (const QString &step : FillRuleTables)
            connection->execute(step);
        const double before = commissionNow();
        changed = qint64(connection->execute(sql, params));
        const double after = commissionNow();
        // The record goes in with the run's changes or not at all.
        const QString format = QStringLiteral("yyyy-MM-dd");
        connection->execute(QStringLiteral("CALL spa_audit_recalculation(:rangestart, :rangeend, :employeeid, "
                                           ":items, :before, :after, :token)"),
                            {{QStringLiteral("rangestart"), start.toString(format)},
                             {QStringLiteral("rangeend"), end.toString(format)},
                             {QStringLiteral("employeeid"), qlonglong(employeeId > 0 ? employeeId : 0)},
                             {QStringLiteral("items"), qlonglong(changed)},
                             {QStringLiteral("before"), before},
                             {QStringLiteral("after"), after},
                             {QStringLiteral("token"), token}});
        connection->commit();
    } catch (...) {
        rollbackQuietly(connection);
        throw;
    }
    return changed;
}
