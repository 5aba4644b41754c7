// The general error display: the console's application object catches what
// an event handler throws, shows its text in an error message and goes on.
// It needs the console's own QApplication subclass, hence its own main.

#include "console/consoleapplication.h"

#include "platform/db/errors.h"
#include "spa/host/customdm.h"
#include "tests/support/scripteddialogs.h"

#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// An object whose event handler throws what the test asks for.
class Thrower final : public QObject
{
public:
    std::function<void()> throwIt;
    int handled = 0;

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++handled;
        if (throwIt)
            throwIt();
        return true;
    }
};

struct ErrorCase
{
    const char *name;
    std::function<void()> throwIt;
    const char *shown; // nullptr: no message at all
};

class GeneralErrorDisplay : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(GeneralErrorDisplay, ShowsTheErrorAndGoesOn)
{
    const ErrorCase c = GetParam();
    Thrower thrower;
    thrower.throwIt = c.throwIt;
    ScriptedDialogs dialogs;
    if (c.shown)
        dialogs.expectMessage(ui::MessageKind::Error, QString::fromUtf8(c.shown));

    QEvent event(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&thrower, &event));
    dialogs.verifyAllShown();
    EXPECT_EQ(dialogs.shown().size(), c.shown ? 1u : 0u);

    // The application goes on: the next event is delivered as usual.
    thrower.throwIt = nullptr;
    QCoreApplication::sendEvent(&thrower, &event);
    EXPECT_EQ(thrower.handled, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, GeneralErrorDisplay,
    testing::Values(
        ErrorCase{"Database",
                  [] { throw db::DatabaseError(1062, "23000", "Duplicate entry '7' for key 'PRIMARY'"); },
                  "1062: Duplicate entry '7' for key 'PRIMARY'"},
        ErrorCase{"Validation",
                  [] { throw host::ValidationError("Polje \"Broj\" mora imati vrednost.", nullptr); },
                  "Polje \"Broj\" mora imati vrednost."},
        ErrorCase{"Conversion", [] { throw db::ConversionError("\"abc\" nije broj"); }, "\"abc\" nije broj"},
        ErrorCase{"Std", [] { throw std::runtime_error("nešto je puklo"); }, "nešto je puklo"},
        ErrorCase{"Unknown", [] { throw 42; }, "Nepoznata greška."},
        ErrorCase{"SilentAbort", [] { throw db::SilentAbort(); }, nullptr}),
    [](const testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.name); });

TEST(GeneralErrorDisplay, CatchesErrorsOfQueuedEventsInTheEventLoop)
{
    Thrower thrower;
    thrower.throwIt = [] { throw db::DatabaseError(2013, "HY000", "Lost connection"); };
    ScriptedDialogs dialogs;
    dialogs.expectMessage(ui::MessageKind::Error, "Lost connection");
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    dialogs.verifyAllShown();
    EXPECT_EQ(thrower.handled, 1);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    console::ConsoleApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
