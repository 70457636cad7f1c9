#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace tarvik {

class FrameTrace;

// The frame trace, live, in a window of its own beside the main window (whose layout is
// fixed); opened with Ctrl+Shift+T. It shows the lines from its first opening on and saves
// them to a file.
class TraceWindow : public QWidget {
  public:
    static constexpr int MaxLines = 200000;

    explicit TraceWindow(FrameTrace& trace, QWidget* parent = nullptr);

    // Shows the window and, the first time, starts taking the trace's lines.
    void open();
    QPlainTextEdit& lines() const { return *lines_; }

  private:
    void save();

    FrameTrace& trace_;
    QPlainTextEdit* lines_ = nullptr;
    bool listening_ = false;
};

}  // namespace tarvik
