// Takes the README's pictures of the window: the three sheets at start-up and after every read
// button has been pressed against a printer (the simulator), in the user's own locale.
//
// tarvik-screenshots PORT OUTDIR [SUFFIX]: writes OUTDIR/start-N<SUFFIX>.png and
// OUTDIR/read-N<SUFFIX>.png, N = 1..3, at the screen's device pixel ratio.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <cstdio>

#include "app/application_setup.h"
#include "app/main_window.h"
#include "form/main_form.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_regional.h"
#include "platform/qt_serial_port.h"
#include "platform/qt_timer.h"
#include "tests/e2e_support/event_wait.h"

namespace {

using tarvik::testing::waitForCondition;

// Until no request is outstanding and none follows within a short pause.
bool waitIdle(tarvik::MainForm& form) {
    // Each round waits for the outstanding reply and then pauses to see whether another request
    // follows. A reply that does not come in time fails at once; 600 rounds bound a sequence of
    // requests that never settles.
    for (int rounds = 0; rounds < 600; ++rounds) {
        if (!waitForCondition([&] { return !form.engine.AwaitingReply(); }, 120000)) {
            return false;
        }
        // The condition is never true, so this simply lets the given time pass.
        waitForCondition([] { return false; }, 300);
        // A request begun during the pause means the read is still going on, so another round
        // starts.
        if (!form.engine.AwaitingReply()) {
            return true;
        }
    }
    return false;
}

bool press(tarvik::MainWindow& window, tarvik::MainForm& form, const char* name) {
    auto* button = qobject_cast<QAbstractButton*>(window.control(QString::fromLatin1(name)));
    // The cast gives null for a control that is missing or is no button, so both are reported like
    // a disabled one.
    if (!button || !button->isEnabled()) {
        std::fprintf(stderr, "%s cannot be pressed\n", name);
        return false;
    }
    button->click();
    // The click may start a whole chain of requests; waiting here keeps the next press from
    // falling into the middle of it.
    return waitIdle(form);
}

bool shootSheets(tarvik::MainWindow& window, const QString& dir, const QString& stem,
                 const QString& suffix) {
    auto* tabs = qobject_cast<QTabWidget*>(window.control(QStringLiteral("page")));
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // Gives the newly chosen sheet time to be laid out and painted before it is grabbed.
        waitForCondition([] { return false; }, 200);
        const QString file = QStringLiteral("%1/%2-%3%4.png").arg(dir, stem).arg(i + 1).arg(suffix);
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return false;
        }
    }
    tabs->setCurrentIndex(0);
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The arguments are counted after QApplication is built, because it removes the options meant
    // for Qt from argc and argv.
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s PORT OUTDIR [SUFFIX]\n", argv[0]);
        return 2;
    }
    tarvik::prepareApplication(app);
    const QString port = QString::fromLocal8Bit(argv[1]);
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const QString suffix = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString();

    // Locals are destroyed in reverse order, so the window goes before the form, and the form
    // before the platform objects it was given.
    tarvik::QtSerialPort serialPort;
    tarvik::QtTimerFactory timers;
    tarvik::QtDialogs dialogs;
    tarvik::QtRegional regional;
    tarvik::MainForm form(tarvik::Platform{serialPort, timers, dialogs, regional});
    tarvik::MainWindow window(form, port);
    dialogs.setParentWidget(&window);
    window.show();
    // The form's caption serves as the sign that start-up has got far enough for a picture. The
    // result is not tested: after the time limit the pictures are taken anyway.
    waitForCondition([&] { return !form.w.Form1.caption().isEmpty(); }, 5000);
    if (!shootSheets(window, dir, QStringLiteral("start"), suffix)) {
        return 1;
    }

    // The order matters: the second button is pressed only once the first press has succeeded and
    // gone quiet.
    if (!press(window, form, "BtnCom") || !press(window, form, "BtnServiceMode")) {
        return 1;
    }
    // The number fields are filled before the loop, so they already hold their values when the
    // read buttons are pressed.
    form.w.BNum.setText(QStringLiteral("1"));
    form.w.BNumDo.setText(QStringLiteral("40"));
    form.w.TNum.setText(QStringLiteral("1"));
    form.w.TNumDo.setText(QStringLiteral("40"));
    form.w.ONum.setText(QStringLiteral("1"));
    for (const char* read :
         {"btnCompanyRead", "BtnLogoRead", "BtnReadDateTime", "btnTGRead", "btnARead", "btnORead",
          "BtnBlockGet", "BtnTicketGet", "BtnGetCurent", "BtnReadOp"}) {
        // The reads run one after another, and the first that fails ends the program with 1,
        // before any "read" picture is written.
        if (!press(window, form, read)) {
            return 1;
        }
    }
    // Prints the message boxes that the dialogs object recorded, so that a notice raised during
    // the reads can be seen on stderr.
    for (const auto& box : dialogs.boxes()) {
        std::fprintf(stderr, "box: %s: %s\n", qPrintable(box.caption), qPrintable(box.text));
    }
    return shootSheets(window, dir, QStringLiteral("read"), suffix) ? 0 : 1;
}
