#pragma once

// Internals shared by the dataset classes (Dataset, Field, Query, LiveQuery,
// MemDataset). Not part of the public interface.

#include "dataset.h"

#include <QCollator>

#include <cstdint>
#include <optional>

namespace db {

// How a field's values are kept in a Record slot.
enum class Storage : std::uint8_t { Int, Dbl, Dt, Txt };

inline Storage storageOf(FieldType type)
{
    switch (type) {
    case FieldType::Int32:
    case FieldType::Int64:
        return Storage::Int;
    case FieldType::Double:
        return Storage::Dbl;
    case FieldType::DateTime:
        return Storage::Dt;
    case FieldType::Text:
    case FieldType::Unknown:
        break;
    }
    return Storage::Txt;
}

// A parsed numeric display format ("0.00", "0.###", "#,##0.00", with literal
// text before or after the pattern).
struct NumberFormat
{
    bool valid = false;
    bool grouping = false;
    int minDecimals = 0;
    int maxDecimals = 0;
    QString prefix;
    QString suffix;

    static NumberFormat parse(const QString &format);
};

// Formatting and parsing shared by Field and the row accessors. `rounding`,
// when set, gives the number that a numeric value is shown as.
QString formatValue(const Record &row, int column, FieldType type, const QString &format,
                    const NumberFormat &numberFormat, const Field::DisplayRounding &rounding = {});
QString editTextOf(const Record &row, int column, FieldType type);

struct Field::Private
{
    Dataset *dataset = nullptr;
    int index = 0;
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;
    QString label;
    QString format;
    NumberFormat numberFormat;
    bool required = false;
    bool readOnly = false;
    bool hasRange = false;
    double minimum = 0;
    double maximum = 0;
    bool computed = false;
    ChangeHandler onChange;
    DisplayRounding displayRounding;
};

struct SortKey
{
    int field = -1;
    bool descending = false;
};

// One entry of a sort or index text before its names are resolved.
struct SortTerm
{
    QString name;
    bool descending = false;
};

std::vector<SortTerm> parseSortText(const QString &text); // UsageError on bad syntax

struct Dataset::Private
{
    explicit Private(Dataset *owner) : q(owner) {}

    Dataset *q;

    // --- fields
    std::vector<std::unique_ptr<Field>> fields;
    bool declaredFields = false;
    // Per field: the result column it was taken from on the last open (empty
    // info when the result had no such column, or for in-memory datasets).
    std::vector<ColumnInfo> fieldColumns;

    // --- rows. Storage slots never move while the dataset is open: a
    // deleted row leaves an empty, flagged slot behind, so storage indexes
    // (and the bookmarks made of them) stay valid.
    enum RowFlag : std::uint8_t { Deleted = 1 };
    std::vector<Record> rows;
    std::vector<std::uint8_t> rowFlags;
    std::vector<quint32> view; // view position -> storage index
    quint32 generation = 0;    // changes on open, close and empty

    DatasetState state = DatasetState::Inactive;
    int current = -1;
    bool eof = true;
    bool bof = true;

    // --- the edit in progress
    Record editOriginal;          // the row before edit() (edit state only)
    bool modified = false;
    std::vector<bool> assigned;   // per field: assigned since edit/append
    qint64 rowBeforeInsert = -1;  // storage index current before append()
    qint64 storeRow = -1;         // storage index the store hooks work on

    int disableCount = 0;
    // Set while rows are announced as inserted, removed or reset. A grid's
    // view moves its own current index while it takes such a change in; the
    // dataset names its current row itself right after, so those moves
    // (setCurrentRow) are ignored meanwhile.
    int announcing = 0;

    // --- sort
    QString sortText;
    std::vector<SortTerm> sortTerms;
    std::vector<SortKey> sortKeys; // resolved against the fields
    std::optional<QCollator> collator;

    // --- events
    Event beforePost, afterPost, afterCancel, beforeDelete, afterDelete, onNewRecord;

    // Subclass hook run when the dataset closes (LiveQuery drops its cache).
    std::function<void()> onClosed;
    // Run after setSortedFields (an in-memory dataset's index gives way).
    std::function<void()> onSortedFieldsSet;
    // Rows that come from no SQL result have no computed columns.
    bool inMemory = false;

    // --- helpers
    bool controlsEnabled() const { return disableCount == 0; }
    void requireActive(const char *what) const;
    void requireEditing(const Field &field) const;
    int fieldIndex(const QString &name) const; // -1 when absent

    Record *currentRecord();
    const Record *currentRecord() const;
    const Record &rowAt(int viewRow) const; // UsageError when out of range
    int viewPosition(quint32 storageIndex) const; // -1 when not in the view

    void setState(DatasetState s);
    void setCurrent(int row); // emits currentRowChanged when it changes
    void notifyRowChanged(int row);
    void announceRowInserted(int row);
    void announceRowRemoved(int row);
    void announceLayoutReset();
    void discardEdit();       // drops an edit or a new row without events
    void removeNewRow();      // drops the row being inserted
    void clearRows();

    // Sorting
    void applySort(std::vector<SortTerm> terms); // the order in force, re-sorting an open view
    void resolveSort();                         // sortTerms -> sortKeys
    void sortView();                            // whole view by sortKeys
    bool rowLess(quint32 a, quint32 b) const;   // storage indexes
    int placeRow(int viewRow);                  // moves a posted row to its sort position
    void endEditAsStored();                     // a post's end, once the row is stored
    void rebuildView();                         // all live rows, sorted
    QCollator &textCollator();
};

} // namespace db
