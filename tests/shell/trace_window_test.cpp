#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QStringList>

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

// The trace window shows a transfer live, as the program wires it: every frame out and in, the
// re-send of the reply timer, what the engine discarded and the barrier that follows a re-send, in
// the order they happened.
TEST(TraceWindowTest, ShowsALiveTransferInOrder) {
    FakeSerialPort wire;
    FrameTrace trace;
    TracedSerialPort port(wire, trace, QString());
    VirtualClock clock;
    FakeDialogs dialogs;
    FixedRegional regional = FixedRegional::comma();
    MainForm form(Platform{port, clock, dialogs, regional});
    trace.watch(QString(), form.engine);
    TraceWindow window(trace);
    window.open();
    form.FormActivate();

    form.w.CBComPort.setText(QStringLiteral("/dev/ttyFAKE"));
    form.w.BtnCom.click();
    form.w.BtnServiceMode.click();
    wire.deliver(FormFixture::frame(Code::EnterService, {0x54, 0x41}));
    form.w.btnCompanyRead.click();
    clock.advance(5000);
    wire.deliver(FormFixture::frame(Code::ReadCompanyLine, {2}));  // another line: discarded
    QByteArray line1(38, '\0');
    line1[0] = 1;
    wire.deliver(FormFixture::frame(Code::ReadCompanyLine, line1));

    const QStringList lines = window.lines().toPlainText().split(QLatin1Char('\n'));
    const QStringList expected = {
        QStringLiteral("-> 00"),
        QStringLiteral("<- 00"),
        QStringLiteral("-> 30"),
        QStringLiteral("-> 30"),  // the re-send
        QStringLiteral("<- 30"),
        QStringLiteral("<- 30"),
        // Line 1 was sent twice: a barrier goes before line 2.
        QStringLiteral("== barrier"),
        QStringLiteral("-> 80"),
    };
    qsizetype at = 0;
    for (const QString& want : expected) {
        while (at < lines.size() && !lines[at].contains(want)) {
            ++at;
        }
        ASSERT_LT(at, lines.size()) << want.toStdString() << " missing in order in\n"
                                    << lines.join(QLatin1Char('\n')).toStdString();
        ++at;
    }
    EXPECT_TRUE(window.lines().toPlainText().contains(QStringLiteral("5F 30 01 02 0D")));
}

}  // namespace
}  // namespace tarvik::testing
