/*
 * Fills a fixture's database with employees, a client, services and commission rules, and adds
 * appointments on demand. Each service is stored in the product table and also given to the fake
 * console's product module under the same code, so both describe the same product.
 */
#include "tests/spa/support/booksupport.h"

#include "tests/spa/support/spafixture.h"

namespace spatest {

namespace {

host::TProductDesc product(SpaFixture &fx, const char *code, const char *name, double price, double tax)
{
    host::TProductDesc p;
    p.Code = QString::fromLatin1(code);
    p.Name = QString::fromUtf8(name);
    p.Price = price;
    p.TaxRate = tax;
    p.ProductID = fx.addProduct(p.Code, QString(), p.Name, p.Price, p.TaxRate);
    // addProduct inserts a tax row of its own and returns only the product's id, so the tax id is
    // read back from the stored product.
    p.TaxID = int(fx.scalar(QStringLiteral("SELECT taxid FROM product WHERE productid = :id"),
                            {{QStringLiteral("id"), p.ProductID}})
                      .toLongLong());
    fx.console().product->willFind(p.Code, true, false, {p});
    return p;
}

} // namespace

BookSetup::BookSetup(SpaFixture &f)
    : fx(f)
{
    mila = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
    vera = fx.addEmployee(QStringLiteral("Vera"), QStringLiteral("Verić"));
    client = fx.addPartner(QStringLiteral("Jovana Jović"));
    massage = product(fx, "M1", "Masaža", 12.5, 20);
    peeling = product(fx, "P1", "Piling", 33.33, 10);
    fx.addProductRule(mila, massage.ProductID, 15);
    const qint64 category = fx.addCategory(QStringLiteral("Nega"));
    fx.putInCategory(peeling.ProductID, category);
    // Peeling has no product rule for Mila, only this one through its category, so the two
    // services reach their percentages by different routes.
    fx.addCategoryRule(mila, category, 7.5);
    TSpaBook::SetServiceMinutes(&fx.connection(), massage.ProductID, 45);
    TSpaBook::SetServiceMinutes(&fx.connection(), peeling.ProductID, 30);
}

qint64 BookSetup::book(qint64 employee, const QDateTime &start, int minutes, const QString &state)
{
    db::Connection &c = fx.connection();
    c.execute(QStringLiteral("INSERT INTO spaappointment (employeeid, partnerid, starttime, minutes, state) "
                             "VALUES (:e, :p, :s, :m, :state)"),
              {{QStringLiteral("e"), employee},
               {QStringLiteral("p"), client},
               {QStringLiteral("s"), start},
               {QStringLiteral("m"), minutes},
               {QStringLiteral("state"), state}});
    // Read before the service rows go in, because their inserts can replace the connection's last
    // id.
    const qint64 id = qint64(c.lastInsertId());
    int sort = 0;
    // Massage gets sort 1 and 45 minutes, peeling sort 2 and 30. These lengths repeat the ones set
    // in the constructor, so change both together; the appointment's own minutes are not compared
    // with their sum of 75.
    for (const host::TProductDesc *p : {&massage, &peeling})
        c.execute(QStringLiteral("INSERT INTO spaappointmentservice (spaappointmentid, productid, productname, minutes, "
                                 "sort) VALUES (:a, :p, :n, :m, :s)"),
                  {{QStringLiteral("a"), id},
                   {QStringLiteral("p"), p->ProductID},
                   {QStringLiteral("n"), p->Name},
                   {QStringLiteral("m"), p == &massage ? 45 : 30},
                   {QStringLiteral("s"), ++sort}});
    return id;
}

} // namespace spatest
