// MariaDB's option files read as its own client programs read them: the
// options of one set of files, with includes, quotes, escapes and comments,
// compared with what my_print_defaults (MariaDB's own reader) gives for the
// same files and groups; and the account names and password hash that the
// account statements use.

#include "platform/db/accounts.h"
#include "platform/db/optionfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The folders extra and conf.d do not exist beforehand, so the path is made first. A failed ASSERT
// leaves just this helper; the test carries on and reports the mismatch later.
void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// name=value, one a line, for comparing and for reading a difference.
QStringList lines(const std::map<QString, QString> &values)
{
    // The map is sorted by name, so both readers give their lines in the same order whatever the
    // order in the files.
    QStringList out;
    for (const auto &[name, value] : values)
        out << name + u'=' + value;
    return out;
}

// What my_print_defaults prints (--name=value, one a line), read back into
// the same shape as readOptionFiles gives: the last value of each name.
std::map<QString, QString> printedDefaults(const QString &file, const QStringList &groups)
{
    QProcess process;
    // --defaults-file has to be the first argument, as MariaDB's programs accept it nowhere else.
    // The groups follow as separate arguments.
    process.start(QStringLiteral("my_print_defaults"),
                  QStringList{QStringLiteral("--defaults-file=") + file} + groups);
    EXPECT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::map<QString, QString> values;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        // Cuts off the leading "--" of the printed option.
        const QString option = line.mid(2);
        // Splits at the first equals sign, so a value may contain more of them. An option without
        // one, such as compress, gets an empty value.
        const qsizetype equals = option.indexOf(u'=');
        QString name = equals < 0 ? option : option.left(equals);
        // Changes the name alone: ssl_ca becomes ssl-ca, and underscores in a value stay. It comes
        // before the prefix test, so loose_ is recognised as well.
        name.replace(u'_', u'-');
        // The prefix is six characters long, so loose-database becomes database.
        if (name.startsWith(QLatin1String("loose-")))
            name = name.mid(6);
        // Assigning over an earlier entry keeps the value printed last, which is the one a client
        // program would use.
        values[name] = equals < 0 ? QString() : option.mid(equals + 1);
    }
    return values;
}

TEST(OptionFiles, ReadsWhatMariaDBsOwnReaderReads)
{
    // Fails and does not skip, so a machine without the program cannot pass for one where the
    // comparison ran.
    if (QStandardPaths::findExecutable(QStringLiteral("my_print_defaults")).isEmpty())
        GTEST_FAIL() << "my_print_defaults (mariadb-client) is needed to compare with";
    QTemporaryDir dir;
    const QString main = dir.filePath("main.cnf");
    write(main,
          "# the administrator's options\n"
          "[client]\n"
          "user = spaadmin\n"
          "password = \"se#cret 'x'\"   # quoted: the '#' belongs to it\n"
          "host=db1.spa.local\n"
          "port = 3306\n"
          "[mysqld]\n"
          "user = mysql\n"
          "datadir = /var/lib/mysql\n"
          "[spa-console]\n"
          "ssl_ca = /etc/spa/ca.pem\n"
          "loose-database = spa\n"
          "socket = '/run/my sql/sock'\n"
          "escaped = a\\tb\\sc\\\\d\n"
          "  [ client ]  \n"
          "user = not-this-group\n"
          "[Client]\n"
          "   port=3307 ; not a comment here\n"
          "compress\n"
          "!include " + dir.filePath("extra/one.cnf").toUtf8() + "\n"
          "!includedir " + dir.filePath("conf.d").toUtf8() + "\n"
          "[client]\n"
          "user=last-wins\n");
    write(dir.filePath("extra/one.cnf"), "[client]\nhost = db2.spa.local\n[other]\nhost = nowhere\n");
    // Written before 10-a.cnf on purpose: the expected order is that of the names and not that of
    // creation. Socket goes from the quoted path in the main file to /first and then to /second.
    write(dir.filePath("conf.d/20-b.cnf"), "[spa-console]\nsocket=/second\n");
    write(dir.filePath("conf.d/10-a.cnf"), "[spa-console]\nsocket=/first\ndatabase=fromdir\n");
    // Files in an included folder count only with a suffix meant for option files, and .txt is not
    // one.
    write(dir.filePath("conf.d/30-ignored.txt"), "[client]\nuser=not-a-cnf-file\n");

    const QStringList groups{QStringLiteral("client"), QStringLiteral("spa-console")};
    const std::map<QString, QString> ours = db::readOptionFiles({main}, groups);
    // Compared as one text, so that a difference shows up as readable lines.
    EXPECT_EQ(lines(ours).join(u'\n').toStdString(), lines(printedDefaults(main, groups)).join(u'\n').toStdString());
    // The cases the comparison is about, spelled out.
    EXPECT_EQ(ours.at("password"), QStringLiteral("se#cret 'x'"));
    EXPECT_EQ(ours.at("socket"), QStringLiteral("/second"));
    EXPECT_EQ(ours.at("user"), QStringLiteral("last-wins"));
    // The included file comes after the first host line, so db2 replaces db1; the host under
    // [other] belongs to a group that was not asked for.
    EXPECT_EQ(ours.at("host"), QStringLiteral("db2.spa.local"));
    EXPECT_EQ(ours.at("ssl-ca"), QStringLiteral("/etc/spa/ca.pem"));
    // datadir stands under [mysqld], which is not in the list of groups.
    EXPECT_EQ(ours.count("datadir"), 0u);

    // A file that does not exist yields no options and is not an error.
    EXPECT_TRUE(db::readOptionFiles({dir.filePath("missing.cnf")}, groups).empty());
}

TEST(AccountNames, AreQuotedAsIdentifiersAndCheckedForWhatTheServerRefuses)
{
    EXPECT_EQ(db::quotedAccount(QStringLiteral("desk@2"), QStringLiteral("%")), "`desk@2`@`%`");
    // Inside backticks just the backtick itself needs doubling; the single quote and the backslash
    // pass as they are.
    EXPECT_EQ(db::quotedAccount(QStringLiteral("a`b'c\\d"), QStringLiteral("local`host")), "`a``b'c\\d`@`local``host`");
    // The form for people uses single quotes, so here it is the single quote that is doubled.
    EXPECT_EQ(db::shownAccount(QStringLiteral("o'neil"), QStringLiteral("%")), "'o''neil'@'%'");

    using P = db::AccountNameProblem;
    // The lengths sit on both sides of the limit: 128 characters pass and 129 do not. The name
    // with the zero character is put together in pieces, as a plain literal could end there.
    // 0xD800 is half of a surrogate pair and no valid text by itself.
    const struct {
        QString name;
        P problem;
    } cases[] = {
        {QStringLiteral("recepcija"), P::None},
        {QStringLiteral("ana marija@spa"), P::None},
        {QString::fromUtf8("Šefica"), P::None},
        {QString(128, u'a'), P::None},
        {QString(129, u'a'), P::TooLong},
        {QString(), P::Empty},
        {QStringLiteral("a\nb"), P::ControlCharacter},
        {QString(QStringLiteral("a")) + QChar(0) + u'b', P::ControlCharacter},
        {QString(QChar(0xD800)), P::NotText},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::userNameProblem(c.name), c.problem) << c.name.toStdString();
    // Host names have their own, higher limit: 255 characters pass and 256 do not.
    EXPECT_EQ(db::hostNameProblem(QString(255, u'h')), P::None);
    EXPECT_EQ(db::hostNameProblem(QString(256, u'h')), P::TooLong);
}

// The native format is a star and the SHA-1 of the SHA-1 of the password in upper-case hex. It
// depends on the password alone, so a fixed expected text can be compared.
TEST(AccountNames, HashPasswordsAsTheServerDoes)
{
    // SELECT PASSWORD('x') on MariaDB.
    EXPECT_EQ(db::nativePasswordHash(QStringLiteral("x")), "*B69027D44F6E5EDC07F1AEAD1477967B16F28227");
}

} // namespace
