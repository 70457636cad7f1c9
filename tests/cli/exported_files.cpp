/*
 * Reads back the files an export wrote, so that tests compare parsed JSON or plain lines. A file
 * that cannot be opened or has the wrong form fails the calling test, which then goes on with
 * whatever was read.
 */
#include "tests/cli/exported_files.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>

namespace tarvik::testing {

QJsonObject exportedJson(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    return document.object();
}

QStringList exportedCsvLines(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // The last CR LF leaves an empty piece.
    lines.removeLast();
    return lines;
}

}  // namespace tarvik::testing
