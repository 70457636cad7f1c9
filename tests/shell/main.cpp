#include <gtest/gtest.h>

#include <QApplication>

#include "app/application_setup.h"

int main(int argc, char** argv) {
    // Widgets need a display; without one the tests run on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    tarvik::prepareApplication(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
