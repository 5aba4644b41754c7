#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <cstring>
#include <string>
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

// A compact, immutable-size row: one block holding a null bitmap, one 8-byte
// slot per column and the UTF-8 bytes of its text values. Integers, doubles
// and packed date-times live in the slot; text slots hold offset and length
// into the trailing bytes. A record made by a Builder is cut from a chunk
// shared with the rows built after it (the chunk goes when its last row
// does); any other record, and a row once a text write grows it, has a heap
// block of its own. Either way a record owns its values: copies are deep, and
// a record may outlive its builder and move to any thread.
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

    // A column's raw 8-byte slot for comparing many rows: false when the
    // column is NULL or holds text (the slot then means nothing), true with
    // the integer, the double's bits or the packed date-time otherwise.
    // Inline for sorts, which read it for every row: it follows the block
    // layout of types.cpp (header of 7 bytes, then the null and the text
    // bits, then the slots).
    bool numericSlot(int column, std::uint64_t &raw) const
    {
        const auto *p = static_cast<const unsigned char *>(m_block);
        std::uint16_t columns = 0;
        if (p)
            std::memcpy(&columns, p + 4, 2);
        if (column < 0 || column >= columns)
            noSuchColumn(column);
        const std::size_t bits = (std::size_t(columns) + 7) / 8;
        const unsigned char *nulls = p + 7;
        const unsigned mask = 1u << (column & 7);
        if ((nulls[column >> 3] | nulls[bits + std::size_t(column >> 3)]) & mask)
            return false;
        std::memcpy(&raw, nulls + 2 * bits + 8 * std::size_t(column), 8);
        return true;
    }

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

    // Makes column i of the record what column sources[i] was (-1: NULL),
    // values unchanged; rewrites the block in place when the result is no
    // larger. UsageError for a source column that does not exist.
    void selectColumns(const std::vector<int> &sources);

    // Destroys every record of the vector, which is left empty: rows cut
    // from the same chunk one after the other are let go of together.
    static void destroyAll(std::vector<Record> &rows);

    // Bytes used by this record, for memory accounting.
    std::size_t byteSize() const;

    // Fast path for fetching: build a record in one go from per-column raw
    // values. The builder appends columns in order; records it takes are cut
    // from chunks it allocates, one after the other.
    class Builder
    {
    public:
        explicit Builder(int columnCount);
        ~Builder();
        Builder(const Builder &) = delete;
        Builder &operator=(const Builder &) = delete;
        // Values given in another order than the record's: the i-th value
        // added goes to column places[i] (-1: left out). The record's columns
        // stay those of the constructor.
        void setPlaces(std::vector<int> places);
        void reset();
        void addNull()
        {
            if (const int at = place(); at >= 0)
                set(at, 0, NullSlot);
        }
        void addInt64(qint64 v)
        {
            if (const int at = place(); at >= 0)
                set(at, std::uint64_t(v), ValueSlot);
        }
        void addDouble(double v)
        {
            std::uint64_t raw;
            static_assert(sizeof raw == sizeof v);
            std::memcpy(&raw, &v, sizeof raw);
            if (const int at = place(); at >= 0)
                set(at, raw, ValueSlot);
        }
        void addPackedDateTime(qint64 v)
        {
            addInt64(v);
        }
        void addUtf8(const char *data, std::size_t length)
        {
            const int at = place();
            if (at < 0)
                return;
            const auto offset = std::uint64_t(m_bytes.size());
            set(at, offset | (std::uint64_t(std::uint32_t(length)) << 32), TextSlot);
            m_bytes.append(data, length);
        }
        Record take();

    private:
        friend class Record;
        enum SlotKind : std::uint8_t { ValueSlot = 0, NullSlot = 1, TextSlot = 2 };
        // The column the next value goes to, -1 when it is left out.
        int place()
        {
            if (m_next >= m_values)
                tooManyValues();
            const int i = m_next++;
            return m_places.empty() ? i : m_places[std::size_t(i)];
        }
        void set(int column, std::uint64_t slot, SlotKind kind)
        {
            m_slots[std::size_t(column)] = slot;
            m_kinds[std::size_t(column)] = kind;
        }
        [[noreturn]] void tooManyValues() const;
        // Room for a block of `size` bytes in the current chunk (a new one
        // when it is full); nullptr when the block is better on the heap.
        unsigned char *room(std::size_t size);
        void leaveChunk();

        int m_columns;
        int m_values;  // values a record takes: m_columns, or those of m_places
        int m_next = 0; // values given for this record
        std::vector<int> m_places;
        std::vector<std::uint64_t> m_slots;
        std::vector<std::uint8_t> m_kinds;
        std::string m_bytes;
        unsigned char *m_chunk = nullptr;
        std::size_t m_chunkSize = 0;
        std::size_t m_chunkUsed = 0;
        std::int64_t m_chunkRows = 0; // records cut from the current chunk
    };

private:
    [[noreturn]] void noSuchColumn(int column) const;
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
