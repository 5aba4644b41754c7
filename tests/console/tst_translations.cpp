// Both languages as the console installs them: every window of the console
// and of the module, and the Qt dialogs the program shows, walked widget by
// widget. In English no text may still be a Serbian source of spa_en.ts; in
// Serbian no text may still be an English Qt text that qtbase_sr.ts
// translates. Texts whose translation equals the source ("Partner", "...")
// count as translated.

#include "console/console.h"
#include "console/logindialog.h"
#include "console/mainwindow.h"
#include "console/moduleloader.h"
#include "console/modules/chooserdialog.h"
#include "console/startfailuredialog.h"
#include "platform/db/privateserver.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/errortexts.h"
#include "platform/ui/translations.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "spa/forms/SpaNavigatorUnit.h"
#include "spa/forms/SpaAuditUnit.h"
#include "spa/forms/SpaCommissionUnit.h"
#include "spa/forms/SpaPartnerDetailUnit.h"
#include "spa/forms/SpaPartnerUnit.h"
#include "spa/forms/SpaProfitUnit.h"
#include "spa/forms/SpaStatementUnit.h"
#include "spa/forms/SpaRecalcPreviewUnit.h"
#include "spa/forms/SpaSelectProductUnit.h"
#include "spa/forms/SpaViewerUnit.h"
#include "spa/host/createform.h"
#include "spa/host/hosttexts.h"
#include "tests/spa/support/spafixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>

// GoogleTest finds this by argument-dependent lookup, so it stands in the global namespace, where
// QString is declared, and outside the unnamed one. With it a failed comparison shows the text in
// quotes in place of a list of characters.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using ui::Language;

// The sources of a .ts file whose translation differs from them, each also
// without its mnemonic marker.
QSet<QString> translatedSources(const QString &file)
{
    QFile ts(file);
    if (!ts.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << file.toStdString();
    QSet<QString> sources;
    QXmlStreamReader xml(&ts);
    QString source;
    // In a message <source> comes before <translation>, so the last source read belongs to the
    // translation that follows. Contexts are not looked at: a source counts as translated once one
    // of its messages has a different text.
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // Without a mode argument readElementText() raises an error on child elements. A
            // message with plural forms would therefore end the loop and show up in the check of
            // hasError() below.
            const QString translation = xml.readElementText();
            // An empty translation differs from its source as well, so a text that still waits for
            // its translation is in the set and is reported when a window shows it.
            if (translation != source) {
                sources.insert(source);
                sources.insert(QString(source).remove(QLatin1Char('&')));
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << file.toStdString() << ": " << xml.errorString().toStdString();
    return sources;
}

// The sources of a .ts file translated as they are ("A4", "PDF").
QSet<QString> keptSources(const QString &file)
{
    QFile ts(file);
    QSet<QString> kept;
    // An empty result is enough here, because translatedSources() is run on the same file before
    // and has already reported that it cannot be read.
    if (!ts.open(QIODevice::ReadOnly))
        return kept;
    QXmlStreamReader xml(&ts);
    QString source;
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The element's name is compared before its text is read, since readElementText() moves
        // the reader past the element.
        if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation") && xml.readElementText() == source)
            kept << source << QString(source).remove(QLatin1Char('&'));
    }
    return kept;
}

// Qt's texts as shipped translations of Qt know them: the sources that one
// of a few complete translations translates into something else (each
// leaves some in English), read from the binary .qm files through lconvert.
// A text with placeholders ("%1") matches any value in their place.
struct QtTexts
{
    QSet<QString> plain;
    std::vector<QRegularExpression> patterns;
    // Stays false when no .qm file could be converted, for instance where lconvert is not
    // installed. expectTranslated() then leaves out its second check in place of failing.
    bool loaded = false;

    bool contains(const QString &text) const
    {
        // The hash lookup settles the plain texts. The patterns have to be tried one after
        // another, so they come second.
        if (plain.contains(text))
            return true;
        for (const QRegularExpression &pattern : patterns) {
            if (pattern.match(text).hasMatch())
                return true;
        }
        return false;
    }
};

QtTexts shippedQtTexts(const QSet<QString> &keptAsTheyAre)
{
    QtTexts texts;
    // Filled just when a language really translates the source. A text that German leaves in
    // English is not marked, and Korean may still add it.
    QSet<QString> seen;
    auto add = [&](const QString &text) {
        // Texts that qtbase_sr.ts keeps on purpose are dropped here, or the Serbian run would
        // report them as forgotten. The test is made for the form with the mnemonic marker and for
        // the form without it.
        if (keptAsTheyAre.contains(text))
            return;
        static const QRegularExpression placeholder(QStringLiteral("%\\d"));
        if (!text.contains(placeholder)) {
            texts.plain.insert(text);
            return;
        }
        // The fixed parts are escaped and the placeholders become ".*". For "Page %1 of %2" the
        // first match spans 5 to 7, which gives "Page .*" and at = 7. The second spans 11 to 13,
        // which adds " of .*" and leaves an empty rest. The backslashes that escape() adds are
        // left out of this example.
        QString pattern;
        qsizetype at = 0;
        for (auto m = placeholder.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch found = m.next();
            pattern += QRegularExpression::escape(text.mid(at, found.capturedStart() - at)) + QStringLiteral(".*");
            at = found.capturedEnd();
        }
        pattern += QRegularExpression::escape(text.mid(at));
        // Anchoring makes the pattern cover the whole text, so a longer sentence that merely
        // contains Qt's words does not match. The dot also matches line breaks, as an inserted
        // value may span several lines.
        texts.patterns.emplace_back(QRegularExpression::anchoredPattern(pattern),
                                    QRegularExpression::DotMatchesEverythingOption);
    };
    const QString lconvert = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lconvert");
    for (const char *language : {"de", "ko", "nl", "pt_BR", "ar"}) {
        const QString qm = QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                         + QStringLiteral("/qtbase_%1.qm").arg(QLatin1String(language));
        // A missing translation or tool skips the language without a failure, because what is
        // installed with Qt differs between machines.
        if (!QFile::exists(qm) || !QFile::exists(lconvert))
            continue;
        QProcess convert;
        // The output name "-" sends the .ts text to standard output, so no temporary file is
        // needed.
        convert.start(lconvert, {QStringLiteral("-i"), qm, QStringLiteral("-of"), QStringLiteral("ts"),
                                 QStringLiteral("-o"), QStringLiteral("-")});
        // Waits up to 30000 ms for a language. A process that did not start, ran too long or ended
        // with an error adds nothing, and the next language is tried.
        if (!convert.waitForFinished(30000) || convert.exitCode() != 0)
            continue;
        QXmlStreamReader xml(convert.readAllStandardOutput());
        QString source;
        while (!xml.atEnd() && !xml.hasError()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                // Plural translations sit in child elements, so their text is read along with the
                // element. Here they must not stop the reader, unlike in translatedSources().
                const QString translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // An empty translation says nothing about the text, so it does not count here.
                // One-character sources are left out too, as they would match short data in a
                // window by chance.
                if (!translation.isEmpty() && translation != source && source.size() > 1 && !seen.contains(source)) {
                    seen.insert(source);
                    add(source);
                    add(QString(source).remove(QLatin1Char('&')));
                }
            }
        }
        // One converted language is enough to make the comparison useful.
        texts.loaded = true;
    }
    return texts;
}

// The texts a user reads in a window: titles, labels, buttons, actions and
// menus, tool tips, group box titles, tabs, column headers, placeholders.
// Cell values and typed text are data and left out.
class TextWalk
{
public:
    void window(QWidget *root)
    {
        // findChildren() returns descendants without the root itself, so the root's title and its
        // own texts are taken separately.
        add(root, QStringLiteral("windowTitle"), root->windowTitle());
        widget(root);
        for (QWidget *w : root->findChildren<QWidget *>())
            widget(w);
    }

    void actions(const QString &where, const QList<QAction *> &actions)
    {
        for (QAction *action : actions) {
            add(where, QStringLiteral("action"), action->text());
            // QAction falls back to its text, without the mnemonic marker, when no tool tip was
            // set. An untranslated action can therefore be reported twice, under two places.
            add(where, QStringLiteral("action tool tip"), action->toolTip());
            // Submenus are followed through actions2(), which calls actions() again, so nested
            // menus are reached at whatever depth they lie.
            if (action->menu())
                actions2(action->menu());
        }
    }

    std::vector<std::pair<QString, QString>> texts; // where, text

private:
    void actions2(QMenu *menu)
    {
        add(menu, QStringLiteral("menu"), menu->title());
        actions(menu->objectName(), menu->actions());
    }

    void add(QObject *o, const QString &what, const QString &text)
    {
        // Builds the place named in a failure, such as "QLabel title text" for the text of a label
        // whose object name is "title".
        add(QStringLiteral("%1 %2").arg(QString::fromLatin1(o->metaObject()->className()), o->objectName()), what,
            text);
    }
    void add(const QString &where, const QString &what, const QString &text)
    {
        // Empty texts are dropped here, so callers need no checks of their own. An empty list
        // after a walk means that the window showed nothing to read.
        if (!text.isEmpty())
            texts.emplace_back(where + QLatin1Char(' ') + what, text);
    }

    void widget(QWidget *w)
    {
        // Tool tips and actions are read for any widget, and the casts below add what its type
        // shows. A type that none of them knows contributes just these two.
        add(w, QStringLiteral("toolTip"), w->toolTip());
        actions(QString::fromLatin1(w->metaObject()->className()), w->actions());
        if (auto *label = qobject_cast<QLabel *>(w))
            add(w, QStringLiteral("text"), label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            add(w, QStringLiteral("text"), button->text());
        if (auto *box = qobject_cast<QGroupBox *>(w))
            add(w, QStringLiteral("title"), box->title());
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            add(w, QStringLiteral("placeholder"), edit->placeholderText());
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                add(w, QStringLiteral("tab"), tabs->tabText(i));
        }
        if (auto *menu = qobject_cast<QMenu *>(w))
            add(w, QStringLiteral("menu"), menu->title());
        // The entries of a fixed list are the program's words. An editable box is left out, since
        // its entries may be typed text.
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && !combo->isEditable()) {
            for (int i = 0; i < combo->count(); ++i)
                add(w, QStringLiteral("item"), combo->itemText(i));
        }
        // The column titles belong to the model, so a header without one has nothing to read. A
        // section without a title gives an empty string, which add() drops.
        if (auto *header = qobject_cast<QHeaderView *>(w); header && header->model()) {
            for (int i = 0; i < header->count(); ++i)
                add(w, QStringLiteral("header"),
                    header->model()->headerData(i, header->orientation()).toString());
        }
    }
};

// Runs its tests once per language. The three sets are the same for both runs and costly to build,
// as lconvert is started for several languages, so they are static and live from the suite's
// set-up to its tear-down.
class Translations : public ::testing::TestWithParam<Language>
{
protected:
    static void SetUpTestSuite()
    {
        serbianSources = new QSet<QString>(translatedSources(QStringLiteral(SPA_TRANSLATIONS_DIR "/spa_en.ts")));
        qtSources = new QSet<QString>(translatedSources(QStringLiteral(SPA_TRANSLATIONS_DIR "/qtbase_sr.ts")));
        shippedQt = new QtTexts(shippedQtTexts(keptSources(QStringLiteral(SPA_TRANSLATIONS_DIR "/qtbase_sr.ts"))));
    }
    static void TearDownTestSuite()
    {
        // The last run leaves English installed. Serbian is put back for the tests that follow in
        // the same process.
        ui::installTranslations(Language::Serbian);
        delete serbianSources;
        delete qtSources;
        delete shippedQt;
    }

    // The language is installed before the test body builds a window, because a text fetched with
    // tr() keeps the language that was in force at that moment.
    void SetUp() override { ui::installTranslations(GetParam()); }

    // Every text of the window that is left untranslated.
    void expectTranslated(QWidget *window)
    {
        TextWalk walk;
        walk.window(window);
        expectTranslated(walk);
    }
    void expectTranslated(const TextWalk &walk)
    {
        const QSet<QString> &forbidden = GetParam() == Language::English ? *serbianSources : *qtSources;
        // With nothing collected the loop below would pass without having checked a text.
        ASSERT_FALSE(walk.texts.empty());
        for (const auto &[where, text] : walk.texts) {
            // A window may show "&Cancel" where the source is "Cancel", or the other way round.
            // Both sets hold their sources with and without the marker, and the text is looked up
            // in both forms too.
            const QString plain = QString(text).remove(QLatin1Char('&'));
            EXPECT_FALSE(forbidden.contains(text) || forbidden.contains(plain))
                << "untranslated: \"" << text.toStdString() << "\" (" << where.toStdString() << ")";
            // In Serbian, also Qt's texts that qtbase_sr.ts lacks.
            if (!english() && shippedQt->loaded && !forbidden.contains(text) && !forbidden.contains(plain)) {
                // Reached just for texts that the check above let through, so one text is not
                // reported twice.
                EXPECT_FALSE(shippedQt->contains(text) || shippedQt->contains(plain))
                    << "not in qtbase_sr.ts: \"" << text.toStdString() << "\" (" << where.toStdString() << ")";
            }
        }
    }

    bool english() const { return GetParam() == Language::English; }

    static inline QSet<QString> *serbianSources = nullptr;
    static inline QSet<QString> *qtSources = nullptr;
    static inline QtTexts *shippedQt = nullptr; // Qt's texts that a complete translation translates
};

// A modal dialog that opens inside `open` walked and closed as soon as it shows.
template<class Open>
TextWalk walkModal(Open open)
{
    // open() blocks in the dialog's own event loop, so the walk has to be done from a timer that
    // fires inside that loop. The timer is declared after the variables its function refers to and
    // is destroyed before them.
    TextWalk walk;
    bool seen = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Until the dialog is up a tick finds no modal widget and does nothing. After the walk,
        // seen keeps later ticks from collecting the texts again.
        if (QWidget *modal = QApplication::activeModalWidget(); modal && !seen) {
            seen = true;
            walk.window(modal);
            // Rejecting the dialog ends its loop. Without this open() would not return and the
            // test would hang.
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        }
    });
    timer.start();
    open();
    EXPECT_TRUE(seen) << "no modal dialog opened";
    return walk;
}

TEST_P(Translations, ConsoleWindows)
{
    auto console = host::makeRef<console::Console>();
    console::ModuleLoader loader(console.get());
    {
        // The window is given plain pointers to the console and the loader. Both are declared
        // outside this block and so outlive it.
        console::MainWindow window(console.get(), &loader);
        window.setLoggedIn(false);
        expectTranslated(&window);
        // expectTranslated() just rules out known source texts. The exact title shows that the
        // right translation is in use.
        EXPECT_EQ(window.windowTitle(), english() ? "Console" : "Konzola");
        TextWalk menus;
        menus.actions(QStringLiteral("menu bar"), window.menuBar()->actions());
        expectTranslated(menus);
    }
    {
        console::LoginDialog login(QStringLiteral("ana"), QStringLiteral("localhost"));
        expectTranslated(&login);
    }
    {
        // The failure is described from an exception made here, so the dialog can be checked
        // without a server that really fails.
        const console::StartFailure failure = console::describeStartFailure(
            std::make_exception_ptr(db::PrivateServerError(QStringLiteral("mariadbd: no such file"),
                                                           db::PrivateServerError::Cause::Programs)),
            QStringLiteral("/tmp/data"));
        console::StartFailureDialog dialog(failure);
        expectTranslated(&dialog);
        EXPECT_EQ(dialog.retryButton()->text(), english() ? "&Try again" : "&Pokušaj ponovo");
    }
    {
        // Without the server programs both the message and its details are in
        // the user's language and name the Debian packages that hold them.
        QTemporaryDir tmp;
        // The folder exists but is empty, so start() fails because the programs are missing from
        // it and not because the path is wrong.
        ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("bin"))));
        db::PrivateServer::Options options;
        options.binDir = tmp.filePath(QStringLiteral("bin"));
        db::PrivateServer server(tmp.filePath(QStringLiteral("data")), tmp.filePath(QStringLiteral("s")), options);
        // The exception is kept as a pointer because describeStartFailure() takes one. It also
        // lets the test stop below if start() did not throw.
        std::exception_ptr error;
        try {
            server.start();
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error) << "started without server programs";
        const console::StartFailure failure = console::describeStartFailure(error, server.dataDir());
        EXPECT_TRUE(failure.text.contains(english() ? "Install the packages mariadb-server-core and mariadb-client"
                                                    : "Instalirajte pakete mariadb-server-core i mariadb-client"))
            << failure.text.toStdString();
        const QString where = (english() ? QStringLiteral("were not found in the folder ")
                                         : QStringLiteral("nisu pronađeni u fascikli "))
                              + options.binDir;
        EXPECT_TRUE(failure.details.contains(where)) << failure.details.toStdString();
        EXPECT_TRUE(failure.details.contains(english() ? "install the packages mariadb-server-core and mariadb-client"
                                                       : "instalirajte pakete mariadb-server-core i mariadb-client"))
            << failure.details.toStdString();
    }
    {
        // The caller's own texts are single letters, so what the check can find are the chooser's
        // words.
        console::ChooserDialog chooser(QStringLiteral("x"), {{QStringLiteral("y"), true, true}}, {{QStringLiteral("z")}},
                                       false);
        expectTranslated(&chooser);
    }
}

TEST_P(Translations, ModuleWindows)
{
    // The fixture comes first because the forms and SpaDM below work on its data.
    spatest::SpaFixture fixture;
    const qint64 partner = fixture.addPartner(QStringLiteral("Zdravko Zdravković"));
    const qint64 product = fixture.addProduct(QStringLiteral("M1"), QStringLiteral("860001"),
                                              QStringLiteral("Masaža 30 min"), 1500, 20);
    const qint64 employee = fixture.addEmployee(QStringLiteral("Ivana"), QStringLiteral("Ivić"));
    // 4 March 2024 lies inside the periods used below: 1 to 31 March for commission, audit and
    // recalculation, 1 January to 31 March for the statement.
    const qint64 order = fixture.addWorkOrder(QStringLiteral("1"), QDateTime(QDate(2024, 3, 4), QTime(10, 0)),
                                              partner, 0, QStringLiteral("x"));
    fixture.addItem(order, product, 1500, 300, employee, 10);

    std::unique_ptr<TSpaNavigatorForm> search(host::createForm<TSpaNavigatorForm>(nullptr));
    expectTranslated(search.get());
    std::unique_ptr<TSpaViewerForm> list(host::createForm<TSpaViewerForm>(nullptr));
    expectTranslated(list.get());
    std::unique_ptr<TSpaDetailForm> editor(host::createForm<TSpaDetailForm>(nullptr, TSpaDetailForm::OnClose::Keep));
    expectTranslated(editor.get());
    std::unique_ptr<TSpaSelectProductForm> pick(host::createForm<TSpaSelectProductForm>(nullptr));
    expectTranslated(pick.get());
    std::unique_ptr<TSpaProfitForm> rules(host::createForm<TSpaProfitForm>(nullptr, TSpaProfitForm::OnClose::Keep));
    expectTranslated(rules.get());
    std::unique_ptr<TSpaPartnerForm> partners(
        host::createForm<TSpaPartnerForm>(nullptr, TSpaPartnerForm::OnClose::Keep));
    expectTranslated(partners.get());
    std::unique_ptr<TSpaPartnerDetailForm> partnerDetail(
        host::createForm<TSpaPartnerDetailForm>(nullptr, TSpaPartnerDetailForm::OnClose::Keep));
    expectTranslated(partnerDetail.get());
    std::unique_ptr<TSpaCommissionForm> commission(
        host::createForm<TSpaCommissionForm>(nullptr, TSpaCommissionForm::OnClose::Keep));
    // The period is set before Load(), so the form is walked as it looks after loading March 2024.
    // The audit form below follows the same order.
    commission->SetRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    commission->Load();
    expectTranslated(commission.get());
    std::unique_ptr<TSpaAuditForm> audit(host::createForm<TSpaAuditForm>(nullptr, TSpaAuditForm::OnClose::Keep));
    audit->SetRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    audit->Load();
    expectTranslated(audit.get());
    std::unique_ptr<TSpaCommissionItemsForm> commissionItems(host::createForm<TSpaCommissionItemsForm>(
        nullptr, employee, QStringLiteral("Ivana Ivić"), QDate(2024, 3, 1), QDate(2024, 3, 31),
        TSpaCommissionItemsForm::OnClose::Keep));
    expectTranslated(commissionItems.get());
    std::unique_ptr<TSpaStatementForm> statement(host::createForm<TSpaStatementForm>(
        nullptr, partner, QStringLiteral("Zdravko Zdravković"), QDate(2024, 1, 1), QDate(2024, 3, 31),
        TSpaStatementForm::OnClose::Keep));
    expectTranslated(statement.get());
    const TSpaRecalcPreview preview = SpaDM->PreviewProfitRecalculation(QDate(2024, 3, 1), QDate(2024, 3, 31), 0);
    // This form is built directly and not through createForm(), so FormCreate() is called by hand
    // before the walk.
    TSpaRecalcPreviewForm recalc(nullptr, preview, QStringLiteral("2024-03-01 - 2024-03-31"),
                                 TSpaRecalcPreviewForm::OnClose::Keep);
    recalc.FormCreate();
    expectTranslated(&recalc);
    EXPECT_EQ(recalc.windowTitle(), english() ? "Recalculation preview" : "Pregled preračuna");

    // Texts read when they are shown follow the language in force.
    EXPECT_EQ(QString(host::_CMN_DELETE_CONFIRM),
              english() ? "Do you want to delete the selected record?" : "Da li želite da obrišete izabrani zapis?");
    // Just the first words follow the language. The number, the state 23000 and the server's own
    // sentence are expected unchanged, as in "Error 1062 (23000): Duplicate entry '1' for key
    // 'x'".
    const auto described = ui::describeError(std::make_exception_ptr(
        db::DatabaseError(1062, QStringLiteral("23000"), QStringLiteral("Duplicate entry '1' for key 'x'"))));
    ASSERT_TRUE(described);
    EXPECT_EQ(described->details, (english() ? QStringLiteral("Error 1062") : QStringLiteral("Greška 1062"))
                                      + QStringLiteral(" (23000): Duplicate entry '1' for key 'x'"));
}

TEST_P(Translations, QtDialogsAndMenus)
{
    // The dialog service's real message box and date chooser.
    expectTranslated(walkModal([] {
        // The message and its details are neutral strings, so the texts under test are the buttons
        // and labels of the box itself.
        ui::dialogs().detailedMessage(ui::MessageKind::Confirmation, QStringLiteral("?"), QStringLiteral("d"),
                                      ui::Buttons::YesNoCancel);
    }));
    expectTranslated(walkModal([] {
        QDate date(2024, 3, 4);
        ui::dialogs().chooseDate(date);
    }));
    // A plain Qt message box with standard buttons, as Qt itself names them.
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("?"), QStringLiteral("?"),
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No | QMessageBox::Close);
        // Details make the message box add a button that unfolds them, and so its label is walked
        // too.
        box.setDetailedText(QStringLiteral("d"));
        expectTranslated(&box);
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), english() ? "Cancel" : "Otkaži");
    }
    // The text fields' context menu.
    {
        QLineEdit edit(QStringLiteral("abc"));
        // The caller owns this menu. It is declared after the field and so is deleted before it,
        // while the field its actions refer to still exists.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        TextWalk walk;
        walk.actions(QStringLiteral("QLineEdit menu"), menu->actions());
        expectTranslated(walk);
    }
    // Print preview, print dialog and the file dialog (Qt's own, not the desktop's).
    {
        // One printer serves the three dialogs. It is declared first because they keep a pointer
        // to it.
        QPrinter printer;
        QPrintPreviewDialog preview(&printer);
        expectTranslated(&preview);
        QPrintDialog print(&printer);
        expectTranslated(&print);
        // The preview's "Page setup", with its page size names.
        QPageSetupDialog pageSetup(&printer);
        expectTranslated(&pageSetup);
    }
    // Help → "O Qt-u".
    expectTranslated(walkModal([] { QApplication::aboutQt(); }));
    {
        QFileDialog files(nullptr, QString(), QDir::tempPath(), QStringLiteral("PDF (*.pdf)"));
        // A native dialog has no Qt widgets to walk. Save mode is chosen next, so the labels for
        // saving are the ones checked.
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        expectTranslated(&files);
    }
    // Month and day names follow the default locale.
    EXPECT_EQ(QLocale().monthName(3), english() ? "March" : "mart");
}

// GoogleTest appends this to the test's name, as in
// "BothLanguages/Translations.ConsoleWindows/Serbian". It accepts letters, digits and underscores
// there, and the names must differ.
std::string languageName(const ::testing::TestParamInfo<Language> &info)
{
    return info.param == Language::English ? "English" : "Serbian";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, Translations, ::testing::Values(Language::Serbian, Language::English),
                         languageName);

// The language the environment asks for.
TEST(LanguageChoice, FollowsTheLocaleName)
{
    // The names that begin with "en" give English, with or without country and encoding. The
    // others in the table, among them "C", "POSIX" and the empty name, give Serbian.
    const struct {
        const char *name;
        Language language;
    } cases[] = {
        {"en_US.UTF-8", Language::English}, {"en_GB", Language::English}, {"en", Language::English},
        {"sr_RS.UTF-8", Language::Serbian}, {"sr_RS@latin", Language::Serbian}, {"sr", Language::Serbian},
        {"C", Language::Serbian},           {"POSIX", Language::Serbian},     {"C.UTF-8", Language::Serbian},
        {"", Language::Serbian},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui::languageOfLocaleName(QString::fromLatin1(c.name)), c.language) << c.name;

    // LC_ALL wins over LC_MESSAGES, which wins over LANG.
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    // An empty variable counts as not set, so LC_MESSAGES decides here and its Serbian beats the
    // English in LANG.
    qputenv("LC_ALL", "");
    qputenv("LC_MESSAGES", "sr_RS.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    EXPECT_EQ(ui::languageFromEnvironment(), Language::Serbian);
    // With LC_MESSAGES empty as well, LANG is the one left and gives English.
    qputenv("LC_MESSAGES", "");
    EXPECT_EQ(ui::languageFromEnvironment(), Language::English);
    // "C" is a value and not an empty one, so it wins over LANG and gives Serbian although LANG
    // still asks for English.
    qputenv("LC_ALL", "C");
    EXPECT_EQ(ui::languageFromEnvironment(), Language::Serbian);
    // The environment belongs to the whole process, so the values saved above are written back for
    // later tests.
    qputenv("LC_ALL", saved[0]);
    qputenv("LC_MESSAGES", saved[1]);
    qputenv("LANG", saved[2]);
}

} // namespace
