// The module loader with tiny real plug-ins: a correct one is started,
// answers its interfaces and is released and unloaded completely; broken or
// foreign files are refused with a message naming them.

#include "console/console.h"
#include "console/mainwindow.h"
#include "console/moduleloader.h"

#include "spa/host/interfaces.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <dlfcn.h>

namespace {

// Exercises console::ModuleLoader with shared libraries that really get loaded, and
// console::MainWindow on top of it. Results are read back in several ways: from the loader's
// module list and error texts, from counters that a library exports, from the process's memory
// map, and from the console's reference count, which shows whether a module let go of its host.
// The order of teardown matters throughout: a window that shows modules releases them first and is
// destroyed, and then the loader unloads the libraries.
QString fixture(const char *name)
{
    return QStringLiteral(SPA_CONSOLE_FIXTURE_DIR "/lib%1.so").arg(QLatin1String(name));
}

// True while the file is mapped into this process.
bool isMapped(const QString &path)
{
    // The kernel lists the file behind each mapping here by its path, so a plain substring search
    // answers the question.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return QString::fromLocal8Bit(maps.readAll()).contains(path);
}

// A handle of the test's own on a fixture library (dlopen counts handles,
// QLibrary instances of one file do not), which keeps the library mapped
// while the loader lets it go, so its counters can still be read.
class Probe
{
public:
    // Opening a file that is already loaded gives a handle on that same copy and raises its count,
    // so the counters read are the ones the loader's module changes. RTLD_NOW binds the symbols at
    // once, so an unresolved function shows up here as a null handle and not at a later call.
    explicit Probe(const QString &path)
        : m_handle(::dlopen(QFile::encodeName(path).constData(), RTLD_NOW))
    {
    }
    ~Probe() { close(); }
    bool isOpen() const { return m_handle != nullptr; }
    // Null means either that the library is not open or that it has no such symbol; callers check
    // before calling.
    void *resolve(const char *symbol) const { return m_handle ? ::dlsym(m_handle, symbol) : nullptr; }
    void close()
    {
        if (m_handle)
            ::dlclose(m_handle);
        // A test may call close() itself and the destructor calls it again; the null handle turns
        // the second call into a no-op.
        m_handle = nullptr;
    }

private:
    void *m_handle;
};

// A snapshot of the library's counters. The members are passed by address in this same order, so
// the order in countsOf() has to follow the exported function.
struct Counts
{
    int constructed = 0, destroyed = 0, startups = 0, shutdowns = 0, loads = 0;
};

Counts countsOf(const Probe &library)
{
    using CountsFunction = void (*)(int *, int *, int *, int *, int *);
    // dlsym gives an untyped pointer, so the compiler cannot check this signature against the
    // library's; the two must be kept equal by hand.
    const auto read = reinterpret_cast<CountsFunction>(library.resolve("FixtureCounts"));
    Counts c;
    if (read)
        read(&c.constructed, &c.destroyed, &c.startups, &c.shutdowns, &c.loads);
    else
        ADD_FAILURE() << "FixtureCounts not found";
    // When the function is missing the failure is recorded and zeros are returned. ADD_FAILURE is
    // used because the ASSERT macros cannot leave a function that returns a value.
    return c;
}

TEST(ModuleLoader, StartsTheGoodModuleAndReleasesEverythingAtUnload)
{
    const QString path = fixture("goodmodule");
    auto console = host::makeRef<console::Console>();
    // Empty until the loader has loaded the file, so the first load is the loader's own. It is
    // declared outside the block so that it still holds the library after the loader is gone.
    std::optional<Probe> probe;
    {
        console::ModuleLoader loader(console.get());
        ASSERT_TRUE(loader.loadModule(path)) << loader.errors().join('\n').toStdString();
        probe.emplace(path);
        ASSERT_TRUE(probe->isOpen());
        EXPECT_TRUE(loader.errors().isEmpty());
        ASSERT_EQ(loader.modules().size(), 1u);

        const console::LoadedModule &module = *loader.modules().front();
        EXPECT_EQ(module.snapin->GetName(), "Fixture");
        EXPECT_EQ(module.snapin->GetDescription(), "Modul za testove");
        EXPECT_EQ(module.snapin->GetSnapinType(), 7);
        EXPECT_EQ(module.snapin->GetImage().size(), QSize(16, 16));
        EXPECT_TRUE(module.viewer);
        EXPECT_TRUE(module.navigator);
        EXPECT_EQ(module.schema.name, "fixture");
        ASSERT_EQ(module.schema.latest(), 2);
        EXPECT_TRUE(module.schema.steps.at(1).contains("ADD COLUMN IF NOT EXISTS note"));
        EXPECT_GT(console->refCount(), 1) << "the snap-in keeps the console it was created with";

        // The same file a second time is not started again.
        EXPECT_TRUE(loader.loadModule(path));
        EXPECT_EQ(loader.modules().size(), 1u);
        // The counter lives in the library, so it would reveal a second start even if the loader's
        // list still showed one module.
        EXPECT_EQ(countsOf(*probe).startups, 1);

        loader.unloadAll();
        const Counts after = countsOf(*probe);
        // Guards the next comparison, which would also hold for 0 and 0 if nothing had been
        // counted.
        EXPECT_GT(after.constructed, 0);
        EXPECT_EQ(after.destroyed, after.constructed) << "every module object is released";
        EXPECT_EQ(after.shutdowns, 1);
        EXPECT_EQ(console->refCount(), 1) << "the module gave back the console";
    }
    // The test's own handle has to go first, or the file would still be mapped whatever the loader
    // did.
    probe->close();
    EXPECT_FALSE(isMapped(path)) << "the loader unloaded the library";
}

struct Refusal
{
    const char *fixture;  // a fixture library, or a file the test writes
    const char *expected; // part of the message
};

class ModuleLoaderRefuses : public testing::TestWithParam<Refusal>
{
};

TEST_P(ModuleLoaderRefuses, WithAMessageNamingTheFile)
{
    const Refusal refusal = GetParam();
    QTemporaryDir dir;
    QString path = fixture(refusal.fixture);
    // Two names stand for no built library: "textfile" becomes a file with plain text, "missing" a
    // path in the temporary folder where nothing is created.
    if (QByteArray(refusal.fixture) == "textfile") {
        path = dir.filePath(QStringLiteral("libforeign.so"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a library\n");
    } else if (QByteArray(refusal.fixture) == "missing") {
        path = dir.filePath(QStringLiteral("libmissing.so"));
    }

    auto console = host::makeRef<console::Console>();
    console::ModuleLoader loader(console.get());
    EXPECT_FALSE(loader.loadModule(path));
    EXPECT_TRUE(loader.modules().empty());
    // Exactly one message, so the text examined below belongs to this refusal and one failure is
    // not reported twice.
    ASSERT_EQ(loader.errors().size(), 1);
    const QString message = loader.errors().first();
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(refusal.expected))) << message.toStdString();
    // Back to the test's own reference, also for the module that throws while starting.
    EXPECT_EQ(console->refCount(), 1);
    EXPECT_FALSE(isMapped(path));
}

// The rows fail for different reasons: no entry function, another interface version, an exception
// at start-up, a file that is no library, and no file at all.
INSTANTIATE_TEST_SUITE_P(
    Files, ModuleLoaderRefuses,
    testing::Values(Refusal{"noentrymodule", "nema ulaznu funkciju GetSnapinFactory"},
                    Refusal{"wrongversionmodule", "verziju interfejsa 2"},
                    Refusal{"throwingmodule", "fixture start-up failed"},
                    Refusal{"textfile", "se ne može učitati"},
                    Refusal{"missing", "ne postoji"}));

TEST(ModuleLoader, CallsNothingInAModuleOfAnotherVersion)
{
    const QString path = fixture("wrongversionmodule");
    // Opened before the loader runs, so the library stays mapped after the refusal and its call
    // counter can still be read.
    Probe probe(path);
    ASSERT_TRUE(probe.isOpen());
    auto console = host::makeRef<console::Console>();
    console::ModuleLoader loader(console.get());
    EXPECT_FALSE(loader.loadModule(path));

    using CallsFunction = int (*)();
    const auto calls = reinterpret_cast<CallsFunction>(probe.resolve("FixtureCalls"));
    ASSERT_TRUE(calls);
    EXPECT_EQ(calls(), 0);
}

TEST(ModuleLoader, LoadsTheGoodFilesOfAFolderAndReportsTheOthers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(fixture("goodmodule"), dir.filePath("libgood.so")));
    ASSERT_TRUE(QFile::copy(fixture("noentrymodule"), dir.filePath("libnoentry.so")));
    QFile junk(dir.filePath("libjunk.so"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();
    // The temporary closes at the end of the statement and leaves an empty file, whose name is not
    // that of a library.
    QFile(dir.filePath("readme.txt")).open(QIODevice::WriteOnly);

    auto console = host::makeRef<console::Console>();
    console::ModuleLoader loader(console.get());
    loader.loadDirectory(dir.path());
    ASSERT_EQ(loader.modules().size(), 1u);
    EXPECT_TRUE(loader.modules().front()->path.endsWith("libgood.so"));
    // One error each for libnoentry.so and libjunk.so; readme.txt adds none.
    EXPECT_EQ(loader.errors().size(), 2);
    loader.loadDirectory(dir.filePath("absent"));
    EXPECT_EQ(loader.errors().size(), 2) << "a missing folder is no error";
}

// The main window over two copies of the good module: the first activation
// of each loads its viewer; switching hides the one before and puts the
// other's windows into the panes; releasing the modules empties the panes.
TEST(MainWindow, SwitchesBetweenModulesInItsPanes)
{
    QTemporaryDir dir;
    // A second path is needed because loading the same file twice gives only one module.
    const QString copy = dir.filePath("libsecond.so");
    ASSERT_TRUE(QFile::copy(fixture("goodmodule"), copy));
    auto console = host::makeRef<console::Console>();
    console::ModuleLoader loader(console.get());
    ASSERT_TRUE(loader.loadModule(fixture("goodmodule")));
    ASSERT_TRUE(loader.loadModule(copy));
    console::LoadedModule &first = *loader.modules()[0];
    console::LoadedModule &second = *loader.modules()[1];
    // Gives the label's text only if there is exactly one label, otherwise the number of labels,
    // so with two navigators in the pane the failed comparison prints "2".
    const auto navigatorText = [](console::MainWindow &window) {
        const auto labels = window.navigatorPane()->findChildren<QLabel *>();
        return labels.size() == 1 ? labels.first()->text() : QString::number(labels.size());
    };
    {
        console::MainWindow window(console.get(), &loader);
        window.showModules();
        ASSERT_EQ(window.moduleList()->count(), 2);
        EXPECT_TRUE(window.moduleList()->item(0)->text().contains("Fixture"));
        EXPECT_EQ(window.currentModule(), 0);
        EXPECT_TRUE(first.viewerLoaded);
        EXPECT_FALSE(second.viewerLoaded) << "a viewer is loaded on its first activation only";
        QWidget *firstFrame = first.viewer->Frame();
        ASSERT_TRUE(firstFrame);
        EXPECT_EQ(firstFrame->parentWidget(), window.viewerPane());
        EXPECT_EQ(navigatorText(window), "Fixture navigator");

        window.moduleList()->setCurrentRow(1);
        EXPECT_EQ(window.currentModule(), 1);
        EXPECT_TRUE(second.viewerLoaded);
        ASSERT_TRUE(second.viewer->Frame());
        EXPECT_EQ(second.viewer->Frame()->parentWidget(), window.viewerPane());
        EXPECT_NE(firstFrame->parentWidget(), window.viewerPane()) << "the first viewer is hidden";
        EXPECT_EQ(navigatorText(window), "Fixture navigator") << "one navigator at a time";

        window.activateModule(0);
        EXPECT_EQ(first.viewer->Frame(), firstFrame) << "the window is kept, not made again";
        EXPECT_EQ(firstFrame->parentWidget(), window.viewerPane());

        // Comes before unloadAll(), since the widgets' code lives in the libraries. The frame must
        // survive this call: its parent is read right after.
        window.releaseModules();
        EXPECT_EQ(window.currentModule(), -1);
        EXPECT_NE(firstFrame->parentWidget(), window.viewerPane());
        EXPECT_TRUE(window.navigatorPane()->findChildren<QLabel *>().isEmpty());
    }
    loader.unloadAll();
}

TEST(MainWindow, WithoutModulesShowsAnEmptyFrame)
{
    auto console = host::makeRef<console::Console>();
    console::ModuleLoader loader(console.get());
    console::MainWindow window(console.get(), &loader);
    window.showModules();
    EXPECT_EQ(window.moduleList()->count(), 0);
    EXPECT_EQ(window.currentModule(), -1);
    EXPECT_FALSE(window.printAction()->isEnabled());
}

} // namespace

namespace {

// The selected module's picture is drawn as it is, not drowned in the
// selection colour: the fixture's 16x16 dark cyan square is all there.
TEST(MainWindow, SelectedModuleKeepsItsIconVisible)
{
    auto console = host::makeRef<console::Console>();
    console::ModuleLoader loader(console.get());
    ASSERT_TRUE(loader.loadModule(fixture("goodmodule")));
    {
        console::MainWindow window(console.get(), &loader);
        window.showModules();
        window.show();
        QListWidget *list = window.moduleList();
        list->setFocus();
        ASSERT_TRUE(list->item(0)->isSelected());
        const QRect row = list->visualItemRect(list->item(0));
        const QImage shot = list->viewport()->grab(row).toImage();
        const QRgb icon = QColor(Qt::darkCyan).rgb();
        int iconPixels = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x)
                iconPixels += shot.pixel(x, y) == icon;
        }
        // The icon's size is in logical pixels and the grabbed picture in device pixels: at ratio
        // 1 at least 256 must match, at ratio 2 it is 32 x 32, or 1024.
        EXPECT_GE(iconPixels, 16 * 16 * shot.devicePixelRatio() * shot.devicePixelRatio());
        window.releaseModules();
    }
    loader.unloadAll();
}

} // namespace
