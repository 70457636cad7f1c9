#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

namespace tarvik {

// The file the user picks in Qt's file dialog, or the empty text when the dialog is cancelled.
// The dialog shows its size, type and date columns in the user's locale and script (glibc's
// sr_RS.UTF-8@latin included, where the system names file types in Cyrillic only).
QString askFileName(QWidget* parent, QFileDialog::AcceptMode mode, const QString& caption,
                    const QString& defaultName, const QString& filter,
                    QFileDialog::Options options = {});

}  // namespace tarvik
