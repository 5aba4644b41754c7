/*
 * Reads option files line by line into a map of names to values, keeping the lines under the
 * requested group headings. One Reader goes through the files in the order given and follows
 * include lines where they stand, calling itself for each included file. All of them write into
 * the same map, so reading order decides which value stays. Each kept line loses its comment, is
 * split at the first '=', and has its name normalized and its value unquoted.
 */
#include "platform/db/optionfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace db {

namespace {

// The client programs stop following includes this deep.
constexpr int kMaxIncludeDepth = 10;

// The line up to a '#' that is not inside quotes.
QString withoutComment(const QString &line)
{
    QChar quote;
    bool escaped = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if ((c == QLatin1Char('\'') || c == QLatin1Char('"')) && !escaped) {
            if (quote.isNull())
                quote = c;
            else if (quote == c)
                quote = QChar();
        }
        if (quote.isNull() && c == QLatin1Char('#'))
            return line.left(i);
        // A backslash escapes only inside quotes, and an escaped one escapes nothing itself: in
        // "a\\"#b the second backslash leaves the next quote free to close, so the '#' cuts the
        // line.
        escaped = !quote.isNull() && c == QLatin1Char('\\') && !escaped;
    }
    return line;
}

QString unquoted(QString value)
{
    // Only a matching pair at both ends is removed, and the size check keeps a lone quote from
    // counting as both. Escapes are read in bare values too.
    if (value.size() >= 2 && (value.front() == QLatin1Char('\'') || value.front() == QLatin1Char('"'))
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and stays.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 'b': out += QLatin1Char('\b'); break;
        case 's': out += QLatin1Char(' '); break;
        case '"': out += QLatin1Char('"'); break;
        case '\'': out += QLatin1Char('\''); break;
        case '\\': out += QLatin1Char('\\'); break;
        // Unknown escapes keep their backslash: \d remains \d.
        default:
            out += QLatin1Char('\\');
            out += next;
        }
    }
    return out;
}

QString optionName(QString name)
{
    // Underscores go first, so that "loose_ssl_ca" also matches the prefix and becomes "ssl-ca".
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (name.startsWith(QLatin1String("loose-")))
        name = name.mid(6);
    return name;
}

class Reader
{
public:
    explicit Reader(const QStringList &groups)
    {
        for (const QString &group : groups)
            m_groups << group.toLower();
    }

    void readFile(const QString &path, int depth)
    {
        QFile file(path);
        // Files given by the caller start at depth 0. The limit also ends a file that includes
        // itself.
        if (depth > kMaxIncludeDepth || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            return;
        // A group is open only within its file.
        bool wanted = false;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
                continue;
            // Tested before the group check, so includes are followed even outside a wanted group.
            if (line.startsWith(QLatin1Char('!'))) {
                include(line, QFileInfo(path).absolutePath(), depth);
                continue;
            }
            if (line.startsWith(QLatin1Char('['))) {
                const qsizetype close = line.indexOf(QLatin1Char(']'));
                // A heading without ']' gives -1 and closes the current group.
                wanted = close > 0 && m_groups.contains(line.mid(1, close - 1).toLower());
                continue;
            }
            if (!wanted)
                continue;
            const QString option = withoutComment(line).trimmed();
            const qsizetype equals = option.indexOf(QLatin1Char('='));
            const QString name = optionName((equals < 0 ? option : option.left(equals)).trimmed());
            // An option such as "=x" has no name and is dropped.
            if (!name.isEmpty())
                m_values[name] = equals < 0 ? QString() : unquoted(option.mid(equals + 1).trimmed());
        }
    }

    std::map<QString, QString> values() const { return m_values; }

private:
    void include(const QString &line, const QString &baseDir, int depth)
    {
        const auto argument = [&](const char *directive) -> QString {
            const QString word = QLatin1String(directive);
            // White space must follow the word, so "!include" does not match an "!includedir"
            // line.
            if (!line.startsWith(word) || line.size() <= word.size() || !line.at(word.size()).isSpace())
                return {};
            const QString path = line.mid(word.size()).trimmed();
            // A relative path is taken from the including file's folder, not the working
            // directory.
            return QDir(baseDir).absoluteFilePath(path);
        };
        if (const QString dir = argument("!includedir"); !dir.isEmpty()) {
            const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.cnf")}, QDir::Files, QDir::Name);
            for (const QFileInfo &file : files)
                readFile(file.filePath(), depth + 1);
        } else if (const QString file = argument("!include"); !file.isEmpty()) {
            readFile(file, depth + 1);
        }
    }

    QStringList m_groups;
    std::map<QString, QString> m_values;
};

} // namespace

QStringList defaultOptionFiles()
{
    return {QStringLiteral("/etc/my.cnf"), QStringLiteral("/etc/mysql/my.cnf"),
            QDir::homePath() + QStringLiteral("/.my.cnf")};
}

std::map<QString, QString> readOptionFiles(const QStringList &files, const QStringList &groups)
{
    Reader reader(groups);
    for (const QString &file : files)
        reader.readFile(file, 0);
    return reader.values();
}

} // namespace db
