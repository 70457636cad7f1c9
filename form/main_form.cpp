/*
 * Joins the window's controls and the port to the link code and puts their handlers under one
 * error boundary. A click, tick, grid edit or received piece enters through a wrapper that calls
 * run(), which reports a standard exception in a dialog instead of letting it escape. Handlers
 * must be in place before guardEntryPoints() wraps them; one assigned later bypasses run().
 */
#include "form/main_form.h"

#include <exception>

#include "window/platform_error.h"

namespace tarvik {

MainForm::MainForm(const Platform& p)
    : platform(p), engine(w, p.port, p.dialogs, p.timers), serviceMode(engine), context{engine,
                                                                                        serviceMode,
                                                                                        w,
                                                                                        p.dialogs,
                                                                                        p.regional,
                                                                                        p.now} {
    w.BtnCom.onClick = [this] { serviceMode.BtnComClick(); };
    w.BtnServiceMode.onClick = [this] { serviceMode.BtnServiceModeClick(); };
    w.BtnOtkaz.onClick = [this] { engine.BtnOtkazClick(); };
    platform.port.onReceive = [this](int count) { engine.ComPortRxChar(count); };
    platform.port.onLost = [this](const QString& error) { serviceMode.portLost(error); };
    // Comes last: the record modules are members, so their constructors have already set their
    // handlers, and the five above are set too.
    guardEntryPoints();
}

void MainForm::run(const std::function<void()>& event) {
    ++eventDepth_;
    try {
        event();
    } catch (const PlatformError& error) {
        platform.dialogs.errorReport(error.message());
    } catch (const std::exception& error) {
        platform.dialogs.errorReport(QString::fromLocal8Bit(error.what()));
    }
    // A failed operation never leaves the tab pages disabled while nothing is outstanding.
    if (!engine.AwaitingReply()) {
        w.page.setEnabled(true);
    }
    // Events nest when a handler triggers another wrapped one: the depth goes 1, 2, 1, 0, and only
    // the return to 0 notifies, after the tab pages have been dealt with.
    if (--eventDepth_ == 0) {
        eventDone.notify();
    }
}

std::function<void()> MainForm::guarded(std::function<void()> event) {
    // An empty handler stays empty, because a wrapper around it would throw std::bad_function_call
    // inside run() and show an error for a control that does nothing.
    if (!event) {
        return {};
    }
    return [this, event = std::move(event)] { run(event); };
}

void MainForm::guardEntryPoints() {
    for (Button* button : w.buttons()) {
        button->onClick = guarded(std::move(button->onClick));
    }
    for (CheckBox* box : w.checkBoxes()) {
        box->onToggled = guarded(std::move(box->onToggled));
    }
    for (Grid* grid : w.grids()) {
        // guarded() takes only handlers without arguments, so those with arguments are wrapped
        // here. The old handler is moved out first, so the new closure calls it and not itself.
        if (auto edit = std::move(grid->onUserEdit)) {
            grid->onUserEdit = [this, edit](int c, int r) { run([&] { edit(c, r); }); };
        }
        if (auto select = std::move(grid->onUserSelect)) {
            grid->onUserSelect = [this, select](int c, int r) { run([&] { select(c, r); }); };
        }
    }
    for (Timer* timer : {&engine.replyTimer(), &engine.transTimer(), &engine.recTimer(),
                         &engine.statusTimer(), &engine.echoTimer()}) {
        timer->onTick = guarded(std::move(timer->onTick));
    }
    if (auto receive = std::move(platform.port.onReceive)) {
        platform.port.onReceive = [this, receive](int count) { run([&] { receive(count); }); };
    }
    if (auto lost = std::move(platform.port.onLost)) {
        platform.port.onLost = [this, lost](const QString& e) { run([&] { lost(e); }); };
    }
}

void MainForm::FormActivate() {
    if (activated_) {
        return;
    }
    // Set before the steps run, so a second activation during them cannot start them again; a
    // start-up that failed is not repeated either.
    activated_ = true;
    run([this] { startupSteps(); });
}

void MainForm::FormCloseQuery() {
    run([this] { serviceMode.FormCloseQuery(); });
}

}  // namespace tarvik
