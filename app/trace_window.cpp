/*
 * Shows a frame trace in a read-only text view that can be cleared or saved to a file. The
 * shortcut makes the window on first use and calls open(), which copies the kept lines and then
 * takes over the trace's single onLine callback. From then on lines arrive through that callback
 * even while the window is hidden, until the destructor clears it, so the trace must outlive the
 * window.
 */
#include "app/trace_window.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <memory>

#include "files/atomic_file.h"
#include "platform/file_dialog.h"
#include "platform/frame_trace.h"
#include "window/platform_error.h"

namespace tarvik {

TraceWindow::TraceWindow(FrameTrace& trace, QWidget* parent)
    : QWidget(parent, Qt::Window), trace_(trace) {
    trace_.keepRecent(RecentLines);
    setObjectName(QStringLiteral("traceWindow"));
    setWindowTitle(QStringLiteral("Pracenje okvira"));
    resize(900, 500);
    lines_ = new QPlainTextEdit(this);
    lines_->setObjectName(QStringLiteral("traceLines"));
    lines_->setAccessibleName(QStringLiteral("Okviri na liniji"));
    lines_->setReadOnly(true);
    lines_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Past this limit the view drops its oldest lines from the top, which bounds memory on a long
    // run.
    lines_->setMaximumBlockCount(MaxLines);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    lines_->setFont(mono);
    auto* saveButton = new QPushButton(QStringLiteral("Upis u fajl"), this);
    saveButton->setObjectName(QStringLiteral("btnTraceSave"));
    auto* clearButton = new QPushButton(QStringLiteral("Obrisi"), this);
    clearButton->setObjectName(QStringLiteral("btnTraceClear"));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    // Empties only the view; as listening_ stays true, reopening does not bring the cleared lines
    // back.
    connect(clearButton, &QPushButton::clicked, lines_, &QPlainTextEdit::clear);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(clearButton);
    buttons->addWidget(saveButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lines_);
    layout->addLayout(buttons);
    setTabOrder(lines_, clearButton);
    setTabOrder(clearButton, saveButton);
}

TraceWindow::~TraceWindow() {
    // A window that was never opened has not set the callback, so it leaves the trace's callback
    // alone.
    if (listening_) {
        trace_.onLine = nullptr;
    }
}

void TraceWindow::open() {
    if (!listening_) {
        listening_ = true;
        // Done on the first opening only, because setPlainText replaces everything, including
        // lines appended live since.
        lines_->setPlainText(trace_.recentLines().join(QLatin1Char('\n')));
        trace_.onLine = [this](const QString& line) { lines_->appendPlainText(line); };
    }
    show();
    raise();
    activateWindow();
}

void TraceWindow::save() {
    const QString path = askFileName(this, QFileDialog::AcceptSave, windowTitle(),
                                     QStringLiteral("trace.txt"), QStringLiteral("Tekst (*.txt)"));
    if (path.isEmpty()) {
        return;
    }
    try {
        // toPlainText() puts no newline after the last line, so one is added.
        replaceFileContents(path, (lines_->toPlainText() + QLatin1Char('\n')).toUtf8());
    } catch (const PlatformError& error) {
        QMessageBox::warning(this, QStringLiteral("Greska!!! "), error.message());
    }
}

void addTraceShortcut(QWidget& window, FrameTrace& trace) {
    trace.keepRecent(TraceWindow::RecentLines);
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+T")), &window);
    // The QPointer turns null when the window is destroyed, so the next shortcut makes a new one;
    // the shared pointer lets the const lambda assign to it.
    auto made = std::make_shared<QPointer<TraceWindow>>();
    QObject::connect(shortcut, &QShortcut::activated, &window, [&window, &trace, made] {
        if (!*made) {
            *made = new TraceWindow(trace, &window);
        }
        (*made)->open();
    });
}

}  // namespace tarvik
