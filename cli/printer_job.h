#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "cli/cli_dialogs.h"
#include "cli/holding_serial_port.h"
#include "cli/printer.h"
#include "form/main_form.h"
#include "platform/any_serial_port.h"
#include "platform/frame_trace.h"
#include "platform/qt_timer.h"
#include "platform/traced_serial_port.h"

namespace tarvik::cli {

// Exit statuses. Among failures a worse one has a greater number; a run stopped by a signal
// ends with Interrupted, as a shell reports a program ended by SIGINT. NeedsAttention is a
// success that a person must look at (a harvest with gaps, say): worse than Success, better
// than any failure.
enum Status : int {
    Success = 0,
    Refused = 1,
    UsageOrFile = 2,
    NoReply = 3,
    NeedsAttention = 4,
    Interrupted = 130
};

// The worse of two statuses.
Status worse(Status a, Status b);

// The name of a status in --json and in the harvest database: success, refused, ...
const char* outcomeName(Status status);

class PrinterJob;

// One step of a job: it starts with `act` (clicks and typing into the window's state, as a
// person would) and ends with the transfer it started (at once when it sent nothing); `after`
// then checks it.
struct Step {
    Step(QString label, int expected, std::function<void(PrinterJob&)> act,
         std::function<void(PrinterJob&)> after = {})
        : label(std::move(label)),
          expected(expected),
          act(std::move(act)),
          after(std::move(after)) {}

    QString label;
    // Requests the step sends, for the progress line (0: not shown).
    int expected;
    std::function<void(PrinterJob&)> act;
    std::function<void(PrinterJob&)> after;
    // What the step writes, for the summary: a record of the printer ("articles"), a file.
    QString writesPart;
    QString writesFile;
    // A transfer that ends as failed is handed to `after` to judge (a read-out that ran past
    // the printer's last record), instead of failing the job.
    bool judgesFailure = false;
    // A request the printer refuses with "try again" is asked again after a pause by `again`,
    // which goes on from the request refused; a step without it fails at the refusal. `asked`
    // names what the request in flight asks for ("izvestaj 17"), for the message of a refusal.
    std::function<void(PrinterJob&)> again;
    std::function<QString(PrinterJob&)> asked;
};

// One printer: its own form with a headless platform, driven through the same buttons and
// fields the window drives, step by step, on the program's one event loop.
class PrinterJob {
  public:
    // What the job's form keeps of what it reads: the window's rows as well (commands that save
    // or check them), or the records alone (a harvest, which takes them from the modules).
    enum class Rows { Kept, RecordsOnly };
    PrinterJob(const Printer& printer, FrameTrace& trace, Regional& regional,
               Rows rows = Rows::Kept);
    PrinterJob(const PrinterJob&) = delete;
    PrinterJob& operator=(const PrinterJob&) = delete;

    // Opens the port, enters service mode, runs the steps, leaves and closes.
    void start(std::vector<Step> steps);
    // A signal asks the job to stop: the exchange under way may end (its answer comes, or its
    // re-send time-out passes), the request after it is held back, then the job leaves service
    // mode as on a normal end.
    void interrupt(const QString& signalName);
    // A second signal: leaves service mode and closes the port at once.
    void stopNow(const QString& signalName);

    // The printer's name in the inventory or the port's base name, for messages and %p.
    const QString& label() const { return label_; }
    const QString& portName() const { return portName_; }
    // The note of the printer's line in the fleet inventory; empty for a --port.
    const QString& fleetNote() const { return fleetNote_; }
    MainForm& form() { return form_; }
    MainWindowState& w() { return form_.w; }
    CliDialogs& dialogs() { return dialogs_; }
    bool restricted() const { return restricted_; }

    // Ends the job with the status (the worst one counts) and a message for stderr; `outcome`
    // names it in --json and the database where the status's own name does not say enough (a
    // busy port, a database failure).
    void fail(Status status, const QString& message, const char* outcome = nullptr);
    // A job that ends well, yet a person must look at what it found: its status becomes
    // NeedsAttention with the message, unless it failed.
    void needsAttention(const QString& message);
    // Presses a button; a button that is off fails the job and says why.
    void click(Button& button);
    // Presses a read-out button (daily reports, tickets, state, totals). In restricted service
    // mode the window leaves these as they were, off since start-up, yet the printer answers
    // their requests while an amount is pending: there they are pressed all the same.
    void press(Button& button);

    // The running step waits for work off the event loop (a database look-up) instead of a
    // transfer; workDone() ends it. After the job has ended, workDone() does nothing.
    void awaitWork() { awaitingWork_ = true; }
    void workDone();

    // The requests the running step sends, for the progress line, when only its act knows.
    void expect(int requests) { expected_ = requests; }

    // A line of the command's output (stdout), and a note on how it went (stderr).
    void say(const QString& line) { lines_ << line; }
    void note(const QString& text) { notes_ << text; }
    const QStringList& lines() const { return lines_; }
    const QStringList& notes() const { return notes_; }
    // The records written to the printer in full and in part, and the files written.
    const QStringList& written() const { return written_; }
    const QStringList& partlyWritten() const { return partlyWritten_; }
    const QStringList& files() const { return files_; }
    // What the command did beside the printer and its files (what a harvest stored): a text
    // for the summary's written column and fields for the --json record.
    void setResult(const QString& summary, const QJsonObject& fields) {
        resultSummary_ = summary;
        resultFields_ = fields;
    }
    const QString& resultSummary() const { return resultSummary_; }
    const QJsonObject& resultFields() const { return resultFields_; }

    bool finished() const { return finished_; }
    Status status() const;
    const QString& message() const { return message_; }
    // The status's name, or the name the failure gave.
    QString outcome() const;
    // The running step and how far it is: requests sent against those expected.
    const QString& stepLabel() const { return stepLabel_; }
    int stepDone() const { return port_.writes() - writesAtStep_; }
    int stepExpected() const { return expected_; }

    std::function<void()> onFinished;

  private:
    void runStep();
    void startStep(const std::function<void(PrinterJob&)>& action);
    bool askAgainLater(const Step& step);
    QString refusalText(const Step& step, const QStringList& errors, int times);
    void endStepLater();
    void endStep();
    void finish();
    void stopInterrupted();
    Status statusOfErrors() const;

    // Context of the queued calls: they are dropped when the job goes.
    QObject context_;
    QString portName_;
    QString label_;
    QString fleetNote_;
    AnySerialPort wire_;
    TracedSerialPort port_;
    HoldingSerialPort holding_;
    QtTimerFactory timers_;
    CliDialogs dialogs_;
    MainForm form_;

    std::vector<Step> steps_;
    size_t next_ = 0;
    bool stepRunning_ = false;
    // The step started and not yet ended well.
    bool stepOpen_ = false;
    bool interrupted_ = false;
    QString interruptText_;
    bool closing_ = false;
    bool restricted_ = false;
    bool finished_ = false;
    bool lost_ = false;
    bool awaitingWork_ = false;
    // Refusals with "try again" of the request in flight in a row, and what it asks for.
    int refusals_ = 0;
    QString refused_;
    TransferOutcome outcome_ = TransferOutcome::Succeeded;
    Status status_ = Success;
    bool needsAttention_ = false;
    QString message_;
    const char* outcomeName_ = nullptr;
    QString stepLabel_;
    int writesAtStep_ = 0;
    int expected_ = 0;
    QStringList lines_;
    QStringList notes_;
    QStringList written_;
    QStringList partlyWritten_;
    QStringList files_;
    QString resultSummary_;
    QJsonObject resultFields_;
};

}  // namespace tarvik::cli
