#pragma once

// The bound buffers of a prepared statement: typed parameter values going to
// the server and the output buffers its rows are read into, with the column
// metadata they follow. Private to the connection.

#include "connection.h"

#include <mysql.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace db {

// Text columns get an output buffer of their declared size up to this many
// bytes; longer values are fetched separately and the buffer grows.
constexpr unsigned long MaxInitialTextBuffer = 4096;
constexpr unsigned long MinTextBuffer = 16;

ColumnInfo columnInfo(const MYSQL_FIELD &f);

// Typed parameter values, kept alive until the statement has executed.
class ParamBuffers
{
public:
    explicit ParamBuffers(std::size_t n)
        : m_binds(n)
        , m_ints(n)
        , m_doubles(n)
        , m_times(n)
        , m_texts(n)
        , m_lengths(n)
    {
        // The vectors value-initialise: every MYSQL_BIND starts zeroed.
    }

    MYSQL_BIND *data() { return m_binds.data(); }

    void bind(std::size_t i, const QString &name, const QVariant &v);

private:
    static bool isNull(const QVariant &v);
    void bindText(std::size_t i, QByteArray bytes);
    void bindDateTime(std::size_t i, const QDateTime &dt);

    std::vector<MYSQL_BIND> m_binds;
    std::vector<long long> m_ints;
    std::vector<double> m_doubles;
    std::vector<MYSQL_TIME> m_times;
    std::vector<QByteArray> m_texts;
    std::vector<unsigned long> m_lengths;
};

// What the output buffers need to know of a result column beyond ColumnInfo.
struct OutputSpec
{
    unsigned long length; // declared maximum, in bytes
    bool isUnsigned;
};

// Output buffers for the columns of one result, bound once per run.
class ResultBuffers
{
public:
    ResultBuffers(const std::vector<OutputSpec> &specs, const std::vector<ColumnInfo> &columns);

    MYSQL_BIND *data() { return m_binds.data(); }

    // Appends the fetched row to the builder. Returns false when a text value
    // did not fit its buffer and was fetched on its own: the caller rebinds.
    template<typename Fail>
    bool read(MYSQL_STMT *stmt, Record::Builder &builder, const Fail &fail)
    {
        bool grown = false;
        for (std::size_t c = 0; c < m_count; ++c) {
            if (m_nulls[c]) {
                builder.addNull();
                continue;
            }
            switch (m_kinds[c]) {
            case FieldType::Int32:
            case FieldType::Int64:
                builder.addInt64(static_cast<qint64>(m_values[c]));
                break;
            case FieldType::Double: {
                double d;
                std::memcpy(&d, &m_values[c], sizeof d);
                builder.addDouble(d);
                break;
            }
            case FieldType::DateTime: {
                const MYSQL_TIME &t = m_times[c];
                if (t.year == 0 && t.month == 0 && t.day == 0) {
                    builder.addNull(); // the zero date reads as no date
                } else {
                    builder.addPackedDateTime(packDateTimeParts(
                        int(t.year), int(t.month), int(t.day), int(t.hour), int(t.minute),
                        int(t.second), int(t.second_part / 1000)));
                }
                break;
            }
            case FieldType::Text:
            case FieldType::Unknown:
                if (m_lengths[c] > m_binds[c].buffer_length) {
                    fetchLong(stmt, c, fail);
                    grown = true;
                }
                builder.addUtf8(m_texts[c].data(), m_lengths[c]);
                break;
            }
        }
        return !grown;
    }

private:
    template<typename Fail>
    void fetchLong(MYSQL_STMT *stmt, std::size_t c, const Fail &fail)
    {
        const unsigned long needed = m_lengths[c];
        m_texts[c].resize(needed);
        MYSQL_BIND &b = m_binds[c];
        b.buffer = m_texts[c].data();
        b.buffer_length = needed;
        if (mysql_stmt_fetch_column(stmt, &b, unsigned(c), 0) != 0)
            fail();
        m_lengths[c] = needed;
    }

    std::size_t m_count;
    std::vector<MYSQL_BIND> m_binds;
    std::vector<FieldType> m_kinds;
    std::vector<std::uint64_t> m_values; // long long or double, by kind
    std::vector<MYSQL_TIME> m_times;
    std::vector<std::vector<char>> m_texts;
    std::vector<unsigned long> m_lengths;
    std::vector<my_bool> m_nulls;
    std::vector<my_bool> m_errors;
};

} // namespace db
