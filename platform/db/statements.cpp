// Running statements: the cache of prepared statements, binding parameters,
// reading rows into records, and the statements sent as plain text.

#include "connection_p.h"

#include <mysqld_error.h>

namespace db {

// Prepares, caches and runs statements, and turns their rows into records. execute and fetch take
// the same path: ensureReady, acquire a handle, hold it in a Lease, run it, then deal with its
// result; textStatement bypasses the cache. Named parameters are parsed out before preparing, and
// a marker count that differs from the name count is refused, because run sizes its bind array by
// the names while the library reads one bind per marker. The counters and last insert id live in
// the shared Private object, so a later statement can overwrite them.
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
    if (markers != s->names.size()) {
        throw UsageError(QStringLiteral("The statement has %1 placeholders but %2 named "
                                        "parameters; use :name parameters only")
                             .arg(markers)
                             .arg(s->names.size()));
    }
    return s;
}

// Finds a statement by its exact text, so texts differing in one space are separate entries. The
// list runs from most to least recently used.
StatementPtr Connection::Private::acquire(const QString &sql)
{
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if ((*it)->sql != sql)
            continue;
        if ((*it)->busy)
            return prepare(sql); // nested run of the same text: a handle of its own
        // splice relinks the node without copying it, so the handle stays as it was and merely
        // moves to the front.
        cache.splice(cache.begin(), cache, it);
        return cache.front();
    }
    StatementPtr s = prepare(sql);
    // Added after prepare has succeeded, so a failing statement never enters the cache. A miss
    // adds one entry, so dropping one from the back is enough to hold the limit.
    cache.push_front(s);
    if (cache.size() > StatementCacheSize)
        cache.pop_back(); // a run still holding it keeps it alive until done
    return s;
}

// Values are matched by name, and surplus ones are ignored. The buffers need to live just until
// execution ends, because the next run binds new ones.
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
    // Counted before execution, so failed attempts count too.
    ++statementCount;
    if (mysql_stmt_execute(s.stmt()) != 0)
        raise(s.stmt());
}

// Works on a statement that is prepared but not yet executed, as describe needs. An empty result
// means the statement returns no rows; specs, when given, gains one entry per column in the same
// order.
std::vector<ColumnInfo> Connection::Private::columns(MYSQL_STMT *stmt,
                                                     std::vector<OutputSpec> *specs)
{
    std::vector<ColumnInfo> out;
    MYSQL_RES *meta = mysql_stmt_result_metadata(stmt);
    if (!meta) {
        // Missing metadata means either no result set or an error; the error number tells them
        // apart.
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
    mysql_free_result(meta);
    return out;
}

void Connection::Private::textStatement(const QByteArray &sql)
{
    ++statementCount;
    if (mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        raise(mysql);
    // Any rows are read and dropped, as the connection cannot take another statement while they
    // are pending. A null result is normal for statements without rows, so the error number
    // decides.
    if (MYSQL_RES *result = mysql_store_result(mysql))
        mysql_free_result(result);
    else if (mysql_errno(mysql) != 0)
        raise(mysql);
    affectedRows = mysql_affected_rows(mysql);
    // The library's all-ones value means that there is no count.
    if (affectedRows == static_cast<quint64>(-1))
        affectedRows = 0;
    lastInsertId = mysql_insert_id(mysql);
}

// The columns returned describe the records handed to the sink, in the same order.
template<typename Sink>
std::vector<ColumnInfo> Connection::Private::fetch(const QString &sql, const Params &params,
                                                   bool buffered, const Sink &sink, const QStringList *only)
{
    ensureReady();
    const Lease s(acquire(sql));
    MYSQL_STMT *stmt = s.stmt();
    run(s, params);

    // Whatever happens while the rows are read, the statement is left with no
    // pending rows, so the connection stays usable for the next statement.
    bool done = false;
    // Declared after the lease and so destroyed before it, while the handle is still held. The
    // references let it see the flags as they are on leaving, also when the sink throws.
    struct Cleanup
    {
        MYSQL_STMT *stmt;
        const bool &done;
        const bool &lost;
        ~Cleanup()
        {
            // A reset needs a round trip to the server, so it is skipped when the rows were read
            // to the end or the connection is gone.
            if (!done && !lost)
                mysql_stmt_reset(stmt);
            mysql_stmt_free_result(stmt);
        }
    } cleanup{stmt, done, lost};

    if (buffered && mysql_stmt_store_result(stmt) != 0)
        raise(stmt);
    std::vector<OutputSpec> specs;
    std::vector<ColumnInfo> cols = columns(stmt, &specs);
    if (cols.empty()) {
        done = true;
        return cols;
    }
    ResultBuffers out(specs, cols);
    if (mysql_stmt_bind_result(stmt, out.data()) != 0)
        raise(stmt);
    // With names, each named column's values go to its place among them and
    // the result's other columns are read past.
    std::vector<int> places;
    std::vector<ColumnInfo> kept;
    const bool selecting = only && !only->isEmpty();
    if (selecting) {
        // For columns id, name, age and the names age, id, places becomes 1, -1, 0 and kept holds
        // age, id. A name without a match is skipped. A name listed twice takes the next column of
        // that name, since taken places are passed over.
        places.assign(cols.size(), -1);
        for (const QString &name : *only) {
            for (std::size_t c = 0; c < cols.size(); ++c) {
                if (places[c] < 0 && cols[c].name.compare(name, Qt::CaseInsensitive) == 0) {
                    places[c] = int(kept.size());
                    kept.push_back(cols[c]);
                    break;
                }
            }
        }
    }
    Record::Builder builder(int(selecting ? kept.size() : cols.size()));
    if (selecting)
        builder.setPlaces(std::move(places));
    const auto fail = [&] { raise(stmt); };
    for (;;) {
        const int rc = mysql_stmt_fetch(stmt);
        if (rc == MYSQL_NO_DATA)
            break;
        // A truncation code is let through, because read() fetches texts that did not fit.
        if (rc == 1)
            raise(stmt);
        // The library keeps its own copy of the binds, so after a buffer has grown it must be told
        // the new address before the next row is written.
        if (!out.read(stmt, builder, fail) && mysql_stmt_bind_result(stmt, out.data()) != 0)
            raise(stmt);
        sink(builder.take());
    }
    done = true;
    return selecting ? kept : cols;
}

// Returns the affected rows, or the number of rows when the statement yields a result set.
quint64 Connection::execute(const QString &sql, const Params &params)
{
    const Waiting waiting;
    d->ensureReady();
    StatementPtr prepared;
    // Just the preparing is guarded, so a statement that fails while running is never sent a
    // second time.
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

// Rows are moved into the result as they arrive, without buffering them in the library first.
RowSet Connection::query(const QString &sql, const Params &params)
{
    const Waiting waiting;
    RowSet result;
    result.columns = d->fetch(sql, params, false,
                              [&](Record &&r) { result.rows.push_back(std::move(r)); });
    return result;
}

// An empty list of names selects all columns.
RowSet Connection::query(const QString &sql, const Params &params, const QStringList &columns)
{
    const Waiting waiting;
    RowSet result;
    result.columns = d->fetch(
        sql, params, false, [&](Record &&r) { result.rows.push_back(std::move(r)); }, &columns);
    return result;
}

// The record passed to the callback lives for that call alone. A callback running the same SQL
// gets its own handle from acquire, and an exception from it ends the reading.
std::vector<ColumnInfo> Connection::queryEach(const QString &sql, const Params &params,
                                              const std::function<void(const Record &)> &row)
{
    const Waiting waiting;
    // Buffered, so that the callback may run statements of its own.
    return d->fetch(sql, params, true, [&](Record &&r) { row(r); });
}

// Nothing is executed or counted, but the prepared handle stays cached for a later run of the same
// text.
std::vector<ColumnInfo> Connection::describe(const QString &sql, const Params &params)
{
    Q_UNUSED(params); // the metadata comes from preparing the statement alone
    const Waiting waiting;
    d->ensureReady();
    const Lease s(d->acquire(sql));
    return d->columns(s.stmt());
}

// Set by execute and by text statements, not by queries. A commit is a text statement too, so read
// the id before committing.
quint64 Connection::lastInsertId() const
{
    return d->lastInsertId;
}

quint64 Connection::affectedRows() const
{
    return d->affectedRows;
}

quint64 Connection::statementCount() const
{
    return d->statementCount;
}

} // namespace db
