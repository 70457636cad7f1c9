#include <gtest/gtest.h>

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStringList>
#include <memory>

#include "app/trace_window.h"
#include "form/main_form.h"
#include "platform/frame_trace.h"
#include "platform/traced_serial_port.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/fixed_regional.h"
#include "tests/support/form_fixture.h"
#include "tests/support/virtual_clock.h"

namespace tarvik::testing {
namespace {

// The form on a fake line traced as main() wires it, with the trace window made at start, and
// the port opened and in service mode.
struct TracedForm {
    TracedForm() {
        trace.watch(QString(), form.engine);
        form.FormActivate();
        form.w.CBComPort.setText(QStringLiteral("/dev/ttyFAKE"));
        form.w.BtnCom.click();
        form.w.BtnServiceMode.click();
        wire.deliver(FormFixture::frame(Code::EnterService, {0x54, 0x41}));
        // The answer equals its request: taken once nothing has followed it.
        clock.advance(LineEcho::waitMs(6));
    }

    // Every text of `expected`, each on a later line of the window than the one before.
    void expectLinesInOrder(const QStringList& expected) const {
        const QStringList lines = window.lines().toPlainText().split(QLatin1Char('\n'));
        qsizetype at = 0;
        for (const QString& want : expected) {
            while (at < lines.size() && !lines[at].contains(want)) {
                ++at;
            }
            ASSERT_LT(at, lines.size()) << want.toStdString() << " missing in order in\n"
                                        << lines.join(QLatin1Char('\n')).toStdString();
            ++at;
        }
    }

    FakeSerialPort wire;
    FrameTrace trace;
    TracedSerialPort port{wire, trace, QString()};
    VirtualClock clock;
    FakeDialogs dialogs;
    FixedRegional regional = FixedRegional::comma();
    MainForm form{Platform{port, clock, dialogs, regional}};
    TraceWindow window{trace};
};

// The trace window shows a transfer live: every frame out and in, the re-send of the reply
// timer, what the engine discarded and the barrier that follows a re-send, in the order they
// happened.
TEST(TraceWindowTest, ShowsALiveTransferInOrder) {
    TracedForm t;
    t.window.open();
    t.form.w.btnCompanyRead.click();
    t.clock.advance(5000);
    t.wire.deliver(FormFixture::frame(Code::WriteCompanyLine, {2}));  // another code: discarded
    QByteArray line1(38, '\0');
    line1[0] = 1;
    t.wire.deliver(FormFixture::frame(Code::ReadCompanyLine, line1));

    t.expectLinesInOrder({
        QStringLiteral("-> 30"),
        QStringLiteral("-> 30"),  // the re-send
        QStringLiteral("<- 35"),
        QStringLiteral("<- 30"),
        // Line 1 was sent twice: a barrier goes before line 2.
        QStringLiteral("== barijera"),
        QStringLiteral("-> 80"),
    });
    EXPECT_TRUE(t.window.lines().toPlainText().contains(QStringLiteral("5F 35 01 02 0D")));
}

// Opened after a transfer, the trace window shows that transfer's frames, in order, with the
// frames' Serbian names; later lines follow live.
TEST(TraceWindowTest, OpenedAfterATransferShowsItsFrames) {
    TracedForm t;
    t.form.w.btnCompanyRead.click();
    t.clock.advance(20000);  // no answer: three re-sends, then the give-up
    t.window.open();
    t.form.w.btnCompanyRead.click();

    t.expectLinesInOrder({
        QStringLiteral("== port otvoren: /dev/ttyFAKE"),
        QStringLiteral("-> 00 ulaz-u-servisni-rezim 6: 5F 00 02 54 41 0D"),
        QStringLiteral("<- 00 ulaz-u-servisni-rezim"),
        QStringLiteral("-> 30 citanje-reda-firme 5: 5F 30 01 01 0D"),
        QStringLiteral("== ponovno slanje"),
        QStringLiteral("== ponovno slanje"),
        QStringLiteral("== ponovno slanje"),
        QStringLiteral("== odustajanje"),
        // Live, after the opening: the line is uncertain after a give-up, a barrier goes first.
        QStringLiteral("== barijera"),
        QStringLiteral("-> 80 citanje-artikla"),
    });
}

// The shortcut makes the trace window only when first asked for, and that window still shows
// what was traced before. It goes with the main window; the trace then has no listener left.
TEST(TraceWindowTest, TheShortcutMakesTheWindowLateWithTheLinesSinceItWasAdded) {
    FrameTrace trace;
    auto mainWindow = std::make_unique<QWidget>();
    addTraceShortcut(*mainWindow, trace);
    trace.note(QStringLiteral("pts-1"), QStringLiteral("before"));
    const auto traceWindow = [&] {
        return dynamic_cast<TraceWindow*>(
            mainWindow->findChild<QWidget*>(QStringLiteral("traceWindow")));
    };
    EXPECT_EQ(traceWindow(), nullptr);

    auto* shortcut = mainWindow->findChild<QShortcut*>();
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->key(), QKeySequence(QStringLiteral("Ctrl+Shift+T")));
    emit shortcut->activated();
    emit shortcut->activated();
    ASSERT_EQ(mainWindow->findChildren<QWidget*>(QStringLiteral("traceWindow")).size(), 1);
    ASSERT_NE(traceWindow(), nullptr);
    TraceWindow& window = *traceWindow();
    EXPECT_TRUE(window.isWindow());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.lines().toPlainText().contains(QStringLiteral("pts-1 == before")));
    trace.note(QStringLiteral("pts-1"), QStringLiteral("live"));
    EXPECT_TRUE(window.lines().toPlainText().contains(QStringLiteral("pts-1 == live")));

    mainWindow.reset();
    EXPECT_FALSE(static_cast<bool>(trace.onLine));
    trace.note(QStringLiteral("pts-1"), QStringLiteral("after"));
    EXPECT_EQ(trace.recentLines().size(), 3);
}

TEST(FrameTraceTest, KeepsTheLastLinesOnly) {
    FrameTrace trace;
    EXPECT_FALSE(trace.active());
    trace.keepRecent(3);
    EXPECT_TRUE(trace.active());
    for (int i = 1; i <= 5; ++i) {
        trace.note(QStringLiteral("pts-1"), QStringLiteral("note %1").arg(i));
    }
    const QStringList lines = trace.recentLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" pts-1 == note 3"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" pts-1 == note 5"))) << lines[2].toStdString();
    trace.keepRecent(1);
    EXPECT_EQ(trace.recentLines().size(), 1);
}

}  // namespace
}  // namespace tarvik::testing
