// The product pick list opened from the work-order editor: its lines show
// prices with tax whichever way it is opened, also when the keys of the
// editor's Ctrl+Space are let go while the list is already up.

#include "tst_detail_fixture.h"

#include "spa/forms/SpaSelectProductUnit.h"

#include <QListWidget>
#include <QToolButton>

namespace spatest {
// A lookup as the product module saw it, for failure messages.
void PrintTo(const FakeProductModule::FindCall &call, std::ostream *os)
{
    *os << '"' << call.text.toStdString() << '"' << (call.byCode ? " by code" : "")
        << (call.byBarCode ? " by bar code" : "");
}
} // namespace spatest

namespace {

using Find = spatest::FakeProductModule::FindCall;

// One way of opening the list from an item row.
struct Opening
{
    const char *name;
    const char *field; // the cell typed into
    const char *text;
    Find lookup;       // the one lookup the list is filled from
    bool byKeys;       // Ctrl+Space, its keys let go in the list; else the "..." button
};

void PrintTo(const Opening &opening, std::ostream *os)
{
    *os << opening.name;
}

class DetailPickListKeysTest : public DetailTest, public testing::WithParamInterface<Opening>
{
protected:
    // The "..." button of the grid's current cell.
    QToolButton *ellipsisButton() const
    {
        for (QToolButton *button : form->DocumentItemDBG->viewport()->findChildren<QToolButton *>()) {
            if (button->text() == QStringLiteral("...") && button->isVisible())
                return button;
        }
        return nullptr;
    }
};

TEST_P(DetailPickListKeysTest, ShowsPricesWithTax)
{
    const Opening &o = GetParam();
    const host::TProductDesc back = product(QStringLiteral("M1"), QStringLiteral("Masaža leđa"), 100, 20);
    const host::TProductDesc face = product(QStringLiteral("M2"), QStringLiteral("Masaža lica"), 50, 10);
    fx.console().product->willFind(o.lookup.text, o.lookup.byCode, o.lookup.byBarCode, {back, face});

    QStringList prices;
    QString releasedIn;
    dialogs.expectModal(QStringLiteral("Izaberite proizvod"), [&](QDialog &dialog) {
        auto &list = static_cast<TSpaSelectProductForm &>(dialog);
        // A modal window is the active one while it is open, and the keys
        // still held go to its focused control when they are let go.
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 60000));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        releasedIn = QApplication::focusWidget()->objectName();
        if (o.byKeys)
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Space, Qt::ControlModifier);
        for (int i = 0; i < list.ListBox->count(); ++i)
            prices << list.ListBox->item(i)->text().right(12).trimmed();
        list.ListBox->setCurrentRow(1);
        QTest::keyClick(list.ListBox, Qt::Key_Return);
    });

    const QString field = QString::fromLatin1(o.field);
    typeIntoNewItem(field, QString::fromLatin1(o.text));
    if (o.byKeys) {
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Space, Qt::ControlModifier);
    } else {
        QToolButton *button = ellipsisButton();
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The name lookup's list has a search field, and the focus is there.
    EXPECT_EQ(releasedIn, field == QStringLiteral("productname") ? QStringLiteral("SearchNameEdit")
                                                                 : QStringLiteral("ListBox"));
    EXPECT_EQ(prices.join(u' ').toStdString(), "120.00 55.00");
    EXPECT_EQ(fx.console().product->findCalls, std::vector<Find>{o.lookup});
    ASSERT_EQ(items()->state(), db::DatasetState::Browse);
    EXPECT_EQ(itemField("productname").asString(), QStringLiteral("Masaža lica"));
    EXPECT_DOUBLE_EQ(itemField("ItemTotal").asDouble(), 55);
}

INSTANTIATE_TEST_SUITE_P(
    Openings, DetailPickListKeysTest,
    testing::Values(Opening{"CtrlSpaceInTheNameCell", "productname", "Mas", {"Mas", false, false}, true},
                    Opening{"CtrlSpaceInTheCodeCell", "ProductCode", "M", {"M", true, false}, true},
                    Opening{"EllipsisOfTheNameCell", "productname", "Mas", {"Mas", false, false}, false}),
    [](const testing::TestParamInfo<Opening> &info) { return std::string(info.param.name); });

} // namespace
