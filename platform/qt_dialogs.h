#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <vector>

#include "window/dialogs.h"

namespace tarvik {

// Message boxes, file dialogs and the print preview over Qt widgets.
//
// Message boxes are window-modal and shown without a nested event loop, one after another, so
// serial data arriving while one is open never re-enters a handler half-way. The file dialogs
// block; they are only opened from button clicks while no request is outstanding.
class QtDialogs : public Dialogs {
  public:
    struct Box {
        QString caption;
        QString text;
    };

    // The CSV filter of the save and open dialogs.
    static const QString CsvFilter;

    QtDialogs() = default;
    ~QtDialogs() override;

    // The window the boxes and dialogs belong to.
    void setParentWidget(QWidget* parent) { parent_ = parent; }

    void messageBox(const QString& caption, const QString& text) override;
    std::optional<QString> saveFileName(const QString& defaultName, const QString& filter) override;
    std::optional<QString> openFileName(const QString& defaultName, const QString& filter) override;
    std::optional<LogoPictureFile> pictureFile() override;
    void previewReport(const ArticleReportTable& table) override;
    void errorReport(const QString& text) override;

    // Every box asked for, in order (shown, showing or waiting).
    const std::vector<Box>& boxes() const { return boxes_; }
    // The box on screen now, if any, and how many wait behind it.
    QMessageBox* currentBox() const { return current_; }
    int waitingBoxes() const { return static_cast<int>(waiting_.size()); }

    // A filter as the dialogs take it: "Text (*.a);;Text (*.*)". Filters written as
    // "Text|*.a|Text|*.*" are converted; an empty filter gives the CSV filter.
    static QString qtFilter(const QString& filter);
    // The picture formats Qt can read, as a dialog filter.
    static QString pictureFilter();

  private:
    struct Pending {
        QString caption;
        QString text;
        bool error;
    };
    void enqueue(Pending box);
    void showNext();

    // Context of the queued calls: they are dropped when this object goes.
    QObject context_;
    QPointer<QWidget> parent_;
    std::deque<Pending> waiting_;
    QPointer<QMessageBox> current_;
    bool showScheduled_ = false;
    std::vector<Box> boxes_;
};

}  // namespace tarvik
