#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace db {

// The kinds of value the data layer reads and writes.
enum class FieldType : std::uint8_t {
    Unknown,
    Int32,
    Int64,
    Double,
    Text,
    DateTime,
};

// Metadata of one result column. A column that comes from a table's own column
// has orgTable and orgName set; a computed column (CONCAT(...) AS x, ROUND(...),
// a constant) has them empty and is never written back.
struct ColumnInfo
{
    QString name;     // name in the result (the alias when there is one)
    QString table;    // table alias in the statement, empty for computed columns
    QString orgTable; // real table name, empty for computed columns
    QString orgName;  // real column name, empty for computed columns
    FieldType type = FieldType::Unknown;
    int size = 0;     // maximum characters for text columns, 0 otherwise
    bool primaryKey = false;
    bool autoIncrement = false;
    bool notNull = false;

    bool isTableColumn() const { return !orgTable.isEmpty() && !orgName.isEmpty(); }
};

// Date-times are kept packed in 64 bits (year, month, day, hour, minute,
// second, millisecond) so that rows stay small and sort as plain integers;
// they become QDateTime (local time) only when asked for.
qint64 packDateTime(const QDateTime &dt);
QDateTime unpackDateTime(qint64 packed);
qint64 packDateTimeParts(int year, int month, int day, int hour, int minute, int second, int msec);

// With TZ unset the C library looks at /etc/localtime again on every
// local-time conversion, which makes turning many date-times into QDateTime
// slow. Pointing TZ at that same file (the same zone) makes it read once.
// Call at program start, before threads; does nothing when TZ is set.
void useCachedLocalTimeZone();

// A compact, immutable-size row: one allocation holding a null bitmap, one
// 8-byte slot per column and the UTF-8 bytes of its text values.
// Integers, doubles and packed date-times live in the slot; text slots hold
// offset and length into the trailing bytes.
class Record
{
public:
    Record() = default;
    explicit Record(int columnCount);
    Record(const Record &other);
    Record(Record &&other) noexcept;
    Record &operator=(const Record &other);
    Record &operator=(Record &&other) noexcept;
    ~Record();

    int columnCount() const;
    bool isNull(int column) const;
    qint64 int64(int column) const;   // 0 for NULL
    double dbl(int column) const;     // 0 for NULL
    qint64 packedDateTime(int column) const; // 0 for NULL
    QByteArray utf8(int column) const; // empty for NULL
    QString text(int column) const;   // empty for NULL

    // Typed value as QVariant: invalid QVariant for NULL; qlonglong, double,
    // QString or QDateTime otherwise, as the column type says.
    QVariant value(int column, FieldType type) const;

    // Writers. Text writers may reallocate the block.
    void setNull(int column);
    void setInt64(int column, qint64 v);
    void setDouble(int column, double v);
    void setPackedDateTime(int column, qint64 v);
    void setUtf8(int column, const char *data, int length);
    void setText(int column, const QString &s);
    // Sets from a QVariant, converting to the column type; throws
    // ConversionError when the value cannot be converted. Invalid/null -> NULL.
    void setValue(int column, FieldType type, const QVariant &v);

    // Bytes used by this record, for memory accounting.
    std::size_t byteSize() const;

    // Fast path for fetching: build a record in one go from per-column raw
    // values. The builder appends columns in order.
    class Builder
    {
    public:
        explicit Builder(int columnCount);
        void reset();
        void addNull();
        void addInt64(qint64 v);
        void addDouble(double v);
        void addPackedDateTime(qint64 v);
        void addUtf8(const char *data, std::size_t length);
        Record take();

    private:
        friend class Record;
        int m_columns;
        int m_next = 0;
        std::vector<std::uint64_t> m_slots;
        std::vector<std::uint8_t> m_nulls;
        QByteArray m_bytes;
    };

private:
    void *m_block = nullptr;
};

// The rows of one result, with their column metadata.
struct RowSet
{
    std::vector<ColumnInfo> columns;
    std::vector<Record> rows;

    int columnIndex(const QString &name) const; // -1 when absent, case-insensitive
};

} // namespace db
