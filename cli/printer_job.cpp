/*
 * Drives one printer through a chain of steps on the event loop. start puts opening the port and
 * entering service mode before the command's own steps. runStep performs a step, the end of its
 * transfer queues endStep, and that judges the result and calls runStep again. Every end of a job
 * passes through finish, where closing_ makes sure that the closing is done once; calls still
 * queued then see the flag and return.
 */
#include "cli/printer_job.h"

#include <QMetaObject>

#include "link/messages.h"

namespace tarvik::cli {

namespace {

// Both texts are compared whole with the errors the dialogs collected, so they must match letter
// for letter, spacing included.
const QString NoReplyText =
    QStringLiteral("Nema odziva sa komunikacionog porta.Molimo proverite prikljucke.");
const QString AmountPendingText =
    QStringLiteral("Postoji neki iznos. Molimo uradite dnevni izvestaj");

}  // namespace

// Members are built in the order the class declares them: the wire, the traced port around it, the
// holding port around that, and last the form that uses them. Reordering the declarations would
// hand out objects not yet constructed.
PrinterJob::PrinterJob(const Printer& printer, FrameTrace& trace, Regional& regional)
    : portName_(printer.port.trimmed()),
      label_(printer.label),
      fleetNote_(printer.note),
      port_(wire_, trace, label_),
      holding_(port_),
      form_(Platform{holding_, timers_, dialogs_, regional}) {
    trace.watch(label_, form_.engine);
    form_.FormActivate();
    // A step that started a transfer ends with it.
    form_.engine.transferEnded.connect([this](TransferOutcome outcome) {
        // Transfers that end while no step is running, such as one during closing, must not move
        // the chain on.
        if (stepRunning_) {
            outcome_ = outcome;
            endStepLater();
        }
    });
    // The handler already in place is kept and called first. lost_ is set before it, so that
    // errors judged from then on count as no reply rather than as a refusal.
    auto lost = std::move(holding_.onLost);
    holding_.onLost = [this, lost](const QString& error) {
        lost_ = true;
        lost(error);
        fail(NoReply, error);
    };
}

void PrinterJob::start(std::vector<Step> steps) {
    steps_.clear();
    steps_.push_back({QStringLiteral("port"),
                      0,
                      [](PrinterJob& job) {
                          job.w().CBComPort.userChoose(job.portName(), -1);
                          job.click(job.w().BtnCom);
                      },
                      {}});
    steps_.push_back({QStringLiteral("service"), 0,
                      [](PrinterJob& job) { job.click(job.w().BtnServiceMode); },
                      [](PrinterJob& job) {
                          // The request may end without an error and still leave the printer
                          // outside service mode, where the command's steps must not run.
                          if (!job.form().serviceMode.InServiceMode) {
                              job.fail(Refused, NotInServiceModeText);
                          }
                      }});
    for (Step& step : steps) {
        steps_.push_back(std::move(step));
    }
    next_ = 0;
    runStep();
}

void PrinterJob::interrupt(const QString& signalName) {
    // A repeated call changes nothing, which lets stopNow call this method whether or not a signal
    // came before.
    if (closing_ || interrupted_) {
        return;
    }
    interrupted_ = true;
    interruptText_ = QStringLiteral("prekinuto signalom %1").arg(signalName);
    const auto stopLater = [this] {
        QMetaObject::invokeMethod(
            &context_, [this] { stopInterrupted(); }, Qt::QueuedConnection);
    };
    // The callback runs inside the held write, so the stop is queued instead of being nested in
    // the form's code. If the step has no further write, runStep sees interrupted_ and stops the
    // job there.
    if (form_.engine.AwaitingReply()) {
        holding_.holdNextWrite(stopLater);
    } else {
        // A step that ended is judged first (its end is queued already); the next one does not
        // start.
        stopLater();
    }
}

void PrinterJob::stopNow(const QString& signalName) {
    if (closing_) {
        return;
    }
    interrupt(signalName);
    // The hold must go before the job stops, or it would swallow the next request meant for the
    // printer.
    holding_.release();
    stopInterrupted();
}

void PrinterJob::stopInterrupted() {
    if (closing_) {
        return;
    }
    // The request held back is given up, so the leave request is the only one outstanding.
    if (form_.engine.AwaitingReply()) {
        form_.run([this] { form_.engine.BtnOtkazClick(); });
    }
    fail(Interrupted, QStringLiteral("%1 (korak %2)").arg(interruptText_, stepLabel_));
}

void PrinterJob::runStep() {
    if (closing_) {
        return;
    }
    // Tested before interrupted_, so a signal that came during the last exchange does not turn a
    // completed job into an interrupted one.
    if (next_ >= steps_.size()) {
        finish();
        return;
    }
    if (interrupted_) {
        stopInterrupted();
        return;
    }
    // next_ now points past the running step, which is why the other methods find it at next_ - 1.
    const Step& step = steps_[next_++];
    dialogs_.clear();
    stepLabel_ = step.label;
    writesAtStep_ = port_.writes();
    expected_ = step.expected;
    // This state is set before the act, because the act may fail the job or end its transfer
    // before it returns.
    stepRunning_ = true;
    stepOpen_ = true;
    outcome_ = TransferOutcome::Succeeded;
    form_.run([&] { step.act(*this); });
    // A step that sent nothing (a file button, a refused click) is over at once.
    if (stepRunning_ && !form_.engine.AwaitingReply()) {
        endStepLater();
    }
}

void PrinterJob::endStepLater() {
    // Cleared at once, so that a second end of transfer cannot queue endStep twice for one step.
    stepRunning_ = false;
    // The next step starts on its own turn of the event loop, outside the handler that ended
    // this one.
    QMetaObject::invokeMethod(
        &context_, [this] { endStep(); }, Qt::QueuedConnection);
}

void PrinterJob::endStep() {
    if (closing_) {
        return;
    }
    QStringList errors = dialogs_.errors();
    // The pending-amount refusal of the enter request grants the restricted service mode.
    if (errors.removeAll(AmountPendingText) > 0 && form_.serviceMode.InServiceMode) {
        restricted_ = true;
        outcome_ = TransferOutcome::Succeeded;
    }
    const Step& step = steps_[next_ - 1];
    // A failed transfer is left to the step only when no dialog reported an error; a missing reply
    // is never left to it.
    const bool judged =
        step.judgesFailure && outcome_ == TransferOutcome::Failed && errors.isEmpty();
    // Comes before the errors, so that a time-out keeps the NoReply status even when a dialog has
    // reported something as well.
    if (outcome_ == TransferOutcome::NoReply) {
        fail(NoReply, errors.isEmpty() ? NoReplyText : errors.join(QStringLiteral("; ")));
        return;
    }
    if (!errors.isEmpty()) {
        fail(statusOfErrors(), errors.join(QStringLiteral("; ")));
        return;
    }
    if (outcome_ != TransferOutcome::Succeeded && !judged) {
        fail(Refused, QStringLiteral("uredjaj je odbio zahtev"));
        return;
    }
    // Emptied so that errors found below can only come from the step's own check.
    dialogs_.clear();
    if (step.after) {
        form_.run([&] { step.after(*this); });
        if (!dialogs_.errors().isEmpty()) {
            fail(statusOfErrors(), dialogs_.errors().join(QStringLiteral("; ")));
            return;
        }
        // The check may have failed the job itself; its step must then not be listed as written.
        if (closing_) {
            return;
        }
    }
    stepOpen_ = false;
    if (!step.writesPart.isEmpty()) {
        written_ << step.writesPart;
    }
    if (!step.writesFile.isEmpty()) {
        files_ << step.writesFile;
    }
    runStep();
}

Status PrinterJob::statusOfErrors() const {
    // A broken connection outranks the other causes, since errors that follow from it say little
    // about the request.
    if (lost_ || !port_.isOpen() || dialogs_.errors().contains(NoReplyText)) {
        return NoReply;
    }
    return dialogs_.unchecked() ? UsageOrFile : Refused;
}

void PrinterJob::click(Button& button) {
    // An act may go on pressing buttons after one of them has failed the job; those presses are
    // ignored.
    if (closing_) {
        return;
    }
    if (!button.enabled() || !button.visible()) {
        fail(Refused, restricted_ ? QStringLiteral("uredjaj je u ogranicenom servisnom rezimu (%1)")
                                        .arg(AmountPendingText)
                                  : QStringLiteral("dugme %1 nije dostupno").arg(button.name()));
        return;
    }
    button.click();
}

void PrinterJob::fail(Status status, const QString& message) {
    // Only a worse status replaces the message: NoReply (3) overrides Refused (1), while a second
    // Refused keeps the first text.
    if (status > status_) {
        status_ = status;
        message_ = message;
    }
    finish();
}

void PrinterJob::finish() {
    if (closing_) {
        return;
    }
    closing_ = true;
    stepRunning_ = false;
    // A hold still set would catch the leave request sent below.
    holding_.release();
    // A step that writes a record counts as partly written once a request of its own went out: 3
    // of 10 sent is partial, 0 is not. This must come before the form closes, as the leave request
    // would raise the same counter.
    if (stepOpen_ && next_ > 0 && !steps_[next_ - 1].writesPart.isEmpty() && stepDone() > 0) {
        partlyWritten_ << steps_[next_ - 1].writesPart;
    }
    // As the window closes: the leave request if in service mode, then the port at once.
    form_.FormCloseQuery();
    finished_ = true;
    if (onFinished) {
        // Queued so that the owner hears of the end after the calls that led here have returned,
        // even when the job ends inside start.
        QMetaObject::invokeMethod(
            &context_, [this] { onFinished(); }, Qt::QueuedConnection);
    }
}

}  // namespace tarvik::cli
