#include <QApplication>
#include <QString>
#include <QWidget>
#include <cstdio>

#include "app/main_window.h"
#include "form/main_form.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_regional.h"
#include "platform/qt_serial_port.h"
#include "platform/qt_timer.h"

namespace {

void printUsage(const char* program) {
    std::fprintf(stderr,
                 "Usage: %s [--port NAME]\n"
                 "  --port NAME  put the serial port NAME (e.g. /dev/ttyUSB0) first in the port "
                 "chooser\n",
                 program);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Read before the application starts, so a wrong command line is answered even where
    // there is no display.
    QString port;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--port") && i + 1 < argc) {
            port = QString::fromLocal8Bit(argv[++i]);
        } else {
            printUsage(argv[0]);
            return 2;
        }
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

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
