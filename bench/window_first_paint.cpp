// The window program's start-up, from the start of the process to its first paint: the
// application, its icon, the platform, the form and the window as app/main.cpp makes them (the
// trace shortcut included), then the window shown with its start-up steps.
#include <QApplication>

#include "app/application_setup.h"
#include "app/main_window.h"
#include "app/trace_window.h"
#include "bench/first_paint.h"
#include "form/main_form.h"
#include "platform/any_serial_port.h"
#include "platform/frame_trace.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_regional.h"
#include "platform/qt_timer.h"
#include "platform/traced_serial_port.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("rs.tarvik.TicketSetup"));
    QApplication::setWindowIcon(tarvik::applicationIcon());
    tarvik::prepareApplication(app);
    tarvik::FrameTrace trace;
    tarvik::AnySerialPort wire;
    tarvik::TracedSerialPort port(wire, trace, QString());
    tarvik::QtTimerFactory timers;
    tarvik::QtDialogs dialogs;
    tarvik::QtRegional regional;
    tarvik::MainForm form(tarvik::Platform{port, timers, dialogs, regional});
    trace.watch(QString(), form.engine);
    tarvik::MainWindow window(form, QString());
    dialogs.setParentWidget(&window);
    tarvik::addTraceShortcut(window, trace);
    const tarvik::bench::FirstPaintWatch watch(window, tarvik::bench::exitWhenDone());
    window.show();
    return app.exec();
}
