// Statement parameters: the Params map and the parser that turns ":name"
// placeholders into the "?" markers of a prepared statement.

#include "connection.h"

namespace db {

Params::Params(std::initializer_list<std::pair<QString, QVariant>> values)
{
    for (const auto &[name, value] : values)
        set(name, value);
}

Params &Params::set(const QString &name, const QVariant &value)
{
    const QString key = name.toCaseFolded();
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd()) {
        m_items[*it].second = value;
    } else {
        m_index.insert(key, m_items.size());
        m_items.emplace_back(name, value);
    }
    return *this;
}

bool Params::contains(const QString &name) const
{
    return m_index.contains(name.toCaseFolded());
}

QVariant Params::value(const QString &name) const
{
    const auto it = m_index.constFind(name.toCaseFolded());
    return it == m_index.constEnd() ? QVariant() : m_items[*it].second;
}

// ---------------------------------------------------------------------------
// Named parameters

namespace {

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
    return i + 2 >= s.size() || static_cast<unsigned char>(s[i + 2]) <= ' ';
}

} // namespace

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
            next = i + 2;
        } else if (c == ':' && i + 1 < n && isNameStart(in[i + 1])) {
            qsizetype end = i + 2;
            while (end < n && isNameChar(in[end]))
                ++end;
            out.names.push_back(QString::fromLatin1(in.constData() + i + 1, end - i - 1));
            out.sql.append('?');
            i = end;
            continue;
        }
        out.sql.append(in.constData() + i, next - i);
        i = next;
    }
    return out;
}

} // namespace db
