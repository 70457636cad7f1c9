#include "cli/printer_job.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>

#include "link/messages.h"

namespace tarvik::cli {

namespace {

const QString NoReplyText =
    QStringLiteral("Nema odziva sa komunikacionog porta.Molimo proverite prikljucke.");
const QString AmountPendingText =
    QStringLiteral("Postoji neki iznos. Molimo uradite dnevni izvestaj");

}  // namespace

QString portLabel(const QString& portName) {
    const QUrl url(portName.trimmed());
    if (url.scheme() == QStringLiteral("tcp")) {
        return QStringLiteral("%1-%2").arg(url.host()).arg(url.port());
    }
    return QFileInfo(portName.trimmed()).fileName();
}

PrinterJob::PrinterJob(const QString& portName, FrameTrace& trace, Regional& regional)
    : portName_(portName.trimmed()),
      label_(portLabel(portName)),
      port_(wire_, trace, label_),
      form_(Platform{port_, timers_, dialogs_, regional}) {
    trace.watch(label_, form_.engine);
    form_.FormActivate();
    // A step that started a transfer ends with it.
    form_.engine.transferEnded.connect([this](TransferOutcome outcome) {
        if (stepRunning_) {
            outcome_ = outcome;
            endStepLater();
        }
    });
    auto lost = std::move(port_.onLost);
    port_.onLost = [this, lost](const QString& error) {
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

void PrinterJob::runStep() {
    if (closing_) {
        return;
    }
    if (next_ >= steps_.size()) {
        finish();
        return;
    }
    const Step& step = steps_[next_++];
    dialogs_.clear();
    stepLabel_ = step.label;
    writesAtStep_ = port_.writes();
    expected_ = step.expected;
    stepRunning_ = true;
    outcome_ = TransferOutcome::Succeeded;
    form_.run([&] { step.act(*this); });
    // A step that sent nothing (a file button, a refused click) is over at once.
    if (stepRunning_ && !form_.engine.AwaitingReply()) {
        endStepLater();
    }
}

void PrinterJob::endStepLater() {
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
    if (outcome_ == TransferOutcome::NoReply) {
        fail(NoReply, errors.isEmpty() ? NoReplyText : errors.join(QStringLiteral("; ")));
        return;
    }
    if (!errors.isEmpty()) {
        fail(statusOfErrors(), errors.join(QStringLiteral("; ")));
        return;
    }
    if (outcome_ != TransferOutcome::Succeeded) {
        fail(Refused, QStringLiteral("uredjaj je odbio zahtev"));
        return;
    }
    dialogs_.clear();
    const Step& step = steps_[next_ - 1];
    if (step.after) {
        form_.run([&] { step.after(*this); });
        if (!dialogs_.errors().isEmpty()) {
            fail(statusOfErrors(), dialogs_.errors().join(QStringLiteral("; ")));
            return;
        }
    }
    runStep();
}

Status PrinterJob::statusOfErrors() const {
    if (lost_ || !port_.isOpen() || dialogs_.errors().contains(NoReplyText)) {
        return NoReply;
    }
    return dialogs_.unchecked() ? UsageOrFile : Refused;
}

void PrinterJob::click(Button& button) {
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
    // As the window closes: the leave request if in service mode, then the port at once.
    form_.FormCloseQuery();
    finished_ = true;
    if (onFinished) {
        QMetaObject::invokeMethod(
            &context_, [this] { onFinished(); }, Qt::QueuedConnection);
    }
}

}  // namespace tarvik::cli
