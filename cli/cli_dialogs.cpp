/*
 * Answers the form's dialogs with no user present: failure texts gather in errors_, and file
 * dialogs get the preset filePath.
 */
#include "cli/cli_dialogs.h"

namespace tarvik::cli {

void CliDialogs::messageBox(const QString& caption, const QString& text) {
    // Every failure box is captioned "Greska!!!" (the no-reply box without the blank).
    if (caption.startsWith(QStringLiteral("Greska"))) {
        // Boxes with another caption are dropped, so a plain notice does not count as an error.
        errors_ << text;
    }
}

std::optional<QString> CliDialogs::saveFileName(const QString&, const QString&) {
    if (filePath.isEmpty()) {
        return std::nullopt;
    }
    return filePath;
}

std::optional<QString> CliDialogs::openFileName(const QString&, const QString&) {
    return saveFileName({}, {});
}

std::optional<LogoPictureFile> CliDialogs::pictureFile() {
    return std::nullopt;
}

void CliDialogs::previewReport(const ArticleReportTable&) {}

void CliDialogs::errorReport(const QString& text) {
    errors_ << text;
    // A failure box leaves this flag alone; clear() resets it.
    unchecked_ = true;
}

void CliDialogs::clear() {
    errors_.clear();
    unchecked_ = false;
}

}  // namespace tarvik::cli
