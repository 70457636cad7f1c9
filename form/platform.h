#pragma once

#include <QDateTime>
#include <functional>

#include "window/dialogs.h"
#include "window/regional.h"
#include "window/serial_port.h"
#include "window/timer.h"

namespace tarvik {

// What the core needs from the outside world: the four seams and the wall clock.
struct Platform {
    SerialPort& port;
    TimerFactory& timers;
    Dialogs& dialogs;
    Regional& regional;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

}  // namespace tarvik
