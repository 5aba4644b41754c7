// Window sizes fitted to the screen, places kept only while they are on a
// screen, and a window's size, place, splitter and column widths coming back
// in the next window of the same name.

#include "platform/ui/dbgrid.h"
#include "platform/ui/windowstate.h"
#include "uitesthelpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

struct FitCase
{
    const char *name;
    QSize wanted, extra;
    QRect available;
    QSize minimum, expected;
};

void PrintTo(const FitCase &c, std::ostream *os)
{
    *os << c.name;
}

class WindowFit : public testing::TestWithParam<FitCase>
{
};

TEST_P(WindowFit, NeverLargerThanTheAvailableAreaWithItsFrame)
{
    const FitCase &c = GetParam();
    EXPECT_EQ(ui::WindowState::fittedSize(c.wanted, c.extra, c.available, c.minimum), c.expected);
}

// 1366x768 with a 40 pixel task bar, at scale 1 and 1.25 (1092x614 logical).
INSTANTIATE_TEST_SUITE_P(
    Screens, WindowFit,
    testing::Values(FitCase{"fitsAsItIs", {856, 510}, {8, 30}, {0, 0, 1366, 728}, {}, {856, 510}},
                    FitCase{"mainWindowAtScale1", {1100, 700}, {8, 30}, {0, 0, 1366, 728}, {}, {1100, 698}},
                    FitCase{"mainWindowAtScale125", {1100, 700}, {8, 30}, {0, 0, 1092, 590}, {}, {1084, 560}},
                    FitCase{"minimumWins", {1100, 700}, {8, 30}, {0, 0, 1092, 590}, {1090, 600}, {1090, 600}}),
    [](const testing::TestParamInfo<FitCase> &info) { return std::string(info.param.name); });

TEST(WindowPlace, KeptOnlyWhileItsTitleIsOnAScreen)
{
    const QRect left(0, 0, 1366, 728);
    const QRect right(1366, 0, 1920, 1040);
    // Where it was.
    EXPECT_EQ(ui::WindowState::placeOnScreens({100, 50, 600, 400}, {left}), QRect(100, 50, 600, 400));
    // Hanging over the right and bottom edges: moved fully onto the screen.
    EXPECT_EQ(ui::WindowState::placeOnScreens({1000, 500, 600, 400}, {left}), QRect(766, 328, 600, 400));
    // On a second screen that is gone: no place, the window is centred.
    EXPECT_FALSE(ui::WindowState::placeOnScreens({1500, 100, 600, 400}, {left}).isValid());
    EXPECT_EQ(ui::WindowState::placeOnScreens({1500, 100, 600, 400}, {left, right}), QRect(1500, 100, 600, 400));
    // The title above the screen's top cannot be grabbed.
    EXPECT_FALSE(ui::WindowState::placeOnScreens({100, -300, 600, 400}, {left}).isValid());
}

// A window with a splitter and a grid, named like one of the program's.
struct Window
{
    explicit Window(db::DataSource *source)
    {
        widget.setObjectName(QStringLiteral("TestWindow"));
        auto *layout = new QVBoxLayout(&widget);
        splitter = new QSplitter(Qt::Vertical, &widget);
        splitter->setObjectName(QStringLiteral("split"));
        splitter->addWidget(new QWidget);
        grid = new ui::DBGrid;
        grid->setObjectName(QStringLiteral("grid"));
        grid->setDataSource(source);
        grid->setColumns({ui::readOnlyColumn("name", 100), ui::readOnlyColumn("price", 60)});
        splitter->addWidget(grid);
        layout->addWidget(splitter);
        widget.resize(500, 300);
        ui::WindowState::attach(&widget);
    }
    QWidget widget;
    QSplitter *splitter = nullptr;
    ui::DBGrid *grid = nullptr;
};

class WindowStateTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<db::MemDataset> items = uitest::makeItems(3);
    db::DataSource source{items.get()};

    void SetUp() override
    {
        const QString file = dir.filePath(QStringLiteral("settings.conf"));
        ui::WindowState::setSettingsProvider(
            [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); });
    }
    void TearDown() override { ui::WindowState::setSettingsProvider({}); }

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(WindowStateTest, SizePlaceSplitterAndColumnWidthsComeBackInTheNextWindow)
{
    QList<int> splitSizes;
    {
        Window first(&source);
        first.widget.show();
        first.widget.resize(420, 260);
        first.widget.move(available().topLeft() + QPoint(30, 40));
        first.splitter->setSizes({50, 150});
        splitSizes = first.splitter->sizes();
        first.grid->setColumnWidth(1, 90);
        first.widget.close();
    }
    Window second(&source);
    const QList<int> freshSizes = second.splitter->sizes();
    second.widget.show();
    EXPECT_EQ(second.widget.size(), QSize(420, 260));
    EXPECT_EQ(second.widget.pos(), available().topLeft() + QPoint(30, 40));
    ASSERT_NE(splitSizes, freshSizes);
    EXPECT_EQ(second.splitter->sizes(), splitSizes);
    EXPECT_EQ(second.grid->columnWidth(0), 100);
    EXPECT_EQ(second.grid->columnWidth(1), 90);
    // A reset of the grid's rows keeps the width the user chose.
    items->close();
    items->open();
    EXPECT_EQ(second.grid->columnWidth(1), 90);
}

// Only widths someone chose are kept: the others fit the content of the
// next window's rows, and a chosen width comes back without the fitted ones.
TEST_F(WindowStateTest, FittedWidthsAreNotKeptChosenOnesAre)
{
    const QString key = QStringLiteral("windows/TestWindow/grids/grid");
    {
        Window first(&source);
        first.widget.show();
        EXPECT_FALSE(first.grid->isColumnWidthChosen(0));
        first.widget.close();
    }
    EXPECT_FALSE(ui::WindowState::settings()->contains(key)) << "nothing was chosen";

    items->first();
    items->edit();
    items->fieldByName(QStringLiteral("name")).setString(QStringLiteral("Salon lepote Ruž"));
    items->post();
    {
        Window second(&source);
        second.widget.show();
        const QString name = QStringLiteral("Salon lepote Ruž");
        EXPECT_GT(second.grid->columnWidth(0), second.grid->fontMetrics().horizontalAdvance(name));
        second.grid->setColumnWidth(0, 90); // as the user drags it
        second.widget.close();
    }
    const QVariantMap saved = ui::WindowState::settings()->value(key).toMap();
    EXPECT_EQ(saved.value(QStringLiteral("name")).toInt(), 90);
    EXPECT_FALSE(saved.contains(QStringLiteral("price")));
    Window third(&source);
    third.widget.show();
    EXPECT_EQ(third.grid->columnWidth(0), 90);
    EXPECT_TRUE(third.grid->isColumnWidthChosen(0));
    EXPECT_FALSE(third.grid->isColumnWidthChosen(1));
    EXPECT_EQ(third.grid->columnWidth(0) + third.grid->columnWidth(1), third.grid->viewport()->width())
        << "the last column takes the rest";
}

TEST_F(WindowStateTest, APlaceOffEveryScreenAndASizeTooLargeAreFittedAndCentred)
{
    {
        QSettings settings(dir.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("windows/TestWindow/size"), available().size() * 2);
        settings.setValue(QStringLiteral("windows/TestWindow/pos"), QPoint(-5000, -5000));
    }
    Window window(&source);
    window.widget.show();
    const QRect frame = window.widget.frameGeometry();
    EXPECT_TRUE(available().contains(QRect(window.widget.pos(), window.widget.size()))) << "size "
        << window.widget.width() << "x" << window.widget.height();
    EXPECT_LE(qAbs(frame.center().x() - available().center().x()), 8);
}

TEST_F(WindowStateTest, WithoutSettingsAWindowIsOnlyFittedAndCentred)
{
    ui::WindowState::setSettingsProvider({});
    Window window(&source);
    window.widget.resize(available().size() + QSize(300, 300));
    window.widget.show();
    EXPECT_LE(window.widget.width(), available().width());
    EXPECT_LE(window.widget.height(), available().height());
    window.widget.close(); // saves nowhere, without failing
    EXPECT_EQ(ui::WindowState::settings(), nullptr);
}

} // namespace
