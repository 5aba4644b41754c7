#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include <vector>

namespace db {
class DataSource;
class Dataset;
class Field;
} // namespace db

namespace ui {

// A table model over the dataset of a data source: one row per dataset row
// (in view order), one column per listed field. Cells are read straight from
// the dataset (O(1), nothing cached per row); edits go through the dataset's
// current row, as a user's typing would. Follows the dataset's signals, and
// shows nothing new while the dataset's controls are disabled.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Marks of the row indicator (vertical header) on the current row.
    static constexpr const char *BrowseMarker = "\u25B6"; // ▶
    static constexpr const char *EditMarker = "I";
    static constexpr const char *InsertMarker = "*";

    explicit DatasetModel(QObject *parent = nullptr);
    DatasetModel(db::DataSource *source, const QStringList &fieldNames, QObject *parent = nullptr);
    ~DatasetModel() override;

    db::DataSource *dataSource() const;
    void setDataSource(db::DataSource *source);
    db::Dataset *dataset() const;

    // The fields shown, by name; empty: every field of the dataset.
    QStringList fieldNames() const;
    void setFieldNames(const QStringList &names);
    // Column title; empty: the field's display label.
    void setColumnTitle(int column, const QString &title);
    void setColumnReadOnly(int column, bool readOnly);
    bool isColumnReadOnly(int column) const;

    // Editing on/off for the whole model.
    bool isEditable() const;
    void setEditable(bool editable);
    // Vertical header texts: the current-row marker (true) or row numbers.
    bool showsRowIndicator() const;
    void setShowsRowIndicator(bool show);

    // The field behind a column; nullptr when the dataset has no such field.
    db::Field *fieldAt(int column) const;
    int columnOfField(const QString &fieldName) const; // -1 when not shown

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Moves the dataset to the row, puts it into edit state when browsing and
    // assigns the text with Field::setEditText. A text that does not convert
    // is reported through the dialog service and leaves the value unchanged;
    // other failures are reported too. False when nothing was stored.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // A value was stored through setData.
    void cellEdited(int row, int column);

private:
    void attach(db::Dataset *dataset);
    void detach();
    void resolveFields();
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowDataChanged(int row);
    void onFieldValueChanged(db::Field *field);
    void onCurrentRowChanged(int row);
    void onStateChanged();
    void onLayoutReset();
    void reset();
    int datasetRow(int modelRow) const; // -1: a row the dataset no longer has
    void refreshIndicator(int row);

    QPointer<db::DataSource> m_source;
    QPointer<db::Dataset> m_dataset;
    QStringList m_fieldNames;
    QStringList m_titles;
    std::vector<bool> m_readOnly;
    std::vector<db::Field *> m_fields;
    std::vector<int> m_fieldIndex;
    std::vector<QMetaObject::Connection> m_connections;
    int m_rowCount = 0;
    int m_indicatorRow = -1;
    // While a begin/end bracket announces a change the dataset already made,
    // model rows from m_pendingRow on are shifted by m_pendingShift.
    int m_pendingRow = -1;
    int m_pendingShift = 0;
    bool m_editable = true;
    bool m_rowIndicator = true;
};

} // namespace ui
