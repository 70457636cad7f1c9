/*
 * Runs the command-line program as a child process and gives the tests helpers for judging what it
 * did. A run goes from runCli to runOf, which waits for the end and gathers the exit code and both
 * output streams into a CliRun; expectRefused builds its checks on that. The other helpers read
 * results back from files, JSON lines and traces. The simulator's log is written by another
 * process, so leaveLogged polls it through eventually instead of reading it once.
 */
#include "tests/cli/cli_run.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

namespace tarvik::testing {

CliRun runCli(const QStringList& arguments, int timeoutMs, const QString& workingDirectory) {
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(TARVIK_CLI_PATH), arguments);
    return runOf(process, timeoutMs);
}

CliRun runOf(QProcess& process, int timeoutMs) {
    CliRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // The second wait lets the killed child end before its QProcess goes out of scope. The
        // exit code keeps its initial -1 on this path.
        process.waitForFinished();
        run.err = QStringLiteral("timed out");
        return run;
    }
    // exitCode() means nothing after a crash, so -1 stands in and cannot match an expected status
    // such as 0 or 3.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QString cliLabel(const QString& port) {
    const QFileInfo file(port);
    // Links are not resolved: a link /tmp/x/bus17 to /dev/pts/5 is labelled bus17, not pts-5.
    return file.path() == QStringLiteral("/dev/pts") ? QStringLiteral("pts-") + file.fileName()
                                                     : file.fileName();
}

QJsonObject readJson(const QString& path) {
    QFile file(path);
    // A file that cannot be opened, is not JSON or holds no object gives an empty object.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeJson(const QString& path, const QJsonObject& object) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QJsonDocument(object).toJson());
    }
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void expectRefused(const Refusal& c) {
    SCOPED_TRACE(c.what);
    const CliRun run = runCli(c.args);
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
    EXPECT_EQ(run.err.contains(QStringLiteral("Upotreba:")), c.usage) << run.err.toStdString();
    if (!c.usage) {
        // trimmed() drops the final line end, so a count of 0 means exactly one line.
        EXPECT_EQ(run.err.trimmed().count(QLatin1Char('\n')), 0) << run.err.toStdString();
    }
    EXPECT_EQ(run.out, QString()) << "no record is printed";
}

std::vector<QJsonObject> jsonRecords(const QString& out) {
    std::vector<QJsonObject> records;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        // This check does not stop the loop: a bad line still adds an empty object, so record i
        // stays line i.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        records.push_back(doc.object());
    }
    return records;
}

// A missing key or a value that is no array gives an empty list.
QStringList strings(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& item : value.toArray()) {
        list << item.toString();
    }
    return list;
}

QList<QStringList> traceOf(const QString& trace, const QString& label) {
    QList<QStringList> lines;
    for (const QString& line : trace.split(QLatin1Char('\n'))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        // More than three fields leaves at least two after mid(2), so callers may read [0] and [1]
        // unchecked. "T pts-5 -> 85 01" becomes "->", "85", "01".
        if (f.size() > 3 && f[1] == label) {
            lines << f.mid(2);
        }
    }
    return lines;
}

bool eventually(const std::function<bool()>& holds) {
    QElapsedTimer waited;
    waited.start();
    // The condition is tested before the clock, so one that already holds returns without
    // sleeping.
    while (!holds()) {
        if (waited.elapsed() > 10000) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

bool leaveLogged(const QString& log) {
    return eventually([&] { return readText(log).contains(QStringLiteral("RX 5F 10 00 0D")); });
}

QString LoggedSim::received() const {
    QStringList frames;
    for (const QString& line : readText(log).split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral(" RX "))) {
            frames << line.section(QStringLiteral(" RX "), 1);
        }
    }
    return frames.join(QLatin1Char('\n'));
}

}  // namespace tarvik::testing
