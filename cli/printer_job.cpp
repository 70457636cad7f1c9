#include "cli/printer_job.h"

#include <QMetaObject>
#include <QTimer>

#include "link/messages.h"

namespace tarvik::cli {

namespace {

const QString NoReplyText =
    QStringLiteral("Nema odziva sa komunikacionog porta.Molimo proverite prikljucke.");
const QString AmountPendingText =
    QStringLiteral("Postoji neki iznos. Molimo uradite dnevni izvestaj");
const QString TryAgainText = QStringLiteral("Pokusajte ponovo!!!");
const QString PortStep = QStringLiteral("port");
const QString ServiceStep = QStringLiteral("service");

// A request refused with "try again" goes out this many times in all, after pauses that
// double from the first: a printer busy printing a ticket answers again within seconds.
constexpr int TryAgainSends = 5;
constexpr int TryAgainFirstPauseMs = 500;

// Failures first, by their number; then a success that needs attention, then a success.
int severity(Status status) {
    switch (status) {
        case Success:
            return 0;
        case NeedsAttention:
            return 1;
        default:
            return 2 + static_cast<int>(status);
    }
}

}  // namespace

Status worse(Status a, Status b) {
    return severity(b) > severity(a) ? b : a;
}

const char* outcomeName(Status status) {
    switch (status) {
        case Success:
            return "success";
        case Refused:
            return "refused";
        case UsageOrFile:
            return "usage-or-file";
        case NoReply:
            return "no-reply";
        case NeedsAttention:
            return "needs-attention";
        case Interrupted:
            return "interrupted";
    }
    return "unknown";
}

PrinterJob::PrinterJob(const Printer& printer, FrameTrace& trace, Regional& regional, Rows rows)
    : portName_(printer.port.trimmed()),
      label_(printer.label),
      fleetNote_(printer.note),
      port_(wire_, trace, label_),
      holding_(port_),
      form_(Platform{holding_, timers_, dialogs_, regional}) {
    trace.watch(label_, form_.engine);
    if (rows == Rows::RecordsOnly) {
        for (Grid* grid : form_.w.grids()) {
            grid->keepNoCells();
        }
    }
    form_.FormActivate();
    // A step that started a transfer ends with it.
    form_.engine.transferEnded.connect([this](TransferOutcome outcome) {
        if (stepRunning_) {
            outcome_ = outcome;
            endStepLater();
        }
    });
    auto lost = std::move(holding_.onLost);
    holding_.onLost = [this, lost](const QString& error) {
        lost_ = true;
        lost(error);
        fail(NoReply, error);
    };
}

void PrinterJob::start(std::vector<Step> steps) {
    steps_.clear();
    steps_.push_back({PortStep,
                      0,
                      [](PrinterJob& job) {
                          job.w().CBComPort.userChoose(job.portName(), -1);
                          job.click(job.w().BtnCom);
                      },
                      {}});
    Step service{ServiceStep, 0, [](PrinterJob& job) { job.click(job.w().BtnServiceMode); },
                 [](PrinterJob& job) {
                     if (!job.form().serviceMode.InServiceMode) {
                         job.fail(Refused, NotInServiceModeText);
                     }
                 }};
    service.again = service.act;
    service.asked = [](PrinterJob&) { return QStringLiteral("ulaz u servisni rezim"); };
    steps_.push_back(std::move(service));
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
    if (next_ >= steps_.size()) {
        finish();
        return;
    }
    if (interrupted_) {
        stopInterrupted();
        return;
    }
    const Step& step = steps_[next_++];
    stepLabel_ = step.label;
    writesAtStep_ = port_.writes();
    expected_ = step.expected;
    stepOpen_ = true;
    refusals_ = 0;
    startStep(step.act);
}

void PrinterJob::startStep(const std::function<void(PrinterJob&)>& action) {
    dialogs_.clear();
    stepRunning_ = true;
    awaitingWork_ = false;
    outcome_ = TransferOutcome::Succeeded;
    form_.run([&] { action(*this); });
    // A step that sent nothing and waits for nothing (a file button, a refused click) is over
    // at once.
    if (stepRunning_ && !awaitingWork_ && !form_.engine.AwaitingReply()) {
        endStepLater();
    }
}

void PrinterJob::workDone() {
    if (closing_ || !awaitingWork_) {
        return;
    }
    awaitingWork_ = false;
    if (stepRunning_) {
        endStepLater();
    }
}

// A request refused with "try again" is asked again after a pause, up to TryAgainSends in all;
// false when the step cannot ask again or the printer has refused it that often.
bool PrinterJob::askAgainLater(const Step& step) {
    if (!step.again) {
        return false;
    }
    const QString asked = step.asked ? step.asked(*this) : QString();
    refusals_ = asked == refused_ ? refusals_ + 1 : 1;
    refused_ = asked;
    if (refusals_ >= TryAgainSends) {
        return false;
    }
    if (refusals_ == 1) {
        note(QStringLiteral("uredjaj je odgovorio \"%1\" (korak %2, %3); zahtev se salje ponovo")
                 .arg(TryAgainText, stepLabel_, asked));
    }
    QTimer::singleShot(TryAgainFirstPauseMs << (refusals_ - 1), &context_, [this, &step] {
        if (closing_) {
            return;
        }
        if (interrupted_) {
            stopInterrupted();
            return;
        }
        startStep(step.again);
    });
    return true;
}

// The refusal's own text with the step, what its request asked for and how often it was
// refused.
QString PrinterJob::refusalText(const Step& step, const QStringList& errors, int times) {
    QString where = QStringLiteral("korak %1").arg(stepLabel_);
    if (step.asked) {
        where += QStringLiteral(", ") + step.asked(*this);
    }
    if (times > 1) {
        where += QStringLiteral(", odbijeno %1 puta").arg(times);
    }
    return QStringLiteral("%1 (%2)").arg(errors.join(QStringLiteral("; ")), where);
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
    const Step& step = steps_[next_ - 1];
    // The pending-amount refusal of the enter request grants the restricted service mode; the
    // same refusal of any later request is the printer's refusal of that request.
    if (step.label == ServiceStep && errors.removeAll(AmountPendingText) > 0 &&
        form_.serviceMode.InServiceMode) {
        restricted_ = true;
        outcome_ = TransferOutcome::Succeeded;
    }
    const bool judged =
        step.judgesFailure && outcome_ == TransferOutcome::Failed && errors.isEmpty();
    if (outcome_ == TransferOutcome::NoReply) {
        fail(NoReply, errors.isEmpty() ? NoReplyText : errors.join(QStringLiteral("; ")));
        return;
    }
    if (outcome_ == TransferOutcome::Refused && !errors.isEmpty()) {
        const bool tryAgain = errors == QStringList{TryAgainText};
        if (tryAgain && askAgainLater(step)) {
            return;
        }
        fail(Refused, refusalText(step, errors, tryAgain ? refusals_ : 1));
        return;
    }
    if (!errors.isEmpty()) {
        // Another program holding the port is no silent printer.
        const bool busy = step.label == PortStep && wire_.openFailure() == PortFailure::Busy;
        fail(statusOfErrors(), errors.join(QStringLiteral("; ")), busy ? "busy" : nullptr);
        return;
    }
    if (outcome_ != TransferOutcome::Succeeded && !judged) {
        fail(Refused, QStringLiteral("uredjaj je odbio zahtev"));
        return;
    }
    dialogs_.clear();
    if (step.after) {
        form_.run([&] { step.after(*this); });
        if (!dialogs_.errors().isEmpty()) {
            fail(statusOfErrors(), dialogs_.errors().join(QStringLiteral("; ")));
            return;
        }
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

void PrinterJob::press(Button& button) {
    if (restricted_ && !closing_ && button.onClick) {
        button.onClick();
        return;
    }
    click(button);
}

void PrinterJob::fail(Status status, const QString& message, const char* outcome) {
    if (status > status_) {
        status_ = status;
        message_ = message;
        outcomeName_ = outcome;
    }
    finish();
}

void PrinterJob::needsAttention(const QString& message) {
    if (status_ == Success) {
        needsAttention_ = true;
        message_ = message;
    }
}

Status PrinterJob::status() const {
    return status_ == Success && needsAttention_ ? NeedsAttention : status_;
}

QString PrinterJob::outcome() const {
    return QLatin1String(outcomeName_ != nullptr ? outcomeName_ : outcomeName(status()));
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
