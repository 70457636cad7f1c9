#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "cli/printer_job.h"

namespace tarvik::cli {

// A command of the command line, as its arguments gave it.
struct Command {
    QString name;
    // The file the command reads or writes, with %p already put in for the port.
    QString path;
    QJsonObject profile;
    unsigned parts = 0;
    int from = 0;
    int to = 0;
    int conductor = 0;
    // clock: the moment to set, "now", or empty to only read.
    QString clockSet;
    // harvest, harvest-status and rename: the database's URL (empty: the default one); harvest:
    // read every record from 1 again.
    QString database;
    bool recheck = false;
    // rename: the printer's name in the database, and its new one.
    QString oldName;
    QString newName;
};

// The steps of a command on one printer (after the port is open and service mode entered).
// Lines a command prints for the user (info, clock, differences) go to the job's lines.
std::vector<Step> commandSteps(const Command& command);

// Whether the read-out of daily reports (or tickets) that ended read its range up to `to` in
// full or stopped at a record after it (the printer holds none up to there); otherwise fails the
// job: the printer answered with a number outside the range.
bool readoutEnded(PrinterJob& job, bool reports, int to);

}  // namespace tarvik::cli
