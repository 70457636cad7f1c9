#pragma once

#include <QDateTime>
#include <functional>

#include "link/service_mode.h"
#include "link/transaction_engine.h"
#include "window/dialogs.h"
#include "window/main_window_state.h"
#include "window/regional.h"

namespace tarvik {

// What every record module works with: the link, the service mode, the window and the seams.
struct RecordContext {
    TransactionEngine& engine;
    ServiceMode& service;
    MainWindowState& w;
    Dialogs& dialogs;
    Regional& regional;
    std::function<QDateTime()> now;
};

}  // namespace tarvik
