#pragma once

#include "connection.h"
#include "errors.h"
#include "types.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace db {

class Dataset;

enum class DatasetState {
    Inactive, // closed
    Browse,
    Edit,
    Insert,
};

// One column of a dataset. Field objects are created when fields are declared
// (or, for a dataset without declared fields, when it first opens) and live as
// long as their dataset, so code may keep pointers to them across close/open.
// Values are read and written on the dataset's current row; while the dataset
// edits or inserts, writes go to the row's edit buffer.
class Field
{
public:
    using ChangeHandler = std::function<void(Field &)>;
    using DisplayRounding = std::function<double(double)>;

    QString fieldName() const;
    FieldType dataType() const;
    int size() const;  // characters, text fields only
    int index() const; // position among the dataset's fields
    Dataset *dataset() const;

    QString displayLabel() const; // the field name when none was set
    void setDisplayLabel(const QString &label);
    // "0.00", "0.###", "#,##0.00"; empty: plain value. Shown with the user's
    // locale (QLocale()) separators.
    QString displayFormat() const;
    void setDisplayFormat(const QString &format);
    // The number a floating-point value is shown as before the display
    // format applies (an amount shown in the cents that the application
    // counts, not in the format's rounding of the binary value); the value
    // stored and edited stays as it is. None set: the value itself.
    void setDisplayRounding(DisplayRounding rounding);
    bool isRequired() const;
    void setRequired(bool required);
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    // The values a numeric field accepts from the user (setEditText) and
    // that limitError() lets pass; none set: any finite number.
    void setRange(double minimum, double maximum);
    bool hasRange() const;
    double minimum() const;
    double maximum() const;
    // Why the current value cannot be stored, in the user's words: text
    // longer than the field's size, a number outside its range or not
    // finite. Empty when it can.
    QString limitError() const;
    // A computed or joined column (CONCAT(...) AS x): shown, set in the row by
    // code, never written to the database.
    bool isComputed() const;

    bool isNull() const;
    QVariant value() const;        // invalid QVariant when NULL
    qint64 asInt64() const;        // NULL or empty reads as 0
    int asInt() const;
    double asDouble() const;       // NULL reads as 0
    QString asString() const;      // NULL reads as ""; numbers in C locale
    QDateTime asDateTime() const;  // NULL reads as an invalid QDateTime
    // Text shown in grids and edits: the display format with the user's locale.
    QString displayText() const;
    // Text for editing: full precision, user's decimal separator, no grouping.
    QString editText() const;

    // Writers. The dataset must be in edit or insert state (UsageError
    // otherwise). Each assignment runs the change handler afterwards.
    void setValue(const QVariant &v); // converts; ConversionError leaves the field unchanged
    void setInt64(qint64 v);
    void setDouble(double v);
    void setString(const QString &s); // numeric fields parse C-locale text
    void setDateTime(const QDateTime &dt);
    void clear();                     // NULL
    // Text typed by the user: numbers parsed with the user's locale (and the C
    // locale as a fallback), date-times in ISO or the locale's short format.
    // Empty text sets NULL. Throws ConversionError with a message naming the
    // field and leaves the value unchanged when the text does not convert.
    void setEditText(const QString &text);

    // Copies another field's value (of any dataset) as it is stored: fields
    // that keep the same kind of value copy it without converting through
    // QVariant or QDateTime; others convert as setValue does.
    void assign(const Field &source);

    // Runs after every assignment, by the user or by code.
    ChangeHandler onChange() const;
    void setOnChange(ChangeHandler handler);

private:
    friend class Dataset;
    Field(Dataset *dataset, int index, QString name, FieldType type, int size);
    // Stores a value already converted into column 0 of a one-column record;
    // `original` gives the value as text for an error message, called only
    // when the value does not fit.
    void storeConverted(const Record &scratch, const std::function<QString()> &original);
    // The bookkeeping and notices once a value is in the current row.
    void afterStore();
    struct Private;
    std::unique_ptr<Private> d;

public:
    ~Field();
};

// A position in a dataset that survives sorting, inserts and deletes of other
// rows. Invalid after its row is deleted or the dataset is closed.
class Bookmark
{
public:
    Bookmark() = default;
    bool isValid() const { return m_id != 0; }
    bool operator==(const Bookmark &o) const { return m_id == o.m_id; }

private:
    friend class Dataset;
    explicit Bookmark(quint64 id) : m_id(id) {}
    quint64 m_id = 0;
};

// The row being edited or inserted as it stood at one moment: its values, its
// state and what was assigned. A save that posts inside a transaction takes
// one first; when the transaction is rolled back, restoreEdit() puts the row
// back into edit or insert state as the user left it, so that nothing of a
// failed save seems stored.
class EditSnapshot
{
public:
    EditSnapshot() = default;
    bool isValid() const { return m_state != DatasetState::Inactive; }

private:
    friend class Dataset;
    DatasetState m_state = DatasetState::Inactive;
    quint32 m_generation = 0;
    quint32 m_slot = 0;
    Record m_row;
    Record m_original;
    std::vector<bool> m_assigned;
    bool m_modified = false;
    qint64 m_rowBeforeInsert = -1;
};

// The dataset framework's core: rows, current row, states, fields, events,
// client-side sort. Subclasses provide the rows (a SQL query, a live table
// query, an in-memory table) and where posted changes go.
//
// Moving the current row while editing or inserting first posts the row, or
// drops it when it is a new row nobody changed (defaults do not count).
// Errors propagate as exceptions; the dataset stays as the failed step left it.
// An event handler may throw SilentAbort (or any error) to stop the operation.
class Dataset : public QObject
{
    Q_OBJECT
public:
    using Event = std::function<void(Dataset &)>;

    explicit Dataset(QObject *parent = nullptr);
    ~Dataset() override;

    // --- fields
    // Declares a field before the dataset opens. A dataset with declared
    // fields shows exactly those (matched to result columns by name, case-
    // insensitively; a missing column is a UsageError on open); without
    // declared fields every result column becomes a field on first open.
    Field &addField(const QString &name, FieldType type, int size = 0);
    int fieldCount() const;
    Field &field(int index) const;
    Field *findField(const QString &name) const;   // nullptr when absent
    Field &fieldByName(const QString &name) const; // UsageError when absent
    // The result columns open() keeps, in field order: the declared fields'
    // names; empty when the fields come from the result (it keeps them all).
    // Rows fetched elsewhere with only these columns (Connection::query) are
    // taken as they are.
    QStringList rowColumns() const;

    // --- open/close
    void open();
    void close();
    bool isActive() const;
    void setActive(bool active);
    DatasetState state() const;
    bool isEditing() const; // edit or insert

    // --- navigation (rows in the order of the sort or index in force)
    int recordCount() const;
    bool isEmpty() const;
    int currentRow() const; // 0-based, -1 when there is no row
    void setCurrentRow(int row);
    void first();
    void next();  // at the last row: eof() becomes true, row stays
    void prior(); // at the first row: bof() becomes true, row stays
    void last();
    bool eof() const;
    bool bof() const;
    // Finds the first row (in view order) whose field equals the value and
    // makes it current. Text compares exactly; numbers by value.
    bool locate(const QString &fieldName, const QVariant &value);

    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark &b) const;
    void gotoBookmark(const Bookmark &b); // UsageError when invalid

    // --- editing
    void append();  // new row after the last; defaults, then onNewRecord
    void edit();    // current row into edit state (no-op while editing)
    void post();    // beforePost, store, afterPost
    void cancel();  // drop edits or the new row, then afterCancel
    void remove();  // beforeDelete, delete the current row, afterDelete
    bool isModified() const; // a field was assigned since edit/append
    // Ends the edit or the insert as a post does, without beforePost,
    // afterPost or any write: for a row that is already stored as it now
    // stands (its values read back from the database). No-op in browse state.
    void acceptAsStored();
    // Finishes an edit the way moving off the row does: post when modified,
    // cancel otherwise. No-op in browse state.
    void checkBrowseMode();
    // The edit in progress (invalid in browse state), and putting it back:
    // the row returns to the state and values of the snapshot, whether it
    // was posted since or is still being edited. UsageError when the row is
    // gone (deleted, or the dataset was reopened).
    EditSnapshot editSnapshot() const;
    void restoreEdit(const EditSnapshot &snapshot);

    // --- bound controls
    // While disabled (counted), no change notifications reach controls; the
    // last enableControls() sends one full refresh.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // --- client-side sort: "documentdatetime DESC, spadocumentid DESC" or
    // "spadocumentitemid". Stable: rows with equal keys keep their order.
    // NULLs sort first ascending. Text compares with QString::localeAwareCompare.
    // Empty text: load order. Posted new rows take their place in the order.
    void setSortedFields(const QString &order);
    QString sortedFields() const;

    // --- events: read, save, replace and put back like any value
    Event beforePost() const;
    void setBeforePost(Event e);
    Event afterPost() const;
    void setAfterPost(Event e);
    Event afterCancel() const;
    void setAfterCancel(Event e);
    Event beforeDelete() const;
    void setBeforeDelete(Event e);
    Event afterDelete() const;
    void setAfterDelete(Event e);
    Event onNewRecord() const;
    void setOnNewRecord(Event e);

    // --- access to any row without moving (for grids): row in view order
    QVariant valueAt(int row, int fieldIndex) const;
    bool isNullAt(int row, int fieldIndex) const;
    QString displayTextAt(int row, int fieldIndex) const;
    // Memory held by the loaded rows, for benchmarks.
    std::size_t rowBytes() const;

signals:
    void stateChanged(db::DatasetState state);
    void currentRowChanged(int row);
    void rowDataChanged(int row);      // values of one row changed
    void rowInserted(int row);         // a row appeared at this view position
    void rowRemoved(int row);          // the row at this view position went
    void layoutReset();                // open, close, sort, refresh after enableControls
    void fieldValueChanged(db::Field *field); // current row, after the change handler

protected:
    // What subclasses implement. fetchRows fills the result on open; the
    // store hooks write a posted or deleted row (live queries write SQL,
    // cached ones queue). Row data are passed as Records in field order.
    virtual RowSet fetchRows() = 0;
    virtual void storeInsert(Record &row);   // may fill keys (auto-increment)
    virtual void storeUpdate(const Record &oldRow, Record &newRow);
    virtual void storeDelete(const Record &row);
    // Values of a new row before onNewRecord (table defaults for live queries).
    virtual void fillDefaults(Record &row);

    struct Private;
    std::unique_ptr<Private> d;
    friend class Field;
};

// Binds a dataset to controls (the grid, bound edits, the navigator).
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(Dataset *dataset = nullptr, QObject *parent = nullptr);
    Dataset *dataset() const;
    void setDataset(Dataset *dataset);

signals:
    void datasetChanged(db::Dataset *dataset);

private:
    Dataset *m_dataset = nullptr;
};

// A query run on a shared connection: statement text with :name parameters.
// Read-only (posting is a UsageError).
class Query : public Dataset
{
    Q_OBJECT
public:
    explicit Query(Connection *connection = nullptr, QObject *parent = nullptr);
    ~Query() override;
    Connection *connection() const;
    void setConnection(Connection *connection);
    QString sql() const;
    void setSql(const QString &sql); // the dataset must be closed (UsageError)
    Params &params();
    void setParam(const QString &name, const QVariant &value);
    // Result column metadata of the last open.
    const std::vector<ColumnInfo> &columns() const;
    // Opens with the rows of this very statement fetched elsewhere (on a
    // connection of another thread), as if open() had fetched them itself.
    void openWith(RowSet rows);

protected:
    RowSet fetchRows() override;

private:
    struct QueryPrivate;
    std::unique_ptr<QueryPrivate> q;
};

// A query over one table that writes back: inserts, updates of changed table
// columns only and deletes, each row located by its primary key only, all with
// bound parameters. Joined and computed columns are shown and may be set in
// the row, never written. New rows start with the table's column defaults.
// After an insert the auto-increment key is in the row and in
// connection()->lastInsertId().
//
// With cached updates, posts and deletes stay in memory (deleted rows are
// hidden) until applyUpdates() stores them all in one transaction — all or
// none: on failure it rolls back and everything stays pending, so the cause
// can be mended and applyUpdates() run again — or cancelUpdates() drops them.
class LiveQuery : public Query
{
    Q_OBJECT
public:
    explicit LiveQuery(Connection *connection = nullptr, QObject *parent = nullptr);
    ~LiveQuery() override;
    // The table written to; empty: the one table the result's columns come from.
    QString tableName() const;
    void setTableName(const QString &table);

    bool cachedUpdates() const;
    void setCachedUpdates(bool cached); // only while closed
    bool updatesPending() const;
    int pendingCount() const;
    void applyUpdates();
    void cancelUpdates();

    // The pending changes and the new rows as they stand, and putting them
    // back. applyUpdates() run inside a transaction of the caller's clears the
    // changes once they are written; when that transaction is then rolled
    // back, restoreUpdates() makes every change pending again (new rows
    // without the ids the rollback took back), so that a retry stores each
    // exactly once. UsageError when the dataset was reopened meanwhile.
    struct SavedUpdates;
    using UpdatesSnapshot = std::shared_ptr<const SavedUpdates>;
    UpdatesSnapshot updatesSnapshot() const;
    void restoreUpdates(const UpdatesSnapshot &snapshot);

protected:
    // Finds the write table and marks columns of other tables as computed.
    RowSet fetchRows() override;
    void storeInsert(Record &row) override;
    void storeUpdate(const Record &oldRow, Record &newRow) override;
    void storeDelete(const Record &row) override;
    void fillDefaults(Record &row) override;

private:
    // Sorts the rows again after their keys changed; the current row stays current.
    void resortKeepingCurrent();
    struct LivePrivate;
    std::unique_ptr<LivePrivate> l;
};

// An in-memory table with declared fields (addField before open) and named
// indexes on one field each. Opening gives an empty, active dataset.
class MemDataset : public Dataset
{
    Q_OBJECT
public:
    explicit MemDataset(QObject *parent = nullptr);
    ~MemDataset() override;
    void addIndex(const QString &name, const QString &fieldName, bool descending);
    QStringList indexNames() const;
    QString indexName() const;               // empty: insertion order
    void setIndexName(const QString &name);  // UsageError for an unknown name
    void emptyDataSet();                     // removes every row, stays active
    // Replaces every row with `rows`, fetched elsewhere (Connection::query,
    // on any thread) with a column for each field, matched by name as
    // open() matches them: rows whose columns are the fields in their order
    // are taken as they are, without a copy. They come in the order of the
    // index in force, the first one current. UsageError when a field has no
    // column; the dataset is then open and empty.
    void load(RowSet rows);

protected:
    RowSet fetchRows() override;
    void storeInsert(Record &row) override;
    void storeUpdate(const Record &oldRow, Record &newRow) override;
    void storeDelete(const Record &row) override;

private:
    struct MemPrivate;
    std::unique_ptr<MemPrivate> m;
};

} // namespace db
