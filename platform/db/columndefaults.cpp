// Column defaults of a table as information_schema writes them: string
// literals quoted ('abc', with '' and backslash escapes), the text NULL for an
// explicit NULL default, numbers bare, and expressions (current_timestamp(),
// ...) bare. Only values the client can take as they are become defaults.

#include "connection_p.h"

#include <QDateTime>

namespace db {

namespace {

QString unquote(const QString &literal)
{
    QString out;
    out.reserve(literal.size());
    for (qsizetype i = 1; i + 1 < literal.size(); ++i) {
        const QChar c = literal[i];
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
            default: out += e; break;
            }
        } else {
            out += c;
        }
    }
    return out;
}

QVariant defaultValue(const QString &dataType, const QString &literal)
{
    const QString type = dataType.toLower();
    const bool quoted = literal.size() >= 2 && literal.startsWith(QLatin1Char('\''))
        && literal.endsWith(QLatin1Char('\''));
    if (!quoted && literal.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return {};
    const QString text = quoted ? unquote(literal) : literal;
    bool ok = false;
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

} // namespace db
