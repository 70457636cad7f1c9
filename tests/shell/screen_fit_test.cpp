#include <gtest/gtest.h>

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/main_window.h"
#include "tests/support/form_fixture.h"

namespace tarvik {
namespace {

using testing::FormFixture;

// The window on the screen the test runs on: ctest runs this at scale 1 and at QT_SCALE_FACTOR=2
// on a 1920 x 1080 screen, which leaves 960 x 540 logical pixels, less than the window's
// 800 x 594.
TEST(ScreenFitTest, TheStatusTheProgressAndTheLampsStayOnTheScreenAndOnlyTheSheetsScroll) {
    FormFixture fx(FormFixture::LeaveStartUp{});
    MainWindow window(fx.form);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    fx.w.BtnOtkaz.setVisible(true);  // shown during article transfers
    QCoreApplication::processEvents();

    const QScreen* screen = window.screen();
    ASSERT_NE(screen, nullptr);
    const QString expected = qEnvironmentVariable("TARVIK_TEST_SCREEN");
    if (!expected.isEmpty()) {
        EXPECT_EQ(QStringLiteral("%1x%2").arg(screen->size().width()).arg(screen->size().height()),
                  expected)
            << "the screen the test was to run on";
    }
    const QRect area = screen->availableGeometry();
    EXPECT_TRUE(area.contains(window.frameGeometry()));

    auto* sheets = window.findChild<QScrollArea*>(QStringLiteral("sheetScroller"));
    ASSERT_NE(sheets, nullptr);
    for (const char* name :
         {"edtStatus", "PBar", "BtnOtkaz", "LedRec", "Label1", "LedTrans", "Label2", "BtnClose"}) {
        QWidget* widget = window.control(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_FALSE(sheets->isAncestorOf(widget)) << name << " scrolls with the sheets";
        const QRect onScreen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        EXPECT_TRUE(area.contains(onScreen)) << name;
        EXPECT_EQ(widget->visibleRegion().boundingRect(), widget->rect()) << name << " is cut";
    }
    if (!expected.isEmpty()) {
        // The screen is wide enough: the sheets keep their whole width and scroll only up and
        // down.
        EXPECT_EQ(sheets->horizontalScrollBar()->maximum(), 0);
        EXPECT_GT(sheets->verticalScrollBar()->maximum(), 0);
    }
}

}  // namespace
}  // namespace tarvik
