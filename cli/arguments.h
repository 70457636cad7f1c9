#pragma once

#include <QString>
#include <QStringList>

#include "cli/commands.h"

namespace tarvik::cli {

// The command line as given: the ports, the options and the command with its arguments.
struct Arguments {
    QStringList ports;
    QString tracePath;
    bool quiet = false;
    bool help = false;
    bool version = false;
    Command command;
    // The command's file before %p is put in.
    QString pathPattern;
};

// Parses the arguments (without the program name); the empty text on success, else what is
// wrong. A profile named by restore or diff is read and checked here.
QString parseArguments(const QStringList& args, Arguments& out);
// The file name for one port: %p becomes the port's base name.
QString pathForPort(const QString& pattern, const QString& label);

QString usageText();

}  // namespace tarvik::cli
