// Every window of the module on the smallest screen it is made for, and
// what a screen reader or a keyboard user finds in it: a name for every
// control, and a buddy for every label beside an edit.

#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaCommissionUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "spa/forms/SpaNavigatorUnit.h"
#include "spa/forms/SpaPartnerDetailUnit.h"
#include "spa/forms/SpaPartnerUnit.h"
#include "spa/forms/SpaProfitUnit.h"
#include "spa/forms/SpaRecalcPreviewUnit.h"
#include "spa/forms/SpaSelectProductUnit.h"
#include "spa/forms/SpaStatementUnit.h"
#include "spa/forms/SpaViewerUnit.h"
#include "spa/host/createform.h"
#include "tests/spa/support/spafixture.h"
#include "tests/support/scripteddialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// 1366x768 at a display scale of 1.25, less a task bar, in logical pixels.
const QSize SmallScreen(1092, 590);
// A title bar and borders as a window manager adds them.
const QSize Frame(8, 30);

struct WindowCase
{
    const char *name;
    std::function<QWidget *()> make;
};

void PrintTo(const WindowCase &c, std::ostream *os)
{
    *os << c.name;
}

class ModuleWindows : public testing::TestWithParam<WindowCase>
{
protected:
    spatest::SpaFixture fx;
    ScriptedDialogs dialogs;
    std::unique_ptr<QWidget> window;

    void SetUp() override
    {
        // The editor works on the list's current row: a new work order.
        db::LiveQuery *list = SpaDM->SpaDocumentZQ;
        list->open();
        list->append();
        window.reset(GetParam().make());
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        dialogs.verifyAllShown();
    }

    // The controls a user reaches: a grid's own parts (headers, corner,
    // cell editors and buttons) belong to the grid.
    QList<QWidget *> controls() const
    {
        QList<QWidget *> found;
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(window.get()) || qobject_cast<QHeaderView *>(w))
                continue;
            bool inView = false;
            for (QWidget *p = w->parentWidget(); p && p != window.get(); p = p->parentWidget())
                inView = inView || qobject_cast<QAbstractItemView *>(p) || qobject_cast<QComboBox *>(p);
            if (inView)
                continue;
            if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                || qobject_cast<QAbstractItemView *>(w) || qobject_cast<QAbstractSpinBox *>(w)
                || qobject_cast<QToolBar *>(w))
                found << w;
        }
        return found;
    }
};

TEST_P(ModuleWindows, FitTheSmallScreenOrCanBeMadeToFitIt)
{
    const bool fixed = window->minimumSize() == window->maximumSize();
    const QSize least = fixed ? window->size() : window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(least.width() + Frame.width(), SmallScreen.width()) << (fixed ? "fixed" : "least") << " width";
    EXPECT_LE(least.height() + Frame.height(), SmallScreen.height()) << (fixed ? "fixed" : "least") << " height";
    // Nothing of it lies outside the window's own area.
    for (QWidget *w : controls()) {
        const QRect at(w->mapTo(window.get(), QPoint()), w->size());
        EXPECT_TRUE(window->rect().contains(at)) << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
}

TEST_P(ModuleWindows, EveryControlHasAnAccessibleName)
{
    const QList<QWidget *> all = controls();
    ASSERT_FALSE(all.isEmpty());
    for (QWidget *w : all) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(face, nullptr) << w->objectName().toStdString();
        const QString name = face->text(QAccessible::Name).trimmed();
        // "..." and "<" say nothing to someone who cannot see the button.
        const bool says = !name.isEmpty() && name.contains(QRegularExpression(QStringLiteral("\\w")));
        EXPECT_TRUE(says) << w->metaObject()->className() << " " << w->objectName().toStdString() << ": \""
                          << name.toStdString() << "\"";
    }
}

// A label beside an edit (left of it on the same line, or just above it)
// names that edit for the keyboard and for screen readers.
TEST_P(ModuleWindows, LabelsBesideAnEditHaveItAsTheirBuddy)
{
    QList<QWidget *> edits;
    for (QWidget *w : controls()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w))
            edits << w;
    }
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window.get()) || label->text().trimmed().isEmpty())
            continue;
        const QRect l(label->mapTo(window.get(), QPoint()), label->size());
        for (QWidget *edit : std::as_const(edits)) {
            const QRect e(edit->mapTo(window.get(), QPoint()), edit->size());
            const bool leftOf = l.right() <= e.left() && e.left() - l.right() < 40 && l.top() < e.bottom()
                             && e.top() < l.bottom();
            const bool above = l.bottom() <= e.top() && e.top() - l.bottom() < 12 && qAbs(l.left() - e.left()) < 12;
            if (leftOf || above) {
                EXPECT_NE(label->buddy(), nullptr)
                    << "label \"" << label->text().toStdString() << "\" beside " << edit->objectName().toStdString();
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, ModuleWindows,
    testing::Values(
        WindowCase{"List", [] { return host::createForm<TSpaViewerForm>(nullptr); }},
        WindowCase{"Search", [] { return host::createForm<TSpaNavigatorForm>(nullptr); }},
        WindowCase{"Editor",
                   [] { return host::createForm<TSpaDetailForm>(nullptr, TSpaDetailForm::OnClose::Keep); }},
        WindowCase{"PickList", [] { return new TSpaSelectProductForm(nullptr); }},
        WindowCase{"ProfitRules",
                   [] { return host::createForm<TSpaProfitForm>(nullptr, TSpaProfitForm::OnClose::Keep); }},
        WindowCase{"RecalculationPreview",
                   [] {
                       return host::createForm<TSpaRecalcPreviewForm>(nullptr, TSpaRecalcPreview{},
                                                                      QStringLiteral("2024-03"),
                                                                      TSpaRecalcPreviewForm::OnClose::Keep);
                   }},
        WindowCase{"Partners",
                   [] { return host::createForm<TSpaPartnerForm>(nullptr, TSpaPartnerForm::OnClose::Keep); }},
        WindowCase{"PartnerDetail",
                   [] {
                       return host::createForm<TSpaPartnerDetailForm>(nullptr,
                                                                      TSpaPartnerDetailForm::OnClose::Keep);
                   }},
        WindowCase{"Commission",
                   [] { return host::createForm<TSpaCommissionForm>(nullptr, TSpaCommissionForm::OnClose::Keep); }},
        WindowCase{"CommissionItems",
                   [] {
                       return host::createForm<TSpaCommissionItemsForm>(
                           nullptr, qint64(0), QStringLiteral("(bez zaposlenog)"), QDate(2024, 3, 1),
                           QDate(2024, 3, 31), TSpaCommissionItemsForm::OnClose::Keep);
                   }},
        WindowCase{"Statement",
                   [] {
                       return host::createForm<TSpaStatementForm>(nullptr, qint64(0), QStringLiteral("Partner"),
                                                                  QDate(2024, 1, 1), QDate(2024, 3, 31),
                                                                  TSpaStatementForm::OnClose::Keep);
                   }}),
    [](const testing::TestParamInfo<WindowCase> &info) { return std::string(info.param.name); });

// The balance grids show every column whole, the balance ("Saldo") too,
// with room for their titles and for large sums.
class BalanceColumns : public testing::TestWithParam<WindowCase>
{
protected:
    spatest::SpaFixture fx;
    ScriptedDialogs dialogs;
};

TEST_P(BalanceColumns, FitTheGridWithTheirTitlesAndLargeSums)
{
    std::unique_ptr<QWidget> window(GetParam().make());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ui::DBGrid *grid = window->findChild<ui::DBGrid *>();
    ASSERT_NE(grid, nullptr);
    QHeaderView *header = grid->horizontalHeader();
    const QFontMetrics fm = grid->fontMetrics();
    const int sumWidth = fm.horizontalAdvance(QStringLiteral("-99999999.99"));
    for (int c = 0; c < header->count(); ++c) {
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        SCOPED_TRACE(title.toStdString());
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), grid->viewport()->width());
        EXPECT_GE(header->sectionSize(c), fm.horizontalAdvance(title));
        if (grid->columns().at(c).fieldName.startsWith(QStringLiteral("Sum")))
            EXPECT_GE(header->sectionSize(c), sumWidth);
    }
    EXPECT_LE(window->width() + Frame.width(), SmallScreen.width());
}

INSTANTIATE_TEST_SUITE_P(
    Reports, BalanceColumns,
    testing::Values(WindowCase{"Partners",
                               [] { return host::createForm<TSpaPartnerForm>(nullptr, TSpaPartnerForm::OnClose::Keep); }},
                    WindowCase{"PartnerDetail",
                               [] {
                                   return host::createForm<TSpaPartnerDetailForm>(
                                       nullptr, TSpaPartnerDetailForm::OnClose::Keep);
                               }},
                    WindowCase{"Commission",
                               [] {
                                   return host::createForm<TSpaCommissionForm>(nullptr,
                                                                               TSpaCommissionForm::OnClose::Keep);
                               }},
                    WindowCase{"CommissionItems",
                               [] {
                                   return host::createForm<TSpaCommissionItemsForm>(
                                       nullptr, qint64(0), QStringLiteral("x"), QDate(2024, 3, 1),
                                       QDate(2024, 3, 31), TSpaCommissionItemsForm::OnClose::Keep);
                               }},
                    WindowCase{"Statement",
                               [] {
                                   return host::createForm<TSpaStatementForm>(
                                       nullptr, qint64(0), QStringLiteral("x"), QDate(2024, 1, 1),
                                       QDate(2024, 3, 31), TSpaStatementForm::OnClose::Keep);
                               }}),
    [](const testing::TestParamInfo<WindowCase> &info) { return std::string(info.param.name); });

} // namespace
