#pragma once

#include <QObject>
#include <deque>
#include <functional>

namespace tarvik {
class MainForm;
}

namespace tarvik::shell {

// Renders that wait until the form's event at hand is done. A reply handler moves the progress
// bar to 16 and back, lights a lamp that is lit already, and enables the tab pages only to
// disable them again for the next request: the widgets show where the event ends, once, with
// no event posted for it. A nested event loop (a message box) shows them before it waits.
class DeferredRenders : public QObject {
  public:
    DeferredRenders(MainForm& form, QObject* parent);

    // A request for `render`: run at the end of the event at hand, once however often it was
    // asked for, or at once when no event of the form runs.
    std::function<void()> deferred(std::function<void()> render);

  private:
    struct Entry {
        std::function<void()> render;
        bool due = false;
    };

    void request(Entry& entry);
    void flush();

    MainForm& form_;
    std::deque<Entry> entries_;
    bool anyDue_ = false;
};

}  // namespace tarvik::shell
