// The console's help: the guides of both languages with their pictures,
// contents and links, and F1 in each of the console's windows opening the
// guide of the interface's language at that window's section, from the
// build tree and from an installed tree.

#include "console/console.h"
#include "console/demomonth.h"
#include "console/helpwindow.h"
#include "console/mainwindow.h"
#include "console/moduleloader.h"
#include "console/startfailuredialog.h"
#include "platform/db/sqlscript.h"
#include "platform/ui/translations.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaAuditUnit.h"
#include "spa/forms/SpaCommissionUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "spa/forms/SpaNavigatorUnit.h"
#include "spa/forms/SpaPartnerDetailUnit.h"
#include "spa/forms/SpaPartnerUnit.h"
#include "spa/forms/SpaProfitUnit.h"
#include "spa/forms/SpaRecalcPreviewUnit.h"
#include "spa/forms/SpaSelectProductUnit.h"
#include "spa/forms/SpaStatementUnit.h"
#include "spa/forms/SpaViewerUnit.h"
#include "spa/host/createform.h"
#include "spa/host/snapinbase.h"
#include "tests/spa/support/spafixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Loads the guides into the real help window and inspects the resulting text document, then checks
// which guide file is chosen, and last what F1 opens. The F1 test runs for each pairing of
// language and tree. Its suite installs the build once into a temporary prefix, and each run then
// points the XDG data folders at that prefix or at an empty folder, sets the language, fills demo
// data and shows the main window. After that, windows are opened one by one, and the help they
// bring up is compared with the console's own table of sections.
const QString sourceDocs = QStringLiteral(SPA_SOURCE_DIR "/docs");

// Pairs a language with the file name the lookup must return for it in the source tree.
struct GuideCase
{
    ui::Language language;
    const char *file;
};
const GuideCase guides[] = {{ui::Language::Serbian, "guide.md"}, {ui::Language::English, "guide.en.md"}};

// Each guide: every picture loads, every "#..." link and every row of the
// sections' table names one of its headings, and both guides have the
// same headings at the same levels.
TEST(HelpGuides, PicturesLinksAndSectionsResolveInBothLanguages)
{
    // Receives one list of heading levels for each guide, in the order of the guides table. A
    // failed ASSERT leaves the whole test, so the comparison at the end is reached only when both
    // lists are present.
    std::vector<std::vector<int>> levels;
    for (const GuideCase &guide : guides) {
        SCOPED_TRACE(guide.file);
        // With no data folders given, the lookup can only answer from the source tree, which keeps
        // an installed guide out of this test.
        const QString file = console::findUserGuide({}, sourceDocs, guide.language);
        ASSERT_EQ(QFileInfo(file).fileName(), QString::fromLatin1(guide.file));
        console::HelpWindow help;
        ASSERT_TRUE(help.load(file));
        help.resize(900, 600);
        help.show();
        // The viewport gets its real width once the window is laid out and shown. Picture widths
        // are measured against it below, so it must not be read earlier.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&help, 60000));
        const int view = help.browser()->viewport()->width();
        const QStringList anchors = help.anchors();
        // A lower bound, not an exact count: it catches a guide that loaded with hardly any
        // headings while leaving room to add or drop some.
        ASSERT_GT(anchors.size(), 20);
        EXPECT_EQ(help.contents()->topLevelItemCount() > 0, true);

        int pictures = 0;
        std::vector<int> headingLevels;
        // The document is walked block by block, and inside each block fragment by fragment. A
        // heading level of 0 marks an ordinary paragraph, while pictures and links show up as
        // character formats of fragments.
        for (QTextBlock block = help.browser()->document()->begin(); block.isValid(); block = block.next()) {
            if (block.blockFormat().headingLevel() > 0)
                headingLevels.push_back(block.blockFormat().headingLevel());
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isImageFormat()) {
                    ++pictures;
                    const QString name = format.toImageFormat().name();
                    const QVariant image = help.browser()->loadResource(QTextDocument::ImageResource, QUrl(name));
                    // An invalid variant and one whose bytes are empty both count as a picture
                    // that did not load.
                    EXPECT_TRUE(image.isValid() && !image.value<QByteArray>().isEmpty()) << name.toStdString();
                    // A width of 0 means that the format carries none. Requiring more than 0
                    // therefore demands an explicit width, which must also fit the view without
                    // sideways scrolling.
                    const qreal width = format.toImageFormat().width();
                    EXPECT_TRUE(width > 0 && width <= view) << name.toStdString() << " is " << width
                                                            << " wide in a view of " << view;
                }
                // anchorHref() keeps the leading '#', and the list of anchors does not, so "#abc"
                // is looked up as "abc". Links that do not start with '#' are not checked.
                if (format.isAnchor() && format.anchorHref().startsWith(QLatin1Char('#')))
                    EXPECT_TRUE(anchors.contains(format.anchorHref().mid(1))) << format.anchorHref().toStdString();
            }
        }
        EXPECT_GE(pictures, 15);
        levels.push_back(headingLevels);
        for (const console::HelpSection &section : console::helpSections()) {
            // Each row of the table holds one anchor per language, because headings, and so their
            // anchors, differ between the guides.
            const char *anchor = guide.language == ui::Language::English ? section.english : section.serbian;
            EXPECT_TRUE(anchors.contains(QString::fromUtf8(anchor))) << section.objectName << ": " << anchor;
        }
    }
    // Compares the order and depth of headings, not their words: {1, 2, 2} against {1, 2, 3}
    // fails, as does a heading missing from one guide.
    EXPECT_EQ(levels[0], levels[1]) << "the guides have the same headings";
}

TEST(HelpGuides, SearchFindsTheNextPlaceAndSaysWhenThereIsNone)
{
    console::HelpWindow help;
    ASSERT_TRUE(help.load(console::findUserGuide({}, sourceDocs, ui::Language::Serbian)));
    ASSERT_TRUE(help.find(QStringLiteral("Kartica partnera")));
    const int first = help.browser()->textCursor().position();
    // The second search continues from the cursor the first one left. The position must grow, so
    // the phrase has to occur at least twice in the Serbian guide; a search that stayed in place
    // or wrapped round to the same match would fail.
    ASSERT_TRUE(help.find(QStringLiteral("Kartica partnera")));
    EXPECT_GT(help.browser()->textCursor().position(), first) << "Enter goes on to the next place";
    // A text that is not in the guide makes find() return false and also fills the note label for
    // the user.
    EXPECT_FALSE(help.find(QStringLiteral("nepostojeći izraz xyz")));
    EXPECT_FALSE(help.findChild<QLabel *>(QStringLiteral("helpSearchNote"))->text().isEmpty());
}

// The guides of a language in data folders and in the source tree: the
// first data folder that has the language's guide wins over the source.
TEST(HelpGuides, TheInstalledGuideOfTheLanguageBeforeTheSourceTree)
{
    QTemporaryDir first, second;
    // Creates the missing parent folders and a minimal guide. The ASSERT inside leaves this
    // lambda, not the test, though the failure is still recorded.
    const auto write = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# guide\n");
    };
    // The order of this list is the priority. Both folders start empty, and guides are added to
    // the second and then the first, so each step changes one answer.
    const QStringList dirs{first.path(), second.path()};
    EXPECT_EQ(console::findUserGuide(dirs, sourceDocs, ui::Language::English), sourceDocs + "/guide.en.md");
    // Here the first data folder also stands in for the source folder, so there is no guide
    // anywhere and the result is an empty string.
    EXPECT_EQ(console::findUserGuide(dirs, first.path(), ui::Language::Serbian), QString());
    write(second.filePath("doc/spa-console/guide.en.md"));
    EXPECT_EQ(console::findUserGuide(dirs, sourceDocs, ui::Language::English),
              second.filePath("doc/spa-console/guide.en.md"));
    EXPECT_EQ(console::findUserGuide(dirs, sourceDocs, ui::Language::Serbian), sourceDocs + "/guide.md")
        << "another language's guide is not taken";
    // Now both folders hold an English guide, and the earlier one in the list wins.
    write(first.filePath("doc/spa-console/guide.en.md"));
    EXPECT_EQ(console::findUserGuide(dirs, sourceDocs, ui::Language::English),
              first.filePath("doc/spa-console/guide.en.md"));
}

// Selects where the guide must come from: the source docs folder for Build, the installed prefix
// for Installed.
enum class Tree { Build, Installed };
struct F1Case
{
    ui::Language language;
    Tree tree;
};

// F1 in each window, with the console's main window behind it as in the
// running console, over the demo data.
class HelpKey : public testing::TestWithParam<F1Case>
{
protected:
    // Runs once for the suite, since installing is slow. It needs cmake on the PATH and a finished
    // build in the build folder; the wait allows 300000 ms, five minutes.
    static void SetUpTestSuite()
    {
        installed = new QTemporaryDir;
        QProcess install;
        install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(SPA_TEST_BUILD_DIR),
                                                QStringLiteral("--prefix"), installed->filePath("prefix")});
        ASSERT_TRUE(install.waitForFinished(300000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the installed tree from disk.
        delete installed;
        installed = nullptr;
    }

    void SetUp() override
    {
        // No guide of the user's own, and the system's data folders are the
        // installed tree's share folder or an empty one.
        qputenv("XDG_DATA_HOME", QFile::encodeName(empty.path()));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(GetParam().tree == Tree::Installed
                                                         ? installed->filePath("prefix/share")
                                                         : empty.path()));
        // The fixture, console and main window are members, so they already exist when the
        // language and data folders are set here.
        ui::installTranslations(GetParam().language);
        db::Connection &connection = fixture.connection();
        // Empties the table first, so that rows the fixture may have put there do not mix with
        // those of the demo script.
        connection.execute(QStringLiteral("DELETE FROM tax"));
        db::runSqlScript(connection, db::readTextResource(QStringLiteral(":/console/demo.sql")));
        // The demo month is filled relative to today, as are the date ranges the test builds, and
        // it must report having filled something.
        ASSERT_GT(console::fillDemoMonth(connection, QDate::currentDate()), 0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    }

    void TearDown() override
    {
        // Translations and environment variables belong to the whole process, so they are reset
        // for the tests that follow: Serbian, and no XDG data variables.
        ui::installTranslations(ui::Language::Serbian);
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_DATA_DIRS");
    }

    // For English and Installed this gives prefix/share/doc/spa-console/guide.en.md, for Serbian
    // and Build docs/guide.md. Callers make the path absolute before comparing.
    QString expectedGuide() const
    {
        const QString name = GetParam().language == ui::Language::English ? "guide.en.md" : "guide.md";
        return GetParam().tree == Tree::Installed ? installed->filePath("prefix/share/doc/spa-console/" + name)
                                                  : sourceDocs + "/" + name;
    }

    // Shows the window, presses F1 in it and checks the help's guide and
    // section against the table's row for the window's objectName.
    void expectF1Opens(QWidget *shown)
    {
        SCOPED_TRACE(shown->objectName().toStdString());
        shown->show();
        QApplication::setActiveWindow(shown);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown, 60000));
        // focusWidget() is null when nothing in the window has taken the focus; the key then goes
        // to the window itself.
        QWidget *target = shown->focusWidget() ? shown->focusWidget() : shown;
        QTest::keyClick(target, Qt::Key_F1);
        // The help window is asked for from the main window even when F1 was pressed in another
        // window, so this also shows that the key reached the console.
        console::HelpWindow *help = window.helpWindow();
        ASSERT_NE(help, nullptr) << "F1 opened no help";
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->guideFile(), QFileInfo(expectedGuide()).absoluteFilePath());
        const QString anchor = console::helpAnchorFor(shown, GetParam().language);
        // Without this check, a window missing from the table could pass by comparing one empty
        // anchor with another.
        ASSERT_FALSE(anchor.isEmpty()) << "no row in the sections' table";
        EXPECT_EQ(help->sectionInView(), anchor);
        // Closed after each window, so that the visibility check for the next one proves that its
        // own F1 opened the help again.
        help->close();
        QApplication::processEvents();
    }

    // Static because the suite's setup fills it before any test object exists; the four runs share
    // the one installed tree.
    static QTemporaryDir *installed;
    QTemporaryDir empty;
    // Declared ahead of the console and the main window, so it is built before them and destroyed
    // after them.
    spatest::SpaFixture fixture;
    host::HostRef<console::Console> console = host::makeRef<console::Console>();
    console::ModuleLoader loader{console.get()};
    console::MainWindow window{console.get(), &loader};
};

QTemporaryDir *HelpKey::installed = nullptr;

TEST_P(HelpKey, OpensTheSectionOfEachWindow)
{
    // The main window: the menu's command with the focus in the window.
    window.activateWindow();
    window.guideAction()->trigger();
    ASSERT_NE(window.helpWindow(), nullptr);
    EXPECT_EQ(window.helpWindow()->guideFile(), QFileInfo(expectedGuide()).absoluteFilePath());
    EXPECT_EQ(window.helpWindow()->sectionInView(), console::helpAnchorFor(&window, GetParam().language));
    window.helpWindow()->close();

    // The search and the list inside the main window's panes, as the module
    // shows them there: F1 (the menu's shortcut) opens the section of the
    // pane with the focus.
    {
        std::unique_ptr<TSpaNavigatorForm> search(host::createForm<TSpaNavigatorForm>(nullptr));
        std::unique_ptr<TSpaViewerForm> list(host::createForm<TSpaViewerForm>(nullptr));
        host::PutFrameIntoPane(search.get(), window.navigatorPane());
        host::PutFrameIntoPane(list.get(), window.viewerPane());
        QApplication::setActiveWindow(&window);
        for (QWidget *pane : {static_cast<QWidget *>(search.get()), static_cast<QWidget *>(list.get())}) {
            SCOPED_TRACE(pane->objectName().toStdString());
            // Looks for a widget inside the pane that can take the focus. The focus chain runs
            // through the whole top-level window, so widgets outside the pane are stepped over;
            // isAncestorOf is also false for the pane itself, which leaves its descendants.
            QWidget *focus = pane->focusProxy() ? pane->focusProxy() : pane->nextInFocusChain();
            while (focus && !pane->isAncestorOf(focus))
                focus = focus->nextInFocusChain();
            ASSERT_NE(focus, nullptr);
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_F1);
            ASSERT_NE(window.helpWindow(), nullptr);
            // The expected section belongs to the pane, not to the main window around it, although
            // the focus and the shortcut are the main window's.
            EXPECT_EQ(window.helpWindow()->sectionInView(), console::helpAnchorFor(pane, GetParam().language));
            window.helpWindow()->close();
            QApplication::processEvents();
        }
        // Both frames leave their panes before the unique_ptrs delete them at the end of this
        // block.
        host::TakeFrameOutOfPane(search.get());
        host::TakeFrameOutOfPane(list.get());
    }

    // Thirty days ending yesterday: on 31 March this is 1 March to 30 March.
    const QDate from = QDate::currentDate().addDays(-30), to = QDate::currentDate().addDays(-1);
    // Filled by the last factory below but declared out here, so that the list and the search stay
    // alive while the editor that depends on their result is checked.
    std::unique_ptr<TSpaViewerForm> list;
    std::unique_ptr<TSpaNavigatorForm> search;
    // Factories instead of finished windows: each window is created just before its check and
    // destroyed right after it, so they do not compete for focus.
    std::vector<std::function<QWidget *()>> windows = {
        [] { return host::createForm<TSpaNavigatorForm>(nullptr); },
        [] { return host::createForm<TSpaViewerForm>(nullptr); },
        [] { return host::createForm<TSpaPartnerForm>(nullptr, TSpaPartnerForm::OnClose::Keep); },
        [] { return host::createForm<TSpaPartnerDetailForm>(nullptr, TSpaPartnerDetailForm::OnClose::Keep); },
        [&] {
            return host::createForm<TSpaStatementForm>(nullptr, 1, QStringLiteral("Partner"), from, to,
                                                       TSpaStatementForm::OnClose::Keep);
        },
        [] { return host::createForm<TSpaProfitForm>(nullptr, TSpaProfitForm::OnClose::Keep); },
        [] { return host::createForm<TSpaCommissionForm>(nullptr, TSpaCommissionForm::OnClose::Keep); },
        [&] {
            return host::createForm<TSpaCommissionItemsForm>(nullptr, 1, QStringLiteral("Zaposleni"), from, to,
                                                             TSpaCommissionItemsForm::OnClose::Keep);
        },
        [] { return host::createForm<TSpaAuditForm>(nullptr, TSpaAuditForm::OnClose::Keep); },
        [] { return host::createForm<TSpaSelectProductForm>(nullptr); },
        [] {
            return host::createForm<TSpaRecalcPreviewForm>(nullptr, TSpaRecalcPreview{}, QStringLiteral("2024-03"),
                                                           TSpaRecalcPreviewForm::OnClose::Keep);
        },
        [] { return new console::StartFailureDialog({QStringLiteral("Server nije pokrenut."), {}}); },
        [&] {
            // The editor on the first work order the search finds.
            list.reset(host::createForm<TSpaViewerForm>(nullptr));
            search.reset(host::createForm<TSpaNavigatorForm>(nullptr));
            // The order matters: an empty search by number fills the document dataset, first()
            // moves it to its first row, and only then is the editor created, which opens on that
            // row.
            search->SearchVLE->setValue(QStringLiteral("number"), QString());
            search->FindButtonClick();
            SpaDM->SpaDocumentZQ->first();
            return host::createForm<TSpaDetailForm>(nullptr, TSpaDetailForm::OnClose::Keep);
        },
    };
    for (const auto &create : windows) {
        std::unique_ptr<QWidget> shown(create());
        ASSERT_TRUE(shown);
        expectF1Opens(shown.get());
    }
}

INSTANTIATE_TEST_SUITE_P(
    LanguagesAndTrees, HelpKey,
    testing::Values(F1Case{ui::Language::Serbian, Tree::Build}, F1Case{ui::Language::English, Tree::Build},
                    F1Case{ui::Language::Serbian, Tree::Installed}, F1Case{ui::Language::English, Tree::Installed}),
    [](const testing::TestParamInfo<F1Case> &info) {
        // googletest needs unique suffixes made of letters, digits or underscores, so the parts
        // are simply joined, as in "EnglishInstalled" or "SerbianBuildTree".
        return std::string(info.param.language == ui::Language::English ? "English" : "Serbian")
               + (info.param.tree == Tree::Installed ? "Installed" : "BuildTree");
    });

} // namespace
