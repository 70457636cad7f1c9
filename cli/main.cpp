// tarvik-ticket-cli: backup, restore, diff and read-outs of many ticket printers at once, on the
// same core as the window.
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/printer_job.h"
#include "platform/frame_trace.h"
#include "platform/port_list.h"
#include "platform/qt_regional.h"

using namespace tarvik;
using namespace tarvik::cli;

namespace {

void printLine(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

int listPorts() {
    for (const PortEntry& port : availablePorts()) {
        const QString device = QFileInfo(port.name).canonicalFilePath();
        printLine(stdout, QStringLiteral("%1\t%2\t%3")
                              .arg(device.isEmpty() ? port.name : device,
                                   port.name.startsWith(QStringLiteral("/dev/serial/by-id/"))
                                       ? port.name
                                       : QStringLiteral("-"),
                                   port.description));
    }
    return Success;
}

// One line per port on a terminal, redrawn in place.
class Progress {
  public:
    explicit Progress(const std::vector<std::unique_ptr<PrinterJob>>& jobs) : jobs_(jobs) {}
    void draw() {
        if (drawn_) {
            std::fprintf(stderr, "\033[%zuA", jobs_.size());
        }
        for (const auto& job : jobs_) {
            QString line =
                QStringLiteral("%1  %2").arg(job->label(), -12).arg(job->stepLabel(), -10);
            if (job->finished()) {
                line +=
                    job->status() == Success ? QStringLiteral("gotovo") : QStringLiteral("greska");
            } else if (job->stepExpected() > 0) {
                line += QStringLiteral("%1/%2")
                            .arg(std::min(job->stepDone(), job->stepExpected()))
                            .arg(job->stepExpected());
            }
            std::fprintf(stderr, "\033[K%s\n", line.toLocal8Bit().constData());
        }
        drawn_ = true;
    }

  private:
    const std::vector<std::unique_ptr<PrinterJob>>& jobs_;
    bool drawn_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    // Qt's own event dispatcher wakes once per piece on the line; the GLib one adds a wake-up
    // of its own to every write. A program without windows has no use for GLib's.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    QCoreApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral(TARVIK_VERSION));
    Arguments args;
    const QString error = parseArguments(app.arguments().mid(1), args);
    if (args.help) {
        std::fputs(usageText().toLocal8Bit().constData(), stdout);
        return Success;
    }
    if (args.version) {
        printLine(stdout, QStringLiteral("tarvik-ticket-cli ") + app.applicationVersion());
        return Success;
    }
    if (!error.isEmpty()) {
        printLine(stderr, QStringLiteral("tarvik-ticket-cli: ") + error);
        std::fputs(usageText().toLocal8Bit().constData(), stderr);
        return UsageOrFile;
    }
    if (args.command.name == QStringLiteral("ports")) {
        return listPorts();
    }
    FrameTrace trace;
    if (!args.tracePath.isEmpty()) {
        const QString traceError = trace.openFile(args.tracePath);
        if (!traceError.isEmpty()) {
            printLine(stderr, QStringLiteral("%1: %2").arg(args.tracePath, traceError));
            return UsageOrFile;
        }
    }
    QtRegional regional;
    std::vector<std::unique_ptr<PrinterJob>> jobs;
    QStringList out;
    int running = 0;
    for (const QString& port : args.ports) {
        jobs.push_back(std::make_unique<PrinterJob>(port, trace, regional));
    }
    Progress progress(jobs);
    const bool showProgress = !args.quiet && ::isatty(STDERR_FILENO) == 1;
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, [&] { progress.draw(); });
    for (auto& job : jobs) {
        PrinterJob* j = job.get();
        j->onFinished = [&, j] {
            if (j->status() != Success) {
                printLine(stderr, QStringLiteral("%1: %2").arg(j->label(), j->message()));
            }
            if (--running == 0) {
                app.quit();
            }
        };
        Command command = args.command;
        command.path = pathForPort(args.pathPattern, j->label());
        ++running;
        j->start(commandSteps(command, out));
    }
    if (showProgress) {
        redraw.start(200);
    }
    if (running > 0) {
        app.exec();
    }
    if (showProgress) {
        progress.draw();
    }
    for (const QString& line : out) {
        printLine(stdout, line);
    }
    int worst = Success;
    if (!args.quiet) {
        printLine(stderr, QStringLiteral("%1  %2  %3")
                              .arg(QStringLiteral("port"), -20)
                              .arg(QStringLiteral("status"), -6)
                              .arg(QStringLiteral("ishod")));
    }
    for (const auto& job : jobs) {
        worst = std::max<int>(worst, job->status());
        if (!args.quiet) {
            printLine(stderr, QStringLiteral("%1  %2  %3")
                                  .arg(job->label(), -20)
                                  .arg(static_cast<int>(job->status()), -6)
                                  .arg(job->status() == Success ? QStringLiteral("uspesno")
                                                                : job->message()));
        }
    }
    return worst;
}
