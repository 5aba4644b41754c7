// Column metadata of a result and the buffers of a prepared statement's
// parameters and columns (see statementbuffers_p.h).

#include "statementbuffers_p.h"

#include <algorithm>

namespace db {

namespace {

// Translates between the MariaDB client's column and value structures and this program's types.
// The FieldType chosen for a column here also decides which output buffer ResultBuffers gives it,
// so changing a mapping changes how its values are fetched. Parameters and results share one
// scheme: vectors sized at construction hold the values, and each bound MYSQL_BIND points into
// them. The objects must therefore outlive the library calls that use those pointers, and the
// outer vectors must not be resized.
FieldType fieldType(const MYSQL_FIELD &f)
{
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        return FieldType::Int32;
    case MYSQL_TYPE_LONG:
        // INT UNSIGNED goes past the 32-bit range.
        return (f.flags & UNSIGNED_FLAG) ? FieldType::Int64 : FieldType::Int32;
    case MYSQL_TYPE_LONGLONG:
        return FieldType::Int64;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return FieldType::Double;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return FieldType::DateTime;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_JSON:
    // A TIME may be negative or exceed 24 hours and has no date, so it is read as text.
    case MYSQL_TYPE_TIME:
        return FieldType::Text;
    default:
        return FieldType::Unknown;
    }
}

QString utf8Text(const char *s, unsigned length)
{
    return s ? QString::fromUtf8(s, qsizetype(length)) : QString();
}

} // namespace

ColumnInfo columnInfo(const MYSQL_FIELD &f)
{
    ColumnInfo c;
    c.name = utf8Text(f.name, f.name_length);
    c.table = utf8Text(f.table, f.table_length);
    c.orgTable = utf8Text(f.org_table, f.org_table_length);
    c.orgName = utf8Text(f.org_name, f.org_name_length);
    c.type = fieldType(f);
    // The declared length is in bytes, while size counts characters: VARCHAR(50) in utf8mb4
    // reports 200, and 200 / 4 gives 50. An unknown character set counts as one byte per
    // character, and the cap keeps LONGTEXT lengths within int.
    if (c.type == FieldType::Text) {
        const MARIADB_CHARSET_INFO *cs = mariadb_get_charset_by_nr(f.charsetnr);
        const unsigned maxBytes = cs && cs->char_maxlen > 0 ? cs->char_maxlen : 1;
        c.size = int(std::min<unsigned long>(f.length / maxBytes, 0x7FFFFFFF));
    }
    c.primaryKey = f.flags & PRI_KEY_FLAG;
    c.autoIncrement = f.flags & AUTO_INCREMENT_FLAG;
    c.notNull = f.flags & NOT_NULL_FLAG;
    return c;
}

// Stores the value in the vector for its type and points bind i at that element. Fields left unset
// rely on the zeroed start, so an index should be bound once per object; the name serves the error
// message alone.
void ParamBuffers::bind(std::size_t i, const QString &name, const QVariant &v)
{
    MYSQL_BIND &b = m_binds[i];
    if (isNull(v)) {
        b.buffer_type = MYSQL_TYPE_NULL;
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        m_ints[i] = v.toLongLong();
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &m_ints[i];
        // Values above the signed range keep their bit pattern: 18446744073709551615 is stored as
        // -1, and is_unsigned makes the library read it as the large number again. UInt needs no
        // such care, since it fits a signed 64-bit integer.
        if (v.metaType().id() == QMetaType::ULongLong || v.metaType().id() == QMetaType::ULong) {
            m_ints[i] = static_cast<long long>(v.toULongLong());
            b.is_unsigned = 1;
        }
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        m_doubles[i] = v.toDouble();
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &m_doubles[i];
        return;
    case QMetaType::QString:
        bindText(i, v.toString().toUtf8());
        return;
    case QMetaType::QByteArray:
        bindText(i, v.toByteArray());
        return;
    case QMetaType::QDateTime:
        // DATETIME carries no zone, so the local wall-clock time is what gets sent.
        bindDateTime(i, v.toDateTime().toLocalTime());
        return;
    case QMetaType::QDate:
        bindDateTime(i, v.toDate().startOfDay());
        return;
    default:
        throw UsageError(QStringLiteral("Parameter :%1 has a value of type %2, which cannot "
                                        "be sent to the database")
                             .arg(name, QLatin1String(v.metaType().name())));
    }
}

// In Qt 6 a variant holding an invalid date is not itself null, hence the two extra tests. A null
// QString is not caught either and goes out as an empty string, not as NULL.
bool ParamBuffers::isNull(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (v.metaType().id() == QMetaType::QDateTime)
        return !v.toDateTime().isValid();
    if (v.metaType().id() == QMetaType::QDate)
        return !v.toDate().isValid();
    return false;
}

void ParamBuffers::bindText(std::size_t i, QByteArray bytes)
{
    // The bytes move into the member before their address is taken, because the library reads them
    // at execution, after this call has returned.
    m_texts[i] = std::move(bytes);
    m_lengths[i] = static_cast<unsigned long>(m_texts[i].size());
    MYSQL_BIND &b = m_binds[i];
    b.buffer_type = MYSQL_TYPE_STRING;
    b.buffer = const_cast<char *>(m_texts[i].constData());
    b.buffer_length = m_lengths[i];
    b.length = &m_lengths[i];
}

void ParamBuffers::bindDateTime(std::size_t i, const QDateTime &dt)
{
    MYSQL_TIME &t = m_times[i];
    std::memset(&t, 0, sizeof t);
    t.year = unsigned(dt.date().year());
    t.month = unsigned(dt.date().month());
    t.day = unsigned(dt.date().day());
    t.hour = unsigned(dt.time().hour());
    t.minute = unsigned(dt.time().minute());
    t.second = unsigned(dt.time().second());
    // Milliseconds become microseconds: 250 is stored as 250000.
    t.second_part = static_cast<unsigned long>(dt.time().msec()) * 1000;
    t.time_type = MYSQL_TIMESTAMP_DATETIME;
    MYSQL_BIND &b = m_binds[i];
    b.buffer_type = MYSQL_TYPE_DATETIME;
    b.buffer = &t;
}

// Both vectors must have one entry per result column, in the same order.
ResultBuffers::ResultBuffers(const std::vector<OutputSpec> &specs, const std::vector<ColumnInfo> &columns)
    : m_count(columns.size())
    , m_binds(m_count)
    , m_kinds(m_count)
    , m_values(m_count)
    , m_times(m_count)
    , m_texts(m_count)
    , m_lengths(m_count)
    , m_nulls(m_count)
    , m_errors(m_count)
{
    for (std::size_t c = 0; c < m_count; ++c) {
        MYSQL_BIND &b = m_binds[c];
        b.is_null = &m_nulls[c];
        b.length = &m_lengths[c];
        b.error = &m_errors[c];
        m_kinds[c] = columns[c].type;
        switch (columns[c].type) {
        case FieldType::Int32:
        case FieldType::Int64:
            // Both integer kinds use an 8-byte slot, so read() can treat them alike. Doubles share
            // these slots and are copied back out bit by bit.
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &m_values[c];
            b.is_unsigned = specs[c].isUnsigned ? 1 : 0;
            break;
        case FieldType::Double:
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &m_values[c];
            break;
        case FieldType::DateTime:
            b.buffer_type = MYSQL_TYPE_DATETIME;
            b.buffer = &m_times[c];
            break;
        case FieldType::Text:
        case FieldType::Unknown:
            // A declared 10 bytes gets 16, 200 gets 200 and a LONGTEXT gets 4096. A longer value
            // shows up in m_lengths, and read() then fetches it whole.
            m_texts[c].resize(std::clamp(specs[c].length, MinTextBuffer, MaxInitialTextBuffer));
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = m_texts[c].data();
            b.buffer_length = static_cast<unsigned long>(m_texts[c].size());
            break;
        }
    }
}

} // namespace db
