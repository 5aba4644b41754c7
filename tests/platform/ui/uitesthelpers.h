#pragma once

// Small fixtures shared by the platform/ui tests.

#include "platform/db/dataset.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace uitest {

// An in-memory table: id (int), name (text 20), price (double "0.00"),
// filled with `rows` rows: id i+1, name "item<i+1>", price (i+1)*1.5.
inline std::unique_ptr<db::MemDataset> makeItems(int rows)
{
    auto ds = std::make_unique<db::MemDataset>();
    ds->addField(QStringLiteral("id"), db::FieldType::Int32);
    ds->addField(QStringLiteral("name"), db::FieldType::Text, 20).setDisplayLabel(QStringLiteral("Naziv"));
    ds->addField(QStringLiteral("price"), db::FieldType::Double).setDisplayFormat(QStringLiteral("0.00"));
    ds->open();
    ds->disableControls();
    for (int i = 0; i < rows; ++i) {
        ds->append();
        ds->fieldByName(QStringLiteral("id")).setInt64(i + 1);
        ds->fieldByName(QStringLiteral("name")).setString(QStringLiteral("item%1").arg(i + 1));
        ds->fieldByName(QStringLiteral("price")).setDouble((i + 1) * 1.5);
        ds->post();
    }
    ds->enableControls();
    if (rows > 0)
        ds->first();
    return ds;
}

// Collects the complaints of a QAbstractItemModelTester (reported as
// warnings) for as long as it exists.
class ModelTesterWarnings
{
public:
    ModelTesterWarnings()
    {
        s_messages = &m_messages;
        m_previous = qInstallMessageHandler(&ModelTesterWarnings::handler);
    }
    ~ModelTesterWarnings()
    {
        qInstallMessageHandler(m_previous);
        s_messages = nullptr;
    }
    const QStringList &messages() const { return m_messages; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        if (s_messages && type == QtWarningMsg && context.category
            && QByteArray(context.category).contains("modeltest")) {
            s_messages->append(msg);
        }
    }
    static inline QStringList *s_messages = nullptr;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};

// Shows a top-level widget and makes it the active window, which window
// shortcuts and focus need.
inline void showActive(QWidget &w)
{
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
}

} // namespace uitest
