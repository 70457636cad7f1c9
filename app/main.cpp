#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <cstring>

#include "app/application_setup.h"
#include "app/main_window.h"
#include "form/main_form.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_regional.h"
#include "platform/qt_serial_port.h"
#include "platform/qt_timer.h"

namespace {

const char* const AppId = "rs.tarvik.TicketSetup";

void describe(QCoreApplication& app) {
    app.setApplicationName(QStringLiteral("tarvik-ticket-setup"));
    app.setApplicationVersion(QStringLiteral(TARVIK_VERSION));
}

// --port NAME; --help and --version answer on stdout and end the program.
QString portFromCommandLine(QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Podesavanje i ocitavanje fiskalnog stampaca karata Tarvik."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Stavlja serijski port NAME (npr. /dev/ttyUSB0) prvi u listu portova."),
        QStringLiteral("NAME"));
    parser.addOption(port);
    parser.process(app);
    return parser.value(port);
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
        portFromCommandLine(app);
        return 0;
    }
    // Qt takes its own options (-style, -platform, ...) out of the command line first.
    QApplication app(argc, argv);
    describe(app);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(AppId));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(AppId)));
    tarvik::prepareApplication(app);
    const QString port = portFromCommandLine(app);

    tarvik::QtSerialPort serialPort;
    tarvik::QtTimerFactory timers;
    tarvik::QtDialogs dialogs;
    tarvik::QtRegional regional;
    tarvik::MainForm form(tarvik::Platform{serialPort, timers, dialogs, regional});

    tarvik::MainWindow window(form, port);
    dialogs.setParentWidget(&window);

    // The article report window: never shown itself; the print preview is built from it.
    QWidget izvestajForm;
    izvestajForm.setObjectName(QStringLiteral("izvestajForm"));
    izvestajForm.setWindowTitle(QStringLiteral("Izvestaj Artikli"));

    window.show();
    return app.exec();
}
