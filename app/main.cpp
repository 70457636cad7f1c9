#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdio>

#include "app/application_setup.h"
#include "app/main_window.h"
#include "app/trace_window.h"
#include "form/main_form.h"
#include "platform/any_serial_port.h"
#include "platform/frame_trace.h"
#include "platform/interrupts.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_regional.h"
#include "platform/qt_timer.h"
#include "platform/traced_serial_port.h"

namespace {

const char* const AppId = "rs.tarvik.TicketSetup";

// The exit status of a command line the program does not take.
constexpr int UsageError = 2;

void describe(QCoreApplication& app) {
    app.setApplicationName(QStringLiteral("tarvik-ticket-setup"));
    app.setApplicationVersion(QStringLiteral(TARVIK_VERSION));
}

// Qt's own options, which QApplication takes out of the command line. They are known here so
// that the command line can be checked, and --help and --version answered, before a display is
// opened.
const char* const QtOptionsWithValue[] = {"platform",
                                          "platformpluginpath",
                                          "platformtheme",
                                          "plugin",
                                          "qwindowgeometry",
                                          "geometry",
                                          "qwindowicon",
                                          "icon",
                                          "qwindowtitle",
                                          "title",
                                          "session",
                                          "display",
                                          "name",
                                          "style",
                                          "stylesheet",
                                          "qmljsdebugger",
                                          "visual",
                                          "ncols",
                                          "qdevicepixelratio"};
const char* const QtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "cmap"};

struct CommandLine {
    QString port;
    QString trace;
};

class Options {
  public:
    Options()
        : port(QStringLiteral("port"),
               QStringLiteral("Stavlja port NAME (npr. /dev/ttyUSB0 ili tcp://HOST:PORT) prvi u "
                              "listu portova."),
               QStringLiteral("NAME")),
          trace(QStringLiteral("trace"),
                QStringLiteral("Upisuje svaki okvir na liniji u FILE (Ctrl+Shift+T ih prikazuje)."),
                QStringLiteral("FILE")) {
        parser.setApplicationDescription(
            QStringLiteral("Podesavanje i ocitavanje fiskalnog stampaca karata Tarvik."));
        // Qt's options begin with one dash: "-platform offscreen".
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(port);
        parser.addOption(trace);
        for (const char* name : QtOptionsWithValue) {
            QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("x"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        for (const char* name : QtFlags) {
            QCommandLineOption option(QString::fromLatin1(name));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    }

    // Whether the command line only asks for the help or the version text, or is wrong: either
    // way the answer is text, and no window is opened.
    bool textOnly() const {
        return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
               parser.isSet(QStringLiteral("version"));
    }
    // Whether Qt has a display to open the window on.
    bool hasDisplay() const {
        return parser.isSet(QStringLiteral("platform")) ||
               !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
               !qEnvironmentVariableIsEmpty("DISPLAY") ||
               !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    }

    QCommandLineParser parser;
    QCommandLineOption port;
    QCommandLineOption trace;
};

QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// Answers --help and --version, or says what is wrong with the command line, in Serbian; no
// display is needed for it.
int answerInText(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    describe(app);
    tarvik::installQtTranslations(app);
    Options options;
    if (!options.parser.parse(app.arguments())) {
        std::fprintf(stderr, "%s: %s\n\n%s", qPrintable(app.applicationName()),
                     qPrintable(options.parser.errorText()), qPrintable(options.parser.helpText()));
        return UsageError;
    }
    if (options.parser.isSet(QStringLiteral("version"))) {
        options.parser.showVersion();
    }
    options.parser.showHelp();
}

}  // namespace

int main(int argc, char* argv[]) {
    CommandLine args;
    {
        Options options;
        if (!options.parser.parse(argumentsOf(argc, argv)) || options.textOnly()) {
            return answerInText(argc, argv);
        }
        if (!options.hasDisplay()) {
            std::fputs(
                "tarvik-ticket-setup: nema ekrana za prozor (DISPLAY nije postavljen); "
                "pokrenite program na radnoj povrsini.\n",
                stderr);
            return 1;
        }
        args = {options.parser.value(options.port), options.parser.value(options.trace)};
    }
    // Qt takes its own options (-style, -platform, ...) out of the command line.
    QApplication app(argc, argv);
    describe(app);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(AppId));
    QApplication::setWindowIcon(tarvik::applicationIcon());
    tarvik::prepareApplication(app);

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
    tarvik::addTraceShortcut(window, trace);

    // The article report window: never shown itself; the print preview is built from it.
    QWidget izvestajForm;
    izvestajForm.setObjectName(QStringLiteral("izvestajForm"));
    izvestajForm.setWindowTitle(QStringLiteral("Izvestaj Artikli"));

    // A signal to end closes the window as its close button does: the printer leaves service
    // mode, the port closes, and the program ends, whatever other window is open.
    tarvik::Interrupts interrupts;
    interrupts.onSignal = [&window](int) {
        window.close();
        QCoreApplication::exit(0);
    };

    window.show();
    return app.exec();
}
