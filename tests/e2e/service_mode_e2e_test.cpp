/*
 * Drives the main window end to end through opening the port, entering service mode, leaving it
 * and closing the port, then through the ways this can go differently. Every fixture starts with a
 * printer behind a serial line, and a test clicks window buttons and checks captions, enabled
 * controls and the message boxes collected in the fixture's dialogs. The order matters: the port
 * has to be open before service mode is entered, and buttons are checked only once the exchange
 * has ended.
 */
#include <gtest/gtest.h>

#include "tests/e2e_support/e2e_fixture.h"

namespace tarvik::testing {
namespace {

TEST(ServiceModeE2e, EnterAndLeaveThroughTheWindow) {
    E2eFixture f;
    ASSERT_FALSE(f.simulator.portName().isEmpty()) << f.simulator.error().toStdString();
    EXPECT_EQ(f.w.BtnCom.caption(), QStringLiteral("Otvori port"));
    ASSERT_TRUE(f.openPortAndEnterServiceMode()) << f.shownBoxes().toStdString();
    EXPECT_EQ(f.w.BtnCom.caption(), QStringLiteral("Zatvori port"));
    EXPECT_EQ(f.w.BtnServiceMode.caption(), QStringLiteral("Izlaz iz servisnog rezima"));
    EXPECT_TRUE(f.w.btnCompanyRead.enabled());
    EXPECT_TRUE(f.w.page.enabled());
    ASSERT_TRUE(f.clickAndWait(QStringLiteral("BtnServiceMode")));
    EXPECT_FALSE(f.form.serviceMode.InServiceMode);
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uredjaj nije u servisnom rezimu"));
    EXPECT_FALSE(f.w.btnCompanyRead.enabled());
    ASSERT_TRUE(f.clickAndWait(QStringLiteral("BtnCom")));
    EXPECT_FALSE(f.port.isOpen());
    // Boxes accumulate over the whole test, so this one check covers opening, entering, leaving
    // and closing.
    EXPECT_TRUE(f.dialogs.boxes.empty()) << f.shownBoxes().toStdString();
}

TEST(ServiceModeE2e, ForeignDeviceAndPendingAmount) {
    // The two cases below pass command line options to the simulator, so a replaced simulator or a
    // real port skips the test.
    if (!qEnvironmentVariableIsEmpty("TARVIK_SIM") ||
        !qEnvironmentVariableIsEmpty("TARVIK_E2E_PORT")) {
        GTEST_SKIP() << "needs the project's simulator options";
    }
    {
        // Each case has its own block, so this fixture is destroyed before the next one is
        // created.
        E2eFixture f(FixedRegional::comma(), {QStringLiteral("--family"), QStringLiteral("1234")});
        EXPECT_FALSE(f.openPortAndEnterServiceMode());
        // A fatal check, because the next one indexes the first box.
        ASSERT_EQ(f.dialogs.boxes.size(), 1u) << f.shownBoxes().toStdString();
        EXPECT_EQ(f.dialogs.boxes[0].text,
                  QStringLiteral("Ovaj program ne moze da radi sa ovim uredjajem!!!"));
        EXPECT_FALSE(f.w.btnCompanyRead.enabled());
    }
    {
        E2eFixture f(FixedRegional::comma(), {QStringLiteral("--pending-amount")});
        // Unlike the foreign device, a pending amount still lets service mode be entered; the box
        // only comes with company lines and tax rates locked, while the other reads stay usable.
        ASSERT_TRUE(f.openPortAndEnterServiceMode()) << f.shownBoxes().toStdString();
        ASSERT_EQ(f.dialogs.boxes.size(), 1u);
        EXPECT_EQ(f.dialogs.boxes[0].text,
                  QStringLiteral("Postoji neki iznos. Molimo uradite dnevni izvestaj"));
        EXPECT_FALSE(f.w.btnCompanyRead.enabled());
        EXPECT_FALSE(f.w.btnTGRead.enabled());
        EXPECT_TRUE(f.w.BtnLogoRead.enabled());
        EXPECT_TRUE(f.w.btnARead.enabled());
    }
}

TEST(ServiceModeE2e, SurvivesALineThatDropsSplitsAndAddsJunk) {
    if (!qEnvironmentVariableIsEmpty("TARVIK_SIM") ||
        !qEnvironmentVariableIsEmpty("TARVIK_E2E_PORT")) {
        GTEST_SKIP() << "needs the project's simulator options";
    }
    E2eFixture f(FixedRegional::comma(),
                 {QStringLiteral("--drop-first"), QStringLiteral("1"), QStringLiteral("--split"),
                  QStringLiteral("2"), QStringLiteral("--junk")});
    // The first request goes unanswered; the re-send after 5 s is answered in pieces.
    ASSERT_TRUE(f.openPortAndEnterServiceMode()) << f.shownBoxes().toStdString();
    EXPECT_TRUE(f.dialogs.boxes.empty()) << f.shownBoxes().toStdString();
}

TEST(ServiceModeE2e, UnpluggedPrinterIsReportedAndThePortClosed) {
    // Only a real port skips here: no simulator options are passed, so a replaced simulator can be
    // stopped too.
    if (!qEnvironmentVariableIsEmpty("TARVIK_E2E_PORT")) {
        GTEST_SKIP() << "cannot unplug a real printer";
    }
    E2eFixture f;
    ASSERT_TRUE(f.openPortAndEnterServiceMode()) << f.shownBoxes().toStdString();
    // Stopped before the click, so the read starts on a line that is already dead.
    f.simulator.stop();
    f.w.btnCompanyRead.click();
    ASSERT_TRUE(f.waitUntil([&] { return !f.port.isOpen(); }, 10000));
    EXPECT_EQ(f.w.BtnCom.caption(), QStringLiteral("Otvori port"));
    EXPECT_FALSE(f.w.BtnServiceMode.enabled());
    // Waited for separately, since the port may close before the page is usable again; the boxes
    // are examined only after both.
    ASSERT_TRUE(f.waitUntil([&] { return f.w.page.enabled(); }, 10000));
    ASSERT_FALSE(f.dialogs.boxes.empty());
    EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
}

}  // namespace
}  // namespace tarvik::testing
