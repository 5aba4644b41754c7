#pragma once

// What the work-order editor's tests share: the module's test database and
// data module, scripted dialogs, the work-order list's dataset positioned as
// the list leaves it for the editor, and the editor itself, kept after it
// closes so a test can look at it.

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/ui/action.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/panelstatusbar.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "spa/host/createform.h"
#include "tests/spa/support/spafixture.h"
#include "spa/host/hosttexts.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class DetailTest : public testing::Test
{
protected:
    spatest::SpaFixture fx;
    ScriptedDialogs dialogs;
    std::unique_ptr<TSpaDetailForm> form;

    void TearDown() override
    {
        form.reset();
        dialogs.verifyAllShown();
    }

    static db::LiveQuery *doc() { return SpaDM->SpaDocumentZQ; }
    static db::LiveQuery *items() { return SpaDM->SpaDocumentItemZQ; }
    static db::Field &docField(const char *name) { return doc()->fieldByName(QString::fromLatin1(name)); }
    static db::Field &itemField(const char *name) { return items()->fieldByName(QString::fromLatin1(name)); }

    // The list's dataset with every work order, as the search leaves it.
    void openList()
    {
        if (doc()->isActive())
            doc()->close();
        doc()->setSql(TSpaDM::SpaDocumentListSql());
        doc()->setSortedFields(QStringLiteral("spadocumentid"));
        doc()->open();
    }
    // The list's "Dodaj": a new row in insert state with the new-record defaults.
    void newWorkOrder()
    {
        openList();
        doc()->append();
    }
    // The list's cursor on a stored work order.
    void existingWorkOrder(qint64 id)
    {
        openList();
        ASSERT_TRUE(doc()->locate(QStringLiteral("spadocumentid"), qlonglong(id)));
    }

    void openEditor()
    {
        form.reset(); // one editor at a time: each hooks the shared item dataset
        form.reset(host::createForm<TSpaDetailForm>(nullptr, TSpaDetailForm::OnClose::Keep));
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 60000));
    }

    // A new work order in the editor and a new item row with text typed into
    // the given cell; its cell editor stays open and has the focus, as when
    // the user types.
    void typeIntoNewItem(const QString &field, const QString &text)
    {
        newWorkOrder();
        openEditor();
        ui::DBGrid *grid = form->DocumentItemDBG;
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        ASSERT_EQ(items()->state(), db::DatasetState::Insert);
        grid->setSelectedField(field);
        // The first key opens the cell editor, which takes the rest.
        QTest::keyClick(grid, text.at(0).toLatin1());
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    }

    QString panel(int index) const { return form->StatusBar->panelText(index); }
    // A sum as the status bar shows it in the user's locale.
    static QString money(double value)
    {
        QLocale locale;
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        return locale.toString(value, 'f', 2);
    }

    // A product in the product table, described as the product module would.
    host::TProductDesc product(const QString &code, const QString &name, double price, double taxRate)
    {
        host::TProductDesc p;
        p.Code = code;
        p.BarCode = QStringLiteral("590") + code;
        p.Name = name;
        p.Price = price;
        p.TaxRate = taxRate;
        p.TaxID = 1;
        p.ProductID = (fx.addProduct(p.Code, p.BarCode, p.Name, price, taxRate));
        return p;
    }

    // Another connection kills the module's one, as a server or network
    // failure would; the module learns of it at its next statement.
    void killModuleConnection()
    {
        const qint64 id = fx.scalar(QStringLiteral("SELECT CONNECTION_ID()")).toLongLong();
        db::Connection other;
        other.open(fx.params());
        other.execute(QStringLiteral("KILL CONNECTION %1").arg(id));
    }

    qint64 count(const QString &sql, const db::Params &params = {})
    {
        return fx.scalar(sql, params).toLongLong();
    }

    bool applyEnabled()
    {
        form->CustomApply->runUpdate();
        return form->CustomApply->isEnabled();
    }
};
