#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIcon>
#include <QKeySequence>
#include <QShortcut>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "app/application_setup.h"
#include "app/main_window.h"
#include "app/trace_window.h"
#include "form/main_form.h"
#include "platform/any_serial_port.h"
#include "platform/frame_trace.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_regional.h"
#include "platform/qt_timer.h"
#include "platform/traced_serial_port.h"

namespace {

const char* const AppId = "rs.tarvik.TicketSetup";

void describe(QCoreApplication& app) {
    app.setApplicationName(QStringLiteral("tarvik-ticket-setup"));
    app.setApplicationVersion(QStringLiteral(TARVIK_VERSION));
}

struct CommandLine {
    QString port;
    QString trace;
};

// --port NAME, --trace FILE; --help and --version answer on stdout and end the program.
CommandLine fromCommandLine(QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Podesavanje i ocitavanje fiskalnog stampaca karata Tarvik."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Stavlja port NAME (npr. /dev/ttyUSB0 ili tcp://HOST:PORT) prvi u listu "
                       "portova."),
        QStringLiteral("NAME"));
    parser.addOption(port);
    const QCommandLineOption trace(
        QStringLiteral("trace"),
        QStringLiteral("Upisuje svaki okvir na liniji u FILE (Ctrl+Shift+T ih prikazuje)."),
        QStringLiteral("FILE"));
    parser.addOption(trace);
    parser.process(app);
    return {parser.value(port), parser.value(trace)};
}

// Whether the command line only asks for the help or the version text, which needs no display.
bool asksForTextOnly(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        describe(app);
        tarvik::installQtTranslations(app);
        fromCommandLine(app);
        return 0;
    }
    // Qt takes its own options (-style, -platform, ...) out of the command line first.
    QApplication app(argc, argv);
    describe(app);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(AppId));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(AppId)));
    tarvik::prepareApplication(app);
    const CommandLine args = fromCommandLine(app);

    tarvik::FrameTrace trace;
    if (!args.trace.isEmpty()) {
        const QString error = trace.openFile(args.trace);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(args.trace), qPrintable(error));
            return 2;
        }
    }
    tarvik::AnySerialPort wire;
    tarvik::TracedSerialPort serialPort(wire, trace, QString());
    tarvik::QtTimerFactory timers;
    tarvik::QtDialogs dialogs;
    tarvik::QtRegional regional;
    tarvik::MainForm form(tarvik::Platform{serialPort, timers, dialogs, regional});

    trace.watch(QString(), form.engine);

    tarvik::MainWindow window(form, args.port);
    dialogs.setParentWidget(&window);
    tarvik::TraceWindow traceWindow(trace);
    QShortcut traceShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+T")), &window);
    QObject::connect(&traceShortcut, &QShortcut::activated, &traceWindow,
                     [&traceWindow] { traceWindow.open(); });

    // The article report window: never shown itself; the print preview is built from it.
    QWidget izvestajForm;
    izvestajForm.setObjectName(QStringLiteral("izvestajForm"));
    izvestajForm.setWindowTitle(QStringLiteral("Izvestaj Artikli"));

    window.show();
    return app.exec();
}
