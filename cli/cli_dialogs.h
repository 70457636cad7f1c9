#pragma once

#include <QString>
#include <QStringList>

#include "window/dialogs.h"

namespace tarvik::cli {

// The dialogs of one printer without a screen: boxes are kept for the port's report (errors
// mark the running step failed), file dialogs are answered with the path of the command line.
class CliDialogs : public Dialogs {
  public:
    // The answer of the next save or open dialog; empty: the dialog is cancelled.
    QString filePath;

    void messageBox(const QString& caption, const QString& text) override;
    std::optional<QString> saveFileName(const QString& defaultName, const QString& filter) override;
    std::optional<QString> openFileName(const QString& defaultName, const QString& filter) override;
    std::optional<LogoPictureFile> pictureFile() override;
    void previewReport(const ArticleReportTable& table) override;
    void errorReport(const QString& text) override;

    // The error boxes and error reports since the last clear, in order.
    const QStringList& errors() const { return errors_; }
    // Whether an unchecked failure (a file that cannot be written) was reported.
    bool unchecked() const { return unchecked_; }
    void clear();

  private:
    QStringList errors_;
    bool unchecked_ = false;
};

}  // namespace tarvik::cli
