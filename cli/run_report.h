#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "cli/printer_job.h"

namespace tarvik::cli {

using Jobs = std::vector<std::unique_ptr<PrinterJob>>;

// One line per port on a terminal's stderr, redrawn in place; lines printed through it (a
// port's failure) stand above the progress lines and are never drawn over.
class Progress {
  public:
    Progress(const Jobs& jobs, bool shown);
    void draw();
    void print(const QString& text);

  private:
    const Jobs& jobs_;
    bool shown_;
    int labelWidth_ = 0;
    int drawn_ = 0;
};

// The summary table: port, status, what was written, outcome (and what needs attention);
// columns as wide as their widest cell.
QStringList summaryTable(const Jobs& jobs);

// One printer's result as one line of JSON: label, port, note (of the inventory), command,
// outcome, status, message, notes, written (records of the printer), partly_written, files,
// lines, and the command's own result fields.
QByteArray jsonRecord(const PrinterJob& job, const QString& command);

}  // namespace tarvik::cli
