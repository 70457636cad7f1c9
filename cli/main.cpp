// tarvik-ticket-cli: backup, restore, diff and read-outs of many ticket printers at once, on the
// same core as the window, and exports of the harvest database.
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/export_command.h"
#include "cli/harvest.h"
#include "cli/harvest_status.h"
#include "cli/printer_job.h"
#include "cli/rename_command.h"
#include "cli/run_report.h"
#include "platform/epoll_dispatcher.h"
#include "platform/frame_trace.h"
#include "platform/interrupts.h"
#include "platform/port_list.h"
#include "platform/qt_regional.h"

using namespace tarvik;
using namespace tarvik::cli;

namespace {

// Text goes out in the encoding of the user's locale, one line per call.
void printLine(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

int listPorts() {
    for (const PortEntry& port : availablePorts()) {
        // Resolves a by-id link to the device behind it, such as /dev/ttyUSB0. The result is empty
        // when the path does not exist, and the name itself is then printed.
        const QString device = QFileInfo(port.name).canonicalFilePath();
        // Three columns split by tabs; "-" keeps the second one filled for ports without a by-id
        // name.
        printLine(stdout, QStringLiteral("%1\t%2\t%3")
                              .arg(device.isEmpty() ? port.name : device,
                                   port.name.startsWith(QStringLiteral("/dev/serial/by-id/"))
                                       ? port.name
                                       : QStringLiteral("-"),
                                   port.description));
    }
    return Success;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Many lines at once: a loop that looks only at the lines that are ready. Qt's own looks at
    // every line at each wake-up, and GLib's adds a wake-up of its own to every write.
    QCoreApplication::setEventDispatcher(new EpollEventDispatcher);
    QCoreApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral(TARVIK_VERSION));
    Arguments args;
    const auto error = parseArguments(app.arguments().mid(1), args);
    if (args.help) {
        std::fputs(usageText().toLocal8Bit().constData(), stdout);
        return Success;
    }
    if (args.version) {
        printLine(stdout, QStringLiteral("tarvik-ticket-cli ") + app.applicationVersion());
        return Success;
    }
    if (error) {
        printLine(stderr, QStringLiteral("tarvik-ticket-cli: ") + error->text);
        if (error->showUsage) {
            std::fputs(usageText().toLocal8Bit().constData(), stderr);
        }
        return UsageOrFile;
    }
    if (args.command.name == QStringLiteral("ports")) {
        return listPorts();
    }
    if (args.command.name == QStringLiteral("export")) {
        return runExport(args.exportOptions, QtRegional());
    }
    if (args.command.name == QStringLiteral("rename")) {
        return runRename(args.command);
    }
    // The database is opened before any port, so a wrong URL costs no printer its evening.
    std::unique_ptr<HarvestDatabase> database;
    std::unique_ptr<Harvest> harvest;
    if (args.command.name.startsWith(QStringLiteral("harvest"))) {
        const QString url =
            args.command.database.isEmpty() ? HarvestDatabase::defaultUrl() : args.command.database;
        QString databaseError;
        // harvest-status only reads: it creates no database and changes no schema.
        const bool reading = args.command.name == QStringLiteral("harvest-status");
        database = reading ? HarvestDatabase::openForReading(url, &databaseError)
                           : HarvestDatabase::open(url, &databaseError);
        if (!database) {
            printLine(stderr, QStringLiteral("%1: %2").arg(urlWithoutSecret(url), databaseError));
            return UsageOrFile;
        }
        if (reading) {
            const std::vector<PrinterStatus> printers = database->status(&databaseError);
            if (!databaseError.isEmpty()) {
                printLine(stderr,
                          QStringLiteral("%1: %2").arg(urlWithoutSecret(url), databaseError));
                return UsageOrFile;
            }
            for (const QString& line : harvestStatusLines(printers, args.json)) {
                printLine(stdout, line);
            }
            return anyNeedsAttention(printers) ? NeedsAttention : Success;
        }
        // Each printer's store opens a connection of its own on its own thread.
        harvest = std::make_unique<Harvest>(
            *database, url, args.command.recheck,
            [url](QString* error) { return HarvestDatabase::open(url, error); });
    }
    FrameTrace trace;
    if (!args.tracePath.isEmpty()) {
        const QString traceError = trace.openFile(args.tracePath);
        if (!traceError.isEmpty()) {
            printLine(stderr, QStringLiteral("%1: %2").arg(args.tracePath, traceError));
            return UsageOrFile;
        }
    }
    // From here on a signal stops the run in order (see below), also while ports are opened.
    Interrupts interrupts;
    QtRegional regional;
    Jobs jobs;
    int running = 0;
    for (const Printer& printer : args.printers) {
        jobs.push_back(std::make_unique<PrinterJob>(
            printer, trace, regional,
            harvest ? PrinterJob::Rows::RecordsOnly : PrinterJob::Rows::Kept));
    }
    Progress progress(jobs, !args.quiet && ::isatty(STDERR_FILENO) == 1);
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, [&] { progress.draw(); });
    // The first signal lets each printer end its exchange and leave service mode; a second one
    // ends every printer at once.
    int received = 0;
    interrupts.onSignal = [&](int signal) {
        ++received;
        for (auto& job : jobs) {
            if (received == 1) {
                job->interrupt(QLatin1String(Interrupts::name(signal)));
            } else {
                job->stopNow(QLatin1String(Interrupts::name(signal)));
            }
        }
    };
    for (auto& job : jobs) {
        PrinterJob* j = job.get();
        const auto ended = [&, j] {
            if (j->status() == NeedsAttention) {
                progress.print(QStringLiteral("%1: paznja: %2").arg(j->label(), j->message()));
            } else if (j->status() != Success) {
                progress.print(QStringLiteral("%1: %2").arg(j->label(), j->message()));
            }
            if (--running == 0) {
                app.quit();
            }
        };
        j->onFinished = [&, j, ended] {
            if (harvest) {
                harvest->finished(*j, ended);
            } else {
                ended();
            }
        };
        Command command = args.command;
        command.path = pathForPort(args.pathPattern, j->label());
        ++running;
        j->start(harvest ? harvest->steps(*j) : commandSteps(command));
    }
    redraw.start(200);
    if (running > 0) {
        app.exec();
    }
    redraw.stop();
    progress.draw();
    Status worst = Success;
    for (const auto& job : jobs) {
        worst = worse(worst, job->status());
        if (args.json) {
            std::fputs(jsonRecord(*job, args.command.name).append('\n').constData(), stdout);
            continue;
        }
        for (const QString& line : job->lines()) {
            printLine(stdout, QStringLiteral("%1: %2").arg(job->label(), line));
        }
    }
    for (const auto& job : jobs) {
        for (const QString& note : job->notes()) {
            printLine(stderr, QStringLiteral("%1: %2").arg(job->label(), note));
        }
    }
    if (!args.quiet) {
        for (const QString& line : summaryTable(jobs)) {
            printLine(stderr, line);
        }
        if (harvest) {
            printLine(stderr, QStringLiteral("baza: %1 (cekanje na bazu %2 ms)")
                                  .arg(harvest->url())
                                  .arg(harvest->waitedMs()));
        }
    }
    return worst;
}
