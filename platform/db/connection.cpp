#include "connection.h"

#include <mysql.h>
#include <errmsg.h>
#include <mysqld_error.h>

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <list>
#include <optional>

namespace db {

// ---------------------------------------------------------------------------
// Params

Params::Params(std::initializer_list<std::pair<QString, QVariant>> values)
{
    // Going through set() gives a repeated name one entry, holding the last value listed.
    for (const auto &[name, value] : values)
        set(name, value);
}

// m_index maps the case-folded name to a position in m_items. Setting "Id" to 1 and then "ID" to 2
// leaves one item, still spelled "Id" and in its first place, with the value 2.
Params &Params::set(const QString &name, const QVariant &value)
{
    const QString key = name.toCaseFolded();
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd()) {
        m_items[*it].second = value;
    } else {
        // The size is read before the append, so it is the position the new item is about to take.
        m_index.insert(key, m_items.size());
        m_items.emplace_back(name, value);
    }
    return *this;
}

bool Params::contains(const QString &name) const
{
    return m_index.contains(name.toCaseFolded());
}

// An absent name and a name stored with an invalid QVariant give the same answer here; run() asks
// contains() first to tell them apart.
QVariant Params::value(const QString &name) const
{
    const auto it = m_index.constFind(name.toCaseFolded());
    return it == m_index.constEnd() ? QVariant() : m_items[*it].second;
}

// ---------------------------------------------------------------------------
// Named parameters

namespace {

// ASCII only, and no digit at the start, so the colon in 12:30 does not begin a parameter.
bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

// Index just past a quoted run that starts at i. Backslash escapes apply to
// string literals only; a backquoted name ends at its first undoubled quote.
qsizetype skipQuoted(const QByteArray &s, qsizetype i)
{
    const char quote = s[i];
    const bool backslashes = quote != '`';
    const qsizetype n = s.size();
    // The quoted run 'a''b' is six bytes long: the doubled quote in the middle is stepped over as
    // a pair, and the result is 6. A run that is never closed extends to the end of the input. A
    // backslash as the last byte pushes i beyond n, which is why n is returned there and not i.
    for (++i; i < n; ++i) {
        const char c = s[i];
        if (backslashes && c == '\\') {
            ++i;
        } else if (c == quote) {
            if (i + 1 < n && s[i + 1] == quote)
                ++i; // doubled quote
            else
                return i + 1;
        }
    }
    return n;
}

// The newline belongs to the skipped part; a comment on the last line, without a newline, ends
// with the input.
qsizetype skipLine(const QByteArray &s, qsizetype i)
{
    const qsizetype end = s.indexOf('\n', i);
    return end < 0 ? s.size() : end + 1;
}

// "--" starts a comment only when followed by white space or a control
// character, as the server reads it ("1--1" is arithmetic).
bool isDashComment(const QByteArray &s, qsizetype i)
{
    if (s[i] != '-' || i + 1 >= s.size() || s[i + 1] != '-')
        return false;
    // Two dashes at the very end of the input count as a comment too. The cast keeps bytes from
    // 0x80 up from being negative, and so passing for control characters, where char is signed.
    return i + 2 >= s.size() || static_cast<unsigned char>(s[i + 2]) <= ' ';
}

} // namespace

// Works on UTF-8 bytes: every delimiter looked for is ASCII and cannot occur inside a multi-byte
// character. "a = :id OR b = ':x' OR c = :id" becomes "a = ? OR b = ':x' OR c = ?" with the names
// id, id. A name is listed once for each place it is used, in marker order, and run() relies on
// that order when it binds.
ParsedStatement parseNamedParameters(const QString &sql)
{
    const QByteArray in = sql.toUtf8();
    ParsedStatement out;
    out.sql.reserve(in.size());
    const qsizetype n = in.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = in[i];
        qsizetype next = i + 1;
        if (c == '\'' || c == '"' || c == '`') {
            next = skipQuoted(in, i);
        } else if (c == '#' || isDashComment(in, i)) {
            next = skipLine(in, i);
        } else if (c == '/' && i + 1 < n && in[i + 1] == '*') {
            const qsizetype end = in.indexOf("*/", i + 2);
            next = end < 0 ? n : end + 2;
        } else if (c == ':' && i + 1 < n && in[i + 1] == ':') {
            // Both colons are copied together; otherwise the second one in "::x" would start a
            // parameter called x.
            next = i + 2;
        } else if (c == ':' && i + 1 < n && isNameStart(in[i + 1])) {
            qsizetype end = i + 2;
            while (end < n && isNameChar(in[end]))
                ++end;
            // With ":id" at i = 4, end is 7 and the length is 7 - 4 - 1 = 2. Latin-1 is enough
            // because isNameChar() lets only ASCII through.
            out.names.push_back(QString::fromLatin1(in.constData() + i + 1, end - i - 1));
            out.sql.append('?');
            i = end;
            continue;
        }
        // Quoted runs, comments and ordinary bytes are copied unchanged, so apart from the markers
        // the server sees the caller's text.
        out.sql.append(in.constData() + i, next - i);
        i = next;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Connection internals

namespace {

// Limit for each connection; every cached entry also keeps a prepared statement alive on the
// server.
constexpr std::size_t StatementCacheSize = 32;
// Text columns get an output buffer of their declared size up to this many
// bytes; longer values are fetched separately and the buffer grows.
constexpr unsigned long MaxInitialTextBuffer = 4096;
// Keeps the buffer from being empty when a column declares a length of 0.
constexpr unsigned long MinTextBuffer = 16;

// Owns one prepared handle, together with the names that belong to its markers in order. It cannot
// be copied, because two owners would close the same handle twice.
struct Statement
{
    // The caller's text before the :name rewrite; acquire() compares it to find a cached
    // statement.
    QString sql;
    std::vector<QString> names;
    MYSQL_STMT *stmt = nullptr;
    bool busy = false;

    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    // Safe after the connection closed: the client library detaches its
    // statements then, and closing only frees the handle.
    ~Statement()
    {
        if (stmt)
            mysql_stmt_close(stmt);
    }
};
using StatementPtr = std::shared_ptr<Statement>;

// Marks a statement in use for one run, so that a statement run from inside a
// row callback never reuses a handle whose rows are still being read.
class Lease
{
public:
    // Shares ownership, so the statement outlives its removal from the cache, whether by acquire()
    // making room or by dropHandle() clearing it during the run.
    explicit Lease(StatementPtr s)
        : m_s(std::move(s))
    {
        m_s->busy = true;
    }
    ~Lease() { m_s->busy = false; }
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;
    Statement *operator->() const { return m_s.get(); }
    MYSQL_STMT *stmt() const { return m_s->stmt; }

private:
    StatementPtr m_s;
};

// Chooses how ResultBuffers fetches a column. DECIMAL goes to double, so digits beyond double
// precision are rounded. TIME is read as text. A type not listed becomes Unknown, which is fetched
// as text as well.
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
    case MYSQL_TYPE_TIME:
        return FieldType::Text;
    default:
        return FieldType::Unknown;
    }
}

// The length comes from the library and not from a terminator; a null pointer gives a null string.
QString utf8Text(const char *s, unsigned length)
{
    return s ? QString::fromUtf8(s, qsizetype(length)) : QString();
}

ColumnInfo columnInfo(const MYSQL_FIELD &f)
{
    ColumnInfo c;
    c.name = utf8Text(f.name, f.name_length);
    c.table = utf8Text(f.table, f.table_length);
    c.orgTable = utf8Text(f.org_table, f.org_table_length);
    c.orgName = utf8Text(f.org_name, f.org_name_length);
    c.type = fieldType(f);
    if (c.type == FieldType::Text) {
        const MARIADB_CHARSET_INFO *cs = mariadb_get_charset_by_nr(f.charsetnr);
        // f.length counts bytes while c.size counts characters: 200 bytes in a character set of up
        // to 4 bytes each give a size of 50. An unknown character set counts as one byte per
        // character, which also avoids dividing by zero.
        const unsigned maxBytes = cs && cs->char_maxlen > 0 ? cs->char_maxlen : 1;
        // A declared length of 4294967295 bytes in a one-byte character set would not fit an int,
        // so it is capped at 2147483647.
        c.size = int(std::min<unsigned long>(f.length / maxBytes, 0x7FFFFFFF));
    }
    c.primaryKey = f.flags & PRI_KEY_FLAG;
    c.autoIncrement = f.flags & AUTO_INCREMENT_FLAG;
    c.notNull = f.flags & NOT_NULL_FLAG;
    return c;
}

// Typed parameter values, kept alive until the statement has executed.
class ParamBuffers
{
public:
    // Each parameter has its slot at the same index in every vector. The binds hold pointers into
    // the other vectors, so these are sized once here and must not grow or shrink afterwards.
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

    void bind(std::size_t i, const QString &name, const QVariant &v)
    {
        MYSQL_BIND &b = m_binds[i];
        // Must come before the switch: a typed but null value would otherwise be sent as that
        // type's zero or empty value.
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
            // Values above 9223372036854775807 do not fit a signed 64-bit integer, so the bits are
            // stored as they are and flagged unsigned. 18446744073709551615 is held as -1 in
            // m_ints, and the server reads it back as 18446744073709551615.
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
            // UTF-8 matches the utf8mb4 character set that connectOnce() selects for the
            // connection.
            bindText(i, v.toString().toUtf8());
            return;
        case QMetaType::QByteArray:
            // The bytes go out as they are, with no conversion from another encoding on this side.
            bindText(i, v.toByteArray());
            return;
        case QMetaType::QDateTime:
            // MYSQL_TIME is filled without a time zone, so the value is first turned into this
            // machine's local time: 12:00 UTC on a machine at UTC+2 is sent as 14:00.
            bindDateTime(i, v.toDateTime().toLocalTime());
            return;
        case QMetaType::QDate:
            // A date is sent as a DATETIME at the start of that day, which is midnight unless a
            // clock change skips it.
            bindDateTime(i, v.toDate().startOfDay());
            return;
        // Refusing unlisted types here, with the parameter's name, comes before anything is sent
        // for this run.
        default:
            throw UsageError(QStringLiteral("Parameter :%1 has a value of type %2, which cannot "
                                            "be sent to the database")
                                 .arg(name, QLatin1String(v.metaType().name())));
        }
    }

private:
    static bool isNull(const QVariant &v)
    {
        if (!v.isValid() || v.isNull())
            return true;
        // The variant's own null test does not ask the held date whether it is valid, so dates are
        // checked on their own and an invalid one is sent as NULL.
        if (v.metaType().id() == QMetaType::QDateTime)
            return !v.toDateTime().isValid();
        if (v.metaType().id() == QMetaType::QDate)
            return !v.toDate().isValid();
        return false;
    }

    void bindText(std::size_t i, QByteArray bytes)
    {
        // The bytes are stored first and the pointer is taken from the stored array, because the
        // bind is read only later, when the statement executes.
        m_texts[i] = std::move(bytes);
        m_lengths[i] = static_cast<unsigned long>(m_texts[i].size());
        MYSQL_BIND &b = m_binds[i];
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = const_cast<char *>(m_texts[i].constData());
        b.buffer_length = m_lengths[i];
        b.length = &m_lengths[i];
    }

    void bindDateTime(std::size_t i, const QDateTime &dt)
    {
        MYSQL_TIME &t = m_times[i];
        std::memset(&t, 0, sizeof t);
        t.year = unsigned(dt.date().year());
        t.month = unsigned(dt.date().month());
        t.day = unsigned(dt.date().day());
        t.hour = unsigned(dt.time().hour());
        t.minute = unsigned(dt.time().minute());
        t.second = unsigned(dt.time().second());
        // second_part is in microseconds: 250 ms become 250000.
        t.second_part = static_cast<unsigned long>(dt.time().msec()) * 1000;
        t.time_type = MYSQL_TIMESTAMP_DATETIME;
        MYSQL_BIND &b = m_binds[i];
        b.buffer_type = MYSQL_TYPE_DATETIME;
        b.buffer = &t;
    }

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
    // Column c uses index c in every vector, and its bind points at those elements, so the outer
    // vectors keep their size for the whole result. Only the inner text buffers may be replaced,
    // by fetchLong().
    ResultBuffers(const std::vector<OutputSpec> &specs, const std::vector<ColumnInfo> &columns)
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
                // Both integer kinds are fetched as 64 bits and widened by the library, so
                // 4294967295 from an INT UNSIGNED column arrives whole.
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
                // A column declared with 200 bytes gets 200, one declared with 4294967295 gets
                // 4096, and one declared with 0 gets 16. The upper limit avoids reserving
                // gigabytes for a column whose values are usually short.
                m_texts[c].resize(std::clamp(specs[c].length, MinTextBuffer, MaxInitialTextBuffer));
                b.buffer_type = MYSQL_TYPE_STRING;
                b.buffer = m_texts[c].data();
                b.buffer_length = static_cast<unsigned long>(m_texts[c].size());
                break;
            }
        }
    }

    MYSQL_BIND *data() { return m_binds.data(); }

    // Appends the fetched row to the builder. Returns false when a text value
    // did not fit its buffer and was fetched on its own: the caller rebinds.
    template<typename Fail>
    bool read(MYSQL_STMT *stmt, Record::Builder &builder, const Fail &fail)
    {
        bool grown = false;
        for (std::size_t c = 0; c < m_count; ++c) {
            // Checked before anything else: for a NULL column the value and length slots may still
            // hold what an earlier row left there.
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
                // The library wrote a double into an element declared as a 64-bit integer; copying
                // the bytes reads it without breaking the aliasing rules.
                std::memcpy(&d, &m_values[c], sizeof d);
                builder.addDouble(d);
                break;
            }
            case FieldType::DateTime: {
                const MYSQL_TIME &t = m_times[c];
                if (t.year == 0 && t.month == 0 && t.day == 0) {
                    builder.addNull(); // the zero date reads as no date
                } else {
                    // Microseconds are cut down to milliseconds, so 123456 becomes 123.
                    builder.addPackedDateTime(packDateTimeParts(
                        int(t.year), int(t.month), int(t.day), int(t.hour), int(t.minute),
                        int(t.second), int(t.second_part / 1000)));
                }
                break;
            }
            case FieldType::Text:
            case FieldType::Unknown:
                // For a value too long for its buffer the library fills the buffer and still
                // reports the full length. With a 4096-byte buffer and a 10000-byte value,
                // m_lengths[c] is 10000, and the value is fetched again into a buffer of that
                // size. The larger buffer then stays for the following rows.
                if (m_lengths[c] > m_binds[c].buffer_length) {
                    fetchLong(stmt, c, fail);
                    grown = true;
                }
                builder.addUtf8(m_texts[c].data(), m_lengths[c]);
                break;
            }
        }
        // One grown column is enough to need a rebind, since its bind now points at a different
        // buffer.
        return !grown;
    }

private:
    template<typename Fail>
    void fetchLong(MYSQL_STMT *stmt, std::size_t c, const Fail &fail)
    {
        // b.length points at m_lengths[c], so the fetch below can write to it; the length is saved
        // here and put back afterwards.
        const unsigned long needed = m_lengths[c];
        m_texts[c].resize(needed);
        MYSQL_BIND &b = m_binds[c];
        b.buffer = m_texts[c].data();
        b.buffer_length = needed;
        // Offset 0 reads the value again from its start and not just the part that was cut off.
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

// Declared ahead because columnDefaults() needs it, while its definition stands with the other
// default-parsing code at the end.
QVariant defaultValue(const QString &dataType, const QString &literal);

// A statement on a connection that is not open fails like one whose server
// went away (SQLSTATE 08003: connection does not exist).
DatabaseError notOpen()
{
    return DatabaseError(CR_SERVER_GONE_ERROR, QStringLiteral("08003"),
                         QStringLiteral("The database connection is not open"));
}

} // namespace

Connection::WaitObserver &waitObserver()
{
    // A single observer serves all connections in the process.
    static Connection::WaitObserver observer;
    return observer;
}

// Tells the wait observer about the outermost wait of this thread.
class Waiting
{
public:
    Waiting()
    {
        // When query() has to reconnect, both methods create a Waiting: the depth goes 1, 2, 1, 0,
        // and the observer hears true once and false once. The depth is counted even without an
        // observer, so it stays balanced if one is set later.
        if (depth()++ == 0 && waitObserver())
            waitObserver()(true);
    }
    ~Waiting()
    {
        if (--depth() == 0 && waitObserver())
            waitObserver()(false);
    }
    Waiting(const Waiting &) = delete;
    Waiting &operator=(const Waiting &) = delete;

private:
    static int &depth()
    {
        // Per thread, so a wait in one thread does not hide the start of a wait in another.
        thread_local int d = 0;
        return d;
    }
};

struct Connection::Private
{
    explicit Private(Connection *owner)
        : q(owner)
    {
    }

    Connection *q;
    ConnectionParams params;
    MYSQL *mysql = nullptr;
    bool opened = false; // open() succeeded and close() was not called since
    bool lost = false;
    bool reconnects = true;
    bool inTransaction = false;
    bool transactionLost = false;
    quint64 lastInsertId = 0;
    quint64 affectedRows = 0;
    quint64 statementCount = 0;
    QString tlsCipher; // of the current handle; empty: unencrypted
    std::size_t current = 0; // position of the server in use in the list
    bool cluster = false;    // the server in use is a cluster node
    std::list<StatementPtr> cache; // most recently used first
    QHash<QString, std::vector<std::pair<QString, QVariant>>> defaults;

    // Connects to the first server that answers, from the list's position
    // start on; throws.
    void connectHandle(std::size_t start);
    // Connects to one server (null: the unix socket) and sets the session
    // up; throws.
    void connectTo(const ServerAddress *server);
    // One connection attempt, with TLS required or without any; throws.
    MYSQL *connectOnce(const ServerAddress *server, bool tls);
    void dropHandle();
    void ensureReady();
    void markLost();
    [[noreturn]] void raise(unsigned number, const char *sqlState, const char *text);
    static QByteArray roleStatement(const QString &role);
    [[noreturn]] void raise(MYSQL *m) { raise(mysql_errno(m), mysql_sqlstate(m), mysql_error(m)); }
    // An error that arrives while rows are read is recorded on the connection
    // only, not on the statement.
    [[noreturn]] void raise(MYSQL_STMT *s)
    {
        if (mysql_stmt_errno(s) == 0 && mysql && mysql_errno(mysql) != 0)
            raise(mysql);
        if (mysql_stmt_errno(s) == 0)
            raise(CR_UNKNOWN_ERROR, "HY000", "Unknown error from the database client library");
        raise(mysql_stmt_errno(s), mysql_stmt_sqlstate(s), mysql_stmt_error(s));
    }

    StatementPtr prepare(const QString &sql);
    StatementPtr acquire(const QString &sql);
    void run(const Lease &s, const Params &params);
    std::vector<ColumnInfo> columns(MYSQL_STMT *stmt, std::vector<OutputSpec> *specs = nullptr);
    void textStatement(const QByteArray &sql);

    template<typename Sink>
    std::vector<ColumnInfo> fetch(const QString &sql, const Params &params, bool buffered,
                                  const Sink &sink);
};

void Connection::Private::connectHandle(std::size_t start)
{
    const std::vector<ServerAddress> servers = serverList(params);
    if (servers.empty()) {
        connectTo(nullptr);
        return;
    }
    // Every server of the list once, from the one asked for; a server that
    // cannot serve gives way to the next. A refused login or a certificate
    // that fails its check stops at once: the next server would be reached
    // with the same account and the same trust.
    std::optional<DatabaseError> last;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const std::size_t index = (start + i) % servers.size();
        current = index;
        try {
            connectTo(&servers[index]);
            params.firstServer = unsigned(index);
            return;
        } catch (const TlsError &) {
            throw;
        } catch (const DatabaseError &e) {
            if (!e.isServerUnavailable())
                throw;
            last = e;
        }
    }
    throw *last;
}

namespace {

// The value (second column) of the first row of a SHOW statement; empty
// when it gives no row.
QByteArray showValue(MYSQL *m, const QByteArray &sql, bool *failed)
{
    QByteArray value;
    *failed = mysql_real_query(m, sql.constData(), static_cast<unsigned long>(sql.size())) != 0;
    if (*failed)
        return value;
    MYSQL_RES *result = mysql_store_result(m);
    if (!result) {
        *failed = mysql_errno(m) != 0;
        return value;
    }
    if (MYSQL_ROW row = mysql_fetch_row(result); row && mysql_num_fields(result) >= 2 && row[1])
        value = row[1];
    mysql_free_result(result);
    return value;
}

} // namespace

void Connection::Private::connectTo(const ServerAddress *server)
{
    MYSQL *m = nullptr;
    const bool tls = server && usesTls(*server);
    try {
        m = connectOnce(server, tls);
    } catch (const TlsError &e) {
        // Allowed explicitly: a server that offers no TLS at all is used
        // unencrypted. A certificate that fails its check never is.
        if (!params.allowUnencrypted || e.reason() != TlsError::Reason::NotOffered)
            throw;
        m = connectOnce(server, false);
    }
    const auto fail = [m](unsigned number = 0, const char *sqlState = nullptr, const char *text = nullptr) {
        const DatabaseError error(number ? number : mysql_errno(m),
                                  QString::fromLatin1(sqlState ? sqlState : mysql_sqlstate(m)),
                                  text ? QString::fromLatin1(text) : QString::fromUtf8(mysql_error(m)));
        mysql_close(m);
        throw error;
    };
    if (params.readTimeoutSeconds > 10) {
        // A row lock held by another user is reported (1205) before the
        // read timeout would take the server for gone.
        const QByteArray lockWait = "SET SESSION innodb_lock_wait_timeout = "
                                  + QByteArray::number(params.readTimeoutSeconds - 10);
        mysql_real_query(m, lockWait.constData(), static_cast<unsigned long>(lockWait.size()));
    }
    if (!params.role.isEmpty()) {
        const QByteArray setRole = roleStatement(params.role);
        const QByteArray database = params.database.toUtf8();
        if (mysql_real_query(m, setRole.constData(), static_cast<unsigned long>(setRole.size())) != 0
            || (!database.isEmpty() && mysql_select_db(m, database.constData()) != 0))
            fail();
    }
    // A cluster node serves only while it is part of the cluster's majority
    // and has caught up; one that is not is passed over like a server that
    // does not answer. Its session waits for the cluster before each read.
    bool failed = false;
    const bool clusterNode = showValue(m, "SHOW VARIABLES LIKE 'wsrep_on'", &failed) == "ON";
    if (failed)
        fail();
    if (clusterNode) {
        if (showValue(m, "SHOW STATUS LIKE 'wsrep_ready'", &failed) != "ON")
            fail(1047, "08S01", "WSREP has not yet prepared node for application use");
        const QByteArray syncWait = "SET SESSION wsrep_sync_wait = 1";
        if (mysql_real_query(m, syncWait.constData(), static_cast<unsigned long>(syncWait.size())) != 0)
            fail();
    }
    const char *cipher = mysql_get_ssl_cipher(m);
    tlsCipher = cipher ? QString::fromLatin1(cipher) : QString();
    cluster = clusterNode;
    mysql = m;
    lost = false;
}

// "SET ROLE `name`" for a name of letters, digits and '_' only; anything
// else never reaches the server.
QByteArray Connection::Private::roleStatement(const QString &role)
{
    // A role name is an identifier and cannot be bound as a parameter; it has to be written into
    // the text, so its form is checked.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    // Uses the server's own numbers for a syntax error (1064, 42000), so a caller can treat it
    // like a refusal by the server.
    if (!plain.match(role).hasMatch())
        throw DatabaseError(1064, QStringLiteral("42000"), QStringLiteral("Invalid role name"));
    return "SET ROLE `" + role.toLatin1() + '`';
}

MYSQL *Connection::Private::connectOnce(const ServerAddress *server, bool tls)
{
    MYSQL *m = mysql_init(nullptr);
    if (!m)
        raise(CR_OUT_OF_MEMORY, "HY000", "Out of memory");
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // A lost connection must surface as an error: a silent reconnect would
    // replay a statement into a fresh session without its transaction.
    my_bool off = 0;
    mysql_options(m, MYSQL_OPT_RECONNECT, &off);
    if (params.readTimeoutSeconds > 0) {
        const unsigned timeout = params.readTimeoutSeconds;
        mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &timeout);
        mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
    }
    if (params.connectTimeoutSeconds > 0) {
        const unsigned timeout = params.connectTimeoutSeconds;
        mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    }

    const QByteArray sslCa = QFile::encodeName(params.sslCa);
    if (tls) {
        // TLS required, with the server's certificate checked against the CA
        // (the system's store without one) and against the host name.
        const my_bool on = 1;
        mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
        mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
        if (!sslCa.isEmpty())
            mysql_optionsv(m, MYSQL_OPT_SSL_CA, sslCa.constData());
    }

    const QByteArray host = server ? server->host.toUtf8() : QByteArray();
    const unsigned port = server ? server->port : 0;
    const QByteArray socket = params.socket.toUtf8();
    const QByteArray user = params.user.toUtf8();
    QByteArray password = params.password.toUtf8();
    // With a role to take, the database is chosen once the role is taken:
    // the account may reach it only through the role.
    const QByteArray database = params.role.isEmpty() ? params.database.toUtf8() : QByteArray();
    // CLIENT_FOUND_ROWS: an UPDATE reports the rows it matched, so writing a
    // row back with unchanged values still counts as found.
    MYSQL *ok = mysql_real_connect(m, host.isEmpty() ? nullptr : host.constData(),
                                   user.isEmpty() ? nullptr : user.constData(),
                                   password.isEmpty() ? nullptr : password.constData(),
                                   database.isEmpty() ? nullptr : database.constData(),
                                   port,
                                   host.isEmpty() && !socket.isEmpty() ? socket.constData() : nullptr,
                                   CLIENT_FOUND_ROWS);
    password.fill('\0');
    if (!ok) {
        const DatabaseError error(mysql_errno(m), QString::fromLatin1(mysql_sqlstate(m)),
                                  QString::fromUtf8(mysql_error(m)));
        const bool tlsFailed = error.number() == CR_SSL_CONNECTION_ERROR && tls;
        // The handshake was read when the library could tell the server
        // offers no TLS; its capabilities say so.
        unsigned long serverCaps = 0;
        mariadb_get_infov(m, MARIADB_CONNECTION_SERVER_CAPABILITIES, &serverCaps);
        mysql_close(m);
        if (tlsFailed)
            throw TlsError(serverCaps != 0 && !(serverCaps & CLIENT_SSL) ? TlsError::Reason::NotOffered
                                                                        : TlsError::Reason::Certificate,
                           error);
        throw error;
    }
    return m;
}

// The cached statements belong to the old session and would be unknown to a new one, so the cache
// is emptied first. Statements held by a running Lease live on until that lease ends.
void Connection::Private::dropHandle()
{
    cache.clear();
    if (mysql) {
        mysql_close(mysql);
        mysql = nullptr;
    }
    // The server rolls back an open transaction when its connection ends; the flag lets commit()
    // report that. close() clears it again right after this call.
    if (inTransaction)
        transactionLost = true;
    inTransaction = false;
}

void Connection::Private::ensureReady()
{
    if (!opened)
        throw notOpen();
    if (lost && !reconnects)
        throw DatabaseError(CR_SERVER_LOST, QStringLiteral("08S01"),
                            QStringLiteral("The connection to the server was lost and is not made again"));
    if (lost || !mysql)
        q->reconnect();
}

void Connection::Private::markLost()
{
    // Several errors can follow from one break; only the first emits the signal.
    if (lost)
        return;
    lost = true;
    if (inTransaction)
        transactionLost = true;
    inTransaction = false;
    // Emitted last, so a slot that asks isConnected() or inTransaction() already sees the new
    // state.
    emit q->connectionLost();
}

void Connection::Private::raise(unsigned number, const char *sqlState, const char *text)
{
    // On a cluster node that has lost the majority, a read's wait for the
    // cluster ends in a lock wait timeout: it is the node that cannot serve,
    // not a row another user holds.
    // (The texts may live in the handle's error buffer, which the probe
    // overwrites: they are copied first.)
    DatabaseError error(number, QString::fromLatin1(sqlState ? sqlState : ""),
                        QString::fromUtf8(text ? text : ""));
    if (cluster && number == ER_LOCK_WAIT_TIMEOUT && mysql) {
        bool failed = false;
        if (showValue(mysql, "SHOW STATUS LIKE 'wsrep_ready'", &failed) != "ON" && !failed)
            error = DatabaseError(ER_UNKNOWN_COM_ERROR, QStringLiteral("08S01"),
                                  QStringLiteral("WSREP has not yet prepared node for application use"));
    }
    // A cluster node losing the majority fails the commit with 1180 and
    // serves nothing more; the next action goes to another node. So does a
    // connection that cannot load a sound trigger any more: a new one can.
    if (error.isConnectionLost() || (cluster && error.number() == ER_ERROR_DURING_COMMIT)
        || (cluster && error.isTriggerLoadFailure()))
        markLost();
    throw error;
}

// Returns a statement that is not yet in the cache. The handle belongs to s as soon as it is
// assigned, so the throws below it close it as well.
StatementPtr Connection::Private::prepare(const QString &sql)
{
    ParsedStatement parsed = parseNamedParameters(sql);
    auto s = std::make_shared<Statement>();
    s->sql = sql;
    s->names = std::move(parsed.names);
    s->stmt = mysql_stmt_init(mysql);
    if (!s->stmt)
        raise(mysql);
    if (mysql_stmt_prepare(s->stmt, parsed.sql.constData(), static_cast<unsigned long>(parsed.sql.size())) != 0)
        raise(s->stmt);
    const unsigned long markers = mysql_stmt_param_count(s->stmt);
    // Catches a bare '?' in the SQL: "a = ? AND b = :b" has 2 markers but only 1 name, and binding
    // by index would then give values to the wrong places.
    if (markers != s->names.size()) {
        throw UsageError(QStringLiteral("The statement has %1 placeholders but %2 named "
                                        "parameters; use :name parameters only")
                             .arg(markers)
                             .arg(s->names.size()));
    }
    return s;
}

// Looks for the exact text, so SQL that differs only in spacing is prepared separately. A hit
// moves to the front, which leaves the least recently used statement at the back.
StatementPtr Connection::Private::acquire(const QString &sql)
{
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if ((*it)->sql != sql)
            continue;
        if ((*it)->busy)
            return prepare(sql); // nested run of the same text: a handle of its own
        cache.splice(cache.begin(), cache, it);
        return cache.front();
    }
    // Prepared before the cache is touched, so a failure leaves the cache as it was.
    StatementPtr s = prepare(sql);
    cache.push_front(s);
    if (cache.size() > StatementCacheSize)
        cache.pop_back(); // a run still holding it keeps it alive until done
    return s;
}

// Every name in the statement must have a value; names in params that the SQL does not use are
// ignored. The buffers are local and have to live until mysql_stmt_execute() returns, because the
// binds point into them.
void Connection::Private::run(const Lease &s, const Params &params)
{
    const std::size_t n = s->names.size();
    ParamBuffers buffers(n);
    for (std::size_t i = 0; i < n; ++i) {
        const QString &name = s->names[i];
        if (!params.contains(name))
            throw UsageError(QStringLiteral("No value was given for parameter :%1").arg(name));
        buffers.bind(i, name, params.value(name));
    }
    if (n > 0 && mysql_stmt_bind_param(s.stmt(), buffers.data()) != 0)
        raise(s.stmt());
    ++statementCount;
    if (mysql_stmt_execute(s.stmt()) != 0)
        raise(s.stmt());
}

// An empty result means that the statement returns no rows at all, such as an INSERT. specs, when
// given, receives one entry for each column in the same order.
std::vector<ColumnInfo> Connection::Private::columns(MYSQL_STMT *stmt,
                                                     std::vector<OutputSpec> *specs)
{
    std::vector<ColumnInfo> out;
    MYSQL_RES *meta = mysql_stmt_result_metadata(stmt);
    // The library returns null both for a statement without a result set and for a failure; only
    // the error number tells them apart.
    if (!meta) {
        if (mysql_stmt_errno(stmt) != 0)
            raise(stmt);
        return out;
    }
    const unsigned count = mysql_num_fields(meta);
    const MYSQL_FIELD *f = mysql_fetch_fields(meta);
    out.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        out.push_back(columnInfo(f[i]));
        if (specs)
            specs->push_back({f[i].length, (f[i].flags & UNSIGNED_FLAG) != 0});
    }
    // columnInfo() has copied the names into QStrings by now, so the metadata can go.
    mysql_free_result(meta);
    return out;
}

void Connection::Private::textStatement(const QByteArray &sql)
{
    ++statementCount;
    if (mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        raise(mysql);
    // A result has to be read and freed even though nobody wants it, or the next command on this
    // connection would be out of sequence. No result and no error means that the statement had
    // none to give.
    if (MYSQL_RES *result = mysql_store_result(mysql))
        mysql_free_result(result);
    else if (mysql_errno(mysql) != 0)
        raise(mysql);
    affectedRows = mysql_affected_rows(mysql);
    // The library reports "no count" as -1, which as an unsigned number would look like a huge row
    // count.
    if (affectedRows == static_cast<quint64>(-1))
        affectedRows = 0;
    lastInsertId = mysql_insert_id(mysql);
}

// Runs a statement and passes each row to sink. With buffered set, all rows are brought to the
// client before the first call, so sink may use the same connection; without it, rows are still
// arriving and sink must not run statements on it. The columns are returned even when there are no
// rows. lastInsertId and affectedRows stay as they were.
template<typename Sink>
std::vector<ColumnInfo> Connection::Private::fetch(const QString &sql, const Params &params,
                                                   bool buffered, const Sink &sink)
{
    ensureReady();
    // Declared before cleanup and so destroyed after it: the rows are released before the
    // statement is marked free for reuse.
    const Lease s(acquire(sql));
    MYSQL_STMT *stmt = s.stmt();
    run(s, params);

    // Whatever happens while the rows are read, the statement is left with no
    // pending rows, so the connection stays usable for the next statement.
    bool done = false;
    struct Cleanup
    {
        MYSQL_STMT *stmt;
        const bool &done;
        const bool &lost;
        ~Cleanup()
        {
            // On an early exit, including a throw from sink, the reset discards the rows still
            // unread. On a lost connection there is no server to ask, so only the local result is
            // freed.
            if (!done && !lost)
                mysql_stmt_reset(stmt);
            mysql_stmt_free_result(stmt);
        }
    } cleanup{stmt, done, lost};

    if (buffered && mysql_stmt_store_result(stmt) != 0)
        raise(stmt);
    std::vector<OutputSpec> specs;
    std::vector<ColumnInfo> cols = columns(stmt, &specs);
    // A statement without a result set ends here; there is nothing to bind or fetch.
    if (cols.empty()) {
        done = true;
        return cols;
    }
    ResultBuffers out(specs, cols);
    if (mysql_stmt_bind_result(stmt, out.data()) != 0)
        raise(stmt);
    Record::Builder builder(int(cols.size()));
    const auto fail = [&] { raise(stmt); };
    for (;;) {
        const int rc = mysql_stmt_fetch(stmt);
        if (rc == MYSQL_NO_DATA)
            break;
        // Only 1 is an error. The library's code for a truncated value passes on to read(), which
        // expects long texts and fetches them whole.
        if (rc == 1)
            raise(stmt);
        // The library works on its own copy of the binds. After fetchLong() has replaced a buffer,
        // the next fetch would write to the freed one without this second bind.
        if (!out.read(stmt, builder, fail) && mysql_stmt_bind_result(stmt, out.data()) != 0)
            raise(stmt);
        sink(builder.take());
    }
    done = true;
    return cols;
}

// ---------------------------------------------------------------------------
// Connection

Connection::Connection(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
}

Connection::~Connection()
{
    close();
}

void Connection::open(const ConnectionParams &params)
{
    const Waiting waiting;
    close();
    d->params = params;
    const std::size_t servers = serverList(params).size();
    d->connectHandle(servers > 0 ? params.firstServer % servers : 0);
    d->opened = true;
    d->statementCount = 0;
    d->lastInsertId = 0;
    d->affectedRows = 0;
    d->transactionLost = false;
    d->defaults.clear();
    emit connected();
}

// Clears the flags after dropHandle(), which would otherwise leave transactionLost set: closing on
// purpose is not a loss for commit() to report. The parameters are kept.
void Connection::close()
{
    d->dropHandle();
    d->opened = false;
    d->lost = false;
    d->inTransaction = false;
    d->transactionLost = false;
}

QString Connection::server() const
{
    const std::vector<ServerAddress> servers = serverList(d->params);
    return d->current < servers.size() ? servers[d->current].text() : QString();
}

bool Connection::isClusterNode() const
{
    return d->opened && d->cluster;
}

// Looks at local state only and sends nothing, so a server that has gone is noticed at the next
// statement.
bool Connection::isConnected() const
{
    return d->opened && d->mysql && !d->lost;
}

const ConnectionParams &Connection::params() const
{
    return d->params;
}

void Connection::setRole(const QString &role)
{
    if (!role.isEmpty())
        execute(QString::fromLatin1(Private::roleStatement(role)));
    else
        execute(QStringLiteral("SET ROLE NONE"));
    // Stored only after the server accepted the role, so that a reconnect takes the same one
    // again; a refused role leaves the old one in place.
    d->params.role = role;
}

void Connection::setReconnects(bool reconnects)
{
    d->reconnects = reconnects;
}

void Connection::reconnect()
{
    const Waiting waiting;
    if (!d->opened)
        throw notOpen();
    // After a loss the server in use is taken for gone: the next one first.
    const std::size_t start = d->lost ? d->current + 1 : d->current;
    d->dropHandle();
    d->lost = true; // stays lost until a connection is made
    d->connectHandle(start);
    emit connected();
}

// Returns the number of rows affected, where an UPDATE counts the rows it matched, or the number
// of rows returned if the statement yields any.
quint64 Connection::execute(const QString &sql, const Params &params)
{
    const Waiting waiting;
    d->ensureReady();
    // Declared outside the try block so that only preparing is covered by the fallback; an error
    // while running is passed on and the statement is not sent a second time.
    StatementPtr prepared;
    try {
        prepared = d->acquire(sql);
    } catch (const DatabaseError &e) {
        // A few statements cannot be prepared; without parameters they can
        // still be sent as plain text.
        if (e.number() != ER_UNSUPPORTED_PS || !parseNamedParameters(sql).names.empty())
            throw;
        d->textStatement(sql.toUtf8());
        return d->affectedRows;
    }
    const Lease s(std::move(prepared));
    d->run(s, params);
    MYSQL_STMT *stmt = s.stmt();
    if (mysql_stmt_field_count(stmt) > 0) {
        // Rows nobody asked for: read them off the wire and count them.
        const bool stored = mysql_stmt_store_result(stmt) == 0;
        // The count has to be read before mysql_stmt_free_result() discards the rows.
        d->affectedRows = stored ? mysql_stmt_num_rows(stmt) : 0;
        mysql_stmt_free_result(stmt);
        if (!stored)
            d->raise(stmt);
    } else {
        d->affectedRows = mysql_stmt_affected_rows(stmt);
    }
    d->lastInsertId = mysql_stmt_insert_id(stmt);
    return d->affectedRows;
}

quint64 Connection::executeText(const QString &sql)
{
    const Waiting waiting;
    d->ensureReady();
    d->textStatement(sql.toUtf8());
    return d->affectedRows;
}

// Unbuffered, because the sink only moves each row into the result and runs nothing on the
// connection; the rows are then not held twice.
RowSet Connection::query(const QString &sql, const Params &params)
{
    const Waiting waiting;
    RowSet result;
    result.columns = d->fetch(sql, params, false,
                              [&](Record &&r) { result.rows.push_back(std::move(r)); });
    return result;
}

void Connection::setWaitObserver(WaitObserver observer)
{
    // An empty function turns the reports off.
    waitObserver() = std::move(observer);
}

// The record passed to row exists only during that call, so a callback must copy what it wants to
// keep.
std::vector<ColumnInfo> Connection::queryEach(const QString &sql, const Params &params,
                                              const std::function<void(const Record &)> &row)
{
    const Waiting waiting;
    // Buffered, so that the callback may run statements of its own.
    return d->fetch(sql, params, true, [&](Record &&r) { row(r); });
}

// Prepares the statement without executing it, so an UPDATE described here changes nothing and
// statementCount() does not move. The statement stays in the cache for a later run.
std::vector<ColumnInfo> Connection::describe(const QString &sql, const Params &params)
{
    Q_UNUSED(params); // the metadata comes from preparing the statement alone
    const Waiting waiting;
    d->ensureReady();
    const Lease s(d->acquire(sql));
    return d->columns(s.stmt());
}

// Gives the constant defaults of a table in the current database, in column order. Columns without
// a default, or whose default is an expression, are left out. A second call with the same spelling
// of the table name is answered from memory.
std::vector<std::pair<QString, QVariant>> Connection::columnDefaults(const QString &table)
{
    const auto cached = d->defaults.constFind(table);
    if (cached != d->defaults.constEnd())
        return *cached;

    const RowSet rs = query(QStringLiteral(
        "SELECT COLUMN_NAME, COLUMN_DEFAULT, DATA_TYPE FROM information_schema.COLUMNS "
        "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :table ORDER BY ORDINAL_POSITION"),
        Params{{QStringLiteral("table"), table}});
    std::vector<std::pair<QString, QVariant>> result;
    for (const Record &r : rs.rows) {
        if (r.isNull(1))
            continue;
        const QVariant v = defaultValue(r.text(2), r.text(1));
        if (v.isValid())
            result.emplace_back(r.text(0), v);
    }
    // A table that does not exist (yet) is not remembered.
    if (!rs.rows.empty())
        d->defaults.insert(table, result);
    return result;
}

quint64 Connection::lastInsertId() const
{
    return d->lastInsertId;
}

quint64 Connection::affectedRows() const
{
    return d->affectedRows;
}

void Connection::begin(Isolation isolation)
{
    const Waiting waiting;
    d->ensureReady();
    if (d->inTransaction)
        throw UsageError(QStringLiteral("A transaction is already open"));
    // SET TRANSACTION holds for the next transaction of the session only.
    if (isolation == Isolation::ReadCommitted)
        d->textStatement(QByteArrayLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
    d->textStatement(QByteArrayLiteral("START TRANSACTION"));
    d->inTransaction = true;
    d->transactionLost = false;
}

void Connection::commit()
{
    const Waiting waiting;
    if (d->transactionLost) {
        // Committing on a fresh session would report success for changes the
        // server already rolled back with the lost connection.
        d->transactionLost = false;
        throw DatabaseError(CR_SERVER_LOST, QStringLiteral("HY000"),
                            QStringLiteral("The connection to the database was lost during the "
                                           "transaction; its changes were not saved"));
    }
    if (!d->inTransaction)
        throw UsageError(QStringLiteral("There is no open transaction to commit"));
    try {
        d->textStatement(QByteArrayLiteral("COMMIT"));
    } catch (const DatabaseError &e) {
        if (e.isConnectionLost())
            throw CommitOutcomeUnknown(e);
        throw;
    }
    d->inTransaction = false;
}

// May be called with no transaction open, so error handling can call it without checking first.
void Connection::rollback()
{
    const Waiting waiting;
    d->transactionLost = false;
    if (!d->inTransaction)
        return; // nothing open, or the server already dropped it with the connection
    // Cleared before sending: if the connection breaks during ROLLBACK, no lost transaction is
    // recorded, since the server undoes the changes in that case too.
    d->inTransaction = false;
    d->textStatement(QByteArrayLiteral("ROLLBACK"));
}

bool Connection::inTransaction() const
{
    return d->inTransaction;
}

quint64 Connection::statementCount() const
{
    return d->statementCount;
}

// Empty both when there is no connection and when the connection is not encrypted.
QString Connection::tlsCipher() const
{
    return isConnected() ? d->tlsCipher : QString();
}

bool usesTls(const ServerAddress &server)
{
    return !server.host.isEmpty() && server.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0;
}

// ---------------------------------------------------------------------------
// Server lists

namespace {

// One entry, "host", "host:port", "[v6]" or "[v6]:port"; false when it is
// not well formed.
bool parseServer(const QString &entry, unsigned defaultPort, ServerAddress *out)
{
    const QString text = entry.trimmed();
    QString host = text;
    QString port;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return false;
            port = rest.mid(1);
            if (port.isEmpty())
                return false;
        }
    } else if (text.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (port.isEmpty())
            return false;
    }
    // A bare IPv6 address (more than one colon) keeps the default port.
    if (host.isEmpty() || host.contains(QLatin1Char(' ')))
        return false;
    out->host = host;
    out->port = defaultPort;
    if (!port.isEmpty()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        if (!ok || value == 0 || value > 65535)
            return false;
        out->port = value;
    }
    return true;
}

// The entries of a server list, each with its own port or defaultPort;
// *bad gets the first entry that is not well formed (then the list is
// incomplete).
std::vector<ServerAddress> parseServerList(const QString &hosts, unsigned defaultPort, QString *bad)
{
    std::vector<ServerAddress> servers;
    bad->clear();
    if (hosts.trimmed().isEmpty())
        return servers;
    for (const QString &entry : hosts.split(QLatin1Char(','))) {
        ServerAddress server;
        if (!parseServer(entry, defaultPort, &server)) {
            *bad = entry.trimmed().isEmpty() ? QStringLiteral("\"\"") : entry.trimmed();
            break;
        }
        servers.push_back(server);
    }
    return servers;
}

} // namespace

bool usesTls(const ConnectionParams &params)
{
    QString bad;
    const std::vector<ServerAddress> servers = parseServerList(params.host, params.port, &bad);
    if (!bad.isEmpty())
        return true; // never taken for local
    return std::any_of(servers.begin(), servers.end(), [](const ServerAddress &s) { return usesTls(s); });
}

QString ServerAddress::text() const
{
    const QString name = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return port ? name + QLatin1Char(':') + QString::number(port) : name;
}

QString serverListError(const QString &hosts)
{
    QString bad;
    parseServerList(hosts, 0, &bad);
    return bad;
}

std::vector<ServerAddress> serverList(const ConnectionParams &params)
{
    QString bad;
    std::vector<ServerAddress> servers = parseServerList(params.host, params.port, &bad);
    if (!bad.isEmpty())
        throw UsageError(QStringLiteral("Not a server address: \"%1\"").arg(bad));
    return servers;
}

// Still owned by this object. It is null while closed and changes with each reconnect, so it
// should not be kept.
void *Connection::nativeHandle() const
{
    return d->mysql;
}

// ---------------------------------------------------------------------------
// Column defaults as information_schema writes them: string literals quoted
// ('abc', with '' and backslash escapes), the text NULL for an explicit NULL
// default, numbers bare, and expressions (current_timestamp(), ...) bare.

namespace {

// Expects a literal that starts and ends with a quote, which defaultValue() has checked; the loop
// leaves out the first and last characters. 'it''s' gives it's, and 'a\tb' gives a, a tab and b.
QString unquote(const QString &literal)
{
    QString out;
    out.reserve(literal.size());
    for (qsizetype i = 1; i + 1 < literal.size(); ++i) {
        const QChar c = literal[i];
        // The bound i + 2 keeps the closing quote from being taken as the second half of a doubled
        // one.
        if (c == QLatin1Char('\'') && i + 2 < literal.size() && literal[i + 1] == QLatin1Char('\'')) {
            out += c;
            ++i;
        } else if (c == QLatin1Char('\\') && i + 2 < literal.size()) {
            const QChar e = literal[++i];
            switch (e.unicode()) {
            case 'n': out += QLatin1Char('\n'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case '0': out += QChar(0); break;
            case 'Z': out += QChar(26); break;
            // Any other escaped character stands for itself, which covers the quote and the
            // backslash.
            default: out += e; break;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// An invalid result means that there is no default usable on this side. For an int column 5 gives
// the number 5, for a varchar column 'abc' gives abc, and for a datetime column
// current_timestamp() gives nothing.
QVariant defaultValue(const QString &dataType, const QString &literal)
{
    const QString type = dataType.toLower();
    // The length check keeps a lone quote, which both starts and ends with one, from counting as a
    // quoted literal.
    const bool quoted = literal.size() >= 2 && literal.startsWith(QLatin1Char('\''))
        && literal.endsWith(QLatin1Char('\''));
    // Only the bare word is an explicit NULL; a quoted 'NULL' is a text of four letters.
    if (!quoted && literal.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return {};
    const QString text = quoted ? unquote(literal) : literal;
    bool ok = false;
    // Covers the family from tinyint to bigint. A number outside the signed 64-bit range does not
    // convert and gives no default.
    if (type.endsWith(QLatin1String("int"))) {
        const qlonglong v = text.toLongLong(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    if (type == QLatin1String("double") || type == QLatin1String("float")
        || type == QLatin1String("decimal") || type == QLatin1String("real")) {
        const double v = text.toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    if (type == QLatin1String("date") || type == QLatin1String("datetime")
        || type == QLatin1String("timestamp")) {
        if (!quoted)
            return {}; // an expression such as current_timestamp()
        // Tried with a time first, then as a date alone: 2024-01-31 becomes the start of that day
        // in local time. The zero date matches neither as a valid date and gives no default.
        QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).startOfDay();
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    if (!quoted)
        return {}; // an expression: only the server can evaluate it
    return QVariant(text);
}

} // namespace

} // namespace db
