/*
 * Shows message boxes one at a time from a queue and runs the file dialogs and the report preview.
 * A box goes through enqueue() into waiting_, a queued call runs showNext(), and closing the box
 * schedules the next. current_ and showScheduled_ together keep a second box or a second queued
 * call from starting. The file functions return nullopt when the user cancels.
 */
#include "platform/qt_dialogs.h"

#include <QImageReader>
#include <QMessageBox>
#include <QMetaObject>

#include "link/messages.h"
#include "platform/file_dialog.h"
#include "platform/logo_picture_file.h"
#include "printing/article_report_preview.h"

namespace tarvik {

const QString QtDialogs::CsvFilter = QStringLiteral("CSV fajlovi (*.csv);;Svi fajlovi (*.*)");

QtDialogs::~QtDialogs() {
    waiting_.clear();
    if (current_) {
        // Disconnected first so that closing the box can't run the finished handler while this
        // object is being torn down. current_ is already null if the parent window deleted the
        // box.
        current_->disconnect();
        delete current_.data();
    }
}

void QtDialogs::messageBox(const QString& caption, const QString& text) {
    // A caption beginning with "Greska", in exactly this case, selects the warning icon.
    enqueue({caption, text, caption.startsWith(QStringLiteral("Greska"))});
}

void QtDialogs::errorReport(const QString& text) {
    enqueue({ErrorCaption, text, true});
}

void QtDialogs::enqueue(Pending box) {
    // Recorded before the next line moves the box away.
    boxes_.push_back({box.caption, box.text});
    waiting_.push_back(std::move(box));
    // An open box schedules the next one when it finishes, and a call already queued will take the
    // front box. Three boxes asked for in one handler thus queue a single call.
    if (current_ || showScheduled_) {
        return;
    }
    // Shown once the handler that asked for it has returned.
    showScheduled_ = true;
    QMetaObject::invokeMethod(
        &context_, [this] { showNext(); }, Qt::QueuedConnection);
}

void QtDialogs::showNext() {
    // Cleared before the early return, or later boxes would never be scheduled.
    showScheduled_ = false;
    if (current_ || waiting_.empty()) {
        return;
    }
    const Pending box = waiting_.front();
    waiting_.pop_front();
    auto* dialog = new QMessageBox(box.error ? QMessageBox::Warning : QMessageBox::Information,
                                   box.caption, box.text, QMessageBox::Ok, parent_);
    dialog->setObjectName(QStringLiteral("messageBox"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Without a parent there is no window to block, so the whole application is blocked instead.
    dialog->setWindowModality(parent_ ? Qt::WindowModal : Qt::ApplicationModal);
    current_ = dialog;
    QObject::connect(dialog, &QMessageBox::finished, &context_, [this] {
        // The box may be deleted only after the queued showNext() runs, so the pointer is cleared
        // here; otherwise showNext() would take the box as still open and return.
        current_ = nullptr;
        if (!waiting_.empty() && !showScheduled_) {
            showScheduled_ = true;
            QMetaObject::invokeMethod(
                &context_, [this] { showNext(); }, Qt::QueuedConnection);
        }
    });
    dialog->open();
}

QString QtDialogs::qtFilter(const QString& filter) {
    if (filter.isEmpty()) {
        return CsvFilter;
    }
    if (!filter.contains(u'|')) {
        return filter;
    }
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // Parts are taken in pairs of text and patterns, and a last part without a partner is dropped.
    // "CSV|*.csv;*.txt" becomes "CSV (*.csv *.txt)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& text = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        // A text that has a bracket already is kept whole, and the patterns of its pair are not
        // added.
        entries << (text.contains(u'(') ? text : text + QStringLiteral(" (") + patterns + u')');
    }
    return entries.isEmpty() ? CsvFilter : entries.join(QStringLiteral(";;"));
}

QString QtDialogs::pictureFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        // Format names serve as file suffixes: "png" gives "*.png".
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    }
    return QStringLiteral("Slike (") + patterns.join(u' ') + QStringLiteral(");;Svi fajlovi (*.*)");
}

std::optional<QString> QtDialogs::saveFileName(const QString& defaultName, const QString& filter) {
    // A save replaces the file without asking.
    const QString path =
        askFileName(parent_, QFileDialog::AcceptSave, QStringLiteral("Upis u fajl"), defaultName,
                    qtFilter(filter), QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

std::optional<QString> QtDialogs::openFileName(const QString& defaultName, const QString& filter) {
    const QString path =
        askFileName(parent_, QFileDialog::AcceptOpen, QStringLiteral("Citanje iz fajla"),
                    defaultName, qtFilter(filter));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

std::optional<LogoPictureFile> QtDialogs::pictureFile() {
    const QString path = askFileName(parent_, QFileDialog::AcceptOpen,
                                     QStringLiteral("Otvaranje slike"), QString(), pictureFilter());
    if (path.isEmpty()) {
        return std::nullopt;
    }
    // A file that can't be read still gives a value, with its error text set, so nullopt means a
    // cancelled dialog.
    return openLogoPicture(path);
}

void QtDialogs::previewReport(const ArticleReportTable& table) {
    showArticleReportPreview(table, parent_);
}

}  // namespace tarvik
