#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QLineEdit;
class QTableView;

namespace console {

// One column of a chooser's list.
struct ChooserColumn
{
    QString title;
    bool filtered = false; // the filter line matches this column's text
    bool stretch = false;  // takes the width left over
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// The rows of a chooser as a table, narrowed by a filter text: a row is shown
// when the text is a part of one of its filtered columns, case-insensitively.
class ChooserModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    ChooserModel(std::vector<ChooserColumn> columns, std::vector<QStringList> rows,
                 QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    QString filter() const { return m_filter; }
    void setFilter(const QString &text);
    // The index, among the rows given at construction, of a shown row.
    int sourceRow(int row) const { return m_shown.at(row); }

private:
    bool matches(const QStringList &row, const QString &text) const;

    std::vector<ChooserColumn> m_columns;
    std::vector<QStringList> m_rows;
    std::vector<int> m_shown; // indexes into m_rows, in list order
    QString m_filter;
};

// A modal list to choose one or several records from. Typing into the filter
// line narrows the list as one types; Up, Down, Page Up and Page Down move in
// the list even while the filter line has the focus; Enter or a double click
// takes the selected rows, Esc cancels.
class ChooserDialog final : public QDialog
{
    Q_OBJECT
public:
    ChooserDialog(const QString &caption, std::vector<ChooserColumn> columns,
                  std::vector<QStringList> rows, bool multiSelect, QWidget *parent = nullptr);

    QLineEdit *filterEdit() const { return m_filter; }
    QTableView *view() const { return m_view; }
    ChooserModel *model() const { return m_model; }

    // The rows taken by the last pick, as indexes into the rows given, in the
    // list's order; empty until the user picks.
    const std::vector<int> &chosenRows() const { return m_chosen; }

    // Takes the selected rows (the current row when none is selected) and
    // accepts; does nothing while the list shows no row.
    void pick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyFilter(const QString &text);
    void selectFirst();
    std::vector<int> selectedListRows() const;

    ChooserModel *m_model = nullptr;
    QLineEdit *m_filter = nullptr;
    bool m_keepTyped = false; // the search began with text typed before the chooser opened
    QTableView *m_view = nullptr;
    std::vector<int> m_chosen;
};

} // namespace console
