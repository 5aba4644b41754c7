// The spa module as the console loads it: checked, started, asked for its
// snap-in, and unloaded again.

#include "console/moduleloader.h"
#include "tests/support/fakeconsole.h"

#include <gtest/gtest.h>

#include <QLibrary>

namespace {

TEST(SpaModule, loadsAnswersItsInterfacesAndUnloads)
{
    auto console = spatest::FakeConsole::create();
    {
        console::ModuleLoader loader(console.get());
        ASSERT_TRUE(loader.loadModule(QStringLiteral(SPA_MODULE_FILE))) << loader.errors().join(u'\n').toStdString();
        ASSERT_EQ(loader.modules().size(), 1u);
        const console::LoadedModule &module = *loader.modules().front();
        EXPECT_EQ(module.snapin->GetName(), QStringLiteral("Spa"));
        EXPECT_EQ(module.snapin->GetDescription(), QStringLiteral("Upravljanje Spa centrom"));
        EXPECT_EQ(module.snapin->GetSnapinType(), 2029);
        EXPECT_EQ(module.snapin->GetImage().size(), QSize(16, 16));
        EXPECT_NE(module.snapin->GetDataSet(), nullptr);
        EXPECT_TRUE(module.viewer);
        EXPECT_TRUE(module.navigator);
        EXPECT_EQ(module.schema.name, QStringLiteral("spa"));
        ASSERT_GE(module.schema.latest(), 1);
        EXPECT_TRUE(module.schema.steps.at(0).contains(QStringLiteral("CREATE TABLE IF NOT EXISTS spadocumentitem")));

        using Description = const char *(*)();
        auto description = reinterpret_cast<Description>(module.library->resolve("GetPackageDescription"));
        ASSERT_NE(description, nullptr);
        EXPECT_STREQ(description(), "Velorin Spa Module");

        loader.unloadAll();
        EXPECT_TRUE(loader.modules().empty());
    }
    // The module gave back its reference to the console when it shut down.
    EXPECT_EQ(console->refCount(), 1);
}

} // namespace
