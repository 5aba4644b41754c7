#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

class QToolButton;

namespace db {
class DataSource;
class Dataset;
} // namespace db

namespace ui {

// A row of flat buttons that move through and edit a data source's dataset.
// Delete asks nothing. Before posting and before moving, typed text of the
// dataset's bound controls is stored (ui::updateRecord).
class DBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Post, Cancel };
    static constexpr int ButtonCount = 8;

    explicit DBNavigator(QWidget *parent = nullptr);

    db::DataSource *dataSource() const;
    void setDataSource(db::DataSource *source);
    db::Dataset *dataset() const;

    QToolButton *button(Button which) const;
    void setButtonVisible(Button which, bool visible);
    // Does what the button does, as a click would (errors are shown).
    void clickButton(Button which);
    // Re-evaluates which buttons are enabled (done on every dataset change).
    void updateButtons();

signals:
    // After the button's operation ran.
    void clicked(ui::DBNavigator::Button which);

private:
    void attach();
    void run(Button which);

    QPointer<db::DataSource> m_source;
    QPointer<db::Dataset> m_dataset;
    QList<QMetaObject::Connection> m_connections;
    std::array<QToolButton *, ButtonCount> m_buttons{};
};

} // namespace ui
