#include "sqlscript.h"

#include "connection.h"

#include <QFile>

namespace db {

namespace {

// Index of the character that closes the quoted run starting at i (or the end
// of the text). Backslash escapes apply inside string literals only.
qsizetype quotedEnd(const QString &s, qsizetype i)
{
    const QChar quote = s[i];
    const bool backslashes = quote != u'`';
    for (++i; i < s.size(); ++i) {
        if (backslashes && s[i] == u'\\') {
            ++i;
        } else if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote)
                ++i; // a doubled quote stands for itself
            else
                return i;
        }
    }
    return s.size();
}

bool startsLineComment(const QString &s, qsizetype i)
{
    if (s[i] == u'#')
        return true;
    // "--" starts a comment only when followed by white space or the end.
    return s[i] == u'-' && i + 1 < s.size() && s[i + 1] == u'-'
        && (i + 2 == s.size() || s[i + 2].isSpace());
}

void appendStatement(QStringList &out, const QString &text)
{
    const QString statement = text.trimmed();
    if (!statement.isEmpty())
        out.append(statement);
}

} // namespace

QStringList splitSqlScript(const QString &script)
{
    QStringList statements;
    QString current;
    // A line "DELIMITER //" makes "//" end statements from there on, so that
    // a trigger's body may hold semicolons; "DELIMITER ;" goes back.
    QString delimiter = QStringLiteral(";");
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script[i];
        if ((i == 0 || script[i - 1] == u'\n') && current.trimmed().isEmpty()
            && script.mid(i, 10).compare(QLatin1String("DELIMITER "), Qt::CaseInsensitive) == 0) {
            qsizetype end = script.indexOf(u'\n', i);
            if (end < 0)
                end = n;
            const QString chosen = script.mid(i + 10, end - i - 10).trimmed();
            if (!chosen.isEmpty())
                delimiter = chosen;
            current.clear();
            i = end;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            const qsizetype end = quotedEnd(script, i);
            current += script.mid(i, end - i + 1);
            i = end;
        } else if (startsLineComment(script, i)) {
            while (i < n && script[i] != u'\n')
                ++i;
            current += u'\n';
        } else if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            const qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            current += u' ';
        } else if (script.mid(i, delimiter.size()) == delimiter) {
            appendStatement(statements, current);
            current.clear();
            i += delimiter.size() - 1;
        } else {
            current += c;
        }
    }
    appendStatement(statements, current);
    return statements;
}

void runSqlScript(db::Connection &connection, const QString &script)
{
    // As plain text, as an administrator's client sends them: DDL gains
    // nothing from being prepared, and some of it cannot be.
    for (const QString &statement : splitSqlScript(script))
        connection.executeText(statement);
}

QString readTextResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace db
