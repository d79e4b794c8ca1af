#include <gtest/gtest.h>

#include "common/OtherProgram.h"
#include "common/SanitizerOptions.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef QUORVANE_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    // Started by a test as another program that holds the database.
    if (const int code = quorvane::test::runDatabaseHolderIfAsked(); code >= 0)
        return code;
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QUORVANE_SOURCE_DIR"))
        qputenv("QUORVANE_SOURCE_DIR", QUORVANE_SOURCE_DIR);
    // Test processes run side by side and the program clears its temporary folder's
    // leftovers on start: each process gets a temporary folder of its own.
    QTemporaryDir temporary;
    if (temporary.isValid())
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
