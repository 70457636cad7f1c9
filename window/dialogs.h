#pragma once

#include <QString>
#include <optional>

#include "window/logo_picture_file.h"
#include "window/report_table.h"

namespace tarvik {

// Everything the core asks the user or shows in a box.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    virtual void messageBox(const QString& caption, const QString& text) = 0;
    // File dialogs: the chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> saveFileName(const QString& defaultName,
                                                const QString& filter) = 0;
    virtual std::optional<QString> openFileName(const QString& defaultName,
                                                const QString& filter) = 0;
    // The picture file dialog: the chosen picture opened for the logo (its dots, or why it
    // was refused), or nothing when the user cancelled.
    virtual std::optional<LogoPictureFile> pictureFile() = 0;
    // Modal print preview of the article list, from which the user may print.
    virtual void previewReport(const ArticleReportTable& table) = 0;
    // The one top-level report of failures the program does not check itself.
    virtual void errorReport(const QString& text) = 0;
};

}  // namespace tarvik
