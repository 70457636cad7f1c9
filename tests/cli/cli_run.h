#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace tarvik::testing {

// One run of tarvik-ticket-cli to its end.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun runCli(const QStringList& arguments, int timeoutMs = 120000,
              const QString& workingDirectory = {});
// The label the command line gives a port: pts-5 for /dev/pts/5, else the base name.
QString cliLabel(const QString& port);
QJsonObject readJson(const QString& path);
void writeJson(const QString& path, const QJsonObject& object);

}  // namespace tarvik::testing
