#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace tarvik {

class FrameTrace;

// The frame trace in a window of its own beside the main window (whose layout is fixed); opened
// with Ctrl+Shift+T. The trace keeps its last lines from the window's making on, so the window
// opened after a failure shows what led to it; from its first opening on it shows the lines
// live, until it is destroyed. It saves them to a file.
class TraceWindow : public QWidget {
  public:
    // Lines kept while the window is closed, and shown at most.
    static constexpr int RecentLines = 20000;
    static constexpr int MaxLines = 200000;

    explicit TraceWindow(FrameTrace& trace, QWidget* parent = nullptr);
    ~TraceWindow() override;
    TraceWindow(const TraceWindow&) = delete;
    TraceWindow& operator=(const TraceWindow&) = delete;

    // Shows the window and, the first time, the lines kept so far, then the trace's lines live.
    void open();
    QPlainTextEdit& lines() const { return *lines_; }

  private:
    void save();

    FrameTrace& trace_;
    QPlainTextEdit* lines_ = nullptr;
    bool listening_ = false;
};

// Ctrl+Shift+T in `window` opens the trace window, made (as a window of its own, owned by
// `window`) the first time it is asked for. The trace keeps its last lines from this call on,
// so nothing is lost by making the window late, and the start-up does not pay for it.
void addTraceShortcut(QWidget& window, FrameTrace& trace);

}  // namespace tarvik
