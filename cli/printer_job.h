#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "cli/cli_dialogs.h"
#include "form/main_form.h"
#include "platform/any_serial_port.h"
#include "platform/frame_trace.h"
#include "platform/qt_timer.h"
#include "platform/traced_serial_port.h"

namespace tarvik::cli {

// Exit statuses; a worse outcome has a greater number.
enum Status : int { Success = 0, Refused = 1, UsageOrFile = 2, NoReply = 3 };

class PrinterJob;

// One step of a job: it starts with `act` (clicks and typing into the window's state, as a
// person would) and ends with the transfer it started (at once when it sent nothing); `after`
// then checks it.
struct Step {
    QString label;
    // Requests the step sends, for the progress line (0: not shown).
    int expected = 0;
    std::function<void(PrinterJob&)> act;
    std::function<void(PrinterJob&)> after;
};

// One printer: its own form with a headless platform, driven through the same buttons and
// fields the window drives, step by step, on the program's one event loop.
class PrinterJob {
  public:
    PrinterJob(const QString& portName, FrameTrace& trace, Regional& regional);
    PrinterJob(const PrinterJob&) = delete;
    PrinterJob& operator=(const PrinterJob&) = delete;

    // Opens the port, enters service mode, runs the steps, leaves and closes.
    void start(std::vector<Step> steps);

    // The port's base name, for messages and %p.
    const QString& label() const { return label_; }
    const QString& portName() const { return portName_; }
    MainForm& form() { return form_; }
    MainWindowState& w() { return form_.w; }
    CliDialogs& dialogs() { return dialogs_; }
    bool restricted() const { return restricted_; }

    // Ends the job with the status (the worst one counts) and a message for stderr.
    void fail(Status status, const QString& message);
    // Presses a button; a button that is off fails the job and says why.
    void click(Button& button);

    bool finished() const { return finished_; }
    Status status() const { return status_; }
    const QString& message() const { return message_; }
    // The running step and how far it is: requests sent against those expected.
    const QString& stepLabel() const { return stepLabel_; }
    int stepDone() const { return port_.writes() - writesAtStep_; }
    int stepExpected() const { return expected_; }

    std::function<void()> onFinished;

  private:
    void runStep();
    void endStepLater();
    void endStep();
    void finish();
    Status statusOfErrors() const;

    // Context of the queued calls: they are dropped when the job goes.
    QObject context_;
    QString portName_;
    QString label_;
    AnySerialPort wire_;
    TracedSerialPort port_;
    QtTimerFactory timers_;
    CliDialogs dialogs_;
    MainForm form_;

    std::vector<Step> steps_;
    size_t next_ = 0;
    bool stepRunning_ = false;
    bool closing_ = false;
    bool restricted_ = false;
    bool finished_ = false;
    bool lost_ = false;
    TransferOutcome outcome_ = TransferOutcome::Succeeded;
    Status status_ = Success;
    QString message_;
    QString stepLabel_;
    int writesAtStep_ = 0;
    int expected_ = 0;
};

// The base name of a port: ttyUSB3 for /dev/ttyUSB3, 10.0.0.5-4001 for tcp://10.0.0.5:4001.
QString portLabel(const QString& portName);

}  // namespace tarvik::cli
