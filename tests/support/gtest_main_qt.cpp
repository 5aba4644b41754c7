// The main of every test binary: GoogleTest with a QApplication, so widget
// tests and plain tests share one entry point.

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Run without a display when started by hand; CTest sets this too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
